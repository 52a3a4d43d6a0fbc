/*
 * Exercises the preferences store against real files, then the lookup of the application's
 * folders. The store tests work in a temporary directory and mostly open a second Preferences on
 * the same path, because a fresh object knows just what reached the disk. The folder test runs in
 * a fixture that records three environment variables beforehand and puts them back afterwards,
 * since the environment is shared by the whole test process.
 */
#include "platform/preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app_folders.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// Reads the file without going through Preferences, so a test can judge the written text itself. A
// file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string prefsTestRead(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Preferences, TypedValuesSurviveAReopen) {
    testing::TempDir dir;
    const auto file = dir.file("preferences.json");
    {
        Preferences prefs(file);
        prefs.setString("server_ip", "192.168.1.20");
        prefs.setInt("mongo_clock_offset_ms", -90000);
        prefs.setDouble("zoom", 1.25);
        prefs.setBool("client_mode", true);
        prefs.setStringList("screens", {"caisse", "stock", "é"});
        // This is 2^53 + 1, the first positive integer a double cannot hold: passing through one
        // would give back 9007199254740992.
        prefs.setInt("big", 9'007'199'254'740'993);
    }
    // The first object is already destroyed, so these values can come from the file alone.
    Preferences again(file);
    EXPECT_EQ(again.getString("server_ip"), "192.168.1.20");
    EXPECT_EQ(again.getInt("mongo_clock_offset_ms"), -90000);
    EXPECT_EQ(again.getDouble("zoom"), 1.25);
    EXPECT_EQ(again.getBool("client_mode"), true);
    EXPECT_EQ(again.getStringList("screens"), (std::vector<std::string>{"caisse", "stock", "é"}));
    EXPECT_EQ(again.getInt("big"), 9'007'199'254'740'993) << "64-bit integers are not rounded through double";
    EXPECT_EQ(again.keys().front(), "server_ip") << "keys keep their order";
}

TEST(Preferences, WrongTypesReadAsAbsent) {
    testing::TempDir dir;
    Preferences prefs(dir.file("p.json"));
    // The text looks like a number on purpose: getInt must not convert it.
    prefs.setString("s", "12");
    prefs.setDouble("d", 2.5);
    prefs.setInt("i", 7);
    EXPECT_EQ(prefs.getInt("s"), std::nullopt);
    EXPECT_EQ(prefs.getBool("s"), std::nullopt);
    EXPECT_EQ(prefs.getInt("d"), std::nullopt);
    EXPECT_EQ(prefs.getDouble("i"), 7.0);
    EXPECT_EQ(prefs.getStringList("s"), std::nullopt);
    EXPECT_EQ(prefs.getString("missing"), std::nullopt);
}

TEST(Preferences, RemoveClearAndReload) {
    testing::TempDir dir;
    const auto file = dir.file("p.json");
    Preferences prefs(file);
    prefs.setString("a", "1");
    prefs.setString("b", "2");
    EXPECT_TRUE(prefs.remove("a"));
    EXPECT_FALSE(prefs.remove("a"));
    EXPECT_FALSE(prefs.containsKey("a"));
    EXPECT_TRUE(prefs.containsKey("b"));

    // Two objects on one file do not see each other's changes. This one loads "b" and adds "c" on
    // disk, while prefs keeps its older memory until reload.
    Preferences other(file);
    other.setString("c", "3");
    EXPECT_FALSE(prefs.containsKey("c"));
    prefs.reload();
    EXPECT_EQ(prefs.getString("c"), "3");

    prefs.clear();
    EXPECT_TRUE(Preferences(file).keys().empty());
}

TEST(Preferences, WritesAtomicallyLeavingNoTemporaryFiles) {
    testing::TempDir dir;
    const auto file = dir.file("p.json");
    Preferences prefs(file);
    for (int i = 0; i < 20; ++i) prefs.setInt("n", i);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // Twenty rewrites must leave one directory entry; a forgotten temporary file would raise the
    // count.
    EXPECT_EQ(entries, 1);
    EXPECT_NE(prefsTestRead(file).find("\"n\": 19"), std::string::npos);
}

TEST(Preferences, CorruptFileReadsAsEmptyAndIsKeptAside) {
    testing::TempDir dir;
    const auto file = dir.file("preferences.json");
    // The first text is cut off in the middle of a string; the second is valid JSON but an array,
    // not an object.
    for (const char* bad : {"{\"server_ip\": \"192.", "[1, 2]"}) {
        { std::ofstream(file) << bad; }
        Preferences prefs(file);
        EXPECT_TRUE(prefs.keys().empty()) << bad;
        prefs.setString("fresh", "yes");
        EXPECT_EQ(Preferences(file).getString("fresh"), "yes");
    }
    // The second round finds the ".corrupt" name taken, so its copy gets the suffix ".1".
    EXPECT_EQ(prefsTestRead(dir.file("preferences.json.corrupt")), "{\"server_ip\": \"192.");
    EXPECT_EQ(prefsTestRead(dir.file("preferences.json.corrupt.1")), "[1, 2]") << "an earlier copy is not overwritten";
}

TEST(Preferences, BadValuesDoNotBreakLaterWrites) {
    testing::TempDir dir;
    const auto file = dir.file("p.json");
    Preferences prefs(file);
    // 0xC3 opens a two-byte UTF-8 sequence that ends here. Storing it must not throw.
    prefs.setString("bad", std::string("caf\xC3", 4));
    // JSON has no text for NaN, so this setter has to refuse it.
    EXPECT_THROW(prefs.setDouble("nan", std::nan("")), PreferencesError);
    // Each write covers the whole object, so a bad value left in memory would make this one fail
    // too.
    prefs.setString("after", "ok");
    EXPECT_EQ(Preferences(file).getString("after"), "ok");
}

TEST(Preferences, ConcurrentWritersLoseNothing) {
    testing::TempDir dir;
    const auto file = dir.file("p.json");
    Preferences prefs(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Four threads with ten distinct keys each give 40 keys; t is captured by value
            // because the loop goes on changing it.
            for (int i = 0; i < 10; ++i) prefs.setInt("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Preferences(file).keys().size(), 40u);
}

TEST(Preferences, FailedWriteThrows) {
    testing::TempDir dir;
    const auto blocker = dir.file("not_a_dir");
    { std::ofstream(blocker) << "x"; }
    // A regular file as the parent makes the write fail even for root, whom permission bits would
    // not stop.
    Preferences prefs(blocker / "p.json");
    EXPECT_THROW(prefs.setString("a", "b"), PreferencesError);
}

class AppFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"TAVRIN_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(n);
            // An unset variable is kept as nullopt, distinct from one set to an empty string, so
            // that TearDown can unset it again.
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [n, v] : saved_) {
            if (v)
                ::setenv(n.c_str(), v->c_str(), 1);
            else
                ::unsetenv(n.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each stage removes the variable that won before, so the next one in rank decides.
// TAVRIN_DATA_DIR is used as it stands, while the other two get "TavrinERP" below them.
TEST_F(AppFoldersTest, DataDirWinsOverXdgAndHome) {
    testing::TempDir dir;
    ::setenv("TAVRIN_DATA_DIR", (dir.path() / "data").c_str(), 1);
    EXPECT_EQ(documentsDirectory(), dir.path() / "data");
    EXPECT_EQ(temporaryDirectory(), dir.path() / "data" / "tmp");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "tmp"));

    ::unsetenv("TAVRIN_DATA_DIR");
    ::setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_EQ(documentsDirectory(), dir.path() / "xdg" / "TavrinERP");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "xdg" / "TavrinERP"));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    EXPECT_EQ(documentsDirectory(), dir.path() / "home" / ".local" / "share" / "TavrinERP");
    // Without TAVRIN_DATA_DIR the temporary folder moves to the system's own, away from the
    // documents.
    EXPECT_EQ(temporaryDirectory(), std::filesystem::temp_directory_path() / "TavrinERP");
}

}  // namespace
}  // namespace tavrin
