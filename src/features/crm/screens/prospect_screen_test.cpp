/*
 * Checks the prospect page in two layers: the text, colour and matching helpers are called
 * directly with fixed values, and the page itself is run against a stored set of prospects. A page
 * test stores its prospects and sets its user before opening the page, because what it reads is
 * what that load produced. Widgets are then found by object name, so renaming one in the screen
 * breaks the tests here.
 */
#include "features/crm/screens/prospect_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

#include "core/currency/app_constants.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/screens/prospect_presentation.h"
#include "features/crm/services/prospect_service.h"
#include "platform/sqlite.h"

namespace tavrin::crm::prospect_screen_testing {
namespace {

using namespace tavrin::testing::crm_screens;

// The given name comes before the family name in the arguments. Company and e-mail are built from
// the names, so a search can hit them too, while the telephone is the same for every sample. The
// creation date is fixed because a sheet test reads it back as text.
Prospect prosScrTestSample(const std::string& id, const std::string& prenom, const std::string& nom,
                           ProspectStatut s = ProspectStatut::froid, const std::string& source = "Web",
                           double valeur = 0) {
    return Prospect{.id = id,
                    .nom = nom,
                    .prenom = prenom,
                    .entreprise = "Entreprise " + nom,
                    .email = prenom + "@exemple.sn",
                    .telephone = "690123456",
                    .statut = s,
                    .source = source,
                    .dateCreation = DateTime::local(2026, 1, 5, 9, 0),
                    .derniereActivite = DateTime::now(),
                    .valeurEstimee = valeur,
                    .noteQualification = 50};
}

TEST(ProspectPresentation, DatesScoresInitialsAndValues) {
    const DateTime now = DateTime::local(2025, 3, 20, 12, 0);
    // Durations are cut down, not rounded: 90 minutes reads as 1h and 25 hours as 1j. At fifteen
    // days the text is a plain date, without zeros in front of day or month.
    EXPECT_EQ(prospectRelativeDate(now - std::chrono::minutes(59), now), "Il y a 59min");
    EXPECT_EQ(prospectRelativeDate(now - std::chrono::minutes(90), now), "Il y a 1h");
    EXPECT_EQ(prospectRelativeDate(now - std::chrono::hours(25), now), "Il y a 1j");
    EXPECT_EQ(prospectRelativeDate(DateTime::local(2025, 3, 5, 12, 0), now), "5/3/2025");
    EXPECT_EQ(prospectFullDate(DateTime::local(2025, 3, 5, 9, 5)), "5/3/2025 à 09:05");
    // The limits belong to the upper band: 80 still has the top colour and 79 the next one, 40
    // keeps its band and 39 drops to the last.
    EXPECT_EQ(prospectScoreColor(80), QColor(0x10, 0xB9, 0x81));
    EXPECT_EQ(prospectScoreColor(79), QColor(0x06, 0xB6, 0xD4));
    EXPECT_EQ(prospectScoreColor(40), QColor(0xF5, 0x9E, 0x0B));
    EXPECT_EQ(prospectScoreColor(39), QColor(0xEF, 0x44, 0x44));
    // With both names empty a question mark stands in. One name gives one letter, and two give the
    // first name's letter first, with the case left as typed, hence "aD".
    Prospect p;
    EXPECT_EQ(prospectInitials(p), "?");
    p.nom = "Diallo";
    EXPECT_EQ(prospectInitials(p), "D");
    p.prenom = "awa";
    EXPECT_EQ(prospectInitials(p), "aD");
    // A single value keeps its decimal even when whole, and a large one must not turn into
    // exponent notation.
    EXPECT_EQ(prospectValueText(1500), "1500.0");
    EXPECT_EQ(prospectValueText(1500.5), "1500.5");
    EXPECT_EQ(prospectValueText(300000), "300000.0");
    // The total is rounded once, after the sum: 1000.6 + 2000.6 = 3001.2 gives 3001, whereas
    // rounding each value first would give 1001 + 2001 = 3002. An infinite sum has no digits to
    // show and becomes a dash.
    EXPECT_EQ(prospectTotalText(1000.6 + 2000.6), "3001");
    EXPECT_EQ(prospectTotalText(std::numeric_limits<double>::infinity()), "—");
}

TEST(ProspectPresentation, SearchChipAndSourceAreExact) {
    auto p = prosScrTestSample("p", "Awa", "DUPont", ProspectStatut::chaud, "Web");
    // Case is ignored, and each query hits a different place: the family name, the first name, the
    // company and the e-mail.
    for (const char* q : {"dup", "DuP", "awa", "entreprise dupont", "@exemple"})
        EXPECT_TRUE(prospectMatches(p, q, "Tous", "Toutes")) << q;
    EXPECT_FALSE(prospectMatches(p, "690", "Tous", "Toutes")) << "the telephone is not searched";
    EXPECT_FALSE(prospectMatches(p, "dup ", "Tous", "Toutes")) << "the search is not trimmed";
    // Status and source must both hold; one that fits does not make up for the other.
    EXPECT_TRUE(prospectMatches(p, "", "Chaud", "Web"));
    EXPECT_FALSE(prospectMatches(p, "", "Froid", "Web"));
    // Unlike the search, the source is compared with its case, so "web" is not found under "Web".
    p.source = "web";
    EXPECT_FALSE(prospectMatches(p, "", "Chaud", "Web"));
    // A source other than the chosen one still shows under "Toutes", which lets every source
    // through.
    p.source = "Publicité";
    EXPECT_TRUE(prospectMatches(p, "", "Tous", "Toutes"));
    EXPECT_FALSE(prospectMatches(p, "", "Tous", "Web"));
    // The filter takes the label with its accent, not the enumerator's spelling.
    p.statut = ProspectStatut::tiede;
    EXPECT_TRUE(prospectMatches(p, "", "Tiède", "Toutes"));
}

class ProspectPage : public CrmProspectsTest {
protected:
    // Waits after the push so that the load has ended before a test reads the page. The services
    // come from the fixture, which keeps the page off the process-wide ones.
    ProspectScreen* open() {
        auto* s = new ProspectScreen({.prospects = prospects.get(), .users = users.get(), .refreshCounter = &refresh});
        pile->push(s);
        crmWait();
        return s;
    }
    // The name has to be that of a QLabel below the widget, since the pointer found is used
    // directly.
    QString text(QWidget* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
};

TEST_F(ProspectPage, FiguresCountEveryLoadedProspectWhateverTheFilters) {
    service->addProspect(prosScrTestSample("p1", "Awa", "Diallo", ProspectStatut::chaud, "Web", 1000.6));
    service->addProspect(prosScrTestSample("p2", "Moussa", "Ba", ProspectStatut::qualifie, "Salon", 2000.6));
    // The lower-case source is deliberate: p3 passes the "Chaud" chip but not the "Web" source,
    // which leaves p1 alone in the filtered list.
    service->addProspect(prosScrTestSample("p3", "Fatou", "Sow", ProspectStatut::chaud, "web"));
    ProspectScreen* s = open();
    // The page must be able to shrink to a 1280 by 800 window.
    EXPECT_LE(s->minimumSizeHint().width(), 1280);
    EXPECT_LE(s->minimumSizeHint().height(), 800);
    s->setStatusFilter("Chaud");
    s->setSourceFilter("Web");
    ASSERT_EQ(s->filteredProspects().size(), 1u);
    EXPECT_EQ(s->filteredProspects()[0].id, "p1");
    s->setStatusFilter("Chaud");
    EXPECT_EQ(s->filteredProspects().size(), 1u) << "tapping the selected chip keeps it";
    // Both filters are still on here and leave one prospect, yet the figures count all three: p2
    // is the qualified one, p1 and p3 the hot ones, and p3 adds 0 to the value.
    EXPECT_EQ(text(s, "statTotal"), "3");
    EXPECT_EQ(text(s, "statQualifies"), "1");
    EXPECT_EQ(text(s, "statChauds"), "2");
    EXPECT_EQ(text(s, "statValeur"), "3001 " + QString::fromStdString(AppConstants::currencySymbol));
    s->setStatusFilter("Tous");
    s->setSourceFilter("Toutes");
    // The other two filters are reset first, so the search alone picks Moussa Ba. The list's model
    // must then hold the same single row as filteredProspects().
    s->setSearch("BA");
    EXPECT_EQ(s->filteredProspects().size(), 1u);
    EXPECT_EQ(s->findChild<QListView*>("prospectList")->model()->rowCount(), 1);
}

TEST_F(ProspectPage, AFailedLoadShowsTheEmptyState) {
    service->addProspect(prosScrTestSample("p1", "Awa", "Diallo"));
    // A prospect is stored before the table is dropped, so the zero below comes from the load that
    // failed and not from a store that was empty anyway.
    db().withWriteConnection(
        [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(ProspectIsar::schema().name())); });
    ProspectScreen* s = open();
    EXPECT_TRUE(s->findChild<QLabel*>("prospectEmpty")->isVisible());
    EXPECT_EQ(text(s, "prospectEmpty"), "Aucun prospect trouvé");
    EXPECT_EQ(text(s, "statTotal"), "0");
}

TEST_F(ProspectPage, SheetButtonsFollowTheRights) {
    service->addProspect(prosScrTestSample("p1", "Awa", "Diallo"));
    // This user may only edit: the sheet offers the edit button, while the add button stays hidden
    // and the conversion button is not created at all.
    users->setCurrentUser(
        users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_prospects", {"modifier"}}}});
    ProspectScreen* s = open();
    EXPECT_FALSE(s->findChild<QPushButton*>("prospectFab")->isVisible());
    QWidget* sheet = s->showProspectDetails(s->filteredProspects().at(0));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("detailsEdit"));
    EXPECT_FALSE(sheet->findChild<QPushButton*>("detailsConvert"));
    // The sheet is opened without waiting and handed back as a QWidget, so the test closes it
    // itself; the cast relies on it being a QDialog.
    static_cast<QDialog*>(sheet)->close();
    // The administrator gets a newly opened page instead of the first one, so its rights are those
    // of the new user.
    users->setCurrentUser(users::User{.id = "a", .isAdmin = true});
    ProspectScreen* admin = open();
    EXPECT_TRUE(admin->findChild<QPushButton*>("prospectFab")->isVisible());
    sheet = admin->showProspectDetails(admin->filteredProspects().at(0));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("detailsEdit"));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("detailsConvert"));
    EXPECT_EQ(text(sheet, "detailsCreated"), "5/1/2026 à 09:00");
    static_cast<QDialog*>(sheet)->close();
}

TEST_F(ProspectPage, ConversionFromTheSheetMakesAClientAndDropsTheProspect) {
    auto p = prosScrTestSample("p1", "Awa", "Diallo");
    p.adresse = "12 rue du Port";
    service->addProspect(p);
    service->addProspect(prosScrTestSample("p2", "Moussa", "Ba"));
    ProspectScreen* s = open();
    QWidget* sheet = s->showProspectDetails(p);
    // The answer to the confirmation is set up before the click that brings it up, because the
    // click leads straight into that modal.
    auto confirmed = crmOnNextModal("convertConfirm", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("convertOk"), Qt::LeftButton);
    });
    QTest::mouseClick(sheet->findChild<QPushButton*>("detailsConvert"), Qt::LeftButton);
    crmWait();
    // Shows that the confirmation really appeared and was answered, so the conversion did not go
    // through without it.
    EXPECT_TRUE(*confirmed);
    EXPECT_EQ(message(), "Awa Diallo converti en client !");
    ASSERT_EQ(s->filteredProspects().size(), 1u);
    EXPECT_EQ(s->filteredProspects()[0].id, "p2");
    // The client is found under the prospect's own id, its name joins first and family name, and
    // the first client made takes code number 0001.
    const auto client = service->getClientModelById("p1");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->nom, "Awa Diallo");
    EXPECT_EQ(client->code, "CLI_0001");
}

}  // namespace
}  // namespace tavrin::crm::prospect_screen_testing
