/*
 * Checks the client board at two levels: kanbanColumns() on lists built by hand, then a whole
 * screen opened in kanban mode over the fixture's service. The screen tests store groups and
 * clients first, open the board, act on its viewport at the positions its geometry methods report,
 * and call settle() before reading results. Drags are played as hand-built events, and their
 * effect is read back from the service, so a change that shows only on the board does not pass.
 * Column 0 holds the clients without a group and the groups follow from column 1, which is what
 * the indices in the tests rely on.
 */
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>

#include "features/clients/screens/client_kanban_view.h"
#include "features/clients/screens/client_screen_test_fixture.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

std::vector<std::string> ckvIds(const KanbanColumn& col) {
    std::vector<std::string> out;
    for (const Client* c : col.clients) out.push_back(c->id);
    return out;
}

// The mode is changed on a screen that is already open, and settle() runs before the screen is
// handed over, so tests can use the board's geometry at once.
class ClientKanbanTest : public ClientScreenTest {
protected:
    std::unique_ptr<ClientScreen> openKanban() {
        auto s = openScreen();
        s->changeViewMode(ViewMode::kanban);
        settle();
        return s;
    }
    // Asks the service and not the screen. An unknown id gives the text "missing", which keeps it
    // apart from nullopt, the answer for a client that exists without a group.
    std::optional<std::string> storedGroupe(const std::string& id) {
        for (const auto& c : service->getClients())
            if (c.id == id) return c.groupeId;
        return "missing";
    }
};

// Sends the drag events a pointer makes over the board: enter at the first
// point, a move to the drop point, then the drop. Whether it was accepted.
struct CkvDragResult {
    // True only when both the enter and the move were accepted.
    bool enterAccepted;
    // Read between the move and the drop, while the highlight still stands; -1 when the column
    // refuses the card.
    int hoverBeforeDrop;
    bool dropAccepted;
};
// The same point serves for all three events. sendEvent() delivers at once, so the mime data can
// live on the stack. The drop is sent even after a refused enter, which makes the board's drop
// handler prove that it refuses by itself.
CkvDragResult ckvDrag(ClientKanbanView* v, const std::string& clientId, QPoint at) {
    QMimeData mime;
    mime.setData(kKanbanMime, QByteArray::fromStdString(clientId));
    QWidget* vp = v->viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    const int hover = v->hoverColumn();
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    return {enter.isAccepted() && move.isAccepted(), hover, drop.isAccepted()};
}

TEST(ClientKanbanColumns, ColumnsFollowTheWholeListNarrowedByTheSearchOnly) {
    // Client c names a group that is not in the list below, so it must appear in no column, not
    // even the one for clients without a group.
    std::vector<Client> clients{{.id = "a", .code = "CLI000001", .nom = "Zoé", .groupeId = "g1"},
                                {.id = "b", .code = "CLI000002", .nom = "alain"},
                                {.id = "c", .code = "CLI000003", .nom = "Orphelin", .groupeId = "disparu"},
                                {.id = "d", .code = "CLI000004", .nom = "Zack", .groupeId = "g1"}};
    std::vector<Groupe> groupes{{.id = "g1", .nom = "VIP"}, {.id = "g2", .nom = "Gros"}};
    auto cols = kanbanColumns(clients, groupes, "");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].nom, "Sans grille tarifaire");
    EXPECT_EQ(cols[0].groupeId, std::nullopt);
    // The list's order, not the name order; the client of a missing group nowhere.
    EXPECT_EQ(ckvIds(cols[0]), (std::vector<std::string>{"b"}));
    // Zoé stays before Zack: sorting by name would give d, a.
    EXPECT_EQ(ckvIds(cols[1]), (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(cols[2].clients.empty());
    // Name or code, case ignored, in every column.
    cols = kanbanColumns(clients, groupes, "ZA");
    // "ZA" is found in Zack but not in Zoé, and alain in column 0 does not hold it either.
    EXPECT_EQ(ckvIds(cols[1]), (std::vector<std::string>{"d"}));
    EXPECT_TRUE(cols[0].clients.empty());
    // Only the code of client b matches here, typed in lower case against CLI000002.
    cols = kanbanColumns(clients, groupes, "cli000002");
    EXPECT_EQ(ckvIds(cols[0]), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(cols[1].clients.empty());
}

TEST_F(ClientKanbanTest, DropsMoveTheClientAndItsOwnColumnRefusesIt) {
    groupe("g1", "VIP");
    groupe("g2", "Gros");
    client("c1", "Zoé", "g1");
    client("c2", "Alain");
    auto s = openKanban();
    auto* v = s->kanbanView();
    ASSERT_EQ(s->findChild<QStackedWidget*>("clientContent")->currentWidget(), v);
    ASSERT_EQ(v->columns().size(), 3u);

    // Its own column: no highlight, no drop, no write.
    auto r = ckvDrag(v, "c1", v->columnRect(1).center());
    EXPECT_FALSE(r.enterAccepted);
    EXPECT_EQ(r.hoverBeforeDrop, -1);
    EXPECT_FALSE(r.dropAccepted);
    // Settling before the read gives a write started by mistake the time to reach the store.
    settle();
    EXPECT_EQ(storedGroupe("c1"), "g1");

    // Another group, then out of any group.
    r = ckvDrag(v, "c1", v->columnRect(2).center());
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_EQ(r.hoverBeforeDrop, 2);
    EXPECT_TRUE(r.dropAccepted);
    settle();
    EXPECT_EQ(storedGroupe("c1"), "g2");
    // Loading again checks that the board built from stored data agrees with the move, not just
    // the board as the drop left it.
    s->loadData();
    settle();
    EXPECT_EQ(ckvIds(s->kanbanView()->columns()[2]), (std::vector<std::string>{"c1"}));
    r = ckvDrag(v, "c1", v->columnRect(0).center());
    EXPECT_TRUE(r.dropAccepted);
    settle();
    // A drop on column 0 clears the group: the client still exists, so the result is nullopt and
    // not "missing".
    EXPECT_EQ(storedGroupe("c1"), std::nullopt);
}

TEST_F(ClientKanbanTest, NoDragWithoutTheEditRightOrInSelectionMode) {
    groupe("g1", "VIP");
    client("c1", "Zoé");
    user.isAdmin = false;
    {
        // The inner scope destroys this screen before the rights change and a second one is
        // opened.
        auto s = openKanban();
        EXPECT_FALSE(s->canEdit());
        auto* v = s->kanbanView();
        EXPECT_FALSE(v->canDrag());
        EXPECT_FALSE(ckvDrag(v, "c1", v->columnRect(1).center()).dropAccepted);
        // The write itself refuses too.
        s->moveClientToCategorie(s->clients()[0], "g1");
        settle();
        // This call went straight to the screen, without the board, so the right has to be checked
        // there as well as in canDrag().
        EXPECT_EQ(toastOf(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
        EXPECT_EQ(storedGroupe("c1"), std::nullopt);
    }
    user.isAdmin = true;
    auto s = openKanban();
    auto* v = s->kanbanView();
    EXPECT_TRUE(v->canDrag());
    s->enterSelectionMode();
    EXPECT_FALSE(v->canDrag());
    EXPECT_FALSE(ckvDrag(v, "c1", v->columnRect(1).center()).dropAccepted);
    // A tap toggles the selection there.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->cardRect(0, 0).center());
    // The only client has no group, so its card is row 0 of column 0.
    EXPECT_TRUE(s->isSelected("c1"));
    settle();
    // Covers both the refused drop and the tap: neither may have written a group.
    EXPECT_EQ(storedGroupe("c1"), std::nullopt);
}

TEST_F(ClientKanbanTest, SearchNarrowsColumnsAndFiltersLeavingNothingShowTheEmptyState) {
    groupe("g1", "VIP");
    client("c1", "Zoé", "g1");
    client("c2", "Alain");
    auto s = openKanban();
    auto* v = s->kanbanView();
    s->setSearchText("zo");
    settle();
    EXPECT_EQ(v->columns()[0].clients.size(), 0u);
    EXPECT_EQ(v->columns()[1].clients.size(), 1u);
    // A group filter does not touch the columns...
    s->setSearchText("");
    // Alain has no group, so this filter excludes him, yet column 0 must still count one client.
    s->setFilterState([](ClientFilterState& f) { f.selectedGroupe = "g1"; });
    settle();
    EXPECT_EQ(v->columns()[0].clients.size(), 1u);
    // ...but when it leaves nothing, the empty state replaces the board.
    s->setSearchText("alain");
    settle();
    auto* content = s->findChild<QStackedWidget*>("clientContent");
    // Search and filter are combined to decide on the empty state. "alain" alone would leave c2
    // and the g1 filter alone would leave c1, but no client meets both.
    EXPECT_NE(content->currentWidget(), v);
    EXPECT_EQ(content->currentWidget()->objectName(), "emptyState");
}

TEST_F(ClientKanbanTest, CardMenuFollowsTheRights) {
    client("c1", "Zoé");
    auto s = openKanban();
    auto* v = s->kanbanView();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->menuButtonRect(0, 0).center());
    // Stops the test here if no menu opened, since the lines below use the pointer.
    ASSERT_NE(v->lastMenu(), nullptr);
    QStringList texts;
    for (auto* a : v->lastMenu()->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Modifier", "Messages", "Supprimer"}));
    v->lastMenu()->close();
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

TEST_F(ClientKanbanTest, ACardShowsTheClientsPhotoOnceResolvedElseTheInitials) {
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const auto file = dir.file("awa.png");
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    Client awa = client("c1", "Awa");
    awa.photo = file.string();
    service->updateClientModel(awa);
    Client kofi = client("c2", "Kofi");
    // An absolute path to a file that was never written, to cover the failed load.
    kofi.photo = dir.file("absent.png").string();
    service->updateClientModel(kofi);
    auto s = openKanban();
    ClientKanbanView* board = s->kanbanView();
    const Client& shownAwa = s->clients()[0];
    // The checks below take clients by position, so the order is confirmed first.
    ASSERT_EQ(shownAwa.id, "c1");
    // The picture is read off the main thread; the initials show meanwhile.
    board->photoFor(shownAwa);
    board->photoFor(s->clients()[1]);
    // Two waits are needed: the pool finishes reading the files, then settle() lets the main
    // thread take in the results.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    const QPixmap* photo = board->photoFor(shownAwa);
    ASSERT_NE(photo, nullptr);
    // The centre is sampled so that scaling or rounding at the edges cannot affect the colour.
    EXPECT_EQ(photo->toImage().pixelColor(photo->width() / 2, photo->height() / 2), QColor(Qt::red));
    EXPECT_EQ(board->photoFor(s->clients()[1]), nullptr);
    EXPECT_EQ(board->photoFor(client("c3", "Sans photo")), nullptr);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
