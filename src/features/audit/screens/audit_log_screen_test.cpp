/*
 * Drives the real screen with entries written through the fixture's service, then reads back its
 * list, counters and detail pane by widget object name. The helper screen() runs journal queries
 * inline, so a filter change has its result by the next statement and the tests need no waiting.
 * The last test leaves the worker unset to exercise real threads, and therefore has to poll for
 * the answer. Entries are normally added before the screen is built; one added later shows up
 * after a refresh tick.
 */
#include "features/audit/screens/audit_log_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/lumo_badge.h"
#include "features/users/widgets/admin_list_scaffold.h"

#include "features/users/services/users_test_fixture.h"
#include "platform/ids.h"

namespace tavrin::audit {
namespace {

// Holds the answer of the date picker and the refresh counter that its screens point to. A screen
// must not outlive the fixture; the tests keep theirs in local variables, which are destroyed
// first.
class AuditLogScreenTest : public users::testing::UsersServiceTest {
protected:
    // The user id "anonymous" also switches the recorded name to the system one. Without payload
    // arguments, both sides of the comparison are empty objects.
    void add(const std::string& id, const std::string& module, const std::string& recordId, const DateTime& at,
             const std::string& userId = "u-1", Json before = Json::object(), Json after = Json::object()) {
        service->addAuditLog(AuditEntry{.id = id,
                                        .module = module,
                                        .actionKey = "modification",
                                        .actionLabel = "Modification " + module,
                                        .collection = "articles",
                                        .recordId = recordId,
                                        .userId = userId,
                                        .userName = userId == "anonymous" ? "Système / Non authentifié" : "Marie Curie",
                                        .timestamp = at,
                                        .payload = AuditPayload{before, after},
                                        .machineName = "poste-1"});
    }
    std::unique_ptr<AuditLogScreen> screen() {
        // The picker lambda reads the member picked when it is called, so a test can change the
        // answer after the screen exists. The worker calls the query directly on the calling
        // thread.
        auto s = std::make_unique<AuditLogScreen>(AuditLogScreen::Options{
            .database = service.get(), .users = users.get(), .pickRange = [this](auto) { return picked; },
            .refreshCounter = &refresh, .worker = [](std::function<void()> work) { work(); }});
        // Mouse tests click at positions taken from the list's row rectangles, so the screen gets
        // a fixed size and is shown before use.
        s->resize(1280, 800);
        s->show();
        return s;
    }
    template <class W>
    W* child(QWidget* root, const char* name) {
        // Both the object name and the widget type must match, otherwise the result is null.
        return root->findChild<W*>(name);
    }
    // Every text a user reads under a widget: labels and badges, one a line.
    static QString shownText(QWidget* root) {
        QStringList out;
        for (auto* w : root->findChildren<QWidget*>()) {
            // Visibility is judged relative to root, so hidden parts are left out whatever the
            // state of root's own parents. Neighbouring widgets give consecutive lines, which lets
            // a test look for a caption and its value as "Machine\nposte-1".
            if (!w->isVisibleTo(root)) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
            if (auto* b = qobject_cast<LumoBadge*>(w)) out << b->label();
        }
        return out.join("\n");
    }
    // The detail pane of an entry with this before/after payload.
    QString detailOf(Json before, Json after) {
        add("diff", "catalogue", "ART-9", DateTime::now(), "u-1", std::move(before), std::move(after));
        auto s = screen();
        s->selectEntry("diff");
        // Repeated calls in one test reuse the id "diff", so each call removes its entry again.
        // The pane still shows it, as the screen holds its own copy of the selected entry.
        service->deleteAuditLog("diff");
        return shownText(s->findChild<QWidget*>("detail"));
    }
    std::optional<std::pair<DateTime, DateTime>> picked;
    PostedValueNotifier<int> refresh{0};
};

TEST_F(AuditLogScreenTest, CountersFiltersAndSelection) {
    // The clock reads 2 June 2025, 09:00 UTC.
    service->addUser(users::User{.id = "u-1", .username = "marie", .createdAt = DateTime::now()});
    const DateTime now = DateTime::now();
    // Against the seven-day default, a1 (10 minutes old) and a2 (30 hours) are inside and a3 (10
    // days) is outside. The payload of a1 changes prix from 10 to 12 and adds nom, which gives one
    // modified and one added key.
    add("a1", "catalogue", "ART-001", now.subtract(std::chrono::minutes(10)), "u-1", Json{{"prix", 10}}, Json{{"prix", 12}, {"nom", "Stylo bleu"}});
    add("a2", "pos", "VT-2025-1", now.subtract(std::chrono::hours(30)));
    add("a3", "auth", "u-1", now.subtract(std::chrono::hours(24 * 10)), "anonymous");
    auto s = screen();
    EXPECT_EQ(s->entries().size(), 2u) << "the last 7 days at start";
    EXPECT_EQ(child<QLabel>(s.get(), "statEntries")->text(), "2");
    // Both entries in range belong to u-1, so two entries count as one user.
    EXPECT_EQ(child<QLabel>(s.get(), "statUsers")->text(), "1");
    EXPECT_TRUE(child<QPushButton>(s.get(), "resetFilters")->isHidden());
    // A known user gets the login name in brackets; for an unknown id the name recorded in the
    // entry stands alone.
    EXPECT_EQ(s->displayName("u-1", "Marie Curie"), "Marie Curie (marie)");
    EXPECT_EQ(s->displayName("u-gone", "Paul"), "Paul");

    s->setPeriod(AuditLogScreen::Period::last30days);
    EXPECT_EQ(s->entries().size(), 3u);
    auto* modules = child<QComboBox>(s.get(), "moduleFilter");
    // The first item plus the three modules catalogue, pos and auth, now that 30 days also take in
    // a3.
    ASSERT_EQ(modules->count(), 4);
    EXPECT_EQ(modules->itemText(1), "Authentification");
    EXPECT_FALSE(child<QPushButton>(s.get(), "resetFilters")->isHidden());

    auto* list = s->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect("a1").topLeft() + QPoint(30, 30));
    ASSERT_TRUE(s->selectedEntry());
    const QString detail = shownText(child<QWidget>(s.get(), "detail"));
    EXPECT_TRUE(detail.contains("1 modifié"));
    EXPECT_TRUE(detail.contains("1 ajouté"));
    EXPECT_TRUE(detail.contains("Machine\nposte-1"));
    EXPECT_EQ(child<QLabel>(s.get(), "before:prix")->text(), "10");
    EXPECT_EQ(child<QLabel>(s.get(), "after:prix")->text(), "12");
    EXPECT_TRUE(child<QLabel>(s.get(), "before:prix")->font().strikeOut());
    EXPECT_EQ(child<QLabel>(s.get(), "value:Utilisateur")->text(), "Marie Curie (marie)");
    // The reference filter also finds the entity's name; filtering away the selection empties the pane.
    s->setReference("stylo");
    EXPECT_EQ(s->entries().size(), 1u);
    EXPECT_TRUE(s->selectedEntry());
    s->setReference("VT-2025");
    EXPECT_FALSE(s->selectedEntry());

    s->resetFilters();
    s->setModuleFilter("pos");
    ASSERT_EQ(s->entries().size(), 1u);
    EXPECT_EQ(child<QComboBox>(s.get(), "moduleFilter")->count(), 2) << "only the chosen module besides the first item";
}

TEST_F(AuditLogScreenTest, CustomRangeAndDayBands) {
    // m1 and m2 lie two seconds apart across midnight, so a range ending on 3 March must take the
    // first and leave the second.
    add("m1", "pos", "VT-1", DateTime::local(2025, 3, 3, 23, 59, 59));
    add("m2", "pos", "VT-2", DateTime::local(2025, 3, 4, 0, 0, 1));
    add("m3", "pos", "VT-3", DateTime::local(2025, 3, 1, 8, 0));
    add("m4", "pos", "VT-4", DateTime::local(2025, 3, 3, 8, 0));
    auto s = screen();
    // An empty answer stands for a cancelled picker; the combo box must stay on index 1, the
    // seven-day default.
    picked.reset();
    s->pickCustomRange();
    EXPECT_EQ(child<QComboBox>(s.get(), "periodFilter")->currentIndex(), 1) << "cancelling changes nothing";
    picked = std::pair{DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3)};
    s->pickCustomRange();
    ASSERT_EQ(s->entries().size(), 3u) << "the end day counts to 23:59:59";
    EXPECT_EQ(child<QComboBox>(s.get(), "periodFilter")->currentText(), "01/03/2025 – 03/03/2025");
    auto* rows = s->list()->rows();
    // Day bands are rows of the same model: the band of 3 March, m1, m4, the band of 1 March, m3.
    // That is why the second band is row 3.
    ASSERT_EQ(rows->rowCount(), 5);
    EXPECT_TRUE(rows->row(0).band);
    EXPECT_EQ(rows->row(0).texts[0], "03/03/2025");
    EXPECT_EQ(rows->row(0).texts[1], "2 actions");
    EXPECT_EQ(rows->row(3).texts[1], "1 action");
}

TEST_F(AuditLogScreenTest, ComparisonAndValueFormat) {
    EXPECT_EQ(AuditLogScreen::formatValue(Json(nullptr)), "(vide)");
    EXPECT_EQ(AuditLogScreen::formatValue(Json(true)), "vrai");
    Json longList = Json::array();
    // Sixty numbers need at least 110 digits, well past the limit. The cut text is 80 characters
    // plus the ellipsis, hence 81.
    for (int i = 0; i < 60; ++i) longList.push_back(i);
    const QString cut = AuditLogScreen::formatValue(longList);
    EXPECT_EQ(cut.size(), 81);
    EXPECT_TRUE(cut.endsWith("…"));

    const auto onlyAdded = AuditLogScreen::compare(Json{{"a", 1}}, Json{{"a", 1}, {"b", 2}});
    EXPECT_TRUE(onlyAdded.modified.empty());
    EXPECT_EQ(onlyAdded.added, 1);
    const QString addedView = detailOf(Json{{"a", 1}}, Json{{"a", 1}, {"b", 2}});
    EXPECT_TRUE(addedView.contains("1 ajouté"));
    // The digit in the pattern matters: the message "Aucun champ modifié détecté" contains the
    // word too, so a plain search would find it even without a badge.
    EXPECT_FALSE(addedView.contains(QRegularExpression("\\d modifié"))) << "no badge for modified keys";
    EXPECT_TRUE(addedView.contains("Aucun champ modifié détecté"));
    // An empty before side reads as a creation and an empty after side as a deletion, instead of
    // lists of added or removed keys.
    EXPECT_TRUE(detailOf(Json::object(), Json{{"nom", "x"}}).contains("CRÉÉ AVEC\nnom\nx"));
    EXPECT_TRUE(detailOf(Json{{"nom", "x"}}, Json::object()).contains("SUPPRIMÉ"));
    EXPECT_TRUE(detailOf(Json{{"a", 1}, {"b", 1}}, Json{{"a", 2}, {"b", 3}}).contains("2 modifiés"));
}


TEST_F(AuditLogScreenTest, RecordChipFiltersTheRecordsHistoryAndARefreshKeepsTheSelection) {
    const DateTime now = DateTime::now();
    add("r1", "catalogue", "ART-7", now.subtract(std::chrono::minutes(30)));
    add("r2", "catalogue", "ART-8", now.subtract(std::chrono::minutes(20)));
    add("r3", "anonymous-check", "", now.subtract(std::chrono::minutes(10)), "anonymous");
    auto s = screen();
    auto* list = s->list();
    const auto& system = list->rows()->row(list->rows()->indexOf("r3"));
    EXPECT_TRUE(system.flags[0]) << "a system action is drawn in italic grey";
    EXPECT_EQ(system.texts[2], "Système / Non authentifié");

    // A click on the record-id chip of ART-7's row filters on that record.
    const QRect row = list->rowRect("r1");
    const users::AdminRow r1 = list->rows()->row(list->rows()->indexOf("r1"));
    QPoint chip;
    // Scans leftwards from the right edge in steps of 4 pixels, at a fixed height of 48 below the
    // row's top, until the row's look reports a hit. The test thus does not depend on the chip's
    // width.
    for (int x = row.right() - 4; x > row.left(); x -= 4)
        if (!list->look().hit(row.adjusted(16, 2, -14, -4), r1, QPoint(x, row.top() + 48)).isEmpty()) {
            chip = QPoint(x, row.top() + 48);
            break;
        }
    // A default QPoint is (0, 0), which counts as null, so this fails when the scan found no chip.
    ASSERT_FALSE(chip.isNull());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chip);
    EXPECT_EQ(child<QLineEdit>(s.get(), "referenceController")->text(), "ART-7");
    ASSERT_EQ(s->entries().size(), 1u);
    // Row 0 is the day band, so the one remaining entry is row 1.
    EXPECT_TRUE(list->rows()->row(1).flags[1]) << "the chip equal to the filter is emphasised";
    EXPECT_FALSE(s->selectedEntry()) << "the chip filters, it does not select";

    // Another write to the record, then a tick: the list grows, the selection stays.
    s->selectEntry("r1");
    // The new entry shares the record ART-7, so it passes the reference filter still in force and
    // the list grows from one to two.
    add("r4", "catalogue", "ART-7", now.subtract(std::chrono::minutes(1)));
    refresh.set(1);
    ASSERT_EQ(s->entries().size(), 2u);
    EXPECT_EQ(s->entries()[0].id, "r4") << "newest first";
    ASSERT_TRUE(s->selectedEntry());
    EXPECT_EQ(s->selectedEntry()->id, "r1");
    EXPECT_EQ(list->selectedId(), "r1");

    // A double-click on another record's row filters on it too.
    child<QLineEdit>(s.get(), "referenceController")->clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->rowRect("r2").topLeft() + QPoint(30, 20));
    EXPECT_EQ(child<QLineEdit>(s.get(), "referenceController")->text(), "ART-8");
}


TEST_F(AuditLogScreenTest, TodayStartsAtLocalMidnightAndSystemEntriesReadAsSuch) {
    // At five past midnight, "late" is only 15 minutes old. A window of the last 24 hours would
    // include it; a day that starts at local midnight does not.
    clock->set(DateTime::local(2025, 6, 2, 0, 5));
    add("late", "pos", "VT-9", DateTime::local(2025, 6, 1, 23, 50));
    add("early", "pos", "VT-10", DateTime::local(2025, 6, 2, 0, 1), "anonymous");
    auto s = screen();
    s->setPeriod(AuditLogScreen::Period::today);
    ASSERT_EQ(s->entries().size(), 1u) << "the previous evening is not today";
    EXPECT_EQ(s->entries()[0].id, "early");
    EXPECT_EQ(child<QLabel>(s.get(), "statToday")->text(), "1");
    s->selectEntry("early");
    auto* who = child<QLabel>(s.get(), "value:Utilisateur");
    EXPECT_EQ(who->text(), "Système / Non authentifié");
    EXPECT_TRUE(who->font().italic());
    EXPECT_FALSE(child<QPushButton>(s.get(), "resetFilters")->isHidden());
    s->resetFilters();
    EXPECT_TRUE(child<QPushButton>(s.get(), "resetFilters")->isHidden());
    EXPECT_EQ(child<QComboBox>(s.get(), "periodFilter")->currentIndex(), 1);
}


// On its own worker thread the query's answers come back in any order: the
// screen keeps only the newest load's.
TEST_F(AuditLogScreenTest, AQueryOvertakenByANewerOneIsDropped) {
    const DateTime now = DateTime::now();
    // Forty entries match "pos" and c1 alone matches "ART", so the number of entries tells which
    // query's answer is on screen.
    for (int i = 0; i < 40; ++i) add("p" + std::to_string(i), "pos", "VT-" + std::to_string(i), now.subtract(std::chrono::minutes(i + 1)));
    add("c1", "catalogue", "ART-1", now.subtract(std::chrono::minutes(5)));
    // No worker is given, so queries run on worker threads. The screen's destructor waits for
    // those still running before the fixture's database goes away.
    AuditLogScreen s({.database = service.get(), .users = users.get(), .refreshCounter = &refresh});
    s.resize(1280, 800);
    s.show();
    auto* search = child<QLineEdit>(&s, "searchController");
    // The second text is set without returning to the event loop, so the first query may still be
    // running when the newer one starts.
    search->setText("pos");
    search->setText("ART");
    // Waiting this way keeps processing events, which the answers from the worker threads need to
    // reach the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.entries().size() == 1; }, 5000));
    QTest::qWait(100);  // whatever the older query answers now changes nothing
    ASSERT_EQ(s.entries().size(), 1u);
    EXPECT_EQ(s.entries()[0].id, "c1");
    EXPECT_EQ(child<QLabel>(&s, "statEntries")->text(), "1");
}

}  // namespace
}  // namespace tavrin::audit
