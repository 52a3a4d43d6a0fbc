// The CRM's creation forms on a client machine, through the lossy proxy in
// front of the site's LAN server: a save whose answers were all lost, saved
// again, stores one record under the identifier of the first press.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services/embedded_couch_server_native.h"
#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/widgets/activite_form_dialog.h"
#include "features/crm/widgets/add_prospect_form.h"
#include "lan_lossy_proxy.h"
#include "lan_served_database_fixture.h"
#include "lan_site_machines.h"

namespace tavrin::crm::crm_forms_lan_testing {
namespace {

using namespace tavrin::testing::crm_screens;

// The fixture's own service is the server's store, and poste is a client machine whose calls go
// through proxy. The members are held by pointers so that TearDown can destroy them in a chosen
// order.
class CrmFormsLan : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        registerCrmLanOperations(LanOperationRegistry::instance());
        tavrin::testing::serveOnLoopback(*service, prefs, server, proxy);
        // The client gets the proxy's address rather than the server's, so that its answers pass
        // where the test can drop them.
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(
            proxy->url(), server->localCredential(), tavrin::testing::lanClientShortTimeouts());
        ASSERT_TRUE(poste->connected);
    }
    void TearDown() override {
        // What uses something is destroyed before what it uses: the forms under pile hold the
        // client services, activitesPoste holds a raw pointer to stockage, the services hold
        // poste's database, and poste reaches server through proxy.
        crmWait();
        pile.reset();
        crmWait();
        activitesPoste.reset();
        stockage.reset();
        prospectsPoste.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        CrmScreenTest::TearDown();
    }
    // The client services ask this callable who is signed in; a fixed administrator keeps the
    // saves independent of any sign-in.
    static CrmCurrentUser cfAdmin() {
        return [] { return std::optional(users::User{.id = "a", .isAdmin = true}); };
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
    std::unique_ptr<ProspectService> prospectsPoste;
    std::unique_ptr<CrmActivityService> stockage;
    std::unique_ptr<ActiviteService> activitesPoste;
};

TEST_F(CrmFormsLan, ACreationSavedAgainAfterLostAnswersStoresOneRecord) {
    prospectsPoste = std::make_unique<ProspectService>(
        ProspectService::Options{.database = &poste->db, .currentUser = cfAdmin()});
    stockage = std::make_unique<CrmActivityService>(CrmActivityService::Options{.database = &poste->db});
    activitesPoste =
        std::make_unique<ActiviteService>(ActiviteService::Options{.storage = stockage.get(), .currentUser = cfAdmin()});
    // Taken from the current date, so the activity lies in the future whatever day the test runs.
    const QDate demain = QDate::currentDate().addDays(1);
    // One form under test: ouvrir builds and fills it, enregistrer saves it, and stockes counts
    // the records on the server's side, whatever the client believes.
    struct Cas {
        const char* nom;
        std::function<QDialog*()> ouvrir;
        std::function<void(QDialog*)> enregistrer;
        std::function<std::size_t()> stockes;
    };
    const std::vector<Cas> cas{
        {"prospect",
         [&]() -> QDialog* {
             auto* f = new AddProspectForm(*prospectsPoste, pile->top());
             for (const auto& [nom, texte] : std::vector<std::pair<const char*, QString>>{
                      {"prenomField", "Awa"}, {"nomField", "Diallo"}, {"emailField", "awa@sahel.sn"},
                      {"telephoneField", "690123456"}, {"entrepriseField", "Sahel SARL"}})
                 f->findChild<LumoTextField*>(nom)->setText(texte);
             return f;
         },
         [](QDialog* d) { static_cast<AddProspectForm*>(d)->saveProspect(); },
         [&] { return service->getProspects().size(); }},
        {"activity",
         [&]() -> QDialog* {
             auto* d = new ActiviteFormDialog(
                 {.dateInitiale = DateTime::local(demain.year(), demain.month(), demain.day())}, activitesPoste.get(),
                 pile->top());
             d->findChild<LumoTextField*>("titreField")->setText("Visite");
             return d;
         },
         [](QDialog* d) { static_cast<ActiviteFormDialog*>(d)->save(); },
         [&] { return service->getActivites().size(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QDialog* d = c.ouvrir();
        // Closing deletes the form, so d may be gone after the second save; the checks there read
        // the store and the message instead.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        // The request still reaches the server and is carried out; what is dropped is the answer,
        // among the first three to match "_operation".
        proxy->loseAnswers({1, 2, 3}, "_operation");
        c.enregistrer(d);
        crmWait();
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_EQ(c.stockes(), 1u) << "the server stored the first press";
        ASSERT_TRUE(d->isVisible()) << "the form stays for another try";
        // An empty list lets answers through again. The same dialog object is then saved a second
        // time: a fresh identifier for that press would make the count 2 instead of 1.
        proxy->loseAnswers({});
        c.enregistrer(d);
        crmWait();
        EXPECT_EQ(c.stockes(), 1u);
        // The count alone would also pass if the repeat were refused, so the user must not be
        // shown an error either.
        EXPECT_FALSE(message().startsWith("Erreur")) << message().toStdString();
    }
}

}  // namespace
}  // namespace tavrin::crm::crm_forms_lan_testing
