/*
 * Checks the monitor cards first as plain text functions, then alive on the fixture's
 * synchronisation service, then inside the section that hosts them. The live tests drive the
 * service through connect() or its notifiers and read the result back from child widgets found by
 * object name, so renaming such an object breaks them. The fixture owns the widgets and takes them
 * down before the service they refer to.
 */
#include "features/parametres/widgets/mongodb_monitor_cards.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "cloud_sync_fixture.h"
#include "core/theme/app_theme.h"
#include "features/parametres/screens/sync_conflicts_screen.h"
#include "features/parametres/widgets/mongodb_section.h"

namespace tavrin::parametres {
namespace {

using namespace std::chrono_literals;

class MongodbMonitorCardsTest : public testing::CloudSyncTest {
protected:
    // The widgets refer to the service, so they go first. Work already started in the background
    // may still use its raw pointer, hence the wait before the base class takes its own objects
    // down.
    void TearDown() override {
        cards.reset();
        section.reset();
        ParametresSection::waitForBackgroundForTests();
        CloudSyncTest::TearDown();
    }
    MongodbMonitorCards& open() {
        cards = std::make_unique<MongodbMonitorCards>(*sync, "SQLite local", [this] { ++conflictsOpened; });
        cards->resize(900, 1600);
        cards->show();
        return *cards;
    }
    // The name must belong to an existing label: findChild() gives null otherwise, and this
    // dereferences it.
    QString text(const char* name) const { return cards->findChild<QLabel*>(name)->text(); }

    std::unique_ptr<MongodbMonitorCards> cards;
    std::unique_ptr<MongodbSection> section;
    int conflictsOpened = 0;
};

TEST_F(MongodbMonitorCardsTest, RelativeTimesAndConflictTitles) {
    const DateTime now = DateTime::utc(2026, 3, 2, 12, 0, 0);
    EXPECT_EQ(MongodbMonitorCards::relativeTime(std::nullopt, now), "Jamais");
    EXPECT_EQ(MongodbMonitorCards::relativeTime(now.subtract(59s), now), "Il y a 59s");
    // Whole units, cut and not rounded: 90 s is 1.5 min and reads 1min.
    EXPECT_EQ(MongodbMonitorCards::relativeTime(now.subtract(90s), now), "Il y a 1min");
    EXPECT_EQ(MongodbMonitorCards::relativeTime(now.subtract(23h), now), "Il y a 23h");
    // At 25 h the text is a date instead of a delay: 2 March 12:00 minus 25 h is 1 March 11:00.
    EXPECT_EQ(MongodbMonitorCards::relativeTime(now.subtract(25h), now), "01/03 11:00") << "shown as stored, UTC";

    EXPECT_EQ(MongodbMonitorCards::conflictTitle(0), "Aucun conflit de synchronisation");
    EXPECT_EQ(MongodbMonitorCards::conflictTitle(1), "1 conflit détecté");
    EXPECT_EQ(MongodbMonitorCards::conflictTitle(2), "2 conflits détectés");
    EXPECT_EQ(MongodbMonitorCards::conflictBadge(99), "99");
    EXPECT_EQ(MongodbMonitorCards::conflictBadge(100), "99+");
    EXPECT_EQ(MongodbMonitorCards::watchedCollections().size(), 64u);
}

TEST_F(MongodbMonitorCardsTest, TheCardsFollowARealSynchronisation) {
    service->addFamille({.id = "fam-1", .nom = "Boissons"});
    auto& c = open();
    EXPECT_FALSE(c.findChild<QWidget*>("pushesCard")->isVisible()) << "no push in progress";
    EXPECT_TRUE(c.findChild<QLabel*>("noActivity")->isVisible());
    EXPECT_EQ(text("conflictTitle"), "Aucun conflit de synchronisation");
    EXPECT_EQ(text("debug_2"), "0 event(s)");
    // Text precedes the time in this label, so only its end is compared; the bare time is in the
    // "relative" property read below.
    EXPECT_TRUE(text("watcherTime_familles").endsWith("Jamais"));

    connect();
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.findChild<QLabel*>("noActivity")->isVisible());
    EXPECT_TRUE(text("logText").contains("Connecté · polling")) << text("logText").toStdString();
    EXPECT_EQ(c.findChild<QLabel*>("watcherTime_familles")->property("relative").toString(), "Il y a 0s");
    clock->advance(90s);
    // The notification makes the card compute its times again after the clock step: 90 s later, 0s
    // has become 1min.
    sync->watcherActivityNotifier.notify();
    EXPECT_EQ(c.findChild<QLabel*>("watcherTime_familles")->property("relative").toString(), "Il y a 1min");
    EXPECT_EQ(c.findChild<QLabel*>("watcherTime_articles")->property("relative").toString(), "Jamais");

    QTest::mouseClick(c.findChild<QPushButton*>("logsClear"), Qt::LeftButton);
    EXPECT_TRUE(sync->logsNotifier.value().empty());
    EXPECT_TRUE(c.findChild<QLabel*>("noActivity")->isVisible());

    sync->conflictCountNotifier.set(100);
    EXPECT_EQ(text("conflictTitle"), "100 conflits détectés");
    EXPECT_EQ(text("conflictBadge"), "99+");
    // Rounded to the nearest percent: 0.426 is 42.6 and reads 43%, where cutting would give 42%.
    sync->pullProgressNotifier.set(0.426);
    EXPECT_EQ(text("pullPercent"), "43%");
    // The chip shows the time since the start of the push, so an exact 250ms needs a time that
    // stands still until the redraw.
    sync->currentOpsNotifier.set({{"articles", DateTime::nowUtc().subtract(250ms)}});
    EXPECT_TRUE(c.findChild<QWidget*>("pushesCard")->isVisible());
    EXPECT_EQ(text("pushesTitle"), "Push en cours (1 collection)");
    EXPECT_TRUE(c.findChild<QLabel*>("pushChip")->text().contains("(250ms)"));
    QTest::mouseClick(c.findChild<QPushButton*>("conflictsVoir"), Qt::LeftButton);
    EXPECT_EQ(conflictsOpened, 1);
    if (const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        qApp->setStyleSheet(AppTheme::styleSheet());
        QTest::qWait(50);
        c.grab().save(shots + "/settings_cloud_monitor.png");
    }
    sync->stop().get();
}

TEST_F(MongodbMonitorCardsTest, VoirOpensTheConflictViewerFromTheSection) {
    section = std::make_unique<MongodbSection>(MongodbSection::Services{
        .sync = sync.get(), .preferences = &prefs, .secureStore = &secure,
        .confirm = [](const QString&, const QString&) { return true; }});
    section->resize(1280, 800);
    section->show();
    ParametresSection::waitForBackgroundForTests();
    QTest::mouseClick(section->findChild<QPushButton*>("conflictsVoir"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    SyncConflictsScreen* viewer = nullptr;
    // The section has no parent here, so the viewer opens as its own window and is found among the
    // top-level widgets.
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<SyncConflictsScreen*>(w)) viewer = v;
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->findChild<QWidget*>("emptyState")->isVisible()) << "this system records no conflict";
    if (const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        qApp->setStyleSheet(AppTheme::styleSheet());
        QTest::qWait(50);
        section->grab().save(shots + "/settings_mongodb.png");
        viewer->grab().save(shots + "/sync_conflicts_empty.png");
    }
    // Closing also deletes the viewer, so the pointer must not be used after this.
    viewer->close();
}

}  // namespace
}  // namespace tavrin::parametres
