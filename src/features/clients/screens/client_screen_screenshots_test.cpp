/*
 * Saves pictures of the client directory for a person to look at: its views, dialogs, selection, a
 * narrow window and an import. Both tests check nothing in the pictures and skip when no folder is
 * set. Each seeds its data first, then leads a single screen through a chain of states, so a
 * picture depends on what the earlier steps left behind. The second test replaces the file choice
 * and the column mapping with callbacks, which lets the import run without a user.
 */
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "features/clients/screens/client_screen_test_fixture.h"
#include "features/clients/screens/client_tables_view.h"
#include "platform/csv.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

// Pictures of the directory at 1280 x 800 and in a narrow window, for a look
// by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(ClientScreenTest, Screenshots) {
    // An unset variable and an empty one both read as empty text, so either skips before data is
    // seeded.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    groupe("g1", "VIP");
    groupe("g2", "Grossistes");
    const char* noms[] = {"Awa Mensah", "Kofi Annan", "Émile Zola", "Zoé Kabore", "Mamadou Diallo", "Fatou Sow",
                          "Yao Kouassi", "Aïcha Traoré", "Jean Dupont", "Léa Martin"};
    int i = 0;
    for (const char* n : noms) {
        // The remainder of i by 3 spreads the clients: 0, 3, 6 and 9 go to g1, 1, 4 and 7 to g2,
        // and 2, 5 and 8 stay without a group.
        Client c = client("c" + std::to_string(i), n, i % 3 == 0 ? std::optional<std::string>("g1")
                                                      : i % 3 == 1 ? std::optional<std::string>("g2") : std::nullopt);
        c.totalAchats = 15000.0 * (i + 1);
        c.nombreCommandes = i * 3;
        c.pointsFidelite = i % 2 ? 10 : 0;
        c.actif = i != 4;
        if (i == 1) {
            c.remiseIndividuelleType = "pourcentage";
            c.remiseIndividuelleValeur = 5;
        }
        c.champsPersonnalises.set("telephones", MapChamps{{"Mobile", "+228 90 00 0" + std::to_string(i)}});
        service->updateClientModel(c);
        ++i;
    }
    // Must be set before the screen opens; it hands back a null widget, so no client form is
    // built.
    ClientScreen::openers().form = [](const std::optional<Client>&, std::function<void(bool)>) -> QWidget* { return nullptr; };
    QDir().mkpath(dir);
    auto s = openScreen();
    // qWait keeps handling events while it waits, so pending loads and repaints can finish before
    // the grab.
    QTest::qWait(700);
    s->grab().save(dir + "/client_list_wide.png");
    s->changeViewMode(ViewMode::grid);
    settle();
    s->grab().save(dir + "/client_grid_wide.png");
    s->changeViewMode(ViewMode::kanban);
    settle();
    s->grab().save(dir + "/client_kanban_wide.png");
    s->showGroupeDialog(s->groupes()[0]);
    settle();
    // Without a dialog the picture is left out and the run goes on. The dialog is rejected after
    // the grab so it is not still open in the next pictures.
    if (QDialog* d = dialog("groupeDialog")) {
        d->grab().save(dir + "/client_groupe_dialog.png");
        d->reject();
    }
    settle();
    s->changeViewMode(ViewMode::grid);
    settle();
    s->setFilterState([](ClientFilterState& f) { f.toggleGroupe("g1"); });
    s->toggleFilterMenu();
    settle();
    // Grabs the top-level window instead of the screen widget, so what is drawn outside the
    // screen's own children is included.
    s->window()->grab().save(dir + "/client_filter_dropdown.png");
    s->closeFilterMenu();
    // The g1 tick made for the drop-down picture has to go here, or it would still be set in the
    // list pictures below.
    s->clearSearchAndFilters();
    s->changeViewMode(ViewMode::list);
    s->enterSelectionMode(s->clients()[0]);
    s->toggleSelection(s->clients()[2]);
    settle();
    s->grab().save(dir + "/client_selection.png");
    s->exitSelectionMode();
    s->resize(420, 800);
    settle();
    s->grab().save(dir + "/client_list_narrow.png");
}

// The table plan, the table form and the import's progress.
TEST_F(ClientScreenTest, ScreenshotsTablesAndImport) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    // Changes a copy and saves it whole, before the screen is built with the table plan switched
    // on.
    auto g = *settings->parametresGeneraux();
    g.clients.gestionTables = true;
    settings->sauvegarderParametresGeneraux(g);
    const FormeTable formes[] = {FormeTable::carre, FormeTable::cercle, FormeTable::rectangle, FormeTable::triangle};
    for (int i = 0; i < 7; ++i)
        service->addTableSalle(TableSalle{.id = "t" + std::to_string(i),
                                          .nom = i == 6 ? "Terrasse panoramique côté jardin" : "Table " + std::to_string(i + 1),
                                          .forme = formes[i % 4],
                                          .salleNom = i % 2 ? std::optional<std::string>("Terrasse") : std::nullopt});
    // The file lives beside the pictures and is removed at the end. It holds a header and 2000
    // rows, the odd ones with "VIP" and the even ones with an empty second column.
    const auto file = std::filesystem::path(dir.toStdString()) / "import_clients.csv";
    csv::Rows rows{{"Nom", "Grille tarifaire"}};
    for (int i = 0; i < 2000; ++i) rows.push_back({"Client " + std::to_string(i), i % 2 ? "VIP" : ""});
    csv::writeFile(file, rows, ';', true);
    ClientScreenServices services = screenServices();
    // Holds `file` by reference, which is sound because `file` is declared before the screen and
    // so outlives it.
    services.chooseImportFile = [&]() -> std::optional<QString> { return QString::fromStdString(file.string()); };
    // Accepts the mapping the model works out from the headers, with no question to the user.
    services.mapColumns = [](const std::vector<ImportFieldDef>& fields, const ImportFilePreviewData& preview,
                             const std::string&) -> std::optional<ImportColumnMapping> {
        return ImportColumnMappingModel(fields, preview.headers).mapping();
    };
    auto s = std::make_unique<ClientScreen>(services);
    s->resize(1280, 800);
    s->show();
    settle();
    s->changeViewMode(ViewMode::tables);
    settle();
    QTest::qWait(800);
    s->grab().save(dir + "/client_tables_wide.png");
    s->showTableDialog(s->tables()[1]);
    settle();
    if (QDialog* d = dialog("tableFormDialog")) {
        d->findChild<QLineEdit*>("tableSalle")->setFocus();
        QTest::qWait(200);
        d->grab().save(dir + "/client_table_form.png");
        d->reject();
    }
    settle();
    s->changeViewMode(ViewMode::list);
    settle();
    // The progress shows while the worker runs; its end is delivered later.
    s->importClients();
    // One pass over the pending events, so the grab comes while the import may still be running.
    // If no dialog is found, this picture is left out.
    QApplication::processEvents();
    if (QDialog* d = dialog("importProgressDialog")) d->grab().save(dir + "/client_import_progress.png");
    settle();
    settle();
    s->grab().save(dir + "/client_import_done.png");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
