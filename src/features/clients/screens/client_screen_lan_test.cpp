// The client directory of a client machine, reading through the site's real
// LAN server on loopback, whose database is a real file.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <fstream>
#include <functional>
#include <set>

#include "lan_lossy_proxy.h"
#include "core/widgets/message_bar.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/clients/screens/client_screen_test_fixture.h"
#include "features/clients/screens/client_tables_view.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "platform/csv.h"
#include "lan_site_machines.h"
#include "server_journal_since.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

using PosteAnnuaireClient = tavrin::testing::LanClientMachineInTempDir<>;

class ClientScreenLanTest : public ClientScreenTest {
protected:
    static void SetUpTestSuite() {
        registerClientDirectoryLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    }
    void SetUp() override {
        ClientScreenTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<PosteAnnuaireClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                      server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    void TearDown() override {
        settle();
        deleteWindows();
        settle();
        poste.reset();
        server.reset();
        ClientScreenTest::TearDown();
    }
    // The screen's services on the client machine, which is connected.
    ClientScreenServices posteServices() {
        ClientScreenServices services = screenServices();
        services.database = &poste->db;
        services.lanConnected = [] { return true; };
        return services;
    }
    // The client machine's screen shown, its first load ended.
    std::unique_ptr<ClientScreen> openPosteScreen(ClientScreenServices services) {
        auto s = std::make_unique<ClientScreen>(std::move(services));
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    std::unique_ptr<ClientScreen> openPosteScreen() { return openPosteScreen(posteServices()); }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteAnnuaireClient> poste;
};

TEST_F(ClientScreenLanTest, TheDirectoryFollowsAClientAddedOnTheServer) {
    groupe("g1", "VIP");
    client("c1", "Awa", "g1");
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;
    ASSERT_EQ(s.clients().size(), 1u);
    EXPECT_EQ(s.getFieldValue(s.clients()[0], kChampGrille), "VIP");
    client("c2", "Bako");
    // What the change feed does when the server's documents change: the
    // cached copies go, then the refresh counter moves.
    poste->core.clearCache();
    refresh.set(1);
    settle();
    ASSERT_EQ(s.clients().size(), 2u);
    EXPECT_EQ(s.stats().at("total"), 2);
    // A deletion from the client machine: one operation the server runs,
    // record and card together.
    s.deleteClient(s.clients()[1]);
    dialog("deleteDialog")->findChild<QPushButton*>("confirmSupprimer")->click();
    settle();
    EXPECT_FALSE(service->getClientModelById("c2"));
    EXPECT_FALSE(service->getContactById("c2"));
    EXPECT_TRUE(service->getContactById("c1"));
    EXPECT_EQ(s.clients().size(), 1u);
    EXPECT_EQ(toastOf(&s), "Client supprime");
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

TEST_F(ClientScreenLanTest, TheServerRefusesADeletionToAnAccountWithoutTheRight) {
    client("c1", "Awa");
    const auto handler = LanOperationRegistry::instance().find(kOpSupprimerClientAnnuaire);
    ASSERT_TRUE(handler);
    EXPECT_THROW((*handler)(*service, LanOperationCaller{.account = "inconnu"}, Json{{"clientId", "c1"}}), LanOperationRefused);
    EXPECT_TRUE(service->getClientModelById("c1"));
    (*handler)(*service, LanOperationCaller{.account = "machine", .machine = true}, Json{{"clientId", "c1"}});
    EXPECT_FALSE(service->getClientModelById("c1"));
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

TEST_F(ClientScreenLanTest, AClientMachineImportLandsOnTheServerWithDistinctCodes) {
    service->addClientModel(Client{.id = "c1", .code = "CLI000005", .nom = "Awa"});
    const auto file = dir.file("import.csv");
    csv::writeFile(file, {{"nom", "groupe"}, {"Bako", "Or"}, {"Céline", "or"}, {"Dado", ""}}, ';', true);
    ClientScreenServices services = posteServices();
    services.chooseImportFile = [&]() -> std::optional<QString> { return QString::fromStdString(file.string()); };
    services.mapColumns = [](const std::vector<ImportFieldDef>& fields, const ImportFilePreviewData& preview,
                             const std::string&) -> std::optional<ImportColumnMapping> {
        return ImportColumnMappingModel(fields, preview.headers).mapping();
    };
    const auto screen = openPosteScreen(services);
    ClientScreen& s = *screen;
    s.importClients();
    settle();
    settle();
    EXPECT_EQ(toastOf(&s), QString::fromUtf8("3 importé(s)"));
    // The server machine's own database holds them, with the group made once.
    std::set<std::string> codes;
    for (const auto& c : service->getClientsModel()) codes.insert(c.code);
    EXPECT_EQ(codes, (std::set<std::string>{"CLI000005", "CLI000006", "CLI000007", "CLI000008"}));
    const auto groupes = service->getGroupes();
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].nom, "Or");
    // A client created on the server afterwards draws past the block.
    EXPECT_EQ(service->nextSequenceFacturation("CLI"), 9);
}

// Every answer of the first import lost on its way back: the server stored
// the clients, and importing the file again meets that import, with no
// second copy of each client.
TEST_F(ClientScreenLanTest, AnImportRunAgainAfterItsAnswersWereLostStoresTheClientsOnce) {
    tavrin::testing::LanLossyProxy proxy(server->port());
    PosteAnnuaireClient lossy(proxy.url(), server->localCredential());
    ASSERT_TRUE(lossy.connected);
    const auto file = dir.file("import.csv");
    csv::writeFile(file, {{"nom", "groupe"}, {"Bako", "Or"}, {"Dado", ""}}, ';', true);
    ClientScreenServices services = posteServices();
    services.database = &lossy.db;
    services.chooseImportFile = [&]() -> std::optional<QString> { return QString::fromStdString(file.string()); };
    services.mapColumns = [](const std::vector<ImportFieldDef>& fields, const ImportFilePreviewData& preview,
                             const std::string&) -> std::optional<ImportColumnMapping> {
        return ImportColumnMappingModel(fields, preview.headers).mapping();
    };
    const auto screen = openPosteScreen(services);
    ClientScreen& s = *screen;

    proxy.loseAnswers({1, 2, 3}, kOpImporterClientsAnnuaire);
    s.importClients();
    settle();
    settle();
    EXPECT_GE(proxy.lostSoFar(), 1);
    EXPECT_TRUE(toastOf(&s).startsWith(QString::fromUtf8("Erreur lors de l'importation: "))) << toastOf(&s).toStdString();
    ASSERT_EQ(service->getClientsModel().size(), 2u) << "the server ran the first import";

    proxy.loseAnswers({});
    s.importClients();
    settle();
    settle();
    EXPECT_EQ(toastOf(&s), QString::fromUtf8("2 importé(s)"));
    EXPECT_EQ(service->getClientsModel().size(), 2u) << "the second run is the same action";
    EXPECT_EQ(service->getGroupes().size(), 1u);
}

TEST_F(ClientScreenLanTest, TheServerRefusesAnImportToAnAccountWithoutTheRight) {
    const auto handler = LanOperationRegistry::instance().find(kOpImporterClientsAnnuaire);
    ASSERT_TRUE(handler);
    const Json args{{"groupes", Json::array()}, {"clients", Json::array({Client{.id = "x", .code = "CLI1", .nom = "X"}.toJson()})}};
    EXPECT_THROW((*handler)(*service, LanOperationCaller{.account = "inconnu"}, args), LanOperationRefused);
    EXPECT_TRUE(service->getClientsModel().empty());
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

TEST_F(ClientScreenLanTest, AGroupSavedOnAClientMachineTakesItsMembersAlong) {
    service->addGroupe(Groupe{.id = "g1", .nom = "VIP", .pourcentageReduction = 7, .remiseDefaut = 2, .ordre = 3});
    client("c1", "Awa", "g1");
    client("c2", "Bako", "g1");
    client("c3", "Céline", "g2");
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;
    ASSERT_EQ(s.clients().size(), 3u);
    const auto byId = [&](const std::string& id) { return *service->getClientModelById(id); };
    // Bako's chip removed, Céline added from another group: one operation.
    GroupeDraft draft{.nom = "VIP Or", .couleur = "#EF4444", .iconeNom = "star", .selected = {byId("c1"), byId("c3")}};
    s.saveGroupe(service->getGroupes()[0], draft);
    settle();
    EXPECT_EQ(byId("c1").groupeId, "g1");
    EXPECT_EQ(byId("c2").groupeId, std::nullopt);
    EXPECT_EQ(byId("c3").groupeId, "g1");
    const Groupe g = service->getGroupes()[0];
    EXPECT_EQ(g.nom, "VIP Or");
    EXPECT_EQ(g.pourcentageReduction, 7);
    EXPECT_EQ(g.remiseDefaut, 2);
    EXPECT_EQ(g.ordre, 3);
    // Deleted from the client machine: its members end without group.
    s.deleteGroupe(g);
    press(dialog("deleteGroupeDialog"), "confirmSupprimer");
    settle();
    EXPECT_TRUE(service->getGroupes().empty());
    EXPECT_EQ(byId("c1").groupeId, std::nullopt);
    EXPECT_EQ(byId("c3").groupeId, std::nullopt);
}

// A group edited on a client machine while another machine changes it:
// only what the dialog changed is written; the name changed on both sides is
// refused with the stored name, nothing written, and the next press applies.
TEST_F(ClientScreenLanTest, AGroupEditKeepsWhatChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    service->addGroupe(Groupe{.id = "g1", .nom = "VIP", .pourcentageReduction = 7, .ordre = 3});
    client("c1", "Awa", "g1");
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;
    const auto byId = [&](const std::string& id) { return *service->getClientModelById(id); };
    const auto ailleurs = [&](auto change) {
        auto g = service->getGroupes().at(0);
        change(g);
        service->updateGroupe(g);
    };

    const Groupe ouvert = service->getGroupes().at(0);
    ailleurs([](Groupe& g) { g.pourcentageReduction = 9; });
    s.saveGroupe(ouvert, GroupeDraft{.nom = "VIP Or", .couleur = ouvert.couleur, .iconeNom = ouvert.iconeNom,
                                     .selected = {byId("c1")}});
    settle();
    EXPECT_EQ(service->getGroupes().at(0).nom, "VIP Or");
    EXPECT_EQ(service->getGroupes().at(0).pourcentageReduction, 9);

    const Groupe ouvert2 = service->getGroupes().at(0);
    ailleurs([](Groupe& g) { g.nom = "VIP Argent"; });
    const GroupeDraft draft{.nom = "VIP Platine", .couleur = ouvert2.couleur, .iconeNom = ouvert2.iconeNom,
                            .selected = {byId("c1")}};
    s.saveGroupe(ouvert2, draft);
    settle();
    EXPECT_TRUE(MessageBar::of(&s)->text().contains(QString::fromUtf8("(Nom : VIP Argent)")))
        << MessageBar::of(&s)->text().toStdString();
    EXPECT_EQ(service->getGroupes().at(0).nom, "VIP Argent");
    s.saveGroupe(ouvert2, draft);
    settle();
    EXPECT_EQ(service->getGroupes().at(0).nom, "VIP Platine");
    EXPECT_EQ(service->getGroupes().at(0).pourcentageReduction, 9);
    EXPECT_EQ(byId("c1").groupeId, "g1");
}


// Each press's answers lost on their way back, the server having applied
// it: pressed again from the same screen (the deletion from the row the list
// showed before), the server answers the first run and the screen says it
// worked, with one group made, edited once and one journal entry written, by
// the server.
TEST_F(ClientScreenLanTest, PressesAgainAfterLostAnswersApplyOnceAndSayTheyWorked) {
    tavrin::testing::LanLossyProxy proxy(server->port());
    PosteAnnuaireClient lossy(proxy.url(), server->localCredential());
    ASSERT_TRUE(lossy.connected);
    client("cli-perdu", "Awa");
    ClientScreenServices services = posteServices();
    services.database = &lossy.db;
    const auto screen = openPosteScreen(services);
    ClientScreen& s = *screen;
    ASSERT_EQ(s.clients().size(), 1u);
    const Client affiche = s.clients()[0];
    const tavrin::testing::ServerJournalSince journalServeur;
    Groupe cree;

    struct Appui {
        const char* operation;
        std::function<void()> presser;
        QString reussite;
        std::function<void()> verifier;
    };
    const std::vector<Appui> appuis = {
        {kOpSupprimerClientAnnuaire,
         [&] {
             s.deleteClient(affiche);
             press(dialog("deleteDialog"), "confirmSupprimer");
         },
         "Client supprime",
         [&] {
             EXPECT_FALSE(service->getClientModelById(affiche.id));
             EXPECT_EQ(journalServeur.count(affiche.id), 1u) << "journalled once, by the server";
             EXPECT_EQ(journalEntries().size(), 0u) << "nothing in the client machine's own journal";
         }},
        {kOpEnregistrerGroupeAnnuaire,
         [&] {
             // The dialog stays open after a failure: the same one is pressed again.
             if (!dialog("groupeDialog")) {
                 s.showGroupeDialog(std::nullopt);
                 dialog("groupeDialog")->findChild<QLineEdit*>("groupeNom")->setText("Or");
             }
             press(dialog("groupeDialog"), "groupeSave");
         },
         "Groupe cree",
         [&] {
             ASSERT_EQ(service->getGroupes().size(), 1u) << "one group for the dialog";
             cree = service->getGroupes()[0];
             EXPECT_EQ(cree.nom, "Or");
         }},
        {kOpEnregistrerGroupeAnnuaire,
         [&] {
             // An edit pressed again sends the stamp of its first press.
             if (!dialog("groupeDialog")) {
                 s.showGroupeDialog(cree);
                 dialog("groupeDialog")->findChild<QLineEdit*>("groupeNom")->setText("Or Plus");
             }
             press(dialog("groupeDialog"), "groupeSave");
         },
         "Groupe modifie",
         [&] {
             ASSERT_EQ(service->getGroupes().size(), 1u);
             EXPECT_EQ(service->getGroupes()[0].nom, "Or Plus");
         }},
        {kOpSupprimerGroupeAnnuaire,
         [&] {
             s.deleteGroupe(cree);
             press(dialog("deleteGroupeDialog"), "confirmSupprimer");
         },
         "Groupe supprime", [&] { EXPECT_TRUE(service->getGroupes().empty()); }},
    };
    for (const auto& a : appuis) {
        proxy.loseAnswers({1, 2, 3}, a.operation);
        a.presser();
        settle();
        settle();
        EXPECT_GE(proxy.lostSoFar(), 1) << a.operation;
        EXPECT_TRUE(toastOf(&s).startsWith("Erreur: ")) << a.operation << ": " << toastOf(&s).toStdString();
        proxy.loseAnswers({});
        a.presser();
        settle();
        settle();
        EXPECT_EQ(toastOf(&s), a.reussite) << a.operation;
        a.verifier();
    }
}

// The price grid removes a group as a patch on the stored groups: its
// clients keep their reference, and the removal asked again (a lost answer,
// or another machine's removal first) is no error.
TEST_F(ClientScreenLanTest, AGroupRemovedByPatchFromAClientMachineGoesOnceAndLeavesItsClients) {
    groupe("g1", "VIP");
    groupe("g2", "Pro");
    client("c1", "Awa", "g1");
    const auto retrait = RecordPatch::suppression(patch_collections::kGroupes, "g1");
    {
        const LanOperationKeyScope cle("retrait_g1");
        appliquerModifications(poste->db, {retrait});
        appliquerModifications(poste->db, {retrait});
    }
    appliquerModifications(poste->db, {retrait});
    ASSERT_EQ(service->getGroupes().size(), 1u);
    EXPECT_EQ(service->getGroupes()[0].id, "g2");
    EXPECT_EQ(service->getClientModelById("c1")->groupeId, "g1");
}

TEST_F(ClientScreenLanTest, TheServerRefusesAGroupWriteWithoutTheGroupRight) {
    const Json args{{"groupe", Groupe{.id = "g9", .nom = "X"}.toJson()}, {"creation", true},
                    {"entrants", Json::array()}, {"sortants", Json::array()}};
    const auto save = LanOperationRegistry::instance().find(kOpEnregistrerGroupeAnnuaire);
    const auto remove = LanOperationRegistry::instance().find(kOpSupprimerGroupeAnnuaire);
    ASSERT_TRUE(save && remove);
    EXPECT_THROW((*save)(*service, LanOperationCaller{.account = "inconnu"}, args), LanOperationRefused);
    EXPECT_TRUE(service->getGroupes().empty());
    (*save)(*service, LanOperationCaller{.account = "machine", .machine = true}, args);
    EXPECT_THROW((*remove)(*service, LanOperationCaller{.account = "inconnu"}, Json{{"groupeId", "g9"}}), LanOperationRefused);
    EXPECT_EQ(service->getGroupes().size(), 1u);
}

// A table's form and its deletion on this machine, while the other machine
// moves and renames tables between this list's read and the save: only what
// the form changed lands, and the deletion takes that one table off the list
// as stored, leaving the other's edit of its neighbour.
TEST_F(ClientScreenLanTest, ATableEditedOrDeletedHereKeepsWhatTheOtherMachineChangedMeanwhile) {
    service->addTableSalle(TableSalle{.id = "t1", .nom = "T1", .salleNom = "Terrasse", .posX = 10});
    service->addTableSalle(TableSalle{.id = "t2", .nom = "T2", .posX = 30});
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;
    const auto stockee = [&](const std::string& id) -> std::optional<TableSalle> {
        for (const auto& t : service->getTablesSalle())
            if (t.id == id) return t;
        return std::nullopt;
    };
    const TableSalle lue1 = *stockee("t1"), lue2 = *stockee("t2");
    const auto ailleurs = [&](const std::string& id, TableSalle::Changes c) {
        service->updateTableSalle(stockee(id)->copyWith(DateTime::now(), c));
    };

    ailleurs("t1", {.posX = 200.0, .salleNom = std::optional<std::string>("Bar")});
    s.showTableDialog(lue1);
    auto* form = qobject_cast<TableFormDialog*>(dialog("tableFormDialog"));
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>("tableNom")->setText("Table Un");
    press(form, "tableFormSave");
    settle();
    const auto t1 = stockee("t1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->nom, "Table Un");
    EXPECT_EQ(t1->posX, 200.0) << "the other machine's move stays";
    EXPECT_EQ(t1->salleNom, "Bar") << "and its room";

    ailleurs("t2", {.nom = std::string("Comptoir")});
    s.confirmDeleteTable(lue1);
    press(dialog("deleteTableDialog"), "confirmSupprimer");
    settle();
    EXPECT_FALSE(stockee("t1"));
    ASSERT_TRUE(stockee("t2"));
    EXPECT_EQ(stockee("t2")->nom, "Comptoir");
    EXPECT_EQ(stockee("t2")->posX, lue2.posX);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
