// The directory's restaurant tables: the painted cards with their shapes,
// the table form, and the writes of the view over a real SQLite file.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "features/clients/screens/client_screen_test_fixture.h"
#include "features/clients/screens/client_tables_view.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

// Shares the setup and lookups of the tests below that run on the screen fixture; the two
// ClientTablesRules tests need neither screen nor storage and go without it.
class ClientTablesTest : public ClientScreenTest {
protected:
    // Changes two flags on a copy of the current settings and saves the whole copy, so every other
    // setting keeps its value. The tests that open the screen call this before openScreen().
    void ctTablesOn(bool fichierClients = true) {
        auto g = *settings->parametresGeneraux();
        g.clients.gestionTables = true;
        g.clients.fichierClients = fichierClients;
        settings->sauvegarderParametresGeneraux(g);
    }
    // Looks the form up afresh at each call. The result is null when no such dialog is found,
    // which is how the tests tell that a save closed it.
    static TableFormDialog* ctForm() { return qobject_cast<TableFormDialog*>(dialog("tableFormDialog")); }
    // The cards are painted, so their buttons are no widgets that findChild() could return. The
    // click goes to the middle of a rectangle in the canvas's own coordinates, as editRect() and
    // deleteRect() give them.
    static void ctClickCanvas(ClientScreen& s, const QRect& r) {
        QTest::mouseClick(s.tablesView()->canvas(), Qt::LeftButton, {}, r.center());
    }
    // Reads the names back through the service, not from the screen's list, and keeps the order in
    // which the service returns them.
    std::vector<std::string> ctStoredNames() {
        std::vector<std::string> out;
        for (const auto& t : service->getTablesSalle()) out.push_back(t.nom);
        return out;
    }
};

TEST(ClientTablesRules, CountsRoomsAndSuggestions) {
    EXPECT_EQ(tablesCountText(0), "0 table");
    EXPECT_EQ(tablesCountText(1), "1 table");
    EXPECT_EQ(tablesCountText(2), "2 tables");
    const std::vector<TableSalle> tables{{.id = "1", .salleNom = "terrasse"}, {.id = "2"}, {.id = "3", .salleNom = "Terrasse"},
                                         {.id = "4", .salleNom = "Bar"}, {.id = "5", .salleNom = "Terrasse"}};
    // One entry a room, none for a table without one, upper case first.
    EXPECT_EQ(tableRoomNames(tables), (std::vector<std::string>{"Bar", "Terrasse", "terrasse"}));
    // "ter" may stand anywhere in a room's name, as in "Zone TERRE". "Intérieur" stays out because
    // é doesn't count as e, and "Porte" because nothing follows its "te".
    const std::vector<std::string> salles{"Bar", "Intérieur", "Terrasse", "Porte", "Zone TERRE"};
    EXPECT_EQ(tableRoomSuggestions(salles, "ter"), (std::vector<std::string>{"Terrasse", "Zone TERRE"}));
    EXPECT_EQ(tableRoomSuggestions(salles, ""), salles);
    EXPECT_TRUE(tableRoomSuggestions({}, "").empty());
}

// On a 70 by 70 area the square and the circle keep a margin of 7, a tenth of the side. The
// rectangle keeps 3.5 at the sides and 14 above and below, which makes it 63 by 42.
TEST(ClientTablesRules, TheShapesGeometryOnTheCardsArea) {
    const QSizeF area(70, 70);
    EXPECT_EQ(TableShapePainter::path(FormeTable::carre, area).boundingRect(), QRectF(QPointF(7, 7), QPointF(63, 63)));
    EXPECT_EQ(TableShapePainter::path(FormeTable::cercle, area).boundingRect(), QRectF(QPointF(7, 7), QPointF(63, 63)));
    // The circle has its centre at (35, 35) and a radius of 28, so 27.9 straight up is inside. The
    // point 20 left and 20 up is about 28.3 away and falls outside, though the square would hold
    // it; the bounding box alone can't tell the two shapes apart.
    EXPECT_TRUE(TableShapePainter::path(FormeTable::cercle, area).contains(QPointF(35, 35 - 27.9)));
    EXPECT_FALSE(TableShapePainter::path(FormeTable::cercle, area).contains(QPointF(35 - 20, 35 - 20)));
    const QPainterPath rect = TableShapePainter::path(FormeTable::rectangle, area);
    EXPECT_EQ(rect.boundingRect(), QRectF(QPointF(3.5, 14), QPointF(66.5, 56)));
    // Rounded corners of radius 6: the very corner is out, a point 6 in is in.
    EXPECT_FALSE(rect.contains(QPointF(3.7, 14.2)));
    EXPECT_TRUE(rect.contains(QPointF(9.5, 20)));
    // Four elements for three corners: the start, two lines, and the line back that closes the
    // outline.
    const QPainterPath tri = TableShapePainter::path(FormeTable::triangle, area);
    ASSERT_EQ(tri.elementCount(), 4);
    EXPECT_EQ(QPointF(tri.elementAt(0)), QPointF(35, 3.5));
    EXPECT_EQ(QPointF(tri.elementAt(1)), QPointF(66.5, 63));
    EXPECT_EQ(QPointF(tri.elementAt(2)), QPointF(3.5, 63));
    EXPECT_TRUE(TableShapePainter{FormeTable::carre}.shouldRepaint({FormeTable::cercle}));
    EXPECT_FALSE(TableShapePainter{FormeTable::carre}.shouldRepaint({FormeTable::carre}));
}

// One continuous scenario: each step works on the tables the previous one left, so the order of
// the blocks matters.
TEST_F(ClientTablesTest, TablesAreCreatedEditedInPlaceAndDeleted) {
    ctTablesOn();
    auto s = openScreen();
    auto* button = s->findChild<QPushButton*>("view_tables");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    settle();
    EXPECT_EQ(s->viewMode(), ViewMode::tables);
    auto* count = s->findChild<QLabel*>("tablesCount");
    EXPECT_EQ(count->text(), "0 table");
    EXPECT_TRUE(s->findChild<QWidget*>("tablesEmpty")->isVisible());

    // A new table: its form's first look, a blank name that does nothing.
    press(s.get(), "tablesAjouter");
    TableFormDialog* form = ctForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("tableFormTitle")->text(), "Nouvelle table");
    EXPECT_EQ(form->findChild<QPushButton*>("tableFormSave")->text(), QString::fromUtf8("Créer"));
    EXPECT_EQ(form->forme(), FormeTable::carre);
    EXPECT_TRUE(form->findChild<QLineEdit*>("tableNom")->text().isEmpty());
    // No table exists yet, so there is no known room to offer and the field has no arrow. The edit
    // further down finds one, since "Terrasse" is stored by then.
    EXPECT_EQ(form->findChild<QAction*>("tableSalleArrow"), nullptr);
    // Three spaces trim to an empty name, so the save is ignored and the very same dialog must
    // still be open.
    form->findChild<QLineEdit*>("tableNom")->setText("   ");
    press(form, "tableFormSave");
    settle();
    EXPECT_EQ(ctForm(), form);
    form->findChild<QLineEdit*>("tableNom")->setText("  Table 1 ");
    form->findChild<QLineEdit*>("tableSalle")->setText(" Terrasse ");
    QTest::mouseClick(form->findChild<QWidget*>("forme_cercle"), Qt::LeftButton);
    press(form, "tableFormSave");
    settle();
    EXPECT_EQ(ctForm(), nullptr);
    ASSERT_EQ(s->tables().size(), 1u);
    EXPECT_EQ(s->tables()[0].nom, "Table 1");
    EXPECT_EQ(s->tables()[0].salleNom, "Terrasse");
    EXPECT_EQ(s->tables()[0].forme, FormeTable::cercle);
    EXPECT_EQ(count->text(), "1 table");

    // The form has no field for the position, so it is written through the service. The reload
    // brings it into the screen's list before the edit, which must carry 120 and 40 through
    // unchanged.
    service->updateTableSalle(s->tables()[0].copyWith(DateTime::now(), {.posX = 120.0, .posY = 40.0}));
    s->loadTables();
    settle();
    press(s.get(), "tablesAjouter");
    ctForm()->findChild<QLineEdit*>("tableNom")->setText("Bar");
    press(ctForm(), "tableFormSave");
    settle();
    EXPECT_EQ(ctStoredNames(), (std::vector<std::string>{"Table 1", "Bar"}));
    EXPECT_EQ(count->text(), "2 tables");

    // The edit of the first card, its room cleared: in place, same id and position.
    const TableSalle before = s->tables()[0];
    ctClickCanvas(*s, s->tablesView()->canvas()->editRect(0));
    form = ctForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("tableFormTitle")->text(), "Modifier la table");
    EXPECT_EQ(form->findChild<QPushButton*>("tableFormSave")->text(), "Enregistrer");
    EXPECT_EQ(form->forme(), FormeTable::cercle);
    EXPECT_NE(form->findChild<QAction*>("tableSalleArrow"), nullptr);
    form->findChild<QLineEdit*>("tableSalle")->clear();
    form->findChild<QLineEdit*>("tableNom")->setText("Table Un");
    press(form, "tableFormSave");
    settle();
    const auto stored = service->getTablesSalle();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, before.id);
    EXPECT_EQ(stored[0].nom, "Table Un");
    // A cleared room is stored as no value, not as an empty string.
    EXPECT_EQ(stored[0].salleNom, std::nullopt);
    EXPECT_EQ(stored[0].posX, 120.0);
    EXPECT_EQ(stored[0].posY, 40.0);
    // Not strictly greater, because both writes may fall on the same clock reading.
    EXPECT_GE(stored[0].updatedAt, before.updatedAt);

    // Deleting: "Annuler" keeps it, "Supprimer" takes it out; the last brings the empty view back.
    ctClickCanvas(*s, s->tablesView()->canvas()->deleteRect(1));
    QDialog* confirm = dialog("deleteTableDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>("confirmText")->text(), "Supprimer \"Bar\" ?");
    press(confirm, "confirmAnnuler");
    settle();
    EXPECT_EQ(service->getTablesSalle().size(), 2u);
    // From the last card to the first: once card 1 is gone, card 0 is still at index 0. The other
    // way round, the remaining card would move to index 0 and nothing would be left at 1.
    for (int i : {1, 0}) {
        ctClickCanvas(*s, s->tablesView()->canvas()->deleteRect(std::size_t(i)));
        press(dialog("deleteTableDialog"), "confirmSupprimer");
        settle();
    }
    EXPECT_TRUE(service->getTablesSalle().empty());
    EXPECT_EQ(count->text(), "0 table");
    EXPECT_TRUE(s->findChild<QWidget*>("tablesEmpty")->isVisible());
}

// Builds the dialog directly, without the screen, so its result can be read after save().
TEST_F(ClientTablesTest, TheRoomFieldSuggestsKnownRooms) {
    TableFormDialog form(TableSalle{.id = "t1", .nom = "T1"}, {"Bar", "Intérieur", "Terrasse", "Zone TERRE"});
    form.show();
    auto* salle = form.findChild<QLineEdit*>("tableSalle");
    EXPECT_TRUE(salle->text().isEmpty());
    salle->setFocus();
    QApplication::processEvents();
    // Focused and empty: every room; typing narrows.
    EXPECT_EQ(form.shownSuggestions().size(), 4u);
    QTest::keyClicks(salle, "ter");
    EXPECT_EQ(form.shownSuggestions(), (std::vector<std::string>{"Terrasse", "Zone TERRE"}));
    auto* list = form.findChild<QListWidget*>("tableSalleSuggestions");
    // Item rectangles are in the viewport's coordinates, so the click is sent there and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(salle->text(), "Terrasse");
    form.save();
    ASSERT_TRUE(form.result());
    EXPECT_EQ(form.result()->salleNom, "Terrasse");
    EXPECT_EQ(form.result()->id, "t1");
}

TEST_F(ClientTablesTest, WithoutTheClientFileTheDirectoryOpensOnTheTables) {
    ctTablesOn(false);
    // Stored before the screen opens, so its first load must already show it.
    service->addTableSalle(TableSalle{.id = "t1", .nom = "Table 1", .forme = FormeTable::triangle});
    auto s = openScreen();
    EXPECT_EQ(s->viewMode(), ViewMode::tables);
    EXPECT_TRUE(s->tablesView()->isVisible());
    EXPECT_EQ(s->findChild<QLabel*>("tablesCount")->text(), "1 table");
    // In a band 160 wide and 100 high this leaves 45 at each side and 15 above and below.
    EXPECT_EQ(s->tablesView()->canvas()->shapeRect(0).size(), QSizeF(70, 70));
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
