// The time-clock screen driven as a user would over a real database file,
// with records stored through the time-clock service, a fixed zone and clock.
#include "features/pointage/screens/pointage_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/lumo_badge.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/pointage/screens/pointage_import_screen.h"
#include "features/pointage/services/pointage_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

personnel::Personnel ptsMembre(std::int64_t id, const std::string& prenom, const std::string& nom,
                               const std::string& poste, const std::string& statut = "Actif") {
    personnel::Personnel p;
    p.id = id;
    p.nom = nom;
    p.prenom = prenom;
    p.poste = poste;
    p.email = prenom + "@site.test";
    p.statut = statut;
    return p;
}

// One record whose day and punches share the same local date. Departure is on the hour, 17:00
// unless given, and nullopt leaves it unset, as for someone who never clocked out.
Pointage ptsJour(std::int64_t who, int y, int m, int d, int h1, int m1, int s1, std::optional<int> h2 = 17) {
    Pointage p;
    p.personnelId = who;
    p.date = DateTime::local(y, m, d);
    p.heureArrivee = DateTime::local(y, m, d, h1, m1, s1);
    if (h2) p.heureDepart = DateTime::local(y, m, d, *h2, 0);
    return p;
}

class PointageScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    // The clock is set before any screen exists because a screen opens on the clock's month: here
    // March 2024, which the tests rely on when they click day 18.
    void SetUp() override {
        clock = std::make_shared<ManualClock>(DateTime::local(2024, 3, 14, 10, 0));
        Clock::setInstance(clock);
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        DatabaseServiceTest::SetUp();
        service->addPersonnel(ptsMembre(1, "Aline", "MABIALA", "Comptable"));
        service->addPersonnel(ptsMembre(2, "Bruno", "Okemba", "Caissier"));
        // The inactive member lets the tests tell lists of active staff from lists of records: her
        // records count, but her name and job are not shown.
        service->addPersonnel(ptsMembre(3, "Chantal", "Ngoma", "Caissier", "Inactif"));
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        records = std::make_unique<PointageService>(std::vector<Pointage>{}, *service);
    }
    // The screen goes first, then settle() drains its loads and deferred deletions while the
    // dispatcher and the database still exist. Resetting either earlier would leave pending work
    // with nothing to run on.
    void TearDown() override {
        screen.reset();
        settle();
        Dispatcher::setMain(nullptr);
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    // Reads the stored general settings, changes the time-clock part alone and saves the whole, so
    // the other settings survive. Call it before open(), so that the screen's load finds the new
    // values.
    void setPointageSettings(const parametres::ParametresPointage& p) {
        settings->chargerParametres();
        auto g = settings->parametresGeneraux().value_or(parametres::ParametresGeneraux{});
        g.pointage = p;
        settings->sauvegarderParametresGeneraux(g);
    }
    // One round can start work for the next: a refresh tick is posted, its delivery starts a load,
    // and the load's result is posted back. Hence several rounds rather than one.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
            // processEvents() does not reliably carry out deleteLater() requests made outside a
            // running event loop, so they are sent explicitly. Otherwise replaced widgets would
            // stay findable by name.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Shows a screen on the fixture's services instead of the process-wide ones, and waits for its
    // first load so that figures can be read straight away. A second call replaces the previous
    // screen, so references and widget pointers from the first one dangle.
    PointageScreen& open() {
        screen = std::make_unique<PointageScreen>(PointageScreenServices{
            .database = service.get(), .users = users.get(), .parametres = settings.get(), .refreshCounter = &counter});
        screen->resize(1280, 800);
        screen->show();
        ventes::LatestLoad::waitForTests();
        return *screen;
    }
    // Searches the whole tree under the current screen and gives null when nothing matches.
    // Widgets are replaced when the content is rebuilt, so look them up again after each action
    // rather than keeping the pointer.
    template <class W>
    W* find(const QString& name) const {
        return screen->findChild<W*>(name);
    }
    QString text(const char* name) const {
        auto* l = find<QLabel>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Null when the shown month has no such day, which is how the calendar test proves that day 31
    // of April is absent.
    QPushButton* day(int n) const { return find<QPushButton>(QStringLiteral("day_%1").arg(n)); }
    // Row 0 holds the weekday headings, so week one is row 1. For February 2024, which starts on a
    // Thursday, Monday to Wednesday are empty and the result is 3.
    int leadingEmpty() const {
        // Cells are laid out row by row; the empty ones before day 1 sit in row 1.
        auto* grid = find<QWidget>(QStringLiteral("calendarGrid"));
        auto* layout = qobject_cast<QGridLayout*>(grid->layout());
        int n = 0;
        for (int c = 0; c < 7; ++c) {
            // There is no null check: each of the seven columns must hold a widget, even where no
            // day falls.
            auto* w = layout->itemAtPosition(1, c)->widget();
            if (w->objectName() == QStringLiteral("emptyCell")) ++n;
        }
        return n;
    }
    int cellCount() const {
        auto* layout = qobject_cast<QGridLayout*>(find<QWidget>(QStringLiteral("calendarGrid"))->layout());
        // The seven headings share the grid with the cells and are taken off. February 2024 has 3
        // empty cells and 29 days, filled up to 35, so the layout counts 42.
        return layout->count() - 7;
    }
    // In creation order, which is the order of the list, so tests can address a row by its index.
    QList<QPushButton*> items() const { return screen->findChildren<QPushButton*>(QStringLiteral("sidebarItem")); }

    // Declared first so that the zone holds before the other members are built and until they are
    // destroyed. DateTime::local() depends on it.
    tavrin::testing::ScopedTimeZone tz{"Africa/Brazzaville"};
    std::shared_ptr<ManualClock> clock;
    InMemorySecureKeyStore secrets;
    // Keeps pointers to the preferences and to secrets, so secrets must be declared above it.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<PointageService> records;
    PostedValueNotifier<int> counter{0};
    // Declared last and so destroyed first, since it works through raw pointers to the services
    // and the counter above.
    std::unique_ptr<PointageScreen> screen;
};

TEST_F(PointageScreenTest, CalendarLaysOutWeeksFromMondayWithoutNeighbourDays) {
    auto& s = open();
    struct Case {
        int mois, annee, leading, days;
    };
    // April 2024 starts on a Monday, September 2024 on a Sunday, February 2024 has 29 days.
    for (const Case c : {Case{4, 2024, 0, 30}, Case{9, 2024, 6, 30}, Case{2, 2024, 3, 29}}) {
        // Steps one month at a time, comparing months as year * 12 + month. From March 2024
        // (24291), April is 24292 and needs one step forward; from September (24297), February
        // (24290) needs seven back.
        while (s.shownMonth() != c.mois || s.shownYear() != c.annee)
            (s.shownYear() * 12 + s.shownMonth() < c.annee * 12 + c.mois) ? s.nextMonth() : s.previousMonth();
        EXPECT_EQ(leadingEmpty(), c.leading) << c.mois;
        EXPECT_NE(day(c.days), nullptr);
        EXPECT_EQ(day(c.days + 1), nullptr);
        // Empty cells also complete the last week: September has 6 + 30 = 36 cells in use and is
        // filled up to 42.
        EXPECT_EQ(cellCount() % 7, 0) << c.mois;
    }
    EXPECT_EQ(text("pointageMonthLabel"), QStringLiteral("Février 2024"));
}

TEST_F(PointageScreenTest, WeekendRecordsCountInBarAndTableButNotOnTheCalendar) {
    records->addPointage(ptsJour(1, 2024, 3, 16, 8, 30, 0));  // Saturday, late
    records->addPointage(ptsJour(1, 2024, 3, 18, 8, 0, 0, 19));  // Monday, 2 h over
    auto absent = ptsJour(2, 2024, 3, 18, 0, 0, 0, std::nullopt);
    // The helper always sets an arrival, so it is removed here to leave an absence without any
    // punch.
    absent.heureArrivee.reset();
    absent.estAbsent = true;
    records->addPointage(absent);
    auto& s = open();
    EXPECT_EQ(text("statPointages"), QStringLiteral("3"));
    EXPECT_EQ(text("statAbsences"), QStringLiteral("1"));
    EXPECT_EQ(text("statRetards"), QStringLiteral("1"));
    EXPECT_EQ(text("statHeuresSupp"), QStringLiteral("2,0h"));
    // A disabled Saturday cannot open the panel, so its record is visible only through the month's
    // figures and the table.
    EXPECT_FALSE(day(16)->isEnabled());
    EXPECT_EQ(day(16)->findChild<QLabel*>(QStringLiteral("dayPresents")), nullptr);
    EXPECT_EQ(day(18)->findChild<QLabel*>(QStringLiteral("dayPresents"))->text(), QStringLiteral("✓ 1"));
    EXPECT_EQ(day(18)->findChild<QLabel*>(QStringLiteral("dayAbsents"))->text(), QStringLiteral("✗ 1"));
    // A weekday without records has no count label at all, rather than one showing zero.
    EXPECT_EQ(day(19)->findChild<QLabel*>(QStringLiteral("dayPresents")), nullptr);

    s.setCalendarMode(false);
    auto* table = find<QTableWidget>(QStringLiteral("pointageTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);  // the active staff only
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Aline MABIALA"));
    // Two records because the Saturday is included; the 30 minutes in column 3 come from that same
    // 08:30 arrival.
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("30min"));
    EXPECT_EQ(table->item(0, 3)->foreground().color(), QColor::fromRgba(0xFFD83B01));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(table->item(1, 2)->foreground().color(), QColor::fromRgba(0xFF7B1FA2));
}

TEST_F(PointageScreenTest, DayPanelCountsSearchesAndClosesOnReselection) {
    records->addPointage(ptsJour(1, 2024, 3, 18, 8, 0, 0));
    records->addPointage(ptsJour(2, 2024, 3, 18, 8, 10, 0));
    records->addPointage(ptsJour(3, 2024, 3, 18, 8, 0, 0));  // inactive member
    records->addPointage(ptsJour(1, 2024, 3, 19, 8, 0, 0));
    auto& s = open();
    day(20)->click();
    // Zero takes the singular, as French does; the plural appears with the 3 records of day 18.
    EXPECT_EQ(text("sidebarCount"), QStringLiteral("0 pointage"));
    EXPECT_EQ(text("sidebarEmpty"), QStringLiteral("Aucun pointage ce jour"));
    day(19)->click();
    EXPECT_EQ(text("sidebarCount"), QStringLiteral("1 pointage"));
    EXPECT_EQ(text("sidebarDay"), QStringLiteral("mar. 19 mars"));
    day(18)->click();
    EXPECT_EQ(text("sidebarCount"), QStringLiteral("3 pointages"));
    ASSERT_EQ(items().size(), 3);
    // The record of a member who is not active still counts and is listed, but without a name, and
    // its row is disabled because there is no member to open.
    EXPECT_FALSE(items()[2]->isEnabled());
    EXPECT_EQ(items()[2]->findChild<QLabel*>(QStringLiteral("sidebarName"))->text(), QStringLiteral("Inconnu"));

    // The match ignores case: the stored surname is "MABIALA". The next search, "caiss", matches
    // on the job instead of the name.
    find<QLineEdit>(QStringLiteral("sidebarSearch"))->setText(QStringLiteral("mabiala"));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0]->property("personnelId").toLongLong(), 1);
    find<QLineEdit>(QStringLiteral("sidebarSearch"))->setText(QStringLiteral("caiss"));
    ASSERT_EQ(items().size(), 1);  // the inactive cashier is hidden
    EXPECT_EQ(items()[0]->property("personnelId").toLongLong(), 2);
    find<QLineEdit>(QStringLiteral("sidebarSearch"))->setText(QStringLiteral("zzz"));
    // A search without matches has its own text, distinct from that of a day without records.
    EXPECT_EQ(text("sidebarEmpty"), QStringLiteral("Aucun résultat"));

    day(19)->click();  // another day clears the search
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("sidebarSearch"))->text(), QString());
    day(19)->click();  // the same day closes the panel
    EXPECT_FALSE(s.selectedDay().has_value());
    EXPECT_EQ(find<QWidget>(QStringLiteral("pointageSidebar")), nullptr);

    std::optional<std::int64_t> opened;
    s.onOpenDetailForTests = [&](const personnel::Personnel& p, int mois, int annee) {
        opened = p.id;
        EXPECT_EQ(mois, 3);
        EXPECT_EQ(annee, 2024);
    };
    day(18)->click();
    // Opening a member's detail also closes the panel, so the selection is already empty when the
    // user comes back.
    items()[1]->click();
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(s.selectedDay().has_value());
}

TEST_F(PointageScreenTest, ArrivalStatusFollowsTheSettings) {
    parametres::ParametresPointage s;
    s.toleranceMinutes = 5;
    struct Case {
        int h, m, sec;
        const char* statut;
    };
    // Whole minutes are compared with the tolerance of 5. 08:05:59 is 5 minutes late and passes,
    // 08:06:00 is 6 and does not. 07:54:01 is 5 min 59 s early, cut to 5 and on time; rounding
    // down would give 6 and "En avance".
    for (const Case c : {Case{8, 5, 59, "À l'heure"}, Case{8, 6, 0, "En retard"}, Case{7, 54, 1, "À l'heure"},
                         Case{7, 54, 0, "En avance"}}) {
        EXPECT_EQ(pointageStatutArrivee(ptsJour(1, 2024, 3, 18, c.h, c.m, c.sec), s), c.statut) << c.h << ":" << c.m;
    }
    auto absent = ptsJour(1, 2024, 3, 18, 8, 0, 0);
    // The absence flag wins over the punches: this record still has an arrival at 08:00.
    absent.estAbsent = true;
    EXPECT_EQ(pointageStatutArrivee(absent, s), "Absent");
    auto sansRetour = ptsJour(1, 2024, 3, 18, 8, 0, 0);
    sansRetour.heureSortiePause = DateTime::local(2024, 3, 18, 12, 0);
    EXPECT_EQ(pointageStatutArrivee(sansRetour, s), "À l'heure");
    // A break left without a return makes a record incomplete only in this mode; the same record
    // was on time just above.
    s.modePointage = 4;
    EXPECT_EQ(pointageStatutArrivee(sansRetour, s), "Incomplet");
    EXPECT_EQ(pointageStatutArrivee(ptsJour(1, 2024, 3, 18, 8, 0, 0, std::nullopt), s), "Incomplet");

    // With a 09:00 start the panel says early while the bar still counts from 08:00.
    parametres::ParametresPointage neuf;
    neuf.heureDebutPrevu = 9;
    setPointageSettings(neuf);
    records->addPointage(ptsJour(1, 2024, 3, 18, 8, 30, 0));
    open();
    EXPECT_EQ(text("statRetards"), QStringLiteral("1"));
    day(18)->click();
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0]->findChild<LumoBadge*>(QStringLiteral("sidebarStatus"))->label(), QStringLiteral("En avance"));
}

TEST_F(PointageScreenTest, ImportButtonNeedsTheSwitchAndTheRight) {
    struct Case {
        bool admin, right, importBadgeuse, shown;
    };
    // The switch is needed even by an administrator. With it on, an administrator needs no further
    // right, while another user needs "importer" on "pointage".
    for (const Case c : {Case{true, false, false, false}, Case{true, false, true, true}, Case{false, true, true, true},
                         Case{false, false, true, false}}) {
        parametres::ParametresPointage p;
        p.importBadgeuse = c.importBadgeuse;
        setPointageSettings(p);
        users::User u{.id = "u", .username = "u", .isAdmin = c.admin};
        if (c.right) u.directPermissions = users::PermissionMap{{"pointage", {"importer"}}};
        users->setCurrentUser(u);
        open();
        // isVisibleTo() asks whether the button itself is hidden, whatever the state of the
        // window. The button must exist in all four cases, as the lookup is not checked.
        EXPECT_EQ(find<QToolButton>(QStringLiteral("pointageImport"))->isVisibleTo(screen.get()), c.shown)
            << c.admin << c.right << c.importBadgeuse;
    }
}

TEST_F(PointageScreenTest, MonthWrapsBothWaysAndClosesThePanel) {
    // Set before open(), which takes its starting month from the clock.
    clock->set(DateTime::local(2024, 12, 10, 10, 0));
    auto& s = open();
    day(10)->click();
    s.nextMonth();
    EXPECT_EQ(s.shownMonth(), 1);
    EXPECT_EQ(s.shownYear(), 2025);
    EXPECT_FALSE(s.selectedDay().has_value());
    s.previousMonth();
    s.previousMonth();
    EXPECT_EQ(s.shownMonth(), 11);
    EXPECT_EQ(s.shownYear(), 2024);
    EXPECT_EQ(text("pointageMonthLabel"), QStringLiteral("Novembre 2024"));
}

TEST_F(PointageScreenTest, RefreshTickShowsAnotherMachinesRecordAndLateLoadsChangeNothing) {
    open();
    EXPECT_EQ(text("statPointages"), QStringLiteral("0"));
    // Stored through the fixture's own service object, not the screen's, so the open screen learns
    // of it only from the counter.
    records->addPointage(ptsJour(1, 2024, 3, 18, 8, 0, 0));
    counter.set(counter.value() + 1);
    settle();
    EXPECT_EQ(text("statPointages"), QStringLiteral("1"));

    screen->loadData(false);
    records->addPointage(ptsJour(2, 2024, 3, 18, 8, 0, 0));
    QPointer<QWidget> weak(screen.get());
    // The load shares ownership of the services it uses, so it can finish after the screen is
    // gone. settle() then delivers its late result, which must not touch the destroyed widgets.
    screen.reset();  // closed before the load finished
    settle();
    EXPECT_TRUE(weak.isNull());
}

TEST_F(PointageScreenTest, PanelAndViewToggleAnimateWhileTheStateChangesAtOnce) {
    auto& s = open();
    day(12)->click();
    ASSERT_NE(find<QFrame>(QStringLiteral("pointageSidebar")), nullptr);
    find<QToolButton>(QStringLiteral("sidebarClose"))->click();
    // Closed for every reader at once; only its picture slides out.
    EXPECT_FALSE(s.selectedDay().has_value());
    EXPECT_EQ(find<QFrame>(QStringLiteral("pointageSidebar")), nullptr);
    EXPECT_NE(find<QLabel>(QStringLiteral("pointageSidebarClosing")), nullptr);
    // Animations run on real time, not on the manual clock, so the test has to wait for them with
    // the event loop running.
    QTest::qWait(350);
    settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("pointageSidebarClosing")), nullptr);

    find<QPushButton>(QStringLiteral("viewTable"))->click();
    EXPECT_FALSE(s.calendarMode());
    EXPECT_NE(find<QObject>(QStringLiteral("viewToggleAnimation")), nullptr);
    QTest::qWait(300);
    // The border widths are checked once the animation has ended: the chosen button has the
    // thicker coloured border, the other the thin grey one.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("viewTable"))->styleSheet().contains(QStringLiteral("1.5px solid #006699")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("viewCalendar"))->styleSheet().contains(QStringLiteral("1px solid #e0e0e0")));
}

TEST_F(PointageScreenTest, RenamedTermsRedrawTheTitleAtOnce) {
    open();
    EXPECT_EQ(text("pointageTitle"), QStringLiteral("Pointage"));
    service->saveModuleLabels({{"pointage", {{"title", "Présences"}}}});
    AppTerminologyService::instance().initialize(*service);
    settle();
    EXPECT_EQ(text("pointageTitle"), QStringLiteral("Présences"));
    // The terminology service is a process-wide instance that outlives this fixture, so the
    // default labels are put back for the tests that follow.
    service->saveModuleLabels({});
    AppTerminologyService::instance().initialize(*service);
}

TEST_F(PointageScreenTest, OnlyTheWizardsLastButtonReloads) {
    parametres::ParametresPointage p;
    p.importBadgeuse = true;
    setPointageSettings(p);
    open();
    struct Case {
        bool backArrow;
        const char* shown;
    };
    // The second case finds both records: the reload reads what was stored
    // during either visit.
    for (const Case c : {Case{true, "0"}, Case{false, "2"}}) {
        // Each visit stores one record. The back arrow leaves the figure at 0 although member 1's
        // record exists; finishing with true reloads and shows both, hence 2.
        records->addPointage(ptsJour(c.backArrow ? 1 : 2, 2024, 3, 18, 8, 0, 0));
        std::unique_ptr<QWidget> wizard(screen->openImport());
        settle();
        auto* w = static_cast<PointageImportScreen*>(wizard.get());
        if (c.backArrow)
            w->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
        else
            w->onFinished(true);
        settle();
        EXPECT_EQ(text("statPointages"), QString::fromLatin1(c.shown)) << c.backArrow;
    }
}

}  // namespace
}  // namespace tavrin::pointage

namespace tavrin::pointage {
namespace {

// Written only when TAVRIN_SCREENSHOT_DIR names a folder, to be checked by eye.
TEST_F(PointageScreenTest, ScreenshotsForReview) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    records->addPointage(ptsJour(1, 2024, 3, 18, 8, 20, 0));
    records->addPointage(ptsJour(2, 2024, 3, 18, 7, 40, 0, 19));
    records->addPointage(ptsJour(1, 2024, 3, 19, 8, 0, 0));
    records->addPointage(ptsJour(2, 2024, 3, 20, 8, 3, 0, 16));
    auto& s = open();
    day(18)->click();
    settle();
    // save() does not create folders and its result is not checked, so the named folder must
    // already exist.
    s.grab().save(dir + QStringLiteral("/pointage_calendar.png"));
    s.setCalendarMode(false);
    settle();
    s.grab().save(dir + QStringLiteral("/pointage_table.png"));
}

}  // namespace
}  // namespace tavrin::pointage
