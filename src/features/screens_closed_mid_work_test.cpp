// Every screen that starts work on a worker, closed (or switched away from)
// the moment that work starts (the table kit: closed_mid_work_table.h; some
// screens' rows sit beside their own fixtures).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/widgets/page_stack.h"
#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/screens/bilan_screen.h"
#include "features/comptabilite/screens/comptabilite_home_screen.h"
#include "features/comptabilite/screens/comptabilite_screens_test_fixture.h"
#include "features/comptabilite/screens/grand_livre_screen.h"
#include "features/comptabilite/screens/plan_comptable_screen.h"
#include "features/crm/dashboard/screens/dashboard_screen.h"
#include "features/crm/dashboard/services/dashboard_service.h"
#include "features/crm/leads/screens/lead_screen.h"
#include "features/crm/leads/screens/lead_screens_test_support.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/crm/screens/prospect_screen.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/screens/tickets_screen.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/personnel_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/projets/screens/projet_detail_screen.h"
#include "features/projets/screens/projets_screen.h"
#include "features/projets/services/projets_service.h"
#include "features/stocks/screens/demandes_destockage_screen.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/compte_gestion_screen.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/screens/modes_paiement_screen.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/rapprochement_screen.h"
#include "features/tresorerie/screens/tresorerie_screen.h"
#include "features/tresorerie/screens/tresorerie_screens_test_fixture.h"
#include "core/repository/dadud_service.h"
#include "features/parametres/services/parametres_service.h"
#include "platform/plugins/secure_key_store.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/fournisseurs/screens/fournisseur_form_screen.h"
#include "features/fournisseurs/screens/fournisseurs_screen_test_fixture.h"
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/personnel/screens/department_detail_screen.h"
#include "features/personnel/screens/personnel_detail_screen.h"
#include "features/pointage/screens/pointage_detail_screen.h"
#include "features/pointage/screens/pointage_import_screen.h"
#include "features/pointage/screens/pointage_screen.h"
#include "features/users/screens/users_management_screen.h"
#include "core/services/journal_operation_service.h"
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"
#include "features/expression_besoin/screens/expression_besoin_form_screen.h"
#include "features/expression_besoin/screens/expression_besoin_list_screen.h"
#include "features/stocks/screens/emplacement_selection_screen.h"
#include "features/stocks/screens/receptions_en_attente_screen.h"
#include "features/crm/leads/screens/lead_detail_screen.h"
#include "features/crm/tickets/screens/ticket_detail_screen.h"
#include "core/currency/app_constants.h"
#include "features/clients/screens/client_detail_screen.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/clients/screens/client_detail_messagerie_tab.h"
#include "features/clients/screens/client_screen_state.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/widgets/message_history_dialog.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/projets/screens/equipes_projets_screen.h"
#include "features/projets/screens/projet_form_screen.h"
#include "features/projets/screens/statuts_projets_screen.h"
#include "features/projets/screens/tache_form_screen.h"
#include "features/crm/leads/widgets/lead_form_dialog.h"
#include "features/crm/tickets/widgets/ticket_form_dialog.h"
#include "features/crm/widgets/add_prospect_form.h"
#include "closed_mid_work_table.h"
#include "features/ventes/screens/cash_screens_test_fixture.h"
#include "features/ventes/screens/commandes_consultation_screen.h"
#include "features/ventes/screens/etat_caisse_screen.h"
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "features/ventes/screens/vue_salle_screen.h"
#include "temp_dir.h"

namespace tavrin::closed_mid_work_testing {
namespace {

using personnel::staff_screens_testing::PersonnelScreensTest;

using testing::ClosedMidWorkCase;
using testing::closedMidWorkRunTable;

// Adds to the staff fixture the data and services that the payroll, time clock, project and
// prospect pages need. The pages receive plain pointers to these members, so the members have to
// outlive the pages.
class ScreensClosedMidWork : public PersonnelScreensTest {
protected:
    void SetUp() override {
        // The base goes first: the calls below already use the service it sets up.
        PersonnelScreensTest::SetUp();
        signInAs(admin());
        for (std::int64_t i = 1; i <= 3; ++i) {
            // Stored once by addMember, then again with a base salary through updatePersonnel.
            // Member 1 has to be among them, because the department below names it as its head.
            auto p = addMember(i, "Prenom" + std::to_string(i), "Nom");
            p.salaireBase = 200000;
            service->updatePersonnel(p);
        }
        for (int i = 0; i < 5; ++i)
            service->addProspect(crm::Prospect{.id = "p" + std::to_string(i), .nom = "Prospect",
                                               .dateCreation = DateTime::now(), .derniereActivite = DateTime::now()});
        // The same object is later handed to the department's detail page, so the page's copy and
        // the stored record agree.
        service->addDepartment(atelier);
        // Built here and not with the other members because it takes the database's address, which
        // is known only after the base's SetUp.
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
    }
    void TearDown() override {
        // The base's teardown comes before the reset because pages were given the raw settings
        // pointer: it has to stay valid until the base has finished.
        PersonnelScreensTest::TearDown();
        settings.reset();
    }
    // Builds a fresh bundle of pointers on each call. It must be called after SetUp, since
    // settings is null until then; the table's lambdas do so as they run inside the test body.
    pointage::PointageScreenServices pointages() {
        return {.database = service.get(), .users = users.get(), .parametres = settings.get(), .refreshCounter = &refresh};
    }

    personnel::Department atelier{.id = 10, .nom = "Atelier", .responsableId = 1};
    InMemorySecureKeyStore secrets;
    // Takes the address of secrets, so it is declared after it. Members are destroyed in reverse
    // order, which means the settings go first, then the connection, then the key store.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
};

// Each row gives a name, a function that builds the page and, where needed, an action that puts
// the page to work. The table kit receives the rows together with a way to wait. What is at stake
// is a worker that finishes after its page is gone: its result must not reach the destroyed page.
TEST_F(ScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using personnel::PaieScreen;
    using Cas = ClosedMidWorkCase;
    // Each call builds a new page, so rows that share this function never share a page. The return
    // type is the plain QWidget pointer that the table expects.
    const auto paie = [this] { return static_cast<QWidget*>(new PaieScreen(services())); };
    // An unchecked cast back to the payroll page, valid only in rows whose page was built by paie.
    const auto asPaie = [](QWidget* w) { return static_cast<PaieScreen*>(w); };
    // These four services depend on one another in the order they are declared, and the dashboard
    // uses all of the others directly or through activites. As locals they are destroyed in
    // reverse order, and only after the table has run.
    crm::TicketService tickets({.database = service.get(), .currentUser = [] { return std::nullopt; }});
    crm::CrmActivityService activityStorage({.database = service.get()});
    crm::ActiviteService activites({.storage = &activityStorage});
    crm::DashboardService dashboard({.database = service.get(), .tickets = &tickets, .activites = &activites});
    // Declared before the store that writes into it, so the directory still exists when the store
    // is destroyed.
    testing::TempDir projetsDir;
    projets::ProjetsService projetsStore(projetsDir.file("projets.json"));
    // The returned project is kept because it carries the id under which the store knows it; the
    // detail page and the task form are opened with that id.
    const projets::Projet projet = projetsStore.createProjet({.nom = "Chantier", .statutId = "statut_todo"});
    const std::vector<Cas> cases{
        {"payroll load", paie, {}},
        {"payroll reload", paie, [&](QWidget* w) { asPaie(w)->loadData(); }, true},
        {"payroll generation", paie,
         [&](QWidget* w) {
             // The generation is started through its dialog: genererFiches returns it and
             // accepting it launches the work. The null check leaves only this lambda, not the
             // whole test.
             QDialog* d = asPaie(w)->genererFiches();
             ASSERT_TRUE(d);
             d->accept();
             // Proves that the work is really under way at this point. Without it, a generation
             // that had ended at once or never started would let the row pass without testing
             // anything.
             EXPECT_TRUE(asPaie(w)->busy());
         },
         true},
        {"payroll validate-all", paie, [&](QWidget* w) { asPaie(w)->validerToutesFiches(); }, true},
        {"payroll card button", paie, [&](QWidget* w) { asPaie(w)->validerFiche(1); }, true},
        {"staff hub switching pages", [this] { return static_cast<QWidget*>(new personnel::PersonnelHubScreen(services())); },
         [](QWidget* w) {
             // The four selections follow one another without returning to the event loop, so each
             // page is left while its load may still be pending. Payroll is chosen twice, which
             // covers coming back to a page whose earlier load has not been delivered.
             auto* hub = static_cast<personnel::PersonnelHubScreen*>(w);
             for (int i : {personnel::PersonnelHubScreen::kPaie, personnel::PersonnelHubScreen::kConges,
                           personnel::PersonnelHubScreen::kPaie, personnel::PersonnelHubScreen::kRepertoire})
                 hub->select(i);
         },
         true},
        {"staff directory load", [this] { return static_cast<QWidget*>(new personnel::PersonnelScreen(services())); }},
        {"leave requests load", [this] { return static_cast<QWidget*>(new personnel::CongesScreen(services())); }},
        {"departments load", [this] { return static_cast<QWidget*>(new personnel::DepartementsScreen(services())); }},
        {"staff member file load",
         [this] { return static_cast<QWidget*>(new personnel::PersonnelDetailScreen(service->getPersonnels()[0], services())); }},
        {"department file load",
         [this] { return static_cast<QWidget*>(new personnel::DepartmentDetailScreen(atelier, services())); }},
        {"time clock load", [this] { return static_cast<QWidget*>(new pointage::PointageScreen(pointages())); }},
        {"time clock with refresh ticks", [this] { return static_cast<QWidget*>(new pointage::PointageScreen(pointages())); },
         [this](QWidget*) {
             // Each new value counts as a change for whoever watches the counter. Three in a row,
             // with no event loop between them, ask for reloads on top of the load that the page
             // started by itself.
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
        {"a member's time records load",
         [this] {
             return static_cast<QWidget*>(
                 new pointage::PointageDetailScreen(service->getPersonnels()[0], 3, 2024, pointages()));
         }},
        {"time records import page",
         [this] {
             // This page takes its own, smaller bundle, so the pointages() helper does not serve
             // here.
             return static_cast<QWidget*>(new pointage::PointageImportScreen(
                 {.database = service.get(), .users = users.get(), .refreshCounter = &refresh}));
         }},
        {"user accounts load (a thread per load)",
         [this] {
             // The warehouse question is answered with a fixed false, so this row does not depend
             // on the stored settings.
             return static_cast<QWidget*>(new users::UsersManagementScreen(
                 {.users = users.get(), .database = service.get(), .refreshCounter = &refresh,
                  .gestionEntrepots = [] { return false; }}));
         }},
        {"projects list load", [&] { return static_cast<QWidget*>(new projets::ProjetsScreen(&projetsStore)); }},
        {"project outline load",
         [&] {
             return static_cast<QWidget*>(
                 new projets::ProjetDetailScreen(projet.id, {.store = &projetsStore, .database = service.get()}));
         }},
        {"project form",
         [&] {
             return static_cast<QWidget*>(new projets::ProjetFormScreen(
                 projet, projetsStore.getStatuts(), {.store = &projetsStore, .database = service.get()}));
         }},
        {"task form",
         [&] {
             return static_cast<QWidget*>(new projets::TacheFormScreen(
                 projet.id, std::nullopt, std::nullopt, projetsStore.getStatuts(),
                 {.store = &projetsStore, .database = service.get()}));
         }},
        {"project teams load",
         [&] {
             return static_cast<QWidget*>(
                 new projets::EquipesProjetsScreen({.store = &projetsStore, .database = service.get()}));
         }},
        {"project statuses load",
         [&] { return static_cast<QWidget*>(new projets::StatutsProjetsScreen(&projetsStore)); }},
        {"prospect directory load",
         [this] { return static_cast<QWidget*>(new crm::ProspectScreen({.users = users.get(), .refreshCounter = &refresh})); },
         {}},
        {"CRM dashboard with refresh ticks",
         [&] {
             // The screen gets a function and not the service itself. The lambda captures
             // dashboard by reference and may be called from the load, which is one more reason
             // for the service to be declared outside the table.
             return static_cast<QWidget*>(
                 new crm::DashboardScreen([&dashboard] { return dashboard.getStats(); }, &refresh));
         },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         }},
    };
    // The rows capture locals by reference, so the table must run inside this scope. The wait is
    // passed in as a function because each fixture has its own way of letting workers finish.
    closedMidWorkRunTable(*stack, cases, [this] { settle(); });

    // The staff form loads the departments on a worker as it opens.
    for (int i = 0; i < 3; ++i) {
        // The dialog is a child of the stack and not a page in it, so it is handled outside the
        // table. Its save function merely hands the person back; nothing here saves.
        auto* form = new personnel::AddEditPersonnelDialog(
            std::nullopt, [](const personnel::Personnel& p, const personnel::PersonnelPrepare&) { return std::optional(p); },
            {.database = service.get(), .users = users.get()}, stack.get());
        // Deleted before any event is processed, so the departments' load has had no chance to
        // deliver its result to the form.
        delete form;
        // Gives the orphaned load time to end inside this round. A result that still reached for
        // the deleted form would show up here, and not in some later, unrelated test.
        settle();
    }
}

// The CRM's lists, the pipeline and the calendar with their first loads.
class CrmScreensClosedMidWork : public testing::lead_screens::LeadScreensTest {};

// The fixture provides the page stack, the users and the activity service; only the ticket service
// and the sample records are created here, before the rows that refer to them.
TEST_F(CrmScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    crm::TicketService tickets({.database = service.get(), .users = users.get(), .currentUser = currentUser()});
    // Kept as a local as well as stored, because the lead's file page is opened with the whole
    // lead while the pipeline loads it from the database.
    const crm::Lead affaire = lead("l1", "Toiture", 5000);
    service->addLead(affaire);
    // The id "1" is the one the ticket file rows open, so changing it here means changing it there
    // too.
    service->addTicket(crm::Ticket{.id = "1", .numero = "TICK-2026-001", .sujet = "Panne", .typeId = "incident",
                                   .dateCreation = DateTime::now(), .dateModification = DateTime::now()});
    // Comes after the ticket is stored, so that the service's own load can find it.
    tickets.loadTickets();
    const std::vector<ClosedMidWorkCase> cases{
        {"sales pipeline load", [this] { return static_cast<QWidget*>(new crm::LeadScreen(screenServices())); }},
        {"calendar load",
         [this] {
             return static_cast<QWidget*>(new crm::CalendrierScreen(
                 {.activites = activites.get(), .users = users.get(), .refreshCounter = &refresh}));
         }},
        {"tickets load",
         [&] {
             return static_cast<QWidget*>(new crm::TicketsScreen({.tickets = &tickets, .users = users.get()}, &refresh));
         }},
        {"a lead's file load",
         [&] {
             // The two callbacks are empty: the row is about the page's loads, and the test
             // neither edits nor leaves the lead through the page.
             return static_cast<QWidget*>(new crm::LeadDetailScreen(
                 affaire, [](const crm::Lead&) {}, [] {},
                 crm::LeadDetailServices{.users = users.get(),
                                         .refreshCounter = &refresh,
                                         .pipeline = pipelineServices(),
                                         .activites = activites.get()}));
         }},
        {"a ticket's file load",
         [&] {
             return static_cast<QWidget*>(
                 new crm::TicketDetailScreen("1", {.tickets = &tickets, .users = users.get()}, &refresh));
         }},
        {"a ticket's file with refresh ticks",
         [&] {
             // Same page as in the row above, but the action below adds reloads, so the close
             // happens with more than the first load outstanding.
             return static_cast<QWidget*>(
                 new crm::TicketDetailScreen("1", {.tickets = &tickets, .users = users.get()}, &refresh));
         },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
        {"tickets with refresh ticks",
         [&] {
             return static_cast<QWidget*>(new crm::TicketsScreen({.tickets = &tickets, .users = users.get()}, &refresh));
         },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
    };
    // This fixture's stack is called pile and its wait is a free function, hence the empty capture
    // list, unlike the other fixture's settle.
    closedMidWorkRunTable(*pile, cases, [] { testing::crm_screens::crmWait(); });

    // The lead, ticket and prospect forms load their choices as they open.
    for (int i = 0; i < 2; ++i) {
        // Built and deleted in one statement, so no event can be handled between the start of the
        // form's loads and its destruction. The parent is the page on top of the stack.
        delete new crm::LeadFormDialog([](const crm::Lead&, auto) {},
                                       {.database = service.get(), .prospects = prospects.get(), .users = users.get(),
                                        .notifications = notices.get()},
                                       pile->top());
        // Waiting after each form keeps their late results apart: a failure then points to the
        // form that was just deleted and not to the one before it.
        testing::crm_screens::crmWait();
        delete new crm::TicketFormDialog(std::nullopt, [] {}, {.tickets = &tickets, .users = users.get()}, pile->top());
        testing::crm_screens::crmWait();
        delete new crm::AddProspectForm(*prospects, pile->top());
        testing::crm_screens::crmWait();
    }
}

// The accounting home and its reports, each computed on a worker.
class ComptaScreensClosedMidWork : public comptabilite::screens_testing::ComptaScreenTest {};

// The pages here have no extra action: building one is enough to start its report. Both the
// accounting and the report services come from the fixture, so they outlive the local stack.
TEST_F(ComptaScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace comptabilite;
    // A local stack is destroyed at the end of this body, before the fixture's teardown, so no
    // page is left holding pointers to services that are going away.
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    const std::vector<ClosedMidWorkCase> cases{
        {"accounting home load",
         [this] {
             // The home page needs both services, for the accounts and for the reports, whereas
             // the trial balance and the balance sheet take only the reports.
             return static_cast<QWidget*>(new ComptabiliteHomeScreen(
                 {.compta = compta.get(), .rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"trial balance load",
         [this] {
             return static_cast<QWidget*>(new BalanceScreen({.rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"balance sheet load",
         [this] {
             return static_cast<QWidget*>(new BilanScreen({.rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"general ledger load",
         [this] {
             return static_cast<QWidget*>(new GrandLivreScreen(
                 GrandLivreScreen::Services{.rapports = rapports.get(), .compta = compta.get(), .refreshCounter = &refresh}));
         }},
        {"chart of accounts load",
         [this] {
             return static_cast<QWidget*>(new PlanComptableScreen(
                 {.compta = compta.get(), .database = service.get(), .refreshCounter = &refresh}));
         }},
    };
    // Passes the local stack, which was given its size and shown above, so the pages are opened in
    // a visible window.
    closedMidWorkRunTable(stack, cases, [this] { settle(); });
}

// The stock screen and the destocking requests.
class StockScreensClosedMidWork : public stocks::stockscreen_testing::StockScreensTest {};

// Seeds one article, one stock row and one need, then opens the pages that read them. The records
// must be stored before the table runs, since the pages start loading when they are built.
TEST_F(StockScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace stocks;
    // The article comes before its stock row, and its id "a1" is repeated in the need's line
    // below; the three have to stay in step.
    good("a1", "Riz");
    row("a1", "E1", 5);
    expression_besoin::ExpressionBesoin besoin;
    besoin.id = "eb1";
    besoin.numero = "EB-20240101-eb1";
    // A fixed moment shared by the three dates, so the record does not vary with the day on which
    // the test is run.
    besoin.dateCreation = besoin.createdAt = besoin.updatedAt = DateTime::local(2024, 1, 1, 9);
    besoin.type = expression_besoin::TypeExpressionBesoin::articles;
    besoin.lignes = {{.articleId = "a1", .articleCode = "a1", .articleNom = "Riz", .unite = "sac", .quantite = 10}};
    // Stored only once it is complete; the detail and form rows then open it by its id "eb1" and
    // not through this local object.
    service->addExpressionBesoin(besoin);
    // Written in the fixture's temporary directory, so the journal starts without entries from
    // other runs.
    JournalOperationService journal(dir.file("journal.json"));
    // One bundle shared by the list, the detail and the form. The confirmation answers yes at
    // once, so no modal question can block the test while it waits for a click. It is captured by
    // reference, so it has to live until the table returns.
    const expression_besoin::ExpressionBesoinScreenServices besoins{
        .service = expressions.get(),
        .db = service.get(),
        .refreshCounter = &refresh,
        .journal = &journal,
        .session = session.get(),
        .utilisateur = [this] { return std::optional<users::User>(magasinier); },
        .confirmer = [](QWidget*, const QString&, const QString&, const QString&, const QColor&) { return true; }};
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    const std::vector<ClosedMidWorkCase> cases{
        {"stock load", [this] { return static_cast<QWidget*>(new StockScreen(screenServices())); }},
        {"stock with refresh ticks", [this] { return static_cast<QWidget*>(new StockScreen(screenServices())); },
         [this](QWidget*) {
             // Asks for reloads at the very moment the first one is starting, which is when an old
             // and a new result could both be on their way to the page.
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
        {"destocking requests load",
         [this] {
             return static_cast<QWidget*>(
                 new DemandesDestockageScreen({.stock = stockService.get(), .refreshCounter = &refresh}));
         }},
        {"pending receptions load",
         [this] {
             return static_cast<QWidget*>(
                 new ReceptionsEnAttenteScreen({.stock = stockService.get(), .refreshCounter = &refresh}));
         }},
        {"point of sale chosen",
         [this] {
             // The only location offered is "W1", the id that the action below selects; the two
             // have to match for the choice to be confirmed.
             return static_cast<QWidget*>(new EmplacementSelectionScreen(
                 {.user = users::User{.id = "u_awa"},
                  .entrepots = {Entrepot{.id = "W1", .nom = "Principal", .code = "P", .type = TypeEmplacement::pointVente}},
                  .db = service.get(),
                  .session = session.get()}));
         },
         [](QWidget* w) {
             auto* choix = static_cast<EmplacementSelectionScreen*>(w);
             // The choice has to come before the confirmation, which acts on the selected
             // location. The busy check after it shows that the confirmation has set work going
             // before the page is closed.
             choix->select("W1");
             choix->confirmer();
             EXPECT_TRUE(choix->busy());
         }},
        {"needs list load",
         [&] { return static_cast<QWidget*>(new expression_besoin::ExpressionBesoinListScreen(besoins)); }},
        {"a need's file load",
         [&] { return static_cast<QWidget*>(new expression_besoin::ExpressionBesoinDetailScreen("eb1", besoins)); }},
        {"a need's form load",
         [&] {
             // Opened on the stored need and not as a blank form, so there is a record to load.
             return static_cast<QWidget*>(new expression_besoin::ExpressionBesoinFormScreen(
                 std::string("eb1"), expression_besoin::TypeExpressionBesoin::articles, besoins));
         }},
    };
    // The wait is the fixture's own settle, reached through the captured this.
    closedMidWorkRunTable(stack, cases, [this] { settle(); });
}

// The treasury dashboard, its action pages and its lists.
class TresoScreensClosedMidWork : public tresorerie::screens_testing::TresoScreenTest {
protected:
    // Same order as in the staff fixture: the pages were given the raw settings pointer, so the
    // settings are released only once the base has finished its teardown.
    void TearDown() override {
        TresoScreenTest::TearDown();
        settings.reset();
    }
    InMemorySecureKeyStore secrets;
    // Holds the address of secrets and of the fixture's preferences, which is why it is declared
    // after the first and before the settings that use the connection.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
};

TEST_F(TresoScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace tresorerie;
    // Created in the test body because there is no SetUp override here; the fixture's database is
    // available by now, and the dashboard and payment mode rows read this pointer when they build
    // their pages.
    settings = std::make_unique<parametres::ParametresService>(
        parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
    // The account must exist before the two operations that refer to it by "c1"; the same id opens
    // the single account's list further down.
    compte("c1", "Caisse", TypeCompte::caisse, 1000);
    operation("c1", TypeOperation::entree, 250, DateTime::local(2026, 3, 14, 9));
    // Entered as a draft, next to an ordinary entry, so the lists have operations in two different
    // states to load.
    operation("c1", TypeOperation::sortie, 40, DateTime::local(2026, 3, 15, 8), StatutOperation::brouillon);
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    // Holds only pointers, so the rows can capture it by value; the services behind it belong to
    // the fixture.
    const TresoScreenServices pages{.tresorerie = treso.get(), .users = users.get(), .refreshCounter = &refresh};
    // Shared by two rows, one with the plain load and one with ticks. As with the other builders,
    // each call returns a separate page.
    const auto dashboard = [this] {
        return static_cast<QWidget*>(new TresorerieScreen(
            TresorerieDashboardServices{.screens = screens(), .parametres = settings.get(), .refreshCounter = &refresh}));
    };
    // Named once because four rows reuse it. It ignores its page argument: the ticks reach the
    // page through the shared counter, just as they would in the running program.
    const auto ticks = [this](QWidget*) {
        for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
    };
    const std::vector<ClosedMidWorkCase> cases{
        {"treasury dashboard load", dashboard},
        {"treasury dashboard with refresh ticks", dashboard, ticks},
        {"cash-in load", [pages] { return static_cast<QWidget*>(new EncaissementScreen(pages)); }},
        {"cash-out load", [pages] { return static_cast<QWidget*>(new DecaissementScreen(pages)); }},
        {"cash-out with refresh ticks", [pages] { return static_cast<QWidget*>(new DecaissementScreen(pages)); }, ticks,
         true},
        {"operations list load",
         [this] {
             return static_cast<QWidget*>(new OperationsListScreen(
                 std::nullopt, OperationsListServices{.screens = screens(), .refreshCounter = &refresh}));
         }},
        {"one account's operations with refresh ticks",
         [this] {
             // An account id in place of the nullopt of the row above narrows the list to that
             // account, which gives a second kind of load to interrupt.
             return static_cast<QWidget*>(new OperationsListScreen(
                 std::string("c1"), OperationsListServices{.screens = screens(), .refreshCounter = &refresh}));
         },
         ticks, true},
        {"accounts management load",
         [this] {
             return static_cast<QWidget*>(
                 new CompteGestionScreen(CompteGestionServices{.screens = screens(), .refreshCounter = &refresh}));
         }},
        {"reconciliation load", [pages] { return static_cast<QWidget*>(new RapprochementScreen(pages)); }},
        {"payment modes load",
         [this] {
             return static_cast<QWidget*>(new ModesPaiementScreen(
                 ModesPaiementServices{.parametres = settings.get(), .users = users.get(), .refreshCounter = &refresh}));
         }},
    };
    // Runs before the second account is added below, so the pages in the table load a single
    // account.
    closedMidWorkRunTable(stack, cases, [this] { settle(); });

    // The account and operation forms load their choices on a worker as they open.
    const CompteTresorerie banque = compte("c2", "Banque", TypeCompte::banque);
    for (int i = 0; i < 2; ++i) {
        // Opened on an existing account and never shown. Deleting it within the same statement
        // leaves its load running with nobody to receive the result.
        delete new CompteFormDialog(banque, screens(), &stack);
        settle();
        delete new OperationFormDialog(screens(), &stack);
        // Two rounds, each ended by a wait, so the second round opens its forms with no leftover
        // work from the first.
        settle();
    }
}

// The cash desk: its state, its closing, the orders and the floor plan, each
// with its load and refresh ticks.
class CashScreensClosedMidWork : public testing::CashScreensTest {};

// The database needs a default account, a table on the floor plan and an open session before the
// pages are built; the closing page is opened and closed like the others, but its closing is never
// confirmed.
TEST_F(CashScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace ventes;
    // Done before the session is opened, so that a treasury account already exists when the cash
    // desk starts.
    treso->creerCompteDefaut();
    service->addTableSalle(clients::TableSalle{.id = "t1", .nom = "T1", .forme = clients::FormeTable::carre,
                                      .updatedAt = DateTime::local(2026, 12, 1, 8, 0), .salleNom = "Salle A"});
    // Opened with a float of 25000. The state page receives this very session, while the closing
    // page is given only the services and the cashier is used again in the final check.
    const SessionCaisse session = caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 25000);
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    // Needs only the fixture's counter, so it works for any page built with these services.
    const auto ticks = [this](QWidget*) {
        for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
    };
    // The two state rows capture by reference because they need the local session; the others get
    // all they need from the fixture.
    const std::vector<ClosedMidWorkCase> cases{
        {"cash desk state load", [&] { return static_cast<QWidget*>(new EtatCaisseScreen(session, services())); }},
        {"cash desk state with refresh ticks",
         [&] { return static_cast<QWidget*>(new EtatCaisseScreen(session, services())); }, ticks, true},
        {"cash desk closing load", [this] { return static_cast<QWidget*>(new FermetureCaisseScreen(services())); }},
        {"cash desk closing with refresh ticks",
         [this] { return static_cast<QWidget*>(new FermetureCaisseScreen(services())); }, ticks, true},
        {"orders load", [this] { return static_cast<QWidget*>(new CommandesConsultationScreen(services())); }},
        {"floor plan load", [this] { return static_cast<QWidget*>(new VueSalleScreen(services())); }},
        {"floor plan with refresh ticks", [this] { return static_cast<QWidget*>(new VueSalleScreen(services())); },
         ticks, true},
    };
    closedMidWorkRunTable(stack, cases, [] { settle(); });
    // Looks in the database and not at the page: a closing page destroyed in the middle of its
    // load must leave the cashier's session open.
    EXPECT_TRUE(service->getSessionCaisseOuverteParCaissier(caissier.id)) << "nothing closed the session";
}

// The supplier directory, its form and a supplier's history, on the server
// machine and on a client machine (whose loads are LAN calls).
class FournScreensClosedMidWork : public testing::fournisseurs_lan::FournisseursEcransTest {
protected:
    expression_besoin::ExpressionBesoinService expressions{db};
    EmplacementSessionService session{db};
    // The stock service takes the database, the needs service and the location session, so those
    // members are declared before it and destroyed after it. The last argument always names the
    // fixture's administrator as the current user.
    stocks::StockService stock{db, expressions, session,
                               [] { return std::optional<users::User>(testing::fournisseurs_lan::fournAdmin()); }};
};

TEST_F(FournScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace fournisseurs;
    // Stored once in the fixture's database, ahead of both passes. The form and history rows build
    // a matching supplier with the same id instead of reading it back.
    db.addFournisseur(fourn("f1", "Acme"));
    // Both machines run the same rows. Addresses are used because the server is held by a smart
    // pointer while clientMachine() returns a reference.
    for (auto* poste : {serveur.get(), &clientMachine()}) {
        // Adds the machine to each failure message; the row names alone are the same in both
        // passes.
        SCOPED_TRACE(poste == serveur.get() ? "server machine" : "client machine");
        // Rebuilt in each pass because the lambdas capture poste by reference, and it is a
        // different variable each time round.
        const std::vector<ClosedMidWorkCase> cases{
            {"supplier directory load", [&] { return static_cast<QWidget*>(new FournisseursScreen(services(*poste))); }},
            {"supplier directory with refresh ticks",
             [&] { return static_cast<QWidget*>(new FournisseursScreen(services(*poste))); },
             [this](QWidget*) {
                 for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
             },
             true},
            {"new supplier form",
             [&] { return static_cast<QWidget*>(new FournisseurFormScreen(std::nullopt, services(*poste))); }},
            {"supplier form on a stored supplier",
             [&] { return static_cast<QWidget*>(new FournisseurFormScreen(fourn("f1", "Acme"), services(*poste))); }},
            {"supplier history load",
             [&] {
                 // The history page takes the fixture's stock service in both passes; the other
                 // rows get their services from the machine under test.
                 return static_cast<QWidget*>(
                     new HistoriqueFournisseurScreen(fourn("f1", "Acme"), {.stock = &stock, .refreshCounter = &refresh}));
             }},
        };
        // Runs to its end inside the pass, so no row of the server machine is still pending when
        // the client machine's turn comes.
        closedMidWorkRunTable(*pile, cases, [this] { attendre(); });
    }
}

// The client list, a client's file with each of its tabs, the account page
// and the form, on the server machine and on a client machine.
TEST(ClientScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace clients;
    using testing::client_screens::ClientsPoste;
    AppConstants::resetToDefaults();
    // Declared outside the loop, so both machines work on the same stored data and the server
    // outlives each of them.
    testing::client_screens::ClientsServeur serveur;
    // Awa's account holds 500 from a deposit.
    serveur.db.addClientModel(Client{.id = "cli-1", .code = "CLI000001", .nom = "Awa"});
    testing::client_screens::deposerSurLeCompte(serveur.db, "cli-1", 500);
    // Read back after the deposit, so the copy handed to the pages reflects the account as stored.
    // Dereferencing without a check relies on the client having been added just above.
    const Client awa = *serveur.db.getClientModelById("cli-1");
    serveur.db.addVente({.id = "v-1", .reference = "V1", .clientId = "cli-1", .date = DateTime::now()});
    for (const bool machineServeur : {true, false}) {
        SCOPED_TRACE(machineServeur ? "server machine" : "client machine");
        ClientsPoste poste(serveur, machineServeur, serveur.url());
        // Stops the test when the machine has no connection: the rows would otherwise pass or fail
        // for reasons unrelated to closing a page.
        ASSERT_TRUE(poste.connected);
        // Signs in before the services and pages are made; the list rows ask for the signed-in
        // user each time through their currentUser function.
        poste.loginAdmin();
        // The services are declared in the order they need one another: storage before activities,
        // invoices before quotes. They all point into poste, so they are rebuilt in each pass and
        // destroyed before it.
        crm::CrmActivityService stockage({.database = &poste.db});
        crm::ActiviteService activites({.storage = &stockage});
        facturation::FacturationService factures({.database = &poste.db, .users = poste.users.get()});
        devis::DevisService lesDevis({.database = &poste.db, .facturation = &factures});
        JournalOperationService journal(poste.dir.file("journal.json"));
        const ClientDetailServices fiche{.clients = poste.services(),
                                         .repository = &poste.repository,
                                         .activites = &activites,
                                         .facturation = &factures,
                                         .devis = &lesDevis};
        // Declared after the services, so it is destroyed before them and takes its remaining
        // pages along while their pointers are still valid.
        PageStack stack(new QWidget);
        stack.resize(1280, 800);
        stack.show();
        const std::vector<ClosedMidWorkCase> cases{
            {"client list load",
             [&] {
                 return static_cast<QWidget*>(new ClientScreen(
                     {.database = &poste.db,
                      .parametres = poste.parametres.get(),
                      .currentUser = [&poste] { return poste.users->signedInUser(); },
                      .refreshCounter = &poste.refresh,
                      .channels = &poste.channels,
                      .journal = &journal}));
             }},
            {"client file, every tab opened at once",
             [&] { return static_cast<QWidget*>(new ClientDetailScreen(awa, {}, fiche)); },
             [](QWidget* w) {
                 // Six tabs are selected one after another without going back to the event loop,
                 // so each tab's load can still be outstanding when the page is closed.
                 auto* page = static_cast<ClientDetailScreen*>(w);
                 for (auto o : {ClientDetailScreen::facturation, ClientDetailScreen::messagerie,
                                ClientDetailScreen::calendrier, ClientDetailScreen::historique,
                                ClientDetailScreen::statistiques, ClientDetailScreen::compte})
                     page->selectTab(o);
             }},
            {"client list in the kanban view",
             [&] {
                 return static_cast<QWidget*>(new ClientScreen(
                     {.database = &poste.db,
                      .parametres = poste.parametres.get(),
                      .currentUser = [&poste] { return poste.users->signedInUser(); },
                      .refreshCounter = &poste.refresh,
                      .channels = &poste.channels,
                      .journal = &journal}));
             },
             [&poste](QWidget* w) {
                 // Changes the view and then ticks the counter, so the reload asked for by the
                 // tick comes on top of whatever the change of view has started.
                 static_cast<ClientScreen*>(w)->changeViewMode(ViewMode::kanban);
                 poste.refresh.set(poste.refresh.value() + 1);
             }},
            {"client account load", [&] { return static_cast<QWidget*>(new CompteClientScreen(awa, poste.services())); }},
            {"client form on a stored client",
             [&] { return static_cast<QWidget*>(new ClientFormScreen(awa, poste.services())); }},
        };
        closedMidWorkRunTable(stack, cases, [] { testing::client_screens::clientScreensAttendre(); });

        // The deposit and the message dialogs deleted while their write runs.
        const auto attendre = [] { testing::client_screens::clientScreensAttendre(); };
        // Counted on the server's database, where a deposit from either machine must end up. The
        // count is taken afresh because the first pass leaves a deposit behind: a fixed number
        // would hold for only one pass.
        const std::size_t depots = serveur.db.getMouvementsCompteClient("cli-1").size();
        testing::closedMidWorkDialog(
            "deposit dialog saving", [&] { return static_cast<QWidget*>(new DepotSoldeDialog(awa, poste.services(), &stack)); },
            [](QWidget* w) {
                auto* d = static_cast<DepotSoldeDialog*>(w);
                // The field is found by its object name and its pointer is used at once, so
                // renaming the field in the dialog breaks this step.
                d->findChild<QLineEdit*>("montantController")->setText("1000");
                d->save();
                // Confirms that the write is in progress when the dialog is deleted, which is the
                // situation this case is about.
                EXPECT_TRUE(d->isSaving());
            },
            attendre);
        // Losing the dialog must not lose the write, nor repeat it. If the count was 2 before, it
        // has to be 3 now: 2 would mean a lost deposit and 4 a double one.
        EXPECT_EQ(serveur.db.getMouvementsCompteClient("cli-1").size(), depots + 1) << "the deposit is stored once";
        // A copy with an e-mail address added, so that the dialog has somebody to write to; awa
        // stays as she was for the other cases and is not changed in the database.
        Client joignable = awa;
        joignable.champsPersonnalises = MapChamps{{"emails", MapChamps{{"Travail", "awa@example.com"}}}};
        testing::closedMidWorkDialog(
            "message dialog sending",
            [&] { return static_cast<QWidget*>(new ClientDetailMessageDialog(joignable, fiche, &stack)); },
            [](QWidget* w) {
                auto* d = static_cast<ClientDetailMessageDialog*>(w);
                // The text is set before envoyer, so the message being sent is not an empty one.
                d->texte()->setPlainText("Bonjour");
                d->envoyer();
                EXPECT_TRUE(d->isSending());
            },
            attendre);
        // The empty braces stand for no action: the dialog starts its load when it is built, so
        // there is nothing more to trigger.
        testing::closedMidWorkDialog(
            "message history load",
            [&] { return static_cast<QWidget*>(new MessageHistoryDialog(awa, &poste.db, &stack)); }, {}, attendre);
        // Called at the end of each pass, while this machine's database and services still exist;
        // work left over from the client forms could otherwise outlive them.
        ClientFormScreen::waitForGreetings();
    }
    // Restores the shared currency settings for the tests that follow in the same process.
    AppConstants::resetToDefaults();
}

}  // namespace
}  // namespace tavrin::closed_mid_work_testing
