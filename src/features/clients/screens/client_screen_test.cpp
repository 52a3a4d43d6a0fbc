/*
 * Drives the client directory screen through its widgets, with a fixture supplying the data
 * service, settings, streams, journal, preferences and user. A typical test seeds data, opens the
 * screen, clicks, types or calls a method, then reads back labels, toasts, stored records or
 * settings. Work that the screen posts to the event loop is waited for with settle(), so checks on
 * reloaded data come after it. Other pages are reached through ClientScreen::openers(), static
 * hooks that tests replace with small lambdas. Widgets are found by object name, so renaming one
 * in the screen means renaming it here.
 */
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/screens/module_screen_registry.h"
#include "core/widgets/page_stack.h"
#include "features/clients/screens/client_list_view.h"
#include "features/clients/screens/client_screen_test_fixture.h"
#include "features/clients/screens/client_search_field.h"
#include "features/clients/screens/clients_screens_registration.h"
#include "features/clients/widgets/client_palette.h"
#include "features/home/screens/home_registry.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

// Tests the tag that holds the label, not the label itself, because the tag is what gets hidden.
// isHidden() reports only an explicit hide, so the result does not depend on the window being on
// screen.
QStringList cstTagLabels(QWidget& s) {
    QStringList out;
    for (auto* l : s.findChildren<QLabel*>("tagLabel"))
        if (!l->parentWidget()->isHidden()) out << l->text();
    return out;
}

// Lets the tags of the last drawing show and the older ones go.
void cstFlush() {
    // processEvents() alone does not deliver deferred deletions. Without this call, tags given to
    // deleteLater() would still be found by findChildren() and counted with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Sends key presses instead of calling setText(), so the line edit emits textEdited as it does for
// a user. The key code is 0 because QLineEdit inserts the text carried by the event. Events go
// straight to the widget, so the window need not be active.
void cstTypeText(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

TEST_F(ClientScreenTest, NoClientShowsTheEmptyStateAndZeroCounts) {
    auto s = openScreen();
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(s->findChild<QLabel*>("countsLabel")->text(), QString::fromUtf8("0 total · 0 actifs"));
    EXPECT_EQ(s->findChild<QLabel*>("emptyTitle")->text(), "Aucun client");
    // No form to open: no way to add.
    EXPECT_FALSE(s->findChild<QPushButton*>("emptyAdd")->isVisible());
}

TEST_F(ClientScreenTest, LoadsCountsAndMemoisesTheVisibleList) {
    groupe("g1", "VIP");
    groupe("g2", "Gros");
    client("c1", "Zoé", "g1");
    client("c2", "alain", "g2");
    client("c3", "émile");
    auto s = openScreen();
    EXPECT_EQ(s->findChild<QLabel*>("countsLabel")->text(), QString::fromUtf8("3 total · 3 actifs"));
    std::vector<std::string> names;
    for (const Client* c : s->filteredClients()) names.push_back(c->nom);
    EXPECT_EQ(names, (std::vector<std::string>{"alain", "Zoé", "émile"}));
    // The counter is read after the first use of the list; five more reads with unchanged inputs
    // must not move it.
    const int computed = s->filterComputations();
    for (int i = 0; i < 5; ++i) (void)s->filteredClients();
    EXPECT_EQ(s->filterComputations(), computed);
    // Ticking a group is a change of the inputs.
    s->setFilterState([](ClientFilterState& f) { f.toggleGroupe("g1"); });
    EXPECT_EQ(s->filteredClients().size(), 1u);
    s->setFilterState([](ClientFilterState& f) { f.toggleGroupe("g2"); });
    EXPECT_EQ(s->filteredClients().size(), 2u);
    // Two group changes, each followed by a read, mean at least two new computations, so the count
    // must pass computed + 1.
    EXPECT_GT(s->filterComputations(), computed + 1);
    // A search that matches nobody shows the empty state, in the grid too.
    s->changeViewMode(ViewMode::grid);
    s->setSearchText("zzz");
    EXPECT_EQ(s->findChild<QStackedWidget*>("clientContent")->currentWidget()->objectName(), "emptyState");
}

TEST_F(ClientScreenTest, StreamsAndTheRefreshCounterFollowChanges) {
    client("c1", "Awa");
    auto s = openScreen();
    ASSERT_EQ(s->clients().size(), 1u);
    client("c2", "Bako");
    // The client was written to the service behind the screen's back; the changed counter is what
    // makes the screen read the service again.
    refresh.set(1);
    settle();
    EXPECT_EQ(s->clients().size(), 2u);
    EXPECT_FALSE(s->isLoading());
    // A published list replaces the loaded one entirely. "Seul" is not in the service, yet it
    // becomes the only client, and the total follows.
    channels.clients.publish({Client{.id = "x", .nom = "Seul"}});
    settle();
    ASSERT_EQ(s->filteredClients().size(), 1u);
    EXPECT_EQ(s->stats().at("total"), 1);
    channels.groupes.publish({Groupe{.id = "g9", .nom = "Neuf"}});
    settle();
    // Publishing groups alone recomputes the statistics too, giving the new group an entry of 0
    // although no client belongs to it.
    EXPECT_EQ(s->stats().at("groupe_g9"), 0);
}

TEST_F(ClientScreenTest, TheClientFileSwitchAndTheTablesComeFromTheSettings) {
    client("c1", "Awa");
    service->addTableSalle(TableSalle{.id = "t1", .nom = "Table 1"});
    {
        // The inner block destroys this screen before the settings change, so the second one
        // starts from the new values.
        auto s = openScreen();
        EXPECT_TRUE(s->fichierClientsEnabled());
        EXPECT_FALSE(s->gestionTablesEnabled());
        EXPECT_EQ(s->tables().size(), 1u);
        EXPECT_EQ(s->clients().size(), 1u);
    }
    // Takes a copy, changes two switches and saves it whole, which leaves the other general
    // settings as they were.
    auto g = *settings->parametresGeneraux();
    g.clients.fichierClients = false;
    g.clients.gestionTables = true;
    settings->sauvegarderParametresGeneraux(g);
    auto s = openScreen();
    // No client file: nothing is loaded and there is nothing to search.
    EXPECT_FALSE(s->isLoading());
    EXPECT_FALSE(s->isLoadingTables());
    EXPECT_TRUE(s->gestionTablesEnabled());
    EXPECT_TRUE(s->clients().empty());
    EXPECT_FALSE(s->findChild<QWidget*>("searchBar")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("view_liste")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("view_grille")->isVisible());
}

TEST_F(ClientScreenTest, GridGeometryAndAccents) {
    // Each pair of widths sits on either side of a threshold: a second column starts at 500, a
    // third at 800 and a fourth at 1100.
    for (auto [w, cols] : std::vector<std::pair<int, int>>{{499, 1}, {500, 2}, {799, 2}, {800, 3}, {1099, 3}, {1100, 4}})
        EXPECT_EQ(ClientScreen::gridColumnsFor(w), cols) << w;
    for (int i = 0; i < 8; ++i) client("c" + std::to_string(i), "Client " + std::to_string(i));
    // Stored before the screen opens, since the display fields and the view are taken from the
    // settings at opening. "Ancien" matches no defined field on purpose.
    clientsSetting("champsAffichage", Json::array({"__grille__", "__achats__", "Ville", "Ancien"}));
    clientsSetting("affichage", "grille");
    auto s = openScreen();
    EXPECT_EQ(s->viewMode(), ViewMode::grid);
    EXPECT_EQ(s->gridCardHeight(), 312.0);
    EXPECT_EQ(s->gridColumns(), 4);
    // The cell of the view includes the gap, while gridCardHeight() is the card alone.
    EXPECT_EQ(s->clientView()->gridSize().height(), 312 + ClientItemDelegate::kGridGap);
    const auto& shown = s->filteredClients();
    // Accents follow the position in the shown list: cards 0 and 1 share one, card 2 has another,
    // and card 6 is back to that of card 0.
    const auto accent = [&](int i) { return s->delegate()->cardFor(*shown[i], i).accent; };
    EXPECT_EQ(accent(0), accent(1));
    EXPECT_EQ(accent(6), accent(0));
    EXPECT_NE(accent(2), accent(0));
    // A removed custom field keeps its key as title and shows no value.
    const ClientCard card = s->delegate()->cardFor(*shown[0], 0);
    ASSERT_EQ(card.fields.size(), 4u);
    EXPECT_EQ(card.fields[3].label, "Ancien");
    EXPECT_EQ(card.fields[3].value, "");
    // An empty value is replaced in the card's text by a phrase built from the lower-cased title,
    // while the field's own value stays empty.
    EXPECT_EQ(card.bodyLines()[3], "Pas de ancien");
    s->changeViewMode(ViewMode::list);
    // Changing the view writes the setting at once, under its stored name "liste".
    EXPECT_EQ(clientsSettingValue("affichage"), "liste");
    settle();
    auto* header = s->findChild<QLabel*>("headerField_3");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Ancien");
    // No display field: a 240 card.
    for (const char* key : {"__grille__", "__achats__", "Ville", "Ancien"}) s->toggleDisplayField(key);
    EXPECT_EQ(s->gridCardHeight(), 240.0);
    EXPECT_EQ(clientsSettingValue("champsAffichage"), Json::array());
}

TEST_F(ClientScreenTest, StoredViewsAndDisplayFieldsAtOpening) {
    // "tables" is a valid stored name, but this directory opens it as the list.
    clientsSetting("affichage", "tables");
    clientsSetting("champsAffichage", Json::array());
    auto s = openScreen();
    EXPECT_EQ(s->viewMode(), ViewMode::list);
    // An empty stored list is read as the two default fields. Unticking every field therefore
    // holds for the open screen, and the next opening starts again with these two.
    EXPECT_EQ(s->displayFields(), (std::vector<std::string>{"__grille__", "__achats__"}));
    EXPECT_EQ(s->findChild<QPushButton*>("champsBtn")->text(), "Champs (2)");
    // Only the views this directory has are offered.
    EXPECT_TRUE(s->findChild<QPushButton*>("view_grille")->isVisible());
    EXPECT_TRUE(s->findChild<QPushButton*>("view_kanban")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("view_tables")->isVisible());
}

TEST_F(ClientScreenTest, TheFieldPanelTicksAndStoresTheKeys) {
    auto s = openScreen();
    s->showFieldSelectionPanel();
    QDialog* d = dialog("fieldSelectionPanel");
    ASSERT_NE(d, nullptr);
    auto* achats = d->findChild<QCheckBox*>("field___achats__");
    ASSERT_NE(achats, nullptr);
    EXPECT_TRUE(achats->isChecked());
    // Each click is applied and stored immediately; the panel has no separate confirmation, and
    // its last button just closes it.
    achats->click();
    EXPECT_EQ(s->displayFields(), std::vector<std::string>{"__grille__"});
    EXPECT_EQ(clientsSettingValue("champsAffichage"), Json::array({"__grille__"}));
    achats->click();
    // A field that is ticked again goes back to the end of the list.
    EXPECT_EQ(s->displayFields(), (std::vector<std::string>{"__grille__", "__achats__"}));
    d->findChild<QPushButton*>("fieldPanelFermer")->click();
}

TEST_F(ClientScreenTest, RowsTapLongPressAndSelectionCounts) {
    // Four names start with "Ab" and six with "Cd", so searching "ab" shows 4 of 10.
    for (int i = 0; i < 10; ++i) client("c" + std::to_string(i), (i < 4 ? "Ab " : "Cd ") + std::to_string(i));
    int details = 0;
    // Counts the calls and returns no page, so the directory stays in front and the following
    // clicks still land on its rows.
    ClientScreen::openers().detail = [&](const Client&, std::function<void(bool)>) -> QWidget* {
        ++details;
        return nullptr;
    };
    auto s = openScreen();
    auto* view = s->clientView();
    // Clicks are aimed with the delegate's own geometry, so they keep hitting the rows if the row
    // height changes.
    const QPoint first = s->delegate()->itemRect(0).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(details, 1);
    EXPECT_FALSE(s->selectionMode());
    // A long press enters selection mode with that client.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, first);
    // Waits for the platform's press-and-hold delay plus 150 ms, giving the timer room to fire
    // before the button is released.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, first);
    ASSERT_TRUE(s->selectionMode());
    EXPECT_EQ(s->selectedIds().size(), 1u);
    // Releasing after a long press must not count as a tap as well, so the detail opener has still
    // run only once.
    EXPECT_EQ(details, 1);
    // A tap now ticks; unticking the last one leaves the mode.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, s->delegate()->itemRect(1).center());
    EXPECT_EQ(s->selectedIds().size(), 2u);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, s->delegate()->itemRect(1).center());
    // The second row is unticked first, then this one. The selection becomes empty, and a tap that
    // empties it also ends the mode.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
    EXPECT_FALSE(s->selectionMode());
    EXPECT_EQ(details, 1);

    // Narrow window: counts of the select-all switch, with a search showing 4 of 10.
    s->resize(420, 800);
    s->setSearchText("ab");
    // Started without a client, the mode is active with nothing ticked: an empty selection is
    // allowed here, unlike after unticking the last row by hand.
    s->enterSelectionMode();
    settle();
    auto* all = s->findChild<QPushButton*>("mobileSelectAll");
    EXPECT_EQ(s->findChild<QLabel*>("mobileTitle")->text(), QString::fromUtf8("0 sélectionné(s)"));
    EXPECT_FALSE(s->findChild<QToolButton*>("mobileDelete")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("fabNouveau")->isVisible());
    all->click();
    // The switch ticks the clients that the search shows, 4, and not the 10 that are loaded.
    EXPECT_EQ(s->selectedIds().size(), 4u);
    EXPECT_EQ(all->text(), QString::fromUtf8("Tout désel."));
    EXPECT_EQ(s->findChild<QToolButton*>("mobileDelete")->toolTip(), "Supprimer (4)");
    all->click();
    // Clearing through the switch keeps the mode, so the user can go on picking rows.
    EXPECT_TRUE(s->selectionMode());
    EXPECT_TRUE(s->selectedIds().empty());
    EXPECT_EQ(all->text(), QString::fromUtf8("Tout sél."));
    // Four others ticked: only the counts are compared.
    for (const Client& c : s->clients())
        if (c.nom.rfind("Cd", 0) == 0 && s->selectedIds().size() < 4) s->toggleSelection(c);
    EXPECT_EQ(all->text(), QString::fromUtf8("Tout désel."));
    // Escape leaves the mode; a second one does nothing.
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_FALSE(s->selectionMode());
    EXPECT_TRUE(s->selectedIds().empty());
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_FALSE(s->selectionMode());
}

TEST_F(ClientScreenTest, RightsDecideTheControlsAndTheDeletion) {
    client("c1", "Awa");
    // With a form available, a missing "Nouveau" button can only come from the rights.
    ClientScreen::openers().form = [](const std::optional<Client>&, std::function<void(bool)>) -> QWidget* { return nullptr; };
    user.isAdmin = false;
    user.directPermissions.set("crm_clients", {"modifier"});
    auto s = openScreen();
    EXPECT_FALSE(s->findChild<QPushButton*>("nouveauBtn")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("emptyAdd")->isVisible());
    const ClientCard card = s->delegate()->cardFor(s->clients()[0], 0);
    // The right to modify adds its own entry to the details; "Supprimer" is left out of the menu
    // rather than refused later.
    EXPECT_EQ(card.menuEntries(), (QStringList{QString::fromUtf8("Détails"), "Modifier"}));
    // The deletion itself refuses, whatever control led to it.
    s->deleteClient(s->clients()[0]);
    settle();
    EXPECT_EQ(dialog("deleteDialog"), nullptr);
    EXPECT_EQ(toastOf(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(service->getClientModelById("c1"));
    // Selection mode does not need the right to delete; only its delete button does.
    s->enterSelectionMode(s->clients()[0]);
    EXPECT_FALSE(s->findChild<QPushButton*>("bulkDeleteBtn")->isVisible());
    s->deleteSelected();
    settle();
    // The bulk path checks the right itself too: no dialog appears and the record stays.
    EXPECT_EQ(dialog("deleteSelectionDialog"), nullptr);
    EXPECT_TRUE(service->getClientModelById("c1"));

    // With the right to create, the "Nouveau" buttons show on every width.
    user.directPermissions.set("crm_clients", {"creer"});
    // One button per layout: the header's on the wide window, the floating one at 420 and the
    // compact header's at 800. Each is checked on a new screen opened after the change of rights.
    auto wide = openScreen();
    EXPECT_TRUE(wide->findChild<QPushButton*>("nouveauBtn")->isVisible());
    EXPECT_EQ(wide->findChild<QPushButton*>("nouveauBtn")->text(), "Nouveau client");
    auto narrow = openScreen(420, 800);
    EXPECT_TRUE(narrow->findChild<QPushButton*>("fabNouveau")->isVisible());
    auto medium = openScreen(800, 800);
    EXPECT_TRUE(medium->findChild<QPushButton*>("mobileNouveau")->isVisible());

    // A group given the Clients module alone (as the rights editor offers it)
    // creates, edits and deletes on the same list.
    user.directPermissions = {};
    user.directPermissions.set("clients", {"consulter", "creer", "modifier", "supprimer"});
    auto clientsModule = openScreen();
    EXPECT_TRUE(clientsModule->findChild<QPushButton*>("nouveauBtn")->isVisible());
    EXPECT_EQ(clientsModule->delegate()->cardFor(clientsModule->clients()[0], 0).menuEntries(),
              (QStringList{QString::fromUtf8("Détails"), "Modifier", "Supprimer"}));
}

// The wide row's icons say what they do.
TEST_F(ClientScreenTest, TheWideRowIconsCarryTheirTooltips) {
    client("c1", "Awa");
    auto s = openScreen();
    // The icons under test belong to the list's row, so the view is set explicitly.
    s->changeViewMode(ViewMode::list);
    const QModelIndex row = s->clientView()->model()->index(0, 0);
    const QRect r = s->delegate()->itemRect(0);
    // The delegate derives each icon's area from the row's rectangle, in floating-point
    // coordinates, hence toPoint().
    EXPECT_EQ(s->delegate()->toolTipAt(row, s->delegate()->messageButtonRect(r).center().toPoint()), "Historique");
    EXPECT_EQ(s->delegate()->toolTipAt(row, s->delegate()->deleteButtonRect(r).center().toPoint()), "Supprimer");
    // The row's corner lies outside the icons, and there the tooltip must be empty.
    EXPECT_EQ(s->delegate()->toolTipAt(row, r.topLeft() + QPoint(4, 4)), QString());
}

TEST_F(ClientScreenTest, BulkDeletionJournalsAndRemovesRecordsAndCards) {
    for (const char* id : {"c1", "c2", "c3", "c4"}) client(id, std::string("Nom ") + id);
    auto s = openScreen();
    s->enterSelectionMode();
    // Three of the four are ticked, so one client has to survive in every place checked below.
    for (int i = 0; i < 3; ++i) s->toggleSelection(s->clients()[i]);
    EXPECT_EQ(s->findChild<QPushButton*>("bulkDeleteBtn")->text(), "Supprimer (3)");
    s->deleteSelected();
    QDialog* d = dialog("deleteSelectionDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), "Voulez-vous vraiment supprimer 3 client(s) ?");
    d->findChild<QPushButton*>("confirmSupprimer")->click();
    settle();
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("3 client(s) supprimé(s)"));
    EXPECT_FALSE(s->selectionMode());
    EXPECT_EQ(service->getClientsModel().size(), 1u);
    // The service keeps a contact card beside each client record; deleting one without the other
    // would leave 4 here.
    EXPECT_EQ(service->getClientsContacts().size(), 1u);
    EXPECT_EQ(s->clients().size(), 1u);
    const Json entries = journalEntries();
    // The journal gets one entry per client, not one for the batch, and the first names the first
    // client ticked.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value("collection", ""), "clients");
    EXPECT_EQ(entries[0].value("recordId", ""), "c1");
}

TEST_F(ClientScreenTest, AFailingDeletionStopsTheBatchWithTheError) {
    client("c1", "Awa");
    client("c2", "Bako");
    auto s = openScreen();
    // Ticks in the order c1, empty id, c2, and the deletion follows that order. If the ids were
    // sorted, the empty one would come first and c1 would survive.
    s->enterSelectionMode(s->clients()[0]);
    // An identifier the journal refuses stops the batch before its record.
    s->toggleSelection(Client{.id = "", .nom = "Sans identifiant"});
    s->toggleSelection(s->clients()[1]);
    s->deleteSelected();
    dialog("deleteSelectionDialog")->findChild<QPushButton*>("confirmSupprimer")->click();
    settle();
    EXPECT_TRUE(toastOf(s.get()).startsWith("Erreur: "));
    // What was deleted before the failure stays deleted; nothing is rolled back.
    EXPECT_FALSE(service->getClientModelById("c1"));
    EXPECT_TRUE(service->getClientModelById("c2"));
    EXPECT_EQ(s->clients().size(), 1u);
    EXPECT_TRUE(s->selectionMode());
    // Of three ticked ids, only the deleted c1 leaves the selection. The failing one and the one
    // never reached stay ticked, and the mode stays on.
    EXPECT_EQ(s->selectedIds().size(), 2u);
}

TEST_F(ClientScreenTest, SingleDeletionAfterConfirmation) {
    client("c1", "Awa");
    auto s = openScreen();
    s->deleteClient(s->clients()[0]);
    QDialog* d = dialog("deleteDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), "Voulez-vous vraiment supprimer Awa ?");
    d->findChild<QPushButton*>("confirmAnnuler")->click();
    // Lets the cancelled dialog close before the next one is looked up under the same name.
    settle();
    EXPECT_TRUE(service->getClientModelById("c1"));
    s->deleteClient(s->clients()[0]);
    dialog("deleteDialog")->findChild<QPushButton*>("confirmSupprimer")->click();
    settle();
    EXPECT_FALSE(service->getClientModelById("c1"));
    EXPECT_EQ(toastOf(s.get()), "Client supprime");
    // One entry for two attempts: cancelling writes nothing to the journal.
    EXPECT_EQ(journalEntries().size(), 1u);
}

TEST_F(ClientScreenTest, FidelityDialogRowsAndItsWays) {
    // A local copy: the balance and card number set on it are never saved, so the dialog has to
    // show the client it is given and not the stored one.
    Client c = client("c1", "Awa");
    c.solde = 0;
    std::vector<std::string> opened;
    ClientScreen::openers().compte = [&](const Client& x) -> QWidget* {
        opened.push_back("compte " + x.id);
        return nullptr;
    };
    ClientScreen::openers().depot = [&](const Client& x) -> QDialog* {
        opened.push_back("depot " + x.id);
        return nullptr;
    };
    auto s = openScreen();
    const auto value = [](QDialog* d, const char* row) -> QString {
        // Returns a marker instead of failing when the row does not exist, so the test can also
        // assert that a row was left out.
        auto* w = d->findChild<QWidget*>(QString("fidelityRow_") + row);
        return w ? w->findChild<QLabel*>("fidelityValue")->text() : QString("absent");
    };
    s->showFidelityInfo(c);
    QDialog* d = dialog("fidelityDialog");
    ASSERT_NE(d, nullptr);
    // Zero is shown with a plus sign put before the formatted amount. A negative amount gets none,
    // as the formatter already writes the minus.
    EXPECT_EQ(value(d, "Solde compte"), "+" + QString::fromStdString(AppConstants::formatCurrency(0)));
    EXPECT_EQ(value(d, "N carte"), "absent");
    d->findChild<QPushButton*>("voirCompte")->click();
    settle();
    c.solde = -1500;
    c.numeroCarteFidelite = "F-12";
    s->showFidelityInfo(c);
    d = dialog("fidelityDialog");
    EXPECT_EQ(value(d, "Solde compte"), QString::fromStdString(AppConstants::formatCurrency(-1500)));
    EXPECT_TRUE(value(d, "Solde compte").startsWith("-"));
    EXPECT_EQ(value(d, "N carte"), "F-12");
    d->findChild<QPushButton*>("depotEncaissement")->click();
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"compte c1", "depot c1"}));
    // Without the account screens their buttons are not offered.
    ClientScreen::openers() = {};
    s->showFidelityInfo(c);
    d = dialog("fidelityDialog");
    // With no opener the buttons are not created at all, so a null result is expected rather than
    // a hidden button.
    EXPECT_EQ(d->findChild<QPushButton*>("voirCompte"), nullptr);
    EXPECT_EQ(d->findChild<QPushButton*>("depotEncaissement"), nullptr);
}

TEST_F(ClientScreenTest, TheFormOpenerReportsTheSave) {
    std::function<void(bool)> done;
    ClientScreen::openers().form = [&](const std::optional<Client>& c, std::function<void(bool)> d) -> QWidget* {
        // "Nouveau" passes no client to the form; that is how creating differs from editing.
        EXPECT_FALSE(c);
        done = std::move(d);
        return new QWidget;
    };
    auto s = openScreen();
    s->findChild<QPushButton*>("nouveauBtn")->click();
    ASSERT_TRUE(done);
    // The new client is stored before the callback runs, as a real form would do, because
    // done(true) makes the screen reload from the service.
    client("c1", "Neuf");
    done(true);
    settle();
    EXPECT_EQ(toastOf(s.get()), "Client cree");
    EXPECT_EQ(s->clients().size(), 1u);
}

TEST_F(ClientScreenTest, ReturningFromAPageReloadsTheDirectory) {
    client("c1", "Awa");
    // This page ignores its callback, so the reload checked at the end can come only from the
    // return to the directory.
    ClientScreen::openers().detail = [](const Client&, std::function<void(bool)>) -> QWidget* { return new QWidget; };
    auto* s = new ClientScreen(screenServices());
    auto* stack = new PageStack(s);  // the window's widgets go at tear-down
    stack->resize(1280, 800);
    stack->show();
    settle();
    s->navigateToClientDetail(s->clients()[0]);
    // The directory counts as the first level, so the detail page makes two.
    ASSERT_EQ(stack->depth(), 2);
    client("c2", "Bako");
    stack->pop();
    settle();
    EXPECT_EQ(s->clients().size(), 2u);
}

TEST_F(ClientScreenTest, SearchBarTagsAndTheDropdown) {
    groupe("g1", "VIP");
    groupe("g2", "Gros");
    client("c1", "Awa", "g1");
    client("c2", "Bako");
    auto s = openScreen();
    auto* field = s->findChild<ClientsSearchField*>("searchField");
    EXPECT_TRUE(cstTagLabels(*s).isEmpty());
    EXPECT_FALSE(field->clearButton()->isVisible());
    field->arrowButton()->click();
    ASSERT_TRUE(s->filterMenuOpen());
    // The drop-down is looked up from the window because it is laid over it, not placed inside the
    // screen's layout.
    auto* drop = s->window()->findChild<QFrame*>("filterDropdown");
    ASSERT_NE(drop, nullptr);
    drop->findChild<QPushButton*>("dropdownGroupe_g1")->click();
    // Every change of filter redraws the tags, so the old ones must go before the labels are read.
    cstFlush();
    drop->findChild<QPushButton*>("dropdownGroupe_g2")->click();
    cstFlush();
    // Tags follow the order of ticking, so "VIP" comes first and its close button is the one found
    // at the front below.
    EXPECT_EQ(cstTagLabels(*s), (QStringList{"VIP", "Gros"}));
    EXPECT_TRUE(drop->findChild<QPushButton*>("dropdownGroupe_g1")->isChecked());
    EXPECT_TRUE(field->clearButton()->isVisible());
    // Removing a tag unticks its group in the open drop-down.
    s->findChildren<QToolButton*>("tagClose").front()->click();
    cstFlush();
    EXPECT_EQ(s->filters().selectedGroupes, std::vector<std::string>{"g2"});
    EXPECT_FALSE(drop->findChild<QPushButton*>("dropdownGroupe_g1")->isChecked());
    // A second tap on the arrow closes it.
    field->arrowButton()->click();
    EXPECT_FALSE(s->filterMenuOpen());
    // A group that is no longer loaded reads "Groupe" and still goes away.
    channels.groupes.publish({});
    settle();
    cstFlush();
    EXPECT_EQ(cstTagLabels(*s), QStringList{"Groupe"});
    s->findChildren<QToolButton*>("tagClose").front()->click();
    cstFlush();
    EXPECT_TRUE(cstTagLabels(*s).isEmpty());
    // "Effacer les filtres" keeps the text; the clear button empties everything.
    cstTypeText(field->edit(), "aw");
    EXPECT_EQ(s->filters().searchQuery, "aw");
    s->setFilterState([](ClientFilterState& f) { f.filterActif = true; });
    field->arrowButton()->click();
    s->window()->findChild<QFrame*>("filterDropdown")->findChild<QPushButton*>("dropdownEffacer")->click();
    EXPECT_EQ(s->filters().searchQuery, "aw");
    EXPECT_FALSE(s->filters().filterActif);
    s->closeFilterMenu();
    s->setFilterState([](ClientFilterState& f) { f.filterAbonne = true; });
    // Clears the text "aw" typed earlier along with the subscriber filter, and the field itself
    // must be emptied too.
    field->clearButton()->click();
    EXPECT_TRUE(s->filters().isEmpty());
    EXPECT_EQ(field->text(), "");
}

TEST_F(ClientScreenTest, SavedSearchesAreKeptListedAndApplied) {
    groupe("g1", "VIP");
    client("c1", "Awa", "g1");
    client("c2", "Bako");
    // Seeds an entry that cannot be read, under the key ending in the user id. It has to be
    // skipped without hiding the valid search saved later.
    prefs.setStringList("clients_saved_searches_u1", {"not a search"});
    {
        auto s = openScreen();
        // With no filter set there is nothing to save: a toast says so and no dialog opens.
        s->saveCurrentSearch();
        EXPECT_EQ(dialog("saveSearchDialog"), nullptr);
        EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("Aucun filtre à enregistrer"));
        s->setSearchText("a");
        s->setFilterState([](ClientFilterState& f) { f.toggleGroupe("g1"); });
        s->saveCurrentSearch();
        QDialog* d = dialog("saveSearchDialog");
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>("saveSearchEnregistrer")->click();
        EXPECT_EQ(toastOf(s.get()), "Veuillez entrer un nom");
        // An empty name is refused, and the dialog stays open for another try.
        EXPECT_TRUE(d->isVisible());
        // Three blanks do count as a name and are kept as typed, which is why the toast and the
        // menu entry both end with them.
        d->findChild<QLineEdit*>("searchName")->setText("   ");
        d->findChild<QPushButton*>("saveSearchEnregistrer")->click();
        EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("Recherche enregistrée :    "));
    }
    // A second screen shows what persists: the saved search is there, the current filters are not.
    auto s = openScreen();
    EXPECT_TRUE(s->filters().isEmpty());
    const auto searches = s->savedSearches();
    ASSERT_EQ(searches.size(), 1u);
    s->toggleFilterMenu();
    auto* drop = s->window()->findChild<QFrame*>("filterDropdown");
    auto* entry = drop->findChild<QPushButton*>("savedSearch_0");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text().endsWith("   "));
    // Applying a search restores the text, the groups and the visible field. "a" matches both Awa
    // and Bako, so the single result shows that group g1 is applied too.
    entry->click();
    EXPECT_EQ(s->filters().searchQuery, "a");
    EXPECT_EQ(s->filters().selectedGroupes, std::vector<std::string>{"g1"});
    EXPECT_EQ(s->filteredClients().size(), 1u);
    EXPECT_EQ(s->findChild<ClientsSearchField*>("searchField")->text(), "a");
}

TEST_F(ClientScreenTest, WithoutAUserTheDirectorySaysSo) {
    // Built by hand instead of through openScreen(), to supply a currentUser that returns nobody.
    // The other services are borrowed from the fixture by pointer.
    auto s = std::make_unique<ClientScreen>(ClientScreenServices{
        .database = service.get(), .parametres = settings.get(),
        .currentUser = [] { return std::optional<users::User>(); }, .refreshCounter = &refresh, .channels = &channels,
        .journal = &journal});
    s->show();
    settle();
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("Utilisateur non connecté"));
}

TEST(ClientScreensRegistration, TheDirectoryOpensFromTheClientsEntries) {
    ModuleScreenRegistry registry;
    // Besides the registry, this call fills the static openers, which are checked further down.
    registerClientsScreens(registry);
    EXPECT_TRUE(registry.contains("ClientScreen"));
    EXPECT_EQ(registry.settingsModuleCode("ClientScreen"), "clients");
    // Keeps the home entries whose screen is registered, so finding "ClientScreen" proves that
    // both sides use the same identifier.
    const auto shown = registry.registeredOnly(home::homeRegistry());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& e) { return e.screenId == "ClientScreen"; }));
    // The form, the file, the account, the deposit and the message history
    // exist: their entries show; the payers come later and stay hidden.
    const auto& o = ClientScreen::openers();
    EXPECT_TRUE(o.form && o.detail && o.compte && o.depot && o.historique);
    EXPECT_FALSE(o.tiersPayants);
    // The openers outlive this test, so they are emptied to keep the real pages out of tests that
    // run later in the same process.
    ClientScreen::openers() = {};
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
