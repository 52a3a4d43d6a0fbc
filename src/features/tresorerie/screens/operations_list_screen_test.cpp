// The operations list: totals of what is shown, the search, day groups in
// sorted order, the filter sheet's working copy, the period's last day,
// transfer approval and its right, and the account preset.
#include "features/tresorerie/screens/operations_list_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/widgets/date_range_picker.h"
#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

// Each test stores its operations, opens the screen with open(), then drives it through its
// methods or through child widgets found by object name. The headings expected below take 15 March
// 2026 as the current day, so jour(3, 15) reads "Aujourd'hui" and jour(3, 14) "Hier".
class OperationsListTest : public TresoScreenTest {
protected:
    // The screen was given the address of refresh, so it has to be destroyed while the fixture's
    // counter still exists.
    void closeScreens() override { screen.reset(); }
    void TearDown() override {
        // The answer is set through a static function and would outlast this fixture; clearing it
        // keeps one test's period from answering the picker in the next.
        DateRangePicker::setAnswerForTests({});
        TresoScreenTest::TearDown();
    }
    // Calling it again replaces the screen: the new one is built first, then the assignment
    // destroys the old one. Tests do so after signIn(), so that the new screen starts under the
    // new rights.
    void open(std::optional<std::string> compteId = std::nullopt) {
        screen = std::make_unique<OperationsListScreen>(
            std::move(compteId), OperationsListServices{.screens = screens(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        // Lets the first load finish; until then the rows and totals the tests read may not be
        // there.
        settle();
    }
    // "day: libelle, libelle | day: ..." in list order.
    std::string groupes() const {
        // The group indices point into operations(), so both must come from the same load: call it
        // after settle(). Labels are separated by a single space, as in "Hier: Opération 1
        // Opération 3".
        std::string out;
        for (const auto& g : screen->vue().groupes) {
            if (!out.empty()) out += " | ";
            out += OperationsListModel::texteJour(g.jour).toStdString() + ":";
            for (int i : g.operations) out += " " + screen->operations()[static_cast<std::size_t>(i)].libelle;
        }
        return out;
    }
    // Noon by default, well away from midnight, so the day is never in doubt; a test passes an
    // hour when the order within a day matters.
    static DateTime jour(int m, int d, int h = 12) { return DateTime::local(2026, m, d, h, 0); }
    // Null until open() is called; it has no parent widget, so this pointer is its sole owner.
    std::unique_ptr<OperationsListScreen> screen;
};

// Validated operations give 1500 in and 2000 out, hence a net of -500. Were the draft and the
// cancelled one counted too, the totals would read 2499 and 2999.
TEST_F(OperationsListTest, TotalsCountValidatedOperationsOfWhatIsShown) {
    compte("c1", "Caisse");
    operation("c1", TypeOperation::entree, 1500, jour(3, 15));
    operation("c1", TypeOperation::sortie, 2000, jour(3, 14));
    operation("c1", TypeOperation::entree, 999, jour(3, 13), StatutOperation::brouillon);
    operation("c1", TypeOperation::sortie, 999, jour(3, 13, 11), StatutOperation::annulee);
    open();
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "Tous les comptes");
    EXPECT_FALSE(screen->findChild<QWidget*>("activeFiltersBanner")->isVisible());
    // Thousands are separated by a narrow no-break space (U+202F), so a plain space in the
    // expected text would not match.
    EXPECT_EQ(texte(screen.get(), "kpiEntrees"), "1\u202F500");
    EXPECT_EQ(texte(screen.get(), "kpiSorties"), "2\u202F000");
    EXPECT_EQ(texte(screen.get(), "kpiNet"), "-500");
    EXPECT_TRUE(screen->findChild<QLabel*>("kpiNet")->property("negatif").toBool());
    // The default order is dateDesc: within 13 March, the operation of 12:00 comes before that of
    // 11:00. Both are listed although neither counts in the totals.
    EXPECT_EQ(groupes(), "Aujourd'hui: Opération 1 | Hier: Opération 2 | Vendredi 13 mars 2026: Opération 3 Opération 4");
    const auto& g = screen->vue().groupes.back();
    EXPECT_EQ(g.entrees + g.sorties, 0) << "a day of drafts and cancellations has no badge";
    // Three day headers and four operations: the model gives a header its own row.
    EXPECT_EQ(screen->model()->rowCount(), 3 + 4);
}

TEST_F(OperationsListTest, SearchFindsReferencesInAnyCaseAndAnEmptyResultOffersToClear) {
    compte("c1", "Caisse");
    // The helper takes no reference, so it is added by an update, before open() so that the first
    // load already holds it.
    auto o = operation("c1", TypeOperation::entree, 10, jour(3, 15));
    o.reference = "chq abc-12";
    service->updateOperationTresorerie(o);
    operation("c1", TypeOperation::entree, 20, jour(3, 15));
    open();
    // The stored reference is in lower case and the search in upper case, so this match depends on
    // case being ignored.
    screen->setSearch(QStringLiteral("ABC"));
    settle();
    EXPECT_EQ(groupes(), "Aujourd'hui: Opération 1");
    screen->setSearch(QStringLiteral("OPT-2026-10002"));
    settle();
    EXPECT_EQ(groupes(), "Aujourd'hui: Opération 2") << "found by numero";
    screen->setSearch(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(texte(screen.get(), "emptyTitle"), "Aucun résultat trouvé");
    EXPECT_FALSE(screen->findChild<QWidget*>("activeFiltersBanner")->isVisible()) << "a search is no filter";
    EXPECT_FALSE(screen->findChild<QLabel*>("filtersBadge")->isVisible());
    // No filter is active here, yet the empty list's button must still bring the rows back, by
    // emptying the search field itself.
    cliquer(screen.get(), "effacerFiltresButton");
    settle();
    EXPECT_TRUE(screen->findChild<QLineEdit*>("searchController")->text().isEmpty());
    EXPECT_EQ(screen->vue().nombre, 2u);
}

// A day takes its place from its first row in the sorted list. By falling amount the rows are 300
// (15th), 100 (14th), 50 (14th), 10 (15th): the 15th opens first, and the 10 joins it although it
// sorts last.
TEST_F(OperationsListTest, DayGroupsFollowTheSortedList) {
    compte("c1", "Caisse");
    operation("c1", TypeOperation::entree, 50, jour(3, 14, 10));  // 1
    operation("c1", TypeOperation::entree, 300, jour(3, 15, 8));  // 2
    operation("c1", TypeOperation::entree, 100, jour(3, 14, 11)); // 3
    operation("c1", TypeOperation::entree, 10, jour(3, 15, 9));   // 4
    open();
    screen->setTri(SortOption::montantDesc);
    settle();
    EXPECT_EQ(groupes(), "Aujourd'hui: Opération 2 Opération 4 | Hier: Opération 3 Opération 1");
    screen->showSortSheet();
    auto* s = dialogue("sortSheet");
    ASSERT_TRUE(s);
    // By rising amount the rows are 10 (15th), 50 and 100 (14th), 300 (15th): the 15th still comes
    // first, but each day's rows are reversed.
    cliquer(s, "sortRow_montantAsc");
    settle();
    EXPECT_EQ(screen->tri(), SortOption::montantAsc);
    EXPECT_EQ(groupes(), "Aujourd'hui: Opération 4 Opération 2 | Hier: Opération 1 Opération 3");
    // A reopened sheet has to mark the order now in force; it is then rejected, so the next change
    // of order comes from setTri() alone.
    screen->showSortSheet();
    s = dialogue("sortSheet");
    EXPECT_TRUE(s->findChild<QWidget*>("sortRow_montantAsc")->property("selected").toBool());
    s->reject();
    // By rising date the 14th comes first, and the hours decide inside each day: 10:00 then 11:00,
    // 8:00 then 9:00.
    screen->setTri(SortOption::dateAsc);
    settle();
    EXPECT_EQ(groupes(), "Hier: Opération 1 Opération 3 | Aujourd'hui: Opération 2 Opération 4");
}

TEST_F(OperationsListTest, TheFilterSheetWorksOnACopyAndTheAccountPresetShows) {
    compte("c1", "Caisse");
    compte("b1", "Banque", TypeCompte::banque);
    operation("c1", TypeOperation::entree, 10, jour(3, 15));
    operation("b1", TypeOperation::sortie, 20, jour(3, 15), StatutOperation::brouillon);
    // The account given at opening also becomes a filter, which is why the badge shows 1 and a
    // chip carries the account's name.
    open("b1");
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "Banque");
    EXPECT_EQ(texte(screen.get(), "filtersBadge"), "1");
    ASSERT_TRUE(screen->findChild<QWidget*>("chip_compte"));
    EXPECT_EQ(screen->findChild<QWidget*>("chip_compte")->property("libelle").toString(), "Banque");
    // The count covers every matching row whatever its status: this one is a draft, which the
    // totals would leave out.
    EXPECT_EQ(screen->vue().nombre, 1u);

    screen->showFiltersSheet();
    // static_cast checks nothing at run time: the object name is what vouches for the type, and
    // the assertion below catches only a null.
    auto* f = static_cast<FiltersSheet*>(dialogue("filtersSheet"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->working().compte, "b1");
    cliquer(f, "typeEntree");
    cliquer(f, "typeEntree");
    EXPECT_FALSE(f->working().type.has_value()) << "tapping the selected pill again unselects it";
    // The two types exclude each other: pressing "typeSortie" replaces "typeEntree" without
    // unselecting it first.
    cliquer(f, "typeEntree");
    cliquer(f, "typeSortie");
    EXPECT_EQ(f->working().type, TypeOperation::sortie);
    cliquer(f, "statutChip_validee");
    EXPECT_EQ(screen->filtres().statut, std::nullopt) << "nothing reaches the screen before applying";
    // Rejecting drops the working copy, so the type and status chosen in it must not show in the
    // screen's filters.
    f->reject();
    settle();
    EXPECT_FALSE(screen->filtres().type.has_value());

    screen->showFiltersSheet();
    f = static_cast<FiltersSheet*>(dialogue("filtersSheet"));
    auto* combo = f->findChild<QComboBox*>("compteCombo");
    combo->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
    // is sent by hand for the sheet to take the new account.
    emit combo->activated(0);
    cliquer(f, "statutChip_brouillon");
    cliquer(f, "appliquerButton");
    settle();
    EXPECT_FALSE(screen->filtres().compte.has_value()) << "\"Tous les comptes\" hands back no account";
    EXPECT_EQ(screen->filtres().statut, StatutOperation::brouillon);
    // The count is 1 as before but for another reason: the account no longer narrows the list, and
    // a single operation across both accounts is a draft.
    EXPECT_EQ(screen->vue().nombre, 1u);
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "Banque") << "the subtitle follows the argument";
    // Clearing everything does not bring the opening account back as a filter: the operations of
    // both accounts are listed.
    cliquer(screen.get(), "effacerToutButton");
    settle();
    EXPECT_EQ(screen->filtres().actifs(), 0);
    EXPECT_EQ(screen->vue().nombre, 2u);
}

// The three operations sit on the edges of 1 to 10 March: the first midnight, half a second before
// the last day ends, and the midnight after. An upper limit of 23:59:59 would lose the one at
// 23:59:59.500.
TEST_F(OperationsListTest, ThePeriodsLastDayCountsWhole) {
    compte("c1", "Caisse");
    operation("c1", TypeOperation::entree, 10, DateTime::local(2026, 3, 10, 23, 59, 59, 500));
    operation("c1", TypeOperation::entree, 20, DateTime::local(2026, 3, 11, 0, 0));
    operation("c1", TypeOperation::entree, 30, DateTime::local(2026, 3, 1, 0, 0));
    open();
    // Stands in for the user's choice in the picker, so it must be set before selectPeriode() asks
    // for it.
    DateRangePicker::setAnswerForTests([](DateRangePicker&) {
        return std::optional(DateRange{QDate(2026, 3, 1), QDate(2026, 3, 10)});
    });
    screen->selectPeriode();
    settle();
    EXPECT_EQ(screen->operations().size(), 2u) << "the evening of the last day is in, the next midnight out";
    ASSERT_TRUE(screen->findChild<QWidget*>("chip_periode"));
    EXPECT_EQ(screen->findChild<QWidget*>("chip_periode")->property("libelle").toString(), "01/03/26 → 10/03/26");
}

// The right is tested twice, on the tap and on the approval itself; then two lists that both hold
// the draft try to approve it one after the other.
TEST_F(OperationsListTest, ApprovalNeedsTheRightAndASecondListMeetsTheRefusal) {
    compte("a", "A", TypeCompte::caisse, 1000);
    compte("b", "B", TypeCompte::banque);
    auto d = operation("a", TypeOperation::sortie, 250, jour(3, 15), StatutOperation::brouillon,
                       CategorieOperation::virement);
    // A transfer request is an outgoing draft of category virement; its destination is set by an
    // update because the helper takes none.
    d.compteDestinationId = "b";
    service->updateOperationTresorerie(d);

    signIn({"voir_operations"});
    open();
    EXPECT_FALSE(screen->peutApprouver());
    EXPECT_FALSE(screen->findChild<QWidget*>("nouvelleOperationButton"));
    screen->handleOperationTap(d);
    EXPECT_TRUE(dialogue("operationDetailSheet")) << "without the right the tap opens the card";
    dialogue("operationDetailSheet")->reject();
    // Called directly, past the card the tap opened: approval must check the right itself and not
    // rely on its button being absent. The operation stays a draft.
    screen->approuverVirement(d);
    settle();
    EXPECT_EQ(barre(screen.get()), QStringLiteral("Erreur : Exception: ") + QString::fromUtf8(kTresoPermissionRefusee));
    EXPECT_EQ(service->getOperationTresorerieById(d.id)->statut, StatutOperation::brouillon);

    signIn({"gerer_comptes"});
    open();
    // Moving the screen out keeps the first list alive while open() builds a second one; both were
    // loaded before the approval.
    auto premier = std::move(screen);
    open();
    ASSERT_TRUE(screen->peutApprouver());
    screen->handleOperationTap(d);
    auto* a = dialogue("approvalDialog");
    ASSERT_TRUE(a);
    QStringList valeurs;
    // The values are read by position: 3 is the destination account and 6 the creator. A row added
    // to the dialog ahead of them would shift these indices.
    for (auto* l : a->findChildren<QLabel*>("summaryValue")) valeurs << l->text();
    EXPECT_EQ(valeurs.at(3), "B");
    EXPECT_EQ(valeurs.at(6), "Awa");
    cliquer(a, "approuverButton");
    settle();
    EXPECT_EQ(barre(screen.get()), "Virement approuvé avec succès.");
    // The copy in d still says draft, so the refusal has to come from the stored status, which the
    // second list has already changed.
    premier->approuverVirement(d);
    settle();
    EXPECT_EQ(barre(premier.get()),
              "Erreur : Exception: Seules les demandes de virement brouillon peuvent être approuvées.");
    // Approval writes a twin operation on the destination account. A second approval getting
    // through would leave two of them and a balance of 500 instead of 250.
    int jumelles = 0;
    for (const auto& o : service->getOperationsTresorerie()) jumelles += o.compteId == "b" ? 1 : 0;
    EXPECT_EQ(jumelles, 1);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("b")->soldeCourant, 250);
    // The fixture knows only the screen member, so closeScreens() would not reach this list.
    premier.reset();
}

// A hand-entered operation ("Frais généraux", 12 500) is carried through
// from its sheet: validated by who manages the accounts, corrected by its
// reverse once validated, cancelled or deleted while a draft; a validated
// one is never deleted.
TEST_F(OperationsListTest, AHandEnteredOperationIsCarriedThroughFromItsSheet) {
    compte("c1", "Caisse", TypeCompte::caisse, 100000);
    const auto frais = operation("c1", TypeOperation::sortie, 12500, jour(3, 15), StatutOperation::brouillon,
                                 CategorieOperation::fraisGeneraux);
    const auto autre = operation("c1", TypeOperation::sortie, 3000, jour(3, 15), StatutOperation::brouillon,
                                 CategorieOperation::fraisGeneraux);
    // Reads the stored account again at each call, so every use sees the balance as it is then.
    const auto solde = [&] { return service->getCompteTresorerieById("c1")->soldeCourant; };
    // Names come out in the order of this array, not in the order on the sheet: the comparisons
    // tell which buttons exist, not how they are laid out.
    const auto boutons = [](QDialog* d) {
        QStringList out;
        for (const char* name :
             {"validerOperation", "modifierOperation", "annulerOperation", "supprimerOperation", "corrigerOperation"})
            if (d->findChild<QPushButton*>(name)) out << name;
        return out;
    };

    // Creating without managing accounts: the draft can be edited, cancelled and deleted, but not
    // validated, and the note says why.
    signIn({"voir_operations", "creer_operation"});
    open();
    screen->handleOperationTap(frais);
    auto* sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(boutons(sheet), (QStringList{"modifierOperation", "annulerOperation", "supprimerOperation"}));
    EXPECT_EQ(texte(sheet, "actionsNote"), QString::fromUtf8("La validation d'une opération est réservée à la gestion des comptes."));
    sheet->reject();

    signIn({"voir_operations", "creer_operation", "gerer_comptes"});
    open();
    screen->handleOperationTap(frais);
    sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(boutons(sheet),
              (QStringList{"validerOperation", "modifierOperation", "annulerOperation", "supprimerOperation"}));
    cliquer(sheet, "validerOperation");
    settle();
    EXPECT_EQ(barre(screen.get()), QString::fromUtf8("Opération validée."));
    // Read again because frais still says draft, and the sheet picks its buttons from the
    // operation it is handed.
    const auto validee = *service->getOperationTresorerieById(frais.id);
    EXPECT_EQ(validee.statut, StatutOperation::validee);
    EXPECT_DOUBLE_EQ(solde(), 100000 - 12500);

    // Validated: only its correction, a reverse draft, validated in turn.
    screen->handleOperationTap(validee);
    sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(boutons(sheet), QStringList{"corrigerOperation"});
    cliquer(sheet, "corrigerOperation");
    settle();
    std::optional<OperationTresorerie> correction;
    // The correction is recognised by its reference, which holds the number of the operation it
    // reverses.
    for (const auto& o : service->getOperationsTresorerie())
        if (o.reference == validee.numero) correction = o;
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->type, TypeOperation::entree);
    EXPECT_DOUBLE_EQ(correction->montant, 12500);
    EXPECT_EQ(correction->statut, StatutOperation::brouillon);
    EXPECT_FALSE(correction->numero.empty());
    EXPECT_DOUBLE_EQ(solde(), 87500) << "a draft moves nothing";
    // It reverses a charge: it stays one, in the other direction, through an
    // edit of its form.
    EXPECT_EQ(correction->categorie, CategorieOperation::fraisGeneraux);
    screen->handleOperationTap(*correction);
    cliquer(dialogue("operationDetailSheet"), "modifierOperation");
    settle();
    // A QPointer turns null when the form is destroyed, which is how the test sees that the save
    // closed it.
    QPointer<OperationFormDialog> form = qobject_cast<OperationFormDialog*>(dialogue("operationFormDialog"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->categorie(), CategorieOperation::fraisGeneraux);
    form->findChild<QLineEdit*>("libelleEdit")->setText("Loyer saisi deux fois");
    cliquer(form.data(), "validerButton");
    settle();
    // Deferred deletions are sent explicitly, so that a closed form is really gone before the
    // check below. One still there means the save did not go through, and its bar's text is
    // reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (form) ADD_FAILURE() << "still open: " << barre(form).toStdString();
    correction = service->getOperationTresorerieById(correction->id);
    EXPECT_EQ(correction->libelle, "Loyer saisi deux fois");
    EXPECT_EQ(correction->categorie, CategorieOperation::fraisGeneraux);
    EXPECT_EQ(correction->type, TypeOperation::entree);
    // Validating the reverse entry adds the 12 500 back: 87 500 + 12 500 = 100 000.
    screen->executerAction(*correction, "valider");
    settle();
    EXPECT_DOUBLE_EQ(solde(), 100000);

    // The sheet offers neither deletion nor cancellation on a validated operation, so both are
    // called directly: the refusal must hold in the action as well.
    screen->executerAction(validee, "supprimer");
    settle();
    EXPECT_TRUE(barre(screen.get()).contains(QString::fromUtf8("déjà validée"))) << barre(screen.get()).toStdString();
    EXPECT_TRUE(service->getOperationTresorerieById(validee.id));
    screen->executerAction(validee, "annuler");
    settle();
    EXPECT_EQ(service->getOperationTresorerieById(validee.id)->statut, StatutOperation::validee);

    // A second draft: cancelled, then deleted at the second press.
    open();
    screen->handleOperationTap(autre);
    // Cancelling a draft leaves the balance at 100 000, since the draft had moved nothing;
    // deletion is then the one action left on its sheet.
    cliquer(dialogue("operationDetailSheet"), "annulerOperation");
    settle();
    const auto annulee = *service->getOperationTresorerieById(autre.id);
    EXPECT_EQ(annulee.statut, StatutOperation::annulee);
    EXPECT_DOUBLE_EQ(solde(), 100000);
    screen->handleOperationTap(annulee);
    sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(boutons(sheet), QStringList{"supprimerOperation"});
    cliquer(sheet, "supprimerOperation");
    settle();
    EXPECT_TRUE(service->getOperationTresorerieById(autre.id)) << "the first press asks to confirm";
    // The same sheet takes both presses, so the first must leave it open with the operation still
    // stored.
    cliquer(sheet, "supprimerOperation");
    settle();
    EXPECT_FALSE(service->getOperationTresorerieById(autre.id));
    EXPECT_EQ(barre(screen.get()), QString::fromUtf8("Opération supprimée."));
    // Pressed again from a list not yet refreshed: nothing is deleted and the bar says so.
    screen->executerAction(annulee, "supprimer");
    settle();
    EXPECT_EQ(barre(screen.get()), QString::fromUtf8("Cette opération n'existe plus : rien n'a été supprimé."));
}

// A draft's "Modifier" opens its form filled with it; the save sends only the
// field the user changed, so the label another machine changed meanwhile
// stays; a transfer request offers no edit.
// Operations whose money other entries hold are not reversed on their own:
// a client's deposit (its settlement, cancelled, gives back the client's
// credit, the drawer and the books together) and a closing's moves (they
// follow the count), nor an owner's transfer between accounts (its reverse
// is a transfer of its own). A till's float is corrected like any operation.
TEST_F(OperationsListTest, OnlyOperationsThatHoldTheirOwnMoneyAreCorrectedFromTheirSheet) {
    compte("c1", "Caisse", TypeCompte::caisse, 0);
    const QString parReglement = QString::fromUtf8("Opération d'un règlement : elle se corrige en annulant ce règlement.");
    const QString parCloture = QString::fromUtf8(
        "Opération d'une clôture de caisse : elle suit ce que la caisse a compté et ne se corrige pas à part.");
    const QString parVirement = QString::fromUtf8(
        "Virement interne validé : il se corrige par un virement inverse entre les mêmes comptes, à demander puis "
        "approuver.");
    // reglementId is null for an operation that comes from no settlement; a filled note is the
    // text shown in place of the button.
    struct Cas {
        const char* libelle;
        CategorieOperation categorie;
        const char* reglementId;
        QString note;  // empty: "Corriger" offered
    };
    // "Versement caisse POS" appears under two categories: as a virement it must still get the
    // closing's note, so the closing is recognised before the transfer.
    const std::vector<Cas> cas{
        {"Dépôt client", CategorieOperation::reglementClient, "reg-depot", parReglement},
        {"Clôture caisse POS — S-1", CategorieOperation::autreEntree, nullptr, parCloture},
        {"Versement caisse POS — S-1", CategorieOperation::autreSortie, nullptr, parCloture},
        {"Versement caisse POS — S-1", CategorieOperation::virement, nullptr, parCloture},
        {"Encaissement Carte bancaire POS — S-1", CategorieOperation::autreEntree, nullptr, parCloture},
        {"Ouverture caisse POS — S-1", CategorieOperation::autreEntree, nullptr, {}},
        // The owner's own transfer: its reverse would be a request no approval validates.
        {"Bon de transfert OPT-1 - Vers la banque", CategorieOperation::virement, nullptr, parVirement},
        {"Réception virement depuis Caisse - Vers la banque", CategorieOperation::virement, nullptr, parVirement},
    };
    // All three rights are granted, so a missing "Corriger" can come only from the operation and
    // not from the user.
    signIn({"voir_operations", "creer_operation", "gerer_comptes"});
    open();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.libelle);
        auto op = operation("c1", c.categorie == CategorieOperation::autreSortie ? TypeOperation::sortie
                                                                                : TypeOperation::entree,
                            20000, jour(3, 15), StatutOperation::validee, c.categorie);
        op.libelle = c.libelle;
        op.reference = std::string("S-1");
        if (c.reglementId) op.reglementId = std::string(c.reglementId);
        service->updateOperationTresorerie(op);
        screen->handleOperationTap(op);
        auto* sheet = dialogue("operationDetailSheet");
        ASSERT_TRUE(sheet);
        // A case has either the button or the note: an empty note expects the button, a filled one
        // expects its absence.
        EXPECT_EQ(sheet->findChild<QPushButton*>("corrigerOperation") != nullptr, c.note.isEmpty());
        if (!c.note.isEmpty()) EXPECT_EQ(texte(sheet, "actionsNote"), c.note);
        sheet->reject();
        // Flushes pending deletions so that the next turn cannot find this sheet under the same
        // object name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OperationsListTest, ADraftIsEditedFromItsSheetAndOnlyTheChangedFieldIsSaved) {
    compte("c1", "Caisse", TypeCompte::caisse, 100000);
    const auto frais = operation("c1", TypeOperation::sortie, 12500, jour(3, 15), StatutOperation::brouillon,
                                 CategorieOperation::fraisGeneraux);
    const auto demande = operation("c1", TypeOperation::sortie, 300, jour(3, 15), StatutOperation::brouillon,
                                   CategorieOperation::virement);
    signIn({"voir_operations", "creer_operation"});
    open();
    // The user may not approve, so tapping a transfer request opens the card rather than the
    // approval dialog.
    screen->handleOperationTap(demande);
    auto* sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<QPushButton*>("modifierOperation")) << "a transfer request is approved, not edited";
    sheet->reject();

    screen->handleOperationTap(frais);
    sheet = dialogue("operationDetailSheet");
    ASSERT_TRUE(sheet);
    cliquer(sheet, "modifierOperation");
    settle();
    QPointer<OperationFormDialog> form = qobject_cast<OperationFormDialog*>(dialogue("operationFormDialog"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->edition());
    EXPECT_EQ(texte(form.data(), "titleLabel"), QString::fromUtf8("Modifier l'opération ") + QString::fromStdString(frais.numero));
    EXPECT_EQ(form->findChild<QLineEdit*>("montantEdit")->text(), QString::fromUtf8("12\u202F500")) << "as a French user reads it";
    EXPECT_EQ(form->findChild<QLineEdit*>("libelleEdit")->text(), "Opération 1");
    EXPECT_EQ(form->type(), TypeOperation::sortie);
    EXPECT_EQ(form->categorie(), CategorieOperation::fraisGeneraux);
    EXPECT_EQ(form->compteId(), std::optional<std::string>("c1"));
    auto* categories = form->findChild<QComboBox*>("categorieCombo");
    // findData() gives -1 for an absent entry: the form does not offer the transfer category,
    // which goes through a request and its approval.
    EXPECT_EQ(categories->findData(static_cast<int>(CategorieOperation::virement)), -1);

    // Another machine renames it while the form is open.
    auto ailleurs = *service->getOperationTresorerieById(frais.id);
    ailleurs.libelle = "Loyer mars";
    service->updateOperationTresorerie(ailleurs);
    // Typed without the separator the form itself displays; the stored amount must still be 13000.
    form->findChild<QLineEdit*>("montantEdit")->setText("13000");
    cliquer(form.data(), "validerButton");
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (form) ADD_FAILURE() << "still open: " << barre(form).toStdString();
    const auto stockee = *service->getOperationTresorerieById(frais.id);
    EXPECT_DOUBLE_EQ(stockee.montant, 13000);
    EXPECT_EQ(stockee.libelle, "Loyer mars") << "the label was not the user's edit";
    EXPECT_EQ(stockee.numero, frais.numero);
    EXPECT_EQ(stockee.statut, StatutOperation::brouillon);
    EXPECT_EQ(stockee.createdByName, "Awa");
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("c1")->soldeCourant, 100000) << "a draft moves nothing";
    // Stays 0 if the operation is not in the list, so a vanished row fails the check just as an
    // old amount does.
    double montantListe = 0;
    for (const auto& o : screen->operations())
        if (o.id == frais.id) montantListe = o.montant;
    EXPECT_DOUBLE_EQ(montantListe, 13000) << "the list reloaded";
}

TEST_F(OperationsListTest, TheDetailCardShowsWhatTheOperationHolds) {
    compte("c1", "Caisse");
    auto o = operation("c1", TypeOperation::entree, 1500, jour(3, 2, 9));
    o.reference = "";
    o.estRapprochee = true;
    // No account has this id, so the card has no name to show and leaves the row out: valeur()
    // then gives no value, unlike the empty text of a row that is there.
    o.compteDestinationId = "inconnu";
    service->updateOperationTresorerie(o);
    open();
    // Built directly from the operation and the loaded accounts, without a tap, so this checks the
    // card's rows and not how it is opened.
    OperationDetailSheet card(o, screen->comptes());
    EXPECT_EQ(card.valeur("Date"), "Lundi 2 mars 2026, 09:00");
    EXPECT_EQ(card.valeur("Référence"), "") << "an empty reference still has its row";
    EXPECT_FALSE(card.valeur("Compte destination").has_value());
    EXPECT_EQ(card.valeur("Rapprochement"), "✓ Rapproché");
    EXPECT_EQ(card.valeur("Créé par"), "Awa");
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
