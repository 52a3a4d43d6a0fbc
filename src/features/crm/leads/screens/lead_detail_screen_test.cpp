/*
 * Opens the detail page of a CRM lead on a stack of pages, presses its controls and checks three
 * things: what the page shows, what it reports to its caller, and what the store holds. The page's
 * work runs on a worker and its answers come back on the main thread, so the tests call crmWait()
 * after an action and before reading the result. A dialog's answer is arranged with crmOnNextModal
 * before the action that opens it. The last tests reach the page by other roads: the calendar, a
 * notification, and a client machine talking to a real server.
 */
#include "features/crm/leads/screens/lead_detail_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/theme/lumo_text_field.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "lan_site_machines.h"
#include "features/crm/leads/screens/lead_notification_openers.h"
#include "features/crm/leads/screens/lead_screens_test_support.h"
#include "features/notifications/widgets/notification_center.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/devis/services/devis_service.h"

namespace tavrin::crm::lead_detail_testing {
namespace {

using namespace tavrin::testing::crm_screens;
using namespace tavrin::testing::lead_screens;

// The callbacks given to the page only record. A change the page reports is thus told apart from
// one it merely shows, and anything the page does after a deletion is its own doing.
class LeadDetailPage : public LeadScreensTest {
protected:
    // Leaves services.leads null, so the page reloads through a service of its own. The wait lets
    // the page's first work end before a test looks at it. The tests stop using the pointer once
    // the page is popped.
    LeadDetailScreen* open(const Lead& l) {
        auto* d = new LeadDetailScreen(
            l, [this](const Lead& u) { updates.push_back(u); }, [this] { ++deletions; },
            LeadDetailServices{.users = users.get(),
                               .refreshCounter = &refresh,
                               .pipeline = pipelineServices(),
                               .activites = activites.get()});
        pile->push(d);
        crmWait();
        return d;
    }
    // The label must exist: findChild gives null for an unknown name, and the result is used at
    // once.
    QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
    // Whole leads in the order they were reported, so the last one carries the changes before it
    // as well.
    std::vector<Lead> updates;
    int deletions = 0;
};

TEST_F(LeadDetailPage, HeaderAmountsAndTheBadgeFromSeventy) {
    struct Case {
        double montant;
        std::int64_t proba;
        const char* amount;
        bool lit;
    };
    // Amounts are rounded to the nearest thousand with halves going up: 1500 gives 2K, 2500 gives
    // 3K (rounding halves to even would give 2K), and 499 gives 0K. The badge lights from 70
    // inclusive, so 69 is the last unlit value.
    for (const Case& c : std::vector<Case>{{1500, 70, "2K €", true}, {499, 69, "0K €", false}, {2500, 100, "3K €", true}}) {
        Lead l = lead("l1", "Dépôt", c.montant);
        l.probabilite = c.proba;
        LeadDetailScreen* d = open(l);
        // The minimum size hint is what the layouts cannot shrink below, so a larger value would
        // force the page beyond a 1280 by 800 window.
        EXPECT_LE(d->minimumSizeHint().width(), 1280);
        EXPECT_LE(d->minimumSizeHint().height(), 800);
        EXPECT_EQ(text(d, "leadDetailAmount"), QString::fromUtf8(c.amount)) << c.montant;
        EXPECT_EQ(text(d, "leadDetailBadge"), QString::number(c.proba) + QStringLiteral("% de succès"));
        // An unset property also reads as false, so the unlit case accepts a missing property as
        // well as a false one.
        EXPECT_EQ(d->findChild<QLabel*>("leadDetailBadge")->property("highlighted").toBool(), c.lit) << c.proba;
        pile->pop();
    }
}

TEST_F(LeadDetailPage, TheActionsBarByStatusAndDocuments) {
    struct Case {
        LeadStatus status;
        std::optional<std::string> devis, commande, facture;
        bool bar;
        std::vector<const char*> buttons;
    };
    const std::vector<const char*> all{"accepterDevis", "voirCommande", "marquerLivree", "voirFacture"};
    // A button depends on both the status and the document. An order gives "voirCommande" and
    // "marquerLivree" in negotiation but neither once the lead is won, while an invoice still
    // gives "voirFacture" on a lost lead. The second and fourth rows expect the bar with none of
    // these four buttons.
    for (const Case& c : std::vector<Case>{
             {LeadStatus::nouveau, {}, {}, {}, false, {}},
             {LeadStatus::qualifie, {}, {}, {}, true, {}},
             {LeadStatus::negociation, "dev_1", "cmd_1", {}, true, {"accepterDevis", "voirCommande", "marquerLivree"}},
             {LeadStatus::gagne, {}, "cmd_1", {}, true, {}},
             {LeadStatus::perdu, {}, {}, "fac_1", true, {"voirFacture"}}}) {
        Lead l = lead("l1", "Dépôt", 1000, c.status);
        l.devisId = c.devis;
        l.commandeId = c.commande;
        l.factureId = c.facture;
        LeadDetailScreen* d = open(l);
        const std::string label(enumName(c.status));
        // isVisible() is true only when the ancestors are shown too, so this check needs the page
        // to be on display and not just built.
        EXPECT_EQ(d->findChild<QWidget*>("leadActionsBar")->isVisible(), c.bar) << label;
        for (const char* b : all) {
            // The string_view makes the search compare characters; two const char pointers would
            // be compared by address.
            const bool expected = std::find(c.buttons.begin(), c.buttons.end(), std::string_view(b)) != c.buttons.end();
            // A button that does not apply must be absent from the page, not just hidden:
            // findChild would still find a hidden one.
            EXPECT_EQ(d->findChild<QPushButton*>(b) != nullptr, expected) << label << " " << b;
        }
        pile->pop();
    }
}

TEST_F(LeadDetailPage, HistoryNewestFirstOrTheCreationAlone) {
    Lead l = lead("l1", "Dépôt");
    EXPECT_EQ(LeadDetailScreen::historyEntries(l).size(), 1u);
    EXPECT_EQ(LeadDetailScreen::historyEntries(l)[0].title, "Lead créé");
    l.history.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed", .description = "Statut changé",
                                         .date = DateTime::local(2026, 3, 2, 9, 0), .userName = "Ada Admin"});
    // An action the page does not know keeps its description as the title and takes the grey
    // checked below. This event also has no user name.
    l.history.push_back(LeadHistoryEvent{.id = "h2", .action = "mystère", .description = "Autre",
                                         .date = DateTime::local(2026, 3, 4, 9, 0)});
    l.activites.push_back(LeadActivity{.id = "a1", .type = ActivityType::appel, .titre = "Rappeler",
                                       .date = DateTime::local(2026, 3, 3, 9, 0), .terminee = true, .agentNom = "Paul"});
    // The activity is added last but dated between the two events, so the order can only come from
    // sorting both lists together: 4 March (h2), 3 March (a1), 2 March (h1). With real entries
    // present, "Lead créé" is no longer added, hence three and not four.
    const auto h = LeadDetailScreen::historyEntries(l);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].title, "Autre");
    EXPECT_EQ(h[0].color, 0xFF999999u);
    // The title is put together from a tick for a completed activity, the label of its type, and
    // its own title.
    EXPECT_EQ(h[1].title, "✓ Appel téléphonique: Rappeler");
    EXPECT_EQ(h[1].badge, "Terminée");
    EXPECT_EQ(h[1].person, "Paul");
    EXPECT_EQ(h[2].icon, "swap_horiz");
    EXPECT_EQ(h[2].person, "Ada Admin");
}

TEST_F(LeadDetailPage, ControlsFollowTheRights) {
    Lead l = lead("l1", "Dépôt");
    // With no prospect linked, "associateProspect" is offered to a user who has the right, which
    // makes its absence further down a matter of rights.
    l.prospectId.reset();
    LeadDetailScreen* admin = open(l);
    EXPECT_TRUE(admin->findChild<QToolButton*>("leadStatusChip")->menu());
    EXPECT_TRUE(admin->findChild<QToolButton*>("leadPriorityChip")->menu());
    for (const char* n : {"assignAgent", "associateProspect", "newActivity", "addActivity"})
        EXPECT_TRUE(admin->findChild<QPushButton*>(n)) << n;
    EXPECT_TRUE(admin->findChild<QToolButton*>("leadDetailEdit"));
    EXPECT_TRUE(admin->findChild<QAction*>("leadDetailDelete"));
    pile->pop();

    // This user may assign leads and nothing else. A second page is opened for the switch because
    // may() answers from a set of rights the page itself holds.
    users->setCurrentUser(users::User{.id = "u_vue", .directPermissions = users::PermissionMap{{"crm_leads", {"assigner"}}}});
    LeadDetailScreen* d = open(l);
    EXPECT_FALSE(d->findChild<QToolButton*>("leadStatusChip")->menu()) << "the status shows, without its menu";
    EXPECT_FALSE(d->findChild<QToolButton*>("leadPriorityChip")->menu());
    EXPECT_TRUE(d->findChild<QPushButton*>("assignAgent"));
    for (const char* n : {"associateProspect", "newActivity", "addActivity"}) EXPECT_FALSE(d->findChild<QPushButton*>(n)) << n;
    EXPECT_FALSE(d->findChild<QToolButton*>("leadDetailEdit"));
    EXPECT_FALSE(d->findChild<QAction*>("leadDetailDelete"));
    // And the operation itself refuses what the screen does not offer.
    d->changeStatus(LeadStatus::gagne);
    crmWait();
    // A refused operation ends in a message alone; onUpdated is not called, so a caller that
    // stores what it receives has nothing to store.
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(message(), QStringLiteral("Erreur: ") + kCrmPermissionRefusee);
}

TEST_F(LeadDetailPage, OperationsReachTheCallerAndARefreshReloads) {
    Lead l = lead("l1", "Dépôt");
    // The page starts from the copy it is given, but a reload reads the store, so the lead has to
    // be there too.
    service->addLead(l);
    LeadDetailScreen* d = open(l);
    d->changeStatus(LeadStatus::negociation);
    // Asked for without waiting for the status change. Operations run one at a time, and this one
    // must start from the lead the first one produced; starting from the lead as opened would
    // report the old status in updates[1].
    d->changePriority(LeadPriority::haute);
    crmWait();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].status, LeadStatus::negociation) << "in order, each with the whole lead";
    EXPECT_EQ(updates[1].priorite, LeadPriority::haute);
    EXPECT_EQ(d->findChild<QToolButton*>("leadStatusChip")->text().contains(QStringLiteral("Négociation")), true);

    Lead ailleurs = l;
    ailleurs.titre = "Dépôt (révisé)";
    service->updateLead(ailleurs);
    // The page is subscribed to this counter, and the change of value starts the reload.
    refresh.set(1);
    crmWait();
    EXPECT_EQ(d->currentLead().titre, "Dépôt (révisé)");
    EXPECT_EQ(text(d, "leadDetailTitle"), "Dépôt (révisé)");
    EXPECT_EQ(message(), "Lead mis à jour");
    EXPECT_EQ(updates.size(), 2u) << "a reload reports nothing";

    // Deleting closes the page even when the caller does nothing.
    auto confirmed = crmOnNextModal("deleteLeadConfirm", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("confirmOk"), Qt::LeftButton);
    });
    d->confirmDelete();
    crmWait();
    EXPECT_TRUE(*confirmed);
    EXPECT_EQ(deletions, 1);
    // The depth of one is the page that was already below; the lead's page has left the pile by
    // itself.
    EXPECT_EQ(pile->depth(), 1);
}

// Acceptance marks the quote accepted, announces no order, and leaves the lead as it is.
TEST_F(LeadDetailPage, AcceptingTheQuoteFromTheActionsBar) {
    // Works on the same store as the fixture, so a status set through one can be read through the
    // other.
    devis::DevisService quotes({.database = service.get()});
    const DateTime now = DateTime::now();
    service->addDevis(devis::Devis{.id = "dev_1", .numero = "DEV-2026-00001", .clientId = "c1", .clientNom = "Sahel",
                                   .dateDevis = now, .dateValidite = now + std::chrono::hours(24 * 30),
                                   .createdAt = now, .updatedAt = now});
    // Both the negotiation status and the quote's id are needed for the "accepterDevis" button
    // pressed below to exist.
    Lead l = lead("l1", "Dépôt", 1000, LeadStatus::negociation);
    l.devisId = "dev_1";
    // Built here and not with open(), because the pipeline must be given this test's own quote
    // service.
    auto* d = new LeadDetailScreen(l, [this](const Lead& u) { updates.push_back(u); }, {},
                                   LeadDetailServices{.users = users.get(),
                                                      .refreshCounter = &refresh,
                                                      .pipeline = [&] {
                                                          auto p = pipelineServices();
                                                          p.devis = &quotes;
                                                          return p;
                                                      }()});
    pile->push(d);
    crmWait();
    QString texte;
    // Each call arranges the answer to one dialog, so it is called again before the second
    // acceptance. The text is copied out while the dialog is still there to be read.
    auto confirm = [&texte] {
        return crmOnNextModal("acceptQuoteConfirm", [&texte](QWidget* w) {
            texte = w->findChild<QLabel*>("confirmText")->text();
            QTest::mouseClick(w->findChild<QPushButton*>("confirmOk"), Qt::LeftButton);
        });
    };
    auto first = confirm();
    QTest::mouseClick(d->findChild<QPushButton*>("accepterDevis"), Qt::LeftButton);
    crmWait();
    EXPECT_TRUE(*first);
    EXPECT_EQ(texte, QStringLiteral("Le devis sera marqué comme accepté.\n\nVoulez-vous continuer ?"));
    // The quote was stored without a status and counts as a draft. The refusal comes after the
    // user has confirmed, and leaves the quote as it was.
    EXPECT_EQ(message(), "Erreur: Seul un devis envoyé peut être accepté");
    EXPECT_EQ(quotes.getDevisById("dev_1")->statut, devis::StatutDevis::brouillon);

    auto sent = *quotes.getDevisById("dev_1");
    sent.statut = devis::StatutDevis::envoye;
    service->updateDevis(sent);
    auto second = confirm();
    d->accepterDevis();
    crmWait();
    EXPECT_TRUE(*second);
    EXPECT_EQ(quotes.getDevisById("dev_1")->statut, devis::StatutDevis::accepte);
    EXPECT_EQ(message(), "Devis accepté : DEV-2026-00001");
    EXPECT_FALSE(d->findChild<QDialog*>("acceptQuoteProgress")) << "the progress went with the answer";
    EXPECT_TRUE(updates.empty()) << "the lead itself is unchanged";
}

// Opened for a lead, the calendar offers the form once; a creation logs
// the activity on the lead and closes the calendar.
TEST_F(LeadDetailPage, TheCalendarsLeadRoad) {
    Lead l = lead("l1", "Dépôt");
    // The calendar is handed the lead's id and title but not this name, so finding it in the form
    // shows that the lead itself was looked up.
    l.prospectNom = "Awa Diallo";
    service->addLead(l);
    int forms = 0;
    // Arranged before the calendar is built, because the calendar opens the form by itself once it
    // is shown.
    auto cancel = crmOnNextModal("activiteFormDialog", [&forms](QWidget* w) {
        ++forms;
        EXPECT_EQ(w->findChild<LumoTextField*>("titreField")->text(), "Activité pour: Dépôt");
        EXPECT_EQ(w->findChild<LumoTextField*>("notesField")->text(), "Lié au lead: Dépôt (ID: l1)");
        static_cast<QDialog*>(w)->reject();
    });
    auto* cal = new CalendrierScreen({.activites = activites.get(), .users = users.get(), .refreshCounter = &refresh},
                                     CalendrierLeadParams{.leadId = "l1", .leadTitre = "Dépôt", .leadOptions = leadOptions()});
    pile->push(cal);
    crmWait();
    EXPECT_TRUE(*cancel);
    EXPECT_EQ(pile->top(), cal) << "cancelled: the calendar stays";
    auto again = crmOnNextModal("activiteFormDialog", [&forms](QWidget* w) {
        ++forms;
        static_cast<QDialog*>(w)->reject();
    });
    refresh.set(1);
    crmWait();
    // Proving that no form opens takes some extra time in the event loop, or one opened a little
    // late would be missed.
    QTest::qWait(50);
    EXPECT_FALSE(*again) << "a refresh reloads only";
    EXPECT_EQ(forms, 1);

    std::string prospectNom;
    auto create = crmOnNextModal("activiteFormDialog", [&prospectNom](QWidget* w) {
        // Lets the form finish loading, so that the prospect's name is filled in before it is
        // read.
        crmWait();
        prospectNom = w->findChild<LumoTextField*>("prospectNomField")->text().toStdString();
        QTest::mouseClick(w->findChild<QPushButton*>("typeChip_visite"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>("activiteSave"), Qt::LeftButton);
    });
    cal->showAddActivityDialogForLead();
    crmWait();
    EXPECT_TRUE(*create);
    EXPECT_EQ(prospectNom, "Awa Diallo");
    EXPECT_EQ(pile->depth(), 1) << "the calendar closed";
    const auto stored = service->getLeads();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].activites.size(), 1u);
    EXPECT_EQ(stored[0].activites[0].type, ActivityType::note) << "a visit is logged as a note";
    EXPECT_EQ(stored[0].activites[0].titre, "Activité pour: Dépôt");
    const auto cals = service->getActivites();
    ASSERT_EQ(cals.size(), 1u);
    // The entry logged on the lead has the same id as the calendar's activity, which ties the two
    // records together.
    EXPECT_EQ(stored[0].activites[0].id, cals[0].id);
}

// A lead notice opens the lead's page from a service of the centre's own,
// which stores the page's changes; a lead gone meanwhile opens nothing.
TEST_F(LeadDetailPage, TheNotificationCentresLeadRoad) {
    service->addLead(lead("l1", "Dépôt"));
    // The openers are installed for the whole process, not for one centre, and are therefore taken
    // out again at the end of the test.
    installCrmLeadNotificationOpeners(leadOptions());
    for (const char* target : {"l_parti", "l1"})
        notices->createNotification({.userId = "u_admin",
                                     .type = notifications::NotificationType::leadAssigned,
                                     .title = "Lead assigné",
                                     .message = "Lead: Dépôt",
                                     .targetId = target});
    // Finds the row by its target, so the order in which the centre lists its notices does not
    // matter. The centre is destroyed when this returns, and the page it opened has to go on
    // working without it.
    auto tap = [&](const std::string& target) {
        notifications::NotificationCenter centre("u_admin", pile.get(), notices.get());
        crmWait();
        const auto& shown = centre.shown();
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (shown[static_cast<std::size_t>(i)].targetId == target) centre.tapRow(i);
        crmWait();
    };
    tap("l_parti");
    EXPECT_EQ(pile->depth(), 1);
    EXPECT_EQ(message(), "Lead introuvable");
    tap("l1");
    auto* d = qobject_cast<LeadDetailScreen*>(pile->top());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->currentLead().titre, "Dépôt");
    d->changePriority(LeadPriority::urgente);
    crmWait();
    EXPECT_EQ(service->getLeads().at(0).priorite, LeadPriority::urgente);
    // The wording differs from the "Lead mis à jour" of a reload, so this message shows that the
    // change was saved.
    EXPECT_EQ(message(), "Lead mis à jour avec succès");
    notifications::setNotificationCrmOpeners({});
}

}  // namespace
}  // namespace tavrin::crm::lead_detail_testing

namespace tavrin::crm::lead_detail_testing {
namespace {

// The detail page of a client machine over the site's real LAN server on
// loopback, with the page shown (a call to the server from the GUI thread
// fails the test): each press writes what the user asked of the lead as the
// server stores it, so another machine's changes made since the page loaded
// stay, and a stage move the lead no longer allows is refused with its reason.
TEST_F(LeadDetailPage, AClientMachinesPressesActOnTheLeadAsStored) {
    registerCrmLanOperations(LanOperationRegistry::instance());
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    // Port 0 lets the system pick a free port; the real number is known only after start(), which
    // is why the client's address is built afterwards.
    EmbeddedCouchServer server(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    tavrin::testing::LanClientMachineInTempDir<> poste("http://127.0.0.1:" + std::to_string(server.port()),
                                                       server.localCredential());
    ASSERT_TRUE(poste.connected);
    Lead l = lead("l1", "Dépôt");
    l.activites = {LeadActivity{.id = "a1", .titre = "Appel"}};
    service->addLead(l);
    auto services = pipelineServices();
    // The page's operations now go through the client machine to the server, while the test goes
    // on reading and writing the site's store directly through service.
    services.database = &poste.db;
    auto* d = new LeadDetailScreen(
        l, [this](const Lead& u) { updates.push_back(u); }, [] {},
        LeadDetailServices{.users = users.get(), .refreshCounter = &refresh, .pipeline = services,
                           .activites = activites.get()});
    pile->push(d);
    crmWait();
    const auto stocke = [&] { return service->getLeads().at(0); };
    // Looks the action up again at each press, since the page can redraw between two of them. The
    // assertion ends only this lambda, not the test.
    const auto presser = [&](const char* menu, const QString& action) {
        auto* a = d->findChild<QToolButton*>(menu)->menu()->findChild<QAction*>(action);
        ASSERT_TRUE(a) << action.toStdString();
        a->trigger();
        crmWait();
    };

    // Meanwhile, another machine renames the lead and logs an activity.
    Lead ailleurs = stocke();
    ailleurs.titre = "Dépôt du port";
    ailleurs.activites.push_back(LeadActivity{.id = "a2", .titre = "Visite"});
    // The refresh counter is left alone, so the page still holds the old title and a single
    // activity when the presses start.
    service->updateLead(ailleurs);

    presser("leadStatusChip", "status_negociation");
    presser("leadPriorityChip", "priority_urgente");
    // Passes the activity as the page first had it. The change must land on a1 within the stored
    // list of two and leave a2 in place.
    d->toggleActivityCompletion(l.activites[0]);
    crmWait();
    Lead apres = stocke();
    EXPECT_EQ(apres.status, LeadStatus::negociation);
    EXPECT_EQ(apres.priorite, LeadPriority::urgente);
    EXPECT_EQ(apres.titre, "Dépôt du port") << "the other machine's change stays";
    ASSERT_EQ(apres.activites.size(), 2u);
    EXPECT_TRUE(apres.activites[0].terminee);
    // Three operations but two events: completing an activity adds none to the history.
    EXPECT_EQ(apres.history.size(), 2u) << "the move's and the priority's events";
    EXPECT_EQ(d->currentLead().titre, "Dépôt du port") << "the page shows the lead as written";

    // The other machine marks it lost; the page still shows "Négociation".
    apres.status = LeadStatus::perdu;
    // Written without adding an event, so the history still holds two, and the same count after
    // the refusal shows that a refused move logs nothing.
    service->updateLead(apres);
    presser("leadStatusChip", "status_gagne");
    EXPECT_EQ(message(), QStringLiteral("Erreur: Ce lead est passé au statut « ") +
                             QString::fromUtf8(leadStatusLabel(LeadStatus::perdu)) +
                             QStringLiteral(" » entre-temps : le passage à « ") +
                             QString::fromUtf8(leadStatusLabel(LeadStatus::gagne)) +
                             QStringLiteral(" » n'est plus possible"));
    EXPECT_EQ(stocke().status, LeadStatus::perdu);
    EXPECT_EQ(stocke().history.size(), 2u);
    EXPECT_EQ(d->currentLead().status, LeadStatus::perdu) << "the page reloads the lead as it stands";
    // The page must go first: its pipeline points at the client's database, and both the client
    // and the server are destroyed at the end of this scope. The wait lets work still under way
    // finish before that.
    pile->pop();
    crmWait();
}

}  // namespace
}  // namespace tavrin::crm::lead_detail_testing
