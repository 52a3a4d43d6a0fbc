/*
 * Runs the journal against a file in a temporary directory and reads the JSON back from disk, so
 * that the checks bear on what was stored and not on the object's state. Some cases plant a file
 * first to reach the size limit and the recovery paths. The others cover the fields of an entry,
 * refused identifiers, a leftover temporary file and deletions from several threads.
 */
#include "core/services/journal_operation_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/json.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// Each test gets its own directory and journal, so no entry carries over from one test to another.
class JournalOperationServiceTest : public ::testing::Test {
protected:
    Json readJournal() const {
        std::ifstream in(dir.file(JournalOperationService::kFileName));
        std::stringstream s;
        s << in.rdbuf();
        return Json::parse(s.str());
    }
    void writeRaw(const std::string& name, const std::string& content) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the journal opens the file.
        std::ofstream(dir.file(name), std::ios::binary) << content;
    }

    // Declared before the journal because members are initialised in this order and the journal's
    // path comes from it.
    testing::TempDir dir;
    JournalOperationService journal{dir.file(JournalOperationService::kFileName)};
};

TEST_F(JournalOperationServiceTest, WritesOneEntryPerDeletionInLocalTime) {
    testing::ScopedTimeZone zone("Africa/Douala");
    // A fixed clock and a fixed zone make the stored date predictable on whatever machine runs the
    // test.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2026, 3, 4, 9, 30, 15)));
    journal.logDelete("conges", "CG-1", "u1", "Awa Sow", std::string("Congé annuel"));
    journal.logDelete("permission_groups", "PG-2", "", "");
    // Put back before the first ASSERT, which would leave the test early and let the manual clock
    // leak into the next one.
    Clock::setInstance(nullptr);

    const Json entries = readJournal();
    ASSERT_EQ(entries.size(), 2u);
    const Json& first = entries[0];
    EXPECT_EQ(first["action"], "delete");
    EXPECT_EQ(first["collection"], "conges");
    EXPECT_EQ(first["recordId"], "CG-1");
    EXPECT_EQ(first["recordNom"], "Congé annuel");
    EXPECT_EQ(first["userId"], "u1");
    EXPECT_EQ(first["userName"], "Awa Sow");
    // Douala is one hour ahead of UTC, and the text carries no zone.
    EXPECT_EQ(first["date"].get<std::string>().substr(0, 19), "2026-03-04T10:30:15");
    // A "Z" or a "+01:00" suffix would be caught here.
    EXPECT_EQ(first["date"].get<std::string>().find_first_of("Z+"), std::string::npos);
    // The text form of a UUID has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first["id"].get<std::string>().size(), 36u);

    // The second call left the record name out; the key is still written, with null as its value.
    EXPECT_TRUE(entries[1]["recordNom"].is_null());
    EXPECT_EQ(entries[1]["userId"], "system");
    EXPECT_EQ(entries[1]["userName"], "Système");
    EXPECT_NE(entries[0]["id"], entries[1]["id"]);
}

TEST_F(JournalOperationServiceTest, RefusesEmptyAndGenericIdentifiersWithoutWriting) {
    const std::string empty = "Le recordId doit être un identifiant métier non vide.";
    const std::string generic =
        "Le recordId doit être l\u2019identifiant métier de l\u2019entité concernée, pas un libellé générique.";
    const std::pair<std::string, std::string> refused[] = {
        {"", empty},
        {"   ", empty},
        {"pos_historique", generic},
        {"catalogue", generic},
        {"caisse_consulter", generic},
    };
    for (const auto& [id, message] : refused) {
        try {
            journal.logDelete("ventes", id, "u1", "Awa");
            // A non-fatal failure, so the remaining identifiers are still tried.
            ADD_FAILURE() << "accepted \"" << id << "\"";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), message) << id;
        }
    }
    // The journal file is created by the first write, so its absence shows that each refusal came
    // before any writing.
    EXPECT_FALSE(std::filesystem::exists(dir.file(JournalOperationService::kFileName)));

    // Only the bare label is generic: with spaces around it, it is an identifier.
    journal.logDelete("ventes", " pos_historique ", "u1", "Awa");
    EXPECT_EQ(readJournal()[0]["recordId"], " pos_historique ");
}

TEST_F(JournalOperationServiceTest, KeepsTheLatestTenThousandEntries) {
    Json full = Json::array();
    // Fills the journal exactly to its limit, with R0 to R9999, so that a single deletion goes
    // over it.
    for (int i = 0; i < 10000; ++i) full.push_back(Json{{"id", std::to_string(i)}, {"recordId", "R" + std::to_string(i)}});
    writeRaw(JournalOperationService::kFileName, full.dump());

    journal.logDelete("clients", "R-new", "u1", "Awa");
    const Json entries = readJournal();
    ASSERT_EQ(entries.size(), 10000u);
    // R0 was the oldest and made room for the new entry; R1 is now first.
    EXPECT_EQ(entries.front()["recordId"], "R1");
    EXPECT_EQ(entries.back()["recordId"], "R-new");
}

TEST_F(JournalOperationServiceTest, StartsAfreshFromEmptyOrUnreadableFiles) {
    // The object is valid JSON of the wrong shape, and the last text breaks off inside a string:
    // one fails the array test, the other the parse.
    for (const std::string content : {"", "{\"not\": \"an array\"}", "[{\"id\": \"cut"}) {
        writeRaw(JournalOperationService::kFileName, content);
        journal.logDelete("articles", "A1", "u1", "Awa");
        const Json entries = readJournal();
        // A single entry means the old content was replaced, not appended to.
        ASSERT_EQ(entries.size(), 1u) << content;
        EXPECT_EQ(entries[0]["recordId"], "A1");
    }
}

TEST_F(JournalOperationServiceTest, ALeftoverTemporaryFileLeavesTheJournalReadable) {
    journal.logDelete("articles", "A1", "u1", "Awa");
    // What a crash in the middle of a write leaves beside the journal.
    writeRaw(std::string(JournalOperationService::kFileName) + ".tmp-Xy12Zq", "[{\"id\": \"half");
    // The second write has to read A1 back and succeed with the stray file beside it.
    journal.logDelete("articles", "A2", "u1", "Awa");
    const Json entries = readJournal();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["recordId"], "A1");
    EXPECT_EQ(entries[1]["recordId"], "A2");
}

TEST_F(JournalOperationServiceTest, ConcurrentDeletionsLoseNoEntry) {
    // A second journal on the same file, as two services of one process would hold.
    JournalOperationService other(dir.file(JournalOperationService::kFileName));
    // Four threads of 25 deletions make 100 distinct identifiers, V0-0 to V3-24.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Even threads use one object and odd threads the other, so a lock held per object
            // would not be enough to pass.
            auto& j = t % 2 == 0 ? journal : other;
            for (int i = 0; i < kPerThread; ++i)
                j.logDelete("ventes", "V" + std::to_string(t) + "-" + std::to_string(i), "u1", "Awa");
        });
    for (auto& th : threads) th.join();

    std::set<std::string> ids;
    for (const auto& e : readJournal()) ids.insert(e["recordId"].get<std::string>());
    // Two interleaved read-and-write calls would overwrite one another's entry and leave fewer
    // than 100 identifiers.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace tavrin
