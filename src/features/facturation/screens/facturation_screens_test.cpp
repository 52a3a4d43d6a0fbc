/*
 * Drives the invoicing screens through their real widgets on the fixture's services, checking both
 * what is shown and what is stored. A typical case writes records, puts a screen in a page stack,
 * acts on child widgets found by object name, and calls settle before reading the outcome. Modal
 * dialogs are answered by a handler given to whenDialog before the press that opens them. Object
 * names and French messages are therefore part of what is tested. The PDF hooks, share sink, date
 * picker answer and invoice opener are process-wide, so the cases that set them put them back.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include "core/currency/app_constants.h"
#include "core/database/record_patch.h"
#include "core/widgets/date_range_picker.h"
#include "core/screens/module_screen_registry.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/screens/avoirs_list_screen.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facturation_screens_registration.h"
#include "features/facturation/screens/facturation_screens_test_fixture.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/screens/factures_list_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "core/widgets/commentaire_thread.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/facturation/widgets/ligne_facture_dialog.h"
#include "platform/pdf/pdf_share.h"
#include "recording_printing.h"

namespace tavrin::facturation::testing {
namespace {

using namespace std::chrono_literals;

// A missing table or item gives "<absent>", so a comparison fails with a readable value instead of
// dereferencing null, and an empty cell stays distinct from no cell.
QString cell(QWidget* root, int row, int col) {
    auto* t = root->findChild<QTableWidget*>("lignesTable");
    return t && t->item(row, col) ? t->item(row, col)->text() : QString("<absent>");
}

// The dialog is looked up among the form's children once the call has returned, so it has to open
// without blocking.
LigneFactureDialog* openLigneDialog(FactureFormScreen* form) {
    form->showAddLigneDialog();
    return form->findChild<LigneFactureDialog*>("ligneFactureDialog");
}

// Follows one invoice from the hub to its validation: written in the form, stored as a draft,
// found in the list, then validated from its sheet.
TEST_F(FacturationScreensTest, WriteThenValidateFromTheHubThroughTheSheet) {
    AppConstants::setShowDecimals(true);
    client("cli_1", "Boulangerie Mami");
    auto* stack = stackOf(new FacturationScreen(screens()));
    auto* hub = top<FacturationScreen>(stack);
    ASSERT_NE(hub->findChild<QPushButton*>("nav_nouvelle"), nullptr);
    hub->findChild<QPushButton*>("nav_nouvelle")->click();
    settle();
    auto* form = top<FactureFormScreen>(stack);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(textOf<QLabel>(form, "title"), "Nouvelle facture");
    // Lower-case text from the middle of the name must find the client, and the suggestion shows
    // the code before the name.
    ASSERT_EQ(form->clientSuggestions("mami"), QStringList{"CL-cli_1 - Boulangerie Mami"});
    form->selectClient(form->clients().front());

    auto* d = openLigneDialog(form);
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("descriptionField")->setText("Conseil");
    d->findChild<QLineEdit*>("quantiteField")->setText("2");
    d->findChild<QLineEdit*>("prixField")->setText("1500");
    d->findChild<QLineEdit*>("remiseField")->setText("10");
    d->findChild<QPushButton*>("addButton")->click();
    settle();
    // 2 x 1500 is 3000, less 10 % is 2700 before tax. VAT at 19.25 % adds 519.75, which makes
    // 3219.75 in all.
    EXPECT_EQ(cell(form, 0, 1), "2,0");
    EXPECT_EQ(cell(form, 0, 3), "10,0%");
    EXPECT_EQ(cell(form, 0, 5), ecranMontant(2700));
    EXPECT_EQ(textOf<QLabel>(form, "sousTotalHT"), ecranMontant(2700));
    EXPECT_EQ(textOf<QLabel>(form, "totalTVA"), ecranMontant(519.75));
    EXPECT_EQ(textOf<QLabel>(form, "totalTTC"), ecranMontant(3219.75));

    form->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture créée"));
    const auto stored = fs->getFactures();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].statut, StatutFacture::brouillon);
    // rfind from position 0 returning 0 means the number starts with this prefix; the sequence
    // that follows is left open.
    EXPECT_EQ(stored[0].numero.rfind("FAC-2026-", 0), 0u) << stored[0].numero;
    EXPECT_EQ(stored[0].clientNom, "Boulangerie Mami");
    // Saving closes the form and uncovers the very same hub, not a new one.
    EXPECT_EQ(top<FacturationScreen>(stack), hub);

    hub->openModule("Factures");
    settle();
    auto* list = top<FacturesListScreen>(stack);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->skeleton()->cardCount(), 1);
    list->skeleton()->cardList()->activate(0);
    settle();
    auto* sheet = top<FactureDetailScreen>(stack);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(cell(sheet, 0, 3), "10,0%");
    // The handler is set before the click because the confirmation runs in exec, which does not
    // return until the dialog is answered.
    whenDialog("validerDialog", [](QDialog* dlg) { clickIn(dlg, "confirmButton"); });
    sheet->findChild<QPushButton*>("validerButton")->click();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture validée"));
    EXPECT_EQ(fs->getFactureById(stored[0].id)->statut, StatutFacture::validee);
    // Validating also creates the invoice's dues, which a draft does not have to show.
    EXPECT_FALSE(fs->getEcheances().empty());
    EXPECT_EQ(sheet->facture()->statut, StatutFacture::validee);
    // The two buttons leave in different ways: the edit button still exists but is hidden, while
    // the validate button is no longer there at all.
    EXPECT_TRUE(sheet->findChild<QPushButton*>("editButton")->isHidden());
    EXPECT_EQ(sheet->findChild<QPushButton*>("validerButton"), nullptr);
}

// A validated invoice nobody has paid can be cancelled, which removes its dues and records the
// reason; once something is paid, the menu no longer offers it.
TEST_F(FacturationScreensTest, CancellingAnUnpaidInvoiceAndNoneWhenPartlyPaid) {
    const DateTime now = DateTime::now();
    const Facture f = facture("fac_1", "FAC-2026-00001", StatutFacture::brouillon, now, now.add(24h * 30));
    // Validated through the service and not just stored with that status, so that real dues exist
    // for the cancellation to remove.
    fs->validerFacture(f.id, caissier.id, caissier.fullName());
    ASSERT_FALSE(fs->getEcheances().empty());
    auto* stack = stackOf(new FactureDetailScreen(screens(), f.id));
    auto* sheet = top<FactureDetailScreen>(stack);
    EXPECT_EQ(sheet->menuValues(), (QStringList{"duplicate", "cancel"}));
    whenDialog("annulationDialog", [](QDialog* dlg) {
        dlg->findChild<QPlainTextEdit*>("motifField")->setPlainText("Erreur");
        clickIn(dlg, "confirmButton");
    });
    sheet->handleMenuAction("cancel");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture annulée"));
    const auto stored = *fs->getFactureById(f.id);
    EXPECT_EQ(stored.statut, StatutFacture::annulee);
    ASSERT_TRUE(stored.notesInternes);
    // The reason is kept in the internal notes behind a dated prefix. The date varies from run to
    // run, so only the start of the prefix and the ending are compared.
    EXPECT_NE(stored.notesInternes->find("[Annulée le "), std::string::npos);
    EXPECT_TRUE(stored.notesInternes->ends_with("] Erreur")) << *stored.notesInternes;
    for (const auto& e : fs->getEcheances()) EXPECT_NE(e.factureId, f.id);
    EXPECT_FALSE(sheet->menuValues().contains("cancel"));

    // 500 of 10000 is paid, and that is enough to take "cancel" out of the menu.
    facture("fac_2", "FAC-2026-00002", StatutFacture::partiellementPayee, now, now.add(24h * 30), 10000, 500);
    FactureDetailScreen partly(screens(), "fac_2");
    settle();
    EXPECT_FALSE(partly.menuValues().contains("cancel"));
    // At 1280x800 the balance's status shows whole in the totals card.
    {
        auto* partStack = stackOf(new FactureDetailScreen(screens(), "fac_2"));
        QLabel* statut = nullptr;
        for (auto* l : partStack->findChildren<QLabel*>())
            if (l->text().startsWith(QString::fromUtf8("Verrouillé en attente"))) statut = l;
        ASSERT_NE(statut, nullptr);
        // The label's rectangle is translated into the stack's coordinates, so the bounds below
        // compare like with like however deeply it is nested.
        const QRect inWindow(statut->mapTo(partStack, QPoint(0, 0)), statut->size());
        EXPECT_GE(inWindow.left(), 0);
        EXPECT_LE(inWindow.right(), partStack->width()) << "not running out of the window";
        // A word-wrapped label needs more height as it gets narrower; one lower than
        // heightForWidth would cut off its last line.
        EXPECT_GE(statut->height(), statut->heightForWidth(statut->width())) << "every line of it shown";
        // The first word must fit on one line, otherwise it would be clipped sideways even with
        // enough height.
        EXPECT_LE(statut->fontMetrics().horizontalAdvance(QString::fromUtf8("Verrouillé")), statut->width());
    }
    // The duplicate entry answers with a message that ends in "à venir", here on the cancelled
    // invoice.
    sheet->handleMenuAction("duplicate");
    EXPECT_TRUE(messageText(stack).endsWith(QString::fromUtf8("à venir")));
}

// Four invoices, each showing one trait of a row: overdue, partly paid, linked to a third-party
// invoice, and third-party itself. The same list then checks the row menus, the filters and what a
// reload keeps.
TEST_F(FacturationScreensTest, ListRowsChipsMenuAndFiltersKeptAfterAReload) {
    AppConstants::setShowDecimals(false);
    const DateTime now = DateTime::now();
    // Due 12 days and one hour ago: the extra hour keeps it clear of the day boundary, and the row
    // must show "+12j".
    Facture late = facture("fac_late", "FAC-2026-00010", StatutFacture::validee, now.subtract(24h * 40),
                           now.subtract(24h * 12 + 1h));
    Facture part = facture("fac_part", "FAC-2026-00011", StatutFacture::partiellementPayee, now.subtract(24h * 2),
                           now.add(24h * 20), 10000, 4000);
    Facture marked = facture("fac_mark", "FAC-2026-00012", StatutFacture::brouillon, now.subtract(24h), now.add(24h * 30));
    // The sixth field holds the linked reference that factureReferenceCroisee reads; the row
    // repeats it as "Facture tiers liée".
    marked.notes = "TIERS_PAYANT|CNSS|80|8000|2000|TKT26000001-TP";
    service->updateFacture(marked);
    facture("fac_tp", "FAC-2026-00013-TP", StatutFacture::validee, now.subtract(24h * 3), now.add(24h * 30));

    // The cash-in service works on the same invoice service as the list, so the page opened by
    // "payment" can find fac_part.
    tresorerie::TresorerieService caisse(*service, *compta, {.facturation = fs.get()});
    auto services = screens();
    services.tresorerie = &caisse;
    auto* stack = stackOf(new FacturesListScreen(services));
    auto* list = top<FacturesListScreen>(stack);
    auto* sk = list->skeleton();
    ASSERT_EQ(sk->cardCount(), 4);
    EXPECT_EQ(textOf<QLabel>(list, "resultCount"), QString::fromUtf8("4 résultats"));
    // Rows are found by invoice id, so these checks do not depend on the list's sort order; -1
    // means the invoice is not shown.
    const auto rowOf = [&](const std::string& id) {
        for (int i = 0; i < int(list->visibleFactures().size()); ++i)
            if (list->visibleFactures()[std::size_t(i)].id == id) return i;
        return -1;
    };
    const QString lateText = sk->cardText(rowOf("fac_late"));
    EXPECT_TRUE(lateText.contains("Facture client")) << lateText.toStdString();
    EXPECT_TRUE(lateText.contains("+12j")) << lateText.toStdString();
    EXPECT_TRUE(sk->cardText(rowOf("fac_tp")).contains("Facture tiers payant"));
    EXPECT_TRUE(sk->cardText(rowOf("fac_mark")).contains(QString::fromUtf8("Facture tiers liée : TKT26000001-TP")));
    const QString partText = sk->cardText(rowOf("fac_part"));
    // 10000 less the 4000 already paid leaves 6000. The unpaid invoice shows no "Reste" at all, as
    // checked below.
    EXPECT_TRUE(partText.contains("Reste: " + ecranMontant(6000))) << partText.toStdString();
    EXPECT_TRUE(partText.contains(QString::fromUtf8("Solde verrouillé"))) << partText.toStdString();
    EXPECT_FALSE(lateText.contains("Reste: "));

    // Partly paid: "Enregistrer paiement", no "Annuler"; a draft cannot be cashed yet.
    QStringList values;
    for (const auto& a : sk->rowActions(rowOf("fac_part"))) values << a.value;
    // The order of the entries is compared too, since it is the order the menu shows them in.
    EXPECT_EQ(values, (QStringList{"view", "payment", "pdf", "send_email"}));
    sk->triggerRowAction(rowOf("fac_part"), "payment");
    settle();
    auto* encaissement = top<tresorerie::EncaissementScreen>(stack);
    ASSERT_TRUE(encaissement);
    ASSERT_TRUE(encaissement->selectedFacture());
    EXPECT_EQ(encaissement->selectedFacture()->id, "fac_part");
    stack->pop();
    settle();
    values.clear();
    for (const auto& a : sk->rowActions(rowOf("fac_mark"))) values << a.value;
    EXPECT_EQ(values, (QStringList{"view", "edit", "validate", "pdf", "send_email", "cancel"}));

    // Its entry cannot post (no client account): validated, and said so.
    for (const char* numero : {"411000", "411"})
        if (auto c = service->getCompteByNumero(numero)) service->deleteCompte(c->id);
    // Without this the service could still use an account it had looked up before the deletion,
    // and the entry would post after all.
    compta->clearCompteCache();
    whenDialog("validerDialog", [](QDialog* dlg) { clickIn(dlg, "confirmButton"); });
    sk->triggerRowAction(rowOf("fac_mark"), "validate");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8(kFactureValideeSansEcriture) + "Compte Clients introuvable");
    // The missing entry does not undo the validation: the status has changed although the message
    // is a warning.
    EXPECT_EQ(fs->getFactureById("fac_mark")->statut, StatutFacture::validee);

    sk->findChild<QPushButton*>("chip_validee")->click();
    sk->searchField()->setText("00013");
    // The chip and the search combine. Three invoices are validated by now, but only fac_tp has
    // 00013 in its number.
    ASSERT_EQ(list->visibleFactures().size(), 1u);
    EXPECT_TRUE(sk->isClearVisible());
    // Matches the chip but not the search: the reload must bring it into the full list of five
    // while the visible list stays at one.
    facture("fac_new", "FAC-2026-00014", StatutFacture::validee, now, now.add(24h * 30));
    bumpRefresh();
    EXPECT_EQ(list->factures().size(), 5u);
    ASSERT_EQ(list->visibleFactures().size(), 1u);
    EXPECT_EQ(list->visibleFactures()[0].id, "fac_tp");
    EXPECT_EQ(sk->selectedChip(), "validee");

    // The overdue figure acts as a filter and takes the place of the chip. The search text is then
    // cleared, as 00013 would hide fac_late, numbered 00010.
    sk->findChild<QPushButton*>("stat_enRetard")->click();
    sk->searchField()->clear();
    ASSERT_EQ(list->visibleFactures().size(), 1u);
    EXPECT_EQ(list->visibleFactures()[0].id, "fac_late");
    EXPECT_EQ(sk->selectedChip(), "");
    list->clearFilters();
    EXPECT_EQ(list->visibleFactures().size(), 5u);
    EXPECT_FALSE(sk->isClearVisible());
}

// A supplier's invoice is the shop's debt: its row and its sheet say so,
// never "Facture client".
TEST_F(FacturationScreensTest, ASupplierInvoiceIsLabelledAsTheSuppliersOnItsRowAndItsSheet) {
    // One supplier invoice made from a purchase and one client invoice share the list, so each
    // label is checked for presence on one row and absence on the other.
    const DateTime now = DateTime::now();
    // The invoice the purchase of goods makes for its supplier.
    expression_besoin::ExpressionBesoin achat{
        .id = "eb_1", .numero = "EB-2026-00001", .dateCreation = now,
        .lignes = {expression_besoin::LigneExpressionBesoin{
            .articleId = "art_1", .articleCode = "SAC", .articleNom = "Farine", .quantite = 1, .prixUnitaire = 26934}},
        .createdAt = now, .updatedAt = now, .fournisseurId = "four_1", .fournisseurNom = "Minoterie du Congo"};
    const Facture dette = fs->creerFactureDepuisAchat(achat);
    facture("fac_cli", "FAC-2026-00001", StatutFacture::validee, now, now.add(24h * 30));
    auto* stack = stackOf(new FacturesListScreen(screens()));
    auto* list = top<FacturesListScreen>(stack);
    ASSERT_EQ(list->skeleton()->cardCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Which row comes first is not assumed: the id tells the two apart, and both labels are
        // expected to follow it.
        const bool fournisseur = list->visibleFactures()[std::size_t(i)].id == dette.id;
        const QString texte = list->skeleton()->cardText(i);
        EXPECT_EQ(texte.contains("Facture fournisseur"), fournisseur) << texte.toStdString();
        EXPECT_EQ(texte.contains("Facture client"), !fournisseur) << texte.toStdString();
    }
    auto* sheetStack = stackOf(new FactureDetailScreen(screens(), dette.id));
    auto* sheet = top<FactureDetailScreen>(sheetStack);
    EXPECT_EQ(textOf<QLabel>(sheet, "natureBadge"), "Facture fournisseur");
}

// Dates placed just inside and just outside both ends of the period show that whole days are
// taken, the last one up to its final minute.
TEST_F(FacturationScreensTest, PeriodTenToTwelveMarchLeavesOutTheThirteenthAtMidnight) {
    facture("f10", "FAC-2026-00101", StatutFacture::validee, DateTime::local(2026, 3, 10), DateTime::local(2026, 4, 10));
    facture("f12", "FAC-2026-00102", StatutFacture::validee, DateTime::local(2026, 3, 12, 23, 59), DateTime::local(2026, 4, 12));
    facture("f13", "FAC-2026-00103", StatutFacture::validee, DateTime::local(2026, 3, 13), DateTime::local(2026, 4, 13));
    facture("f09", "FAC-2026-00104", StatutFacture::validee, DateTime::local(2026, 3, 9, 23, 59), DateTime::local(2026, 4, 9));
    FacturesListScreen list(screens());
    settle();
    // The answer replaces the user's choice in the picker. It is a static setting, so it is
    // cleared right after the press to keep it from answering in another test.
    DateRangePicker::setAnswerForTests([](DateRangePicker&) { return DateRange{QDate(2026, 3, 10), QDate(2026, 3, 12)}; });
    list.skeleton()->periodButton()->click();
    DateRangePicker::setAnswerForTests({});
    std::vector<std::string> ids;
    for (const auto& f : list.visibleFactures()) ids.push_back(f.id);
    // 12 March at 23:59 is in, 13 March at 00:00 and 9 March at 23:59 are out. The list shows the
    // most recent first.
    EXPECT_EQ(ids, (std::vector<std::string>{"f12", "f10"}));
    EXPECT_EQ(list.skeleton()->periodButton()->text(), "10/03 - 12/03");
}

// Article prices include VAT, whereas an invoice line holds the price before tax; the dialog makes
// the conversion with the article's own rate.
TEST_F(FacturationScreensTest, LineDialogTakesArticlePricesWithoutVatAndReadsCommaNumbers) {
    catalogue::Article a;
    a.id = "art_1";
    a.code = "SRV";
    a.nom = "Conseil";
    a.prixVente = 11925;
    a.tva = 19.25;
    catalogue::ArticleVariante v1{.id = "av1", .articleId = "art_1", .varianteId = "v_matin", .varianteNom = "Matin", .prixVente = 5962.5};
    catalogue::ArticleVariante v2{.id = "av2", .articleId = "art_1", .varianteId = "v_soir", .varianteNom = "Soir", .prixVente = 11925};
    a.variantes = {v1, v2};
    LigneFactureDialog d({a}, Taxe::taxesParDefaut(), 19.25);
    EXPECT_EQ(d.articleSuggestions("srv"), QStringList{"SRV - Conseil"});
    d.selectArticle(a);
    // 11925 / 1.1925 is 10000, the price before the 19.25 % tax.
    EXPECT_DOUBLE_EQ(d.prix(), 10000);
    EXPECT_EQ(d.findChild<QLineEdit*>("prixField")->text(), "10000");
    // With an article chosen, its price and VAT rate are locked against typing.
    EXPECT_FALSE(d.findChild<QLineEdit*>("prixField")->isEnabled());
    EXPECT_FALSE(d.findChild<QComboBox*>("tvaCombo")->isEnabled());
    d.setVarianteCochee("v_matin", true);
    // Ticking a variant switches to that variant's price: 5962.5 / 1.1925 is 5000.
    EXPECT_DOUBLE_EQ(d.prix(), 5000);
    d.setVarianteCochee("v_soir", true);
    d.findChild<QLineEdit*>("quantiteField")->setText("2,5");
    EXPECT_DOUBLE_EQ(d.quantite(), 2.5);
    d.ajouter();
    // Each ticked variant becomes its own line with its own price, while the quantity typed once
    // applies to both.
    ASSERT_EQ(d.lignes().size(), 2u);
    EXPECT_EQ(d.lignes()[0].description, "Conseil — Matin");
    EXPECT_EQ(d.lignes()[1].description, "Conseil — Soir");
    EXPECT_DOUBLE_EQ(d.lignes()[0].prixUnitaireHT, 5000);
    EXPECT_DOUBLE_EQ(d.lignes()[1].prixUnitaireHT, 10000);
    EXPECT_DOUBLE_EQ(d.lignes()[0].quantite, 2.5);
    // Lines added together share the id up to the last underscore; only the ending tells them
    // apart.
    EXPECT_EQ(d.lignes()[0].id.substr(0, d.lignes()[0].id.rfind('_')), d.lignes()[1].id.substr(0, d.lignes()[1].id.rfind('_')));

    // Free text: comma price, unreadable quantity, cleared article.
    LigneFactureDialog free({a}, Taxe::taxesParDefaut(), 19.25);
    free.findChild<QLineEdit*>("descriptionField")->setText("Transport");
    free.findChild<QLineEdit*>("prixField")->setText("1500,5");
    free.findChild<QLineEdit*>("quantiteField")->setText("abc");
    free.ajouter();
    ASSERT_EQ(free.lignes().size(), 1u);
    EXPECT_DOUBLE_EQ(free.lignes()[0].prixUnitaireHT, 1500.5);
    // Text that is no number counts as a quantity of 1 here, whereas an unreadable price is
    // refused in the next test.
    EXPECT_DOUBLE_EQ(free.lignes()[0].quantite, 1);
    EXPECT_FALSE(free.lignes()[0].articleId);
    EXPECT_EQ(free.lignes()[0].code, "");
    LigneFactureDialog empty({}, {}, 19.25);
    // Nothing was filled in, so adding must yield no line at all.
    empty.ajouter();
    EXPECT_TRUE(empty.lignes().empty());
}

// Each row of the table is typed into a new dialog. A refused value must leave the dialog open,
// add no line, and show exactly one reason, under the field at fault.
TEST_F(FacturationScreensTest, LineDialogRefusesImpossibleValuesBesideTheirField) {
    struct Cas {
        QString description, quantite, prix, remise;
        const char* champ;  // the field whose reason shows; none: the line is added
        QString raison;
    };
    // Limits covered: the quantity must be above 0, the price a number of 0 or more, the
    // percentage from 0 to 100 inclusive. The last row sits on two of these limits at once and is
    // accepted.
    const std::vector<Cas> cas{
        {"Conseil", "-3", "795", "0", "quantiteField", "La quantité doit être supérieure à 0."},
        {"Conseil", "0", "795", "0", "quantiteField", "La quantité doit être supérieure à 0."},
        {"Conseil", "1", "abc", "0", "prixField", "Saisissez un prix en chiffres."},
        {"Conseil", "1", "", "0", "prixField", "Saisissez un prix en chiffres."},
        {"Conseil", "1", "-5", "0", "prixField", "Le prix ne peut pas être négatif."},
        {"Conseil", "1", "795", "150", "remiseField", "La remise doit être comprise entre 0 et 100 %."},
        {"Conseil", "1", "795", "-1", "remiseField", "La remise doit être comprise entre 0 et 100 %."},
        {"", "1", "795", "0", "descriptionField", "Saisissez une description : la ligne n'est pas ajoutée sans elle."},
        {"Conseil", "2", "0", "100", nullptr, {}},  // a free line at 0, fully discounted
    };
    for (const auto& c : cas) {
        SCOPED_TRACE((c.description + "|" + c.quantite + "|" + c.prix + "|" + c.remise).toStdString());
        LigneFactureDialog d({}, Taxe::taxesParDefaut(), 19.25);
        // Needed for the checks below: isVisible is false for any child of a dialog that was never
        // shown.
        d.show();
        d.findChild<QLineEdit*>("descriptionField")->setText(c.description);
        d.findChild<QLineEdit*>("quantiteField")->setText(c.quantite);
        d.findChild<QLineEdit*>("prixField")->setText(c.prix);
        d.findChild<QLineEdit*>("remiseField")->setText(c.remise);
        d.findChild<QPushButton*>("addButton")->click();
        QStringList raisons;
        // All reason labels are gathered, not just the expected one, so a second reason showing
        // elsewhere makes the comparison fail.
        for (auto* l : d.findChildren<QLabel*>())
            if (l->objectName().endsWith("FieldErreur") && l->isVisible()) raisons << l->objectName() + ": " + l->text();
        if (!c.champ) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.lignes().size(), 1u);
            EXPECT_TRUE(raisons.isEmpty()) << raisons.join("; ").toStdString();
            continue;
        }
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(d.lignes().empty());
        EXPECT_EQ(raisons, QStringList{QString(c.champ) + "Erreur: " + c.raison});
    }
    // Typing again in the field clears its reason.
    LigneFactureDialog d({}, Taxe::taxesParDefaut(), 19.25);
    d.show();
    d.findChild<QLineEdit*>("descriptionField")->setText("Conseil");
    d.findChild<QLineEdit*>("quantiteField")->setText("-3");
    d.findChild<QPushButton*>("addButton")->click();
    auto* raison = d.findChild<QLabel*>("quantiteFieldErreur");
    ASSERT_TRUE(raison && raison->isVisible());
    // The field now reads "-31", still an impossible quantity: the reason goes away because of the
    // typing, not because the value became valid.
    QTest::keyClicks(d.findChild<QLineEdit*>("quantiteField"), "1");
    EXPECT_FALSE(raison->isVisible());
}

// One form goes through every refusal in turn, with nothing stored after each, and is then saved
// to show that the refusals left it usable.
TEST_F(FacturationScreensTest, AGlobalDiscountAboveTheAmountIsRefusedAndNothingStored) {
    client("cli_1", "Boulangerie Mami");
    auto* stack = stackOf(new FactureFormScreen(screens(), {}));
    auto* form = top<FactureFormScreen>(stack);
    form->selectClient(form->clients().front());
    // 2 x 1000 gives the subtotal of 2000 that an amount discount may not exceed.
    form->addLignes({LigneFacture{.id = "lf_1", .description = "Conseil", .quantite = 2, .prixUnitaireHT = 1000}});
    auto* champ = form->findChild<QLineEdit*>("remiseGlobaleField");
    auto* raison = form->findChild<QLabel*>("remiseGlobaleFieldErreur");
    ASSERT_NE(raison, nullptr);
    struct Cas {
        const char* type;  // the toggle pressed
        QString remise;
        QString raison;
    };
    for (const Cas& c : std::vector<Cas>{
             {"remisePourcentage", "150", "La remise doit être comprise entre 0 et 100 %."},
             {"remisePourcentage", "-5", "La remise doit être comprise entre 0 et 100 %."},
             {"remiseMontant", "2500", "La remise ne peut pas dépasser le sous-total (" +
                                           QString::fromStdString(AppConstants::formatCurrency(2000)) + ")."},
             {"remiseMontant", "-1", "La remise ne peut pas être négative."}}) {
        // Names the failing pair in the output, since all cases share the same assertions.
        SCOPED_TRACE((c.remise + " " + c.type).toStdString());
        form->findChild<QPushButton*>(c.type)->click();
        champ->setText(c.remise);
        form->save();
        settle();
        EXPECT_TRUE(raison->isVisible());
        // The four texts differ by kind of discount, so a reason left over from the previous kind
        // would be caught here.
        EXPECT_EQ(raison->text(), c.raison);
        EXPECT_TRUE(fs->getFactures().empty());
    }
    // "abc" reads as no discount, as the form reads it while typing: stored.
    form->findChild<QPushButton*>("remisePourcentage")->click();
    // Unlike the line dialog's price, unreadable text is not an error in this field.
    champ->setText("abc");
    form->save();
    settle();
    ASSERT_EQ(fs->getFactures().size(), 1u);
    EXPECT_DOUBLE_EQ(fs->getFactures()[0].remiseGlobale, 0);
    // No discount applies: 2000 plus 19.25 % VAT is 2385.
    EXPECT_DOUBLE_EQ(fs->getFactures()[0].totalTTC(), 2385);
}

// Opening an invoice must not alter what it already holds, even values the form would not offer
// for a new one, and a refresh must not wipe what is being typed.
TEST_F(FacturationScreensTest, EditKeepsAnInactiveClientAndTheTermAndARefreshKeepsTypedText) {
    // The active client is there as the wrong choice: a form that listed active clients only might
    // fall back on it.
    client("cli_1", "Boulangerie Mami", false);
    client("cli_0", "Atelier Zoe");
    const DateTime now = DateTime::now();
    Facture f = facture("fac_e", "FAC-2026-00050", StatutFacture::brouillon, now, now.add(24h * 30));
    f.lignes[0].remise = 10;
    // The type decides how the 10 is read: as money here, where the same number without it would
    // show as "10,0%".
    f.lignes[0].remiseType = "montant";
    service->updateFacture(f);
    auto* stack = stackOf(new FactureFormScreen(screens(), {.factureId = "fac_e"}));
    auto* form = top<FactureFormScreen>(stack);
    ASSERT_TRUE(form->selectedClient());
    EXPECT_EQ(form->selectedClient()->id, "cli_1");
    // The invoice has no payment term. The form must leave it unset, as a default chosen here
    // would be written by the save below.
    EXPECT_FALSE(form->selectedCondition());
    EXPECT_EQ(cell(form, 0, 3), ecranMontant(10));  // an amount discount reads as money

    form->findChild<QPlainTextEdit*>("notesField")->setPlainText("Livraison mardi");
    form->findChild<QLineEdit*>("remiseGlobaleField")->setText("5");
    // Plays a change of data while the form has unsaved input.
    bumpRefresh();
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("notesField")->toPlainText(), "Livraison mardi");
    EXPECT_EQ(form->findChild<QLineEdit*>("remiseGlobaleField")->text(), "5");
    EXPECT_EQ(form->selectedClient()->id, "cli_1");

    form->save();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture modifiée"));
    const auto stored = *fs->getFactureById("fac_e");
    EXPECT_EQ(stored.clientId, "cli_1");
    // Saving keeps the missing term missing, just as it keeps the inactive client.
    EXPECT_FALSE(stored.conditionPaiementId);
    EXPECT_EQ(stored.notes, "Livraison mardi");
    EXPECT_DOUBLE_EQ(stored.remiseGlobale, 5);
}

// Three saves meet a change made elsewhere while the form was open: on another field, on the same
// field, and on the invoice's status. They end in a merge, a refusal that a second press
// overrides, and a firm refusal.
TEST_F(FacturationScreensTest, AnEditKeepsADiscountChangedMeanwhileRefusesNotesChangedOnBothSidesAndAValidatedInvoice) {
    client("cli_1", "Boulangerie Mami");
    const DateTime now = DateTime::now();
    facture("fac_c", "FAC-2026-00060", StatutFacture::brouillon, now, now.add(24h * 30));
    // Another machine's save of the same invoice: a patch of its own.
    auto ailleurs = [this](const std::function<void(Facture&)>& change) {
        // The stored invoice is read again at each call, so the change is made against its current
        // state and not against what the form loaded.
        const auto base = *fs->getFactureById("fac_c");
        auto f = base;
        change(f);
        RecordPatchSession autre;
        fs->modifierFacture(base, f, autre);
    };
    auto notes = [](FactureFormScreen* form, const char* t) {
        form->findChild<QPlainTextEdit*>("notesField")->setPlainText(QString::fromUtf8(t));
    };

    auto* stack = stackOf(new FactureFormScreen(screens(), {.factureId = "fac_c"}));
    auto* form = top<FactureFormScreen>(stack);
    // Must come after the form has loaded, so that the form still holds the old discount when it
    // saves.
    ailleurs([](Facture& f) { f.remiseGlobale = 5; });
    notes(form, "Livraison mardi");
    form->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture modifiée"));
    auto stored = *fs->getFactureById("fac_c");
    EXPECT_EQ(stored.notes, "Livraison mardi");
    EXPECT_DOUBLE_EQ(stored.remiseGlobale, 5) << "a field the form did not change stays as stored";

    // The notes changed elsewhere and in the form: refused with the stored value,
    // nothing written; a second press puts the form's notes over them.
    stack->push(new FactureFormScreen(screens(), {.factureId = "fac_c"}));
    // Lets the new form load before the notes change behind it; loaded later, it would see the new
    // value and there would be no conflict.
    settle();
    form = top<FactureFormScreen>(stack);
    ailleurs([](Facture& f) { f.notes = "Autre poste"; });
    notes(form, "Ma saisie");
    form->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_TRUE(messageText(stack).contains(
        QString::fromUtf8("Ce champ a été modifié entre-temps (Notes : Autre poste). Enregistrer à nouveau remplace "
                          "cette valeur par la vôtre.")))
        << messageText(stack).toStdString();
    EXPECT_EQ(top<FactureFormScreen>(stack), form) << "the form stays open";
    // The refusal wrote nothing: the other machine's notes are still the stored ones.
    EXPECT_EQ(fs->getFactureById("fac_c")->notes, "Autre poste");
    form->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture modifiée"));
    stored = *fs->getFactureById("fac_c");
    EXPECT_EQ(stored.notes, "Ma saisie");
    // Overriding the notes replaces that one field; the discount set elsewhere at the start is
    // still in place.
    EXPECT_DOUBLE_EQ(stored.remiseGlobale, 5);

    // Validated and partly paid elsewhere while open: the form may no longer edit it.
    stack->push(new FactureFormScreen(screens(), {.factureId = "fac_c"}));
    settle();
    form = top<FactureFormScreen>(stack);
    // From here the invoice is no longer a draft, so the save is refused for its status, although
    // the notes were not changed elsewhere this time.
    fs->validerFacture("fac_c", caissier.id, caissier.fullName());
    encaisser("fac_c", 4000);
    notes(form, "Trop tard");
    form->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_TRUE(messageText(stack).contains("n'est plus un brouillon")) << messageText(stack).toStdString();
    stored = *fs->getFactureById("fac_c");
    EXPECT_EQ(stored.statut, StatutFacture::partiellementPayee);
    // Status, payment and notes are all checked, as saving the form's older copy would have reset
    // the first two.
    EXPECT_DOUBLE_EQ(stored.montantRegle, 4000);
    EXPECT_EQ(stored.notes, "Ma saisie");
}

// An id that matches no invoice still opens the form under the editing title, but saving creates
// an invoice, and the message says so.
TEST_F(FacturationScreensTest, UnknownIdCreatesAndSaysCreated) {
    client("cli_1", "Boulangerie Mami");
    // An empty page lies under the form, so the stack still has something to show, and a place for
    // the message, once the form closes.
    auto* stack = stackOf(new QWidget);
    auto* form = new FactureFormScreen(screens(), {.factureId = "fac_nope"});
    stack->push(form);
    settle();
    EXPECT_EQ(textOf<QLabel>(form, "title"), "Modifier la facture");
    form->selectClient(form->clients().front());
    form->addLignes({LigneFacture{.id = "lf_1", .description = "Conseil", .quantite = 1, .prixUnitaireHT = 100}});
    form->save();
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Facture créée"));
    ASSERT_EQ(fs->getFactures().size(), 1u);
    // The invoice gets an id of its own; the unknown one is not reused.
    EXPECT_NE(fs->getFactures()[0].id, "fac_nope");
}

// One overdue invoice and seven coming dues feed the hub's figures, then the same hub is used to
// check the loading state and a page opened by name.
TEST_F(FacturationScreensTest, HubOverdueBucketsAndFiveUpcomingDues) {
    const DateTime now = DateTime::now();
    facture("fac_late", "FAC-2026-00020", StatutFacture::validee, now.subtract(24h * 40), now.subtract(24h * 12 + 1h));
    // Seven dues, two more than the hub shows. The extra hour keeps the first one over a full day
    // away when its badge is worked out a moment later, hence "1j".
    for (int i = 0; i < 7; ++i)
        service->addEcheance(Echeance{.id = "ech_" + std::to_string(i), .factureId = "fac_x", .factureNumero = "FAC-2026-0003" + std::to_string(i),
                                      .clientNom = "Atelier Zoe", .numeroEcheance = 1, .totalEcheances = 1,
                                      .dateEcheance = now.add(24h * (i + 1) + 1h), .montantPrevu = 1000});
    auto* stack = stackOf(new FacturationScreen(screens()));
    auto* hub = top<FacturationScreen>(stack);
    EXPECT_FALSE(hub->isLoading());
    ASSERT_EQ(hub->enRetard().size(), 1u);
    EXPECT_NE(hub->findChild<QWidget*>("facturesEnRetard"), nullptr);
    EXPECT_EQ(hub->findChild<QLabel*>("retardBadge")->text(), "+12j");
    // The only unpaid invoice is 12 days late, so the 0-30 day bucket holds the whole balance and
    // the not-yet-due share is zero.
    EXPECT_EQ(textOf<QLabel>(hub, "balanceShare_0-30"), "100,0%");
    EXPECT_EQ(textOf<QLabel>(hub, "balanceShare_nonEchu"), "0,0%");
    EXPECT_EQ(hub->echeances().size(), 5u);
    // The limit of five applies to the loaded data and to the rows drawn alike.
    EXPECT_EQ(hub->findChildren<QLabel*>("echeanceNumero").size(), 5);
    EXPECT_EQ(hub->findChildren<QLabel*>("echeanceBadge").front()->text(), "1j");
    // Every load blanks the page behind the spinner, a silent one too.
    refresh.set(refresh.value() + 1);
    // Read before settle on purpose: once the load has finished, the state would already be false
    // again.
    EXPECT_TRUE(hub->isLoading());
    settle();
    EXPECT_FALSE(hub->isLoading());
    // The hub's lists are found by name once the invoicing screens are registered.
    ModuleScreenRegistry registry;
    // Registering the screens replaces the process-wide opener, so the current one is kept and put
    // back for the tests that follow.
    const auto opener = devis::factureOpener();
    registerFacturationScreens(registry);
    devis::setFactureOpener(opener);
    hub->openModule("Avoirs");
    settle();
    EXPECT_NE(top<AvoirsListScreen>(stack), nullptr);
}

// The signed-in user is given no permission and is not an administrator, so hasFacturationRight
// refuses every feature.
TEST_F(FacturationScreensTest, HubCardsFollowTheRights) {
    users->setCurrentUser(users::User{.id = "u_v", .username = "vendeur", .firstName = "Paul", .lastName = "N"});
    FacturationScreen hub(screens());
    settle();
    // Missing rights show in two ways: the card for a new invoice is left out, while the quotes
    // card stays visible but disabled.
    EXPECT_EQ(hub.findChild<QPushButton*>("nav_nouvelle"), nullptr);
    ASSERT_NE(hub.findChild<QPushButton*>("nav_devis"), nullptr);
    EXPECT_FALSE(hub.findChild<QPushButton*>("nav_devis")->isEnabled());
    EXPECT_EQ(textOf<QLabel>(&hub, "recentesEmpty"), "Aucune facture");
    // With no invoice stored, the aged balance and overdue sections are left out, whereas the
    // recent invoices keep their place with a text.
    EXPECT_EQ(hub.findChild<QWidget*>("balanceAgee"), nullptr);
    EXPECT_EQ(hub.findChild<QWidget*>("facturesEnRetard"), nullptr);
}

// Goes through the life of a comment thread on one sheet: shortened list, deletion rights,
// sending, text shown as typed, and failure on a client machine.
TEST_F(FacturationScreensTest, CommentThread) {
    const DateTime now = DateTime::now();
    facture("fac_c", "FAC-2026-00060", StatutFacture::validee, now, now.add(24h * 30));
    const auto add = [&](const std::string& id, const std::string& user, const std::string& name, int minutes) {
        service->addCommentaire(Commentaire{.id = id, .targetId = "fac_c", .targetType = "facture", .userId = user,
                                            .userName = name, .content = "Note " + id, .createdAt = now.subtract(std::chrono::minutes(minutes))});
    };
    add("c1", caissier.id, caissier.fullName(), 30);
    add("c2", "u_other", "Jean Paul Mbemba", 20);
    add("c3", caissier.id, caissier.fullName(), 10);
    auto* stack = stackOf(new FactureDetailScreen(screens(), "fac_c"));
    auto* thread = top<FactureDetailScreen>(stack)->commentaires();
    // The newest come first and only two show at the start; the third, from 30 minutes ago, is
    // what the "(1)" on the button counts.
    EXPECT_EQ(thread->shownTexts(), (QStringList{"Note c3", "Note c2"}));
    EXPECT_EQ(thread->findChild<QPushButton*>("commentairesToggle")->text(), "Voir plus (1)");
    thread->findChild<QPushButton*>("commentairesToggle")->click();
    EXPECT_EQ(thread->shownTexts().size(), 3);
    EXPECT_EQ(thread->findChild<QPushButton*>("commentairesToggle")->text(), "Voir moins");
    // The first letters of the first two words only, so the third name is ignored; an empty name
    // gives a question mark.
    EXPECT_EQ(CommentaireThread::initiales("Jean Paul Mbemba"), "JP");
    EXPECT_EQ(CommentaireThread::initiales(""), "?");
    // Only the author's own comments carry the delete control.
    EXPECT_NE(thread->findChild<QPushButton*>("deleteCommentaire_c3"), nullptr);
    EXPECT_EQ(thread->findChild<QPushButton*>("deleteCommentaire_c2"), nullptr);
    whenDialog("supprimerCommentaireDialog", [](QDialog* dlg) { clickIn(dlg, "confirmButton"); });
    // Called directly because this comment has no delete button: the refusal must hold even when
    // the request gets past the display.
    thread->deleteCommentaire("c2");
    settle();
    EXPECT_TRUE(messageText(stack).startsWith("Erreur: ")) << messageText(stack).toStdString();
    EXPECT_EQ(service->getCommentaires("fac_c", "facture").size(), 3u);

    // Blank text is ignored without an error. The next text is trimmed at both ends before it is
    // stored.
    thread->field()->setPlainText("  \n ");
    thread->findChild<QPushButton*>("sendCommentaire")->click();
    EXPECT_EQ(service->getCommentaires("fac_c", "facture").size(), 3u);
    thread->field()->setPlainText("  Relancer vendredi ");
    thread->findChild<QPushButton*>("sendCommentaire")->click();
    settle();
    ASSERT_EQ(service->getCommentaires("fac_c", "facture").size(), 4u);
    EXPECT_EQ(thread->commentaires().front().content, "Relancer vendredi");
    EXPECT_TRUE(thread->field()->toPlainText().isEmpty());

    // Markup in a comment or a name is shown as typed, never drawn; the
    // screens' words and date format are theirs.
    add("c5", "u_other", "<b>Eve</b>", 1);
    thread->loadCommentaires();
    settle();
    thread->setPublishText("Publier");
    thread->setDateFormat(QString::fromUtf8("dd/MM/yy · HH:mm"));
    service->addCommentaire(Commentaire{.id = "c6", .targetId = "fac_c", .targetType = "facture", .userId = "u_other",
                                        .userName = "Eve", .content = "<i>x</i> & <img src=y>",
                                        .createdAt = DateTime::local(2026, 3, 4, 9, 5)});
    thread->loadCommentaires();
    settle();
    QStringList auteurs, dates;
    for (auto* l : thread->findChildren<QLabel*>("commentaireAuteur")) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        auteurs << l->text();
    }
    for (auto* l : thread->findChildren<QLabel*>("commentaireText")) EXPECT_EQ(l->textFormat(), Qt::PlainText);
    for (auto* l : thread->findChildren<QLabel*>("commentaireDate")) dates << l->text();
    // The tags come back as literal characters, and the plain text format checked above keeps the
    // labels from interpreting them.
    EXPECT_TRUE(auteurs.contains("<b>Eve</b>"));
    EXPECT_TRUE(thread->shownTexts().contains("<i>x</i> & <img src=y>"));
    // 4 March 2026 at 09:05, written with the two-digit year and the separator set just before.
    EXPECT_TRUE(dates.contains(QString::fromUtf8("04/03/26 · 09:05"))) << dates.join("|").toStdString();
    EXPECT_EQ(thread->findChild<QPushButton*>("sendCommentaire")->text(), "Publier");
    // Removes the two extra comments, which brings the thread back to the four that the last check
    // counts.
    service->deleteCommentaire("c5");
    service->deleteCommentaire("c6");
    thread->loadCommentaires();
    settle();

    // A client machine keeps no comment: the error shows and nothing is listed.
    becomeClient();
    thread->field()->setPlainText("Perdu");
    thread->findChild<QPushButton*>("sendCommentaire")->click();
    settle();
    EXPECT_TRUE(messageText(stack).startsWith("Erreur: ")) << messageText(stack).toStdString();
    // Still the four from before: the failed comment was not added, and its text stays in the
    // field so that it can be sent again.
    EXPECT_EQ(thread->commentaires().size(), 4u);
    EXPECT_EQ(thread->field()->toPlainText(), "Perdu");
}

// The share sheet's stand-in: keeps the names it was handed.
class RecordingShareSinkStandIn : public pdf::ShareSink {
public:
    // Returning true reports the share as done, so the caller follows its success path.
    bool share(QWidget*, const std::string& bytes, const std::string& fileName) override {
        shared.emplace_back(fileName, bytes);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> shared;
};

// Checks which outlet each action uses: the list's e-mail entry shares the PDF file, its "pdf"
// entry prints, and the sheet's e-mail button goes to the hook.
TEST_F(FacturationScreensTest, DocumentActionsGoThroughTheConnectedGeneratorPrinterAndShareSheet) {
    const DateTime now = DateTime::now();
    facture("fac_p", "FAC-2026-00070", StatutFacture::validee, now, now.add(24h * 30));
    tavrin::testing::ScopedRecordingPrinting printing;
    printing->printers = {PrinterDescription{.name = "Caisse-A4", .isDefault = true}};
    auto sink = std::make_shared<RecordingShareSinkStandIn>();
    pdf::setShareSink(sink);
    std::vector<std::string> mailed;
    // The bytes contain the invoice number, so a later comparison shows which invoice was
    // generated. mailed is captured by reference, so this hook must be replaced before the test
    // ends.
    setFacturePdfHooks({.generateInvoicePdf = [](const Facture& f) { return "%PDF-1.4 " + f.numero; },
                        .envoyerFactureParEmail = [&mailed](QWidget*, const Facture& f) { mailed.push_back(f.id); }});
    auto* stack = stackOf(new FacturesListScreen(screens()));
    auto* list = top<FacturesListScreen>(stack);
    list->skeleton()->triggerRowAction(0, "send_email");
    ASSERT_EQ(sink->shared.size(), 1u);
    // The file name is built from the invoice number, with the extension added.
    EXPECT_EQ(sink->shared[0].first, "facture-FAC-2026-00070.pdf");
    EXPECT_TRUE(mailed.empty());  // the list only shares the document
    list->skeleton()->triggerRowAction(0, "pdf");
    ASSERT_EQ(printing->jobs.size(), 1u);
    // The printer received the generator's bytes unchanged.
    EXPECT_EQ(printing->jobs[0].pdfBytes, "%PDF-1.4 FAC-2026-00070");

    FactureDetailScreen sheet(screens(), "fac_p");
    settle();
    sheet.findChild<QPushButton*>("envoyerEmailButton")->click();
    EXPECT_EQ(mailed, std::vector<std::string>{"fac_p"});

    // The generator now throws. Both actions must report its reason, each in its own words, and
    // the e-mail hook is emptied by the same call.
    setFacturePdfHooks({.generateInvoicePdf = [](const Facture&) -> std::string { throw std::runtime_error("police absente"); }});
    list->skeleton()->triggerRowAction(0, "pdf");
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Erreur lors de la génération du PDF: police absente"));
    list->skeleton()->triggerRowAction(0, "send_email");
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Erreur lors du partage du PDF: police absente"));
    // Empty hooks bring back the module's own PDF service and e-mail dialog for the tests that run
    // next.
    setFacturePdfHooks({});
    pdf::setShareSink({});
}

}  // namespace
}  // namespace tavrin::facturation::testing
