// The import's writes over a real database file: merging into the day's
// record, re-importing, a refused write counted apart, a failed read
// stopping everything, and the right to import.
#include "features/pointage/services/pointage_import_operation.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "database_service_fixture.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

personnel::Personnel pioMembre(std::int64_t id) {
    personnel::Personnel p;
    p.id = id;
    p.nom = "N";
    p.prenom = "P";
    p.email = "n@site.test";
    p.statut = "Actif";
    p.codeBarre = std::to_string(100 + id);
    return p;
}

users::User pioAdmin() {
    users::User u;
    u.id = "boss";
    u.isAdmin = true;
    return u;
}

class PointageImportOperationTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        for (std::int64_t id = 1; id <= 4; ++id) {
            service->addPersonnel(pioMembre(id));
            staff.push_back(pioMembre(id));
        }
    }
    std::vector<PointageImportLine> lignes(const std::vector<std::vector<std::string>>& data) {
        ImportAnalyseResult a;
        a.rows = {{"Badge", "Date", "Entrée", "Sortie"}};
        for (const auto& r : data) a.rows.push_back(r);
        a.headers = a.rows.front();
        a.mapping = PointageImportService::detectColumns(a.headers);
        return PointageImportService().traiterDonnees(a, staff);
    }
    std::vector<Pointage> stored() {
        auto all = service->getPointages();
        std::sort(all.begin(), all.end(), [](const Pointage& a, const Pointage& b) { return a.id < b.id; });
        return all;
    }

    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    std::vector<personnel::Personnel> staff;
};

PointageImportResultat pioImporter(IsarDatabaseService& db, const std::vector<PointageImportLine>& lines,
                                   const std::optional<users::User>& actor = pioAdmin()) {
    return PointageImportOperation(db).importer(lines, actor);
}

TEST_F(PointageImportOperationTest, LinesMergeIntoTheirDayAndAReimportChangesNothingMore) {
    Pointage matin;
    matin.id = 1;
    matin.personnelId = 1;
    matin.date = DateTime::local(2024, 1, 15);
    matin.heureArrivee = DateTime::local(2024, 1, 15, 8, 0);
    matin.pauseMinutes = 45;
    service->addPointage(matin);
    const auto lines = lignes({{"101", "15/01/2024", "", "17:00"},
                               {"102", "15/01/2024", "8:30", "17:30"},
                               {"102", "15/01/2024", "", "18:00"},
                               {"999", "15/01/2024", "8:00", "17:00"},
                               {"", "15/01/2024", "8:00", "17:00"},
                               {"103", "16/01/2024", "9:00", "16:00"}});
    ASSERT_EQ(lines.size(), 6u);
    const auto r = pioImporter(*service, lines);
    EXPECT_EQ(r.importes, 4);
    EXPECT_EQ(r.erreurs, 0) << "invalid lines are not write errors";
    auto rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].heureArrivee, DateTime::local(2024, 1, 15, 8, 0)) << "kept";
    EXPECT_EQ(rows[0].heureDepart, DateTime::local(2024, 1, 15, 17, 0)) << "added";
    EXPECT_EQ(rows[0].note, "Import badgeuse");
    EXPECT_TRUE(rows[0].estModifie);
    EXPECT_EQ(rows[0].pauseMinutes, 45);
    EXPECT_EQ(rows[1].personnelId, 2);
    EXPECT_EQ(rows[1].heureArrivee, DateTime::local(2024, 1, 15, 8, 30));
    EXPECT_EQ(rows[1].heureDepart, DateTime::local(2024, 1, 15, 18, 0)) << "the second row merged into the first";

    pioImporter(*service, lines);
    const auto again = stored();
    ASSERT_EQ(again.size(), 3u) << "the same file imported twice leaves the same rows";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].heureArrivee, rows[i].heureArrivee);
        EXPECT_EQ(again[i].heureDepart, rows[i].heureDepart);
    }
}

TEST_F(PointageImportOperationTest, ARefusedWriteCountsAsAnErrorAndTheOthersStay) {
    const std::string table = quoteIdentifier(PointageIsar::schema().name());
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_pointage BEFORE INSERT ON " + table +
               " WHEN NEW.personnelId = 2 BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    const auto r = pioImporter(*service, lignes({{"101", "15/01/2024", "8:00", "17:00"},
                                                 {"102", "15/01/2024", "8:00", "17:00"},
                                                 {"103", "15/01/2024", "8:00", "17:00"}}));
    EXPECT_EQ(r.importes, 2);
    EXPECT_EQ(r.erreurs, 1);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].personnelId, 1);
    EXPECT_EQ(rows[1].personnelId, 3);
    // The lot was first tried whole, then again record by record: the
    // records kept have one change event each, the refused one none.
    int events = 0;
    for (const auto& e : service->getPendingSyncEvents()) events += e.collection == "pointages" ? 1 : 0;
    EXPECT_EQ(events, 2);
}

TEST_F(PointageImportOperationTest, NothingIsWrittenWithoutTheRightOrAfterAFailedRead) {
    const auto lines = lignes({{"101", "15/01/2024", "8:00", "17:00"}});
    users::User agent;
    agent.id = "agent";
    agent.directPermissions.set("pointage", {"consulter_pointages"});
    EXPECT_THROW(pioImporter(*service, lines, agent), PointageImportRefuse);
    EXPECT_THROW(pioImporter(*service, lines, std::nullopt), PointageImportRefuse);
    EXPECT_TRUE(stored().empty());
    agent.directPermissions.set("pointage", {"importer"});
    EXPECT_EQ(pioImporter(*service, lines, agent).importes, 1);

    db().withWriteConnection(
        [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(PersonnelIsar::schema().name())); });
    const auto more = lignes({{"102", "16/01/2024", "8:00", "17:00"}});
    EXPECT_THROW(pioImporter(*service, more), PointageImportRefuse);
    EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
}  // namespace tavrin::pointage
