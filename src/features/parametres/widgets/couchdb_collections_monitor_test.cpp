/*
 * Checks the monitor through the texts, tooltips and visibility of its labels, found by the object
 * names built from the file names. The first test goes through the whole section on a running
 * server; the others build the monitor alone with their own Sources, so that role, clock and sync
 * times can be chosen. Loads finish in the background, so numbers are compared after
 * waitForBackgroundForTests(), and a counter's tick also needs the event loop to run.
 */
#include "features/parametres/widgets/couchdb_collections_monitor.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/parametres/widgets/couchdb_section_test_fixture.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {
namespace {

class CollectionsMonitorTest : public CouchdbSectionFixture {
protected:
    // The monitor holds a plain pointer to the fixture's database service, so it is destroyed
    // before the base class takes its own parts down.
    void TearDown() override {
        monitor.reset();
        CouchdbSectionFixture::TearDown();
    }
    // The file must be one of the listed collections; an unknown name finds no label and the call
    // would dereference null.
    QString count(QWidget* w, const char* file) const {
        return w->findChild<QLabel*>(QStringLiteral("count_%1").arg(file))->text();
    }
    QString dotTip(QWidget* w, const char* file) const {
        return w->findChild<QLabel*>(QStringLiteral("dot_%1").arg(file))->toolTip();
    }

    std::unique_ptr<CouchdbCollectionsMonitor> monitor;
};

TEST_F(CollectionsMonitorTest, TheServerMachineCountsItsOwnDatabase) {
    service->addUser(users::User{.id = "user-caisse", .username = "caisse1", .email = "c1@example.fr",
                                 .passwordHash = hashPassword("secret-1"), .isActive = true});
    prepareServer();
    auto services = sectionServices();
    services.confirmClientMode = [] { return false; };
    showSection(std::move(services), 1280, 800);
    ASSERT_TRUE(server->isRunning());

    auto* m = section->monitor();
    ASSERT_FALSE(m->countsLoading());
    // 56 reads plus the two settings documents.
    EXPECT_EQ(m->counts().size(), 58u);
    std::int64_t total = 0;
    for (const auto& [file, n] : m->counts()) total += n;
    EXPECT_EQ(m->summary(), QStringLiteral("Serveur actif — %1 enregistrements au total").arg(total));
    EXPECT_EQ(count(m, "users.json"), QString::number(service->getUsers().size())) << "the number the list read gives";
    // One user was added above and each settings document counts as 1, hence 3. It is a lower
    // bound, so other records in the database do not break the test.
    EXPECT_GE(total, 3) << "our user and the two settings documents at least";
    EXPECT_EQ(count(m, "familles.json"), "0");
    EXPECT_EQ(count(m, "parametres_modules.json"), "1");
    EXPECT_EQ(dotTip(m, "articles.json"), "Watcher actif (serveur local)");
    EXPECT_EQ(m->findChild<QLabel*>("lastSync_articles.json")->text(), "—");
    EXPECT_FALSE(m->findChild<QWidget*>("groupBody_Catalogue")->isVisible()) << "groups start closed";
    QTest::mouseClick(m->findChild<QToolButton*>("group_Catalogue"), Qt::LeftButton);
    EXPECT_TRUE(m->findChild<QWidget*>("groupBody_Catalogue")->isVisible());

    // Turning server mode off follows in the words and the dots, not in the counts.
    section->toggleServerMode(false);
    ParametresSection::waitForBackgroundForTests();
    // The same total as before: a change of role redraws the words and dots from the callbacks and
    // leaves the counts as they were.
    EXPECT_EQ(m->summary(), QStringLiteral("Mode client — %1 enregistrements au total").arg(total));
    EXPECT_EQ(dotTip(m, "articles.json"), "Mode client (hors ligne)");
    if (const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        m->parentWidget()->grab().save(shots + "/settings_lan_monitor.png");
    }
}

TEST_F(CollectionsMonitorTest, AClientWithoutConnectionCountsZeroAndRefreshWaitsForTheLoad) {
    becomeClient();
    monitor = std::make_unique<CouchdbCollectionsMonitor>(CouchdbCollectionsMonitor::Sources{
        .database = service.get(), .serverRunning = [] { return false; }, .lanAnswered = [] { return false; }});
    monitor->resize(600, 900);
    monitor->show();
    EXPECT_EQ(monitor->summary(), "Mode client — Chargement...");
    EXPECT_EQ(count(monitor.get(), "articles.json"), "—");

    monitor->loadCollectionCounts();
    // The flag is set inside the call itself and cleared by the completion step, which has not run
    // yet.
    EXPECT_TRUE(monitor->countsLoading());
    EXPECT_FALSE(monitor->findChild<QToolButton*>("countsRefresh")->isVisible()) << "a spinner in its place";
    monitor->loadCollectionCounts();  // does nothing while a load runs
    ParametresSection::waitForBackgroundForTests();
    EXPECT_FALSE(monitor->countsLoading());
    // The 2 are the settings documents, entered as 1 each without a read; the reads themselves add
    // 0 here.
    EXPECT_EQ(monitor->summary(), "Mode client — 2 enregistrements au total");
    EXPECT_EQ(count(monitor.get(), "articles.json"), "0");
    EXPECT_EQ(dotTip(monitor.get(), "articles.json"), "Mode client (hors ligne)");
}

TEST_F(CollectionsMonitorTest, TheCountsAreReadAgainAtEachChangeOfTheRefreshCounter) {
    PostedValueNotifier<int> compteur{0};
    monitor = std::make_unique<CouchdbCollectionsMonitor>(CouchdbCollectionsMonitor::Sources{
        .database = service.get(), .serverRunning = [] { return true; }, .lanAnswered = [] { return false; },
        .refreshCounter = &compteur});
    monitor->show();
    monitor->loadCollectionCounts();
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(count(monitor.get(), "familles.json"), "0");

    // Records changed elsewhere: the feed's tick reads the counts again, no button pressed.
    service->addFamille(catalogue::Famille{.id = "f1", .code = "F1", .nom = "Boissons"});
    compteur.set(1);
    // Lets the posted change reach the monitor, which starts the load; the wait that follows would
    // otherwise have nothing to wait for.
    QCoreApplication::processEvents();
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(count(monitor.get(), "familles.json"), "1");

    // A tick during a load reads once more after it.
    service->addFamille(catalogue::Famille{.id = "f2", .code = "F2", .nom = "Épicerie"});
    monitor->loadCollectionCounts();
    ASSERT_TRUE(monitor->countsLoading());
    // Added while the first load runs, so that load may or may not see f3. Only the extra load
    // asked for by the tick is sure to count it.
    service->addFamille(catalogue::Famille{.id = "f3", .code = "F3", .nom = "Frais"});
    compteur.set(2);
    QCoreApplication::processEvents();
    // Two loads follow each other here, the second started by the completion of the first, so one
    // wait may end too early. The number of rounds is bounded so that a missing reload fails the
    // check below and does not hang.
    for (int i = 0; i < 5; ++i) {
        ParametresSection::waitForBackgroundForTests();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count(monitor.get(), "familles.json"), "3");
}

TEST_F(CollectionsMonitorTest, TheGroupsListFiftyEightCollectionsEachReadOnce) {
    // The set drops repeated names while n counts every entry, so 58 for both means that no
    // collection is listed twice.
    std::set<std::string> files;
    std::size_t n = 0;
    for (const auto& g : CouchdbCollectionsMonitor::groups())
        for (const auto& c : g.collections) {
            files.insert(c.fileName);
            ++n;
        }
    EXPECT_EQ(CouchdbCollectionsMonitor::groups().size(), 13u);
    EXPECT_EQ(n, 58u);
    EXPECT_EQ(files.size(), 58u);

    // No load is started: dots and sync times are already filled in by the constructor's redraw.
    monitor = std::make_unique<CouchdbCollectionsMonitor>(CouchdbCollectionsMonitor::Sources{
        .database = service.get(),
        .serverRunning = [] { return false; },
        .lanAnswered = [] { return true; },
        .lastSyncTimes = [] { return std::map<std::string, DateTime>{{"ventes.json", DateTime::utc(2026, 1, 1, 11, 58, 30)}}; },
        .now = [] { return DateTime::utc(2026, 1, 1, 12, 0, 0); }});
    EXPECT_EQ(dotTip(monitor.get(), "ventes.json"), "Synchronisé via réseau");
    // From 11:58:30 to 12:00:00 is 90 s, and 90 / 60 is cut down to 1.
    EXPECT_EQ(monitor->findChild<QLabel*>("lastSync_ventes.json")->text(), "il y a 1min");
}

}  // namespace
}  // namespace tavrin::parametres
