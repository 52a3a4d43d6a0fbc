/*
 * Checks KeychainSecureKeyStore both with a real keyring and without one. The keyring tests run
 * only when TAVRIN_TEST_KEYRING is "1". The no-bus test starts this same binary again with a
 * changed environment, in which TAVRIN_KEYSTORE_CHILD enables the child's test, then searches the
 * child's output and folders for the secret.
 */
#include "platform/plugins/secure_key_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace tavrin {
namespace {

const char* const kKeyStoreTestSecret = "s3cr3t-de-test-9f2b";

// Only the exact text "1" turns a switch on: unset, empty, "0" and "true" all give false.
bool keyStoreTestEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && std::string(v) == "1";
}

TEST(SecureKeyStore, WritesReadsOverwritesAndDeletesInTheSystemKeyring) {
    if (!keyStoreTestEnv("TAVRIN_TEST_KEYRING")) GTEST_SKIP() << "no test keyring (run through scripts/with-test-keyring.sh)";
    const std::string service = "TavrinERP-test";
    KeychainSecureKeyStore store(service);
    // The keyring outlives the process, so an entry left by an interrupted run is cleared first.
    // Removing an absent key does not make the store fall back.
    store.remove("lan_password");
    EXPECT_EQ(store.read("lan_password"), std::nullopt);

    store.write("lan_password", kKeyStoreTestSecret);
    // A refused write does not throw, and the store would then read the secret back from its own
    // memory. Only persistent() tells that case from a real keyring write.
    ASSERT_TRUE(store.persistent()) << "the keyring answered";
    EXPECT_TRUE(store.statusMessage().empty());

    // A second store has no memory of its own: it reads the keyring.
    KeychainSecureKeyStore other(service);
    EXPECT_EQ(other.read("lan_password"), kKeyStoreTestSecret);

    // Besides overwriting, the accented letter checks that non-ASCII UTF-8 comes back byte for
    // byte.
    store.write("lan_password", "nouveau mot de passe é");
    EXPECT_EQ(other.read("lan_password"), "nouveau mot de passe é");
    // An entry that was never written is a normal answer, not a keychain failure, so the store
    // must still be persistent at the end.
    EXPECT_EQ(other.read("cloud_password"), std::nullopt);

    store.remove("lan_password");
    EXPECT_EQ(other.read("lan_password"), std::nullopt);
    EXPECT_TRUE(other.persistent());
}

// Sign-in reads the cloud settings' secret on a worker after the login screen
// read its own on the main thread: the jobs of both threads must leave the
// keychain library's queue sound once the main loop runs its events.
TEST(SecureKeyStore, WorkersAndTheMainThreadShareTheKeyring) {
    if (!keyStoreTestEnv("TAVRIN_TEST_KEYRING")) GTEST_SKIP() << "no test keyring (run through scripts/with-test-keyring.sh)";
    const std::string service = "TavrinERP-test-threads";
    KeychainSecureKeyStore store(service);
    store.write("lan_password", kKeyStoreTestSecret);
    ASSERT_TRUE(store.persistent());
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> done = false;
        // Not atomic: the worker writes it, and this thread reads it only after join().
        std::optional<std::string> lu;
        std::thread worker([&] {
            lu = store.read("lan_password");
            store.write("cloud_password", "nuage-" + std::to_string(round));
            done = true;
        });
        // The worker's jobs run on this thread's loop while it waits.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The worker's read and write are queued to this thread, so events must be processed
        // before join(). Blocking here would leave the read waiting until it gave up after 25 s
        // (20000 + 5000 ms).
        while (!done && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        worker.join();
        EXPECT_EQ(lu, kKeyStoreTestSecret);
        EXPECT_EQ(store.read("cloud_password"), "nuage-" + std::to_string(round));
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions pending, so they are sent explicitly. The
        // round's finished jobs are then really destroyed before the next round uses the library's
        // queue again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    store.remove("lan_password");
    store.remove("cloud_password");
    EXPECT_TRUE(store.persistent());
}

// Runs in a child process without a session bus (see below).
TEST(SecureKeyStoreChild, KeepsTheSecretInMemoryWithoutABus) {
    if (!keyStoreTestEnv("TAVRIN_KEYSTORE_CHILD")) GTEST_SKIP() << "runs in the child process of the no-bus test";
    KeychainSecureKeyStore store("TavrinERP-test");
    store.write("lan_password", kKeyStoreTestSecret);
    EXPECT_FALSE(store.persistent());
    EXPECT_NE(store.statusMessage().find("ne seront pas mémorisés"), std::string::npos);
    EXPECT_EQ(store.read("lan_password"), kKeyStoreTestSecret) << "kept for the session";
    store.write("lan_password", "autre");
    EXPECT_EQ(store.read("lan_password"), "autre");
    store.remove("lan_password");
    EXPECT_EQ(store.read("lan_password"), std::nullopt);
    // Stored again after the removal, so that nextSession has something it could wrongly find: the
    // secret is still in this store's memory, which another instance must not share.
    store.write("lan_password", kKeyStoreTestSecret);

    KeychainSecureKeyStore nextSession("TavrinERP-test");
    EXPECT_EQ(nextSession.read("lan_password"), std::nullopt) << "nothing was remembered";
}

// Reads each regular file whole and in binary, so the needle is also found inside files that are
// not text.
bool keyStoreTestTreeContains(const std::filesystem::path& root, const std::string& needle) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find(needle) != std::string::npos) return true;
    }
    return false;
}

TEST(SecureKeyStore, WithoutASessionBusKeepsSecretsInMemoryOnly) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "home");
    std::filesystem::create_directories(dir.path() / "data");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing creates this socket, so every connection to the session bus fails. DISPLAY goes as
    // well, since D-Bus can use it to find or start a bus.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromStdString((dir.path() / "no-bus").string()));
    env.remove("DISPLAY");
    env.remove("TAVRIN_TEST_KEYRING");
    env.insert("TAVRIN_KEYSTORE_CHILD", "1");
    // Home, configuration and data all point below the temporary folder, so files written through
    // these variables fall inside the tree searched at the end.
    env.insert("HOME", QString::fromStdString((dir.path() / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.path() / "home" / ".config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir.path() / "home" / ".local" / "share").string()));
    env.insert("TAVRIN_DATA_DIR", QString::fromStdString((dir.path() / "data").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess child;
    child.setProcessEnvironment(env);
    // Error output joins standard output, so the search for the secret covers both.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SecureKeyStoreChild.*", "--gtest_color=no"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the child's test is skipped or the filter matches nothing; this
    // line proves that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains(kKeyStoreTestSecret)) << "the secret never reaches the log";
    EXPECT_FALSE(keyStoreTestTreeContains(dir.path(), kKeyStoreTestSecret)) << "the secret never reaches a file";
}

}  // namespace
}  // namespace tavrin
