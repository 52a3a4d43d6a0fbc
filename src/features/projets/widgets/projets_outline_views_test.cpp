// The outline views drawn from fixed inputs: the sheet's cells and rows, the
// to-do list's due days and rings, and the chart's range, positions, month
// bands and bars, also across the changes to and from summer time.
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "features/projets/widgets/gantt_widget.h"
#include "features/projets/widgets/project_task_sheet.h"
#include "features/projets/widgets/tache_list_todoist.h"
#include "scoped_time_zone.h"

namespace tavrin::projets {
namespace {

// A task with the fields the views need and no dates, so each test adds only what it checks.
Tache povTache(const std::string& id, const std::string& nom) {
    Tache t;
    t.id = id;
    t.projetId = "p";
    t.nom = nom;
    t.statutId = "statut_todo";
    return t;
}

// Checks the sheet in two ways: the cell texts and row colours through the functions that
// paintEvent uses, then the callbacks through real clicks on the viewport.
TEST(ProjetsOutlineViews, SheetCellsRowsAndTheArrowToggle) {
    Tache parent = povTache("tache_aaaaaaaaaaaa", "Gros oeuvre");
    parent.estJalon = true;
    Tache jour = povTache("tache_bbbbbbbbbbbb", "Dalle");
    jour.dateDebut = DateTime::local(2025, 3, 5);
    jour.dateFin = DateTime::local(2025, 3, 5);
    // 75.5 percent, to show that the cell cuts down to 75 and does not round to 76.
    jour.pourcentageAcheve = 0.755;
    // Only id 1 is in the staff list below, so 12 has to appear as "#12".
    jour.assigneIds = {1, 12};
    jour.predecesseurIds = {"x", "y"};
    jour.parentId = parent.id;
    ProjetOutlineView o;
    o.tasks = {parent, jour};
    o.levels = {{parent.id, 0}, {jour.id, 1}};
    o.subTasks[parent.id] = {jour};
    o.staff = {{1, "Awa Ndiaye"}};
    ProjectTaskSheet sheet;
    sheet.resize(500, 400);
    sheet.setOutline(o);
    // Without dates the duration is 0, while a task that starts and ends on the same day lasts 1.
    EXPECT_EQ(sheet.cellText(0, 3), "0 j");
    EXPECT_EQ(sheet.cellText(0, 4), "");
    EXPECT_EQ(sheet.cellText(1, 3), "1 j");
    EXPECT_EQ(sheet.cellText(1, 4), "05/03/25");
    EXPECT_EQ(sheet.cellText(1, 6), "x,y");
    EXPECT_EQ(sheet.cellText(1, 7), "Awa Ndiaye, #12");
    EXPECT_EQ(sheet.cellText(1, 8), "75%");
    EXPECT_EQ(sheet.cellText(1, 1), "2");
    EXPECT_EQ(sheet.cellText(0, 0), QString::number(projetsShortId(parent.id)));
    EXPECT_EQ(projetsShortId(parent.id), projetsShortId(std::string("tache_aaaaaaaaaaaa"))) << "stable across runs";
    // No selection is set, so the stripes are what shows.
    EXPECT_EQ(sheet.rowColour(0), QColor(0xF9, 0xF9, 0xF9)) << "row 1 takes the alternate colour";
    EXPECT_EQ(sheet.rowColour(1), QColor(Qt::white));

    std::string toggled;
    sheet.onToggle = [&](const Tache& t) { toggled = t.id; };
    std::string chosen;
    sheet.onSelect = [&](const Tache& t) { chosen = t.id; };
    // Nothing is scrolled, so the arrow's centre lies in the first row, whose task has a child in
    // subTasks; the press must toggle.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, sheet.arrowRect(0).center());
    EXPECT_EQ(toggled, parent.id);
    // y = 40 + 32 + 5 = 77 falls in the second row. Its task has no children, so the press
    // selects.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, QPoint(300, ProjectTaskSheet::kHeader + ProjectTaskSheet::kRow + 5));
    EXPECT_EQ(chosen, jour.id);
}

// The due functions take today as an argument, which keeps the results independent of the day the
// test runs.
TEST(ProjetsOutlineViews, DueDaysAndRings) {
    const QDate today(2025, 3, 10);
    EXPECT_EQ(TacheListTodoist::dueText(DateTime::local(2025, 3, 10, 15), today), "Aujourd'hui");
    // Day and month come without leading zeros here, unlike in the sheet's dates.
    EXPECT_EQ(TacheListTodoist::dueText(DateTime::local(2025, 3, 5), today), "5/3");
    // Only the day counts: 23:00 today is still orange, and 23:59 the day before is already red.
    EXPECT_EQ(TacheListTodoist::dueColour(DateTime::local(2025, 3, 10, 23), today), QColor(0xFF, 0x98, 0x00));
    EXPECT_EQ(TacheListTodoist::dueColour(DateTime::local(2025, 3, 9, 23, 59), today), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(TacheListTodoist::dueColour(DateTime::local(2025, 3, 11), today), QColor(0x4C, 0xAF, 0x50));
    EXPECT_EQ(TacheListTodoist::ringColour(PrioriteTache::critique), QColor(0xF4, 0x43, 0x36));

    TacheListTodoist list;
    list.resize(600, 400);
    Tache t = povTache("t1", "Commander");
    ProjetOutlineView o;
    o.tasks = {t};
    list.setOutline(o);
    std::string completed;
    list.onComplete = [&](const Tache& x) { completed = x.id; };
    list.show();
    // Lets the shown list handle its pending events before checkRect is asked for a position to
    // click.
    QApplication::processEvents();
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, list.checkRect(0).center());
    EXPECT_EQ(completed, "t1");
}

// Runs in a zone without summer time, so that the range, the positions and the bands are checked
// apart from clock changes.
TEST(ProjetsOutlineViews, ChartRangeMonthsAndBars) {
    tavrin::testing::ScopedTimeZone zone{"Africa/Brazzaville"};
    using G = GanttWidget;
    // The time of day is not midnight, so the case without dates can show that computeRange keeps
    // it.
    const DateTime now = DateTime::local(2025, 3, 15, 10, 30);
    // Project dates at midnight: 7 days before the start to 14 after the end.
    Tache inside = povTache("a", "A");
    inside.dateDebut = DateTime::local(2025, 3, 20);
    inside.dateFin = DateTime::local(2025, 3, 22);
    // The task lies within the project's dates and must not move either end.
    auto r = G::computeRange({inside}, DateTime::local(2025, 3, 20), DateTime::local(2025, 5, 10), now);
    EXPECT_EQ(r.start, DateTime::local(2025, 3, 13));
    EXPECT_EQ(r.end, DateTime::local(2025, 5, 24));
    EXPECT_EQ(G::xOf(r, DateTime::local(2025, 3, 20)), 7 * G::kDay) << "column 7 is the project's first day";
    // No dates: now less 7 days to now plus 44, keeping the time of day.
    auto open = G::computeRange({}, std::nullopt, std::nullopt, now);
    // The end is 30 days of default length plus the 14-day margin: 15 March plus 44 days is 28
    // April.
    EXPECT_EQ(open.start, DateTime::local(2025, 3, 8, 10, 30));
    EXPECT_EQ(open.end, DateTime::local(2025, 4, 28, 10, 30));
    // An earlier task moves the start.
    Tache early = povTache("e", "E");
    early.dateDebut = DateTime::local(2025, 3, 1);
    // The task's start on 1 March replaces the project's 20 March, and the 7-day margin then
    // crosses into February.
    EXPECT_EQ(G::computeRange({early}, DateTime::local(2025, 3, 20), DateTime::local(2025, 5, 10), now).start,
              DateTime::local(2025, 2, 22));
    // 20 March to 10 May: three bands.
    auto months = G::buildMonths(G::computeRange({}, DateTime::local(2025, 3, 27), DateTime::local(2025, 4, 26), now));
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].label, "Mars 2025");
    EXPECT_EQ(months[0].left, 0);
    EXPECT_EQ(months[0].width, 12 * G::kDay) << "20 to 31 March";
    // A month wholly inside the range gets all its days, here the 30 of April.
    EXPECT_EQ(months[1].width, 30 * G::kDay);
    EXPECT_EQ(months[2].label, "Mai 2025");
    // An end 30 days before the start: nothing to draw.
    EXPECT_LT(G::computeRange({}, DateTime::local(2025, 3, 31), DateTime::local(2025, 3, 1), now).nbDays, 1);
    // A one-day bar fills its column but 2 px each side; a deleted status takes the accent.
    Tache one = povTache("o", "O");
    one.dateDebut = one.dateFin = DateTime::local(2025, 3, 20);
    // The range starts on 13 March, so the bar is at 7 * 28 + 2 = 198 and is 28 - 4 = 24 px wide.
    EXPECT_EQ(G::barOf(r, one), (std::pair<int, int>{7 * G::kDay + 2, G::kDay - 4}));
    // An empty status list stands for the case where the task's status has been deleted.
    EXPECT_EQ(G::statutColour({}, "statut_efface"), QColor(0x00, 0x66, 0x99));
    one.pourcentageAcheve = 0.5;
    EXPECT_EQ(G::tooltipOf(one), "O\n50% achevé");
    Tache jalon = povTache("j", "J");
    jalon.estJalon = true;
    jalon.dateDebut = DateTime::local(2025, 3, 20);
    // The milestone is drawn from its start date alone, apart from barOf.
    EXPECT_FALSE(G::barOf(r, jalon)) << "no end date, no bar";
}

// Clocks in Paris change on 30 March and 26 October 2025, and each pair of dates lies around one
// of them. Counting elapsed hours would cut the spring range an hour short and lose a column to
// truncation.
TEST(ProjetsOutlineViews, SummerTimeKeepsOneColumnPerDay) {
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    using G = GanttWidget;
    for (const auto& [from, to] : std::vector<std::pair<DateTime, DateTime>>{
             {DateTime::local(2025, 3, 20), DateTime::local(2025, 4, 10)},
             {DateTime::local(2025, 10, 15), DateTime::local(2025, 11, 5)}}) {
        const auto r = G::computeRange({}, from, to, from);
        // Neighbouring columns must be exactly one day apart, so no day is repeated or skipped at
        // the change.
        for (int i = 1; i < r.nbDays; ++i) EXPECT_EQ(G::dayOfColumn(r, i), G::dayOfColumn(r, i - 1).addDays(1)) << i;
        // A bar on the day after the change sits in that day's column.
        const DateTime after = from.year() == 2025 && from.month() == 3 ? DateTime::local(2025, 3, 31) : DateTime::local(2025, 10, 27);
        // Going from date to column and back has to give the same day: 31 March is column 18 of a
        // range that starts on 13 March.
        const int col = G::xOf(r, after) / G::kDay;
        EXPECT_EQ(G::dayOfColumn(r, col), QDate(after.year(), after.month(), after.day()));
        // Both pairs are 21 days apart; with the margins of 7 and 14 and the end's own column that
        // makes 43.
        EXPECT_EQ(r.nbDays, 7 + 21 + 14 + 1);
    }
}

}  // namespace
}  // namespace tavrin::projets
