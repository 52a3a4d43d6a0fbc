/*
 * Drives the dining-room screen through real widgets, first over the fixture's own store and then
 * from client machines that talk to a LAN server in the same process. The base fixture stores
 * three tables, opens the screen and lets pending work finish, so a test can read cards, labels
 * and dialogs straight away. The LAN fixture adds a server over that same store, which lets a test
 * change the server's data directly while a client still shows what it read earlier. Two tests put
 * a lossy proxy between client and server to check that a repeated tap or press has one effect.
 * The last test paints the table shapes and the plan grid into images and probes single pixels.
 */
#include "features/ventes/screens/vue_salle_screen.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "cash_screens_test_fixture.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/ventes/services/commande_table.h"
#include "features/ventes/services/commandes_service.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "features/ventes/screens/vue_salle_painters.h"
#include "features/ventes/widgets/commande_details_modal.h"

namespace tavrin::testing {
namespace {

using clients::FormeTable;
using clients::TableSalle;
using ventes::Commande;
using ventes::StatutCommande;
using ventes::VueSalleScreen;

// Tests here count on exactly three tables: t1 in "Salle A", t2 in "Terrasse" and t3 in no room.
// Adding one changes the room list, the counters and the sizes they check.
class VueSalleScreenTest : public CashScreensTest {
protected:
    void SetUp() override {
        CashScreensTest::SetUp();
        service->addTableSalle(table("t1", "T1", FormeTable::carre, "Salle A"));
        service->addTableSalle(table("t2", "T2", FormeTable::cercle, "Terrasse"));
        service->addTableSalle(table("t3", "Comptoir", FormeTable::rectangle, std::nullopt));
    }
    // Every table starts at (10, 10), so a stored position that differs from it was written by the
    // test's own drag or drop.
    static TableSalle table(const std::string& id, const std::string& nom, FormeTable f,
                            std::optional<std::string> salle) {
        return TableSalle{.id = id, .nom = nom, .forme = f, .updatedAt = DateTime::local(2026, 12, 1, 8, 0),
                          .salleNom = std::move(salle), .posX = 10, .posY = 10};
    }
    // Writes an order straight into the store, bypassing the orders service. It has one line of
    // quantity 1 whose unit price is the amount passed in, so 4500 gives a 4500 order before tax.
    void order(const std::string& id, const std::string& tableId, StatutCommande statut, double due) {
        Commande c;
        c.id = id;
        c.reference = "CMD-" + id;
        c.statut = statut;
        c.dateCreation = DateTime::local(2026, 12, 17, 12, 0);
        c.createdAt = c.dateCreation;
        c.tableId = tableId;
        ventes::LigneVente l;
        l.id = id + "-l";
        l.articleId = "a";
        l.articleNom = "Poulet braisé";
        l.quantite = 1;
        l.prixUnitaireHT = due;
        c.lignes.push_back(l);
        service->addCommande(c);
    }
    // Settles before returning, because the screen starts out loading and its cards are read right
    // after this call.
    std::unique_ptr<VueSalleScreen> open() {
        auto s = std::make_unique<VueSalleScreen>(services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Looks the card up by object name at each call, so callers don't hold a pointer across a
    // reload. The plan's cards use the same names, which is why the reposition test searches from
    // the plan instead.
    static QWidget* card(VueSalleScreen& s, const std::string& id) {
        return s.findChild<QWidget*>(QString::fromStdString("table_" + id));
    }
    // Reads the label's "plain" property, not its displayed text. A missing card gives "<absent>",
    // so a failed comparison says that the card was not there.
    static QString statutOf(VueSalleScreen& s, const std::string& id) {
        auto* c = card(s, id);
        return c ? c->findChild<QLabel*>("statut")->property("plain").toString() : "<absent>";
    }
    // Counts the table's orders whatever their status, so a second draft would show up even while
    // the card still reads "Libre".
    int ordersOf(const std::string& tableId) {
        int n = 0;
        for (const auto& c : service->getCommandes()) n += c.tableId == tableId;
        return n;
    }
    // Dialogs are top-level widgets, so they are searched for in the application and not under the
    // screen. The visibility check skips a dialog that was closed but not yet deleted.
    static ventes::CommandeDetailsModal* shownModal() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<ventes::CommandeDetailsModal*>(w); m && m->isVisible()) return m;
        return nullptr;
    }
};

// The orders leave t1 free, t2 to be paid and t3 occupied, one table for each counter. The
// cancelled order on t3 must not weigh on its status; the confirmed one alone makes it occupied.
TEST_F(VueSalleScreenTest, RoomsCountersAndStatuses) {
    order("o1", "t2", StatutCommande::prete, 4500);
    order("o2", "t3", StatutCommande::annulee, 4500);  // holds nothing
    order("o3", "t3", StatutCommande::confirmee, 1000);
    auto s = open();
    EXPECT_EQ(s->salles(), (std::vector<std::string>{"Salle A", "Terrasse"}));
    EXPECT_EQ(statutOf(*s, "t1"), "Libre");
    EXPECT_EQ(statutOf(*s, "t2"), "À encaisser");
    EXPECT_EQ(statutOf(*s, "t3"), "Occupée");
    EXPECT_EQ(card(*s, "t2")->findChild<QLabel*>("reference")->text(), "CMD-o1");
    // The button's number is the room's index in salles(), where "Salle A" is 0. Terrasse holds t2
    // alone, so counters that followed the room would read 0, 0 and 1 instead of 1, 1 and 1.
    s->findChild<QPushButton*>("salle_1")->click();  // Terrasse
    EXPECT_EQ(s->tablesFiltrees().size(), 1u);
    for (int i = 0; i < 3; ++i)  // the counters ignore the room
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("count_%1").arg(i))->text(), "● 1");

    // t2 is the only table in Terrasse, so deleting it removes the room from the list at the next
    // refresh.
    service->deleteTableSalle("t2");
    bumpRefresh();
    EXPECT_FALSE(s->salleSelectionnee());  // its room is gone: back to every room
}

// The first tap creates a draft and the second must find it again, even though the dialog was
// dismissed in between and the table still shows as free.
TEST_F(VueSalleScreenTest, TwoTapsOnAFreeTableMakeOneOrder) {
    auto s = open();
    for (int tap = 0; tap < 2; ++tap) {
        // The card is fetched anew on each pass, since the view may have been rebuilt after the
        // previous dialog closed.
        QTest::mouseClick(card(*s, "t1"), Qt::LeftButton);
        settle();
        auto* modal = shownModal();
        ASSERT_NE(modal, nullptr) << tap;
        EXPECT_EQ(modal->commande().tableNom, "T1");
        EXPECT_EQ(modal->commande().salleNom, "Salle A");
        EXPECT_EQ(modal->commande().createdByName, "awa");  // the creator's username
        modal->reject();
        settle();
        EXPECT_EQ(statutOf(*s, "t1"), "Libre");
    }
    EXPECT_EQ(ordersOf("t1"), 1);
}

TEST_F(VueSalleScreenTest, RepositionStoresClampedUnroundedPositions) {
    auto s = open();
    auto* mode = s->findChild<QPushButton*>("modeButton");
    EXPECT_EQ(mode->text(), "✥  Repositionner");
    mode->click();
    EXPECT_EQ(mode->text(), "✔  Terminer");
    auto* plan = s->findChild<QWidget*>("plan");
    ASSERT_TRUE(plan->isVisible());

    // A real drag: press on the card, move, release far beyond the canvas.
    auto* c1 = plan->findChild<QWidget*>("table_t1");
    // The press goes to the card, but the move and the release go to the plan, so the plan has to
    // carry on a drag that began on one of its children.
    QTest::mousePress(c1, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(5000, 5000), plan->mapToGlobal(QPointF(5000, 5000)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(plan, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5000, 5000), plan->mapToGlobal(QPointF(5000, 5000)),
                        Qt::LeftButton, Qt::NoButton, {});
    // Taken before the release, so that the expected limits come from the canvas as it was at the
    // moment of the drop.
    const QSize canvas = plan->size();
    QApplication::sendEvent(plan, &release);
    settle();
    // Reads the store again at each call. An unknown id gives a default table, not a failure.
    auto find = [&](const std::string& id) {
        for (const auto& t : service->getTablesSalle())
            if (t.id == id) return t;
        return TableSalle{};
    };
    // The drop at 5000 is pulled back to the last place that leaves 140 by 120 units inside the
    // canvas: on a canvas of 1000 by 600 that would be (860, 480).
    EXPECT_DOUBLE_EQ(find("t1").posX, canvas.width() - 140.0);
    EXPECT_DOUBLE_EQ(find("t1").posY, canvas.height() - 120.0);

    s->deposerTable("t2", QPointF(123.4, 56.7));
    settle();
    EXPECT_DOUBLE_EQ(find("t2").posX, 123.4);  // not snapped to the grid
    EXPECT_DOUBLE_EQ(find("t2").posY, 56.7);
    // Widgets sit on whole pixels, so (123.4, 56.7) is shown at (123, 57) while the store keeps
    // the fractions.
    EXPECT_EQ(plan->findChild<QWidget*>("table_t2")->pos(), QPoint(123, 57));
    // Negative coordinates are raised to 0 on each axis, so (-30, -1) is stored as (0, 0).
    s->deposerTable("t3", QPointF(-30, -1));
    settle();
    EXPECT_DOUBLE_EQ(find("t3").posX, 0);
    EXPECT_DOUBLE_EQ(find("t3").posY, 0);
    mode->click();
    EXPECT_FALSE(plan->isVisible());
}

TEST_F(VueSalleScreenTest, EmptyStatesAndRegistration) {
    // The tables go before the screen opens, so its first load already finds none.
    for (const auto& t : service->getTablesSalle()) service->deleteTableSalle(t.id);
    auto s = open();
    EXPECT_EQ(s->findChild<QLabel*>("emptyText")->text(), "Aucune table configurée");
    // A local registry keeps this registration out of the other tests.
    ModuleScreenRegistry registry;
    ventes::registerVueSalleScreen(registry);
    EXPECT_TRUE(registry.contains("VueSalleScreen"));
}

// The floor plan of a client machine over the site's real LAN server on
// loopback, while the server's own tables change after the plan was read.
class VueSalleLanTest : public VueSalleScreenTest {
protected:
    // A client machine with its own database connection and order services. The member order
    // matters: the base supplies db, reservation is built on it, and commandes is built on both;
    // destruction runs the other way.
    struct Poste : LanClientMachineInTempDir<> {
        using LanClientMachineInTempDir::LanClientMachineInTempDir;
        ventes::StockReservationService reservation{db, ventes::parametresStockes(db)};
        ventes::CommandesService commandes{db, reservation, ventes::parametresStockes(db), {}};
    };
    // Runs once for the suite, before any server starts, because the registry is shared by the
    // whole process.
    static void SetUpTestSuite() {
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        ventes::registerCommandeTableLanOperation(LanOperationRegistry::instance());
        ventes::registerCommandesLanOperations(LanOperationRegistry::instance());
    }
    // The base fills the store that the server then serves. Port 0 lets the system pick a free
    // port, so the client's address can only be built once the server has started.
    void SetUp() override {
        VueSalleScreenTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<Poste>("http://127.0.0.1:" + std::to_string(server->port()), server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    // Pending work finishes first, then the client goes before the server it talks to. The base
    // comes last because the server holds a raw pointer to the store.
    void TearDown() override {
        settle();
        poste.reset();
        server.reset();
        VueSalleScreenTest::TearDown();
    }
    // Only the database and the orders service are swapped for the machine's; the rest stays the
    // fixture's. The machine must outlive the returned screen, which works through pointers into
    // it.
    std::unique_ptr<VueSalleScreen> openOn(Poste& machine) {
        auto cs = services();
        cs.database = &machine.db;
        cs.commandes = &machine.commandes;
        auto s = std::make_unique<VueSalleScreen>(cs);
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Reads the server's store, not the client's view. An empty result means that the table is
    // gone.
    std::optional<TableSalle> stored(const std::string& id) {
        for (const auto& t : service->getTablesSalle())
            if (t.id == id) return t;
        return std::nullopt;
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<Poste> poste;
};

TEST_F(VueSalleLanTest, ADragMovesTheTableAsStoredAndKeepsWhatTheServerChangedMeanwhile) {
    auto s = openOn(*poste);
    // Makes sure the client has read the whole plan before the server's data changes under it.
    ASSERT_EQ(s->tables().size(), 3u);
    // Renamed and moved to another room on the server machine after the plan was read.
    service->updateTableSalle(stored("t1")->copyWith(DateTime::local(2026, 12, 17, 9, 0),
                                                     {.nom = "Fenêtre", .salleNom = std::optional<std::string>("Terrasse")}));
    // The screen read t1 as "T1" in "Salle A". Saving that whole copy would undo the rename and
    // the move, so the drag may change the stored position only.
    s->deposerTable("t1", QPointF(200, 150));
    settle();
    const auto t1 = stored("t1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->nom, "Fenêtre");
    EXPECT_EQ(t1->salleNom, "Terrasse");
    EXPECT_DOUBLE_EQ(t1->posX, 200);
    EXPECT_DOUBLE_EQ(t1->posY, 150);

    // Removed on the server meanwhile: the drag does not bring it back, and says why.
    service->deleteTableSalle("t2");
    s->deposerTable("t2", QPointF(50, 60));
    settle();
    EXPECT_FALSE(stored("t2"));
    EXPECT_EQ(MessageBar::of(s.get())->text(), QString::fromUtf8("Cet enregistrement a été supprimé entre-temps"));
    // t1 and t3 remain; a third table would mean that the drag had recreated t2.
    EXPECT_EQ(service->getTablesSalle().size(), 2u);
}

// A free table tapped on a client machine, every answer of the tap lost:
// tapped again, the draft the server made is the one that opens. A table
// removed on the server meanwhile opens nothing and says why.
TEST_F(VueSalleLanTest, ATableTappedAgainAfterLostAnswersOpensTheOneDraft) {
    // The proxy stands between this client and the server: requests arrive and are carried out,
    // but chosen answers never come back. Short timeouts keep the wait for them brief.
    LanLossyProxy proxy(server->port());
    Poste lointain(proxy.url(), server->localCredential(), lanClientShortTimeouts());
    ASSERT_TRUE(lointain.connected);
    auto s = openOn(lointain);
    proxy.loseAnswers({1, 2, 3}, "_operation");
    QTest::mouseClick(card(*s, "t1"), Qt::LeftButton);
    settle();
    // At least one, since the test does not depend on how often the client repeats a request.
    EXPECT_GE(proxy.lostSoFar(), 1);
    EXPECT_EQ(shownModal(), nullptr);
    EXPECT_TRUE(MessageBar::of(s.get())->text().startsWith("Erreur")) << MessageBar::of(s.get())->text().toStdString();
    // The client reported an error although the draft exists, which is the state that the second
    // tap has to recover from.
    ASSERT_EQ(ordersOf("t1"), 1) << "the server made it";

    proxy.loseAnswers({});
    // The screen kept the id of the unanswered draft for this table, so asking again leads to the
    // same draft and not to a second one.
    QTest::mouseClick(card(*s, "t1"), Qt::LeftButton);
    settle();
    auto* modal = shownModal();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->commande().tableNom, "T1");
    EXPECT_EQ(modal->commande().salleNom, "Salle A");
    EXPECT_EQ(modal->commande().createdByName, "awa");
    modal->reject();
    settle();
    EXPECT_EQ(ordersOf("t1"), 1) << "one draft";

    service->deleteTableSalle("t2");
    // The card for t2 is still on screen, so the tap is possible and the refusal has to come from
    // the server's data.
    QTest::mouseClick(card(*s, "t2"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shownModal(), nullptr);
    EXPECT_EQ(MessageBar::of(s.get())->text(), QString::fromUtf8("Erreur: Cette table a été supprimée entre-temps"));
    EXPECT_EQ(ordersOf("t2"), 0);
}

// An order's next step pressed in its dialog on a client machine: every
// answer of the first press lost, the press again moves it once, says so and
// keeps the note written on the server machine after the dialog opened; an
// order cancelled there meanwhile is refused with the reason and stays cancelled.
TEST_F(VueSalleLanTest, AnOrdersStepPressedAgainAfterLostAnswersMovesTheStoredOrderOnce) {
    LanLossyProxy proxy(server->port());
    Poste lointain(proxy.url(), server->localCredential(), lanClientShortTimeouts());
    ASSERT_TRUE(lointain.connected);
    order("o1", "t1", StatutCommande::confirmee, 1000);
    order("o2", "t2", StatutCommande::confirmee, 1000);
    // The dialog is opened directly on a plain host widget, without the floor screen, but with the
    // client machine's services.
    auto cs = services();
    cs.database = &lointain.db;
    cs.commandes = &lointain.commandes;
    QWidget host;
    host.resize(1280, 800);
    host.show();
    const auto suivante = [](QWidget* d) { return d->findChild<QPushButton*>("primaryButton"); };

    // The dialog goes once it is done.
    QPointer<ventes::CommandeDetailsModal> d =
        ventes::CommandeDetailsModal::show(&host, *service->getCommandeById("o1"), cs, {});
    settle();
    // The dialog already holds its copy of o1, without the note. Writing that copy back would
    // erase the note.
    auto notee = *service->getCommandeById("o1");
    notee.notes = "Sans piment";
    service->updateCommande(notee);
    proxy.loseAnswers({1, 2, 3}, "_operation");
    suivante(d)->click();
    settle();
    EXPECT_GE(proxy.lostSoFar(), 1);
    // After a failure the dialog stays open, so the same step can be pressed again.
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(service->getCommandeById("o1")->statut, StatutCommande::enPreparation) << "the server moved it";
    proxy.loseAnswers({});
    // The dialog still offers the step from confirmed to in preparation, which the server has
    // already made. The second press must end on that same step, not one further.
    suivante(d)->click();
    settle();
    EXPECT_TRUE(!d || !d->isVisible());
    // The success message is looked for on the host, because the dialog that was pressed has
    // closed.
    EXPECT_EQ(MessageBar::of(&host)->kind(), MessageKind::success) << MessageBar::of(&host)->text().toStdString();
    const auto o1 = *service->getCommandeById("o1");
    EXPECT_EQ(o1.statut, StatutCommande::enPreparation);
    EXPECT_EQ(o1.stepId, "enPreparation");
    EXPECT_EQ(o1.notes, "Sans piment");

    QPointer<ventes::CommandeDetailsModal> d2 =
        ventes::CommandeDetailsModal::show(&host, *service->getCommandeById("o2"), cs, {});
    settle();
    auto annulee = *service->getCommandeById("o2");
    // The status and the step id change together, as both describe where the order stands.
    annulee.statut = StatutCommande::annulee;
    annulee.stepId = "annulee";
    service->updateCommande(annulee);
    suivante(d2)->click();
    settle();
    ASSERT_TRUE(d2 && d2->isVisible());
    // A refusal leaves the dialog open and shows on the dialog's own bar, not on the host's.
    EXPECT_EQ(MessageBar::of(d2)->text(), QString::fromUtf8("La commande ne peut pas être marquée comme en préparation"));
    EXPECT_EQ(service->getCommandeById("o2")->statut, StatutCommande::annulee);
    d2->reject();
    settle();
}

// Each shape is painted on a transparent image, so a pixel with any alpha belongs to the shape.
// The probes sit where the shapes differ.
TEST(VueSallePainters, ShapesInTheirBoxAndTheGrid) {
    auto paint = [](FormeTable f) {
        QImage img(56, 56, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        ventes::paintTableShape(p, QRectF(0, 0, 56, 56), f, QColor(0x22, 0xC5, 0x5E));
        return img;
    };
    auto inked = [](const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 0; };
    const auto carre = paint(FormeTable::carre), cercle = paint(FormeTable::cercle),
               rect = paint(FormeTable::rectangle), tri = paint(FormeTable::triangle);
    EXPECT_TRUE(inked(carre, 4, 4));
    EXPECT_FALSE(inked(carre, 0, 0));
    // From the centre (28, 28), the point (5, 5) is about 32.5 away, outside a circle of radius
    // 28, while a square covers it.
    EXPECT_FALSE(inked(cercle, 5, 5));
    EXPECT_TRUE(inked(cercle, 28, 28));
    EXPECT_FALSE(inked(rect, 28, 4));  // 8 in at top and bottom
    EXPECT_TRUE(inked(rect, 28, 12));
    // The triangle points up: it is empty near the top corner, and filled at the middle of the top
    // and near the bottom left.
    EXPECT_FALSE(inked(tri, 6, 6));
    EXPECT_TRUE(inked(tri, 28, 6));
    EXPECT_TRUE(inked(tri, 8, 52));

    QImage grid(100, 100, QImage::Format_ARGB32);
    grid.fill(Qt::white);
    QPainter p(&grid);
    ventes::paintPlanGrid(p, grid.size());
    p.end();
    auto lined = [&](int x, int y) { return grid.pixel(x, y) != QColor(Qt::white).rgb(); };
    // Lines are expected every 40 units. One drawn on a pixel boundary may colour the pixel on
    // either side, so both are accepted; (20, 20) lies midway between lines and must stay white.
    EXPECT_TRUE(lined(40, 10) || lined(39, 10));
    EXPECT_TRUE(lined(10, 80) || lined(10, 79));
    EXPECT_FALSE(lined(20, 20));
}

}  // namespace
}  // namespace tavrin::testing
