// The time-clock service over a real database file, in Paris: identifiers
// drawn by the database, the day and month figures, the monthly summary,
// and the home pages' day figures.
#include "features/pointage/services/pointage_service.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/pointage/pointage_isar.h"
#include "database_service_fixture.h"
#include "features/home/screens/home_figures.h"
#include "features/pointage/services/pointage_figure_sources.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// A record of 3 June 2025 for member `who`; times as "HH:MM:SS" or empty.
Pointage ptJour(std::int64_t id, std::int64_t who, int h1, int m1, int s1, std::optional<int> h2 = std::nullopt,
                int day = 3) {
    Pointage p;
    p.id = id;
    p.personnelId = who;
    p.date = DateTime::local(2025, 6, day);
    p.heureArrivee = DateTime::local(2025, 6, day, h1, m1, s1);
    if (h2) p.heureDepart = DateTime::local(2025, 6, day, *h2, 0);
    return p;
}

// The zone member is built before SetUp runs, so every DateTime::local in the tests is read in
// Paris time. The base SetUp must come first, since the service under test is built on the
// database service it prepares.
class PointageServiceTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // The service starts from an empty list. Records that a test writes straight through the
        // database service are seen here only after loadPointages.
        svc = std::make_unique<PointageService>(std::vector<Pointage>{}, *service);
    }
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    std::unique_ptr<PointageService> svc;
};

// The 42 given to the first record is replaced by the drawn 1. Writes through the database service
// keep their own identifiers, 3 and 7, so the next draw is 8.
TEST_F(PointageServiceTest, NewRecordsTakeDrawnIdentifiersAndJoinTheIndex) {
    EXPECT_EQ(svc->addPointage(ptJour(42, 1, 8, 0, 0, 17)).id, 1);
    service->addPointage(ptJour(3, 2, 8, 0, 0, 17, 4));
    service->addPointage(ptJour(7, 3, 8, 0, 0, 17, 5));
    PointageService loaded({}, *service);
    loaded.loadPointages();
    EXPECT_EQ(loaded.addPointage(ptJour(0, 4, 8, 0, 0, 17)).id, 8);
    // The lookup at 23:59 finds an arrival at 08:00: the index goes by calendar day, not by time.
    EXPECT_EQ(loaded.getPointageForDate(4, DateTime::local(2025, 6, 3, 23, 59))->id, 8) << "index kept current";
}

// The four records of 3 June give figures that add up to 6, because one record can count twice:
// number 2 has no departure and is both late and incomplete. The arrival at 08:00:59 cannot be
// counted late, or 08:01:00 and 09:10 would make at least three.
TEST_F(PointageServiceTest, DayFiguresOverlapAsTheyShould) {
    auto absent = ptJour(1, 1, 9, 30, 0, 17);
    absent.estAbsent = true;
    for (const auto& p : {absent, ptJour(2, 2, 9, 10, 0), ptJour(3, 3, 8, 0, 59, 17), ptJour(4, 4, 8, 1, 0, 17),
                          ptJour(5, 5, 7, 50, 0, 16, 4)})
        service->addPointage(p);
    svc->loadPointages();
    const auto s = svc->getStatistiquesJour(DateTime::local(2025, 6, 3, 15, 0));
    EXPECT_EQ(s, (std::map<std::string, std::int64_t>{{"presents", 2}, {"absents", 1}, {"enRetard", 2},
                                                      {"incomplets", 1}}));
    // A day without records still returns all four keys, each at zero.
    EXPECT_EQ(svc->getStatistiquesJour(DateTime::local(2025, 6, 10)),
              (std::map<std::string, std::int64_t>{{"presents", 0}, {"absents", 0}, {"enRetard", 0},
                                                   {"incomplets", 0}}));
    // Record 5 belongs to 4 June and is left out.
    EXPECT_EQ(svc->getPointagesForDate(DateTime::local(2025, 6, 3)).size(), 4u);

    // The homes read that day's records only, through the date range.
    home::FigureSources sources;
    installTimeClockFigureSources(sources, [this]() -> IsarDatabaseService& { return *service; });
    const Json day = sources.timeClockDay(DateTime::local(2025, 6, 3, 12, 0));
    // The comparison is exact, so this source must not pass on the incomplete count.
    EXPECT_EQ(day, (Json{{"presents", 2}, {"absents", 1}, {"enRetard", 2}}));
    home::FigureRequest request;
    request.flags.pointage = true;
    // Moving to 4 June leaves record 5 alone, hence one present below.
    request.now = DateTime::local(2025, 6, 4, 12, 0);
    const auto figures = home::loadFigures(*service, sources, request);
    ASSERT_TRUE(figures.modules.pointage);
    EXPECT_EQ(figures.modules.pointage->presents, 1);
}

TEST_F(PointageServiceTest, MonthFiguresSumDurationsFirstAndAlwaysUse0800) {
    // Two delays of 90 s; a day of 9 h worked (08:00-18:00, 60 min break);
    // an arrival at 08:30 without departure; an absence.
    auto absent = ptJour(5, 5, 10, 0, 0, 12, 6);
    absent.estAbsent = true;
    for (const auto& p : {ptJour(1, 1, 8, 1, 30, 16, 2), ptJour(2, 1, 8, 1, 30, 16, 3), ptJour(3, 2, 8, 0, 0, 18, 4),
                          ptJour(4, 3, 8, 30, 0, std::nullopt, 5), absent})
        service->addPointage(p);
    service->addPointage(ptJour(6, 1, 8, 0, 0, 17, 1));
    auto juillet = ptJour(7, 1, 9, 0, 0, 17);
    // Only the date moves to July while the arrival stays on 3 June. The June total of 6 therefore
    // shows that months are chosen by the date field.
    juillet.date = DateTime::local(2025, 7, 1);
    service->addPointage(juillet);
    svc->loadPointages();
    const auto m = svc->getStatistiquesMois(6, 2025);
    EXPECT_EQ(m.totalPointages, 6);
    EXPECT_EQ(m.totalAbsences, 1);
    EXPECT_EQ(m.totalRetards, 3) << "the two 90 s delays and 08:30";
    // The two 90 s delays are added before conversion: 180 s is 3 minutes, where truncating each
    // one first would give 2.
    EXPECT_EQ(m.totalMinutesRetard, 3 + 30);
    // Only the 9 h day exceeds 8 h, by 60 minutes.
    EXPECT_EQ(m.totalMinutesSupp, 60);
    // Two days of 6 h 58 min 30 s, one of 9 h, one of 8 h: the seconds stay.
    EXPECT_EQ(m.totalHeuresTravaillees,
              std::chrono::duration_cast<Duration>(seconds(2 * (418 * 60 + 30) + 9 * 3600 + 8 * 3600)));

    // The monthly summary takes its options: a 09:00 start sees no lateness at 08:30.
    const auto late = svc->getResumeMensuel(3, 6, 2025);
    EXPECT_EQ(late.joursPresents, 0) << "incomplete";
    auto complet = ptJour(0, 3, 8, 30, 0, 17, 10);
    svc->addPointage(complet);
    // The incomplete 08:30 record adds nothing here, or the total would be 60 minutes; the month
    // figures above do count it.
    EXPECT_EQ(svc->getResumeMensuel(3, 6, 2025).retardTotal, std::chrono::duration_cast<Duration>(minutes(30)));
    EXPECT_EQ(svc->getResumeMensuel(3, 6, 2025, {.heureDebutPrevu = 9}).retardTotal, Duration{0});

    // Mode 4 wants both break punches.
    EXPECT_EQ(svc->getResumeMensuel(1, 6, 2025).joursPresents, 3);
    // These records have no break punches, so the three days stop counting as present, yet the
    // next check shows they do not become absences.
    EXPECT_EQ(svc->getResumeMensuel(1, 6, 2025, {.modePointage = 4}).joursPresents, 0);
    EXPECT_EQ(svc->getResumeMensuel(1, 6, 2025, {.modePointage = 4}).joursAbsents, 0);

    std::vector<std::int64_t> mois, tous;
    for (const auto& p : svc->getPointagesForMonth(1, 6, 2025)) mois.push_back(p.id);
    for (const auto& p : svc->getPointagesForPersonnel(1)) tous.push_back(p.id);
    // The month list runs oldest first, the member's full list newest first.
    EXPECT_EQ(mois, (std::vector<std::int64_t>{6, 1, 2}));
    EXPECT_EQ(tous, (std::vector<std::int64_t>{7, 2, 1, 6}));
}

TEST_F(PointageServiceTest, AFailedReadIsAnEmptyListOrAnErrorForWhoAsks) {
    service->addPointage(ptJour(1, 1, 8, 0, 0, 17));
    svc->loadPointages();
    ASSERT_EQ(svc->pointages().size(), 1u);
    // The table goes while the service still holds one loaded record, which lets the two ways of
    // loading be told apart.
    db().withWriteConnection(
        [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(PointageIsar::schema().name())); });
    EXPECT_ANY_THROW(svc->loadPointagesOrThrow());
    // The throwing load leaves the earlier list in place.
    EXPECT_EQ(svc->pointages().size(), 1u);
    svc->loadPointages();
    EXPECT_TRUE(svc->pointages().empty());
    // The plain load hides the error and empties the index along with the list, so no stale record
    // is found.
    EXPECT_FALSE(svc->getPointageForDate(1, DateTime::local(2025, 6, 3)));
}

}  // namespace
}  // namespace tavrin::pointage
