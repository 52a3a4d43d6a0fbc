// A comment thread of a client machine, over the real data repository and
// the site's real LAN server on loopback, through a proxy that loses the
// answers it is told to: the server keeps the comments and names their
// author; a post pressed again after a lost answer is stored once.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/commentaire_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "database_service_fixture.h"
#include "features/users/services/user_service.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/password_hash.h"

namespace tavrin::testing {
namespace {

// Each test gets a chain: the server over the fixture's service, the proxy in front of it, and a
// client machine that knows only the proxy's address. Losing an answer at the proxy thus leaves
// the server's data changed and the client unaware.
class CommentaireThreadLanTest : public DatabaseServiceTest {
protected:
    // The registry is shared by the whole process, so the comment operations are registered once
    // for the suite, before any post.
    static void SetUpTestSuite() { commentaires::registerCommentaireLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // The stored hash and the client's sign-in below have to come from the same password, and
        // the id is the one later expected as the comments' author.
        service->addUser(users::User{.id = "u_awa", .username = "awa", .passwordHash = hashPassword("secret-1"),
                                     .firstName = "Awa", .lastName = "Koné", .isAdmin = true});
        // Port 0 lets the system pick a free port, so the real number can be read only after
        // start() and is then given to the proxy.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<LanLossyProxy>(server->port());
        poste = std::make_unique<LanClientMachineInTempDir<>>(proxy->url(), std::pair<std::string, std::string>{
                                                                                "awa", "secret-1"});
        ASSERT_TRUE(poste->connected);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = &poste->db});
        // Sets the client's user directly, with the same id as on the server. The thread takes the
        // author of a post from here.
        users->setCurrentUser(users::User{.id = "u_awa", .username = "awa", .firstName = "Awa", .lastName = "Koné",
                                          .isAdmin = true});
        window.resize(800, 600);
    }
    void TearDown() override {
        window.close();
        // The window and its thread are still alive while the services below are destroyed, so
        // pending jobs have to finish first.
        ctlSettle();
        // Carries out the outstanding deleteLater calls now, while the services still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Users of a service go before the service: first the user service, then the client whose
        // database it reads, the proxy, and the server behind it.
        users.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    // The window owns the thread, so the tests never delete it. The first read has ended by the
    // time it is returned.
    CommentaireThread* ouvrir() {
        auto* fil = new CommentaireThread({.database = &poste->db, .users = users.get()}, "facture", "fac_1",
                                          "Aucun commentaire", &window);
        window.show();
        fil->show();
        fil->loadCommentaires();
        ctlSettle();
        return fil;
    }
    // One round is not enough, because delivering a result can start another job: a post already
    // applied with other text makes the thread reload. The next round waits for that reload and
    // delivers it.
    static void ctlSettle() {
        for (int i = 0; i < 3; ++i) {
            ScreenLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    // Goes through the real button, and clicking a disabled button does nothing, so a thread left
    // in its sending state would fail the tests.
    static void publier(CommentaireThread* fil, const QString& texte) {
        fil->field()->setPlainText(texte);
        fil->findChild<QPushButton*>("sendCommentaire")->click();
        ctlSettle();
    }
    // Reads the server's own data, past the client and the proxy, so it shows what was really
    // stored.
    std::vector<Commentaire> stockes() { return service->getCommentaires("fac_1", "facture"); }

    QWidget window;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    std::unique_ptr<users::UserService> users;
};

TEST_F(CommentaireThreadLanTest, APostPressedAgainAfterALostAnswerIsStoredOnceAndShown) {
    auto* fil = ouvrir();
    auto* badge = fil->findChild<QLabel*>("commentairesCount");
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible()) << "no badge over an empty thread";
    proxy->loseAnswers({1, 2, 3}, "_operation");
    publier(fil, "Relancer vendredi");
    // Asks for at least one lost answer rather than three, so the test does not depend on how many
    // attempts a single press makes.
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(MessageBar::of(fil)->text().startsWith("Erreur: ")) << MessageBar::of(fil)->text().toStdString();
    ASSERT_EQ(stockes().size(), 1u) << "the server applied it";
    EXPECT_EQ(fil->field()->toPlainText(), "Relancer vendredi") << "the text stays for another try";

    // Corrected, then pressed again: the post went through with its first
    // text, which the thread shows, and the user hears the correction was
    // not applied; the corrected text stays in the field.
    proxy->loseAnswers({});
    // The thread kept the id of the failed post, so this press repeats it with another text, and
    // the stored count has to stay at one.
    publier(fil, "Relancer vendredi matin");
    ASSERT_EQ(stockes().size(), 1u);
    EXPECT_NE(MessageBar::of(fil)->text().toStdString().find("la correction n'a pas été appliquée"),
              std::string::npos)
        << MessageBar::of(fil)->text().toStdString();
    EXPECT_EQ(fil->field()->toPlainText(), "Relancer vendredi matin");
    ASSERT_EQ(fil->commentaires().size(), 1u);
    EXPECT_EQ(fil->commentaires()[0].id, stockes()[0].id);
    EXPECT_EQ(stockes()[0].content, "Relancer vendredi") << "applied once, as first sent";
    EXPECT_EQ(stockes()[0].userId, "u_awa");
    EXPECT_EQ(stockes()[0].userName, "Awa Koné");

    // The next post is a new action; the thread reads the server's comments.
    publier(fil, "Client rappelé");
    // The previous press ended with the pending id cleared, so this post gets a new id and is
    // stored as a second comment.
    EXPECT_EQ(stockes().size(), 2u);
    // The new comment was put in the list locally. Reading again replaces that list with what the
    // server holds.
    fil->loadCommentaires();
    ctlSettle();
    const QStringList montres = fil->shownTexts();
    EXPECT_EQ(montres.size(), 2);
    EXPECT_TRUE(montres.contains("Client rappelé") && montres.contains("Relancer vendredi"));
    // The title's round badge counts them.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "2");

    // Its author deletes one through the server.
    auto* timer = new QTimer;
    // deleteCommentaire blocks in the dialog's own event loop, so the confirmation has to come
    // from a timer running inside it. It looks every 5 ms until the dialog is visible, and stops
    // before clicking so that it confirms only once.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "supprimerCommentaireDialog") {
                timer->stop();
                timer->deleteLater();
                d->findChild<QPushButton*>("confirmButton")->click();
                return;
            }
    });
    timer->start();
    // Either comment would do, as Awa wrote both. The id is copied first because the stored list
    // shrinks with the deletion.
    const std::string retire = stockes()[1].id;
    fil->deleteCommentaire(retire);
    ctlSettle();
    EXPECT_EQ(stockes().size(), 1u);
    EXPECT_EQ(fil->commentaires().size(), 1u);
}

}  // namespace
}  // namespace tavrin::testing
