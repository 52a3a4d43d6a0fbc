/*
 * Drives the movement validation page through its child widgets, found by object name, and checks
 * the outcome in the page's accessors, in its labels and in the stock service. The first group
 * opens each page on the fixture's own database, stock service and refresh counter, then calls
 * settle() so that work done off the GUI thread has landed before anything is read. Lines are
 * shared pointers, so a test can hold one and watch the page change its quantity. The last group
 * builds the page by hand on another fixture, because it needs a supplier service filled with
 * known suppliers.
 */
#include "features/stocks/screens/validation_mouvement_screen.h"

#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QTest>
#include <QComboBox>
#include <QMouseEvent>
#include <QTimer>

#include "core/currency/app_constants.h"
#include "features/fournisseurs/services/fournisseurs_test_fixture.h"
#include "features/stocks/screens/dialog_ajout_articles.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/widgets/article_row_widget.h"
#include "features/stocks/widgets/quantite_stepper.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

class ValidationScreenTest : public StockScreensTest {
protected:
    // The caller may keep the returned pointer: the page works on the same object, so a quantity
    // accepted on screen is read back from it directly. dispo is the upper bound the row's stepper
    // enforces.
    std::shared_ptr<ArticleSelectionne> line(const std::string& id, double q, double prix, double dispo = 10) {
        return std::make_shared<ArticleSelectionne>(ArticleSelectionne{
            .articleId = id, .nom = "Article " + id, .code = "C" + id, .prixAchat = prix, .stockDisponible = dispo, .quantite = q});
    }
    // Width picks the layout under test: at the default 1280 the information panel stands at the
    // side, at 500 it is reached through the sheet. The supplier service is left null, which means
    // the process-wide one.
    std::unique_ptr<ValidationMouvementScreen> open(ValidationMouvementScreen::Lines lines,
                                                    TypeMouvement type = TypeMouvement::sortie, int width = 1280) {
        auto s = std::make_unique<ValidationMouvementScreen>(
            type, std::move(lines),
            ValidationMouvementServices{.database = service.get(), .stock = stockService.get(), .refreshCounter = &refresh});
        s->resize(width, 800);
        s->show();
        settle();
        return s;
    }
    // Expected amounts go through a formatter instead of being written out, so the comparisons
    // hold whatever currency text is in force.
    static QString money(double v) { return stockMontantText(v); }
};

TEST_F(ValidationScreenTest, CountersTotalsAndTheVatField) {
    // Done before a page is built, so that static values changed by an earlier test do not reach
    // the texts compared below.
    AppConstants::resetToDefaults();
    auto one = open({line("a", 1, 100)});
    EXPECT_EQ(one->findChild<QLabel*>("articlesCounter")->text(), "1 article");
    // 2 × 1000 + 1 × 500 + 0 × 0 gives the 2500 expected below. The line with quantity 0 adds
    // nothing to the total but still counts as an article.
    auto page = open({line("a", 2, 1000), line("b", 1, 500), line("c", 0, 0)});
    EXPECT_EQ(page->findChild<QLabel*>("articlesCounter")->text(), "3 articles");
    auto* tva = page->findChild<QLineEdit*>("tvaField");
    EXPECT_EQ(tva->text(), "0");
    // setText emits textChanged and not textEdited, and the page must recompute from it: 18 % of
    // 2500 is 450, hence 2950 with tax.
    tva->setText("18");
    EXPECT_DOUBLE_EQ(page->totalHT(), 2500);
    EXPECT_DOUBLE_EQ(page->montantTVA(), 450);
    EXPECT_DOUBLE_EQ(page->totalTTC(), 2950);
    EXPECT_EQ(page->findChild<QLabel*>("totalTTC")->text(), money(2950));
    // A text that is no usable rate counts as 0 and does not leave the former one standing: "abc"
    // arrives while 18 is in force and brings the tax down to 0. "inf" and "nan" matter because
    // common number parsers accept them, and one such rate would spoil every total; "120" is a
    // well-formed number that is still refused.
    for (const char* pasUnTaux : {"abc", "inf", "-inf", "nan", "1e400", "120", "18.000"}) {
        tva->setText(pasUnTaux);
        EXPECT_DOUBLE_EQ(page->montantTVA(), 0) << pasUnTaux;
        EXPECT_DOUBLE_EQ(page->totalTTC(), 2500) << pasUnTaux;
        EXPECT_EQ(page->findChild<QLabel*>("totalTTC")->text(), money(2500)) << pasUnTaux;
    }
    // A row's delete button removes its line; counter and totals follow.
    QTest::mouseClick(page->findChild<QWidget*>("articleRow_0")->findChild<QToolButton*>("articleRowDelete"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->findChild<QLabel*>("articlesCounter")->text(), "2 articles");
    // The deleted row 0 was the 2 × 1000 line, so 2500 − 2000 leaves 500.
    EXPECT_EQ(page->findChild<QLabel*>("totalHT")->text(), money(500));
}

TEST_F(ValidationScreenTest, RowQuantitiesKeepWithinBoundsWithTheirMessages) {
    // Kept by the test as well as given to the page, so a->quantite below is the very value the
    // stepper writes. The stock of 2.5 lies between two whole steps on purpose.
    auto a = line("a", 1, 100, 2.5);
    auto page = open({a});
    auto* stepper = page->findChild<QuantiteStepper*>();
    QTest::mouseClick(stepper->plus(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(a->quantite, 2);
    // 2 is below 2.5: plus stays enabled, and 3 is refused.
    QTest::mouseClick(stepper->plus(), Qt::LeftButton);
    // 2 + 1 = 3 exceeds 2.5, and the step is refused whole: the quantity stays at 2 and is not cut
    // down to 2.5.
    EXPECT_DOUBLE_EQ(a->quantite, 2);
    EXPECT_EQ(toastOf(page.get()), "Stock insuffisant (max: 2,5)");
    EXPECT_EQ(stepper->field()->text(), "2");
    stepper->set(0);
    EXPECT_EQ(toastOf(page.get()), QString::fromUtf8("La quantité doit être supérieure à 0"));
    // Typed texts as people type them: the line's quantity (part of a
    // kilogram leaves the stock), or the reason said and the last quantity back.
    struct Saisie {
        const char* texte;
        // Quantity expected once Return is pressed: the typed one if accepted, otherwise the last
        // one accepted before it.
        double quantite;
        const char* message;  // the start of what the screen says; none when it reads
    };
    // The order of the cases matters, since they share one line: 1.25 is the last value accepted,
    // so each refusal after it must come back to 1.25. "1 250 000" reads as a plain number and
    // fails on the stock, whereas "1 250.000" and "132.000" could mean thousands or three decimals
    // and are refused as ambiguous before any bound is looked at.
    for (const Saisie& c : {Saisie{"0,5", 0.5, nullptr}, Saisie{"2,5", 2.5, nullptr}, Saisie{"1,25", 1.25, nullptr},
                            Saisie{"1 250 000", 1.25, "Stock insuffisant (max: 2,5)"},
                            Saisie{"1 250,50", 1.25, "Stock insuffisant (max: 2,5)"},
                            Saisie{"1 250.000", 1.25, "« 1 250.000 » est ambigu"},
                            Saisie{"132.000", 1.25, "« 132.000 » est ambigu"},
                            Saisie{"-3", 1.25, "Le nombre ne peut pas être négatif"},
                            Saisie{"abc", 1.25, "Nombre invalide"}, Saisie{"0", 1.25, "La quantité doit être supérieure à 0"}}) {
        SCOPED_TRACE(c.texte);
        stepper->field()->setFocus();
        // Selecting the whole text lets the single Backspace clear it, whatever the previous case
        // left there.
        stepper->field()->selectAll();
        QTest::keyClick(stepper->field(), Qt::Key_Backspace);
        QTest::keyClicks(stepper->field(), c.texte);
        QTest::keyClick(stepper->field(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(a->quantite, c.quantite);
        // The field is rewritten from the line's quantity after Return, so a refused text does not
        // stay on screen beside a different stored value.
        EXPECT_EQ(stepper->field()->text(), QString::fromStdString(formatInput(c.quantite, 3)));
        if (c.message) EXPECT_TRUE(toastOf(page.get()).startsWith(QString::fromUtf8(c.message))) << toastOf(page.get()).toStdString();
    }
    stepper->set(0.5);
    EXPECT_FALSE(stepper->minus()->isEnabled()) << "a step of 1 would leave nothing";
    stepper->set(2);
    // Typed text outside the bounds is ignored while typing, reported on submit.
    stepper->field()->setFocus();
    // The field holds the single character "2", so one Backspace empties it. The 9 typed next is
    // above 2.5: the line keeps 2 during typing, and Return puts 2 back in the field.
    QTest::keyClick(stepper->field(), Qt::Key_Backspace);
    QTest::keyClicks(stepper->field(), "9");
    EXPECT_DOUBLE_EQ(a->quantite, 2);
    QTest::keyClick(stepper->field(), Qt::Key_Return);
    EXPECT_EQ(stepper->field()->text(), "2");
}

TEST_F(ValidationScreenTest, AnExitPassesTheTextsAsTypedAndTheDrawnId) {
    good("a", "Pomme", 1000);
    // Five units at E1 are what the exit of 2 will draw from.
    row("a", "E1", 5);
    auto page = open({line("a", 2, 1000, 5)});
    page->findChild<QLineEdit*>("motifField")->setText(" ");
    // The picker runs from 1 January 2020 to a year ahead; a dismissed one changes nothing.
    const auto answer = [](bool accept) {
        // The click that opens the picker does not return until the dialog closes, so the answer
        // has to be queued before the click and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [accept] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->objectName(), "validationDatePicker");
            auto* cal = d->findChild<QCalendarWidget*>("calendar");
            EXPECT_EQ(cal->minimumDate(), QDate(2020, 1, 1));
            EXPECT_GE(cal->maximumDate(), QDate(2027, 3, 4));  // a year after the test clock's day
            // The day is selected even when the dialog is then rejected; otherwise the dismissed
            // case would not show that the selection is dropped.
            cal->setSelectedDate(QDate(2021, 3, 4));
            if (accept) d->accept();
            else d->reject();
        });
    };
    const QString today = page->findChild<QLabel*>("dateValue")->text();
    answer(false);
    QTest::mouseClick(page->findChild<QPushButton*>("dateBox"), Qt::LeftButton);
    EXPECT_EQ(page->findChild<QLabel*>("dateValue")->text(), today);
    answer(true);
    QTest::mouseClick(page->findChild<QPushButton*>("dateBox"), Qt::LeftButton);
    EXPECT_EQ(page->findChild<QLabel*>("dateValue")->text(), "04/03/2021");
    // Read before the click: the id belongs to the page and not to the press, and the stored exit
    // must carry this same one.
    const std::string id = page->mouvementId();
    const QString reference = page->findChild<QLineEdit*>("referenceField")->text();
    EXPECT_TRUE(reference.startsWith("SOR-")) << reference.toStdString();
    QTest::mouseClick(page->findChild<QPushButton*>("validerBtn"), Qt::LeftButton);
    settle();
    const auto sorties = stockService->getSorties();
    ASSERT_EQ(sorties.size(), 1u);
    EXPECT_EQ(sorties[0].id, id);
    EXPECT_EQ(sorties[0].reference, reference.toStdString()) << "the exit is stored under the reference shown";
    EXPECT_EQ(sorties[0].motif, " ");  // a blank reason is no empty reason
    EXPECT_NE(sorties[0].date.year(), 2021);  // the date shown is not passed
    // 5 in stock less the 2 taken out leaves 3.
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a", "E1")->quantite, 3);
}

TEST_F(ValidationScreenTest, AnEntryNeedsASupplierEvenOnANarrowWindow) {
    // An entry opened at 500 wide has its supplier field in the hidden panel, so an error shown
    // only beside the field would go unseen.
    auto page = open({line("a", 1, 100)}, TypeMouvement::entree, 500);
    QTest::mouseClick(page->findChild<QPushButton*>("validerMobileBtn"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->findChild<QWidget*>("fournisseurError")->isVisibleTo(page.get()));
    EXPECT_TRUE(page->findChild<QWidget*>("infoPanel")->isVisibleTo(page.get()));
    EXPECT_TRUE(page->informationsSheetOpen()) << "the supplier field is brought up in its sheet";
    // The refusal comes before anything is stored: no draft request is left behind.
    EXPECT_TRUE(stockService->getDemandesEnBrouillon().empty());
}

// On a narrow window "Infos" opens the panel's own fields in a sheet over the
// lower three quarters; its handle drags it between 40 % and 95 %; its button
// closes it before validating; a tap above it, or a wider window, closes it.
TEST_F(ValidationScreenTest, TheNarrowWindowsInformationsSheet) {
    row("a", "E1", 5);
    auto page = open({line("a", 2, 1000, 5)}, TypeMouvement::sortie, 500);
    QWidget* panel = page->findChild<QWidget*>("infoPanel");
    EXPECT_FALSE(panel->isVisibleTo(page.get()));
    QTest::mouseClick(page->findChild<QPushButton*>("infosBtn"), Qt::LeftButton);
    ASSERT_TRUE(page->informationsSheetOpen());
    auto* sheet = page->findChild<QWidget*>("informationsSheet");
    // Three quarters of the 800 high page is 600, so the sheet's top edge is at 200.
    EXPECT_EQ(sheet->geometry(), QRect(0, 200, 500, 600));
    // The panel itself is moved into the sheet, not copied. There is one set of fields, so what is
    // typed in the sheet is what validation reads.
    EXPECT_TRUE(sheet->isAncestorOf(panel) && panel->isVisibleTo(page.get()));
    EXPECT_TRUE(sheet->isAncestorOf(page->findChild<QLineEdit*>("motifField")));

    QWidget* handle = page->findChild<QWidget*>("sheetHandle");
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(100, 5));
    // Built by hand so that the move carries the left button as held down and a matching global
    // position, as a real drag does.
    QMouseEvent up(QEvent::MouseMove, QPointF(100, -75), handle->mapToGlobal(QPointF(100, -75)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(100, -75));
    // From y = 5 to y = −75 the pointer rises 80 pixels, which is 0.1 of the 800 high page: 0.75 +
    // 0.1 = 0.85. The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(page->sheetHeightShare(), 0.85, 0.01);
    page->setSheetHeightShare(0.1);
    EXPECT_DOUBLE_EQ(page->sheetHeightShare(), 0.4);
    page->setSheetHeightShare(1.0);
    EXPECT_DOUBLE_EQ(page->sheetHeightShare(), 0.95);

    // At a share of 0.95 the sheet is 760 high and leaves a strip of 40 pixels above it, so the
    // point (10, 10) still falls on the backdrop.
    QTest::mouseClick(page->findChild<QWidget*>("sheetBackdrop"), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(page->informationsSheetOpen());
    EXPECT_FALSE(sheet->isAncestorOf(panel));
    EXPECT_FALSE(panel->isVisibleTo(page.get()));

    // The sheet's button closes it, then records the exit typed in it.
    QTest::mouseClick(page->findChild<QPushButton*>("infosBtn"), Qt::LeftButton);
    page->findChild<QLineEdit*>("motifField")->setText("Casse");
    QTest::mouseClick(page->findChild<QPushButton*>("validerBtn"), Qt::LeftButton);
    // Checked before settle(): the sheet closes during the click itself, while the recorded exit
    // is only looked for once pending work has run.
    EXPECT_FALSE(page->informationsSheetOpen());
    settle();
    const auto sorties = stockService->getSorties();
    ASSERT_EQ(sorties.size(), 1u);
    EXPECT_EQ(sorties[0].motif, "Casse");

    // A wider window puts the panel back at the side.
    auto wide = open({line("a", 1, 1000, 3)}, TypeMouvement::sortie, 500);
    QTest::mouseClick(wide->findChild<QPushButton*>("infosBtn"), Qt::LeftButton);
    wide->resize(1280, 800);
    settle();
    EXPECT_FALSE(wide->informationsSheetOpen());
    EXPECT_TRUE(wide->findChild<QWidget*>("infoPanel")->isVisibleTo(wide.get()));
}

TEST_F(ValidationScreenTest, TheAdditionDialogOffersRowsNotYetOnThePage) {
    catalogue::Article a1 = good("a1", "Chemise");
    catalogue::Article a2 = good("a2", "Pantalon");
    entrer("a2", std::nullopt, 100);
    // Read again because the stock entry changed the stored article. The older copy would put its
    // former stock back when updateArticle(a2) runs further down.
    a2 = *service->getArticleById("a2");
    catalogue::Article a3 = good("a3", "Vide");
    a3.stockActuel = 0;
    service->updateArticle(a3);
    auto v1 = variante("v1", "a1", false, 1, 0);
    auto v2 = variante("v2", "a1", false, 1, 0);
    a1.variantes = {v1, v2};
    service->updateArticle(a1);
    for (const char* v : {"v1", "v2"}) entrer("a1", std::nullopt, 50, v);
    // The entries of 50 were made on the stored variants, so these copies are refreshed before
    // they feed the row builder.
    v1 = *service->getArticleVarianteById("v1");
    v2 = *service->getArticleVarianteById("v2");
    // Passes true where v1 and v2 pass false, and the outcome differs: a2 stays one row under its
    // own key, a_a2, while a1 is replaced by a row for each variant.
    auto v3 = variante("v3", "a2", true, 1, 0);
    a2.variantes = {v3};
    service->updateArticle(a2);
    const auto articles = service->getArticles();
    // Variants with their own stock only: no row for the article itself.
    std::map<std::string, std::vector<catalogue::ArticleVariante>> byArticle{{"a1", {v1, v2}}, {"a2", {v3}}};
    std::vector<std::string> keys;
    for (const auto& r : buildSelectRows(articles, byArticle)) keys.push_back(r.key());
    // Keys start with v_ for a variant and a_ for an article, so an article and a variant with
    // equal ids could not be confused.
    EXPECT_EQ(keys, (std::vector<std::string>{"v_v1", "v_v2", "a_a2", "a_a3"}));

    DialogAjoutArticles exit(articles, {"v_v2"}, false, service.get());
    EXPECT_TRUE(exit.isLoading()) << "the variants are read on a worker";
    EXPECT_TRUE(exit.filteredRows().empty());
    settle();
    EXPECT_FALSE(exit.isLoading());
    std::vector<std::string> shown;
    for (const auto* r : exit.filteredRows()) shown.push_back(r->key());
    EXPECT_EQ(shown, (std::vector<std::string>{"v_v1", "a_a2"}));  // a3 has no stock for an exit
    EXPECT_EQ(exit.filteredRows()[0]->displayName(), "Chemise — Taille v1");
    exit.toggle("v_v1");
    // Upper case on purpose: "PANT" has to find "Pantalon". The search also hides v_v1, which was
    // just selected.
    exit.setSearch("PANT");
    ASSERT_EQ(exit.filteredRows().size(), 1u);
    exit.toggle("a_a2");
    exit.setSearch("zzz");
    EXPECT_EQ(exit.findChild<QLabel*>("emptyText")->text(), QString::fromUtf8("Aucun article trouvé"));
    const auto result = exit.result();  // selections kept across searches
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].varianteId, "v1");
    // The row carries the variant's own 50, which then bounds the quantity on the page.
    EXPECT_DOUBLE_EQ(result[0].stockDisponible, 50);
    EXPECT_EQ(result[1].key(), "a_a2");
    DialogAjoutArticles all(articles, {"v_v1", "v_v2", "a_a2", "a_a3"}, true, service.get());
    settle();
    // With every key excluded there is nothing to search in, and the text says so; a search
    // without a match has its own text, checked above.
    EXPECT_EQ(all.findChild<QLabel*>("emptyText")->text(), QString::fromUtf8("Tous les articles sont déjà ajoutés"));

    // Added through the page: a variant of an article already on it is a second line.
    auto page = open({line("a1", 1, 100)});
    // The answer is static and so shared by every page; it is emptied again after use, or it would
    // also answer for the tests that follow.
    ValidationMouvementScreen::setAjoutDialogForTests(
        [](const std::vector<catalogue::Article>& offered, const std::vector<std::string>& excluded, bool) {
            EXPECT_FALSE(offered.empty());
            // The page passes the keys of its current lines, so the dialog can leave out what is
            // already there. Only the article's key is excluded, which keeps its variants on
            // offer.
            EXPECT_EQ(excluded, std::vector<std::string>{"a_a1"});
            return std::optional<std::vector<ArticleSelectionne>>(
                {{.articleId = "a1", .nom = "Chemise", .code = "Ca1", .varianteId = "v1"}});
        });
    page->ajouterArticles();
    settle();
    ValidationMouvementScreen::setAjoutDialogForTests({});
    ASSERT_EQ(page->articles().size(), 2u);
    // v_v1 differs from a_a1 although both lines have articleId a1, so the addition is appended
    // and not merged into the first line.
    EXPECT_EQ(page->articles()[1]->key(), "v_v1");
    EXPECT_EQ(toastOf(page.get()), QString::fromUtf8("1 article(s) ajouté(s)"));
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing

namespace tavrin::testing::fournisseurs_lan {
namespace {

using ValidationChannelTest = FournisseursLanTest;

// The entry's "Canal de communication": the channels the chosen supplier
// accepts, in its order, chosen again when the supplier changes; none shown
// for a supplier that names none.
TEST_F(ValidationChannelTest, TheChannelDropDownFollowsTheChosenSupplier) {
    auto withChannels = fourn("f1", "Sodiam");
    withChannels.canauxCommunicationAcceptes = {fournisseurs::CanalCommunication::whatsapp,
                                                fournisseurs::CanalCommunication::mail};
    serveur->fournisseurs->addFournisseur(withChannels);
    serveur->fournisseurs->addFournisseur(fourn("f2", "Brasco"));
    // Declared before the page, so it is destroyed after it: the page holds only a pointer to the
    // counter.
    PostedValueNotifier<int> refresh{0};
    auto line = std::make_shared<stocks::ArticleSelectionne>(
        stocks::ArticleSelectionne{.articleId = "a", .nom = "Jus", .code = "J", .prixAchat = 100, .quantite = 1});
    stocks::ValidationMouvementScreen page(
        stocks::TypeMouvement::entree, {line},
        {.database = &db, .fournisseurs = serveur->fournisseurs.get(), .refreshCounter = &refresh});
    page.resize(1280, 800);
    page.show();
    auto* suppliers = page.findChild<QComboBox*>("fournisseurField");
    auto* channel = page.findChild<QComboBox*>("canalField");
    ASSERT_TRUE(suppliers && channel);
    // The suppliers are loaded off the GUI thread. Each round lets finished loads deliver their
    // result, for five seconds at most; a count of exactly 2 also shows that the list has no blank
    // entry.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ventes::LatestLoad::waitForTests();
        return suppliers->count() == 2;
    }, 5000));
    EXPECT_FALSE(channel->isVisibleTo(&page));
    const int sodiam = suppliers->findText("Sodiam");
    // Emitted by hand because QComboBox sends activated only for a user's choice, not for
    // setCurrentIndex. The list position is looked up by name, so the test does not depend on how
    // suppliers are sorted.
    emit suppliers->activated(sodiam);
    ASSERT_TRUE(channel->isVisibleTo(&page));
    EXPECT_EQ(page.findChild<QLabel*>("canalLabel")->text(), "Canal de communication");
    EXPECT_EQ(channel->placeholderText(), "Choisissez un canal");
    ASSERT_EQ(channel->count(), 2);
    EXPECT_EQ(channel->itemText(0), "WhatsApp");
    EXPECT_EQ(channel->itemText(1), "Email");
    // No channel is chosen in advance, even though the supplier has a first one; the user must
    // pick, and the placeholder shows meanwhile.
    EXPECT_EQ(channel->currentIndex(), -1);
    EXPECT_FALSE(page.canalSelectionne());
    // Index 1 is the second channel in the supplier's own order, which is mail.
    emit channel->activated(1);
    EXPECT_EQ(page.canalSelectionne(), fournisseurs::CanalCommunication::mail);
    // Brasco names no channel, so the mail picked for Sodiam must be forgotten and not merely
    // hidden; it would otherwise stay attached to the wrong supplier.
    emit suppliers->activated(suppliers->findText("Brasco"));
    EXPECT_FALSE(page.canalSelectionne());
    EXPECT_FALSE(channel->isVisibleTo(&page));
    emit suppliers->activated(sodiam);
    EXPECT_FALSE(page.canalSelectionne()) << "a supplier chosen again asks for the channel again";
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
