/*
 * Fills the test database with five varied leads, then walks through the list, the three tabs of
 * one lead's detail and the new-lead form, saving a PNG of each. It has no expectations on what is
 * drawn, so it passes whatever the pictures look like. The leads go in before the list screen is
 * built, and events are let through before each picture is taken.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "core/theme/app_theme.h"
#include "features/crm/leads/screens/lead_detail_screen.h"
#include "features/crm/leads/screens/lead_screens_test_support.h"
#include "features/crm/leads/widgets/lead_form_dialog.h"
#include "core/theme/lumo_text_field.h"

namespace tavrin::crm::lead_screenshots_testing {
namespace {

using namespace tavrin::testing::crm_screens;
using namespace tavrin::testing::lead_screens;

// Pictures of the lead screens for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
class LeadScreenshots : public LeadScreensTest {};

TEST_F(LeadScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as an empty string, so either skips the test
    // before any widget is made.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    const char* titres[] = {"Équipement du dépôt de Pointe-Noire", "Refonte du site e-commerce", "Caisses enregistreuses",
                            "Contrat de maintenance annuel", "Formation des équipes"};
    const LeadStatus statuts[] = {LeadStatus::negociation, LeadStatus::qualifie, LeadStatus::gagne, LeadStatus::nouveau,
                                  LeadStatus::perdu};
    const LeadPriority priorites[] = {LeadPriority::urgente, LeadPriority::haute, LeadPriority::moyenne, LeadPriority::basse,
                                      LeadPriority::moyenne};
    // The index drives the variety. Amounts run 4500, 9000, 13500, 18000, 22500 and probabilities
    // 40, 52, 64, 76, 88; the fourth lead has no description and the last two have no agent, so
    // the empty states show up too.
    for (int i = 0; i < 5; ++i) {
        Lead l = lead("l" + std::to_string(i + 1), titres[i], 1500.0 * (i + 1) * 3, statuts[i], priorites[i]);
        l.probabilite = 40 + i * 12;
        l.prospectNom = i % 2 ? std::optional<std::string>("Awa Diallo") : std::optional<std::string>("Sahel SARL");
        if (i != 3) l.description = "Dix postes de travail, les licences et l'installation sur site, avec la formation des caissiers.";
        if (i < 3) l.agentNom = "Paul Mbemba", l.agentId = "u_paul";
        // The first lead alone gets a quote, activities, history and tags, so that the detail tabs
        // have something to show. One activity is done and the other is not, which covers both
        // looks.
        if (i == 0) {
            l.devisId = "dev_1";
            l.activites.push_back(LeadActivity{.id = "a1", .type = ActivityType::appel, .titre = "Appel de qualification",
                                               .description = "Besoins confirmés", .date = DateTime::local(2026, 3, 2, 10, 0),
                                               .terminee = true, .agentNom = "Paul Mbemba"});
            l.activites.push_back(LeadActivity{.id = "a2", .type = ActivityType::reunion, .titre = "Démonstration sur site",
                                               .date = DateTime::local(2027, 1, 12, 14, 0)});
            l.history.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed",
                                                 .description = "Statut changé de \"Qualifié\" à \"Négociation\"",
                                                 .date = DateTime::local(2026, 3, 3, 9, 0), .userName = "Ada Admin"});
            l.tags = {"Matériel", "Prioritaire"};
        }
        service->addLead(l);
    }
    auto* s = new LeadScreen(screenServices());
    pile->push(s);
    crmWait();
    pile->grab().save(dir + "/leads.png");

    // The detail should open on l1, the fully filled lead. If the database does not list it first,
    // the last lead on the screen is taken, l1 being the oldest of the five.
    LeadDetailScreen* d = s->openLeadDetail(service->getLeads().at(0).id == "l1" ? service->getLeads().at(0) : s->filteredLeads().back());
    crmWait();
    for (int i = 0; i < 3; ++i) {
        d->tabs()->setCurrentIndex(i);
        // The tab change is handled here before the grab, so that each picture shows its own tab.
        QApplication::processEvents();
        pile->grab().save(dir + QString("/lead_detail_%1.png").arg(i));
    }
    // The save callback reports success without storing anything; the form is filled in but not
    // submitted here. The dialog is a local variable, so it is destroyed before TearDown resets
    // pile.
    LeadFormDialog form([](const Lead&, LeadFormDialog::Done done) { done(true); }, screenServices().form, pile.get());
    form.show();
    // The field is found by its object name, which ties this line to the name the dialog gives it.
    form.findChild<LumoTextField*>("titreController")->setText("Nouveau contrat");
    crmWait();
    form.grab().save(dir + "/lead_form.png");
    form.close();
}

}  // namespace
}  // namespace tavrin::crm::lead_screenshots_testing
