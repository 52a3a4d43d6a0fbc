/*
 * Drives the stock transfer screen through its widgets, then reads the store back to check what a
 * transfer really wrote. The fixture seeds two warehouses and a few stock rows, builds the
 * services over the shared store and hands them to each screen it opens. A typical test opens the
 * screen, chooses source then destination, ticks articles, types quantities, starts the transfer
 * and calls settle() before looking at rows, movements, vouchers and messages. The user, the
 * warehouse management switch and the print settings are fixture members read through callbacks,
 * so a test can change them after the screen or the service exists.
 */
#include "features/stocks/screens/transfert_stock_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <regex>
#include <sstream>

#include "features/comptabilite/services/controle_des_livres.h"
#include "core/services/print_preferences_service.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/services/bon_stock_pdf_service.h"
#include "features/stocks/services/bon_stock_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "pdf_read_back.h"
#include "recording_printing.h"
#include "temp_dir.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

// Principal (W1: Rayon 1) towards Annexe (W2: Zone A → Etagère 2), with an
// article of 20 at Rayon 1, a variant of 5 there, an empty row and a row
// whose article is gone.
class TransfertScreenTest : public StockScreensTest {
protected:
    // The base SetUp comes first because the services built here take references to the store,
    // expressions and session it provides.
    void SetUp() override {
        StockScreensTest::SetUp();
        // The two callbacks capture the fixture and read magasinier and entrepotsOn at each call.
        // Copying the values here would freeze the rights and the switch that a later test
        // changes.
        stockService = std::make_unique<StockService>(
            *service, *expressions, *session, [this] { return std::optional<users::User>(magasinier); },
            StockService::Aval{.ventes = ventesService.get(), .gestionEntrepots = [this] { return entrepotsOn; }});
        entrepotService = std::make_unique<EntrepotService>(*service);
        emplacementService = std::make_unique<EmplacementService>(*service);
        bonService = std::make_unique<BonStockService>(*service);
        const DateTime t = DateTime::now();
        service->addEntrepot(Entrepot{.id = "W2", .nom = "Annexe", .code = "AN", .actif = true, .createdAt = t});
        service->addEmplacement(Emplacement{.id = "Z", .entrepotId = "W2", .code = "Z", .nom = "Zone A", .createdAt = t});
        // The parent Z is what makes this location read as "Zone A → Etagère 2" in the dropdown,
        // the movement and the voucher.
        service->addEmplacement(Emplacement{
            .id = "F2", .entrepotId = "W2", .code = "F2", .nom = "Etagère 2", .parentEmplacementId = "Z", .createdAt = t});
        good("a1", "Vis");
        good("a2", "Tee-shirt");
        good("a3", "Vide");
        service->addArticleVariante(catalogue::ArticleVariante{.id = "v1", .articleId = "a2", .varianteNom = "Rouge"});
        row("a1", "E1", 20);
        row("a2", "E1", 5, "v1");
        row("a3", "E1", 0);
        // No article "gone" is added above. The quantity of 9 matters: the row can then be left
        // out of the list only for its missing article, not for being empty like a3.
        row("gone", "E1", 9);
        // The destination already holds the article, with its alert threshold.
        row("a1", "F2", 4, std::nullopt, 3.0);
        // The existing destination row is dated back to 2 January 2025, so that a transfer that
        // rebuilt the row instead of adding to it would show by its creation date.
        auto ancienne = *rowOf(StockEmplacement::buildId("a1", "F2"));
        ancienne.createdAt = DateTime::utc(2025, 1, 2);
        service->updateStockEmplacement(ancienne);
    }
    void TearDown() override {
        StockScreensTest::TearDown();
        bonService.reset();
        emplacementService.reset();
        entrepotService.reset();
    }
    // Reads the store afresh at each call and returns a copy, so a result taken before a transfer
    // doesn't follow it. Ids have the form se_a1_E1 for an article and se_v_v1_E1 for a variant.
    // An unknown id gives nullopt, so a row that may be absent is tested before it is
    // dereferenced.
    std::optional<StockEmplacement> rowOf(const std::string& id) {
        for (auto& r : service->getAllStocksEmplacement())
            if (r.id == id) return r;
        return std::nullopt;
    }
    // Opens a screen over the fixture's services and returns once settle() has let its initial
    // load finish. The width selects the layout, the default 1280 being the wide one. The
    // callbacks point back to the fixture, so setting impression after this call still reaches the
    // screen.
    std::unique_ptr<TransfertStockScreen> open(int width = 1280) {
        auto s = std::make_unique<TransfertStockScreen>(TransfertStockServices{
            .database = service.get(),
            .stock = stockService.get(),
            .entrepots = entrepotService.get(),
            .emplacements = emplacementService.get(),
            .bons = bonService.get(),
            .pdf = &pdfService,
            .refreshCounter = &refresh,
            .currentUser = [this] { return std::optional<users::User>(magasinier); },
            .gestionEntrepots = [this] { return std::optional<bool>(entrepotsOn); },
            .impression = [this] { return impression; }});
        s->resize(width, 800);
        s->show();
        settle();
        return s;
    }
    // Principal / Rayon 1 towards Annexe / Zone A → Etagère 2, through the dropdowns.
    void chooseSides(TransfertStockScreen& s) {
        // The order is part of the check: the source warehouse is picked first, and the
        // destination list is then expected to have dropped from two entries to one. A failed
        // ASSERT leaves this helper only; the calling test carries on.
        auto* se = s.findChild<QComboBox*>("sourceEntrepot");
        ASSERT_EQ(se->count(), 2);
        EXPECT_EQ(se->itemText(0), "Principal (P)");
        // Emitted by hand because QComboBox sends activated for a user's choice and not when the
        // index is set from code.
        emit se->activated(0);
        auto* de = s.findChild<QComboBox*>("destEntrepot");
        ASSERT_EQ(de->count(), 1) << "the source warehouse is not offered as destination";
        EXPECT_EQ(de->itemText(0), "Annexe (AN)");
        emit de->activated(0);
        auto* sp = s.findChild<QComboBox*>("sourceEmplacement");
        ASSERT_GE(sp->findText("Rayon 1"), 0);
        EXPECT_EQ(sp->findText("Rayon 2"), -1) << "an inactive location is not offered";
        emit sp->activated(sp->findText("Rayon 1"));
        auto* dp = s.findChild<QComboBox*>("destEmplacement");
        const int etagere = dp->findText(QString::fromUtf8("Zone A → Etagère 2"));
        ASSERT_GE(etagere, 0) << "locations read as their path";
        emit dp->activated(etagere);
        // Lets the articles of the chosen source load before the caller looks for its lines.
        settle();
    }
    // Finds an offered line by key: "v_" and the variant id when there is a variant, otherwise
    // "a_" and the article id. The reference points into the screen's own list, so it must not be
    // kept across a reload. A missing line throws, which ends the test, since there is nothing to
    // refer to.
    const ArticleDisponible& dispo(TransfertStockScreen& s, const std::string& key) {
        for (const auto& a : s.articlesDisponibles())
            if (a.key() == key) return a;
        throw std::runtime_error("pas de ligne " + key);
    }
    // Selecting all first makes the keys replace the old text: without it, typing 50 over 1 would
    // not leave 50. Keys arrive one by one, as from a keyboard, so the field's rule may see the
    // text half typed. The field exists only for a chosen line, so the article is ticked before
    // this call.
    void typeQuantite(TransfertStockScreen& s, const std::string& key, const QString& text) {
        QLineEdit* f = s.quantiteField(key);
        ASSERT_NE(f, nullptr) << key;
        f->selectAll();
        QTest::keyClicks(f, text);
    }
    QPushButton* button(TransfertStockScreen& s) { return s.findChild<QPushButton*>("effectuerTransfertBtn"); }

    std::unique_ptr<EntrepotService> entrepotService;
    std::unique_ptr<EmplacementService> emplacementService;
    std::unique_ptr<BonStockService> bonService;
    BonStockPdfService pdfService;
    // Handed to the screen through its impression callback; left empty except in the printing
    // test.
    std::optional<parametres::ParametresImpression> impression;
};

// Also pins what distinct means: the two W1 entries count once although their names differ, so
// three entries give two warehouses.
TEST_F(TransfertScreenTest, FewerThanTwoDistinctActiveWarehousesShowOnlyTheNotice) {
    EXPECT_EQ(TransfertStockScreen::dedupeEntrepots({Entrepot{.id = "W1", .nom = "a"}, Entrepot{.id = "W1", .nom = "b"},
                                                     Entrepot{.id = "W3"}})
                  .size(),
              2u);
    {
        // The second warehouse goes at the store's level, goods and all: the
        // screen is tested on what is left, not the road that removes it.
        const comptabilite::LivresRompusAttendus entrepotRetireALaMain;
        // Leaves Principal as the single active warehouse, one short of the two a transfer needs.
        // The guard above lives only until the closing brace, so the screen itself opens outside
        // it.
        service->deleteEntrepot("W2");
    }
    auto s = open();
    EXPECT_FALSE(s->isLoading());
    auto* pages = s->findChild<QTabWidget*>("transfertTabs")->widget(0);
    // The first tab holds a stack of two states, and page 0 is the one expected while there are
    // too few warehouses. The static_cast does not check the type, so it relies on that tab's page
    // being a QStackedWidget.
    EXPECT_EQ(static_cast<QStackedWidget*>(pages)->currentIndex(), 0);
    EXPECT_EQ(s->findChild<QLabel*>("tropPeuEntrepots")->text(), "Il faut au moins 2 entrepots actifs\npour effectuer un transfert");
    EXPECT_EQ(s->findChild<QTabWidget*>("transfertTabs")->tabText(1), "Historique des bons");
}

// Follows one transfer of 12.5 of a1 and 2 of variant v1 from the ticks to the stored result.
// Article a1 already has a row at the destination and v1 has none, so both the update and the
// creation of a destination row are covered.
TEST_F(TransfertScreenTest, ATransferMovesTheRowsAndRecordsTheMovementAndItsVoucher) {
    auto s = open();
    chooseSides(*s);
    // Rows at 0 and rows whose article is gone are not offered.
    ASSERT_EQ(s->articlesDisponibles().size(), 2u);
    EXPECT_EQ(s->articlesDisponibles()[1].displayName(), "Tee-shirt — Rouge");
    EXPECT_EQ(s->findChild<QLabel*>("articlesTitle")->text(), "Articles disponibles dans Rayon 1");
    EXPECT_FALSE(button(*s)->isEnabled());

    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus check below needs this.
    QApplication::setActiveWindow(s->window());
    // The order of ticking fixes the order of the chosen lines, so index 0 is a1 and index 1 is
    // the variant from here on. The variant comes last because the focus goes to the newest line.
    s->toggleArticle(true, dispo(*s, "a_a1"));
    s->toggleArticle(true, dispo(*s, "v_v1"));
    settle();
    EXPECT_EQ(s->quantiteField("a_a1")->text(), "1");
    // Ticking hands the typing to the new line's quantity: "3" makes 3, not 13 or 1.
    ASSERT_EQ(QApplication::focusWidget(), s->quantiteField("v_v1"));
    // Sent straight to the focused field and not through typeQuantite, whose selectAll would hide
    // a field that had not selected its own text.
    QTest::keyClicks(QApplication::focusWidget(), "3");
    EXPECT_DOUBLE_EQ(s->articlesSelectionnes()[1].quantite, 3);
    EXPECT_TRUE(button(*s)->isEnabled());
    // Above the available: held at 20, and the field says so.
    typeQuantite(*s, "a_a1", "50");
    EXPECT_DOUBLE_EQ(s->articlesSelectionnes()[0].quantite, 20);
    EXPECT_EQ(s->quantiteField("a_a1")->text(), "20");
    // A text that does not read moves nothing, and the button goes off.
    typeQuantite(*s, "a_a1", "1.500");
    EXPECT_DOUBLE_EQ(s->articlesSelectionnes()[0].quantite, 0);
    // The variant line still holds 3: a single line at 0 is enough to block the whole transfer.
    EXPECT_FALSE(button(*s)->isEnabled());
    typeQuantite(*s, "a_a1", "1,5");
    EXPECT_DOUBLE_EQ(s->articlesSelectionnes()[0].quantite, 1.5);
    typeQuantite(*s, "a_a1", "12,5");
    typeQuantite(*s, "v_v1", "2");
    // The spaces around the text check that it is trimmed, as the movement must carry just
    // "Réassort".
    s->findChild<QLineEdit*>("motifTransfert")->setText("  Réassort  ");
    ASSERT_TRUE(button(*s)->isEnabled());
    const auto changesBefore = changements();

    // The button is checked before settle(), so it has to go off during the press itself and not
    // once the transfer has finished.
    QTest::mouseClick(button(*s), Qt::LeftButton);
    EXPECT_FALSE(button(*s)->isEnabled()) << "off while the transfer runs";
    // Called directly because a disabled button ignores clicks. The guard in the method is what is
    // tested, and the single movement counted below confirms it.
    s->effectuerTransfert();  // a second press meanwhile does nothing
    settle();

    // 20 less 12.5 leaves 7.5 at the source, and the 4 already at the destination become 16.5.
    EXPECT_DOUBLE_EQ(rowOf("se_a1_E1")->quantite, 7.5);
    const auto dest = rowOf("se_a1_F2");
    EXPECT_DOUBLE_EQ(dest->quantite, 16.5);
    // The threshold and the 2025 creation date survive, which shows that only the quantity of the
    // existing row was changed.
    EXPECT_EQ(dest->seuilAlerte, std::optional<double>(3.0));
    EXPECT_EQ(dest->createdAt.millisecondsSinceEpoch(), DateTime::utc(2025, 1, 2).millisecondsSinceEpoch());
    EXPECT_DOUBLE_EQ(rowOf("se_v_v1_E1")->quantite, 3);
    // The destination had no row for the variant, so one is created. Its id comes from the variant
    // v1, while its articleId remains that of the parent article a2.
    const auto created = rowOf("se_v_v1_F2");
    ASSERT_TRUE(created);
    EXPECT_DOUBLE_EQ(created->quantite, 2);
    EXPECT_EQ(created->articleId, "a2");
    EXPECT_GT(changements(), changesBefore);

    const auto transferts = service->getMouvementsStockByType(TypeMouvement::transfert);
    ASSERT_EQ(transferts.size(), 1u);
    const MouvementStock& m = transferts[0];
    EXPECT_TRUE(std::regex_match(m.id, std::regex("mvt-\\d{13}-\\d{6}"))) << m.id;
    EXPECT_TRUE(std::regex_match(m.reference, std::regex("TRF-\\d{13}"))) << m.reference;
    EXPECT_EQ(m.motif, std::optional<std::string>("Réassort"));
    // The untouched notes are stored as absent and not as an empty string.
    EXPECT_EQ(m.notes, std::nullopt);
    EXPECT_EQ(m.emplacementSourceNom, std::optional<std::string>("Rayon 1"));
    EXPECT_EQ(m.emplacementDestinationNom, std::optional<std::string>("Zone A → Etagère 2"));
    // The movement keeps the draft status even though the stock has already moved, so this status
    // can't be used to tell whether a transfer took effect.
    EXPECT_EQ(m.statut, StatutDemande::brouillon);
    ASSERT_EQ(m.lignes.size(), 2u);
    EXPECT_EQ(m.lignes[1].articleNom, "Tee-shirt — Rouge");
    // Before and after describe the source row, 20 to 7.5, and not the destination's 4 to 16.5.
    EXPECT_DOUBLE_EQ(m.lignes[0].stockAvant, 20);
    EXPECT_DOUBLE_EQ(m.lignes[0].stockApres, 7.5);
    EXPECT_EQ(created->createdAt.millisecondsSinceEpoch(), m.date.millisecondsSinceEpoch())
        << "a created destination row dates from the transfer";

    const auto stored = service->getBonsStock();
    ASSERT_EQ(stored.size(), 1u);
    const BonStock& bon = stored[0];
    // The day is a literal here and in the voucher details test, so both depend on vouchers being
    // dated 5 March 2026 whatever the day of the run.
    EXPECT_TRUE(std::regex_match(bon.reference, std::regex("BT-20260305-\\d{4}"))) << bon.reference;
    // The voucher joins warehouse and location path with " / ", whereas the movement's location
    // names above hold the path alone.
    EXPECT_EQ(bon.entrepotSourceNom, std::optional<std::string>("Principal / Rayon 1"));
    EXPECT_EQ(bon.entrepotDestinationNom, std::optional<std::string>("Annexe / Zone A → Etagère 2"));
    ASSERT_EQ(bon.lignes.size(), 2u);
    EXPECT_EQ(bon.lignes[1].articleNom, "Tee-shirt") << "the voucher names the article alone";
    EXPECT_FALSE(bon.lignes[1].varianteId);

    // The screen: lines and texts cleared, choices kept, the source reloaded.
    EXPECT_TRUE(s->articlesSelectionnes().empty());
    EXPECT_TRUE(s->findChild<QLineEdit*>("motifTransfert")->text().isEmpty());
    // Looked up again because the list was reloaded after the transfer; 7.5 is the new available
    // quantity.
    EXPECT_DOUBLE_EQ(dispo(*s, "a_a1").quantite, 7.5);
    EXPECT_EQ(s->findChild<QComboBox*>("destEmplacement")->currentText(), QString::fromUtf8("Zone A → Etagère 2"));
    EXPECT_EQ(toastOf(s.get()), QString::fromStdString("Transfert effectue - " + bon.reference));
    ASSERT_NE(MessageBar::of(s.get())->actionButton(), nullptr);
    EXPECT_EQ(MessageBar::of(s.get())->actionButton()->text(), "Generer PDF");
    // The history shows it at once, on top.
    ASSERT_FALSE(s->historique().empty());
    EXPECT_EQ(s->historique()[0].id, bon.id);
}

// The variant is ticked first on purpose. It fits, so a transfer that wrote line by line would
// have moved it before reaching the line of a1 that fails.
TEST_F(TransfertScreenTest, AShortSourceRowRefusesTheWholeTransferWithItsCurrentQuantity) {
    auto s = open();
    chooseSides(*s);
    s->toggleArticle(true, dispo(*s, "v_v1"));
    s->toggleArticle(true, dispo(*s, "a_a1"));
    settle();
    typeQuantite(*s, "a_a1", "10");
    // Another machine took stock from the row since it was loaded.
    entrer("a1", "E1", -16);
    // The screen still believes 20 are available and accepts 10. The row now holds 20 - 16 = 4, so
    // the refusal has to come from a fresh reading at the moment of writing.
    s->effectuerTransfert();
    settle();
    EXPECT_EQ(toastOf(s.get()), "Erreur: Stock insuffisant pour Vis (disponible: 4,0, demandé: 10,0)");
    EXPECT_DOUBLE_EQ(rowOf("se_v_v1_E1")->quantite, 5) << "nothing moved, not even the lines that fit";
    EXPECT_DOUBLE_EQ(rowOf("se_a1_F2")->quantite, 4);
    EXPECT_FALSE(rowOf("se_v_v1_F2"));
    EXPECT_TRUE(service->getMouvementsStockByType(TypeMouvement::transfert).empty());
    EXPECT_TRUE(service->getBonsStock().empty());
    EXPECT_EQ(s->articlesSelectionnes().size(), 2u) << "the lines stay as they were";
    EXPECT_TRUE(button(*s)->isEnabled());
}

// The first part calls the service directly, without the screen, to show that the refusal doesn't
// depend on a disabled button. The same request, with the same movement id, then serves for the
// refusals, the first success and its retry.
TEST_F(TransfertScreenTest, TheRightAndWarehouseManagementAreCheckedWhereTheWriteRuns) {
    const DemandeTransfert d{.mouvementId = StockService::generateTransfertId(),
                             .entrepotSourceId = "W1",
                             .emplacementSourceId = "E1",
                             .entrepotDestinationId = "W2",
                             .emplacementDestinationId = "F2",
                             .lignes = {{.articleId = "a1", .articleNom = "Vis", .quantite = 2}}};
    struct Case {
        const char* name;
        bool admin;
        std::vector<std::string> permissions;
        bool gestion;
        const char* refus;
    };
    // Each case breaks one condition and satisfies the other: a user holding only sortie_stock
    // with management on, then an administrator with management off.
    for (const Case& c : {Case{"no right", false, {"sortie_stock"}, true, kStockPermissionRefusee},
                          Case{"management off", true, {}, false, kGestionEntrepotsDesactivee}}) {
        magasinier.isAdmin = c.admin;
        magasinier.directPermissions = {{"stocks", c.permissions}};
        entrepotsOn = c.gestion;
        try {
            stockService->effectuerTransfert(d);
            ADD_FAILURE() << c.name;
        } catch (const StockRefusee& e) {
            EXPECT_STREQ(e.what(), c.refus) << c.name;
        }
        auto s = open();
        // With management off the screen is only opened; the rest of the loop needs the warehouse
        // dropdowns and runs for the missing right alone.
        if (!c.gestion) continue;
        chooseSides(*s);
        s->toggleArticle(true, dispo(*s, "a_a1"));
        // canTransfer() judges the choices and quantities, not the user's right. The button needs
        // both, so it stays off here while canTransfer() is true.
        EXPECT_TRUE(s->canTransfer());
        EXPECT_FALSE(button(*s)->isEnabled()) << c.name << ": the button follows the right";
    }
    EXPECT_DOUBLE_EQ(rowOf("se_a1_E1")->quantite, 20);
    EXPECT_TRUE(service->getMouvementsStockByType(TypeMouvement::transfert).empty());

    // The transfert_stock permission is enough by itself for a user who is not an administrator.
    magasinier.isAdmin = false;
    magasinier.directPermissions = {{"stocks", {"transfert_stock"}}};
    entrepotsOn = true;
    // The earlier refusals used this same id and left nothing behind that would block it. Of the
    // two calls only the first moves stock: 20 - 2 = 18, where a repeated write would give 16.
    const auto first = stockService->effectuerTransfert(d);
    const auto again = stockService->effectuerTransfert(d);
    EXPECT_EQ(again.mouvement.id, first.mouvement.id);
    EXPECT_EQ(again.bon.id, first.bon.id) << "a retry with the same id meets the first result";
    EXPECT_DOUBLE_EQ(rowOf("se_a1_E1")->quantite, 18);
}

TEST_F(TransfertScreenTest, VoucherDetailsAndThePrintedVoucherReadBack) {
    auto s = open();
    chooseSides(*s);
    s->toggleArticle(true, dispo(*s, "a_a1"));
    settle();
    typeQuantite(*s, "a_a1", "2.5");
    s->effectuerTransfert();
    settle();
    // Kept as a copy, so the voucher stays usable whatever the history does later; at(0) throws if
    // no voucher was made.
    const BonStock bon = s->historique().at(0);

    // This returns while the dialog is open, which is why the dialog can be looked up as a child
    // of the screen afterwards.
    s->showBonDetailsDialog(bon);
    auto* dialog = s->findChild<QDialog*>("bonDetailsDialog");
    ASSERT_NE(dialog, nullptr);
    QStringList lines;
    for (auto* l : dialog->findChildren<QLabel*>("bonDetailLine")) lines << l->text();
    EXPECT_EQ(lines, (QStringList{"Date: 05/03/2026", "Source: Principal / Rayon 1",
                                  QString::fromUtf8("Destination: Annexe / Zone A → Etagère 2"), "  - Vis: 2,5"}));

    // Through the print settings' preview, then the system dialog to a file.
    tavrin::testing::ScopedRecordingPrinting printing;
    tavrin::testing::TempDir out;
    printing->dialogPdfFile = out.file("bon.pdf");
    // The default settings take the route through the preview, unlike the explicit ones further
    // down, where apercu is false.
    impression = parametres::ParametresImpression{};
    QString title;
    // Must be queued before the click below. The click doesn't return until the modal preview
    // closes, so the timer fires inside the preview's own event loop, notes the title and presses
    // its print button.
    QTimer::singleShot(0, [&title] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->findChild<QLabel*>("title")->text();
        for (auto* b : modal->findChildren<QPushButton*>())
            if (b->text() == "Imprimer") b->click();
    });
    dialog->findChild<QPushButton*>("genererPdfBtn")->click();
    EXPECT_EQ(title, QString::fromStdString("Bon " + bon.reference));
    EXPECT_EQ(printing->dialogCalls, 1);
    // Binary mode keeps the PDF bytes as they are on platforms that translate line ends.
    std::ifstream in(out.file("bon.pdf"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = tavrin::testing::pdfText(bytes.str());
    EXPECT_NE(text.find(bon.reference), std::string::npos) << text;
    EXPECT_NE(text.find("Vis"), std::string::npos) << text;
    EXPECT_NE(text.find("Principal / Rayon 1"), std::string::npos) << text;
    const auto sizes = tavrin::testing::pdfPageSizes(bytes.str());
    ASSERT_FALSE(sizes.empty());
    // A4 is 210 mm wide, and 210 / 25.4 * 72 gives 595.28 points; the tolerance of 1 absorbs
    // rounding.
    EXPECT_NEAR(sizes[0].width, 595.28, 1);

    // Straight to the A4 printer of the settings: the job carries the document name.
    impression = parametres::ParametresImpression{.formatTicketActif = false,
                                                  .formatA4Actif = true,
                                                  .formatImpression = "a4",
                                                  .imprimanteA4ParDefaut = "Bureau",
                                                  .apercu = false};
    // Cleared before the printer list changes, so that the next print looks the printers up again
    // and finds "Bureau".
    PrintPreferencesService::clearPrinterCache();
    printing->printers = {PrinterDescription{.name = "Bureau", .isDefault = true}};
    s->genererBonPdf(bon);
    // There is no settle() before this check: without a preview the job is sent before
    // genererBonPdf returns.
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.jobName, "bon-stock-" + bon.reference);
    EXPECT_NE(tavrin::testing::pdfText(printing->jobs[0].pdfBytes).find(bon.reference), std::string::npos);
    printing->printers.clear();
    // Without this second clearing, the remembered "Bureau" could hide that the list is now empty.
    PrintPreferencesService::clearPrinterCache();
    s->genererBonPdf(bon);
    EXPECT_EQ(toastOf(s.get()), "Erreur PDF: Aucune imprimante disponible");
}

// Tests both sides of the limit: 599 still gives the short tab titles and 600 the long ones. The
// same screen is resized, so the titles must follow a live change of width and not just the width
// at opening.
TEST_F(TransfertScreenTest, NarrowLayoutTexts) {
    auto s = open(599);
    auto* tabs = s->findChild<QTabWidget*>("transfertTabs");
    EXPECT_EQ(tabs->tabText(0), "Transfert");
    EXPECT_EQ(tabs->tabText(1), "Historique");
    s->resize(600, 800);
    settle();
    EXPECT_EQ(tabs->tabText(0), "Transfert entre emplacements");
    EXPECT_EQ(s->historique().size(), 0u);
    EXPECT_EQ(s->findChild<QLabel*>("aucunBon")->text(), "Aucun bon genere");
}

// Pictures for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(TransfertScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skipped unless the variable is set, so an ordinary run writes no pictures. The folder must
    // already exist, as saving a pixmap doesn't create it.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto s = open();
    chooseSides(*s);
    s->toggleArticle(true, dispo(*s, "a_a1"));
    settle();
    typeQuantite(*s, "a_a1", "3");
    s->grab().save(dir + "/transfert_desktop.png");
    s->effectuerTransfert();
    // The transfer has to finish first, so that the history picture shows its voucher and the
    // variant is ticked from the reloaded list.
    settle();
    s->findChild<QTabWidget*>("transfertTabs")->setCurrentIndex(1);
    settle();
    s->grab().save(dir + "/transfert_history.png");
    s->findChild<QTabWidget*>("transfertTabs")->setCurrentIndex(0);
    s->toggleArticle(true, dispo(*s, "v_v1"));
    // 420 is below the limit of 600, so this last picture shows the narrow layout with a line
    // chosen.
    s->resize(420, 800);
    settle();
    s->grab().save(dir + "/transfert_narrow.png");
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing
