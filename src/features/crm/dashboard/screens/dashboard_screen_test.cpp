/*
 * Drives the dashboard screen with fixed figures and reads back what it shows. Each screen gets a
 * loader that returns a given set of stats, or throws, and is pushed on the fixture's stack;
 * crmWait then lets the load finish before anything is checked. Labels are found by object name,
 * charts through the screen's accessors. The static formatting functions are tested directly,
 * without a screen.
 */
#include "features/crm/dashboard/screens/dashboard_screen.h"

#include <gtest/gtest.h>

#include <QBarSet>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedWidget>

#include <stdexcept>

#include "core/currency/app_constants.h"
#include "features/crm/screens/crm_screens_test_support.h"

namespace tavrin::crm::dashboard_screen_testing {
namespace {

using namespace tavrin::testing::crm_screens;

class CrmDashboardScreens : public CrmScreenTest {
protected:
    // The loader keeps its own copy of the figures, so it can still be called after this function
    // has returned.
    DashboardScreen* open(CrmDashboardStats s) {
        auto* screen = new DashboardScreen([s] { return s; }, &refresh);
        pile->push(screen);
        crmWait();
        return screen;
    }
    // The name must belong to a label that exists on the screen, as the result of the lookup is
    // dereferenced at once.
    static QString text(DashboardScreen* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
    QString symbol() const { return QString::fromStdString(AppConstants::currencySymbol); }
};

TEST_F(CrmDashboardScreens, AmountsAndPercentages) {
    EXPECT_EQ(DashboardScreen::formatCurrency(1234567.5), "1 234 568 " + symbol());
    EXPECT_EQ(DashboardScreen::formatCurrency(999), "999 " + symbol());
    // A half rounds away from zero: rounding to the even neighbour would give 2 here.
    EXPECT_EQ(DashboardScreen::formatCurrency(2.5), "3 " + symbol());
    EXPECT_EQ(DashboardScreen::formatCurrency(-1234.4), "-1 234 " + symbol());
    EXPECT_EQ(DashboardScreen::percentText(100.0 / 3.0), "33,3%");
    // barText takes a fraction, not a percentage, and stops at full: 1.5 would otherwise read
    // 150%.
    EXPECT_EQ(DashboardScreen::barText(1.5), "100%");
}

TEST_F(CrmDashboardScreens, NoLeadOneProspect) {
    auto* s = open({.totalProspects = 1});
    EXPECT_EQ(text(s, "kpiTaux"), "0,0%");
    EXPECT_EQ(text(s, "ringCentre"), "0,0%");
    // Slice 0 is the converted share and slice 1 the rest, so the two add up to 100.
    EXPECT_EQ(s->conversionRing()->slices().at(0)->value(), 0.0) << "a wholly grey ring";
    EXPECT_EQ(s->conversionRing()->slices().at(1)->value(), 100.0);
    EXPECT_EQ(text(s, "perf_Gagnés"), "0%");
    EXPECT_EQ(text(s, "perf_Perdus"), "0%");
    EXPECT_EQ(text(s, "perf_Prospects"), "100%") << "one prospect over no lead fills its bar";
}

TEST_F(CrmDashboardScreens, FiguresReachTheCardsAndTheLastPointsOfTheCharts) {
    auto* s = open({.totalLeads = 3, .leadsEnCours = 1, .leadsGagnes = 1, .leadsPerdus = 1, .caPrevu = 1234567.5,
                    .caGagne = 999, .tauxConversion = 100.0 / 3.0, .totalProspects = 150, .nouveauxProspectsMois = 4,
                    .activitesAujourdhui = 4, .activitesSemaine = 12, .activitesEnRetard = 2, .ticketsOuverts = 9,
                    .ticketsResolus = 7, .ticketsUrgents = 3, .ticketsCritiques = 1});
    EXPECT_EQ(text(s, "kpiCaPrevu"), "1 234 568 " + symbol());
    EXPECT_EQ(text(s, "kpiCaGagne"), "999 " + symbol());
    EXPECT_EQ(text(s, "kpiTaux"), "33,3%");
    EXPECT_EQ(text(s, "ringCentre"), "33,3%");
    EXPECT_EQ(text(s, "perf_Gagnés"), "33%");
    // 150 / 3 = 50 times the leads, which the bar caps at 100%.
    EXPECT_EQ(text(s, "perf_Prospects"), "100%") << "150 prospects for 3 leads";
    EXPECT_EQ(text(s, "statTicketsCritiques"), "1");
    EXPECT_NEAR(s->conversionRing()->slices().at(0)->value(), 33.333, 0.001);
    const auto points = [](QLineSeries* l) {
        std::vector<double> v;
        for (const QPointF& p : l->points()) v.push_back(p.y());
        return v;
    };
    // The first five points are fixed values of the screen; only the last is live, here
    // activitesAujourdhui = 4.
    EXPECT_EQ(points(s->activityLines()[0]), (std::vector<double>{8, 10, 12, 9, 11, 4}));
    EXPECT_EQ(points(s->activityLines()[1]).back(), 12);
    EXPECT_EQ(points(s->ticketLines()[1]), (std::vector<double>{45, 60, 72, 58, 80, 7}));
    EXPECT_EQ(points(s->ticketLines()[2]).back(), 3);
    // Won bars: 1 / 6 × (0.8 + 0.05 i).
    EXPECT_NEAR(s->leadBarSets()[0]->at(0), 0.8 / 6, 1e-9);
    // The sixth bar has i = 5: 0.8 + 0.25 = 1.05, hence 1.05 / 6 = 0.175.
    EXPECT_NEAR(s->leadBarSets()[2]->at(5), 1.05 / 6, 1e-9);
}

TEST_F(CrmDashboardScreens, TwoHundredWonLeadsStandAtTheTop) {
    auto* s = open({.totalLeads = 200, .leadsGagnes = 200, .tauxConversion = 100});
    // Even the lowest bar goes over the limit: 200 / 6 × 0.8 is about 26.7, cut to 20.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->leadBarSets()[0]->at(i), 20.0) << i;
    EXPECT_EQ(text(s, "perf_Gagnés"), "100%");
}

TEST_F(CrmDashboardScreens, AFailedFirstLoadReadsAucuneDonnee) {
    // The return type has to be spelled out: a body that only throws would be deduced as returning
    // void.
    auto* s = new DashboardScreen([]() -> CrmDashboardStats { throw std::runtime_error("base illisible"); }, &refresh);
    pile->push(s);
    crmWait();
    EXPECT_EQ(message(), "Erreur de chargement: base illisible");
    auto* body = s->findChild<QLabel*>("crmDashboardEmpty");
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(body->text(), "Aucune donnée");
    EXPECT_FALSE(s->statistics());
    // The screenshot is taken only when the variable names a folder, which must already exist
    // since saving does not create it.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The figures agree with one another: 22 + 12 + 6 = 40 leads, and 12 / 40 = 30%.
        auto* full = open({.totalLeads = 40, .leadsEnCours = 22, .leadsGagnes = 12, .leadsPerdus = 6, .caPrevu = 18500000,
                           .caGagne = 7250000, .tauxConversion = 30, .totalProspects = 64, .nouveauxProspectsMois = 9,
                           .activitesAujourdhui = 6, .activitesSemaine = 31, .activitesEnRetard = 4,
                           .ticketsOuverts = 18, .ticketsResolus = 44, .ticketsUrgents = 5, .ticketsCritiques = 2});
        full->grab().save(dir + "/crm_dashboard.png");
    }
}

}  // namespace
}  // namespace tavrin::crm::dashboard_screen_testing
