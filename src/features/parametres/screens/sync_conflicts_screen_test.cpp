/*
 * Drives a real SyncConflictsScreen with hand-made page readers and checks what it lists. Each
 * screen test shows the widget, waits for its reading to settle, then looks at child widgets by
 * object name or at the tiles' texts. The readers capture local variables by reference, so these
 * are declared before the screen and outlive it. The last test calls the static label functions
 * alone, with no widget.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

#include "features/parametres/screens/sync_conflicts_screen.h"
#include "features/parametres/widgets/parametres_palette.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {
namespace {

// Leaves out the versions, the resolution and the detection date: paging needs only records to
// count.
Json conflictRecord(int i) {
    return Json{{"collection", "articles"}, {"documentId", "doc-" + std::to_string(i)}, {"operation", "update"}};
}

std::vector<Json> conflictPage(int n) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) out.push_back(conflictRecord(i));
    return out;
}

// The checks look at the screen at once, so every read, first, retried or further, is waited for
// before them.
void conflictsSettle() { ParametresSection::waitForBackgroundForTests(); }

TEST(SyncConflictsScreenTest, EmptyErrorAndRetry) {
    int calls = 0;
    bool fail = true;
    // The return type is spelled out because `return {}` gives the compiler nothing to deduce it
    // from. The flag is read at each call, so the test can turn failure into an empty page between
    // two reads.
    SyncConflictsScreen s([&](std::int64_t) -> std::vector<Json> {
        ++calls;
        if (fail) throw std::runtime_error("Connexion perdue");
        return {};
    });
    s.resize(1280, 800);
    s.show();
    conflictsSettle();
    EXPECT_TRUE(s.findChild<QWidget*>("errorState")->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>("errorText")->text(), "Connexion perdue");
    fail = false;
    QTest::mouseClick(s.findChild<QPushButton*>("retryButton"), Qt::LeftButton);
    conflictsSettle();
    EXPECT_TRUE(s.findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>("emptyTitle")->text(), "Aucun conflit détecté");
    // One call for the opening read and one for the retry: the failure is not retried by itself.
    EXPECT_EQ(calls, 2);
}

TEST(SyncConflictsScreenTest, FurtherPagesOnlyAfterAFullOne) {
    // The two sides of kPageSize: 49 records are a short page and end the reading, 50 fill it and
    // leave more to ask for.
    for (const int first : {49, 50}) {
        std::vector<std::int64_t> offsets;
        SyncConflictsScreen s([&](std::int64_t offset) {
            offsets.push_back(offset);
            return offset == 0 ? conflictPage(first) : conflictPage(3);
        });
        s.resize(800, 600);
        s.show();
        conflictsSettle();
        EXPECT_EQ(s.recordCount(), static_cast<std::size_t>(first));
        auto* bar = s.findChild<QListView*>("conflictsList")->verticalScrollBar();
        // The list must lay out its rows first, or the scroll bar's maximum may not yet reflect
        // them and the move below would scroll nowhere.
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        conflictsSettle();
        if (first == 49) {
            EXPECT_EQ(offsets, std::vector<std::int64_t>{0}) << "a short page is the last";
        } else {
            // The second offset is the number of records already held. Its 3 records make 53 and,
            // being a short page, end the reading. The extra parentheses keep the comma in the
            // braces from splitting the macro's arguments.
            EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, 50}));
            EXPECT_EQ(s.recordCount(), 53u);
            EXPECT_FALSE(s.hasMore());
        }
    }
}

TEST(SyncConflictsScreenTest, ATileShowsBothVersionsLeniently) {
    // Eleven entries: "_rev" and the null one are expected to be left out, which leaves nine, in
    // the order they are added here.
    Json payload = Json::object();
    payload["_rev"] = "x";
    payload["nul"] = nullptr;
    payload["nested"] = Json{{"a", 1}};
    payload["long"] = std::string(61, 'x');
    for (int i = 0; i < 7; ++i) payload["f" + std::to_string(i)] = i;
    const std::vector<Json> records{
        Json{{"collection", "ventes"}, {"documentId", "V-1"}, {"operation", "delete"}, {"detectedByUserName", "Système"},
             {"detectedAt", "2026-12-01T10:00:00Z"}, {"resolution", "maison"},
             {"winner", Json{{"seqId", 7}, {"updatedAt", "pas une date"}, {"payload", payload}}},
             {"loser", Json{{"seqId", 6}, {"deviceId", "abcdefghijklm"}}}},
        Json{{"collection", "zones"}},  // no winner nor loser
    };
    SyncConflictsScreen s([&](std::int64_t) { return records; });
    s.resize(1280, 800);
    s.show();
    conflictsSettle();
    ASSERT_EQ(s.recordCount(), 2u);
    const ConflictTileText& first = s.tile(0);
    const ConflictTileText& second = s.tile(1);
    // A known collection gets its label, an unknown one stands as it is.
    EXPECT_EQ((QStringList{first.collection, second.collection}), (QStringList{"Ventes", "zones"}));
    EXPECT_EQ((QStringList{first.operation, second.operation}), (QStringList{"delete", "?"}));
    EXPECT_EQ((QStringList{first.documentId, second.documentId}), (QStringList{"ID : V-1", "ID : ?"}));
    EXPECT_EQ((QStringList{first.resolution, second.resolution}), (QStringList{"maison", "Automatique"}));
    EXPECT_TRUE(first.detectedBy.isEmpty()) << "\"Système\" is not shown";
    EXPECT_EQ(second.detectedAt, "—");

    // A click on the first tile's header opens it, and only it.
    auto* list = s.findChild<QListView*>("conflictsList");
    ASSERT_TRUE(list);
    QCoreApplication::processEvents();
    // Kept from before the click, to compare heights afterwards. The rectangle is in viewport
    // coordinates, hence the click on the viewport.
    const QRect closed = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, closed.topLeft() + QPoint(40, 30));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.tileOpen(0));
    EXPECT_FALSE(s.tileOpen(1));
    EXPECT_GT(list->visualRect(list->model()->index(0, 0)).height(), closed.height()) << "the open tile grows";

    const auto& winner = first.winner;
    EXPECT_FALSE(winner.updatedAt) << "not a date: no row";
    // Nine fields remain and 8 are shown, so moreFields is 1. The assertion stops the test here,
    // since the next lines index the vector.
    ASSERT_EQ(winner.fields.size(), 8u);
    EXPECT_EQ(winner.fields[0], (std::pair<QString, QString>{"nested", "{…}"}));
    EXPECT_TRUE(winner.fields[1].second.endsWith(QString(57, 'x') + "…"));
    EXPECT_EQ(winner.moreFields, 1);
    ASSERT_TRUE(first.loser.device);
    EXPECT_EQ(*first.loser.device, "abcdefgh…");
    EXPECT_FALSE(winner.device) << "the kept version shows no device";

    // A record without versions still gives two blank panels, not an error.
    for (const auto* v : {&second.winner, &second.loser}) {
        EXPECT_EQ(v->seqId, "—");
        EXPECT_FALSE(v->updatedAt);
        EXPECT_FALSE(v->device);
        EXPECT_TRUE(v->fields.empty());
    }
    // Writes a picture only when the variable is set; no check depends on it.
    if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty())
        s.grab().save(dir + "/sync_conflicts.png");
}

TEST(SyncConflictsScreenTest, LabelTables) {
    // Twelve characters are shown whole; from thirteen on, the first 8 and an ellipsis.
    EXPECT_EQ(SyncConflictsScreen::deviceShown("abcdefghijkl"), "abcdefghijkl");
    EXPECT_EQ(SyncConflictsScreen::deviceShown("abcdefghijklm"), "abcdefgh…");
    EXPECT_EQ(SyncConflictsScreen::resolutionChip(Json("updatedAt_older")).first, "Date modif. plus ancienne");
    EXPECT_EQ(SyncConflictsScreen::resolutionChip(Json("updatedAt_missing_incoming")).second, QColor::fromRgb(palette::teal));
    EXPECT_EQ(SyncConflictsScreen::resolutionChip(Json("seq_older")).first, "Dates trop proches → ordre arrivée");
    EXPECT_EQ(SyncConflictsScreen::resolutionChip(Json("autre")).second, QColor::fromRgb(palette::purple));
    EXPECT_EQ(SyncConflictsScreen::collectionLabel("categories"), "Catégories");
    EXPECT_EQ(SyncConflictsScreen::operationColor("insert"), QColor::fromRgb(palette::green));
    EXPECT_EQ(SyncConflictsScreen::operationColor("merge"), QColor::fromRgb(palette::grey));
    EXPECT_FALSE(SyncConflictsScreen::tryParseDate(Json()));
    EXPECT_TRUE(SyncConflictsScreen::tryParseDate(Json("2026-12-01T10:00:00.123Z")));
}

}  // namespace
}  // namespace tavrin::parametres
