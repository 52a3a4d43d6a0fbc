// Cash-in, cash-out, reconciliation and statistics on a real database file,
// with the real invoicing service and posting core.
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compte_tresorerie_ouvert.h"
#include "factures_par_leurs_routes.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/services/mongo_sync_service.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/home/screens/home_figures.h"
#include "features/tresorerie/services/treasury_figure_sources.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/sqlite.h"

namespace tavrin::tresorerie {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;
using facturation::ModeReglement;
using facturation::StatutFacture;

// Shared ground for the payment, reconciliation and statistics tests. Each test starts with a bank
// account "bq" holding 1000 and a till "ca" holding 0, so expected balances count from there: 400
// cashed into the bank gives 1400. The helpers write through two doors: `routes` and `paie` go
// through the treasury's own rules, while `service` and `fs` store a record directly.
class TresoReglementsTest : public facturation::testing::FacturationServiceTest {
protected:
    // The base must come first, since it supplies `service`, `compta` and `fs`, which `paie` is
    // built on. `routes` comes last because it takes a reference to `paie`.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        // An administrator by default, so that rights don't get in the way of tests about
        // something else. The tests on rights replace or reset this member.
        acteur = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
        reglages = parametres::ParametresGeneraux::defaut();
        // One euro counts for 2.5 in the main currency; the statistics test relies on it to turn
        // 100 EUR into 250.
        reglages.tauxChange.devise2 = "EUR";
        reglages.tauxChange.tauxDevise2 = 2.5;
        // Both lambdas read the fixture's members when called, not when the service is built. A
        // test can therefore change `acteur` halfway and the next payment is judged with the new
        // user.
        paie = std::make_unique<TresorerieService>(
            *service, *compta,
            TresorerieDependances{.facturation = fs.get(),
                                  .acteur = [this] { return acteur; },
                                  .parametres = [this] { return std::optional(reglages); }});
        // The accounts are opened with their entry rather than just stored, so the 1000 in the
        // bank is matched in the books. `ecritures()` later leaves that opening entry out.
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresoCompte("bq", TypeCompte::banque, 1000));
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresoCompte("ca", TypeCompte::caisse, 0));
        routes.emplace(*service, *compta, *fs, *paie, tavrin::testing::PaiementDeFacture{.compte = {.id = "ca"}});
    }
    // The entries the payments post: the accounts' opening entries (the
    // owner's money they start with) and the invoices' own left out.
    std::vector<comptabilite::Ecriture> ecritures() {
        auto e = service->getEcritures();
        // An entry naming an invoice but no settlement is the invoice's own posting. A payment's
        // entry may name both, and the second test keeps it in the result.
        std::erase_if(e, [](const comptabilite::Ecriture& x) {
            return x.id.starts_with("ecr_ouv_") || (x.factureId && !x.reglementId);
        });
        return e;
    }
    // The reverse of SetUp. `routes` refers to `paie`, and `paie` holds the raw pointer
    // `fs.get()`, so both must be gone before the base releases what they point to.
    void TearDown() override {
        routes.reset();
        paie.reset();
        FacturationServiceTest::TearDown();
    }
    // The opening and current balances get the same amount: the account starts with no movement
    // between the two.
    static CompteTresorerie tresoCompte(const std::string& id, TypeCompte type, double solde,
                                        const std::string& devise = "FCFA") {
        return CompteTresorerie{.id = id, .numero = id + "-001", .nom = "Compte " + id, .type = type,
                                .soldeInitial = solde, .soldeCourant = solde, .devise = devise};
    }
    // Entered as a draft and validated, its total posted on the party's account.
    Facture tresoFacture(const std::string& id, double total,
                         CategorieFacture categorie = CategorieFacture::client) {
        // One line, quantity 1 and no VAT, so the invoice's total is exactly `total` and the
        // amounts in the tests need no rounding. The dates come from the fixture's clock, so a
        // test sets the clock first to place an invoice in time. A supplier invoice carries the
        // same party, "Awa".
        Facture f{.id = id, .numero = "FAC-" + id, .categorie = categorie,
                  .clientId = "cli_1", .clientNom = "Awa", .dateFacture = maintenant(), .dateEcheance = maintenant(),
                  .lignes = {facturation::LigneFacture{.id = "l", .description = "Service", .quantite = 1,
                                                       .prixUnitaireHT = total, .tauxTva = 0}},
                  .createdAt = maintenant(), .updatedAt = maintenant()};
        return routes->validerBrouillon(f);
    }
    // A settlement named by no treasury operation, its entry posted as it is
    // stored: paid by mobile money, a wallet the shop keeps no treasury
    // account of, so no balance moves until an operation is reconciled with it.
    void tresoReglement(const std::string& id, const DateTime& jour, double montant,
                        facturation::StatutReglement statut = facturation::StatutReglement::valide) {
        // The date and status are left to the caller so that drafts and cancelled settlements can
        // be stored too; the reconciliation lists must leave those out.
        fs->addReglement(facturation::Reglement{.id = id, .numero = "REG-" + id, .clientNom = "Awa",
                                                .dateReglement = jour, .montant = montant,
                                                .modeReglement = ModeReglement::mobileMoney, .statut = statut});
    }
    // `id` is passed only to send the same payment twice. Without it two calls are two payments,
    // as 400 then 600 are on one invoice.
    void encaisser(const std::string& compte, const std::string& facture, double montant,
                   ModeReglement mode = ModeReglement::especes, const std::string& id = {}) {
        routes->encaisser(facture, montant, {.compte = {.id = compte}, .mode = mode, .reference = "REF", .id = id});
    }
    // Reads the stored balance afresh on each call. The account must exist, since the result is
    // dereferenced without a check.
    double tresoSolde(const std::string& id) { return service->getCompteTresorerieById(id)->soldeCourant; }
    // Builds the operation without storing it, so that a test can still alter it, for instance to
    // set a link or a flag. Nothing is reconciled by default. The account's name stays "Caisse"
    // even when `compteId` is another account; no test here compares it.
    OperationTresorerie tresoOperation(const std::string& id, double montant, StatutOperation statut,
                                       const DateTime& date, TypeOperation type = TypeOperation::entree,
                                       CategorieOperation categorie = CategorieOperation::autreEntree,
                                       const std::string& compteId = "ca") {
        return OperationTresorerie{.id = id, .numero = "OPT-" + id, .type = type, .categorie = categorie,
                                   .compteId = compteId, .compteNom = "Caisse", .dateOperation = date,
                                   .montant = montant, .libelle = id, .statut = statut};
    }

    // Empty means that nobody is signed in, which the payment and reconciliation calls refuse just
    // as they refuse a user without the right.
    std::optional<users::User> acteur;
    parametres::ParametresGeneraux reglages;
    std::unique_ptr<TresorerieService> paie;
    // Invoices validated and paid through the treasury under test.
    std::optional<tavrin::testing::FacturesParLeursRoutes> routes;
};

// --- cash-in and cash-out -------------------------------------------------------------------

TEST_F(TresoReglementsTest, CashInsSettleTheInvoiceAndPostOnTheAccountThatMovedTheMoney) {
    // The payment mode is crossed with the account on purpose in both payments: cash into the
    // bank, a transfer into the till. The journal and the debited account must follow the treasury
    // account, not the mode.
    tresoFacture("f1", 1000);
    encaisser("bq", "f1", 400);  // "Espèces" into a bank account
    auto f = *fs->getFactureById("f1");
    EXPECT_DOUBLE_EQ(f.montantRegle, 400);
    EXPECT_EQ(f.statut, StatutFacture::partiellementPayee);
    EXPECT_DOUBLE_EQ(tresoSolde("bq"), 1400);
    ASSERT_EQ(f.reglementIds.size(), 1u);
    const std::string reg = f.reglementIds[0];
    // The two identifiers differ only in their prefix: the settlement's first four characters are
    // dropped and "op_" put in their place. Changing how either one is made breaks this lookup.
    const auto op = paie->getOperationById("op_" + reg.substr(4));
    ASSERT_TRUE(op) << "the operation shares the settlement's time and suffix";
    // The operation is created validated and already linked to its settlement, which is why both
    // lists of things left to reconcile are empty at the end of the test.
    EXPECT_EQ(op->statut, StatutOperation::validee);
    EXPECT_TRUE(op->estRapprochee);
    EXPECT_EQ(op->reglementId, reg);
    EXPECT_EQ(op->factureId, "f1");
    EXPECT_EQ(op->categorie, CategorieOperation::reglementClient);
    EXPECT_EQ(op->libelle, "Encaissement - Awa (FAC-f1)");
    EXPECT_EQ(us(op->dateOperation), us(maintenant()));

    encaisser("ca", "f1", 600, ModeReglement::virement);  // a transfer keyed into the till
    f = *fs->getFactureById("f1");
    EXPECT_DOUBLE_EQ(f.montantRegle, 1000);
    EXPECT_EQ(f.statut, StatutFacture::payee);
    // The second settlement is appended after the first, so the invoice keeps its payments in the
    // order they were made.
    ASSERT_EQ(f.reglementIds.size(), 2u);
    EXPECT_EQ(f.reglementIds[0], reg);
    EXPECT_EQ(fs->getReglements().size(), 2u);

    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 2u);
    // `ecritures()` would also catch an entry posted by an operation. Two in total, the same as
    // the settlements' entries, proves the money isn't booked twice.
    EXPECT_EQ(ecritures().size(), 2u) << "the operations ask for no entry of their own";
    EXPECT_EQ(entries[0].journalCode, "BQ");
    // Each line reads account, debit, credit. The 400 is debited to the bank and credited to the
    // client, whose debt falls by as much.
    EXPECT_EQ(lignes(entries[0]), (std::vector<std::string>{"512000:400:0", "411000:0:400"}));
    EXPECT_EQ(entries[1].journalCode, "CA");
    EXPECT_EQ(lignes(entries[1]), (std::vector<std::string>{"530000:600:0", "411000:0:600"}));
    EXPECT_TRUE(paie->getOperationsNonRapprochees().empty());
    EXPECT_TRUE(paie->getReglementsNonRapproches().empty());
}

TEST_F(TresoReglementsTest, ACashOutPaysTheSupplierFromTheAccount) {
    tresoFacture("ff", 500, CategorieFacture::fournisseur);
    paie->enregistrerDecaissement("bq", "u1", "Awa", "ff", std::nullopt, 500);
    EXPECT_DOUBLE_EQ(tresoSolde("bq"), 500);
    EXPECT_EQ(fs->getFactureById("ff")->statut, StatutFacture::payee);
    const auto r = fs->getReglements().at(0);
    // Money paid out is stored as a settlement too, told apart by this type. The call gives no
    // mode, and the settlement is stored as a transfer.
    EXPECT_EQ(r.type, facturation::TypeReglement::remboursement);
    EXPECT_EQ(r.modeReglement, ModeReglement::virement);
    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].journalCode, "BQ");
    // The mirror of a cash-in: the supplier's account is debited and the bank credited, taking its
    // balance from 1000 to 500.
    EXPECT_EQ(lignes(entries[0]), (std::vector<std::string>{"401000:500:0", "512000:0:500"}));
    const auto op = paie->getOperations().at(0);
    EXPECT_EQ(op.type, TypeOperation::sortie);
    EXPECT_EQ(op.categorie, CategorieOperation::paiementFournisseur);
    EXPECT_EQ(op.libelle, "Décaissement - Awa (FAC-ff)");
    EXPECT_TRUE(paie->getFacturesFournisseurNonReglees().empty()) << "paid";

    // From the till, the cash account is credited even though the mode is a transfer.
    tresoFacture("ff2", 80, CategorieFacture::fournisseur);
    // 30 out of 80 leaves 50 owed, so this invoice must stay in the list of unpaid supplier
    // invoices while "ff", fully paid, has left it.
    paie->enregistrerDecaissement("ca", "u1", "Awa", "ff2", std::nullopt, 30);
    EXPECT_EQ(lignes(ecrituresDuReglement().at(1)), (std::vector<std::string>{"401000:30:0", "530000:0:30"}));
    EXPECT_EQ(paie->getFacturesFournisseurNonReglees().size(), 1u) << "partly paid stays";
}

// Most refusals below break more than one rule at once, so the message received shows which check
// runs first. Swapping two checks in the service changes a message here even if the payment is
// still refused.
TEST_F(TresoReglementsTest, RefusalsComeInOrderAndStoreNothing) {
    tresoFacture("f1", 1000);
    tresoFacture("f2", 100);
    // Leaves 99.99 to pay on an invoice of 100, which the limit cases below count on.
    encaisser("ca", "f2", 0.01);
    tresoFacture("ff", 10, CategorieFacture::fournisseur);
    // A draft posted nothing and a cancelled invoice's entry is reversed:
    // paid, either would be owed again without its entry.
    brouillon("fb");
    tresoFacture("fa", 100);
    fs->annulerFacture("fa", "Saisie en double");
    tresoFacture("ffa", 100, CategorieFacture::fournisseur);
    fs->annulerFacture("ffa", "Saisie en double");
    // Taken after the setup, so it already counts the payment of 0.01. The refusals must leave
    // this number as it was.
    const auto avant = fs->getReglements().size();
    struct Cas {
        std::function<void()> f;
        std::string message;
    };
    // "nope" names no account. Given with an unknown, draft or cancelled invoice, it is the
    // invoice that is reported, so the invoice is checked before the account. The last case does
    // the same for the category: a client invoice sent to a cash-out is refused as such before the
    // account is looked up. On "f2", 100.01 is 0.02 over the 99.99 left, beyond what is tolerated.
    const std::vector<Cas> cas{
        {[&] { encaisser("nope", "absente", 10); }, "Facture non trouvée"},
        {[&] { encaisser("nope", "fb", 10); }, kFactureNonPayable},
        {[&] { encaisser("nope", "fa", 10); }, kFactureNonPayable},
        {[&] { paie->enregistrerDecaissement("ca", "u", "U", "ffa", std::nullopt, 10); }, kFactureNonPayable},
        {[&] { encaisser("nope", "f1", 10); }, "Compte non trouvé"},
        {[&] { encaisser("ca", "f1", 0); }, "Le montant doit être positif"},
        {[&] { encaisser("ca", "f1", -5); }, "Le montant doit être positif"},
        {[&] { encaisser("ca", "f2", 100.01); }, "Le montant dépasse le reste à payer"},
        {[&] { paie->enregistrerDecaissement("nope", "u", "U", "f1", std::nullopt, 10); },
         "Cette facture n'est pas une facture fournisseur"},
    };
    for (const auto& c : cas) EXPECT_EQ(refus(c.f), c.message);
    EXPECT_EQ(fs->getReglements().size(), avant);
    // A refused payment must not move the invoice's status either: a draft stays a draft and a
    // cancelled invoice stays cancelled.
    for (const auto& [id, statut] : {std::pair{"fb", StatutFacture::brouillon}, std::pair{"fa", StatutFacture::annulee},
                                     std::pair{"ffa", StatutFacture::annulee}})
        EXPECT_EQ(fs->getFactureById(id)->statut, statut) << id;

    // 0.01 over what remains is tolerated.
    encaisser("ca", "f2", 99.99 + 0.01);
    // 100.00 was paid against 99.99 left, and the invoice still ends as paid rather than partly
    // paid.
    EXPECT_EQ(fs->getFactureById("f2")->statut, StatutFacture::payee);

    // Rights: the key of the payment, an administrator, nobody.
    acteur = users::User{.id = "u2", .username = "caissier"};
    // The amount and the account are both valid here, and the same call passes once the right is
    // given, so the refusal comes from the rights alone.
    EXPECT_EQ(refus([&] { encaisser("ca", "f1", 10); }), kTresoPermissionRefusee);
    acteur->directPermissions.set("tresorerie", {"enregistrer_encaissement"});
    encaisser("ca", "f1", 10);
    // The right to cash in doesn't open cash-outs. "ff" still owes 10 and 5 would fit, so nothing
    // but the missing right can stop this.
    EXPECT_EQ(refus([&] { paie->enregistrerDecaissement("ca", "u", "U", "ff", std::nullopt, 5); }),
              kTresoPermissionRefusee);
    acteur.reset();
    EXPECT_EQ(refus([&] { encaisser("ca", "f1", 10); }), kTresoPermissionRefusee);
    // Three payments of 10 were tried on "f1" and one was allowed, hence 10 and not 30.
    EXPECT_DOUBLE_EQ(fs->getFactureById("f1")->montantRegle, 10);
}

TEST_F(TresoReglementsTest, AnEntryThatCannotBePostedOrAFailedInvoiceWriteFailsThePaymentWhole) {
    // `panne` breaks one thing the payment needs and `reparer` puts it back, so each case starts
    // from a working database and fails for its own reason.
    struct Cas {
        const char* nom;
        std::function<void()> panne;
        std::function<void()> reparer;
        std::string message;
    };
    // The table's name comes from the model's schema and is quoted, so the trigger follows the
    // table if it is renamed.
    const std::string factures = quoteIdentifier(FactureIsar::schema().name());
    // Copied before the case deletes it, so that the repair can add back the same journal with the
    // same identifier.
    const auto banque = *service->getJournalByCode("BQ");
    const auto sql = [this](const std::string& q) {
        service->isar().withWriteConnection([&](SqliteConnection& c) { c.exec(q); });
    };
    const std::vector<Cas> cas{
        {"client account", [&] { sansCompte("411000"); }, [&] { avecCompte("411000", "Clients"); },
         "Compte Clients introuvable"},
        {"bank journal", [&] { service->deleteJournal(banque.id); }, [&] { service->addJournal(banque); },
         "Journal BQ non trouvé"},
        // The last write of the payment: the settlement, its entry, the
        // operation and the balance, already written, go back with it.
        {"invoice write",
         [&] {
             // The trigger makes any update of an invoice fail. In SQLite, RAISE(ABORT) undoes the
             // failing statement but leaves the surrounding transaction open with its earlier
             // writes. The settlement, entry and operation therefore disappear only if the payment
             // runs in one transaction that is rolled back as a whole.
             sql("CREATE TRIGGER tresoPanneFacture BEFORE UPDATE ON " + factures +
                 " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
         },
         [&] { sql("DROP TRIGGER tresoPanneFacture"); }, "disque plein"},
    };
    // Validated before anything is broken: its own posting needs the client account, which the
    // first case takes away.
    tresoFacture("f1", 1000);
    for (const auto& c : cas) {
        c.panne();
        // Looks for the text inside the message instead of comparing the whole, since a database
        // error may carry more than the trigger's words.
        EXPECT_NE(refus([&] { encaisser("bq", "f1", 400); }).find(c.message), std::string::npos) << c.nom;
        EXPECT_TRUE(fs->getReglements().empty()) << c.nom;
        EXPECT_TRUE(paie->getOperations().empty()) << c.nom;
        EXPECT_TRUE(ecritures().empty()) << c.nom;
        EXPECT_DOUBLE_EQ(tresoSolde("bq"), 1000) << c.nom;
        const auto f = *fs->getFactureById("f1");
        EXPECT_DOUBLE_EQ(f.montantRegle, 0) << c.nom;
        EXPECT_TRUE(f.reglementIds.empty()) << c.nom;
        // The checks above are EXPECT and not ASSERT, so a failed one doesn't leave the loop
        // before the repair, and the following cases are still tested on a mended database.
        c.reparer();
    }
    // Mended, the same payment goes through.
    encaisser("bq", "f1", 400);
    // 1000 + 400, once: the three failed attempts added nothing to the balance.
    EXPECT_DOUBLE_EQ(tresoSolde("bq"), 1400);
}

TEST_F(TresoReglementsTest, ARepeatedPressStoresOnePaymentAndTwoPaymentsNeverExceedTheInvoice) {
    tresoFacture("f1", 1000);
    // The identifier is drawn once and sent with both calls, as a button pressed twice would do.
    const std::string id = TresorerieService::nouvelIdPaiement(maintenant());
    encaisser("ca", "f1", 300, ModeReglement::especes, id);
    // 700 is still owed, so a second payment of 300 would be accepted on its amount. It is the
    // repeated identifier that makes this call store nothing, and it does so without an error.
    encaisser("ca", "f1", 300, ModeReglement::especes, id);
    EXPECT_EQ(fs->getReglements().size(), 1u);
    EXPECT_DOUBLE_EQ(tresoSolde("ca"), 300);

    tresoFacture("f2", 1000);
    // Atomic because either thread may add to it, possibly at the same time.
    std::atomic<int> refuses{0};
    // The refusal is caught inside the thread: an exception leaving a thread's function ends the
    // whole program through std::terminate.
    const auto payer = [&] {
        try {
            encaisser("ca", "f2", 600);
        } catch (const std::runtime_error&) {
            ++refuses;
        }
    };
    // Each 600 fits in the 1000 owed, but together they make 1200. If the remaining amount were
    // read outside the transaction that writes the payment, both threads could see 1000 and both
    // pass.
    std::thread a(payer), b(payer);
    a.join();
    b.join();
    // Which thread loses is not fixed, so only the number of refusals is checked.
    EXPECT_EQ(refuses.load(), 1);
    const auto f = *fs->getFactureById("f2");
    EXPECT_DOUBLE_EQ(f.montantRegle, 600);
    EXPECT_EQ(f.reglementIds.size(), 1u);
    // 300 from the first invoice plus a single 600 from the second.
    EXPECT_DOUBLE_EQ(tresoSolde("ca"), 900);
}

TEST_F(TresoReglementsTest, CashInListPutsWhatRemainsFirst) {
    // The clock is moved before each invoice because `tresoFacture` dates it from there. It goes
    // back from the 10th to the 5th, so the order of storing is not the order of dates.
    clock->set(DateTime::local(2026, 3, 1));
    tresoFacture("ancienne", 100);
    clock->set(DateTime::local(2026, 3, 10));
    tresoFacture("payee", 100);
    encaisser("ca", "payee", 100);
    clock->set(DateTime::local(2026, 3, 5));
    tresoFacture("recente", 100);
    tresoFacture("ff", 100, CategorieFacture::fournisseur);
    std::vector<std::string> ids;
    for (const auto& f : paie->getFacturesEncaissement()) ids.push_back(f.id);
    // "payee" has the latest date and still comes last, since nothing remains to pay on it. The
    // two unpaid ones come newest first, and the supplier invoice doesn't appear in a cash-in
    // list.
    EXPECT_EQ(ids, (std::vector<std::string>{"recente", "ancienne", "payee"}));
}

// --- reconciliation ---------------------------------------------------------------------------

TEST_F(TresoReglementsTest, ReconciliationLinksEachSettlementOnceAndUndoes) {
    const DateTime jour = DateTime::local(2026, 3, 10);
    // Stored directly through `service`, without a settlement, which gives operations still to be
    // reconciled.
    service->addOperationTresorerie(tresoOperation("o1", 10000, StatutOperation::validee, jour));
    service->addOperationTresorerie(tresoOperation("o2", 50, StatutOperation::validee, jour));
    service->addOperationTresorerie(tresoOperation("brouillon", 50, StatutOperation::brouillon, jour));
    auto orphan = tresoOperation("orphan", 70, StatutOperation::validee, jour);
    orphan.estRapprochee = true;  // reconciled, its settlement link lost
    service->addOperationTresorerie(orphan);
    // The settlements are 9990 against an operation of 10000, and linking them below succeeds:
    // equal amounts are not required.
    tresoReglement("r1", jour, 9990);
    tresoReglement("r2", jour, 9990);
    tresoReglement("rb", jour, 9990, facturation::StatutReglement::brouillon);
    tresoReglement("ra", jour, 9990, facturation::StatutReglement::annule);

    // Keeps the order of the list, so the comparisons check the order as well as the contents.
    const auto ids = [](const auto& v) {
        std::vector<std::string> out;
        for (const auto& x : v) out.push_back(x.id);
        return out;
    };
    EXPECT_EQ(ids(paie->getOperationsNonRapprochees()), (std::vector<std::string>{"o1", "o2"}));
    EXPECT_EQ(ids(paie->getReglementsNonRapproches()), (std::vector<std::string>{"r1", "r2"}));
    // The flag alone places "orphan" here, although it names no settlement. It must not come back
    // among the operations to reconcile.
    EXPECT_EQ(ids(paie->getOperationsRapprochees()), (std::vector<std::string>{"orphan"}));

    paie->rapprocher("o1", "r1");
    const auto o1 = *paie->getOperationById("o1");
    EXPECT_TRUE(o1.estRapprochee);
    EXPECT_EQ(o1.reglementId, "r1");
    EXPECT_EQ(us(*o1.dateRapprochement), us(maintenant()));
    EXPECT_EQ(ids(paie->getOperationsNonRapprochees()), (std::vector<std::string>{"o2"}));
    EXPECT_EQ(ids(paie->getReglementsNonRapproches()), (std::vector<std::string>{"r2"}));
    EXPECT_EQ(paie->getOperationsRapprochees().size(), 2u);

    // The link is one to one, and each side is tried with a free partner: "o2" is free but "r1"
    // taken, then "o1" taken but "r2" free. The message tells which side is at fault.
    EXPECT_EQ(refus([&] { paie->rapprocher("o2", "r1"); }), "Ce règlement est déjà rapproché");
    EXPECT_EQ(refus([&] { paie->rapprocher("o1", "r2"); }), "Cette opération est déjà rapprochée");
    EXPECT_EQ(refus([&] { paie->rapprocher("absente", "r2"); }), "Opération introuvable");
    // A draft operation gets the same answer as one that doesn't exist, and so does a draft
    // settlement just below.
    EXPECT_EQ(refus([&] { paie->rapprocher("brouillon", "r2"); }), "Opération introuvable");
    EXPECT_EQ(refus([&] { paie->rapprocher("o2", "rb"); }), "Règlement introuvable");
    EXPECT_EQ(refus([&] { paie->rapprocher("o2", "absent"); }), "Règlement introuvable");
    EXPECT_EQ(refus([&] { paie->dissocierRapprochement("absente"); }), "Opération introuvable");

    // Undoing clears the flag, the link and the date together. "r1" is offered again only because
    // no operation names it any more.
    paie->dissocierRapprochement("o1");
    const auto libre = *paie->getOperationById("o1");
    EXPECT_FALSE(libre.estRapprochee);
    EXPECT_FALSE(libre.reglementId);
    EXPECT_FALSE(libre.dateRapprochement);
    EXPECT_EQ(ids(paie->getReglementsNonRapproches()), (std::vector<std::string>{"r1", "r2"}));

    acteur = users::User{.id = "u2", .username = "compta"};
    // Linking and undoing are separate rights: this user may reconcile "o1" but not undo it.
    acteur->directPermissions.set("tresorerie", {"rapprocher"});
    paie->rapprocher("o1", "r1");
    EXPECT_EQ(refus([&] { paie->dissocierRapprochement("o1"); }), kTresoPermissionRefusee);
    acteur.reset();
    EXPECT_EQ(refus([&] { paie->rapprocher("o2", "r2"); }), kTresoPermissionRefusee);
    // Still linked: the refused undo left the operation untouched.
    EXPECT_TRUE(paie->getOperationById("o1")->estRapprochee);
}

TEST_F(TresoReglementsTest, ManySettlementsToReconcileKeepTheirOrderAndNoneNamedSlipsIn) {
    // More than one batch of the server's read, in an order other than the identifiers'.
    const DateTime jour = DateTime::local(2026, 3, 10);
    std::vector<std::string> attendus;
    // One transaction around the 1203 settlements and operations, so they are committed together
    // instead of one by one.
    service->runInWriteTransaction([&] {
        for (int i = 0; i < 1203; ++i) {
            // 7919 and 1203 share no factor, so the product modulo 1203 gives each number from 0
            // to 1202 exactly once, in a scattered order: r0, r701, r199 and so on. The
            // identifiers are thus unique without being sorted.
            const std::string id = "r" + std::to_string((i * 7919) % 1203);
            // One settlement in ten is cancelled, 121 in all, and one in three is named by an
            // operation, 401 in all. 40 are both, so 1203 - 121 - 401 + 40 = 721 are expected.
            const auto statut = i % 10 == 0 ? facturation::StatutReglement::annule : facturation::StatutReglement::valide;
            tresoReglement(id, jour, 10, statut);
            // The remainder 1 modulo 6 is also a remainder 1 modulo 3, so each draft operation
            // names a settlement: i = 1 and 7 are drafts, i = 4 and 10 are validated.
            auto op = tresoOperation("o" + std::to_string(i), 10, i % 6 == 1 ? StatutOperation::brouillon
                                                                              : StatutOperation::validee, jour);
            if (i % 3 == 1) op.reglementId = id;  // named, even by a draft
            service->addOperationTresorerie(op);
            // Filled in the order of storing. The settlements share one date, so the list can't
            // owe its order to the day.
            if (statut == facturation::StatutReglement::valide && i % 3 != 1) attendus.push_back(id);
        }
    });
    std::vector<std::string> ids;
    for (const auto& r : paie->getReglementsNonRapproches()) ids.push_back(r.id);
    EXPECT_EQ(ids, attendus);
    // The combined read must agree with the separate ones. Nothing counts as reconciled, because
    // the operations above were given a link but not the flag.
    const auto listes = paie->getListesRapprochement();
    EXPECT_EQ(listes.reglements.size(), attendus.size());
    EXPECT_EQ(listes.operations.size(), paie->getOperationsNonRapprochees().size());
    EXPECT_TRUE(listes.rapprochees.empty());
}

// --- statistics -------------------------------------------------------------------------------

TEST_F(TresoReglementsTest, StatisticsConvertAndKeepToTheMonth) {
    // A second service on the same database, built without `acteur`: the statistics are read with
    // no user given. It sees what is stored through `service` below.
    TresorerieService vide(*service, *compta,
                           TresorerieDependances{.facturation = fs.get(), .parametres = [this] { return std::optional(reglages); }});
    {
        // The fixture's accounts taken away, their money with them: broken on
        // purpose, to start from a shop without accounts.
        const comptabilite::LivresRompusAttendus sansComptes;
        service->deleteCompteTresorerie("bq");
        service->deleteCompteTresorerie("ca");
    }
    auto zero = vide.getTresorerieStats();
    // Without accounts the five figures are present at zero. Comparing the whole map also catches
    // a missing or an extra key.
    EXPECT_EQ(zero, (std::map<std::string, double>{{"soldeTotal", 0}, {"nbComptes", 0}, {"entreeMois", 0},
                                                   {"sortieMois", 0}, {"soldeNetMois", 0}}));

    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresoCompte("ca", TypeCompte::caisse, 1000));
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresoCompte("eur", TypeCompte::banque, 100, "EUR"));
    auto off = tresoCompte("off", TypeCompte::banque, 5000);
    // Set before the account is opened. Its 5000 must stay out of the total, and the account out
    // of the count.
    off.estActif = false;
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, off);

    // The clock sits on the month's last second; the flows of March only.
    clock->set(DateTime::local(2026, 3, 31, 23, 59, 59));
    // 100 on the euro account counts as 250 in the month's money in: a flow is converted with the
    // currency of its account.
    service->addOperationTresorerie(
        tresoOperation("e1", 100, StatutOperation::validee, DateTime::local(2026, 3, 31, 23, 59, 59), TypeOperation::entree,
                       CategorieOperation::autreEntree, "eur"));
    // Would add another 250 if drafts were counted.
    service->addOperationTresorerie(tresoOperation("d1", 100, StatutOperation::brouillon, DateTime::local(2026, 3, 2),
                                                   TypeOperation::entree, CategorieOperation::autreEntree, "eur"));
    // Dated at the very first instant of March, which belongs to the month.
    service->addOperationTresorerie(tresoOperation("f1", 300, StatutOperation::validee, DateTime::local(2026, 3, 1),
                                                   TypeOperation::sortie, CategorieOperation::fraisGeneraux));
    service->addOperationTresorerie(tresoOperation("f2", 200, StatutOperation::validee, DateTime::local(2026, 3, 9),
                                                   TypeOperation::sortie, CategorieOperation::fraisGeneraux));
    service->addOperationTresorerie(tresoOperation("a1", 50, StatutOperation::validee, DateTime::local(2026, 3, 8),
                                                   TypeOperation::entree, CategorieOperation::autreEntree));
    // The next month's first half-second belongs to April, and the last
    // half-second of March to March.
    auto avril = tresoOperation("avril", 7, StatutOperation::validee, DateTime::local(2026, 4, 1));
    // Midnight on 1 April is already outside: the month's end is exclusive.
    service->addOperationTresorerie(avril);
    // Half a second before April, so at 23:59:59.5. An end of month set at 23:59:59 would lose it,
    // and it is counted even though the clock stands half a second earlier.
    auto fin = tresoOperation("fin", 1, StatutOperation::validee,
                              DateTime::fromMicrosecondsSinceEpoch(DateTime::local(2026, 4, 1).microsecondsSinceEpoch() - 500000));
    service->addOperationTresorerie(fin);
    // A transfer between the shop's own accounts is no money in nor out: its legs count on no side.
    service->addOperationTresorerie(tresoOperation("vs", 80, StatutOperation::validee, DateTime::local(2026, 3, 10),
                                                   TypeOperation::sortie, CategorieOperation::virement));
    service->addOperationTresorerie(tresoOperation("ve", 80, StatutOperation::validee, DateTime::local(2026, 3, 10),
                                                   TypeOperation::entree, CategorieOperation::virement));

    const auto stats = vide.getTresorerieStats();
    // The two active accounts only, 1000 + 250. The operations added above don't change it: stored
    // directly through `service`, they leave the balances as they were.
    EXPECT_DOUBLE_EQ(stats.at("soldeTotal"), 1000 + 100 * 2.5);
    EXPECT_DOUBLE_EQ(stats.at("nbComptes"), 2);
    // The three terms are the 100 EUR converted, "a1" and "fin".
    EXPECT_DOUBLE_EQ(stats.at("entreeMois"), 250 + 50 + 1);
    EXPECT_DOUBLE_EQ(stats.at("sortieMois"), 500);
    EXPECT_DOUBLE_EQ(stats.at("soldeNetMois"), 301 - 500);

    // Up to the evening of the 9th: "e1" and "fin" fall outside, and so do the transfers of the
    // 10th. What goes out is summed per category with a minus sign, 300 + 200 giving -500.
    const auto flux = vide.getFluxParCategorie(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 9, 23, 59, 59));
    EXPECT_EQ(flux, (FluxParCategorie{{"Frais généraux", -500}, {"Autre entrée", 50}}));

    // The window runs from the first of the month to the first of the next, and December must roll
    // over into January of the following year. The hour of the date given is dropped.
    EXPECT_EQ(fenetreMois(DateTime::local(2026, 12, 31, 12)),
              (std::pair{DateTime::local(2026, 12, 1), DateTime::local(2027, 1, 1)}));
}

TEST_F(TresoReglementsTest, TheHomePagesReadTheTreasuryFigures) {
    home::FigureSources sources;
    // The sources receive a function that returns the service rather than the service itself, so
    // it is fetched when a figure is asked for.
    installTreasuryFigureSources(sources, [this]() -> TresorerieService& { return *paie; });
    tresoFacture("f1", 1000);
    encaisser("ca", "f1", 250);
    ASSERT_TRUE(sources.treasuryStats);
    const Json t = sources.treasuryStats();
    // The bank's 1000 plus the 250 just cashed into the till.
    EXPECT_DOUBLE_EQ(t.at("soldeTotal").get<double>(), 1250);
    EXPECT_DOUBLE_EQ(t.at("entreeMois").get<double>(), 250);
    EXPECT_DOUBLE_EQ(t.at("sortieMois").get<double>(), 0);
    ASSERT_EQ(sources.dashboardInitializers.size(), 1u);
    // No check follows: the test passes here as long as the initializer doesn't throw.
    sources.dashboardInitializers[0]();

    // The day's ins and outs: validated operations, neither a draft nor a
    // transfer between the shop's own accounts.
    const DateTime now = MongoSyncService::now();
    // Goes through `paie`, unlike the statistics test, so the treasury's own handling of an
    // operation takes part. The date is `now`, and the 250 cashed in above must fall on the same
    // day to be counted with these.
    const auto op = [&](const char* id, TypeOperation type, CategorieOperation c, StatutOperation st, double m) {
        paie->addOperation(OperationTresorerie{.id = id, .numero = id, .type = type, .categorie = c, .compteId = "ca",
                                               .compteNom = "Compte ca", .dateOperation = now, .montant = m,
                                               .libelle = id, .statut = st, .createdAt = now, .updatedAt = now});
    };
    // Far more than the 250 in the till, and accepted all the same.
    op("fournisseur", TypeOperation::sortie, CategorieOperation::paiementFournisseur, StatutOperation::validee, 160000);
    op("brouillon", TypeOperation::sortie, CategorieOperation::fraisGeneraux, StatutOperation::brouillon, 12500);
    op("virement", TypeOperation::sortie, CategorieOperation::virement, StatutOperation::validee, 5000);
    // Nor the owner's float at a till's opening, nor the closing putting the
    // takings into their accounts: the day's sales brought that money in.
    const auto deLaSession = [&](const char* id, const std::string& libelle) {
        // The three operations made from this are alike in type, category, account, amount and
        // reference. Only the identifier and the label differ, so the label must keep the wording
        // used for tills.
        return OperationTresorerie{.id = id, .numero = id, .type = TypeOperation::entree,
                                   .categorie = CategorieOperation::autreEntree, .compteId = "ca",
                                   .compteNom = "Compte ca", .dateOperation = now, .montant = 15000,
                                   .libelle = libelle, .reference = std::string("S-1"),
                                   .statut = StatutOperation::validee, .createdAt = now, .updatedAt = now};
    };
    // The float posts its own entry, the owner's cash, as the opening does.
    paie->addOperation(deLaSession("fond", "Ouverture caisse POS — S-1"));
    // A closing that counted 15 000 more than the drawer should hold moves
    // them into the cash account, and its entry books the excess.
    service->runInWriteTransaction([&] {
        // The move posts no entry because the closing's entry, generated next, books the same
        // 15000. Both stand in one transaction so that the balance and the books change together;
        // with an entry here as well, the excess would be booked twice.
        paie->addOperation(deLaSession("cloture", "Clôture caisse POS — S-1"), {.sansEcriture = true});
        compta->genererEcritureFermetureCaisse(ventes::SessionCaisse{
            .id = "S-1", .reference = "S-1", .ecartCaisse = 15000.0, .statut = ventes::StatutCaisse::fermee});
    });
    {
        // The card takings a closing moves were booked by sales this fixture
        // does not make: that move alone stands without its sales' entries.
        const comptabilite::LivresRompusAttendus sansLesVentes;
        // Stored with no entry and none to follow, hence the guard, which lasts only for this
        // block.
        paie->addOperation(deLaSession("carte", "Encaissement Carte bancaire POS — S-1"), {.sansEcriture = true});
    }
    ASSERT_TRUE(sources.treasuryPeriod);
    const auto jour = home::dayPeriod(now);
    const Json d = sources.treasuryPeriod(jour.start, jour.end);
    // Only the client's payment. The float, the closing's excess and the card takings, 15000 each,
    // would bring it to 45250.
    EXPECT_DOUBLE_EQ(d.at("entrees").get<double>(), 250);
    // The supplier alone: the draft of 12500 and the transfer of 5000 are left out.
    EXPECT_DOUBLE_EQ(d.at("sorties").get<double>(), 160000);
    // The count follows the same rule as the sums: the client's payment and the supplier's, out of
    // the seven operations stored that day.
    EXPECT_EQ(d.at("operations").get<std::int64_t>(), 2);
}

}  // namespace
}  // namespace tavrin::tresorerie
