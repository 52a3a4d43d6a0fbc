/*
 * Drives the quote form and the quote sheet as a user would, finding widgets by object name, then
 * checks the message bar and what the services stored. Screens are opened through the fixture;
 * several cases first store a quote with stocker(), and some change it while a screen has it open.
 * Saves and status changes need settle() after the click before their result is read. Answers to a
 * blocking dialog are queued with whenDialog() before the action that opens it. The last case adds
 * a mail API on loopback, with preferences and a data folder of its own.
 */
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "core/database/record_patch.h"
#include "core/services/journal_operation_service.h"
#include "fake_mail_api.h"
#include "features/facturation/widgets/envoi_email_dialog.h"
#include "features/fournisseurs/services/email_service.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences.h"
#include "core/widgets/message_bar.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/services/devis_service.h"
#include "features/devis/screens/devis_screens_test_fixture.h"

namespace tavrin::testing {
namespace {

using devis::DevisDetailScreen;

// Follows one quote through its life: created, sent, accepted, converted, deleted. Each stage
// works on what the previous one stored, so an early failure usually explains the later ones.
TEST_F(DevisScreensTest, AQuoteFromTheFormToItsInvoiceAndItsDeletion) {
    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    EXPECT_EQ(textOf<QLabel>(form.get(), "title"), "Nouveau devis");
    type(form->findChild<QLineEdit*>("clientSearch"), "c001");
    auto* proposals = form->findChild<QListView*>("clientProposals");
    ASSERT_EQ(proposals->model()->rowCount(), 1);
    // Typing only fills the list of proposals; the click on a row selects the client, and it is
    // emitted here directly on the single match.
    emit proposals->clicked(proposals->model()->index(0, 0));
    EXPECT_EQ(textOf<QLabel>(form.get(), "clientName"), qtext("Awa Traoré"));
    EXPECT_EQ(textOf<QLabel>(form.get(), "clientPhone"), "069990000");  // the second number, the first being absent
    EXPECT_EQ(textOf<QLabel>(form.get(), "clientBadge"), "A");

    addLigne(*form, "pose", {}, "1", {}, "0");
    // 11 925 / 1.1925 = 10 000: the line is priced without VAT although the article's price
    // includes it.
    EXPECT_EQ(lastPrix, "10000.00");  // 11 925 VAT included at 19.25 %
    ASSERT_EQ(form->lignes().size(), 1u);
    const LigneDevis& l = form->lignes()[0];
    // rfind from position 0 can match only at the start, so this is a prefix check; the generated
    // rest of the id is left open.
    EXPECT_EQ(l.id.rfind("ligne_", 0), 0u);
    EXPECT_EQ(l.remiseType, "pourcentage");
    EXPECT_EQ(l.articleId, "art_pose");
    EXPECT_DOUBLE_EQ(l.tauxTva, 19.25);
    type(form->findChild<QLineEdit*>("dureeField"), "30");
    // Thirty days from 17 December: 14 to the end of the month, then 16 into January, so the year
    // changes as well.
    EXPECT_EQ(textOf<QLabel>(form.get(), "dateValidite"), "16/01/2027");
    shot(form.get(), "devis_form");

    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(bar(form.get()), qtext("Devis créé avec succès"));
    const auto stored = ds->getDevis();
    ASSERT_EQ(stored.size(), 1u);
    const Devis d = stored[0];
    EXPECT_EQ(d.numero, "DEV-2026-00001");
    EXPECT_EQ(std::count(d.id.begin(), d.id.end(), '_'), 2) << d.id;  // "dev_<ms>_<random>"
    EXPECT_EQ(d.clientId, "cli_awa");
    EXPECT_EQ(d.clientTelephone, "069990000");
    EXPECT_EQ(d.statut, StatutDevis::brouillon);
    // After the save the store holds one invoice record numbered "PRO-"; the "FAC-" number is
    // expected only from the conversion further down.
    auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_EQ(factures[0].numero.rfind("PRO-", 0), 0u);

    auto sheet = open<DevisDetailScreen>(d.id);
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "title"), "DEV-2026-00001");
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "statutChip"), "Brouillon");
    // Editing is offered on a draft and withdrawn once the quote is sent, as the same check after
    // the send shows.
    EXPECT_TRUE(shown(sheet.get(), "modifierButton"));
    sheet->findChild<QPushButton*>("envoyerButton")->click();
    settle();
    EXPECT_EQ(bar(sheet.get()), qtext("Devis marqué comme envoyé"));
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "expiryBox"), "Valable encore 30 jour(s)");
    EXPECT_FALSE(shown(sheet.get(), "modifierButton"));
    sheet->findChild<QPushButton*>("accepterButton")->click();
    settle();
    EXPECT_EQ(bar(sheet.get()), qtext("Devis marqué comme accepté"));
    // The answer is queued before the click, because a dialog run with exec() holds the click
    // until it is closed.
    whenDialog("convertirDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    sheet->findChild<QPushButton*>("convertirButton")->click();
    settle();
    // Read again from the store: d is a copy taken before the quote was sent, with neither the new
    // status nor the invoice id.
    const auto converti = *ds->getDevisById(d.id);
    // Ends the test here if no invoice is linked, since the next line dereferences the id.
    ASSERT_TRUE(converti.factureId);
    const auto facture = *fs->getFactureById(*converti.factureId);
    EXPECT_EQ(bar(sheet.get()), "Facture " + QString::fromStdString(facture.numero) + qtext(" créée avec succès"));
    EXPECT_EQ(facture.numero.rfind("FAC-2026-", 0), 0u);
    EXPECT_EQ(facture.statut, facturation::StatutFacture::brouillon);
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "conversionTitle"), "Devis converti en facture");
    EXPECT_TRUE(shown(sheet.get(), "voirFactureButton"));
    shot(sheet.get(), "devis_detail");

    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    bool closed = false;
    QObject::connect(sheet.get(), &DevisDetailScreen::closed, [&] { closed = true; });
    // Enters by the menu's key without opening the menu itself; the confirmation is answered by
    // the handler queued above.
    sheet->handleMenuAction("delete");
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(bar(sheet.get()), qtext("Devis supprimé"));
    EXPECT_FALSE(ds->getDevisById(d.id));
    // The counterpart of the refused deletion in the next test, where the same count has to be
    // zero.
    EXPECT_EQ(journalEntries(), 1u);
}

TEST_F(DevisScreensTest, AnExpiredSentQuoteIsAcceptedButNeverConverted) {
    const DateTime now = DateTime::now();
    std::vector<LigneDevis> lignes = {
        {.id = "l1", .description = "Remise en montant", .quantite = 2, .prixUnitaireHT = 1000, .remise = 150, .remiseType = "montant"},
        {.id = "l2", .description = "Type inconnu", .quantite = 1, .prixUnitaireHT = 1000, .remise = 10, .remiseType = "autre"}};
    // Two hours past its validity: already expired, yet by less than a whole day, hence the "0
    // jour(s)" expected below.
    const Devis d = stocker("dev_exp", StatutDevis::envoye, now - 2h, lignes);
    auto sheet = open<DevisDetailScreen>(d.id);
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "expireChip"), qtext("EXPIRÉ"));
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "expiryBox"), qtext("Expiré depuis 0 jour(s)"));
    // The discount column: an amount only for "montant", a percentage for any other kind.
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "cell_0_3"), devis::devisMoney(150));
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "cell_1_3"), "10,0%");
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "cell_0_1"), "2,0");
    // Expiry does not block acceptance, only the conversion after it: the status moves on, but the
    // convert button stays hidden.
    sheet->findChild<QPushButton*>("accepterButton")->click();
    settle();
    EXPECT_EQ(sheet->devis()->statut, StatutDevis::accepte);
    EXPECT_FALSE(shown(sheet.get(), "convertirButton"));
    EXPECT_EQ(sheet->menuKeys(), (std::vector<std::string>{"delete"}));
    whenDialog("convertirDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    // The button is hidden, so the method is called directly to reach the refusal behind it; the
    // stored status must remain accepted.
    sheet->convertirEnFacture();
    settle();
    EXPECT_EQ(bar(sheet.get()), qtext("Erreur: Le devis ne peut pas être converti (doit être accepté et non expiré)"));
    EXPECT_EQ(ds->getDevisById(d.id)->statut, StatutDevis::accepte);

    // A refused deletion (the rights changed since the sheet opened) leaves no journal line.
    users->setCurrentUser(users::User{.id = "u2", .username = "moussa", .firstName = "Moussa", .lastName = "Kane"});
    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    sheet->confirmDelete();
    settle();
    // The sheet was opened under another user, so this refusal has to come from a check made when
    // the deletion is pressed, not when the sheet was loaded.
    EXPECT_EQ(bar(sheet.get()), qtext("Erreur: Vous n'avez pas la permission d'effectuer cette action"));
    EXPECT_TRUE(ds->getDevisById(d.id));
    EXPECT_EQ(journalEntries(), 0u);
}

TEST_F(DevisScreensTest, RefusalNeedsAReasonAndDuplicationIsNotYetOffered) {
    // The extra hour keeps five whole days left while the test runs; with exactly five days, the
    // moments spent before the sheet opens would bring the count down to 4.
    const Devis d = stocker("dev_ref", StatutDevis::envoye, DateTime::now() + 24h * 5 + 1h,
                            {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    auto sheet = open<DevisDetailScreen>(d.id);
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "expiryBox"), "Valable encore 5 jour(s)");
    // A sent quote still within its validity can be accepted or refused from the menu; the
    // expired, accepted one in the previous test keeps only "delete".
    EXPECT_EQ(sheet->menuKeys(), (std::vector<std::string>{"accept", "refuse", "delete"}));
    whenDialog("refuserDevisDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    sheet->findChild<QPushButton*>("refuserButton")->click();
    EXPECT_EQ(ds->getDevisById(d.id)->statut, StatutDevis::envoye);  // an empty reason does nothing
    whenDialog("refuserDevisDialog", [](QDialog* dlg) {
        dlg->findChild<QPlainTextEdit*>("raisonField")->setPlainText("Trop cher");
        clickIn(dlg, "ouiButton");
    });
    sheet->findChild<QPushButton*>("refuserButton")->click();
    settle();
    EXPECT_EQ(bar(sheet.get()), qtext("Devis marqué comme refusé"));
    EXPECT_EQ(sheet->devis()->statut, StatutDevis::refuse);
    EXPECT_EQ(sheet->devis()->raisonRefus, "Trop cher");
    EXPECT_EQ(textOf<QLabel>(sheet.get(), "statutChip"), qtext("Refusé"));

    const Devis brouillon = stocker("dev_b", StatutDevis::brouillon, DateTime::now() + 24h * 5, {});
    auto vide = open<DevisDetailScreen>(brouillon.id);
    EXPECT_EQ(vide->menuKeys(), (std::vector<std::string>{"duplicate", "delete"}));  // no sending without lines
    vide->handleMenuAction("duplicate");
    EXPECT_EQ(bar(vide.get()), qtext("Fonctionnalité à venir"));
    // Still the two quotes stored above: the duplicate action showed its message and made no copy.
    EXPECT_EQ(ds->getDevis().size(), 2u);
}

TEST_F(DevisScreensTest, WithoutRightsTheFormIsLockedAndTheSheetOffersNothing) {
    const Devis d = stocker("dev_1", StatutDevis::brouillon, DateTime::now() + 24h * 10,
                            {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    // The quote is stored before the user changes, so what locks the screens is this user's lack
    // of rights and not an absent document.
    users->setCurrentUser(users::User{.id = "u2", .username = "moussa", .firstName = "Moussa", .lastName = "Kane"});
    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    EXPECT_TRUE(shown(form.get(), "lockPage"));
    EXPECT_EQ(textOf<QLabel>(form.get(), "lockText"), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_FALSE(shown(form.get(), "enregistrerButton"));
    // An existing quote opened for editing has to show the same lock page as a new one.
    auto edit = open<DevisFormScreen>(DevisFormScreen::Ouverture{.devisId = d.id});
    EXPECT_TRUE(shown(edit.get(), "lockPage"));
    auto sheet = open<DevisDetailScreen>(d.id);
    // The name is streamed into each check, so a failure says which button was visible.
    for (const char* name : {"modifierButton", "genererPdfButton", "emailButton", "partagerButton", "envoyerButton"})
        EXPECT_FALSE(shown(sheet.get(), name)) << name;
    // The menu button itself stays visible; it is the list behind it that is empty.
    EXPECT_TRUE(shown(sheet.get(), "menuButton"));
    EXPECT_TRUE(sheet->menuKeys().empty());
}

TEST_F(DevisScreensTest, FormTotalsFollowTheLinesAndTheGlobalDiscount) {
    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    addLigne(*form, {}, "Main d'oeuvre", "2", "1000", "10");
    addLigne(*form, {}, "Fournitures", "1", "500", "0");
    // 2 × 1000 less 10 % is 1800, plus 500 makes 2300; VAT at 19.25 % adds 442.75, which gives
    // 2742.75.
    EXPECT_NEAR(form->sousTotalHT(), 2300, 1e-9);
    EXPECT_NEAR(form->totalTVA(), 442.75, 1e-9);
    EXPECT_NEAR(form->totalTTC(), 2742.75, 1e-9);
    // Without a global discount its row is hidden; at 10 % it appears further down with a negative
    // amount, -230.
    EXPECT_FALSE(shown(form.get(), "remiseValue"));
    EXPECT_EQ(textOf<QLabel>(form.get(), "totalHTValue"), devis::devisMoney(2300));
    type(form->findChild<QLineEdit*>("remiseGlobaleField"), "10");
    // 10 % of 2300 is 230, which leaves 2070. VAT is taken after the discount, 2070 × 0.1925 =
    // 398.475, and the third decimal shows that the form's totals are not rounded to cents.
    EXPECT_NEAR(form->totalHT(), 2070, 1e-9);
    EXPECT_NEAR(form->totalTVA(), 398.475, 1e-9);
    EXPECT_NEAR(form->totalTTC(), 2468.475, 1e-9);
    EXPECT_TRUE(shown(form.get(), "remiseValue"));
    EXPECT_EQ(textOf<QLabel>(form.get(), "remiseValue"), devis::devisMoney(-230));
    form->findChild<QPushButton*>("remiseMontantButton")->click();
    type(form->findChild<QLineEdit*>("remiseGlobaleField"), "300");
    // The 300 now counts as an amount: 2300 - 300 = 2000. VAT shrinks in the same proportion as
    // the net total, 442.75 × 2000 / 2300 = 385.
    EXPECT_NEAR(form->totalHT(), 2000, 1e-9);
    EXPECT_NEAR(form->totalTVA(), 442.75 * 2000 / 2300, 1e-9);

    // An empty description keeps the dialog open with its message.
    whenDialog("ajouterLigneDialog", [](QDialog* dlg) {
        dlg->findChild<QLineEdit*>("prixField")->setText("100");
        clickIn(dlg, "ajouterButton");
        // Checked inside the callback, while the dialog is still up; the cancel click below is
        // what lets showAddLigneDialog() return.
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(MessageBar::of(dlg)->text(), "Veuillez remplir tous les champs requis");
        clickIn(dlg, "annulerButton");
    });
    form->showAddLigneDialog();
    EXPECT_EQ(form->lignes().size(), 2u);
    // The vectors are compared element by element, so the order of the rates is fixed here along
    // with their labels, the 19.25 % rate coming first.
    EXPECT_EQ(form->choixTva(), (std::vector<std::pair<double, QString>>{
                                    {19.25, "TVA (19,25%)"}, {0, qtext("Exonéré de TVA (0,0%)")}, {5.5, qtext("TVA réduite (5,5%)")}}));

    // Validity: whole days of 24 hours from the quote date.
    type(form->findChild<QLineEdit*>("dureeField"), "30");
    // From 31 January, 30 days run through the 28 days of February to 2 March; in the leap year
    // below February has 29, so they end on 1 March.
    form->setDateDevis(DateTime::local(2026, 1, 31, 10, 0));
    EXPECT_EQ(textOf<QLabel>(form.get(), "dateValidite"), "02/03/2026");
    form->setDateDevis(DateTime::local(2028, 1, 31, 10, 0));
    EXPECT_EQ(textOf<QLabel>(form.get(), "dateValidite"), "01/03/2028");
    // A typed zero is not taken over: the getter still answers 30, while saving shows the error
    // beside the field and stores nothing.
    type(form->findChild<QLineEdit*>("dureeField"), "0");
    EXPECT_EQ(form->dureeValidite(), 30);
    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(textOf<QLabel>(form.get(), "dureeError"), "Valeur invalide");
    EXPECT_TRUE(ds->getDevis().empty());
}

// The back arrow never drops a typed quote silently: an untouched form
// closes, a typed one asks, "Continuer la saisie" keeps it, "Abandonner"
// leaves it.
TEST_F(DevisScreensTest, TheBackArrowAsksBeforeDroppingATypedQuote) {
    auto vide = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    vide->findChild<QPushButton*>("backButton")->click();
    settle();
    EXPECT_FALSE(vide->isVisible()) << "nothing typed: nothing to ask";
    EXPECT_FALSE(vide->abandonDialog());

    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    addLigne(*form, {}, "Main d'oeuvre", "2", "1000", "10");
    form->findChild<QPushButton*>("backButton")->click();
    settle();
    // This dialog does not hold up the click that opened it, so it is reached through
    // abandonDialog() instead of being queued; the assertion ends the test before a null dialog is
    // used.
    ASSERT_TRUE(form->abandonDialog());
    EXPECT_TRUE(form->isVisible()) << "the typed quote is still there";
    clickIn(form->abandonDialog(), "continuerSaisie");
    settle();
    EXPECT_TRUE(form->isVisible());
    // Choosing to continue must leave the same form with the line already entered, not an emptied
    // one.
    EXPECT_EQ(form->lignes().size(), 1u);
    // Having answered once must not silence the question: the arrow has to ask again on the next
    // press.
    form->findChild<QPushButton*>("backButton")->click();
    settle();
    ASSERT_TRUE(form->abandonDialog());
    clickIn(form->abandonDialog(), "abandonnerSaisie");
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(ds->getDevis().empty());
}

TEST_F(DevisScreensTest, ImpossibleLineValuesAndDiscountsAreRefusedBesideTheirField) {
    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{});
    type(form->findChild<QLineEdit*>("clientSearch"), "c001");
    auto* proposals = form->findChild<QListView*>("clientProposals");
    // A client is chosen first, and a line and a duration are added later, so that the refused
    // saves below are due to the discount alone.
    emit proposals->clicked(proposals->model()->index(0, 0));
    struct Cas {
        QString quantite, prix, remise;
        const char* champ;
        QString raison;
    };
    // Each row has one impossible value and two valid ones, so exactly one message may appear,
    // beside the field named in the row.
    for (const Cas& c : std::vector<Cas>{
             {"-3", "795", "0", "quantiteField", qtext("La quantité doit être supérieure à 0.")},
             {"1", "-795", "0", "prixField", qtext("Le prix ne peut pas être négatif.")},
             {"1", "795", "150", "remiseField", qtext("La remise doit être comprise entre 0 et 100 %.")}}) {
        // Labels a failure with the row's values, "-3|795|0" for the first one.
        SCOPED_TRACE((c.quantite + "|" + c.prix + "|" + c.remise).toStdString());
        QStringList raisons;
        whenDialog("ajouterLigneDialog", [&](QDialog* d) {
            d->findChild<QLineEdit*>("descriptionField")->setText("Pose");
            d->findChild<QLineEdit*>("quantiteField")->setText(c.quantite);
            d->findChild<QLineEdit*>("prixField")->setText(c.prix);
            d->findChild<QLineEdit*>("remiseField")->setText(c.remise);
            clickIn(d, "ajouterButton");
            // Gathers every visible error label, not just the expected one, so a message beside
            // the wrong field or a second message fails the comparison.
            for (auto* l : d->findChildren<QLabel*>())
                if (l->objectName().endsWith("FieldErreur") && l->isVisible()) raisons << l->objectName() + ": " + l->text();
            EXPECT_TRUE(d->isVisible());
            clickIn(d, "annulerButton");
        });
        form->showAddLigneDialog();
        // For the first row this reads "quantiteFieldErreur: La quantité doit être supérieure à
        // 0.", the label being named after its field with "Erreur" added.
        EXPECT_EQ(raisons, QStringList{QString(c.champ) + "Erreur: " + c.raison});
        // A refused line must not slip into the quote when the dialog is cancelled; the next row
        // starts from an empty list again.
        EXPECT_TRUE(form->lignes().empty());
    }
    // 2 × 1000 gives the subtotal of 2000 against which the discounts below are measured.
    addLigne(*form, {}, "Pose", "2", "1000", "0");
    ASSERT_EQ(form->lignes().size(), 1u);
    type(form->findChild<QLineEdit*>("dureeField"), "30");
    auto* raison = form->findChild<QLabel*>("remiseGlobaleFieldErreur");
    ASSERT_NE(raison, nullptr);
    type(form->findChild<QLineEdit*>("remiseGlobaleField"), "150");
    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_TRUE(raison->isVisible());
    EXPECT_EQ(raison->text(), qtext("La remise doit être comprise entre 0 et 100 %."));
    form->findChild<QPushButton*>("remiseMontantButton")->click();
    // One above the subtotal is refused, and exactly 2000 is accepted further down: the limit is
    // inclusive, so a quote may be discounted to zero.
    type(form->findChild<QLineEdit*>("remiseGlobaleField"), "2001");
    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_TRUE(raison->isVisible());
    // Only the beginning is compared, which leaves the end of the message free to vary.
    EXPECT_TRUE(raison->text().startsWith(qtext("La remise ne peut pas dépasser le sous-total"))) << raison->text().toStdString();
    EXPECT_TRUE(ds->getDevis().empty());
    type(form->findChild<QLineEdit*>("remiseGlobaleField"), "2000");
    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    ASSERT_EQ(ds->getDevis().size(), 1u);
    EXPECT_DOUBLE_EQ(ds->getDevis()[0].remiseGlobale, 2000);
}

TEST_F(DevisScreensTest, EditingKeepsAnInactiveClientAndARefreshKeepsWhatIsTyped) {
    Devis d = stocker("dev_old", StatutDevis::brouillon, DateTime::now() + 24h * 10,
                      {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    // The quote carries its own copy of the client's name and e-mail, and the name written here is
    // the one the form has to show.
    d.clientId = "cli_parti";
    d.clientNom = "Ancien Client";
    d.clientEmail = "ancien@example.com";
    // Has to be stored before the form opens, because the form is given only the id and loads the
    // quote by itself.
    service->updateDevis(d);
    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{.devisId = d.id});
    EXPECT_EQ(textOf<QLabel>(form.get(), "title"), "Modifier le devis");
    ASSERT_TRUE(form->selectedClient());
    EXPECT_EQ(form->selectedClient()->id, "cli_parti");
    EXPECT_EQ(textOf<QLabel>(form.get(), "clientName"), "Ancien Client");

    form->findChild<QPlainTextEdit*>("notesField")->setPlainText("Livraison comprise");
    type(form->findChild<QLineEdit*>("dureeField"), "45");
    // Raises a refresh in the middle of typing: reloading the stored quote into the form at this
    // point would wipe the notes and the duration just entered.
    bumpRefresh();
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("notesField")->toPlainText(), "Livraison comprise");
    EXPECT_EQ(form->dureeValidite(), 45);
    EXPECT_EQ(form->selectedClient()->id, "cli_parti");

    // The form has a second save button under this name; it has to store the edit just as
    // "enregistrerButton" does in the other tests.
    form->findChild<QPushButton*>("enregistrerPanelButton")->click();
    settle();
    EXPECT_EQ(bar(form.get()), qtext("Devis modifié avec succès"));
    const Devis saved = *ds->getDevisById(d.id);
    EXPECT_EQ(saved.clientId, "cli_parti");
    EXPECT_EQ(saved.clientNom, "Ancien Client");
    EXPECT_EQ(saved.notes, "Livraison comprise");
    EXPECT_EQ(saved.dureeValidite, 45);
    EXPECT_EQ(saved.numero, d.numero);
}

TEST_F(DevisScreensTest, AnEditKeepsADiscountChangedMeanwhileRefusesNotesChangedOnBothSidesAndAConvertedQuote) {
    Devis d = stocker("dev_c", StatutDevis::brouillon, DateTime::now() + 24h * 10,
                      {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    // Another machine's save of the same quote: a patch of its own.
    auto ailleurs = [this, &d](const std::function<void(Devis&)>& change) {
        // The edited copy starts out equal to the base, so the two differ only where change()
        // touched them.
        const auto base = *ds->getDevisById(d.id);
        auto e = base;
        change(e);
        RecordPatchSession autre;
        ds->modifierDevis(base, e, autre);
    };
    auto notes = [](DevisFormScreen* form, const char* t) {
        form->findChild<QPlainTextEdit*>("notesField")->setPlainText(QString::fromUtf8(t));
    };

    auto form = open<DevisFormScreen>(DevisFormScreen::Ouverture{.devisId = d.id});
    // Runs after the form has loaded the quote: the form still holds the former discount, and
    // saving the whole record from it would write that back over the 5.
    ailleurs([](Devis& e) { e.remiseGlobale = 5; });
    notes(form.get(), "Livraison comprise");
    form->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(bar(form.get()), qtext("Devis modifié avec succès"));
    auto saved = *ds->getDevisById(d.id);
    EXPECT_EQ(saved.notes, "Livraison comprise");
    EXPECT_DOUBLE_EQ(saved.remiseGlobale, 5) << "a field the form did not change stays as stored";

    // The notes changed elsewhere and in the form: refused with the stored value,
    // nothing written; a second press puts the form's notes over them.
    auto second = open<DevisFormScreen>(DevisFormScreen::Ouverture{.devisId = d.id});
    // Three values are now in play: the form was opened on "Livraison comprise", the store holds
    // "Autre poste", and the form is about to send "Ma saisie".
    ailleurs([](Devis& e) { e.notes = "Autre poste"; });
    notes(second.get(), "Ma saisie");
    second->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_TRUE(bar(second.get()).contains(
        qtext("Ce champ a été modifié entre-temps (Notes : Autre poste). Enregistrer à nouveau remplace cette valeur "
              "par la vôtre.")))
        << bar(second.get()).toStdString();
    EXPECT_EQ(ds->getDevisById(d.id)->notes, "Autre poste");
    // Same form, nothing retyped: having been shown the stored value, the user overwrites it by
    // pressing save again.
    second->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(bar(second.get()), qtext("Devis modifié avec succès"));
    saved = *ds->getDevisById(d.id);
    EXPECT_EQ(saved.notes, "Ma saisie");
    EXPECT_DOUBLE_EQ(saved.remiseGlobale, 5);

    // Converted to an invoice elsewhere while open: the form may no longer edit it.
    auto third = open<DevisFormScreen>(DevisFormScreen::Ouverture{.devisId = d.id});
    // The form was opened just before, while the quote was a draft, so the conversion is something
    // it can learn only when it saves.
    auto converti = *ds->getDevisById(d.id);
    converti.statut = StatutDevis::converti;
    converti.factureId = "fac_9";
    service->updateDevis(converti);
    notes(third.get(), "Trop tard");
    third->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_TRUE(bar(third.get()).contains(qtext("converti en facture"))) << bar(third.get()).toStdString();
    saved = *ds->getDevisById(d.id);
    EXPECT_EQ(saved.statut, StatutDevis::converti);
    EXPECT_EQ(saved.factureId, "fac_9");
    // "Trop tard" was not written: the notes are still those saved from the second form.
    EXPECT_EQ(saved.notes, "Ma saisie");
}

// The sheet's e-mail action against the mail API on loopback, named by the
// installation's preference, with a temporary folder of the test's own.
class DevisEmailScreenTest : public DevisScreensTest {
protected:
    // The base fixture is set up first; data folder, preferences and mail API address are then in
    // place before a sheet is opened.
    void SetUp() override {
        DevisScreensTest::SetUp();
        ::setenv("TAVRIN_DATA_DIR", data.path().c_str(), 1);
        mailPrefs = std::make_shared<Preferences>(data.file("prefs.json"));
        PluginRegistry::global().registrarForPlugin("PreferencesPlugin").publish(mailPrefs);
        // Can be set after publishing, because the registry was handed the same shared Preferences
        // object.
        mailPrefs->setString(EmailService::kApiUrlPreference, api.url());
    }
    void TearDown() override {
        // The base is torn down while the preferences and the folder variable are still in place;
        // they are removed afterwards so that they do not carry over into the next test.
        DevisScreensTest::TearDown();
        PluginRegistry::global().clear();
        ::unsetenv("TAVRIN_DATA_DIR");
    }
    // Clicks "Envoyer par email", then "Envoyer", and waits for the outcome.
    QString envoyer(DevisDetailScreen& sheet) {
        sheet.findChild<QPushButton*>("envoyerEmailButton")->click();
        // The dialog is a child of the sheet and the click returns while it is open, so it can be
        // looked up here without a queued handler.
        auto* dialog = sheet.findChild<facturation::EnvoiEmailDialog*>();
        // A marker text instead of a null dereference: the caller's comparison then fails with a
        // readable value.
        if (!dialog) return "<no dialog>";
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        // The bar shows the progress text while the mail is being sent, and a different text
        // counts as the outcome; after 10 000 ms the wait gives up and "<timeout>" is returned.
        const bool done = QTest::qWaitFor(
            [&] { return MessageBar::of(&sheet)->text() != qtext("Envoi du devis en cours..."); }, 10000);
        QCoreApplication::processEvents();
        return done ? MessageBar::of(&sheet)->text() : "<timeout>";
    }
    // Members are destroyed in reverse order, so the folder outlives the fixture's hold on the
    // preferences kept in it.
    TempDir data;
    FakeMailApi api;
    std::shared_ptr<Preferences> mailPrefs;
};

TEST_F(DevisEmailScreenTest, TheQuoteGoesByMailOrSaysItHasNoAddress) {
    Devis d = stocker("dev_mail", StatutDevis::envoye, DateTime::now() + 24h * 10,
                      {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    d.clientEmail = "awa@example.com";
    service->updateDevis(d);
    auto sheet = open<DevisDetailScreen>(d.id);
    EXPECT_EQ(envoyer(*sheet), qtext("Email envoyé"));
    ASSERT_EQ(api.requests().size(), 1u);
    const Json j = api.requests()[0].json();
    EXPECT_EQ(j["subject"].get<std::string>(), "Devis N° " + d.numero);
    EXPECT_EQ(j["attachment"]["filename"].get<std::string>(), "Devis_" + d.numero + ".pdf");

    Devis sans = stocker("dev_sans", StatutDevis::brouillon, DateTime::now() + 24h * 10, {});
    // The client id is replaced and the quote's own address removed, so that no address is left to
    // send to.
    sans.clientId = "cli_inconnu";
    sans.clientEmail = std::nullopt;
    service->updateDevis(sans);
    auto other = open<DevisDetailScreen>(sans.id);
    // The dialog still opens, since the helper would otherwise return its marker; the missing
    // address is reported in the sheet's bar after "Envoyer" is pressed.
    EXPECT_EQ(envoyer(*other), "Aucune adresse email disponible pour ce client");
    EXPECT_EQ(MessageBar::of(other.get())->kind(), MessageKind::failure);
    // Still the single request of the first quote: nothing reached the mail API for the second.
    EXPECT_EQ(api.requests().size(), 1u);
}

}  // namespace
}  // namespace tavrin::testing
