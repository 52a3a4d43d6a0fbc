// The import's writes over a real database file: merging into the day's
// record, re-importing, a refused write counted apart, a failed read
// stopping everything, the right to import, and what a table of badge
// files leaves in the file (records, their stamps and change events).
#include "features/pointage/services/pointage_import_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "database_service_fixture.h"
#include "features/pointage/screens/pointage_import_screen_test_support.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

// The badge follows from the id: member 1 carries "101" and member 4 carries "104", which is how
// the rows in these tests name their member. "999" therefore matches nobody.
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
    // Members go both into the database and into `staff`, because two readers need them:
    // traiterDonnees resolves badges from the vector, while the import reads the staff again from
    // the database. Keep the two alike when adding a member.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        for (std::int64_t id = 1; id <= 4; ++id) {
            service->addPersonnel(pioMembre(id));
            staff.push_back(pioMembre(id));
        }
    }
    // Builds the analysis by hand, without a file. The header goes in as row 0 because
    // traiterDonnees reads data from index 1, and detectColumns maps it to badge 0, date 1,
    // arrival 2, departure 3.
    std::vector<PointageImportLine> lignes(const std::vector<std::vector<std::string>>& data) {
        ImportAnalyseResult a;
        a.rows = {{"Badge", "Date", "Entrée", "Sortie"}};
        for (const auto& r : data) a.rows.push_back(r);
        a.headers = a.rows.front();
        a.mapping = PointageImportService::detectColumns(a.headers);
        return PointageImportService().traiterDonnees(a, staff);
    }
    // Sorted by id so that the tests can index the rows: a record stored beforehand comes first,
    // then the imported ones in the order they were created.
    std::vector<Pointage> stored() {
        auto all = service->getPointages();
        std::sort(all.begin(), all.end(), [](const Pointage& a, const Pointage& b) { return a.id < b.id; });
        return all;
    }

    // Expected times are written as local times, so the zone is pinned rather than taken from the
    // machine. As a fixture member it is in force before SetUp runs.
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    std::vector<personnel::Personnel> staff;
};

// Each call builds a new operation, so a second import in a test knows of the first only through
// the database.
PointageImportResultat pioImporter(IsarDatabaseService& db, const std::vector<PointageImportLine>& lines,
                                   const std::optional<users::User>& actor = pioAdmin()) {
    return PointageImportOperation(db).importer(lines, actor);
}

// Four of the six rows are valid, and two of those concern member 2 on the same day, so four
// imports leave three records: importes counts lines written, not records.
TEST_F(PointageImportOperationTest, LinesMergeIntoTheirDayAndAReimportChangesNothingMore) {
    const Pointage matin = import_screen_testing::matinStocke();
    service->addPointage(matin);
    const auto lines = lignes({{"101", "15/01/2024", "", "17:00"},
                               {"102", "15/01/2024", "8:30", "17:30"},
                               {"102", "15/01/2024", "", "18:00"},
                               {"999", "15/01/2024", "8:00", "17:00"},
                               {"", "15/01/2024", "8:00", "17:00"},
                               {"103", "16/01/2024", "9:00", "16:00"}});
    // The unknown badge and the empty badge still give lines, each carrying an error, so none of
    // the six rows disappears before the import.
    ASSERT_EQ(lines.size(), 6u);
    const auto r = pioImporter(*service, lines);
    EXPECT_EQ(r.importes, 4);
    EXPECT_EQ(r.erreurs, 0) << "invalid lines are not write errors";
    auto rows = stored();
    // An ASSERT rather than an EXPECT, because the checks below index rows[0] and rows[1].
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].heureArrivee, DateTime::local(2024, 1, 15, 8, 0)) << "kept";
    EXPECT_EQ(rows[0].heureDepart, DateTime::local(2024, 1, 15, 17, 0)) << "added";
    EXPECT_EQ(rows[0].note, "Import badgeuse");
    EXPECT_TRUE(rows[0].estModifie);
    // convertirEnPointages puts 60 in every record it builds, so 45 shows that a merge does not
    // take over the pause of the imported line.
    EXPECT_EQ(rows[0].pauseMinutes, 45);
    EXPECT_EQ(rows[1].personnelId, 2);
    EXPECT_EQ(rows[1].heureArrivee, DateTime::local(2024, 1, 15, 8, 30));
    EXPECT_EQ(rows[1].heureDepart, DateTime::local(2024, 1, 15, 18, 0)) << "the second row merged into the first";

    pioImporter(*service, lines);
    const auto again = stored();
    ASSERT_EQ(again.size(), 3u) << "the same file imported twice leaves the same rows";
    // Only times are compared. A merge also marks its record modified, so member 3's record, new
    // in the first import, does not stay identical in the second.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].heureArrivee, rows[i].heureArrivee);
        EXPECT_EQ(again[i].heureDepart, rows[i].heureDepart);
    }
}

TEST_F(PointageImportOperationTest, ARefusedWriteCountsAsAnErrorAndTheOthersStay) {
    const std::string table = quoteIdentifier(PointageIsar::schema().name());
    // The trigger makes SQLite itself refuse member 2. RAISE(ABORT) undoes the current statement
    // but leaves the transaction open, which lets the import go back to its savepoint and carry
    // on.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_pointage BEFORE INSERT ON " + table +
               " WHEN NEW.personnelId = 2 BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    // The refused member sits between the two others, so finding member 3 stored proves that
    // writing goes on past a refusal.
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
    // Counting by collection keeps events about anything other than attendance records out of the
    // total.
    for (const auto& e : service->getPendingSyncEvents()) events += e.collection == "pointages" ? 1 : 0;
    EXPECT_EQ(events, 2);
}

TEST_F(PointageImportOperationTest, NothingIsWrittenWithoutTheRightOrAfterAFailedRead) {
    const auto lines = lignes({{"101", "15/01/2024", "8:00", "17:00"}});
    // This actor may consult the module but not import: holding some permission of "pointage" is
    // not enough.
    users::User agent;
    agent.id = "agent";
    agent.directPermissions.set("pointage", {"consulter_pointages"});
    EXPECT_THROW(pioImporter(*service, lines, agent), PointageImportRefuse);
    EXPECT_THROW(pioImporter(*service, lines, std::nullopt), PointageImportRefuse);
    EXPECT_TRUE(stored().empty());
    agent.directPermissions.set("pointage", {"importer"});
    EXPECT_EQ(pioImporter(*service, lines, agent).importes, 1);

    // Without its table the staff cannot be read, which must stop the import before its first
    // write. The actor here is the default administrator, so the exception cannot come from the
    // right check.
    db().withWriteConnection(
        [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(PersonnelIsar::schema().name())); });
    // Parsing still works at this point, since lignes resolves badges from the `staff` vector and
    // not from the dropped table.
    const auto more = lignes({{"102", "16/01/2024", "8:00", "17:00"}});
    EXPECT_THROW(pioImporter(*service, more), PointageImportRefuse);
    EXPECT_EQ(stored().size(), 1u);
}

// "member dd/mm HH:MM-HH:MM note [modified]" of a stored record.
std::string pioDecrire(const Pointage& p) {
    // A missing time prints as "--", so an arrival at 8:00 with no departure reads "08:00---": the
    // separator followed by the two dashes.
    auto heure = [](const std::optional<DateTime>& t) {
        if (!t) return std::string("--");
        // "HH:MM" takes six bytes with its terminator. The % 100 keeps each number within two
        // digits, so eight bytes suffice.
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", t->hour() % 100, t->minute() % 100);
        return std::string(text);
    };
    char jour[8];
    std::snprintf(jour, sizeof jour, "%02d/%02d", p.date.day() % 100, p.date.month() % 100);
    // The space before the note is written even when there is no note, hence the trailing space in
    // the expected "1 15/01 08:00--- ".
    return std::to_string(p.personnelId) + " " + jour + " " + heure(p.heureArrivee) + "-" + heure(p.heureDepart) + " " +
           p.note.value_or("") + (p.estModifie ? " *" : "");
}

// `contient` and `evenements` may name just some of the records; the two counts, `stockes` and
// `nombreEvenements`, catch anything extra.
struct PioFichier {
    const char* nom;
    std::string texte;  // the file, header row first
    int fois;           // imported that many times; the last import is checked
    std::int64_t importes;
    std::size_t stockes;                                    // records stored after it
    std::vector<std::string> contient;                      // among them
    std::map<std::string, std::string> evenements;          // the last import's events by "member dd/mm"
    std::size_t nombreEvenements;                           // all of the last import's events
};

std::string pioGrandFichier() {
    // Two members over 150 days (more than one lot), then the first day of
    // member 2 again: it merges into the record the first lot made.
    std::string t = "Badge;Date;Entrée;Sortie\n";
    // 150 days for two members make 300 rows, and the closing row makes 301. With lots of 250 the
    // second lot holds 51, the closing row among them, so its merge must find a record written by
    // the first lot.
    for (int d = 0; d < 150; ++d) {
        // Days past the end of February roll into the following months: d = 149 asks for 1 + 149 =
        // 150 February, which in 2024 (29 + 31 + 30 + 31 days before June) is 29 June.
        const DateTime day = DateTime::local(2024, 2, 1 + d);
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", day.day() % 100, day.month() % 100, day.year() % 10000);
        t += std::string("102;") + date + ";08:00;16:00\n";
        t += std::string("103;") + date + ";09:00;17:00\n";
    }
    return t + "102;01/02/2024;;19:00\n";
}

TEST_F(PointageImportOperationTest, EachFileLeavesItsRecordsStampsAndEvents) {
    // In "doublons", three lines touch two records: member 1's stored day is updated, member 2's
    // is inserted then updated, giving three events. "réimport" runs the same rows twice, and its
    // second pass finds both records, so even unchanged lines are written again as updates.
    const std::vector<PioFichier> fichiers = {
        {"plusieurs employés", "Badge;Date;Entrée;Sortie\n102;15/01/2024;08:30;17:30\n103;15/01/2024;09:00;16:00\n"
                               "104;16/01/2024;07:45;15:15\n",
         1, 3, 4,
         {"1 15/01 08:00--- ", "2 15/01 08:30-17:30 Import badgeuse", "3 15/01 09:00-16:00 Import badgeuse",
          "4 16/01 07:45-15:15 Import badgeuse"},
         {{"2 15/01", "insert"}, {"3 15/01", "insert"}, {"4 16/01", "insert"}}, 3},
        {"doublons", "Badge;Date;Entrée;Sortie\n101;15/01/2024;;17:00\n102;15/01/2024;08:30;17:30\n"
                     "102;15/01/2024;;18:00\n",
         1, 3, 2, {"1 15/01 08:00-17:00 Import badgeuse *", "2 15/01 08:30-18:00 Import badgeuse *"},
         {{"1 15/01", "update"}, {"2 15/01", "insert update"}}, 3},
        {"lignes invalides", "Badge;Date;Entrée;Sortie\n999;15/01/2024;08:00;17:00\n;15/01/2024;08:00;17:00\n"
                             "103;16/01/2024;09:00;16:00\n",
         1, 1, 2, {"3 16/01 09:00-16:00 Import badgeuse"}, {{"3 16/01", "insert"}}, 1},
        {"réimport", "Badge;Date;Entrée;Sortie\n101;15/01/2024;;17:00\n102;15/01/2024;08:30;17:30\n"
                     "102;15/01/2024;;18:00\n",
         2, 3, 2, {"1 15/01 08:00-17:00 Import badgeuse *", "2 15/01 08:30-18:00 Import badgeuse *"},
         {{"1 15/01", "update"}, {"2 15/01", "update update"}}, 3},
        {"plus d'un lot", pioGrandFichier(), 1, 301, 301,
         {"2 01/02 08:00-19:00 Import badgeuse *", "3 01/02 09:00-17:00 Import badgeuse",
          "2 29/06 08:00-16:00 Import badgeuse"},
         {{"2 01/02", "insert update"}, {"3 01/02", "insert"}}, 301},
    };
    const std::string table = quoteIdentifier(PointageIsar::schema().name());
    for (const auto& f : fichiers) {
        SCOPED_TRACE(f.nom);
        // Each file meets the same stored day: member 1 came at 8:00.
        db().withWriteConnection([&](SqliteConnection& c) { c.exec("DELETE FROM " + table); });
        Pointage matin;
        matin.id = 1;
        matin.personnelId = 1;
        matin.date = DateTime::local(2024, 1, 15);
        matin.heureArrivee = DateTime::local(2024, 1, 15, 8, 0);
        service->addPointage(matin);
        const auto path = dir.file("badges.csv");
        // Binary mode keeps the line ends as written in the table. The stream is a temporary,
        // closed at the end of this statement and so before the file is read back.
        std::ofstream(path, std::ios::binary) << f.texte;
        const auto analyse = PointageImportService().analyserFichier(path.string());
        ASSERT_TRUE(analyse.isValid) << analyse.error.value_or("");
        const auto lines = PointageImportService().traiterDonnees(analyse, staff);

        // Refilled before every import, so after the loop it holds the versions as they stood just
        // before the last one. A record with no stamp counts as version 0.
        std::map<std::int64_t, std::int64_t> versionsAvant;
        PointageImportResultat r;
        std::int64_t dernierEvenement = 0;
        for (int i = 0; i < f.fois; ++i) {
            for (const auto& row : db().collection<PointageIsar>().query().findAll())
                versionsAvant[row.businessId] =
                    service->rowStamps(PointageIsar::schema(), row.id).value_or(IsarDatabaseService::RowStamps{}).version.value_or(0);
            // Events up to this id precede the last import, including the one from storing the
            // morning record.
            for (const auto& e : events()) dernierEvenement = std::max(dernierEvenement, e.id);
            r = pioImporter(*service, lines);
        }
        EXPECT_EQ(r.importes, f.importes);
        EXPECT_EQ(r.erreurs, 0);

        const auto rows = stored();
        EXPECT_EQ(rows.size(), f.stockes);
        std::map<std::int64_t, Pointage> parId;
        std::vector<std::string> decrits;
        for (const auto& p : rows) {
            parId[p.id] = p;
            decrits.push_back(pioDecrire(p));
        }
        for (const auto& attendu : f.contient)
            EXPECT_NE(std::find(decrits.begin(), decrits.end(), attendu), decrits.end()) << attendu;

        // The last import's events, in the order written: their operations by
        // record, and the last one of a record carries it as stored.
        std::map<std::int64_t, std::string> ops;
        std::map<std::int64_t, std::string> derniere;
        std::size_t nombre = 0;
        auto pending = events();
        std::sort(pending.begin(), pending.end(), [](const SyncEvent& a, const SyncEvent& b) { return a.id < b.id; });
        for (const auto& e : pending) {
            if (e.id <= dernierEvenement || e.collection != "pointages") continue;
            ++nombre;
            const std::int64_t id = std::stoll(e.documentId);
            // Operations are joined by spaces in event order, so a record made and then merged in
            // one import reads "insert update".
            ops[id] += (ops[id].empty() ? "" : " ") + e.operation;
            derniere[id] = e.payload;
        }
        EXPECT_EQ(nombre, f.nombreEvenements);
        // The record is found by the start of its description. The added space makes the match end
        // exactly after the month.
        for (const auto& [jour, attendu] : f.evenements) {
            std::string trouve;
            for (const auto& [id, p] : parId)
                if (pioDecrire(p).rfind(jour + " ", 0) == 0) trouve = ops[id];
            EXPECT_EQ(trouve, attendu) << jour;
        }
        // Only the last payload per record is compared, since an earlier event of a merged record
        // describes a state that is no longer stored.
        for (const auto& [id, payload] : derniere) {
            ASSERT_TRUE(parId.count(id)) << "an event of a record not stored: " << id;
            EXPECT_EQ(json::dumpCompact(parId[id].toJson()), payload) << "record " << id;
        }

        // Every record written by the last import has a stamp whose version
        // moved; the stored day it did not touch keeps its own.
        for (const auto& row : db().collection<PointageIsar>().query().findAll()) {
            const auto stamps = service->rowStamps(PointageIsar::schema(), row.id);
            ASSERT_TRUE(stamps && stamps->version && stamps->changedAt) << "record " << row.businessId;
            // A record created by the last import has no earlier version, so the map gives 0 and
            // any positive version passes.
            if (ops.count(row.businessId))
                EXPECT_GT(*stamps->version, versionsAvant[row.businessId]) << "record " << row.businessId;
            else
                EXPECT_EQ(*stamps->version, versionsAvant[row.businessId]) << "record " << row.businessId;
        }
    }
}

}  // namespace
}  // namespace tavrin::pointage
