// The campaign screen of a client machine, driven offscreen over the real
// data repository and the site's real LAN server on loopback, while the
// server machine's campaigns change between the screen's load and the
// user's press. Every write reaches the server off the GUI thread (the guard
// fails the test otherwise).
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/messagerie/screens/messagerie_screen.h"
#include "features/messagerie/services/campagne_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "gateway_stand_in.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using messagerie::Campagne;
using messagerie::MessagerieScreen;
using messagerie::StatutCampagne;

// Plays two machines in one process. service and server stand for the server machine, poste for a
// client machine with its own database, and the screen works only on poste->db. A test makes the
// other machine's change through service and reads the stored result back there, so what it checks
// has crossed the LAN.
class MessagerieScreenLanTest : public DatabaseServiceTest {
protected:
    // The operations go into the process-wide registry once per suite, before a SetUp starts a
    // server.
    static void SetUpTestSuite() { messagerie::registerCampagneLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        service->addGroupe(clients::Groupe{.id = "grp-1", .nom = "Fidèles"});
        clients::Client alpha;
        alpha.id = "c1";
        alpha.nom = "Alpha";
        alpha.groupeId = "grp-1";
        // With a phone and consent to WhatsApp, Alpha is the one reachable member of grp-1. One
        // send of a campaign to that group therefore means one gateway request, which the counts
        // in the tests rest on.
        alpha.accepteWhatsApp = true;
        alpha.champsPersonnalises.set("telephones", clients::MapChamps{{"mobile", "061"}});
        alpha.createdAt = alpha.updatedAt = DateTime::utc(2026, 1, 1, 0, 0, 0);
        service->addClientModel(alpha);
        // Port 0 lets the system pick a free port; server->port() then gives the client machine
        // the number it got.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<LanClientMachineInTempDir<>>(
            "http://127.0.0.1:" + std::to_string(server->port()), server->localCredential());
        ASSERT_TRUE(poste->connected);
        // Reads through the client machine's database, as the screen does, not through the
        // server's service.
        messaging = std::make_unique<MessagingService>(MessagingService::Options{
            .baseUrl = gateway.url(), .timeout = std::chrono::seconds(5), .database = &poste->db});
    }
    void TearDown() override {
        // The order follows the raw pointers. The screen goes first because it uses the database,
        // the messaging service and the notifier, and its deferred deletions run while those still
        // live. Messaging points into poste, poste talks to the server, and the server uses the
        // fixture's service, which the base class ends last.
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        messaging.reset();
        poste.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    // Returns once the first load is done. The form's answer is read from formulaire when the form
    // opens, so a test sets it just before the action; confirmations are answered yes.
    MessagerieScreen& ouvrir() {
        screen = std::make_unique<MessagerieScreen>(messagerie::MessagerieScreenServices{
            .database = &poste->db,
            .messaging = messaging.get(),
            .journal = &journal,
            .currentUser = [this] { return std::optional<users::User>(user); },
            .refreshCounter = &refresh,
            .openForm = [this](QWidget*, messagerie::CampagneFormDialog::Input) { return formulaire; },
            .confirm = [](QDialog&) { return true; }});
        screen->resize(1280, 800);
        screen->show();
        attendre();
        return *screen;
    }
    void attendre() {
        ventes::LatestLoad::waitForTests();
        // A finished write starts a reload, so one wait can end with the screen busy again. The
        // loop waits for that follow-up work too, and stops after five rounds.
        for (int i = 0; i < 5 && (screen->sending() || screen->loading()); ++i) ventes::LatestLoad::waitForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns a copy, which keeps its old values when the list reloads. That is how the tests hold
    // on to a stale campaign. A missing id fails the test without ending it.
    Campagne copieALEcran(const std::string& id) {
        for (const auto& c : screen->campagnes())
            if (c.id == id) return c;
        ADD_FAILURE() << id << " not on the screen";
        return {};
    }
    // Looks on the server machine, not in the client's database. An empty result is how the
    // deletion is checked.
    std::optional<Campagne> stockee(const std::string& id) {
        for (auto& c : service->getCampagnes())
            if (c.id == id) return c;
        return std::nullopt;
    }
    QString barre() { return MessageBar::of(screen.get())->text(); }
    static Campagne brouillon(std::string id, std::string nom) {
        return Campagne{.id = std::move(id), .nom = std::move(nom), .objet = "Promo", .message = "Bonjour {{nom}}",
                        .groupeId = "grp-1", .createdAt = DateTime::utc(2026, 1, 2, 0, 0, 0),
                        .updatedAt = DateTime::utc(2026, 1, 2, 0, 0, 0)};
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    GatewayStandIn gateway;
    std::unique_ptr<MessagingService> messaging;
    JournalOperationService journal{dir.file("journal.json")};
    PostedValueNotifier<int> refresh{0};
    users::User user{.id = "u-1", .username = "awa", .firstName = "Awa", .lastName = "Ngoma", .isAdmin = true};
    std::optional<Campagne> formulaire;
    std::unique_ptr<MessagerieScreen> screen;
};

// Takes one campaign through creation, editing, sending and deletion from the client machine,
// while the server's copy moves ahead of the one on the screen.
TEST_F(MessagerieScreenLanTest, CampaignWritesOfAClientMachineActOnTheStoredCampaign) {
    MessagerieScreen& s = ouvrir();
    formulaire = brouillon("camp_n", "Soldes");
    s.createOrEditCampagne(std::nullopt);
    attendre();
    EXPECT_EQ(barre(), QString::fromUtf8("Campagne créée avec succès"));
    ASSERT_TRUE(stockee("camp_n"));

    // Meanwhile, on another machine: the message is rewritten.
    Campagne ailleurs = *stockee("camp_n");
    ailleurs.message = "Bonsoir {{nom}}";
    service->updateCampagne(ailleurs);

    // The screen's copy still holds the old message; the form renames it.
    Campagne edite = copieALEcran("camp_n");
    ASSERT_EQ(edite.message, "Bonjour {{nom}}");
    edite.nom = "Soldes d'été";
    formulaire = edite;
    // The argument is the campaign as the screen read it, the form's answer is the edited one.
    // They differ in nom alone, so only nom may be written; storing the whole edited copy would
    // bring "Bonjour {{nom}}" back over "Bonsoir {{nom}}".
    s.createOrEditCampagne(copieALEcran("camp_n"));
    attendre();
    EXPECT_EQ(barre(), QString::fromUtf8("Campagne mise à jour"));
    EXPECT_EQ(stockee("camp_n")->nom, "Soldes d'été");
    EXPECT_EQ(stockee("camp_n")->message, "Bonsoir {{nom}}") << "the other machine's change stays";

    s.sendCampagne(copieALEcran("camp_n"));
    attendre();
    EXPECT_TRUE(barre().startsWith(QString::fromUtf8("Campagne envoyée: "))) << barre().toStdString();
    EXPECT_EQ(stockee("camp_n")->statut, StatutCampagne::envoyee);
    EXPECT_EQ(stockee("camp_n")->nom, "Soldes d'été");
    EXPECT_EQ(gateway.requests().size(), 1u);

    // A campaign the server machine sent since the screen read it goes out no second time.
    service->addCampagne(brouillon("camp_s", "Rentrée"));
    // As the change feed would tell the machine.
    poste->core.clearCache();
    // Makes the screen read camp_s before it is marked as sent, so the copy taken below is out of
    // date when it is used.
    s.loadData();
    attendre();
    const Campagne perimee = copieALEcran("camp_s");
    // Sets the send date, the count and updatedAt but leaves statut alone, so a look at the status
    // by itself would not reveal this send.
    service->updateCampagne(stockee("camp_s")->copyWith({.dateEnvoi = DateTime::utc(2026, 2, 1, 8, 0, 0),
                                                         .envoyesCount = 7,
                                                         .updatedAt = DateTime::utc(2026, 2, 1, 8, 0, 0)}));
    s.sendCampagne(perimee);
    attendre();
    EXPECT_EQ(barre(), QString::fromUtf8("Erreur lors de l'envoi: Cette campagne a été envoyée entre-temps sur un "
                                         "autre poste : elle n'est pas envoyée une seconde fois"))
        << barre().toStdString();
    // Still the single request of camp_n: the refusal came before the gateway was reached, and the
    // stored count of 7 was not overwritten.
    EXPECT_EQ(gateway.requests().size(), 1u);
    EXPECT_EQ(stockee("camp_s")->envoyesCount, 7);

    s.deleteCampagne(copieALEcran("camp_n"));
    attendre();
    EXPECT_EQ(barre(), QString::fromUtf8("Campagne supprimée"));
    EXPECT_FALSE(stockee("camp_n"));
}

// The same field changed on both sides is the only conflict: nothing is written, both values are told.
TEST_F(MessagerieScreenLanTest, AFieldChangedOnBothMachinesIsRefusedWithBothValues) {
    // Stored before the screen opens, so its first load already holds objet "Promo".
    service->addCampagne(brouillon("camp_c", "Soldes"));
    MessagerieScreen& s = ouvrir();
    Campagne ailleurs = *stockee("camp_c");
    ailleurs.objet = "Offre";
    service->updateCampagne(ailleurs);
    Campagne edite = copieALEcran("camp_c");
    edite.objet = "Remise";
    formulaire = edite;
    // Three values of objet meet here: "Promo" as the screen read it, "Offre" as stored since,
    // "Remise" from the form. Both sides moved away from "Promo" to different values, so neither
    // can be kept without losing the other.
    s.createOrEditCampagne(copieALEcran("camp_c"));
    attendre();
    EXPECT_TRUE(barre().startsWith("Erreur: ")) << barre().toStdString();
    EXPECT_TRUE(barre().contains("Objet")) << barre().toStdString();
    EXPECT_TRUE(barre().contains("Offre")) << barre().toStdString();
    EXPECT_EQ(stockee("camp_c")->objet, "Offre");
}

}  // namespace
}  // namespace tavrin::testing
