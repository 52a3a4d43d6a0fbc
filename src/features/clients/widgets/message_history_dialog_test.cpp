/*
 * Checks the date wording on its own, then the whole dialog against a test server and a connected
 * client machine. The fixture fixes both the time zone and the clock at 9:00 on 10 March 2026, so
 * that the expected texts are constants. Each dialog test stores messages on the server, opens the
 * dialog, waits with clientScreensAttendre and then reads the labels by object name. The last test
 * only saves a picture, and only on request.
 */
#include "features/clients/widgets/message_history_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>

#include <QDir>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

TEST(MessageHistoryDates, WholeDaysBackFromNow) {
    // Brazzaville is one hour ahead of UTC all year, which is why 07:30 UTC is expected as "08:30"
    // below.
    testing::ScopedTimeZone tz("Africa/Brazzaville");
    const DateTime now = DateTime::local(2026, 3, 10, 9, 0);
    using std::chrono::hours;
    using std::chrono::minutes;
    // The cases sit on both sides of each limit: 23 and 25 hours around the first day, 47 and 48
    // around the second, 6 days 23 hours and 7 days around the last relative wording.
    struct Cas {
        DateTime date;
        const char* texte;
    } cas[] = {
        {now - hours(23), "10:00"},  // the previous calendar day still reads as a time
        {now - minutes(5), "08:55"},
        {now - hours(25), "Hier"},
        {now - hours(47), "Hier"},
        {now - hours(48), "Il y a 2 jours"},
        {now - hours(24 * 6 + 23), "Il y a 6 jours"},
        {now - hours(24 * 7), "03/03/2026"},
        {now - hours(24 * 400), "03/02/2025"},
        {now + hours(2), "10/03/2026"},  // still to come: its date, never a time
        {DateTime::utc(2026, 3, 10, 7, 30), "08:30"},  // a UTC value reads in local time
    };
    for (const auto& c : cas) EXPECT_EQ(MessageHistoryDialog::formatDate(c.date, now), c.texte) << c.texte;
}

class MessageHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before the client machine is built, and TearDown removes it
        // only after that machine is gone, so the machine lives entirely under the fixed time.
        Clock::setInstance(clock);
        poste = std::make_unique<ClientsPoste>(serveur, false, serveur.url());
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body; TearDown still
        // runs.
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
    }
    void TearDown() override {
        // Pending work is waited for before the client machine it may be using is destroyed.
        clientScreensAttendre();
        poste.reset();
        Clock::setInstance(nullptr);
    }
    // Gives an empty list when the card has no label of that name, which lets a test check that a
    // part is absent.
    static QStringList texts(QWidget* card, const char* name) {
        QStringList out;
        for (auto* l : card->findChildren<QLabel*>(name)) out << l->text();
        return out;
    }

    // Members are built in this order: the zone must be set before the clock turns 9:00 local into
    // an instant, and the server is declared before the client machine so that it outlives it.
    testing::ScopedTimeZone tz{"Africa/Brazzaville"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 3, 10, 9, 0));
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    Client awa{.id = "cli-1", .code = "CLI000001", .nom = "Awa"};
};

TEST_F(MessageHistoryTest, ClientMachineListsTheServersMessagesNewestFirst) {
    const DateTime now = DateTime::now();
    // The older message is added first, so the order checked below cannot simply be the order of
    // insertion.
    serveur.db.addMessage({.id = "msg-1", .clientId = "cli-1", .objet = "Promo", .contenu = "Bonjour",
                           .type = MessageType::email, .statut = MessageStatut::lu,
                           .dateEnvoi = now - std::chrono::hours(25),
                           .dateLecture = now - std::chrono::hours(1)});
    serveur.db.addMessage({.id = "msg-2", .clientId = "cli-1", .contenu = "Rappel", .type = MessageType::sms,
                           .statut = MessageStatut::lu, .dateEnvoi = now - std::chrono::hours(3)});
    // Belongs to another client and is newer than msg-1, so a read that ignored the client id
    // would give three messages.
    serveur.db.addMessage({.id = "msg-3", .clientId = "cli-2", .contenu = "Autre client",
                           .dateEnvoi = now - std::chrono::hours(2)});

    MessageHistoryDialog d(awa, &poste->db);
    // These two checks come before the wait, while the result has not yet been applied to the
    // dialog.
    EXPECT_TRUE(d.isLoading());
    EXPECT_EQ(d.findChild<QStackedWidget*>()->currentIndex(), 0) << "the spinner while reading";
    clientScreensAttendre();
    ASSERT_FALSE(d.isLoading());
    ASSERT_EQ(d.messages().size(), 2u);
    const auto cards = d.findChildren<QWidget*>("messageCard");
    ASSERT_EQ(cards.size(), 2);
    // Newest first: the SMS without a subject, read without a read date.
    EXPECT_EQ(texts(cards[0], "objet"), QStringList{"Sans objet"});
    EXPECT_EQ(texts(cards[0], "statut"), QStringList{"Lu"});
    // Three hours before 9:00. For the other card, 25 hours make one whole day, hence "Hier", and
    // a reading one hour ago gives "08:00".
    EXPECT_EQ(texts(cards[0], "dateEnvoi"), QStringList{"06:00"});
    EXPECT_TRUE(texts(cards[0], "dateLecture").isEmpty()) << "no read date, no \"Lu le\"";
    EXPECT_EQ(texts(cards[1], "objet"), QStringList{"Promo"});
    EXPECT_EQ(texts(cards[1], "dateEnvoi"), QStringList{"Hier"});
    EXPECT_EQ(texts(cards[1], "dateLecture"), QStringList{"Lu le 08:00"});
    EXPECT_EQ(d.findChild<QLabel*>("nomClient")->text(), "Awa");
}

TEST_F(MessageHistoryTest, NoMessagesAndAFailedReadShowTheEmptyState) {
    MessageHistoryDialog vide(awa, &poste->db);
    clientScreensAttendre();
    EXPECT_FALSE(vide.isLoading());
    EXPECT_EQ(vide.findChild<QStackedWidget*>()->currentWidget()->objectName(), "aucunMessage");
    QStringList shown;
    // Only labels under the current page are collected, so the header's texts cannot satisfy the
    // checks.
    for (auto* l : vide.findChild<QStackedWidget*>()->currentWidget()->findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains("Aucun message"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("L'historique des messages apparaîtra ici")));

    // The server gone, the client machine's read fails: the same empty state, no spinner left.
    serveur.db.addMessage({.id = "msg-1", .clientId = "cli-1", .contenu = "x", .dateEnvoi = DateTime::now()});
    // The message added just above matters: a read that still succeeded would bring one card, so
    // the empty list below shows that the read failed.
    serveur.server.reset();
    MessageHistoryDialog echec(awa, &poste->db);
    clientScreensAttendre();
    EXPECT_FALSE(echec.isLoading());
    EXPECT_TRUE(echec.messages().empty());
    EXPECT_EQ(echec.findChild<QStackedWidget*>()->currentWidget()->objectName(), "aucunMessage");
}


// A picture of the history, for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(MessageHistoryTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    AppTheme::apply(*qApp);
    const DateTime now = DateTime::now();
    // The three messages cover different looks: a long text cut at three lines with a read date,
    // one without subject or explicit status, and an error nine days old, dated "01/03/2026".
    serveur.db.addMessage({.id = "msg-1", .clientId = "cli-1", .objet = "Nouvelle collection de printemps",
                           .contenu = "Bonjour Awa, notre nouvelle collection est arrivée en boutique. Profitez de 10 % "
                                      "de remise sur présentation de ce message jusqu'à la fin du mois. À bientôt !",
                           .type = MessageType::email, .statut = MessageStatut::lu,
                           .dateEnvoi = now - std::chrono::hours(26), .dateLecture = now - std::chrono::hours(2)});
    serveur.db.addMessage({.id = "msg-2", .clientId = "cli-1", .contenu = "Votre commande est prête.",
                           .type = MessageType::sms, .dateEnvoi = now - std::chrono::hours(3)});
    serveur.db.addMessage({.id = "msg-3", .clientId = "cli-1", .objet = "Rappel", .contenu = "Échéance dépassée",
                           .type = MessageType::whatsapp, .statut = MessageStatut::erreur,
                           .dateEnvoi = now - std::chrono::hours(24 * 9)});
    MessageHistoryDialog d(awa, &poste->db);
    d.show();
    clientScreensAttendre();
    // Grabbed after the wait, otherwise the picture would show the progress bar.
    d.grab().save(dir + "/message_history.png");
}

}  // namespace
}  // namespace tavrin::clients
