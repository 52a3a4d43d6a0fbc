/*
 * Runs the settlements list against the fixture's stores and checks what it shows and what its
 * menu actions change. Each test stores its settlements first, then builds the screen and calls
 * settle() before reading it, since loading and status changes do not finish within the call that
 * starts them. Actions go through the skeleton's row menu and, for a status change, a confirmation
 * dialog. The results are then read back from the services, so that the stored settlement, the
 * invoice, the entries and the bank balance are checked as well as the screen.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "core/screens/module_screen_registry.h"
#include "core/services/mongo_sync_service.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facturation_screens_registration.h"
#include "features/facturation/screens/avoirs_reglements_test_fixture.h"
#include "features/facturation/screens/reglements_list_screen.h"

namespace tavrin::facturation::testing {
namespace {

using namespace std::chrono_literals;

// Adds builders for settlements and allocations to the shared list fixture, so that a test states
// only the values it checks.
class ReglementsListTest : public ListesScreensTest {
protected:
    // Stores the settlement and returns a copy: changing the returned value does nothing to the
    // store until it is written back with updateReglement. The id "01" gives "reg_01" and
    // "REG-2026-01". Creation and update times both start at the settlement date, so a later stamp
    // stands out.
    Reglement reglement(const std::string& id, TypeReglement type, StatutReglement statut, double montant,
                        std::vector<AffectationReglement> affectations, DateTime date,
                        ModeReglement mode = ModeReglement::especes) {
        Reglement r{.id = "reg_" + id, .numero = "REG-2026-" + id, .type = type, .clientNom = "Boulangerie Mami",
                    .dateReglement = date, .montant = montant, .modeReglement = mode,
                    .affectations = std::move(affectations), .statut = statut, .createdAt = date, .updatedAt = date};
        fs->addReglement(r);
        return r;
    }
    // The invoice id is derived from its number: "FAC-2026-00001" becomes "fac_FAC-2026-00001". An
    // invoice stored by a test must use that same id for the allocation to reach it.
    static AffectationReglement vers(const std::string& numero, double montant) {
        return {.factureId = "fac_" + numero, .factureNumero = numero, .montantAffecte = montant};
    }
    // Gives the position among the visible settlements, which is also the card's row. The base
    // class must be named in the call, because this function hides the one it inherits.
    static int rowOf(const ReglementsListScreen& list, const std::string& id) { return ListesScreensTest::rowOf(list.visibleReglements(), id); }
};

// Four settlements cover both types, the three statuses and the three allocation cases: full, none
// and more than the amount. Their dates are one day apart, which gives the final order check a
// single right answer.
TEST_F(ReglementsListTest, OpenedFromTheHubWithItsStripCardsAndFilters) {
    // The setting is static and so outlives a test; fixing it here keeps the amounts in one known
    // form.
    AppConstants::setShowDecimals(false);
    const DateTime now = DateTime::now();
    reglement("01", TypeReglement::encaissement, StatutReglement::valide, 30000, {vers("FAC-2026-00001", 30000)},
              now.subtract(24h * 4), ModeReglement::virement);
    reglement("02", TypeReglement::encaissement, StatutReglement::brouillon, 20000, {}, now.subtract(24h * 3));
    reglement("03", TypeReglement::remboursement, StatutReglement::annule, 5000, {}, now.subtract(24h * 2));
    reglement("04", TypeReglement::encaissement, StatutReglement::valide, 10000,
              {vers("FAC-2026-00002", 8000), vers("FAC-2026-00003", 4000)}, now.subtract(24h));
    ModuleScreenRegistry registry;
    registerFacturationScreens(registry);
    devis::setFactureOpener({});  // the quote sheets' hook is not this test's
    auto* stack = stackOf(new FacturationScreen(screens()));
    top<FacturationScreen>(stack)->openModule(QString::fromUtf8("Règlements"));
    settle();
    auto* list = top<ReglementsListScreen>(stack);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(textOf<QLabel>(list, "title"), QString::fromUtf8("Règlements"));
    EXPECT_EQ(textOf<QLabel>(list, "resultCount"), QString::fromUtf8("4 règlement(s)"));
    // The three status counts add up to the total: 2 + 1 + 1 = 4.
    for (const auto& [key, count] : {std::pair{"total", "4"}, {"valide", "2"}, {"brouillon", "1"}, {"annule", "1"}})
        EXPECT_EQ(stat(list, key), count) << key;
    // The draft counts along with the validated ones: 30000 + 20000 + 10000 = 60000.
    EXPECT_EQ(tile(list, "encaissements"), ecranMontant(60000));
    EXPECT_EQ(tile(list, "remboursements"), ecranMontant(5000));  // cancelled, still counted
    // Amount less allocations, settlement by settlement: 30000 - 30000, 20000 - 0, 5000 - 0 and
    // 10000 - 12000, which makes 23000.
    EXPECT_EQ(tile(list, "nonAffecte"), ecranMontant(20000 + 5000 - 2000));  // over-allocation lowers it

    auto* sk = list->skeleton();
    const QString full = sk->cardText(rowOf(*list, "reg_01"));
    // Nothing is left of this one, 30000 out of 30000, so the card must leave the remainder out
    // instead of showing a zero.
    EXPECT_FALSE(full.contains(QString::fromUtf8("non affecté"))) << full.toStdString();
    EXPECT_TRUE(full.contains("1 facture(s)"));
    EXPECT_TRUE(full.contains("Virement"));
    const QString draft = sk->cardText(rowOf(*list, "reg_02"));
    EXPECT_TRUE(draft.contains(ecranMontant(20000) + QString::fromUtf8(" non affecté"))) << draft.toStdString();
    // With no allocation the card drops the invoice count altogether; it does not show "0
    // facture(s)".
    EXPECT_FALSE(draft.contains("facture(s)"));
    EXPECT_TRUE(sk->cardText(rowOf(*list, "reg_04")).contains("2 facture(s)"));

    // Money paid back: arrow up and the amount in red; money in: arrow down, green.
    const auto& refund = sk->cardList()->card(rowOf(*list, "reg_03")).lines[0];
    EXPECT_EQ(refund.left[0].icon, "arrow_upward");
    EXPECT_EQ(refund.right[0].text, ecranMontant(5000));
    EXPECT_EQ(refund.right[0].color, QColor("#D13438"));
    const auto& cashIn = sk->cardList()->card(rowOf(*list, "reg_01")).lines[0];
    EXPECT_EQ(cashIn.left[0].icon, "arrow_downward");
    EXPECT_EQ(cashIn.right[0].color, QColor("#107C10"));

    // setCurrentText picks an entry by its exact text and leaves a non-editable box as it was when
    // none matches, so these words must equal the labels in the filter.
    list->findChild<QComboBox*>("typeFilter")->setCurrentText("Remboursement");
    ASSERT_EQ(list->visibleReglements().size(), 1u);
    EXPECT_EQ(list->visibleReglements()[0].id, "reg_03");
    // The filters add up. If the type stayed on refunds, the next one would find nothing, as the
    // only transfer is money received.
    list->clearFilters();
    list->findChild<QComboBox*>("modeFilter")->setCurrentText("Virement");
    ASSERT_EQ(list->visibleReglements().size(), 1u);
    list->clearFilters();
    // The search reads the client and the settlement number, not the allocations.
    sk->searchField()->setText("fac-2026-00002");
    // That invoice number is in an allocation of reg_04, yet the list must come out empty.
    EXPECT_TRUE(list->visibleReglements().empty());
    EXPECT_EQ(textOf<QLabel>(list, "emptyTitle"), QString::fromUtf8("Aucun règlement trouvé"));
    // Typed in lower case while the stored number is REG-2026-04, so the search has to ignore
    // case. The new text replaces the previous one, hence no clearing in between.
    sk->searchField()->setText("reg-2026-04");
    ASSERT_EQ(list->visibleReglements().size(), 1u);
    EXPECT_EQ(list->visibleReglements()[0].id, "reg_04");
    list->clearFilters();
    // All four are back once the filters are cleared. Their ages are one day for 04, two for 03,
    // three for 02 and four for 01.
    ASSERT_EQ(list->visibleReglements().size(), 4u);
    EXPECT_EQ(list->visibleReglements()[0].id, "reg_04");  // newest first
}

// "validate" belongs to drafts and "cancel" to drafts and validated settlements, both subject to
// the user's rights. A cancelled settlement keeps its details only.
TEST_F(ReglementsListTest, MenuEntriesFollowTheStatusAndTheRights) {
    const DateTime now = DateTime::now();
    reglement("br", TypeReglement::encaissement, StatutReglement::brouillon, 100, {}, now);
    reglement("va", TypeReglement::encaissement, StatutReglement::valide, 100, {}, now);
    reglement("an", TypeReglement::encaissement, StatutReglement::annule, 100, {}, now);
    // The user is dereferenced without a test below, so a new case must set one. The menus are
    // keyed by the short id, without the "reg_" prefix.
    struct Case {
        std::optional<users::User> user;
        std::map<std::string, QStringList> menus;
    };
    const std::vector<Case> cases{
        {caissier,
         {{"br", {"details", "edit", "validate", "cancel", "delete"}}, {"va", {"details", "cancel"}}, {"an", {"details"}}}},
        // Editing and deleting only say they are not there yet: no right needed.
        {users::User{.id = "u_n", .username = "n", .firstName = "No", .lastName = "Right"},
         {{"br", {"details", "edit", "delete"}}, {"va", {"details"}}}},
    };
    for (const auto& c : cases) {
        // The user is set before the screen is built, and each case gets a new screen, so no
        // rights carry over from the previous user.
        users->setCurrentUser(*c.user);
        ReglementsListScreen list(screens());
        settle();
        // The three settlements share one date, which gives them no dependable order; each row is
        // therefore looked up by id.
        for (const auto& [id, menu] : c.menus)
            EXPECT_EQ(values(list.rowActions(list.visibleReglements()[std::size_t(rowOf(list, "reg_" + id))])), menu)
                << c.user->username << " " << id;
    }
}

// A validated settlement pays: its allocation pays the invoice, its money
// lands on the bank account its mode names and its entry books it there;
// its cancellation hands all of it back.
TEST_F(ReglementsListTest, ValidateAndCancelStampTheApplicationClockAndBookThenHandBackThePayment) {
    const DateTime now = DateTime::now();
    facture("fac_FAC-2026-00001", "FAC-2026-00001", StatutFacture::validee, now.subtract(24h * 10), now.add(24h * 20), 30000);
    // Only 12000 of the 30000 is allocated, so the share that pays the invoice and the sum that
    // reaches the bank can be told apart.
    reglement("01", TypeReglement::encaissement, StatutReglement::brouillon, 30000, {vers("FAC-2026-00001", 12000)},
              now.subtract(24h), ModeReglement::virement);
    ASSERT_EQ(banque().soldeCourant, 0);
    auto* stack = stackOf(new ReglementsListScreen(screens()));
    auto* list = top<ReglementsListScreen>(stack);
    // The count is taken before anything is validated, so the later checks measure what the
    // actions add, whatever the store already held.
    const std::size_t entries = service->getEcritures().size();

    // Five minutes ahead of the time read above. A stamp taken from the system clock would then
    // miss the comparison on updatedAt.
    clock->set(now.add(5min));
    // The handler is set before the action is triggered, so that it is in place when the dialog
    // opens.
    whenDialog("validerReglementDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(),
                  QString::fromUtf8("Voulez-vous valider le règlement REG-2026-01 ?"));
        clickIn(d, "confirmButton");
    });
    list->skeleton()->triggerRowAction(0, "validate");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Règlement validé avec succès"));
    EXPECT_EQ(messageKind(stack), MessageKind::success);
    // Read again from the service, since the value returned when it was stored is a copy and would
    // still be a draft.
    Reglement stored = service->getAllReglements()[0];
    EXPECT_EQ(stored.statut, StatutReglement::valide);
    EXPECT_TRUE(stored.updatedAt.isAtSameMomentAs(MongoSyncService::now()));
    ASSERT_EQ(stored.affectations.size(), 1u);
    EXPECT_EQ(stored.affectations[0].montantAffecte, 12000);
    EXPECT_EQ(stat(list, "valide"), "1");
    Facture payee = *fs->getFactureById("fac_FAC-2026-00001");
    // The invoice receives its allocation and not the whole settlement: 12000 out of 30000, hence
    // partly paid.
    EXPECT_EQ(payee.montantRegle, 12000);
    EXPECT_EQ(payee.statut, StatutFacture::partiellementPayee);
    const auto ecritures = service->getEcritures();
    ASSERT_EQ(ecritures.size(), entries + 1);
    const auto posee = std::find_if(ecritures.begin(), ecritures.end(),
                                    [](const auto& e) { return e.reglementId == std::optional<std::string>("reg_01"); });
    ASSERT_NE(posee, ecritures.end());
    // The entry carries the full 30000, including the 18000 that no invoice has claimed, and the
    // bank balance below rises by the same sum.
    EXPECT_EQ(posee->totalDebit(), 30000);
    EXPECT_EQ(posee->journalCode, "BQ");
    EXPECT_EQ(banque().soldeCourant, 30000);
    // One validation must leave exactly one treasury operation, tied to the settlement by its id
    // and to the bank account by compteId.
    const auto operations = service->getOperationsTresorerieByReglementId("reg_01");
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].compteId, banque().id);
    EXPECT_EQ(operations[0].type, tresorerie::TypeOperation::entree);

    // Moved on again, so that the cancellation's stamp differs from the one left by the
    // validation.
    clock->set(now.add(10min));
    whenDialog("annulerReglementDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    list->skeleton()->triggerRowAction(0, "cancel");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Règlement annulé"));
    EXPECT_EQ(messageKind(stack), MessageKind::warning);
    stored = service->getAllReglements()[0];
    EXPECT_EQ(stored.statut, StatutReglement::annule);
    EXPECT_TRUE(stored.updatedAt.isAtSameMomentAs(now.add(10min)));
    // The allocation stays on the cancelled settlement as a record, although the invoice no longer
    // counts it.
    EXPECT_EQ(stored.affectations.size(), 1u);
    EXPECT_EQ(values(list->rowActions(list->visibleReglements()[0])), QStringList{"details"});

    payee = *fs->getFactureById("fac_FAC-2026-00001");
    // Back to zero paid, the invoice returns to validated, the status it had before the
    // settlement.
    EXPECT_EQ(payee.montantRegle, 0);
    EXPECT_EQ(payee.statut, StatutFacture::validee);
    EXPECT_EQ(service->getEcritures().size(), entries + 2);  // its entry and the mirror reversing it
    EXPECT_EQ(banque().soldeCourant, 0);
    // The operation is kept and marked cancelled, not deleted, so it can still be found by the
    // settlement's id.
    EXPECT_EQ(service->getOperationsTresorerieByReglementId("reg_01")[0].statut, tresorerie::StatutOperation::annulee);
}

// "Annuler" on a settlement that paid an invoice gives the amount back: the
// invoice is no longer paid by it.
TEST_F(ReglementsListTest, CancellingAPaidSettlementHandsItsAmountBack) {
    const DateTime now = DateTime::now();
    facture("fac_FAC-2026-00002", "FAC-2026-00002", StatutFacture::payee, now.subtract(24h * 10), now.add(24h * 20), 12000,
            12000);
    // The test adds no settlement itself: storing an invoice with 12000 paid out of 12000 leaves
    // one behind, and row 0 below is that one.
    ASSERT_EQ(service->getAllReglements().size(), 1u);
    auto* stack = stackOf(new ReglementsListScreen(screens()));
    auto* list = top<ReglementsListScreen>(stack);
    whenDialog("annulerReglementDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    list->skeleton()->triggerRowAction(0, "cancel");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Règlement annulé"));
    EXPECT_EQ(service->getAllReglements()[0].statut, StatutReglement::annule);
    const Facture f = *fs->getFactureById("fac_FAC-2026-00002");
    EXPECT_EQ(f.montantRegle, 0);
    EXPECT_EQ(f.statut, StatutFacture::validee);
}

TEST_F(ReglementsListTest, DetailDialogShowsTheAllocations) {
    AppConstants::setShowDecimals(false);
    // Built in local time, so that the day shown is 02/12/2026 in whichever time zone the test
    // runs.
    const DateTime date = DateTime::local(2026, 12, 2, 9);
    Reglement r = reglement("01", TypeReglement::encaissement, StatutReglement::valide, 30000,
                            {vers("FAC-2026-00001", 12000), vers("FAC-2026-00002", 8000)}, date, ModeReglement::cheque);
    r.reference = "CHQ-5521";
    r.banque = "BGFI";
    // The reference and bank were set on the copy only. They are written back before the screen is
    // built, so that its first load finds them.
    service->updateReglement(r);
    reglement("02", TypeReglement::remboursement, StatutReglement::brouillon, 700, {}, date.subtract(24h));
    ReglementsListScreen list(screens());
    settle();
    list.skeleton()->triggerRowAction(rowOf(list, "reg_01"), "details");
    QStringList texts = detailTexts();
    // The totals come from the two allocations: 12000 + 8000 = 20000 allocated, and 30000 - 20000
    // = 10000 not allocated.
    for (const QString& expected :
         {QString("REG-2026-01"), QString("Type:"), QString("Encaissement"), QString("Mode:"), QString::fromUtf8("Chèque"),
          QString("Montant:"), ecranMontant(30000), QString("02/12/2026"), QString::fromUtf8("Référence:"),
          QString("CHQ-5521"), QString("Banque:"), QString("BGFI"), QString("Affectations:"),
          "FAC-2026-00001: " + ecranMontant(12000), "FAC-2026-00002: " + ecranMontant(8000),
          QString::fromUtf8("Montant affecté:"), ecranMontant(20000), QString::fromUtf8("Montant non affecté:"),
          ecranMontant(10000)})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join("|").toStdString();
    EXPECT_FALSE(texts.contains("Aucune affectation"));

    list.skeleton()->triggerRowAction(rowOf(list, "reg_02"), "details");
    texts = detailTexts();
    EXPECT_TRUE(texts.contains("Aucune affectation"));
    EXPECT_TRUE(texts.contains("Remboursement"));
    // This settlement has neither a reference nor a bank, and the dialog leaves out such lines
    // with their labels instead of showing them blank.
    EXPECT_FALSE(texts.contains(QString::fromUtf8("Référence:")));
    EXPECT_FALSE(texts.contains("Banque:"));
}

}  // namespace
}  // namespace tavrin::facturation::testing
