// The staff time-clock detail screen over a real database file, records
// stored through the time-clock service, a fixed zone.
#include "features/pointage/screens/pointage_detail_screen.h"

#include <QAreaSeries>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <QPieSeries>
#include <QProgressBar>
#include <QScatterSeries>
#include <QValueAxis>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/lumo_badge.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/pointage/screens/pointage_detail_charts.h"
#include "features/pointage/services/pointage_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

// A record of March 2024 for member 1, where the 4th is a Monday. The departure defaults to 17:00,
// so a day without punches needs std::nullopt twice, and the caller still has to set estAbsent.
Pointage ptdtJour(int d, std::optional<std::pair<int, int>> in, std::optional<std::pair<int, int>> out = std::pair{17, 0}) {
    Pointage p;
    p.personnelId = 1;
    p.date = DateTime::local(2024, 3, d);
    if (in) p.heureArrivee = DateTime::local(2024, 3, d, in->first, in->second);
    if (out) p.heureDepart = DateTime::local(2024, 3, d, out->first, out->second);
    return p;
}

// Opens the screen on the fixture's database with its own settings service and refresh counter.
// Tests store records and settings first, then call open(), which returns once the load has been
// applied; a later change needs a counter tick to show up.
class PointageDetailScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The main dispatcher has to exist before a screen starts loading, since results come back
        // to the widgets through the main thread.
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        DatabaseServiceTest::SetUp();
        membre.id = 1;
        membre.prenom = "Aline";
        membre.nom = "Mabiala";
        membre.poste = "Comptable";
        membre.statut = "Actif";
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        // A separate service from the one the screen creates. Both share only the database, so a
        // row on screen proves that the record was stored and read back.
        records = std::make_unique<PointageService>(std::vector<Pointage>{}, *service);
    }
    // The order matters: the screen goes first, settle() then finishes a load that may outlive it,
    // and only after that are the dispatcher and the database taken away.
    void TearDown() override {
        screen.reset();
        settle();
        Dispatcher::setMain(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // One round waits for the load, runs the events it posted and carries out deferred deletes.
    // Those are requested by type because processEvents() alone doesn't run them outside an event
    // loop, and a page awaiting deletion could still be found by name. Several rounds are made
    // because one round can post work for the next.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Replaces only the time-clock part and saves the rest of the general settings as they were,
    // or the defaults if none are stored. Call it before open(), as the screen reads the settings
    // while loading.
    void setPointageSettings(const parametres::ParametresPointage& p) {
        settings->chargerParametres();
        auto g = settings->parametresGeneraux().value_or(parametres::ParametresGeneraux{});
        g.pointage = p;
        settings->sauvegarderParametresGeneraux(g);
    }
    // Always opens on March 2024, the month used by ptdtJour(). The reference is valid until the
    // fixture resets the screen.
    PointageDetailScreen& open() {
        screen = std::make_unique<PointageDetailScreen>(
            membre, 3, 2024,
            PointageScreenServices{.database = service.get(), .parametres = settings.get(), .refreshCounter = &counter});
        screen->resize(1280, 900);
        screen->show();
        settle();
        return *screen;
    }
    QString text(const char* name) const {
        auto* l = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Rows come in the order they were added, which is by date, so index 0 is the earliest record.
    QList<QWidget*> items() const { return screen->findChildren<QWidget*>(QStringLiteral("recordItem")); }
    QString itemText(int i, const char* name) const {
        auto* l = items().at(i)->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Both kinds of row, absent and present, carry a badge of this name, so the result is used
    // without a null test.
    QString itemStatus(int i) const { return items().at(i)->findChild<LumoBadge*>(QStringLiteral("recordStatus"))->label(); }

    // Members are destroyed in reverse order. The screen is last because it points to the settings
    // and the counter, and the secrets precede the connection that uses them.
    tavrin::testing::ScopedTimeZone tz{"Africa/Brazzaville"};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    personnel::Personnel membre;
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<PointageService> records;
    PostedValueNotifier<int> counter{0};
    std::unique_ptr<PointageDetailScreen> screen;
};

// With nothing stored, the rate and the average would both divide by zero; the cards have to show
// 0% and 0,0h instead. The header hours are those of the default settings.
TEST_F(PointageDetailScreenTest, EmptyMonthShowsZeroCards) {
    open();
    EXPECT_EQ(text("pointageDetailTitle"), QStringLiteral("Pointage - Aline Mabiala"));
    EXPECT_EQ(text("recordsEmpty"), QStringLiteral("Aucun pointage ce mois"));
    EXPECT_EQ(text("cardJours"), QStringLiteral("0 / 0 jours"));
    EXPECT_EQ(text("cardJoursDetail"), QStringLiteral("Taux de présence : 0%"));
    EXPECT_EQ(text("cardAbsencesDetail"), QStringLiteral("Aucune absence ce mois"));
    EXPECT_EQ(text("cardHeures"), QStringLiteral("0min"));
    EXPECT_EQ(text("cardHeuresDetail"), QStringLiteral("Moyenne : 0,0h par jour"));
    EXPECT_EQ(text("cardSuppDetail"), QStringLiteral("Aucune heure supp. ce mois"));
    EXPECT_EQ(text("headerHoraires"), QStringLiteral("08:00 - 17:00"));
    EXPECT_EQ(text("headerDepartment"), QStringLiteral("<none>"));  // no department
}

TEST_F(PointageDetailScreenTest, LinesShowLatenessAdvanceAndAbsence) {
    records->addPointage(ptdtJour(4, std::pair{8, 20}));
    // Four minutes after 08:00 is within the default tolerance of 5, so this day must count as on
    // time and show no delay.
    records->addPointage(ptdtJour(5, std::pair{8, 4}, std::pair{16, 4}));
    auto tot = ptdtJour(6, std::pair{7, 40});
    tot.estModifie = true;
    records->addPointage(tot);
    auto absent = ptdtJour(7, std::nullopt, std::nullopt);
    absent.estAbsent = true;
    absent.motifAbsence = "Maladie";
    records->addPointage(absent);
    auto absent2 = ptdtJour(8, std::nullopt, std::nullopt);
    absent2.estAbsent = true;
    records->addPointage(absent2);
    open();
    // Asserted, not just expected: the lines below index the list and would run out of range if a
    // row were missing.
    ASSERT_EQ(items().size(), 5);
    EXPECT_EQ(itemStatus(0), QStringLiteral("En retard"));
    EXPECT_EQ(itemText(0, "recordRetard"), QStringLiteral("Retard: 20min"));
    EXPECT_EQ(itemText(0, "recordWeekday"), QStringLiteral("lun."));
    EXPECT_EQ(itemStatus(1), QStringLiteral("À l'heure"));
    EXPECT_EQ(itemText(1, "recordRetard"), QStringLiteral("<none>"));
    EXPECT_EQ(itemText(1, "recordSortiePause"), QStringLiteral("<none>"));  // two-punch mode
    EXPECT_EQ(itemStatus(2), QStringLiteral("En avance"));
    EXPECT_EQ(itemText(2, "recordAvance"), QStringLiteral("Avance: 20min"));
    EXPECT_NE(items().at(2)->findChild<QLabel*>(QStringLiteral("recordEdited")), nullptr);
    EXPECT_EQ(items().at(1)->findChild<QLabel*>(QStringLiteral("recordEdited")), nullptr);
    EXPECT_EQ(itemText(3, "recordMotif"), QStringLiteral("Maladie"));
    // The second absence has no reason, so its row must have no reason label at all, not an empty
    // one.
    EXPECT_EQ(itemText(4, "recordMotif"), QStringLiteral("<none>"));
    EXPECT_EQ(text("cardAbsences"), QStringLiteral("2 jours"));
    EXPECT_EQ(text("cardAbsencesDetail"), QStringLiteral("2 jours manqués ce mois"));
    // Three days present out of five records: 3 / 5 = 60%.
    EXPECT_EQ(text("cardJoursDetail"), QStringLiteral("Taux de présence : 60%"));
}

// Two notions of overtime meet here. The card measures against the planned day from the settings,
// while the row asks the record, which knows nothing of them.
TEST_F(PointageDetailScreenTest, PlannedDayDrivesTheOvertimeCardNotTheLine) {
    parametres::ParametresPointage p;
    p.heureFinPrevu = 16;  // 08:00 - 16:00 less one hour: 7 hours
    setPointageSettings(p);
    records->addPointage(ptdtJour(4, std::pair{8, 0}, std::pair{16, 30}));  // 7 h 30
    records->addPointage(ptdtJour(5, std::pair{8, 0}, std::pair{16, 0}));  // 7 h
    open();
    // Only the first day passes the planned 7 hours, by 30 minutes; the second meets them exactly
    // and adds nothing.
    EXPECT_EQ(text("cardSupp"), QStringLiteral("30min"));
    EXPECT_EQ(itemText(0, "recordSupp"), QStringLiteral("<none>"));
    // 450 and 420 minutes average 435, which is 7.25 hours and is shown with one decimal.
    EXPECT_EQ(text("cardHeuresDetail"), QStringLiteral("Moyenne : 7,3h par jour"));
}

TEST_F(PointageDetailScreenTest, FourPunchRowWithoutReturnAndAveraging) {
    parametres::ParametresPointage p;
    p.modePointage = 4;
    setPointageSettings(p);
    // It has arrival, break start and the default departure at 17:00, but no return, so it is
    // incomplete in four-punch mode.
    auto sansRetour = ptdtJour(4, std::pair{8, 0});
    sansRetour.heureSortiePause = DateTime::local(2024, 3, 4, 12, 0);
    records->addPointage(sansRetour);
    auto a = ptdtJour(5, std::pair{8, 0}, std::pair{16, 0});
    a.heureSortiePause = DateTime::local(2024, 3, 5, 12, 0);
    a.heureRetourPause = DateTime::local(2024, 3, 5, 13, 0);
    records->addPointage(a);  // 7 h
    auto b = ptdtJour(6, std::pair{8, 0}, std::pair{17, 0});
    b.heureSortiePause = DateTime::local(2024, 3, 6, 12, 0);
    b.heureRetourPause = DateTime::local(2024, 3, 6, 13, 0);
    records->addPointage(b);  // 8 h
    auto& s = open();
    EXPECT_EQ(itemStatus(0), QStringLiteral("Incomplet"));
    EXPECT_EQ(itemText(0, "recordRetourPause"), QStringLiteral("Retour Pause: --:--"));
    EXPECT_EQ(itemText(0, "recordPause"), QStringLiteral("<none>"));
    EXPECT_EQ(itemText(1, "recordPause"), QStringLiteral("Pause: 1h"));
    // Only the two complete days count: 7 and 8 hours over 2 give 7.5. Dividing by all three
    // records would give 5.
    EXPECT_EQ(text("cardHeuresDetail"), QStringLiteral("Moyenne : 7,5h par jour"));

    // No settle() is needed: a month step works on the records already in memory and rebuilds the
    // page before it returns.
    s.previousMonth();
    EXPECT_EQ(text("detailMonthLabel"), QStringLiteral("Février 2024"));
    EXPECT_EQ(text("recordsEmpty"), QStringLiteral("Aucun pointage ce mois"));
}

TEST_F(PointageDetailScreenTest, RefreshTickReloads) {
    auto& s = open();
    EXPECT_EQ(items().size(), 0);
    // Stored after the screen has loaded, so it can appear only if the tick makes the screen read
    // the database again.
    records->addPointage(ptdtJour(4, std::pair{8, 0}));
    counter.set(counter.value() + 1);
    settle();
    EXPECT_FALSE(s.loading());
    EXPECT_EQ(items().size(), 1);
}

}  // namespace
}  // namespace tavrin::pointage

namespace tavrin::pointage {
namespace {

// Series and axes live in the chart's scene, not in the widget tree.
template <class T>
T* ptdtChartPart(QWidget* root, const char* name) {
    // Gives the first series or axis with this name, or null. The upper line of an area series
    // isn't in the chart's own list and so is looked at separately. A name that matches with
    // another type also gives null, because of qobject_cast.
    for (auto* view : root->findChildren<QChartView*>()) {
        for (QAbstractSeries* sr : view->chart()->series()) {
            if (sr->objectName() == QLatin1String(name)) return qobject_cast<T*>(sr);
            if (auto* area = qobject_cast<QAreaSeries*>(sr); area && area->upperSeries()->objectName() == QLatin1String(name))
                return qobject_cast<T*>(area->upperSeries());
        }
        for (QAbstractAxis* ax : view->chart()->axes())
            if (ax->objectName() == QLatin1String(name)) return qobject_cast<T*>(ax);
    }
    return nullptr;
}

// Needs no database: records are passed straight to the widgets. The blocks are independent, and
// each takes one edge of the month, from all absent to a planned day of zero.
TEST(PointageDetailChartsTest, ChartsReadTheMonthRecords) {
    parametres::ParametresPointage s;  // 8-hour day, 08:00, tolerance 5
    // The departure falls on a whole hour, h2. For an absent record the hours are ignored and no
    // punch is set.
    auto rec = [](int d, int h1, int m1, int h2, bool absent = false) {
        Pointage p;
        p.personnelId = 1;
        p.date = DateTime::local(2024, 3, d);
        if (!absent) {
            p.heureArrivee = DateTime::local(2024, 3, d, h1, m1);
            p.heureDepart = DateTime::local(2024, 3, d, h2, 0);
        }
        p.estAbsent = absent;
        return p;
    };
    auto label = [](QWidget* w, const char* name) {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    };
    {  // every record absent
        const std::vector<Pointage> r{rec(4, 0, 0, 0, true), rec(5, 0, 0, 0, true)};
        // Two absent records still expect 8 hours each, hence a gap of 0 - 16 = -16,0h, while the
        // ring is left with a single violet slice.
        PointageChartsSection charts(r, {.joursAbsents = 2}, s);
        EXPECT_EQ(charts.findChild<QChartView*>(QStringLiteral("barChartView")), nullptr);
        auto* ring = ptdtChartPart<QPieSeries>(&charts, "arrivalsRing");
        ASSERT_NE(ring, nullptr);
        ASSERT_EQ(ring->count(), 1);
        EXPECT_EQ(ring->slices()[0]->color(), QColor::fromRgba(0xFF7B1FA2));
        EXPECT_EQ(label(&charts, "cumulProgression"), QStringLiteral("0%"));
        EXPECT_EQ(label(&charts, "cumulEcart"), QStringLiteral("-16,0h"));
        // The builder returns a widget without a parent, so the test has to own it. No complete
        // record exists here: the bar must be missing and the share 0%, not the result of a
        // division by zero.
        std::unique_ptr<QWidget> ponct(pointageBuildPerformanceIndicators(r, s));
        EXPECT_EQ(ponct->findChild<QWidget*>(QStringLiteral("ponctualiteBar")), nullptr);
        EXPECT_EQ(label(ponct.get(), "ponctHeurePct"), QStringLiteral("0%"));
    }
    {  // a 13-hour day and a 7 h 40 one: 20 h 40 of 16 expected
        // From 07:00 to 21:00 less one hour is 13; from 08:20 to 17:00 less one hour is 7 h 40.
        const std::vector<Pointage> r{rec(4, 7, 0, 21), rec(5, 8, 20, 17)};
        PointageChartsSection charts(r, {}, s);
        auto* hours = ptdtChartPart<QAreaSeries>(&charts, "hoursArea");
        ASSERT_NE(hours, nullptr);
        const auto pts = hours->upperSeries()->points();
        ASSERT_EQ(pts.size(), 2);
        // The point keeps its true 13 hours although the axis stops at 12: the limit applies to
        // the scale, not to the data.
        EXPECT_DOUBLE_EQ(pts[0].y(), 13.0);
        auto* axis = ptdtChartPart<QValueAxis>(&charts, "hoursAxis");
        EXPECT_DOUBLE_EQ(axis->max(), 12.0);
        auto* target = ptdtChartPart<QLineSeries>(&charts, "targetSeries");
        // The target line runs over the same days of the month as the records, at the planned 8
        // hours.
        EXPECT_EQ(target->points(), (QList<QPointF>{{4, 8}, {5, 8}}));
        EXPECT_EQ(target->pen().style(), Qt::CustomDashLine);
        // 13 hours reach the target of 8 and 7 h 40 don't, so there is one dot in either series.
        EXPECT_EQ(ptdtChartPart<QScatterSeries>(&charts, "dotsAtTarget")->count(), 1);
        EXPECT_EQ(ptdtChartPart<QScatterSeries>(&charts, "dotsBelowTarget")->count(), 1);
        EXPECT_EQ(label(&charts, "cumulRealise"), QStringLiteral("20,7h"));
        // 20.67 / 16 = 1.29, so the label goes past 100% rather than stopping there.
        EXPECT_EQ(label(&charts, "cumulProgression"), QStringLiteral("129%"));
    }
    {  // one complete record: singular words, 100 and 0; realised equal to expected
        const std::vector<Pointage> r{rec(4, 8, 0, 17)};
        std::unique_ptr<QWidget> ponct(pointageBuildPerformanceIndicators(r, s));
        EXPECT_EQ(label(ponct.get(), "ponctualiteSubtitle"), QStringLiteral("Sur 1 jour travaillé ce mois"));
        EXPECT_EQ(label(ponct.get(), "ponctHeurePct"), QStringLiteral("100%"));
        EXPECT_EQ(label(ponct.get(), "ponctRetardPct"), QStringLiteral("0%"));
        EXPECT_EQ(label(ponct.get(), "ponctHeureCount"), QStringLiteral("1 jour"));
        PointageChartsSection charts(r, {}, s);
        // From 08:00 to 17:00 less one hour is exactly the planned 8, and a gap of zero carries a
        // plus sign. The bar then stands at 1000.
        EXPECT_EQ(label(&charts, "cumulEcart"), QStringLiteral("+0,0h"));
        EXPECT_EQ(charts.findChild<QProgressBar*>(QStringLiteral("cumulBar"))->value(), 1000);
    }
    {  // 09:10 against a 09:00 start adds 10 minutes
        parametres::ParametresPointage neuf;
        // Only the start moves to 09:00. Measured from the default 08:00 the same arrival would be
        // 70 minutes late.
        neuf.heureDebutPrevu = 9;
        std::unique_ptr<QWidget> ponct(pointageBuildPerformanceIndicators({rec(4, 9, 10, 18)}, neuf));
        EXPECT_EQ(label(ponct.get(), "ponctRetardTotal"), QStringLiteral("Total: 10min"));
    }
    {  // a planned day of 0: every dot green, "Écart" equals R with a plus
        parametres::ParametresPointage zero;
        zero.heureFinPrevu = 9;  // 08:00 to 09:00 less one hour
        // The planned day is 1 - 1 = 0 hours and the member worked 4 - 1 = 3. The progress would
        // divide by zero and has to read 0%, while the gap is the full 3 hours.
        PointageChartsSection charts({rec(4, 8, 0, 12)}, {}, zero);
        EXPECT_EQ(ptdtChartPart<QScatterSeries>(&charts, "dotsBelowTarget")->count(), 0);
        EXPECT_EQ(label(&charts, "cumulEcart"), QStringLiteral("+3,0h"));
        EXPECT_EQ(label(&charts, "cumulProgression"), QStringLiteral("0%"));
    }
    {  // widths
        PointageChartsSection charts({rec(4, 8, 0, 17)}, {}, s);
        // Checks both sides of the limit: 800 is still stacked and 801 is side by side. show() is
        // needed because Qt holds back resize events for a hidden widget until it is shown.
        charts.resize(800, 900);
        charts.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(charts.sideBySide());
        charts.resize(801, 900);
        QCoreApplication::processEvents();
        EXPECT_TRUE(charts.sideBySide());
    }
}

}  // namespace
}  // namespace tavrin::pointage

namespace tavrin::pointage {
namespace {

// Written only when TAVRIN_SCREENSHOT_DIR names a folder, to be checked by eye.
TEST_F(PointageDetailScreenTest, ScreenshotsForReview) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    records->addPointage(ptdtJour(4, std::pair{8, 20}));
    // The late departure gives 9 h 56 worked after the hour's break, so the pictures include a day
    // above the planned 8 hours next to a late, an early and an absent one.
    records->addPointage(ptdtJour(5, std::pair{8, 4}, std::pair{19, 0}));
    records->addPointage(ptdtJour(6, std::pair{7, 40}));
    auto absent = ptdtJour(7, std::nullopt, std::nullopt);
    absent.estAbsent = true;
    absent.motifAbsence = "Maladie";
    records->addPointage(absent);
    auto& s = open();
    // Made tall because grab() captures what the scroll area shows at that moment; rows below its
    // edge would be cut off.
    s.resize(1280, 1400);
    settle();
    QTest::qWait(400);  // the charts' short animations
    s.grab().save(dir + QStringLiteral("/pointage_detail_wide.png"));
    // Below the 800-pixel limit, so the chart cards are stacked, and the window is taller to make
    // room for them.
    s.resize(700, 1800);
    settle();
    QTest::qWait(400);
    s.grab().save(dir + QStringLiteral("/pointage_detail_narrow.png"));
}

}  // namespace
}  // namespace tavrin::pointage
