// The location tree of a client machine moving stock rows through the
// site's real LAN server on loopback, whose database is a real file.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/stocks/screens/entrepots_screens_test_fixture.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::stocks::entrepots_testing {
namespace {

struct PosteArbreClient : tavrin::testing::LanClientMachineInTempDir<> {
    using LanClientMachineInTempDir::LanClientMachineInTempDir;
    EntrepotService entrepots{db};
    EmplacementService emplacements{db};
};

class StockEmplacementLanTest : public EntrepotsScreensTest {
protected:
    static void SetUpTestSuite() {
        registerStocksLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    }
    void SetUp() override {
        EntrepotsScreensTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<PosteArbreClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                   server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    void TearDown() override {
        settle();
        lointain.reset();
        proxy.reset();
        poste.reset();
        server.reset();
        EntrepotsScreensTest::TearDown();
    }
    // A second client machine, behind a proxy that loses the answers it is told to.
    PosteArbreClient& posteDerriereProxy(DataRepositoryCore::Options options = {}) {
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
        lointain = std::make_unique<PosteArbreClient>(proxy->url(), server->localCredential(), options);
        EXPECT_TRUE(lointain->connected);
        return *lointain;
    }
    // The location tree of the warehouse e1 on that machine, shown and loaded.
    std::unique_ptr<StockEmplacementScreen> arbreDe(PosteArbreClient& machine) {
        auto s = std::make_unique<StockEmplacementScreen>(
            "e1", StockEmplacementServices{.emplacements = &machine.emplacements, .entrepots = &machine.entrepots,
                                           .database = &machine.db, .refreshCounter = &refresh,
                                           .openDialog = [this](QDialog* d) { dialogs.push_back(d); d->show(); }});
        s->show();
        settle();
        return s;
    }
    // The warehouse list of the first client machine, shown and loaded, a removal confirmed.
    std::unique_ptr<EntrepotsScreen> listeDuPoste() {
        auto s = std::make_unique<EntrepotsScreen>(
            EntrepotsScreenServices{.entrepots = &poste->entrepots,
                                    .emplacements = &poste->emplacements,
                                    .comments = {.database = &poste->db, .users = users.get()},
                                    .refreshCounter = &refresh,
                                    .confirmDelete = [](const Entrepot&) { return true; },
                                    .openForm = [](AddEditEntrepotDialog* d) { d->show(); },
                                    .pushPage = [](QWidget* p) { delete p; }});
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Confirms the dialog with every answer of the press lost: the dialog says it failed.
    void confirmerSansReponse(QDialog* d) {
        proxy->loseAnswers({1, 2, 3}, "_operation");
        d->findChild<QPushButton*>("confirmButton")->click();
        settle();
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_TRUE(messageText(d).startsWith("Erreur")) << messageText(d).toStdString();
    }
    // The user types the quantity again and presses again, the answers
    // coming back: whether the dialog closed on the success.
    bool confirmerDeNouveau(QDialog* d, const char* quantite) {
        proxy->loseAnswers({});
        d->findChild<QLineEdit*>("quantite")->setText(quantite);
        const QPointer<QDialog> dialog(d);
        d->findChild<QPushButton*>("confirmButton")->click();
        settle();
        return !dialog || !dialog->isVisible();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteArbreClient> poste;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<PosteArbreClient> lointain;
};

TEST_F(StockEmplacementLanTest, AClientsTransferMovesBothRowsOrNeither) {
    entrepot("e1", "Dépôt", "ENT-001");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
    lieu("A", "e1", "Allée A");
    lieu("B", "e1", "Allée B");
    const auto src = ligne("a1", "A", 10, 4);
    const auto arbre = arbreDe(*poste);
    auto& s = *arbre;
    ASSERT_EQ(s.stocksByEmplacement().at("A").size(), 1u);
    const StockEmplacement shown = s.stocksByEmplacement().at("A").front();
    auto transfer = [&](const QString& q) {
        s.showTransferDialog(shown);
        QDialog* d = lastDialog("transferDialog");
        auto* combo = d->findChild<QComboBox*>("destination");
        combo->setCurrentIndex(combo->findText(QString::fromUtf8("Allée B")));
        d->findChild<QLineEdit*>("quantite")->setText(q);
        d->findChild<QPushButton*>("confirmButton")->click();
        settle();
        return d;
    };
    transfer("6");
    EXPECT_EQ(stored(src.id)->quantite, 4);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->quantite, 6);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->seuilAlerte, 4);
    // The row shown still says 10; the server holds 4 and refuses 5 as a whole.
    QDialog* d = transfer("5");
    EXPECT_EQ(messageText(d), QString::fromUtf8("Quantité invalide"));
    EXPECT_EQ(stored(src.id)->quantite, 4);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->quantite, 6);
}

// Every answer of the first press lost, the user presses again (the
// quantity retyped): the move the server made is not made twice, and the
// dialog says it went through.
TEST_F(StockEmplacementLanTest, ATransferPressedAgainAfterLostAnswersMovesOnce) {
    entrepot("e1", "Dépôt", "ENT-001");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
    lieu("A", "e1", "Allée A");
    lieu("B", "e1", "Allée B");
    const auto src = ligne("a1", "A", 10, 4);
    const auto arbre = arbreDe(posteDerriereProxy());
    auto& s = *arbre;
    ASSERT_EQ(s.stocksByEmplacement().at("A").size(), 1u);
    s.showTransferDialog(s.stocksByEmplacement().at("A").front());
    QDialog* d = lastDialog("transferDialog");
    auto* combo = d->findChild<QComboBox*>("destination");
    combo->setCurrentIndex(combo->findText(QString::fromUtf8("Allée B")));
    d->findChild<QLineEdit*>("quantite")->setText("6");
    confirmerSansReponse(d);
    EXPECT_EQ(stored(src.id)->quantite, 4) << "the server made the move";

    EXPECT_TRUE(confirmerDeNouveau(d, "6")) << "the dialog closes on the success";
    EXPECT_EQ(messageText(&s), QString::fromUtf8("6 × Riz → Allée B"));
    EXPECT_EQ(stored(src.id)->quantite, 4) << "moved once";
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->quantite, 6);
    s.close();
    settle();
}

// An article placed in a location, every answer of the first press lost:
// pressed again with the quantity retyped, the row the server made is kept
// as made and the dialog says the new quantity was not applied. One placed
// by the server machine after the dialog opened is refused, its quantity kept.
TEST_F(StockEmplacementLanTest, AnArticlePlacedAgainAfterLostAnswersIsPlacedOnce) {
    entrepot("e1", "Dépôt", "ENT-001");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
    service->addArticle(catalogue::Article{.id = "a2", .code = "SEL", .nom = "Sel"});
    const Emplacement allee = lieu("A", "e1", "Allée A");
    const auto arbre = arbreDe(posteDerriereProxy(tavrin::testing::lanClientShortTimeouts()));
    const auto placer = [&](const char* articleId, const char* quantite) {
        arbre->showAddArticleDialog(allee);
        QDialog* d = lastDialog("addArticleDialog");
        auto* article = d->findChild<QComboBox*>("article");
        article->setCurrentIndex(article->findData(QString(articleId)));
        d->findChild<QLineEdit*>("quantite")->setText(quantite);
        return d;
    };
    QDialog* d = placer("a1", "5");
    confirmerSansReponse(d);
    ASSERT_TRUE(stored(StockEmplacement::buildId("a1", "A"))) << "the server made it";

    EXPECT_FALSE(confirmerDeNouveau(d, "6")) << "the dialog stays with what was typed";
    EXPECT_EQ(messageText(d), "Erreur : " + QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
    EXPECT_EQ(d->findChild<QLineEdit*>("quantite")->text(), "6");
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "A"))->quantite, 5) << "made once, by the first press";
    EXPECT_EQ(service->getStocksEmplacementByEmplacement("A").size(), 1u);
    ASSERT_EQ(arbre->stocksByEmplacement().at("A").size(), 1u) << "the tree reloaded what is stored";
    EXPECT_EQ(arbre->stocksByEmplacement().at("A").front().quantite, 5);
    d->reject();

    d = placer("a2", "3");
    ligne("a2", "A", 9);
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_EQ(messageText(d), QString::fromUtf8("Erreur : Cet article est déjà dans cet emplacement"));
    EXPECT_EQ(stored(StockEmplacement::buildId("a2", "A"))->quantite, 9);
    arbre->close();
    settle();
}

// A whole branch made under a location holding stock, an answer of the
// first press lost midway: pressed again, each location is made once and the
// stock moves once, to the last of them, and the screen says it worked.
TEST_F(StockEmplacementLanTest, AHierarchyPressedAgainAfterLostAnswersIsMadeOnce) {
    entrepot("e1", "Dépôt", "ENT-001");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
    const Emplacement p = lieu("P", "e1", "Zone");
    ligne("a1", "P", 7, 2);
    const auto arbre = arbreDe(posteDerriereProxy(tavrin::testing::lanClientShortTimeouts()));
    auto& s = *arbre;
    s.showQuickCreateDialog(p);
    QDialog* d = lastDialog("quickCreateDialog");
    ASSERT_NE(d, nullptr);
    auto* root = d->findChild<QWidget*>("niveau_0");
    root->findChild<QLineEdit*>("nombre")->setText("3");
    root->findChild<QLineEdit*>("prefixe")->setText(QString::fromUtf8("Allée"));
    // The first location is made and answered; every answer of the second is lost.
    proxy->loseAnswers({2, 3, 4}, "_operation");
    auto* ok = d->findChild<QPushButton*>("confirmButton");
    ok->click();
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(messageText(d).startsWith("Erreur")) << messageText(d).toStdString();
    const auto sousP = [this] {
        std::vector<Emplacement> out;
        for (const auto& e : service->getEmplacementsByEntrepot("e1"))
            if (e.parentEmplacementId == std::optional<std::string>("P")) out.push_back(e);
        return out;
    };
    ASSERT_FALSE(sousP().empty()) << "the server made some of it";

    proxy->loseAnswers({});
    const QPointer<QDialog> dialog(d);
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    settle();
    EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog closes on the success";
    EXPECT_EQ(messageText(&s), QString::fromUtf8("Hiérarchie créée avec succès"));
    const auto faits = sousP();
    std::multiset<std::string> noms;
    for (const auto& e : faits) noms.insert(e.nom);
    EXPECT_EQ(noms, (std::multiset<std::string>{"Allée 1", "Allée 2", "Allée 3"})) << "each made once";
    std::string derniere;
    for (const auto& e : faits)
        if (e.nom == "Allée 3") derniere = e.id;
    ASSERT_TRUE(stored(StockEmplacement::buildId("a1", derniere)));
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", derniere))->quantite, 7) << "moved once";
    EXPECT_FALSE(stored(StockEmplacement::buildId("a1", "P")));
    s.close();
    settle();
}

// A location made inactive, the answer of its write lost: pressed again, it
// is made once, and inactive from its first write.
TEST_F(StockEmplacementLanTest, AnInactiveLocationPressedAgainAfterALostAnswerIsMadeOnce) {
    entrepot("e1", "Dépôt", "ENT-001");
    const auto arbre = arbreDe(posteDerriereProxy(tavrin::testing::lanClientShortTimeouts()));
    auto& s = *arbre;
    s.showAddEmplacementDialog();
    QDialog* d = lastDialog("addEmplacementDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("nom")->setText(QString::fromUtf8("Réserve"));
    d->findChild<QCheckBox*>("actif")->setChecked(false);
    proxy->loseAnswers({1}, "_operation");
    auto* ok = d->findChild<QPushButton*>("confirmButton");
    ok->click();
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    const auto reserves = [this] {
        std::vector<Emplacement> out;
        for (const auto& e : service->getEmplacementsByEntrepot("e1"))
            if (e.nom == "Réserve") out.push_back(e);
        return out;
    };
    ASSERT_EQ(reserves().size(), 1u) << "the server made it";
    EXPECT_FALSE(reserves()[0].actif);

    proxy->loseAnswers({});
    const QPointer<QDialog> dialog(d);
    if (dialog && dialog->isVisible()) {
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
        settle();
    }
    EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog closes on the success";
    ASSERT_EQ(reserves().size(), 1u) << "made once";
    EXPECT_FALSE(reserves()[0].actif);
    s.close();
    settle();
}

// A location removed from a client machine's tree takes the rows and the
// sub-locations the server holds then, those made after the tree was read
// included; a row taken out of a location goes as well. Every answer of the
// first press lost, the press again tells the user it worked.
TEST_F(StockEmplacementLanTest, RemovalsPressedAgainAfterLostAnswersGoOnceWithWhatTheServerHolds) {
    entrepot("e1", "Dépôt", "ENT-001");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
    service->addArticle(catalogue::Article{.id = "a2", .code = "SEL", .nom = "Sel"});
    const Emplacement zone = lieu("P", "e1", "Zone");
    lieu("C", "e1", "Casier", "P");
    lieu("A", "e1", "Allée A");
    ligne("a1", "P", 3);
    ligne("a1", "C", 4);
    const auto riz = ligne("a1", "A", 5);
    const auto arbre = arbreDe(posteDerriereProxy(tavrin::testing::lanClientShortTimeouts()));
    // Made on the server machine after the tree was read.
    lieu("D", "e1", "Bac", "C");
    ligne("a2", "D", 6);
    ligne("a2", "C", 2);

    struct Cas {
        const char* dialogue;
        std::function<void()> ouvrir;
        QString message;
    };
    const std::vector<Cas> cas{
        {"deleteEmplacementDialog", [&] { arbre->showDeleteEmplacementDialog(zone); },
         QString::fromUtf8("\"Zone\" supprimé")},
        {"removeArticleDialog", [&] { arbre->showRemoveArticleDialog(arbre->stocksByEmplacement().at("A").front()); },
         QString::fromUtf8("Riz retiré de Allée A")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.dialogue);
        c.ouvrir();
        QDialog* d = lastDialog(c.dialogue);
        ASSERT_NE(d, nullptr);
        confirmerSansReponse(d);
        proxy->loseAnswers({});
        const QPointer<QDialog> dialog(d);
        d->findChild<QPushButton*>("confirmButton")->click();
        settle();
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog closes on the success";
        EXPECT_EQ(messageText(arbre.get()), c.message);
    }
    std::set<std::string> restants;
    for (const auto& e : service->getEmplacementsByEntrepot("e1")) restants.insert(e.id);
    for (const char* id : {"P", "C", "D", "A"}) EXPECT_EQ(restants.count(id), std::string(id) == "A" ? 1u : 0u) << id;
    EXPECT_TRUE(service->getAllStocksEmplacement().empty()) << "every row of the branch, and the one taken out, went";
    EXPECT_FALSE(stored(riz.id));
    arbre->close();
    settle();
}

// A warehouse made from a client machine's list, every answer of the first
// press lost: pressed again it is made once, its code drawn by the server
// after the one the server machine made meanwhile. Removed the same way, it
// goes once and the list says nothing failed.
TEST_F(StockEmplacementLanTest, AWarehouseMadeAndRemovedAfterLostAnswersIsMadeAndRemovedOnce) {
    entrepot("e1", "Dépôt", "ENT-001");
    auto& machine = posteDerriereProxy(tavrin::testing::lanClientShortTimeouts());
    QPointer<AddEditEntrepotDialog> form;
    EntrepotsScreen s({.entrepots = &machine.entrepots,
                       .emplacements = &machine.emplacements,
                       .comments = {.database = &machine.db, .users = users.get()},
                       .refreshCounter = &refresh,
                       .confirmDelete = [](const Entrepot&) { return true; },
                       .openForm = [&form](AddEditEntrepotDialog* d) { form = d; d->show(); },
                       .pushPage = [](QWidget* p) { delete p; }});
    s.resize(1280, 800);
    s.show();
    settle();
    entrepot("e2", "Quai", "ENT-002");  // on the server machine, after the list was read

    s.findChild<QPushButton*>("addButton")->click();
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>("nomCtrl")->setText("Annexe");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    form->findChild<QPushButton*>("submitButton")->click();
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(messageText(form).startsWith("Erreur")) << messageText(form).toStdString();
    proxy->loseAnswers({});
    form->findChild<QPushButton*>("submitButton")->click();
    settle();
    EXPECT_TRUE(!form || !form->isVisible()) << "the form closes on the success";
    std::vector<Entrepot> annexes;
    for (const auto& e : service->getEntrepots())
        if (e.nom == "Annexe") annexes.push_back(e);
    ASSERT_EQ(annexes.size(), 1u) << "made once";
    EXPECT_EQ(annexes[0].code, "ENT-003");
    EXPECT_EQ(service->getEmplacementsByEntrepot(annexes[0].id).size(), 1u) << "one default location";

    s.select(annexes[0].id);
    ASSERT_TRUE(s.rightPanel());
    proxy->loseAnswers({1, 2, 3}, "_operation");
    s.rightPanel()->findChild<QPushButton*>("deleteButton")->click();
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_FALSE(storedEntrepot(annexes[0].id)) << "the server removed it";
    proxy->loseAnswers({});
    // Pressed again (off the main thread, as the screen's press runs): the
    // removal already made is the answer, not a failure.
    std::thread encore([&] { EXPECT_NO_THROW(machine.entrepots.supprimerEntrepot(annexes[0].id)); });
    encore.join();
    settle();
    EXPECT_FALSE(machine.entrepots.getEntrepotById(annexes[0].id));
    for (const auto& e : service->getEntrepots()) EXPECT_NE(e.nom, "Annexe");
    s.close();
    settle();
}

// The warehouse list of a client machine switching warehouses off while the
// server's own copies change after the list was read.
TEST_F(StockEmplacementLanTest, ASwitchOnAClientKeepsTheServersEditsAndMeetsOneAlreadyDone) {
    entrepot("e1", "Dépôt", "ENT-001");
    entrepot("e2", "Annexe", "ENT-002");
    auto liste = listeDuPoste();
    auto& s = *liste;
    s.select("e1");
    ASSERT_TRUE(s.rightPanel());
    // Renamed on the server machine after the list was read.
    auto autre = *storedEntrepot("e1");
    autre.nom = "Dépôt Est";
    autre.description = "Quai 3";
    service->updateEntrepot(autre);
    s.rightPanel()->findChild<QPushButton*>("toggleButton")->click();
    settle();
    auto e1 = storedEntrepot("e1");
    EXPECT_FALSE(e1->actif);
    EXPECT_EQ(e1->nom, "Dépôt Est") << "the switch wrote only the flag";
    EXPECT_EQ(e1->description, "Quai 3");
    EXPECT_EQ(messageText(&s), QString::fromUtf8("\"Dépôt\" désactivé"));

    // Switched off on the server meanwhile: the same press here is done, not undone.
    s.select("e2");
    auto annexe = *storedEntrepot("e2");
    annexe.actif = false;
    service->updateEntrepot(annexe);
    s.rightPanel()->findChild<QPushButton*>("toggleButton")->click();
    settle();
    EXPECT_FALSE(storedEntrepot("e2")->actif);
    EXPECT_EQ(messageText(&s), QString::fromUtf8("\"Annexe\" désactivé"));
    s.close();
    settle();
}

// A warehouse still holding goods, removed from a client machine's list: the
// server refuses it, the list says why and the warehouse stays.
TEST_F(StockEmplacementLanTest, AWarehouseHoldingGoodsIsNotRemovedFromAClientMachine) {
    entrepot("e1", "Dépôt", "ENT-001");
    lieu("l1", "e1", "Allée A");
    ligne("a1", "l1", 3);
    auto liste = listeDuPoste();
    auto& s = *liste;
    s.select("e1");
    ASSERT_TRUE(s.rightPanel());
    s.rightPanel()->findChild<QPushButton*>("deleteButton")->click();
    settle();
    EXPECT_TRUE(messageText(&s).contains(
        QString::fromUtf8("L'entrepôt Dépôt a encore du stock : transférez-le avant de le supprimer")))
        << messageText(&s).toStdString();
    EXPECT_TRUE(storedEntrepot("e1"));
    EXPECT_TRUE(poste->entrepots.getEntrepotById("e1"));
    EXPECT_DOUBLE_EQ(stored(StockEmplacement::buildId("a1", "l1"))->quantite, 3);
    s.close();
    settle();
}

}  // namespace
}  // namespace tavrin::stocks::entrepots_testing
