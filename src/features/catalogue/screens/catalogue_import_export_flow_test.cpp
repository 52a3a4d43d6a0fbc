// The catalogue's import and export flow driven offscreen over a real database file.
#include "features/catalogue/screens/catalogue_import_export_flow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "database_service_fixture.h"
#include "features/catalogue/services/catalogue_csv_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "platform/csv.h"

namespace tavrin::testing {
namespace {

using catalogue::CatalogueImportExportFlow;

// Runs the flow against a real service, with the file and mapping dialogs replaced by lambdas that
// answer from the members below. The format and destination dialogs stay real and are driven
// through auProchainDialogue. The other callbacks record what the flow reports in messages,
// exporting and reloads.
class CatalogueFlowTest : public DatabaseServiceTest {
protected:
    // The base class comes first, as the services and the flow are built on its service. flow is a
    // child of screen, which deletes it.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        entrepots = std::make_unique<stocks::EntrepotService>(*service);
        emplacements = std::make_unique<stocks::EmplacementService>(*service);
        session = std::make_unique<EmplacementSessionService>(*service);
        screen.resize(1280, 800);
        screen.show();
        flow = new CatalogueImportExportFlow(
            &screen, {.database = service.get(),
                      .entrepots = entrepots.get(),
                      .emplacements = emplacements.get(),
                      .session = session.get(),
                      .showSnackBar = [this](const QString& t, bool e) { messages.emplace_back(t, e); },
                      .reload = [this] { ++reloads; },
                      .setExporting = [this](bool on) { exporting.push_back(on); },
                      .saveFile = [this](const QString& nom, const QString&) -> std::optional<QString> {
                          suggested = nom;
                          return savePath;
                      },
                      .openFile = [this] { return openPath; },
                      .mapColumns = [this](QWidget*, const ImportFilePreviewData& p, const std::string&)
                          -> std::optional<ImportColumnMapping> {
                          headers = p.headers;
                          return mapping;
                      }});
        // Both rights start out false in the flow, so without this line the tests would end at a
        // refusal.
        flow->setPermissions(true, true);
        catalogue::Famille f;
        f.id = "F1";
        f.nom = "Boissons";
        service->addFamille(f);
    }
    // Runs f on the next modal dialog once it is up.
    static void auProchainDialogue(std::function<void(QWidget*)> f) {
        // Must be set up before calling the flow, which then blocks in the dialog's own loop,
        // where the timer fires. f is copied since this function has returned by then.
        QTimer::singleShot(0, [f] {
            auto* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            f(d);
        });
    }
    // ASSERT_NE needs a void function and leaves just this one, so a missing button fails the test
    // and is not clicked.
    static void cliquer(QWidget* d, const char* nom) {
        auto* b = d->findChild<QPushButton*>(nom);
        ASSERT_NE(b, nullptr) << nom;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Also points openPath at the new file, so the next importCatalogue() picks it.
    std::string fichier(const std::string& nom, const std::string& contenu) {
        const auto p = dir.file(nom);
        csv::writeFileBytes(p, contenu);
        openPath = QString::fromStdString(p.string());
        return p.string();
    }
    void entrepot(const std::string& id, const std::string& nom) {
        stocks::Entrepot e;
        e.id = id;
        e.nom = nom;
        service->addEntrepot(e);
    }
    // Gives an empty text and false when nothing was reported, as back() must not be called on an
    // empty vector.
    std::pair<QString, bool> dernier() const { return messages.empty() ? std::pair<QString, bool>{} : messages.back(); }

    QWidget screen;
    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::unique_ptr<EmplacementSessionService> session;
    CatalogueImportExportFlow* flow = nullptr;
    std::vector<std::pair<QString, bool>> messages;
    std::vector<bool> exporting;
    int reloads = 0;
    // None plays a cancelled save dialog, which is how each test starts.
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    // The catalogue's field stands on the left, the file's header on the right: the column "stock"
    // feeds stock_actuel. Resetting the optional plays a cancelled mapping.
    std::optional<ImportColumnMapping> mapping = ImportColumnMapping{{"nom", "nom"}, {"categorie", "categorie"},
                                                                     {"stock_actuel", "stock"}};
    std::vector<std::string> headers;
    QString suggested;
};

TEST_F(CatalogueFlowTest, RefusedWithoutTheRights) {
    flow->setPermissions(false, false);
    flow->exportCatalogue();
    flow->importCatalogue();
    EXPECT_EQ(messages, (std::vector<std::pair<QString, bool>>{
                            {"Vous n'avez pas le droit d'exporter le catalogue", true},
                            {"Vous n'avez pas le droit d'importer le catalogue", true}}));
    // The refusal comes before the overlay is switched on, so not even a true/false pair is
    // recorded.
    EXPECT_TRUE(exporting.empty());
}

TEST_F(CatalogueFlowTest, ExportPathsAndTheirMessages) {
    // The format dialog dismissed: nothing, and the screen is usable again.
    auProchainDialogue([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    flow->exportCatalogue();
    EXPECT_TRUE(messages.empty());
    // The overlay goes on before the format dialog opens, so a dismissed dialog still leaves a
    // complete pair.
    EXPECT_EQ(exporting, (std::vector<bool>{true, false}));

    // The save dialog cancelled: no message either.
    auProchainDialogue([](QWidget* d) { cliquer(d, "formatCsv"); });
    flow->exportCatalogue();
    EXPECT_TRUE(messages.empty());
    // Recorded although the save was cancelled, because the flow makes up the name before it asks
    // for the path.
    EXPECT_TRUE(suggested.startsWith("catalogue_") && suggested.endsWith(".csv")) << suggested.toStdString();

    // Written: the CSV text as the service builds it, no byte-order mark.
    savePath = QString::fromStdString(dir.file("export.csv").string());
    auProchainDialogue([](QWidget* d) { cliquer(d, "formatCsv"); });
    flow->exportCatalogue();
    EXPECT_EQ(dernier(), (std::pair<QString, bool>{"Catalogue exporté avec succès", false}));
    EXPECT_EQ(csv::readFileBytes(dir.file("export.csv")), catalogue::CatalogueCsvService(*service).buildCsvContent());

    // A target that cannot be written is an error, never a success.
    savePath = QString::fromStdString((dir.path() / "absent" / "export.xlsx").string());
    auProchainDialogue([](QWidget* d) { cliquer(d, "formatXlsx"); });
    flow->exportCatalogue();
    EXPECT_TRUE(dernier().second);
    EXPECT_TRUE(dernier().first.startsWith("Erreur lors de l'export: ")) << dernier().first.toStdString();
    EXPECT_EQ(exporting.back(), false);
}

TEST_F(CatalogueFlowTest, ImportWithoutWarehouseRunsWithoutLocationAndReportsItsErrors) {
    // One good row and one without a name give the 1 crees and 1 erreurs expected below. The
    // upper-case extension checks that case is ignored. With no warehouse stored, no destination
    // dialog opens and none has to be driven.
    fichier("CATALOGUE.CSV", "nom;categorie;stock\nEau;Boissons;5\n;Boissons;1\n");
    std::vector<QString> etapes;
    bool dialogueOuvert = false;
    // Runs inside importCatalogue(), on the main thread. The first step is signalled before the
    // dialog exists, so the null test skips it; later ones come from the progress the worker
    // posts.
    QObject::connect(flow, &CatalogueImportExportFlow::importProgressChanged, [&] {
        etapes.push_back(flow->importStep());
        // Open while the import runs, and the user cannot close it.
        if (auto* d = flow->progressDialog(); d && d->isVisible()) {
            // Tries three ways of closing; the dialog must still be visible after them.
            d->reject();
            d->close();
            QTest::keyClick(d, Qt::Key_Escape);
            if (d->isVisible()) dialogueOuvert = true;
        }
    });
    flow->importCatalogue();
    EXPECT_EQ(headers, (std::vector<std::string>{"nom", "categorie", "stock"}));
    EXPECT_EQ(dernier(), (std::pair<QString, bool>{"Import reussi: 1 crees, 0 modifies, 1 erreurs", false}));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(dialogueOuvert);
    EXPECT_EQ(flow->progressDialog(), nullptr);
    ASSERT_FALSE(etapes.empty());
    EXPECT_EQ(etapes.front(), "Preparation de l'import...");
    // The worker's last step has to be delivered before importCatalogue() returns.
    EXPECT_EQ(etapes.back(), "Import termine");
    EXPECT_EQ(flow->importProgress(), 1.0);
    EXPECT_TRUE(service->getAllStocksEmplacement().empty());
    ASSERT_EQ(service->getArticles().size(), 1u);
    EXPECT_EQ(service->getArticles()[0].stockActuel, 0) << "no location, no stock entered";
}

TEST_F(CatalogueFlowTest, TheStockDestinationOffersTheWarehousesLeaves) {
    entrepot("W1", "Réserve centrale");
    entrepot("W2", "Boutique");
    stocks::Emplacement parent;
    parent.id = "P";
    parent.entrepotId = "W2";
    parent.nom = "Allée 10";
    service->addEmplacement(parent);
    // Copied from parent, so it shares warehouse W2; the link to P set below is what stops P from
    // being a leaf.
    stocks::Emplacement bac = parent;
    bac.id = "B";
    bac.nom = "Bac 2";
    bac.parentEmplacementId = "P";
    service->addEmplacement(bac);
    // W1 has no active location left.
    for (auto e : service->getEmplacementsByEntrepot("W1")) {
        e.actif = false;
        service->updateEmplacement(e);
    }
    fichier("catalogue.csv", "nom;categorie;stock\nEau;Boissons;5\n");

    auProchainDialogue([](QWidget* d) {
        EXPECT_EQ(d->objectName(), "destinationStockDialog");
        // The dialog opens on W1, which has no location to offer, so skipping the stock is the
        // button left to press.
        EXPECT_FALSE(d->findChild<QComboBox*>("emplacement")->isVisible());
        EXPECT_FALSE(d->findChild<QPushButton*>("confirmerDestination")->isEnabled());
        cliquer(d, "ignorerStock");
    });
    flow->importCatalogue();
    EXPECT_TRUE(service->getAllStocksEmplacement().empty());

    // The article the first run stored: its count enters at the chosen location.
    auProchainDialogue([](QWidget* d) {
        auto* w = d->findChild<QComboBox*>("entrepot");
        // Changing the index refills the location box through its signal, so the locations are
        // read after this step.
        w->setCurrentIndex(w->findText("Boutique"));
        auto* e = d->findChild<QComboBox*>("emplacement");
        EXPECT_TRUE(e->isVisible());
        // Only the leaves, by their path; the parent is no destination.
        QStringList chemins;
        for (int i = 0; i < e->count(); ++i) chemins << e->itemText(i);
        EXPECT_FALSE(chemins.contains("Allée 10"));
        EXPECT_TRUE(chemins.contains(QString::fromUtf8("Allée 10 → Bac 2"))) << chemins.join("|").toStdString();
        e->setCurrentIndex(e->findText(QString::fromUtf8("Allée 10 → Bac 2")));
        // A picture for a look by eye, only when TAVRIN_SCREENSHOT_DIR names a folder.
        if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            qApp->setStyleSheet(AppTheme::styleSheet());
            d->grab().save(dir + "/catalogue_destination_stock.png");
        }
        cliquer(d, "confirmerDestination");
    });
    // openPath is unchanged, so the same file is read again; this time the row's 5 goes to
    // location B.
    flow->importCatalogue();
    const auto stocks = service->getAllStocksEmplacement();
    ASSERT_EQ(stocks.size(), 1u);
    EXPECT_EQ(stocks[0].emplacementId, "B");
    EXPECT_EQ(stocks[0].quantite, 5);
}

TEST_F(CatalogueFlowTest, ImportEndsQuietlyOrWithItsCause) {
    // A name neither ".csv" nor a workbook's, after the mapping: refused.
    fichier("catalogue.txt", "nom;categorie\nEau;Boissons\n");
    // The content reads and maps like a CSV; the name alone is refused.
    flow->importCatalogue();
    EXPECT_EQ(dernier(), (std::pair<QString, bool>{"Format de fichier non supporte", true}));
    // The service's own failure, in red.
    fichier("catalogue.csv", "nom;categorie\n\n");
    flow->importCatalogue();
    // A failure the service returns is shown as it stands, without the prefix that a thrown error
    // gets further down.
    EXPECT_EQ(dernier(), (std::pair<QString, bool>{"Aucune ligne de donnees", true}));
    messages.clear();

    // The mapping cancelled: no destination dialog, nothing written, no message.
    entrepot("W1", "Bar");
    fichier("catalogue.csv", "nom;categorie\nEau;Boissons\n");
    // The warehouse stored above would open a destination dialog if the flow went past the
    // cancelled mapping. mapping stays empty from here on, which does not matter to the later
    // cases: they end before the mapping is asked.
    mapping.reset();
    flow->importCatalogue();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(service->getArticles().empty());

    // No file chosen: nothing.
    openPath.reset();
    flow->importCatalogue();
    EXPECT_TRUE(messages.empty());

    // A ".xls" name holding no workbook: the reader's cause.
    fichier("ancien.xls", "nom;categorie\nEau;Boissons\n");
    // Reading the preview throws here, and the flow's catch puts its prefix before the cause.
    flow->importCatalogue();
    EXPECT_TRUE(dernier().second);
    EXPECT_TRUE(dernier().first.startsWith("Erreur lors de l'import: ")) << dernier().first.toStdString();

    // An empty file gives no columns.
    fichier("vide.csv", "");
    flow->importCatalogue();
    EXPECT_EQ(dernier(), (std::pair<QString, bool>{"Impossible de lire les colonnes du fichier", true}));
    EXPECT_EQ(flow->progressDialog(), nullptr);
    // None of the runs above counted as a success, so the screen was never told to reload.
    EXPECT_EQ(reloads, 0);
}

}  // namespace
}  // namespace tavrin::testing
