/*
 * Drives the delivery reception screen and the list of pending receptions through their own
 * widgets, then checks both what they show and what the services stored. The ReceptionScreens
 * fixture builds the warehouse data, opens a page stack and hands the screens its services, with
 * stubs in place of the printer and the date and time pickers. A test typically opens a screen,
 * types or clicks, lets the pending work finish with attendre() and reads the requisition back
 * from the store. A modal dialog runs inside the call that opens it, so its answer is armed with
 * quandModal() before that call. PendingList inherits the fixture, so the list tests reuse its
 * requisitions and can go on into the reception screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QMenu>

#include <filesystem>
#include <functional>

#include "core/database/record_patch.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/number_field.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/screens/reception_livraison_screen.h"
#include "features/stocks/screens/receptions_en_attente_screen.h"
#include "features/stocks/services/bon_reception_pdf_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "cut_texts.h"
#include "pdf_read_back.h"
#include "closed_mid_work_table.h"
#include "page_stack_fixture.h"

namespace tavrin::stocks::recep_testing {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::ReceptionLivraison;
using expression_besoin::StatutExpressionBesoin;

// The reception screens over a real database file, with two active leaf
// locations (the default first) in one warehouse, a refresh counter of the
// test's own, the voucher's print going to a sink and the pickers answered
// by the test.
class ReceptionScreens : public tavrin::testing::StockServiceTest, protected tavrin::testing::PageStackFixture {
protected:
    void SetUp() override {
        StockServiceTest::SetUp();
        article("a1");
        article("a2");
        entrepots = std::make_unique<EntrepotService>(*service);
        emplacements = std::make_unique<EmplacementService>(*service);
        const auto w = entrepots->creerEntrepot("Dépôt central", TypeEmplacement::entrepot, std::nullopt);
        emplacements->initialize();
        // Read before the aisle and the bin exist: the loop keeps the last id it meets, so run
        // later it could end on one of those instead of the default location.
        for (const auto& e : emplacements->getEmplacementsByEntrepot(w.id)) defaut = e.id;
        // The aisle becomes the bin's parent and so stops being a leaf; the warehouse is left with
        // two leaves, the default and "Bac 2".
        const auto allee = emplacements->creerEmplacement(w.id, "Allée B", std::nullopt, std::nullopt);
        bac = emplacements->creerEmplacement(w.id, "Bac 2", allee.id, std::nullopt).id;
        // Covers a warehouse that holds no location of its own after initialize(), so that defaut
        // names a real location in every test.
        if (defaut.empty()) defaut = emplacements->creerEmplacement(w.id, "Quai", std::nullopt, std::nullopt).id;
        ouvrirPile(dispatcher);
    }
    // The stack goes first: its screens hold raw pointers to the services, and their callbacks
    // write into this fixture.
    void TearDown() override {
        fermerPile();
        StockServiceTest::TearDown();
    }
    // Builds a fresh set on each call, with raw pointers and lambdas that capture the fixture, so
    // a screen given it must not outlive the test. The initializers follow the declaration order
    // of ReceptionServices, which C++ requires; receptionnaire is left out and stays an empty
    // function.
    ReceptionServices services() {
        return {.stock = stockService.get(),
                .entrepots = entrepots.get(),
                .emplacements = emplacements.get(),
                .bons = &BonReceptionPdfService::instance(),
                .refreshCounter = &refresh,
                .printer = [this](QWidget*, const std::string& titre, const auto*, const std::string&, const std::string& pdf,
                                  auto&&...) {
                    // Title and PDF are appended together, so the same index in both vectors is
                    // the same print.
                    imprimes.push_back(titre);
                    pdfsImprimes.push_back(pdf);
                },
                .choisirDate = [this](QWidget*, QDate propose, QDate min, QDate max) {
                    // Keeps what the screen proposed and allowed, for the test to check, then
                    // answers with dateChoisie whatever the bounds are. An empty dateChoisie plays
                    // a dismissed picker.
                    proposee = propose;
                    bornes = {min, max};
                    return dateChoisie;
                },
                .choisirHeure = [this](QWidget*, QTime) { return heureChoisie; }};
    }
    // a1: 10 ordered, 4 received earlier; a2: 3 ordered twice on one key at two prices.
    ExpressionBesoin besoin(const std::string& id = "eb1") {
        ExpressionBesoin e;
        e.id = id;
        e.numero = "EB-" + id;
        e.dateCreation = DateTime::now();
        e.statut = StatutExpressionBesoin::partiellementLivree;
        e.fournisseurNom = "Sodeco";
        e.numeroBonCommande = "BC-2026-0042";
        e.lignes = {{.articleId = "a1", .articleCode = "Ca1", .articleNom = "Riz parfumé", .quantite = 10, .prixUnitaire = 300},
                    {.articleId = "a2", .articleCode = "Ca2", .articleNom = "Huile", .quantite = 3, .prixUnitaire = 100},
                    {.articleId = "a2", .articleCode = "Ca2", .articleNom = "Huile", .quantite = 3, .prixUnitaire = 50}};
        ReceptionLivraison r;
        r.id = "REC_0";
        r.numeroBonReception = "BR-0";
        r.dateReception = DateTime::now();
        // Keyed by line key, here the article id and an underscore with no variant after it. With
        // 10 ordered and these 4 received, 6 remain on "a1_".
        r.articlesRecus = {{"a1_", 4}};
        e.receptions.push_back(r);
        e.createdAt = e.updatedAt = DateTime::now();
        // The stored requisition and the returned value part ways from here: a test that edits the
        // returned one changes only its own copy, and one that wants the recorded state must read
        // it again with getById().
        expressions->create(e);
        return e;
    }
    // The close callback is set before the push, so no result can be missed, and attendre() lets
    // the first load end. On return the locations are loaded and the default destinations set.
    ReceptionLivraisonScreen* ouvrir(const ExpressionBesoin& e) {
        auto* s = new ReceptionLivraisonScreen(e, services());
        s->setOnClose([this](bool r) { resultats.push_back(r); });
        pile->push(s);
        attendre();
        return s;
    }
    // The ASSERT leaves this helper only: a missing button marks the test as failed, but the
    // caller carries on after the call.
    static void cliquer(QWidget* dans, const char* nom) {
        auto* b = dans->findChild<QPushButton*>(nom);
        ASSERT_TRUE(b) << nom;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The answer is armed first because validerReception() opens the confirmation and returns only
    // once it is answered; attendre() then lets the recording finish. Passing "confirmationCancel"
    // plays a refusal.
    void valider(ReceptionLivraisonScreen* s, const char* reponse = "confirmationOk") {
        quandModal([reponse](QWidget* d) { cliquer(d, reponse); });
        s->validerReception();
        attendre();
    }
    // One field for each line still open, in line order. A complete line has no field, so an index
    // here matches the requisition's line only while none is complete. Fetch the fields again
    // after a layout switch, which rebuilds the lines.
    std::vector<QLineEdit*> champs(ReceptionLivraisonScreen* s) {
        auto l = s->findChildren<QLineEdit*>("qtyField");
        return {l.begin(), l.end()};
    }
    // Goes through key events so that the screen reacts as it does to a user. The field is emptied
    // first, then filled one character at a time, so the screen also sees the states between; an
    // empty text leaves the field blank.
    static void taper(QLineEdit* champ, const QString& texte) {
        champ->setFocus();
        champ->selectAll();
        QTest::keyClick(champ, Qt::Key_Backspace);
        QTest::keyClicks(champ, texte);
    }

    std::unique_ptr<EntrepotService> entrepots;
    std::unique_ptr<EmplacementService> emplacements;
    // Ids of the two leaf locations: the one proposed by default and "Bac 2".
    std::string defaut, bac;
    // Setting a new value stands for a data change elsewhere and makes the open screens load
    // again.
    PostedValueNotifier<int> refresh{0};
    std::vector<std::string> imprimes;
    std::vector<std::string> pdfsImprimes;
    // One entry for each close of a reception screen: true after a recorded reception, false when
    // it was left without one.
    std::vector<bool> resultats;
    // Left empty, these two make the pickers behave as dismissed.
    std::optional<QDate> dateChoisie;
    std::optional<QTime> heureChoisie;
    QDate proposee;
    std::pair<QDate, QDate> bornes;
};

TEST_F(ReceptionScreens, QuantitiesOpenAtWhatRemainsAndAreHeldWithinIt) {
    auto* s = ouvrir(besoin());
    auto c = champs(s);
    // Three lines give three fields, although the last two share the key "a2_".
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0]->text(), "6");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 6);
    EXPECT_FALSE(s->findChildren<QPushButton*>("qtyPlus")[0]->isEnabled()) << "nothing more remains";
    EXPECT_FALSE(s->isPartielle());
    // Two lines of one key share one quantity; the amount counts it at each line's price.
    EXPECT_DOUBLE_EQ(s->montantReception(), 6 * 300 + 3 * 100 + 3 * 50);

    // 9 is above the 6 that remain, so both the held quantity and the text come back to 6.
    taper(c[0], "9");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 6);
    EXPECT_EQ(c[0]->text(), "6") << "a number above what remains is rewritten";
    // A blank field counts as zero but stays blank; writing "0" into it would get in the way of
    // the next digit typed.
    taper(c[0], "");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 0);
    EXPECT_EQ(c[0]->text(), "");
    taper(c[0], "abc");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 0) << "a text that does not read receives nothing";
    EXPECT_FALSE(static_cast<NumberField*>(c[0])->error().isEmpty()) << "and the field says why";
    taper(c[0], "3");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 3);
    // Puts a1 back to 6 after the 3 typed above, so that only a2 falls short in the amounts that
    // follow.
    cliquer(s, "receiveAll");
    taper(c[1], "1");
    EXPECT_EQ(c[2]->text(), "1") << "the other line of the key follows";
    // The single unit of a2 counts at both line prices: 1 x (100 + 50) = 150, on top of 6 x 300 =
    // 1800.
    EXPECT_DOUBLE_EQ(s->montantReception(), 6 * 300 + 1 * 150);
    EXPECT_TRUE(s->isPartielle());
    // Zero on every line leaves nothing to record, which is why validation is disabled until a
    // quantity comes back.
    cliquer(s, "resetQuantities");
    EXPECT_FALSE(s->hasQuantites());
    EXPECT_FALSE(s->findChild<QPushButton*>("validateReception")->isEnabled());
    cliquer(s, "receiveAll");
    EXPECT_EQ(c[1]->text(), "3");
    EXPECT_FALSE(s->isPartielle());
}

// Kilograms keep their decimals from the field to the stored reception and
// the stock: 7,5 kg ordered opens at 7,5, and 7,5 is what enters.
TEST_F(ReceptionScreens, DecimalQuantitiesGoThroughToTheReceptionAndTheStock) {
    // Built by hand rather than with besoin(), as it needs a unit, a fractional order and no
    // earlier reception.
    ExpressionBesoin e;
    e.id = "kg";
    e.numero = "EB-kg";
    e.dateCreation = DateTime::now();
    e.statut = StatutExpressionBesoin::enAttenteLivraison;
    e.fournisseurNom = "Sodeco";
    e.numeroBonCommande = "BC-2026-0043";
    e.lignes = {{.articleId = "a1", .articleCode = "Ca1", .articleNom = "Riz parfumé", .unite = "kg", .quantite = 7.5,
                 .prixUnitaire = 300}};
    e.createdAt = e.updatedAt = DateTime::now();
    expressions->create(e);
    auto* s = ouvrir(e);
    auto c = champs(s);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->text(), "7,5");
    // Another value is typed before 7,5 is typed again, so the quantity stored below comes from
    // reading the decimal comma and not from the value the field opened with.
    taper(c[0], "5,5");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 5.5);
    taper(c[0], "7,5");
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 7.5);
    EXPECT_DOUBLE_EQ(s->montantReception(), 7.5 * 300);
    valider(s);
    // Read back from the store, since e still has the state from before the reception.
    const auto eb = *expressions->getById("kg");
    ASSERT_EQ(eb.receptions.size(), 1u);
    EXPECT_DOUBLE_EQ(eb.receptions[0].articlesRecus.at("a1_"), 7.5);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", defaut)->quantite, 7.5);
    // 7.5 received of 7.5 ordered closes the requisition in one delivery.
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::livree);
    // The voucher says the same: ordered 7,5 kg, none before, 7,5 now.
    auto* apercu = qobject_cast<BonReceptionPreviewScreen*>(pile->top());
    ASSERT_TRUE(apercu);
    cliquer(apercu, "receptionPrint");
    ASSERT_EQ(pdfsImprimes.size(), 1u);
    const std::string bon = tavrin::testing::pdfText(pdfsImprimes[0]);
    EXPECT_NE(bon.find(QString::fromUtf8("1 Riz parfumé 7,5 kg 0 7,5").toStdString()), std::string::npos) << bon;
}

// At 1280 x 800 the table keeps every article's name, quantities and
// amounts whole beside the side panel.
TEST_F(ReceptionScreens, TheTableCutsNoTextAt1280x800) {
    // Long texts and large numbers on purpose: the first line alone amounts to 1250.5 x 1,187,500
    // = 1,484,968,750, which needs a wide amount column.
    ExpressionBesoin e;
    e.id = "long";
    e.numero = "EB-2026-000123";
    e.dateCreation = DateTime::now();
    e.statut = StatutExpressionBesoin::enAttenteLivraison;
    e.fournisseurNom = "Société Commerciale des Matériaux du Littoral";
    e.numeroBonCommande = "BC-2026-0043";
    e.lignes = {{.articleId = "a1", .articleCode = "CIM-42-5R-50KG",
                 .articleNom = "Ciment Portland CEM II 42,5 R en sacs de cinquante kilogrammes", .unite = "kg",
                 .quantite = 1250.5, .prixUnitaire = 1'187'500},
                {.articleId = "a2", .articleCode = "Ca2", .articleNom = "Huile", .quantite = 3, .prixUnitaire = 100}};
    e.createdAt = e.updatedAt = DateTime::now();
    expressions->create(e);
    auto* s = ouvrir(e);
    // Guards the rest of the test: on the narrow layout there would be no table to measure.
    EXPECT_FALSE(s->etroit());
    // Compared with an empty list rather than tested for emptiness, so a failure prints the texts
    // that were cut.
    EXPECT_EQ(tavrin::testing::cutTexts(s), QStringList{});
    for (auto* defile : s->findChildren<QScrollArea*>())
        EXPECT_EQ(defile->horizontalScrollBar()->maximum(), 0) << "no column hidden sideways";
}

TEST_F(ReceptionScreens, EarlierReceiptsWithinTheToleranceLeaveALineComplete) {
    auto e = besoin();
    // Changes only the copy given to the screen; the stored requisition keeps its 4 received. The
    // quantities shown therefore come from the value passed to the constructor.
    e.receptions[0].articlesRecus = {{"a1_", 0.1}, {"a2_", 3}};
    for (int i = 0; i < 9; ++i) e.receptions.push_back({.id = "R" + std::to_string(i), .articlesRecus = {{"a1_", 0.1}}});
    e.lignes[0].quantite = 1.0;  // ten receipts of 0.1 sum to 0.9999999999999999
    auto* s = ouvrir(e);
    EXPECT_FALSE(s->isPartielle()) << "a sum of earlier receipts must not leave the line open";
    EXPECT_FALSE(s->hasQuantites());
    // Counted by line and not by key: both a2 lines are complete, as the 3 received on their
    // shared key cover the 3 ordered on each.
    EXPECT_EQ(s->findChildren<QLabel*>("lineComplete").size(), 3u);
    EXPECT_TRUE(champs(s).empty());
}

TEST_F(ReceptionScreens, ARefreshKeepsAChosenDestinationAndSetsTheDefaultOnlyWhereNone) {
    auto* s = ouvrir(besoin());
    ASSERT_TRUE(s->emplacementsCharges());
    ASSERT_EQ(s->emplacements().size(), 2u) << "the aisle with a child is no leaf";
    EXPECT_EQ(s->destination("a1_"), defaut);
    EXPECT_EQ(s->destination("a2_"), defaut);

    // The line's dialog: pick the bin, confirm.
    quandModal([this](QWidget* d) {
        // Picked by the location's id, held as item data, so the choice does not depend on the
        // order or wording of the list.
        auto* emp = d->findChild<QComboBox*>("destinationEmplacement");
        emp->setCurrentIndex(emp->findData(QString::fromStdString(bac)));
        cliquer(d, "destinationOk");
    });
    // The first chip belongs to the first line, a1; a2 is left alone so that the reload below can
    // be checked on a chosen and on a default destination.
    s->findChildren<QPushButton*>("destinationChip")[0]->click();
    attendre();
    EXPECT_EQ(s->destination("a1_"), bac);
    // The name shown for a destination carries its parent, which tells apart bins of the same name
    // in different aisles.
    EXPECT_EQ(s->destinationNom("a1_"), "Allée B → Bac 2");

    // Moves the counter from 0 to 1, which starts a reload; attendre() lets it end before the
    // destinations are compared.
    refresh.set(1);
    attendre();
    EXPECT_EQ(s->destination("a1_"), bac) << "a reload never moves a chosen destination";
    EXPECT_EQ(s->destination("a2_"), defaut);

    // Every line to the bin; "Annuler" changes nothing.
    quandModal([](QWidget* d) { cliquer(d, "destinationCancel"); });
    s->appliquerTousEmplacement();
    EXPECT_EQ(s->destination("a2_"), defaut);
    quandModal([this](QWidget* d) {
        auto* emp = d->findChild<QComboBox*>("destinationEmplacement");
        // The dialog for every line does not start from the destinations already set: a1 is on the
        // bin here, yet the first leaf is proposed.
        EXPECT_EQ(emp->currentIndex(), 0) << "starts on the first leaf of the first warehouse";
        emp->setCurrentIndex(emp->findData(QString::fromStdString(bac)));
        cliquer(d, "destinationOk");
    });
    s->appliquerTousEmplacement();
    EXPECT_EQ(s->destination("a2_"), bac);
}

TEST_F(ReceptionScreens, AWarehouseWithoutLeafHidesTheLocationAndDisablesConfirming) {
    const auto vide = entrepots->creerEntrepot("Annexe", TypeEmplacement::entrepot, std::nullopt);
    emplacements->initialize();
    // Every location of the second warehouse is made inactive. The warehouse itself stays active,
    // so it is still offered but has no leaf to choose.
    for (const auto& ouvert : emplacements->getEmplacementsByEntrepot(vide.id)) {
        auto e = ouvert;
        e.actif = false;
        RecordPatchSession session;
        emplacements->modifierEmplacement(ouvert, e, session);
    }
    auto* s = ouvrir(besoin());
    // Proves that the dialog opened and its checks ran; otherwise the expectations inside the
    // handler could be skipped without a failure.
    bool vu = false;
    quandModal([&](QWidget* d) {
        auto* emp = d->findChild<QComboBox*>("destinationEmplacement");
        auto* ok = d->findChild<QPushButton*>("destinationOk");
        auto* w = d->findChild<QComboBox*>("destinationEntrepot");
        EXPECT_EQ(w->currentIndex(), 0) << "the first active warehouse";
        // Visibility can be checked only in here, while the dialog is shown: isVisible() is false
        // for any child of a hidden window.
        EXPECT_TRUE(emp->isVisible());
        w->setCurrentIndex(w->findData(QString::fromStdString(vide.id)));
        EXPECT_FALSE(emp->isVisible());
        EXPECT_FALSE(ok->isEnabled());
        // Going back to the first warehouse must undo both effects, or the user would be stuck
        // after one look at the empty one.
        w->setCurrentIndex(0);
        EXPECT_TRUE(emp->isVisible());
        EXPECT_TRUE(ok->isEnabled());
        vu = true;
        cliquer(d, "destinationCancel");
    });
    s->appliquerTousEmplacement();
    EXPECT_TRUE(vu);
    EXPECT_EQ(s->destination("a1_"), defaut);
}

TEST_F(ReceptionScreens, ATotalReceptionIsStoredWithItsDestinationsVoucherAndPrint) {
    auto* s = ouvrir(besoin());
    auto* notes = s->findChild<QPlainTextEdit*>("receptionNotes");
    notes->setPlainText("   ");
    // The same screen is validated again below, so this also shows that a cancelled confirmation
    // leaves it usable.
    valider(s, "confirmationCancel");
    EXPECT_TRUE(expressions->getById("eb1")->receptions.size() == 1) << "a refused confirmation records nothing";
    valider(s);
    const auto eb = *expressions->getById("eb1");
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::livree);
    ASSERT_EQ(eb.receptions.size(), 2u);
    EXPECT_EQ(eb.receptions[1].notes, "   ") << "blank observations are kept as typed";
    EXPECT_DOUBLE_EQ(eb.receptions[1].articlesRecus.at("a1_"), 6);
    // Two lines order 3 each on the key "a2_", but the key has one quantity: 3 is stored and 3
    // enters the stock, not 6, and the requisition still counts as delivered.
    EXPECT_DOUBLE_EQ(eb.receptions[1].articlesRecus.at("a2_"), 3);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", defaut)->quantite, 6);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a2", defaut)->quantite, 3);

    auto* apercu = qobject_cast<BonReceptionPreviewScreen*>(pile->top());
    ASSERT_TRUE(apercu) << "the voucher's preview is shown";
    EXPECT_TRUE(resultats.empty()) << "the screen closes once the preview is left";
    cliquer(apercu, "receptionPrint");
    ASSERT_EQ(imprimes.size(), 1u);
    EXPECT_EQ(imprimes[0], "Bon de reception " + eb.receptions[1].numeroBonReception);
    cliquer(apercu, "receptionBack");
    attendre();
    EXPECT_EQ(resultats, std::vector<bool>{true});
    // Leaving the preview closes the reception screen too, so only the stack's root page is left.
    EXPECT_EQ(pile->depth(), 1);
}

TEST_F(ReceptionScreens, APartialReceptionAsksForTheDateAndADismissedTimeCountsNine) {
    auto* s = ouvrir(besoin());
    taper(champs(s)[0], "5");
    ASSERT_TRUE(s->isPartielle());
    // No dialog answer is armed: the missing date stops the validation before the confirmation
    // opens.
    s->validerReception();
    EXPECT_EQ(message(), "Réception partielle détectée : veuillez renseigner la date de prochaine livraison");
    EXPECT_EQ(MessageBar::of(pile.get())->kind(), MessageKind::warning);

    // heureChoisie stays empty, so the time picker that follows the date is dismissed and the date
    // alone is kept.
    dateChoisie = QDate(2026, 3, 12);
    cliquer(s, "nextDeliveryButton");
    // The bounds are compared in local days, as the picker handles calendar dates: from today to
    // 365 days on, proposing tomorrow.
    const DateTime now = DateTime::now().toLocal();
    EXPECT_EQ(bornes.first, QDate(now.year(), now.month(), now.day()));
    EXPECT_EQ(proposee, bornes.first.addDays(1));
    EXPECT_EQ(bornes.second, bornes.first.addDays(365));
    EXPECT_EQ(s->findChild<QPushButton*>("nextDeliveryButton")->text(), "12/03/2026") << "no time shown";
    valider(s);
    const auto eb = *expressions->getById("eb1");
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::partiellementLivree);
    ASSERT_TRUE(eb.prochaineLivraisonPrevue);
    // With no time chosen, the stored moment is 9:00 local time on the chosen day, although the
    // button shows the date alone.
    EXPECT_TRUE(eb.prochaineLivraisonPrevue->isAtSameMomentAs(DateTime::local(2026, 3, 12, 9, 0)));
    EXPECT_DOUBLE_EQ(eb.receptions.back().articlesRecus.at("a1_"), 5);
}

TEST_F(ReceptionScreens, ARefusalKeepsTheScreenAndARetryRecordsTheDeliveryOnce) {
    const auto e = besoin();
    auto* s = ouvrir(e);
    // A status changed elsewhere.
    auto autre = *expressions->getById("eb1");
    // The lambda captures autre by reference, so the draft status stays on autre as well and must
    // be set back explicitly before the next update.
    service->updateExpressionBesoin([&] {
        autre.statut = StatutExpressionBesoin::brouillon;
        return autre;
    }());
    valider(s);
    EXPECT_EQ(message(), "Erreur: Cette expression ne peut pas être réceptionnée");
    EXPECT_EQ(pile->top(), s);
    EXPECT_FALSE(s->isSaving());

    autre.statut = StatutExpressionBesoin::partiellementLivree;
    service->updateExpressionBesoin(autre);
    // Makes the writes to the matching tables fail, so the recording breaks partway. It lasts
    // until the trigger is dropped below.
    refuserEcrituresDe("%stock%emplacement%");
    valider(s);
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    EXPECT_EQ(expressions->getById("eb1")->receptions.size(), 1u) << "nothing kept of a failed write";
    {
        // A separate connection to the same file, in its own block so that it is closed before the
        // retry writes.
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        c.exec("DROP TRIGGER refus_INSERT");
    }
    valider(s);
    const auto eb = *expressions->getById("eb1");
    ASSERT_EQ(eb.receptions.size(), 2u);
    // The delivery was confirmed three times on this screen and refused twice, yet there is one
    // movement. The screen keeps the movement id drawn at the first confirmed validation and uses
    // it again on each retry.
    EXPECT_EQ(stockService->getMouvements().size(), 1u);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", defaut)->quantite, 6);
}

TEST_F(ReceptionScreens, TheSecondScreenOnOneDeliveryIsRefusedAndShowsWhatRemains) {
    const auto e = besoin();
    auto* s = ouvrir(e);
    // Another storekeeper books the rice of this delivery meanwhile.
    stockService->enregistrerReceptionEB({{"a1_", 6}}, "eb1", std::nullopt, true, {{"a1_", defaut}}, {},
                                         DateTime::utc(2026, 3, 20));
    // Connected before the validation, as the signal is sent while the refusal is handled.
    QSignalSpy recharge(s, &ReceptionLivraisonScreen::expressionRechargee);
    valider(s);
    EXPECT_EQ(message(), QString::fromUtf8("Erreur: Cette livraison a déjà été enregistrée : il reste 0 sur 10 de "
                                           "« Riz parfumé » à recevoir"));
    ASSERT_EQ(recharge.count(), 1);
    EXPECT_EQ(pile->top(), s);
    EXPECT_DOUBLE_EQ(s->restant("a1_"), 0);
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 0);
    // The reload after the refusal brings a1 down to what remains, 10 - 4 - 6 = 0, while a2, which
    // nobody received, keeps its 3.
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a2_"), 3);
    // The earlier reception and the other storekeeper's: the refused one left nothing behind, not
    // even the a2 part that could have been received.
    EXPECT_EQ(expressions->getById("eb1")->receptions.size(), 2u);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", defaut)->quantite, 6)
        << "nothing received beyond the order";
    // What remains now goes through, as the total it is.
    valider(s);
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", defaut)->quantite, 6);
}

TEST_F(ReceptionScreens, TheBackArrowWhileSavingClosesWithoutResultAndTheReceptionCompletes) {
    auto* s = ouvrir(besoin());
    quandModal([](QWidget* d) { cliquer(d, "confirmationOk"); });
    s->validerReception();
    // attendre() has not run yet, so the recording is still in progress when the arrow is clicked.
    ASSERT_TRUE(s->isSaving());
    cliquer(s, "receptionBackArrow");
    attendre();
    // The result is false although the reception gets recorded: the screen was left before it knew
    // the outcome.
    EXPECT_EQ(resultats, std::vector<bool>{false});
    EXPECT_EQ(pile->depth(), 1) << "no voucher after leaving";
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
}

// The screen deleted as it opens (its first load running) and as its
// recording runs: the recording completes on what the worker owns.
TEST_F(ReceptionScreens, ThePageDeletedMidWorkLeavesTheRecordingWhole) {
    const ExpressionBesoin e = besoin();
    // A factory, because each row of the table needs a screen of its own to delete; all are opened
    // on the same requisition.
    const auto make = [&] {
        auto* s = new ReceptionLivraisonScreen(e, services());
        s->setOnClose([this](bool r) { resultats.push_back(r); });
        return static_cast<QWidget*>(s);
    };
    tavrin::testing::closedMidWorkRunTable(
        *pile,
        {{"delivery reception load", make},
         {"delivery reception recording", make,
          [](QWidget* w) {
              // Armed inside the step, right before the validation whose confirmation it answers.
              quandModal([](QWidget* d) { cliquer(d, "confirmationOk"); });
              static_cast<ReceptionLivraisonScreen*>(w)->validerReception();
              EXPECT_TRUE(static_cast<ReceptionLivraisonScreen*>(w)->isSaving());
          },
          true}},
        [this] { attendre(); });
    // The delivered status can come only from the recording whose page was deleted while it ran.
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
    EXPECT_EQ(pile->depth(), 1) << "no voucher after leaving";
}

// Fonts that cannot be read, as on a damaged installation.
class PolicesIllisibles final : public pdf::FontSource {
public:
    std::optional<QByteArray> load(pdf::Face) override { throw std::runtime_error("police illisible"); }
};

TEST_F(ReceptionScreens, AVoucherFailureStillClosesWithTrueAndKeepsTheReception) {
    // A voucher service of the test's own: setting these fonts on the shared instance would break
    // the vouchers of later tests.
    BonReceptionPdfService bons;
    bons.setFontSource(std::make_shared<PolicesIllisibles>());
    auto services = this->services();
    services.bons = &bons;
    // Opened by hand because ouvrir() would pass the fixture's usual services.
    auto* s = new ReceptionLivraisonScreen(besoin(), services);
    s->setOnClose([this](bool r) { resultats.push_back(r); });
    pile->push(s);
    attendre();
    valider(s);
    // The reception is already stored when the voucher is made, so the failure is only reported,
    // and the screen closes with true without showing a preview.
    EXPECT_EQ(message(), "Erreur génération BR: police illisible");
    EXPECT_EQ(resultats, std::vector<bool>{true});
    EXPECT_EQ(pile->depth(), 1);
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
}

TEST_F(ReceptionScreens, WithoutAnyLeafTheLinesGoToTheRequisitionsLocation) {
    // Flips each warehouse; the one from SetUp() is active, so none is active afterwards and its
    // locations no longer count.
    for (const auto& e : entrepots->entrepots()) entrepots->definirActif(e.id, !e.actif);
    auto e = besoin();
    auto* s = ouvrir(e);
    // The flag tells "loaded, and there are none" from "not loaded yet"; the empty list alone
    // could mean either.
    EXPECT_TRUE(s->emplacementsCharges());
    EXPECT_TRUE(s->emplacements().empty());
    EXPECT_TRUE(s->findChildren<QPushButton*>("destinationChip").empty());
    EXPECT_FALSE(s->findChild<QPushButton*>("sameDestination"));
    valider(s);
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
    // The goods are received without any stock row by location.
    EXPECT_TRUE(service->getAllStocksEmplacement().empty()) << "no location anywhere: the global stock";
}

TEST_F(ReceptionScreens, TheNarrowLayoutHasCardsABottomBarAndADetailsSheet) {
    // Resized before the screen opens, so it is built narrow from the start: 420 is below the
    // limit of 600.
    pile->resize(420, 800);
    auto* s = ouvrir(besoin());
    EXPECT_TRUE(s->etroit());
    EXPECT_EQ(s->findChildren<QFrame*>("rlLineCard").size(), 3u);
    taper(champs(s)[0], "5");
    EXPECT_TRUE(s->findChild<QLabel*>("bottomBarStatus")->text().startsWith("Réception partielle"));
    quandModal([](QWidget* d) {
        EXPECT_EQ(d->findChild<QLabel*>("sheetHeading")->text(), "⏳ Réception partielle");
        EXPECT_TRUE(d->findChild<QFrame*>("nextDeliveryBox")->isVisible());
        // Closes the sheet; the click that opened it returns only then.
        static_cast<QDialog*>(d)->reject();
    });
    cliquer(s, "receptionDetails");
    pile->resize(1280, 800);
    // Lets the resize and the rebuild it causes happen before the layout is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->etroit());
    EXPECT_TRUE(s->findChildren<QFrame*>("rlLineCard").empty());
    // Quantities are held by line key in the screen and not in the fields, so the 5 typed in a
    // card is still there once the table replaces the cards.
    EXPECT_DOUBLE_EQ(s->recuMaintenant("a1_"), 5) << "the state survives the layout switch";
}

// --- the pending list ---------------------------------------------------------------------

class PendingList : public ReceptionScreens {
protected:
    ReceptionsEnAttenteScreen* liste() {
        auto* l = new ReceptionsEnAttenteScreen(services());
        pile->push(l);
        attendre();
        return l;
    }
    // The named label must exist in w: the result of the search is used without a check.
    QString texte(QWidget* w, const char* nom) { return w->findChild<QLabel*>(nom)->text(); }
};

TEST_F(PendingList, EmptyListCountsZeroAndSaysSo) {
    auto* l = liste();
    EXPECT_FALSE(l->loading());
    for (const char* c : {"chip_tous", "chip_enAttente", "chip_partielles", "chip_livrees"})
        EXPECT_TRUE(l->findChild<QPushButton*>(c)->text().endsWith("(0)")) << c;
    EXPECT_EQ(texte(l, "receptionsTotal"), "0 demande(s) à traiter");
    EXPECT_EQ(texte(l, "receptionsEmptyTitle"), "Aucune livraison en attente");
}

TEST_F(PendingList, CountsComeBeforeTheSearchWhichLooksAtNumbersSuppliersAndArticles) {
    besoin("eb1");
    // "eb2" is already stored when its copy is turned into a third requisition, so the list holds
    // two partly delivered ones and one still waiting.
    auto e2 = besoin("eb2");
    e2.id = "eb3";
    e2.numero = "EB-eb3";
    e2.statut = StatutExpressionBesoin::enAttenteLivraison;
    e2.numeroBonCommande = "BC-77";
    e2.lignes[0].articleNom = "Sucre";
    e2.receptions.clear();
    expressions->create(e2);
    auto* l = liste();
    ASSERT_EQ(l->expressions().size(), 3u);
    // Matches "BC-2026-0042" of eb1 and eb2; eb3 has "BC-77".
    l->setRecherche("0042");
    EXPECT_EQ(l->filteredExpressions().size(), 2u) << "part of a purchase-order number";
    EXPECT_EQ(l->findChild<QPushButton*>("chip_partielles")->text(), "● Partiellement livrées (2)");
    // Matches an article name whatever the case; only eb3 has "Sucre".
    l->setRecherche("sUCRE");
    ASSERT_EQ(l->filteredExpressions().size(), 1u);
    EXPECT_EQ(l->filteredExpressions()[0].id, "eb3");
    l->setRecherche("  zz ");
    // The message quotes the search as typed, spaces included.
    EXPECT_EQ(texte(l, "receptionsEmptyTitle"), "Aucun résultat pour \"  zz \"");
    // Cleared first, since the search and the filter apply together and would hide rows from the
    // checks below.
    l->setRecherche("");
    l->setFiltre("livrees");
    EXPECT_TRUE(l->filteredExpressions().empty()) << "the list never holds delivered requisitions";
    EXPECT_TRUE(l->findChild<QPushButton*>("chip_livrees")->text().endsWith("(0)"));
    l->setFiltre("enAttente");
    EXPECT_EQ(l->filteredExpressions().size(), 1u);
    EXPECT_EQ(l->filtreLabel(), "En attente");
}

TEST_F(PendingList, TheDeliveryRatioIsReceivedOverOrderedUncapped) {
    ExpressionBesoin e;
    e.lignes = {{.articleId = "a1", .quantite = 1}, {.articleId = "a2", .quantite = 2}};
    e.receptions.push_back({.articlesRecus = {{"a1_", 1}}});
    // 1 received of 1 + 2 ordered is 0.333, shown as 33 percent.
    EXPECT_EQ(std::llround(ReceptionsEnAttenteScreen::ratioLivraison(e) * 100), 33);
    e.receptions.push_back({.articlesRecus = {{"a2_", 5}}});
    // (1 + 5) / 3 = 2: quantities are summed over all lines, and an excess is not cut back to 1.
    EXPECT_DOUBLE_EQ(ReceptionsEnAttenteScreen::ratioLivraison(e), 2.0);
    for (auto& ligne : e.lignes) ligne.quantite = 0;
    // Nothing ordered gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(ReceptionsEnAttenteScreen::ratioLivraison(e), 0);
}

TEST_F(PendingList, OnlyARecordedReceptionReloadsTheList) {
    besoin("eb1");
    auto* l = liste();
    auto* vue = l->findChild<QListView*>("receptionsList");
    // The rows are painted by the view and are not widgets, so the click goes to the viewport at
    // the centre of the first row.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(0, 0)).center());
    attendre();
    auto* r = qobject_cast<ReceptionLivraisonScreen*>(pile->top());
    ASSERT_TRUE(r);
    QTest::mouseClick(r->findChild<QPushButton*>("receptionBackArrow"), Qt::LeftButton);
    // Checked before attendre(), while a reload would still be running and visible.
    EXPECT_FALSE(l->loading()) << "a return without result does not reload";
    attendre();
    l->openReception(l->expressions()[0]);
    attendre();
    r = qobject_cast<ReceptionLivraisonScreen*>(pile->top());
    valider(r);
    // Leaving the voucher closes the reception with true, and that result makes the list load
    // again.
    cliquer(pile->top(), "receptionBack");
    attendre();
    EXPECT_EQ(pile->top(), l);
    EXPECT_TRUE(l->expressions().empty()) << "the delivered requisition leaves the list";
}

TEST_F(PendingList, ReloadsOnTheRefreshCounterAndOnStockChanges) {
    auto* l = liste();
    ASSERT_TRUE(l->expressions().empty());
    besoin("eb1");
    refresh.set(1);
    attendre();
    EXPECT_EQ(l->expressions().size(), 1u);
    besoin("eb2");
    // Only a1 is received, so a2 stays open and eb1 remains in the list. The refresh counter is
    // not touched: eb2 appears through the stock change alone.
    stockService->enregistrerReceptionEB({{"a1_", 6}}, "eb1", std::nullopt, true, {}, {}, DateTime::now());
    attendre();
    ASSERT_EQ(l->expressions().size(), 2u) << "the stock change reloads";
}

TEST_F(PendingList, TheNarrowBarHasASearchToggleAMenuAndTheFilteredCount) {
    besoin("eb1");
    auto e = besoin("eb2");
    e.id = "eb3";
    e.numero = "EB-eb3";
    e.fournisseurNom = "Alpha";
    expressions->create(e);
    pile->resize(420, 800);
    auto* l = liste();
    auto* toggle = l->findChild<QToolButton*>("receptionsSearchToggle");
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_FALSE(l->findChild<QLineEdit*>("receptionsSearch")->isVisible());
    auto* champ = l->findChild<QLineEdit*>("receptionsSearchNarrow");
    EXPECT_FALSE(champ->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(champ->isVisible());
    // Only eb3 has the supplier "Alpha", hence 1 shown of 3.
    QTest::keyClicks(champ, "alp");
    EXPECT_EQ(texte(l, "receptionsNarrowCount"), "1 / 3");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(champ->isVisible());
    EXPECT_EQ(l->filteredExpressions().size(), 1u) << "closing the row keeps the search";
    EXPECT_EQ(l->findChild<QToolButton*>("receptionsFilterMenu")->text(), "Toutes ▾");
    // Triggers the third entry directly, without opening the menu; the index depends on the order
    // of the filters.
    l->findChild<QToolButton*>("receptionsFilterMenu")->menu()->actions()[2]->trigger();
    EXPECT_EQ(l->filtreLabel(), "Partielles");
}

// Pictures for a look by eye, only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(PendingList, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto e = besoin("eb1");
    e.id = "eb2";
    e.numero = "EB-eb2";
    e.statut = StatutExpressionBesoin::enAttenteLivraison;
    e.numeroBonCommande.reset();
    e.receptions.clear();
    e.dateReceptionPrevue = DateTime::now() + std::chrono::hours(48);
    expressions->create(e);
    auto* l = liste();
    pile->grab().save(dir + "/receptions_en_attente.png");
    l->openReception(l->expressions()[0]);
    attendre();
    // 5 is below what remains on the first line of either requisition, 6 or 10, so the picture
    // shows a partial reception.
    taper(champs(static_cast<ReceptionLivraisonScreen*>(pile->top()))[0], "5");
    pile->grab().save(dir + "/reception_livraison_desktop.png");
    // A new stack gives the narrow picture a clean start. The old one is destroyed with its pages,
    // so l must not be used from here on.
    pile = std::make_unique<PageStack>(new QWidget);
    pile->resize(420, 800);
    pile->show();
    taper(champs(ouvrir(e))[0], "1");
    pile->grab().save(dir + "/reception_livraison_narrow.png");
}

}  // namespace
}  // namespace tavrin::stocks::recep_testing
