/*
 * Drives the bell and its centre with real widgets, mouse events and a service over a test
 * database, and checks both what the widgets show and what the store holds. The poll timer ticks
 * only when a test advances the manual clock. Results reach the widgets through closures that run
 * later, so the tests drain loads and queued events before they look. The fixture sets the
 * process-wide clock, dispatcher and sound and takes them back at the end; the top-bar test does
 * without it and sets its own dispatcher.
 */
#include "features/notifications/widgets/notification_bell.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/home/widgets/dashboard_topbar.h"
#include "features/home/widgets/erp_topbar.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/services/notification_test_machines.h"
#include "features/notifications/widgets/notification_center.h"
#include "features/notifications/widgets/notification_palette.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"

namespace tavrin::notifications {
namespace {

using testing::notif_lan::SiteConnection;

// One round is not enough for a chain: a tap writes the read mark, its closure may start a lookup
// as a second load, and that result again arrives through the event loop. Four rounds leave room
// for both.
void notifBellWait() {
    for (int i = 0; i < 4; ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
}

// A window at 1280 x 800 holding one bell over the machine's own
// collection, on a driven clock, the alert sound counted.
class NotifBellTest : public testing::DatabaseServiceTest {
protected:
    // The base fixture comes first because it supplies service, which the options point to. The
    // clock has to be in place before a bell is made, as the bell starts its timer on
    // Clock::instance().
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        NotificationBell::setAlertSound([this] { ++sounds; });
        notif = std::make_unique<NotificationService>(
            NotificationService::Options{.connection = &offline.connection, .database = service.get()});
        window.resize(1280, 800);
    }
    // The bell goes while the services, dispatcher and clock are still there, and the wait drains
    // loads that hold a raw pointer to notif. The sound callback captures this and the openers may
    // refer to a test's locals, so both process-wide slots are emptied.
    void TearDown() override {
        bell.reset();
        setNotificationCrmOpeners({});
        notifBellWait();
        NotificationBell::setAlertSound({});
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The window has to be shown, since isVisible is false for a child of a hidden parent. Returns
    // once the initial load has had time to be applied.
    NotificationBell& makeBell() {
        bell = std::make_unique<NotificationBell>("u1", NotificationPalette::erpBell, &window, notif.get());
        window.show();
        bell->show();
        notifBellWait();
        return *bell;
    }
    // Straight into the store, as another module would have written it.
    AppNotification stored(NotificationType type, bool read = false, DateTime at = {}) {
        // seq makes the id, title and target unique. Without a given time it also dates each
        // record a second further ahead, the third one three seconds from now, so the last one
        // stored sorts to row 0.
        AppNotification n{.id = "notif_" + std::to_string(++seq),
                          .type = type,
                          .title = "Titre " + std::to_string(seq),
                          .message = "Message",
                          .targetId = "cible_" + std::to_string(seq),
                          .userId = "u1",
                          .isRead = read,
                          .createdAt = at.microsecondsSinceEpoch() ? at : DateTime::now() + std::chrono::seconds(seq)};
        service->addNotification(n);
        return n;
    }
    void poll() {
        clock->advance(NotificationBell::kPollInterval);
        notifBellWait();
    }
    // Returns null if no centre opened, so callers assert on it before use.
    NotificationCenter* openCentre() {
        QTest::mouseClick(bell->button(), Qt::LeftButton);
        notifBellWait();
        return bell->center();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2025, 5, 6, 10, 0));
    SiteConnection offline;
    std::unique_ptr<NotificationService> notif;
    // Members die in reverse order: the bell before the window that is its parent, and notif
    // before the connection it points to. With window declared after bell, the window would delete
    // its child and the unique_ptr would delete it again.
    QWidget window;
    std::unique_ptr<NotificationBell> bell;
    int sounds = 0;
    int seq = 0;
};

// The bell deleted as it loads, as a poll runs, and with its centre open as
// a tap marks a row read: the write lands once, nothing reaches the freed
// widgets.
TEST_F(NotifBellTest, TheBellAndItsCentreDeletedMidWork) {
    stored(NotificationType::leadAssigned);
    stored(NotificationType::leadAssigned);
    // Each entry starts some work and returns without waiting for the end of it; bell.reset()
    // follows at once. The last one waits first, because the centre's list must be filled before
    // row 0 can be tapped.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"bell load", [] {}},
        {"bell mid-poll", [this] { clock->advance(NotificationBell::kPollInterval); }},
        {"centre open, a row tapped",
         [this] {
             notifBellWait();
             NotificationCenter* centre = openCentre();
             ASSERT_TRUE(centre);
             centre->tapRow(0);
         }},
    };
    for (const auto& [what, start] : cases) {
        SCOPED_TRACE(what);
        bell = std::make_unique<NotificationBell>("u1", NotificationPalette::erpBell, &window, notif.get());
        window.show();
        bell->show();
        start();
        bell.reset();
        notifBellWait();
    }
    const auto mine = notif->getNotificationsForUser("u1");
    // Two records are stored and one row is tapped, so exactly one may be read: zero would mean
    // the write was lost with its widgets.
    EXPECT_EQ(std::count_if(mine.begin(), mine.end(), [](const AppNotification& n) { return n.isRead; }), 1)
        << "the tap marked one row read";
}

// A notice of the books (an upgrade's entries, a posting kept) is read
// whole from its row: every line of it, not only the two the row shows.
TEST_F(NotifBellTest, ABooksNoticeTappedShowsItsWholeText) {
    for (const auto type : {NotificationType::livresMisANiveau, NotificationType::ecritureEnAttente}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Clears the store so that the new record is the only row and tapRow(0) cannot hit the one
        // from the previous turn.
        for (const auto& n : service->getNotifications()) service->deleteNotification(n.id);
        auto n = stored(type);
        n.message = "Les livres tenus par la version précédente ont été mis aux règles de cette version :\n- un\n- "
                    "deux\n- trois";
        service->updateNotification(n);
        makeBell();
        NotificationCenter* centre = openCentre();
        ASSERT_TRUE(centre);
        centre->tapRow(0);
        notifBellWait();
        auto* box = window.findChild<QMessageBox*>("notificationComplete");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text().toStdString(), n.message);
        EXPECT_EQ(box->windowTitle().toStdString(), n.title);
        box->close();
        // The box is deleted by a deferred event after close(); without this flush, findChild in
        // the second turn could return the first box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bell.reset();
        notifBellWait();
    }
}

TEST_F(NotifBellTest, BadgeShowsTheUnreadCount) {
    struct Case {
        int unread;
        const char* badge;
    };
    // 99 and 100 are the two sides of the cap; 0 must hide the badge and not show a zero.
    for (const Case c : {Case{0, ""}, Case{5, "5"}, Case{99, "99"}, Case{100, "99+"}}) {
        SCOPED_TRACE(c.unread);
        for (const auto& n : service->getNotifications()) service->deleteNotification(n.id);
        // A record already read sits in each case, so a count of all records would be one too
        // high.
        stored(NotificationType::ticketAssigned, /*read=*/true);
        for (int i = 0; i < c.unread; ++i) stored(NotificationType::leadAssigned);
        makeBell();
        EXPECT_EQ(bell->badgeText(), QString(c.badge));
        EXPECT_EQ(bell->findChild<QWidget*>("bellBadge")->isVisible(), c.unread > 0);
    }
}

TEST(NotifRelativeTimeTest, TruncatesEachUnit) {
    const DateTime now = DateTime::local(2025, 5, 6, 10, 0);
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Case {
        Duration ago;
        const char* text;
    };
    // The values sit near the edges of the units: 59 s is still now and 61 s a minute, while 2 h
    // 59 min stays 2 h and 6 days 23 h stays 6 days because division drops the rest. A time 30 s
    // ahead counts as now, and at a full 7 days the date takes over: 6 May less 7 days is 29
    // April.
    const Case cases[] = {
        {seconds(-30), "À l'instant"},       {seconds(59), "À l'instant"},
        {seconds(61), "1 min"},              {minutes(2), "2 mins"},
        {hours(2) + minutes(59), "2 h"},     {hours(25), "1 jour"},
        {hours(6 * 24 + 23), "6 jours"},     {hours(7 * 24), "29/04/2025"},
    };
    for (const Case& c : cases) EXPECT_EQ(notificationRelativeTime(now - c.ago, now), QString::fromUtf8(c.text));
}

TEST_F(NotifBellTest, AlertSoundForChatMessagesOnlyAtFirstLoadAndForNewOnes) {
    stored(NotificationType::newMessage);
    makeBell();
    EXPECT_EQ(sounds, 1);  // an unread chat message at the first load

    stored(NotificationType::ticketAssigned);
    poll();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(bell->unreadCount(), 2);

    // A read chat message and an unread one arrive in the same poll; the bell sounds once for the
    // batch, and the unread count goes to 3, not 4.
    stored(NotificationType::newMessage, /*read=*/true);
    stored(NotificationType::newMessage);
    poll();
    EXPECT_EQ(sounds, 2);  // once, however many
    poll();
    EXPECT_EQ(sounds, 2);

    // Back to the foreground: a silent reload.
    stored(NotificationType::newMessage);
    // The signal is emitted by hand in place of a real switch of windows. The clock does not move,
    // so the count of 4 comes without a poll.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    notifBellWait();
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(bell->unreadCount(), 4);
    poll();
    EXPECT_EQ(sounds, 2);  // the resume made it known
}

TEST_F(NotifBellTest, StreamRecountsAndTheCentreMarksAllRead) {
    makeBell();
    EXPECT_EQ(bell->badgeText(), "");
    notif->createNotification({.userId = "u1", .type = NotificationType::ticketAssigned, .title = "Nouveau ticket"});
    // One second is far short of the 10 s poll, so the badge's 2 below has to come through the
    // stream. The record for u2 must not count.
    clock->advance(std::chrono::seconds(1));
    notif->createNotification({.userId = "u1", .type = NotificationType::leadAssigned, .title = "Lead"});
    notif->createNotification({.userId = "u2", .type = NotificationType::leadAssigned, .title = "Autre"});
    notifBellWait();
    EXPECT_EQ(bell->badgeText(), "2");

    NotificationCenter* centre = openCentre();
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->loading());
    ASSERT_EQ(centre->shown().size(), 2u);
    EXPECT_EQ(centre->shown().front().title, "Lead");  // newest first
    auto* pill = centre->findChild<QLabel*>("unreadPill");
    auto* markAll = centre->findChild<QPushButton*>("markAllButton");
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), "2");
    ASSERT_TRUE(markAll->isVisible());
    QTest::mouseClick(markAll, Qt::LeftButton);
    notifBellWait();
    EXPECT_FALSE(pill->isVisible());
    EXPECT_FALSE(markAll->isVisible());
    EXPECT_EQ(service->getNotifications().size(), 3u);
    // One comparison covers both sides: the two records of u1 must be read and the one of u2 still
    // unread.
    for (const auto& n : service->getNotifications()) EXPECT_EQ(n.isRead, n.userId == "u1");

    bell->centerDialog()->reject();
    notifBellWait();
    EXPECT_EQ(bell->badgeText(), "");
}

TEST_F(NotifBellTest, EmptyCentreShowsTheEmptyState) {
    makeBell();
    NotificationCenter* centre = openCentre();
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->findChild<QWidget*>("centerEmpty")->isVisible());
    EXPECT_FALSE(centre->findChild<QPushButton*>("markAllButton")->isVisible());
}

TEST_F(NotifBellTest, TapsMarkReadCloseAndOpenWhatTheyAreAbout) {
    std::vector<std::string> openedTickets, openedLeads;
    // The lookups know one ticket and no lead, which gives the found and the missing path. The
    // callbacks hold references to the two vectors, so they are valid only while this test body
    // runs.
    setNotificationCrmOpeners({
        .findTicket = [](const std::string& id) { return id == "ticket_la"; },
        .openTicket = [&](QWidget*, const std::string& id) { openedTickets.push_back(id); },
        .findLead = [](const std::string&) { return false; },  // deleted meanwhile
        .openLead = [&](QWidget*, const std::string& id) { openedLeads.push_back(id); },
    });
    auto ticket = [&](const std::string& target) {
        auto n = stored(NotificationType::ticketAssigned);
        n.targetId = target;
        service->updateNotification(n);
        return n;
    };
    makeBell();
    auto* bar = MessageBar::of(&window);
    struct Case {
        const char* name;
        std::function<AppNotification()> make;
        const char* message;  // "" for none
        // A running total over the cases and not a count per case: the first one opens a ticket,
        // and the number must stay at 1 after that.
        std::size_t ticketsOpened;
    };
    const Case cases[] = {
        {"a ticket found", [&] { return ticket("ticket_la"); }, "", 1},
        {"a ticket missing", [&] { return ticket("ticket_parti"); }, "Ticket introuvable", 1},
        {"a deleted lead", [&] { return stored(NotificationType::leadAssigned); }, "Lead introuvable", 1},
        {"a chat message", [&] { return stored(NotificationType::newMessage); }, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's message, which would otherwise be read as this one's.
        bar->dismiss();
        const AppNotification n = c.make();
        NotificationCenter* centre = openCentre();
        ASSERT_NE(centre, nullptr);
        ASSERT_EQ(centre->shown().front().id, n.id);
        const QRect first = centre->listView()->visualRect(centre->listView()->model()->index(0, 0));
        // Press and release at the same spot reach the event filter on the viewport, which takes
        // them as a tap.
        QTest::mouseClick(centre->listView()->viewport(), Qt::LeftButton, {}, first.center());
        notifBellWait();
        EXPECT_EQ(bell->centerDialog(), nullptr);
        bool read = false;
        for (const auto& s : service->getNotifications())
            if (s.id == n.id) read = s.isRead;
        EXPECT_TRUE(read);
        EXPECT_EQ(openedTickets.size(), c.ticketsOpened);
        EXPECT_EQ(bar->isShowing() ? bar->text() : QString(), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(openedLeads.empty());
}

TEST_F(NotifBellTest, DragRightToLeftPastTheThresholdDeletes) {
    const auto keep = stored(NotificationType::ticketAssigned);
    makeBell();
    NotificationCenter* centre = openCentre();
    ASSERT_EQ(centre->shown().size(), 1u);
    QWidget* viewport = centre->listView()->viewport();
    const QRect row = centre->listView()->visualRect(centre->listView()->model()->index(0, 0));
    const QPoint start(row.right() - 10, row.center().y());
    auto drag = [&](int distance) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // The first of the five steps already moves more than 8 px (12 of 60, 60 of 300), so both
        // runs count as drags and neither can end as a tap.
        for (int step = 1; step <= 5; ++step) QTest::mouseMove(viewport, start - QPoint(distance * step / 5, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(distance, 0));
        notifBellWait();
    };
    drag(60);  // short of the threshold: stays
    EXPECT_EQ(service->getNotifications().size(), 1u);
    // A tap would have closed the centre, so this shows that the short drag was not taken for one.
    EXPECT_NE(bell->centerDialog(), nullptr);
    drag(300);
    EXPECT_TRUE(service->getNotifications().empty());
    EXPECT_TRUE(centre->shown().empty());
    EXPECT_TRUE(centre->findChild<QWidget*>("centerEmpty")->isVisible());
    (void)keep;
}

// --- in the shells' top bars ----------------------------------------------------------

TEST(NotifTopbarsTest, BothTopBarsPlaceTheBellOnlyForAUser) {
    Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
    home::ErpTopbar erp({});
    erp.setInputs({.userId = std::nullopt});
    EXPECT_EQ(erp.findChild<NotificationBell*>(), nullptr);
    erp.setInputs({.userId = std::string("user_1")});
    auto* bell = erp.findChild<NotificationBell*>();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->userId(), "user_1");
    EXPECT_EQ(bell->iconColor(), NotificationPalette::erpBell);
    erp.setInputs({.userId = std::nullopt});
    EXPECT_EQ(erp.findChild<NotificationBell*>(), nullptr);

    home::DashboardTopbar dash;
    dash.setInputs({});
    // Widgets waiting for deferred deletion are still children and findChild would return them, so
    // they are flushed before the look.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dash.findChild<NotificationBell*>(), nullptr);
    dash.setInputs({.userId = std::string("user_2")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bell = dash.findChild<NotificationBell*>();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->userId(), "user_2");
    EXPECT_EQ(bell->iconColor(), NotificationPalette::dashboardBell);
    // Lets the bells' loads finish while the dispatcher is still set.
    notifBellWait();
    Dispatcher::setMain(nullptr);
}

}  // namespace
}  // namespace tavrin::notifications
