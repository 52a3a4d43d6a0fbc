/*
 * Runs the treasury service against a seeded store and checks what each call leaves behind:
 * numbers drawn, balances, ledger entries and stored operations. Accounts are opened through a
 * shared helper, operations are built by the fixture, and the results are read back through the
 * service or straight from the database. Some tests write to the database directly, to set up
 * states such as an old number, a validated record or another machine's change. Numbers come from
 * counters that advance when drawn, so the order of calls inside a test decides the numbers it
 * expects. Refusals are checked by their exact French text or exception type, usually with proof
 * that nothing was written.
 */
#include "core/database/record_patch.h"
#include "compte_tresorerie_ouvert.h"
#include "features/tresorerie/services/tresorerie_service.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/database/store/store.h"
#include "core/services/mongo_sync_service.h"

namespace tavrin::tresorerie {
namespace {

using testing::ComptaTest;

// Adds to the accounting fixture a treasury service and builders for its records. GoogleTest makes
// a new fixture object for each test, so the acting user and the id counter start afresh every
// time.
class TresorerieTest : public ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        // The lambda captures the fixture and returns the current value of acteur when it is
        // called, so a test changes the user's rights by assigning that field, without building
        // the service again.
        treso = std::make_unique<TresorerieService>(*service, *compta, TresorerieDependances{.acteur = [this] {
                                                        return acteur;
                                                    }});
    }
    std::optional<users::User> acteur = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
    CompteTresorerie compte(const std::string& id, const std::string& numero, double solde = 0,
                            TypeCompte type = TypeCompte::caisse) {
        // Initial and current balance start equal, which is the right state for an account that
        // has no validated operation yet.
        CompteTresorerie c{.id = id, .numero = numero, .nom = "Compte " + id, .type = type, .soldeInitial = solde,
                           .soldeCourant = solde, .createdAt = DateTime::local(2026, 1, 1),
                           .updatedAt = DateTime::local(2026, 1, 1)};
        return c;
    }
    // Draws a number from the year's counter on every call, even if the operation is never stored.
    // Tests that expect a given number must count the calls made to this helper before it. The
    // default is a validated operation, which moves money as soon as it is added.
    OperationTresorerie operation(const std::string& compteId, TypeOperation type, double montant,
                                  StatutOperation statut = StatutOperation::validee,
                                  CategorieOperation categorie = CategorieOperation::autreEntree) {
        return OperationTresorerie{.id = "op-" + std::to_string(++n), .numero = treso->generateNumeroOperation(),
                                   .type = type, .categorie = categorie, .compteId = compteId, .compteNom = "Caisse",
                                   .dateOperation = DateTime::local(2026, 3, 15), .montant = montant,
                                   .libelle = "Opération", .statut = statut, .createdBy = "u1",
                                   .createdByName = "Awa"};
    }
    // The entries the test's own writes post: the accounts' opening entries
    // (the owner's money they start with) left out.
    std::vector<comptabilite::Ecriture> ecritures() {
        // The filter works on the local list, so the opening entries stay in the store and merely
        // drop out of the counts the tests make.
        auto e = service->getEcritures();
        std::erase_if(e, [](const comptabilite::Ecriture& x) { return x.id.starts_with("ecr_ouv_"); });
        return e;
    }
    // The result of the lookup is dereferenced unchecked, so the id must be that of a stored
    // account.
    double solde(const std::string& id) { return treso->getCompteById(id)->soldeCourant; }
    int n = 0;
};

// --- accounts --------------------------------------------------------------------------------

TEST_F(TresorerieTest, AccountNumbersNeverRepeat) {
    // Each account type counts on its own: drawing BQ-001 does not move the MM series. Drawing is
    // enough to use up a number, which is why the next bank account gets BQ-002 although BQ-001
    // was never stored.
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::banque), "BQ-001");
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::mobileMoney), "MM-001");
    tavrin::testing::ouvrirCompteTresorerie(
        *service, *compta, compte("b2", treso->generateNumeroCompte(TypeCompte::banque), 0, TypeCompte::banque));
    ASSERT_EQ(treso->getCompteById("b2")->numero, "BQ-002");
    treso->supprimerCompte("b2");
    // With BQ-002 deleted no bank account is left, so a number worked out from the stored accounts
    // would repeat. The counter has already reached 2 and gives 3.
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::banque), "BQ-003") << "not BQ-002 again";

    // A store whose accounts were numbered before the counter existed.
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("c7", "CA-007"));
    // No cash number has been drawn in this test, so the first draw starts from the highest one
    // stored: 7, hence 8.
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::caisse), "CA-008");
}

// A site the cloud numbered writes its number after the counter's, so that
// two sites counting on their own never give one number to two records; a
// missing counter starts past this site's own numbers only, whatever the
// numbers of the shop's other sites (pulled here) or of before it joined.
TEST_F(TresorerieTest, ASiteTheCloudNumberedWritesItsNumberAfterTheCounter) {
    // From here on the site number is 3, and numbers drawn end in \"-3\".
    prefs.setInt(IsarDatabaseService::kSiteNumberPreference, 3);
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::banque), "BQ-001-3");
    // Only CA-004-3 belongs to site 3, so the next number is 5. CA-007 has no site, CA-009-4 is
    // another site's, and CA-011-13 guards against matching on the last digit alone: its site is
    // 13, not 3.
    for (const auto& [id, numero] : std::vector<std::pair<std::string, std::string>>{
             {"avant", "CA-007"}, {"ici", "CA-004-3"}, {"ailleurs", "CA-009-4"}, {"site13", "CA-011-13"}})
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte(id, numero));
    EXPECT_EQ(treso->generateNumeroCompte(TypeCompte::caisse), "CA-005-3");

    // Moving the clock into 2027 selects a year for which nothing has been drawn, so the counter
    // has to be started from the stored operations.
    clock->set(DateTime::utc(2027, 2, 1));
    for (const char* numero : {"OPT-2027-00041-3", "OPT-2027-00090-4", "OPT-2027-00095"})
        service->addOperationTresorerie(OperationTresorerie{.id = numero, .numero = numero, .compteId = "avant",
                                                            .montant = 5, .libelle = "Brouillon"});
    // The same rule for operations: 41 is this site's highest, giving 42. Neither 90 from site 4
    // nor the unsuffixed 95 counts.
    EXPECT_EQ(treso->generateNumeroOperation(), "OPT-2027-00042-3");
}

// Follows the default mark through creation, edit and refusal: creating a marked account takes the
// mark from all the others, and the change must succeed or fail together with the insert.
TEST_F(TresorerieTest, OneAccountCarriesTheDefaultMark) {
    auto a = compte("a", "CA-001");
    a.estParDefaut = true;
    auto b = compte("b", "CA-002");
    b.estParDefaut = true;
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, a);
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, b);
    auto c = compte("c", "BQ-001");
    c.estParDefaut = true;
    // Two accounts hold the mark at this point, so creerCompte has to clear more than one holder.
    treso->creerCompte(c);
    EXPECT_FALSE(treso->getCompteById("a")->estParDefaut);
    EXPECT_FALSE(treso->getCompteById("b")->estParDefaut);
    EXPECT_TRUE(treso->getCompteById("c")->estParDefaut);
    // Losing the mark leaves the account's modification date as it was.
    EXPECT_EQ(treso->getCompteById("a")->updatedAt, a.updatedAt);

    RecordPatchSession session;
    // The service receives the account as it was and as it should be. Only the name differs, and
    // clearing other accounts' marks must not touch the edited account itself.
    treso->modifierCompte(*treso->getCompteById("c"), treso->getCompteById("c")->copyWith({.nom = "Banque principale"}),
                          session);
    EXPECT_TRUE(treso->getCompteById("c")->estParDefaut) << "its own mark stays";

    // A refused account takes nobody's mark away.
    auto doublon = compte("d", "BQ-001");
    doublon.estParDefaut = true;
    // The number BQ-001 is already held by c, so the insert fails. If the mark had been cleared in
    // a separate write, c would have lost it here with no new holder.
    EXPECT_THROW(treso->creerCompte(doublon), store::UniqueViolationError);
    EXPECT_TRUE(treso->getCompteById("c")->estParDefaut);
    EXPECT_FALSE(treso->getCompteById("d"));
}

TEST_F(TresorerieTest, TheDefaultCashAccount) {
    // The shop has no cash account yet, so the number is the first of its series. The returned
    // account is then compared with the stored one, to show that it was saved and not just built.
    const CompteTresorerie c = treso->creerCompteDefaut();
    EXPECT_EQ(c.numero, "CA-001");
    EXPECT_EQ(c.nom, "Caisse");
    EXPECT_EQ(c.devise, "FCFA");
    EXPECT_EQ(c.soldeCourant, 0);
    EXPECT_TRUE(c.estParDefaut);
    EXPECT_TRUE(c.id.starts_with("compte_tresorerie-"));
    const auto stored = treso->getCompteById(c.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->numero, "CA-001");
    EXPECT_TRUE(stored->estParDefaut);
    EXPECT_EQ(stored->createdAt.millisecondsSinceEpoch(), MongoSyncService::now().millisecondsSinceEpoch());
}

// Deletion is refused while operations are booked on the account itself. Being named as the
// destination of a transfer does not count.
TEST_F(TresorerieTest, AnAccountWithOperationsIsNotDeleted) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001"));
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("b", "CA-002"));
    // Three operations on a give the count quoted in the refusal below.
    for (int i = 0; i < 3; ++i) treso->addOperation(operation("a", TypeOperation::entree, 10));
    auto demande = operation("b", TypeOperation::sortie, 5, StatutOperation::brouillon, CategorieOperation::virement);
    demande.compteDestinationId = "c";
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("c", "CA-003"));
    treso->addOperation(demande);
    EXPECT_EQ(refus([&] { treso->supprimerCompte("a"); }), "Impossible de supprimer ce compte : 3 opération(s) associée(s)");
    EXPECT_TRUE(treso->getCompteById("a"));
    // The draft transfer on b names c as its destination, yet c can go. The second call returns
    // false instead of throwing, so deleting twice is harmless to a caller.
    EXPECT_TRUE(treso->supprimerCompte("c"));
    EXPECT_FALSE(treso->getCompteById("c")) << "named only as a destination";
    EXPECT_FALSE(treso->supprimerCompte("c")) << "gone already: nothing to refuse";
}

// --- operations and balances --------------------------------------------------------------------

TEST_F(TresorerieTest, BalancesCountValidatedOperationsOnly) {
    // Traced: 1000 + 500 = 1500, then 1500 - 200 = 1300. The draft of 300 is stored but leaves the
    // balance alone.
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001", 1000));
    treso->addOperation(operation("a", TypeOperation::entree, 500));
    EXPECT_EQ(solde("a"), 1500) << "at once";
    treso->addOperation(operation("a", TypeOperation::sortie, 200));
    treso->addOperation(operation("a", TypeOperation::sortie, 300, StatutOperation::brouillon));
    EXPECT_EQ(solde("a"), 1300);
}

// An operation has its effect when it becomes validated, whether it is added in that state or
// updated to it. Afterwards its accounting fields are frozen, while its reconciliation fields stay
// open.
TEST_F(TresorerieTest, AValidatedOperationGetsItsEntryOnceAndADraftNone) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001", 1000));
    auto frais = operation("a", TypeOperation::sortie, 40, StatutOperation::brouillon, CategorieOperation::fraisGeneraux);
    treso->addOperation(frais);
    EXPECT_TRUE(ecritures().empty());
    EXPECT_EQ(solde("a"), 1000);

    frais.statut = StatutOperation::validee;
    // The stored copy is still a draft, so this update is the moment of validation: the balance
    // goes from 1000 to 960 and one entry is posted.
    treso->updateOperation(frais);
    EXPECT_EQ(solde("a"), 960);
    ASSERT_EQ(ecritures().size(), 1u);
    // The entry carries the operation's id, which ties it to the operation that caused it.
    EXPECT_EQ(ecritures()[0].operationTresorerieId, std::optional<std::string>(frais.id));

    // Validated, it is never rewritten: its amount, account, type or status
    // stay, and so do the balance and the entry.
    const auto corrige = [&](const char* cas, const std::function<void(OperationTresorerie&)>& change) {
        SCOPED_TRACE(cas);
        OperationTresorerie o = *treso->getOperationById(frais.id);
        change(o);
        EXPECT_EQ(refus([&] { treso->updateOperation(o); }),
                  "Cette opération est déjà validée : enregistrez une opération de correction.");
        EXPECT_DOUBLE_EQ(treso->getOperationById(frais.id)->montant, 40);
        EXPECT_EQ(treso->getOperationById(frais.id)->statut, StatutOperation::validee);
        EXPECT_EQ(solde("a"), 960);
        EXPECT_EQ(ecritures().size(), 1u);
    };
    corrige("montant", [](OperationTresorerie& o) { o.montant = 60; });
    corrige("retour au brouillon", [](OperationTresorerie& o) { o.statut = StatutOperation::brouillon; });
    corrige("type", [](OperationTresorerie& o) { o.type = TypeOperation::entree; });
    // The field changed is the destination account, and no account b is open in this test: the
    // refusal still speaks of the validated status.
    corrige("compte", [](OperationTresorerie& o) { o.compteDestinationId = "b"; });
    // Its reconciliation still follows it.
    OperationTresorerie rapprochee = *treso->getOperationById(frais.id);
    // These three fields carry no amount, account or status, so the update goes through on a
    // validated operation without moving the balance or posting again.
    rapprochee.reglementId = "reg-1";
    rapprochee.estRapprochee = true;
    rapprochee.dateRapprochement = DateTime::now();
    treso->updateOperation(rapprochee);
    EXPECT_TRUE(treso->getOperationById(frais.id)->estRapprochee);
    EXPECT_EQ(solde("a"), 960);
    EXPECT_EQ(ecritures().size(), 1u) << "no second entry";

    // An unknown operation is not stored by an update.
    auto inconnue = operation("a", TypeOperation::entree, 1);
    // The call returns without an exception, so a caller can't tell from it that nothing was
    // written.
    treso->updateOperation(inconnue);
    EXPECT_FALSE(treso->getOperationById(inconnue.id));
}

TEST_F(TresorerieTest, AFloatStoredWithoutEntryMovesTheBalanceAndPostsNothing) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("caisse", "CA-001"));
    // The option sansEcriture separates the two effects of a validated operation: the balance
    // moves by 25000 but the ledger is not touched.
    treso->addOperation(operation("caisse", TypeOperation::entree, 25000), {.sansEcriture = true});
    EXPECT_EQ(solde("caisse"), 25000);
    EXPECT_TRUE(ecritures().empty());
    // The sequence is still at 0, so skipping the entry does not use up a number and leaves no
    // gap.
    EXPECT_EQ(service->getSequenceCompta("BQ_2026"), 0);
}

TEST_F(TresorerieTest, OperationNumbersNeverRepeat) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001"));
    EXPECT_EQ(treso->generateNumeroOperation(), "OPT-2026-00001");
    // The helper draws the second number here, before the operation is stored.
    auto derniere = operation("a", TypeOperation::entree, 5);
    EXPECT_EQ(derniere.numero, "OPT-2026-00002");
    treso->addOperation(derniere);
    // Removing the record through the database leaves the counter at 2. A number based on the
    // highest stored operation would hand out 00002 again.
    service->deleteOperationTresorerie(derniere.id);
    EXPECT_EQ(treso->generateNumeroOperation(), "OPT-2026-00003") << "the year's last number is not given again";

    // A year whose operations were numbered before the counter existed.
    auto ancienne = operation("a", TypeOperation::entree, 5);
    ancienne.numero = "OPT-2027-00041";
    service->addOperationTresorerie(ancienne);
    // The year in a number follows the clock, not the operation's date, which is still in March
    // 2026. With no 2027 counter, the first draw continues after 41.
    clock->set(DateTime::utc(2027, 2, 1));
    EXPECT_EQ(treso->generateNumeroOperation(), "OPT-2027-00042");
}

// An account or an operation refused for want of the right takes no number:
// the next one granted gets the first number.
TEST_F(TresorerieTest, ARefusedCreationDrawsNoNumber) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001"));
    acteur = users::User{.id = "u_2", .username = "paul"};
    // Built by hand because the fixture's helper would draw a number itself and spoil the count.
    // It has no numero: saisirOperation assigns one.
    const OperationTresorerie op{.id = "op-x", .type = TypeOperation::entree, .categorie = CategorieOperation::autreEntree,
                                 .compteId = "a", .dateOperation = DateTime::local(2026, 3, 15), .montant = 5,
                                 .libelle = "Opération", .statut = StatutOperation::validee};
    // The right has to be checked before the number is drawn. In the opposite order the granted
    // attempt below would get 00002.
    EXPECT_THROW(treso->saisirOperation(op), std::exception);
    auto c = compte("b", "", 0, TypeCompte::banque);
    EXPECT_THROW(treso->creerCompte(c), std::exception);

    acteur = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
    // The same operation and account are submitted again by an administrator, so the user is the
    // only difference between refusal and success.
    treso->saisirOperation(op);
    treso->creerCompte(c);
    EXPECT_EQ(treso->getOperationById(op.id)->numero, "OPT-2026-00001");
    EXPECT_EQ(treso->getCompteById("b")->numero, "BQ-001");
}

// Covers both ways of reading a period: from the local store, and on a client machine through the
// server.
TEST_F(TresorerieTest, DateRangesIncludeBothBounds) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("a", "CA-001"));
    auto op = operation("a", TypeOperation::entree, 5);
    treso->addOperation(op);
    // Start and end are the operation's exact date. If either bound were exclusive, the result
    // would be empty.
    EXPECT_EQ(treso->getOperationsByDateRange(op.dateOperation, op.dateOperation).size(), 1u);
    // The machine changes role after the operation was stored, so the answers prepared below
    // decide what the next reads return.
    becomeClient();
    // A client machine's period filter is the server's read of the period:
    // what it answers is the list; an answer without operations is a failure,
    // never an empty period.
    repo.operationAnswers[kReadOperationsTresorerieParPeriode] = Json{{"operations", Json::array({op.toJson()})}};
    const auto lues = treso->getOperationsByDateRange(op.dateOperation, op.dateOperation);
    ASSERT_EQ(lues.size(), 1u);
    EXPECT_EQ(lues[0].id, op.id);
    EXPECT_EQ(repo.last()->operation, "runOperation");
    repo.operationAnswers[kReadOperationsTresorerieParPeriode] = Json::object();
    // The answer is an object without \"operations\". Treating it as an empty list would show the
    // user a period with no movement when the read had in fact failed.
    EXPECT_THROW(treso->getOperationsByDateRange(op.dateOperation, op.dateOperation), std::runtime_error);
}

// --- transfers ---------------------------------------------------------------------------------

TEST_F(TresorerieTest, AnApprovedTransferMovesTheMoneyOnce) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("A", "BQ-001", 1000, TypeCompte::banque));
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("B", "CA-001", 0));
    auto demande = operation("A", TypeOperation::sortie, 250, StatutOperation::brouillon, CategorieOperation::virement);
    demande.compteDestinationId = "B";
    demande.libelle = "Approvisionnement";
    treso->addOperation(demande);

    const DateTime approbation = DateTime::local(2026, 3, 16, 8, 0);
    // Fixing the clock makes the twin's id and date predictable, since both are derived from the
    // moment of approval.
    clock->set(approbation);
    treso->approuverDemandeVirement(demande, "u2", "Chef");
    EXPECT_EQ(solde("A"), 750);
    EXPECT_EQ(solde("B"), 250);
    const auto validee = *treso->getOperationById(demande.id);
    EXPECT_EQ(validee.statut, StatutOperation::validee);
    EXPECT_EQ(validee.libelle, "Bon de transfert " + demande.numero + " - Approvisionnement");
    // The list for B holds just the twin: the request is booked on A and only names B as its
    // destination.
    const auto surB = treso->getOperationsByCompte("B");
    ASSERT_EQ(surB.size(), 1u);
    const auto& jumelle = surB[0];
    EXPECT_TRUE(jumelle.id.starts_with("op_" + std::to_string(approbation.millisecondsSinceEpoch()) + "_"));
    EXPECT_TRUE(jumelle.id.ends_with("_in"));
    EXPECT_EQ(jumelle.type, TypeOperation::entree);
    EXPECT_EQ(jumelle.dateOperation, approbation);
    EXPECT_EQ(jumelle.libelle, "Réception virement depuis Compte A - Approvisionnement");
    // The request's number in the reference is what links the twin back to it.
    EXPECT_EQ(jumelle.reference, std::optional<std::string>("Bon transfert " + demande.numero));
    EXPECT_EQ(jumelle.createdByName, "Chef");
    // No income: each leg crosses the transfer account, which the two leave at zero.
    std::set<std::vector<std::string>> postees;
    // Collected in a set so that the check does not depend on which leg is posted first.
    for (const auto& e : ecritures()) postees.insert(lignes(e));
    // Each line reads account, debit, credit. Account 585000 is debited 250 by the outgoing leg
    // and credited 250 by the incoming one, so it nets to zero, while 512000 falls and 530000
    // rises by 250.
    EXPECT_EQ(postees, (std::set<std::vector<std::string>>{{"585000:250:0", "512000:0:250"},
                                                           {"530000:250:0", "585000:0:250"}}));

    // The list that still showed it as a draft.
    EXPECT_EQ(refus([&] { treso->approuverDemandeVirement(demande, "u2", "Chef"); }),
              "Seules les demandes de virement brouillon peuvent être approuvées.");
    EXPECT_EQ(treso->getOperationsByCompte("B").size(), 1u);
}

// Each case passes the earlier checks and fails on the next, which fixes which message a user sees
// when several things are wrong. The first case isn't stored either, yet it is refused for its
// category, so that check comes before the one on the stored status.
TEST_F(TresorerieTest, TransferRequestsAreCheckedInOrder) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("A", "BQ-001", 1000));
    auto base = operation("A", TypeOperation::sortie, 10, StatutOperation::brouillon, CategorieOperation::virement);
    base.compteDestinationId = "B";
    struct Case {
        const char* name;
        // A function rather than a value, because building most of the cases stores an operation
        // and draws a number. That work runs inside the loop, just before the approval.
        std::function<OperationTresorerie()> demande;
        const char* message;
    };
    const Case cases[] = {
        {"not a transfer", [&] {
             auto d = base;
             d.categorie = CategorieOperation::autreSortie;
             return d;
         }, "Cette opération n'est pas un virement interne."},
        {"not stored", [&] { return base; }, "Seules les demandes de virement brouillon peuvent être approuvées."},
        {"no destination", [&] {
             auto d = base;
             // A fresh id and number keep this record from colliding with those stored by the
             // other cases.
             d.id = "sans-destination";
             d.numero = treso->generateNumeroOperation();
             d.compteDestinationId.reset();
             treso->addOperation(d);
             return d;
         }, "Le compte de destination est requis pour valider le virement."},
        {"destination deleted", [&] {
             // Account B is never opened in this test, which to the service looks the same as a
             // destination deleted since the request.
             auto d = base;
             d.id = "vers-supprime";
             d.numero = treso->generateNumeroOperation();
             treso->addOperation(d);
             return d;
         }, "Compte source ou destination introuvable."},
        {"to itself", [&] {
             auto d = base;
             d.id = "vers-soi";
             d.numero = treso->generateNumeroOperation();
             d.compteDestinationId = "A";
             treso->addOperation(d);
             return d;
         }, "Le compte source et le compte destination doivent être différents."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = c.demande();
        EXPECT_EQ(refus([&] { treso->approuverDemandeVirement(d, "u", "U"); }), c.message);
    }
    EXPECT_EQ(solde("A"), 1000);
}

// Approval makes several writes: the request, the twin, two balances and the counter. Making the
// twin's insert fail shows that they are undone together.
TEST_F(TresorerieTest, AFailedApprovalLeavesNoMoneyHalfway) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("A", "BQ-001", 1000));
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("B", "CA-001", 0));
    auto demande = operation("A", TypeOperation::sortie, 250, StatutOperation::brouillon, CategorieOperation::virement);
    demande.compteDestinationId = "B";
    treso->addOperation(demande);
    // The twin's number is already held: its insert is refused.
    auto occupe = operation("B", TypeOperation::entree, 1, StatutOperation::brouillon);
    occupe.numero = "OPT-2026-00099";
    treso->addOperation(occupe);
    // Must come after the calls to the helper, which move the same counter. With 98 set, the
    // approval draws 99, the number occupe holds.
    service->setSequenceCompta("OPT_2026", 98);

    EXPECT_THROW(treso->approuverDemandeVirement(demande, "u", "U"), store::UniqueViolationError);
    EXPECT_EQ(solde("A"), 1000);
    EXPECT_EQ(solde("B"), 0);
    EXPECT_EQ(treso->getOperationById(demande.id)->statut, StatutOperation::brouillon);
    // The draw is undone with the rest, so a failed approval uses up no number.
    EXPECT_EQ(service->getSequenceCompta("OPT_2026"), 98);
}

// --- a draft's edit ----------------------------------------------------------------------

Json trChange(const char* champ, Json avant, Json apres) {
    return Json{{champ, Json{{"avant", std::move(avant)}, {"apres", std::move(apres)}}}};
}

// A hand-entered draft corrected before anyone validates it: only the fields
// the user changed reach the stored copy, over what another machine changed
// meanwhile; what identifies it and who entered it stay, and no money moves.
TEST_F(TresorerieTest, ADraftsEditChangesOnlyTheFieldsTheUserChanged) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("ca", "CA-001", 1000));
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("bq", "BQ-001", 0, TypeCompte::banque));
    auto brouillon = operation("ca", TypeOperation::sortie, 12500, StatutOperation::brouillon,
                               CategorieOperation::fraisGeneraux);
    brouillon.reference = "chq 1";
    service->addOperationTresorerie(brouillon);
    // Plays the other machine: the label changes in the store while the form still holds the old
    // copy.
    auto ailleurs = brouillon;
    ailleurs.libelle = "Loyer mars";
    service->updateOperationTresorerie(ailleurs);

    auto edite = brouillon;  // the form's copy, opened before the other machine's change
    edite.montant = 13000;
    edite.compteId = "bq";
    // The account name is not an editable field. It is absent from the patch below, and the stored
    // name is taken from the account chosen.
    edite.compteNom = "ignored";
    edite.reference.reset();
    // The patch is the difference between the form's copy before and after editing, not against
    // the store. The label is equal in both, so the form's outdated text is never sent.
    const RecordPatch patch =
        RecordPatch::entre("operations_tresorerie", brouillon.id, TresorerieService::champsBrouillon(brouillon),
                           TresorerieService::champsBrouillon(edite), TresorerieService::brouillonPatchSpec());
    EXPECT_EQ(patch.nomsDesChamps(), (std::vector<std::string>{"compteId", "montant", "reference"}));
    const auto ecrite = treso->modifierBrouillon(brouillon.id, patch.champs);

    const auto stockee = *service->getOperationTresorerieById(brouillon.id);
    EXPECT_EQ(ecrite.libelle, "Loyer mars") << "answered as stored";
    EXPECT_DOUBLE_EQ(ecrite.montant, 13000);
    EXPECT_DOUBLE_EQ(stockee.montant, 13000);
    EXPECT_EQ(stockee.compteId, "bq");
    EXPECT_EQ(stockee.compteNom, "Compte bq") << "the account's own name";
    EXPECT_FALSE(stockee.reference);
    EXPECT_EQ(stockee.libelle, "Loyer mars") << "the other machine's label stays";
    EXPECT_EQ(stockee.numero, brouillon.numero);
    EXPECT_EQ(stockee.statut, StatutOperation::brouillon);
    EXPECT_EQ(stockee.createdBy, "u1");
    EXPECT_EQ(stockee.createdByName, "Awa");
    EXPECT_EQ(stockee.type, TypeOperation::sortie);
    EXPECT_EQ(stockee.categorie, CategorieOperation::fraisGeneraux);
    EXPECT_GT(stockee.updatedAt, brouillon.updatedAt);
    EXPECT_DOUBLE_EQ(solde("ca"), 1000);
    EXPECT_DOUBLE_EQ(solde("bq"), 0);
    EXPECT_TRUE(ecritures().empty()) << "a draft posts nothing";

    // The label changed on both sides: nothing written, the field named with its stored value.
    try {
        // The user started from \"Opération\" but the store now holds \"Loyer mars\", so writing
        // \"Autre\" would silently erase the other machine's change.
        treso->modifierBrouillon(brouillon.id, trChange("libelle", "Opération", "Autre"));
        ADD_FAILURE() << "no conflict";
    } catch (const RecordPatchConflict& e) {
        EXPECT_NE(std::string(e.what()).find("Libellé"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Loyer mars"), std::string::npos) << e.what();
    }
    EXPECT_EQ(*service->getOperationTresorerieById(brouillon.id), stockee);
}

// Goes through the refusals one by one, each with its exact message, then checks that every stored
// operation is unchanged.
TEST_F(TresorerieTest, ADraftsEditIsRefusedInFrenchUnlessADraftOfSoundValues) {
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compte("ca", "CA-001", 1000));
    auto ferme = compte("ferme", "CA-002");
    ferme.statut = StatutCompte::inactif;
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, ferme);
    // One operation for each situation: an editable draft, a validated one, a cancelled one and a
    // draft transfer. They are written directly to the database, so each status stands as given.
    const auto d = operation("ca", TypeOperation::sortie, 500, StatutOperation::brouillon,
                             CategorieOperation::fraisGeneraux);
    const auto v = operation("ca", TypeOperation::sortie, 500, StatutOperation::validee,
                             CategorieOperation::fraisGeneraux);
    const auto a = operation("ca", TypeOperation::sortie, 500, StatutOperation::annulee,
                             CategorieOperation::fraisGeneraux);
    const auto t = operation("ca", TypeOperation::sortie, 500, StatutOperation::brouillon, CategorieOperation::virement);
    std::vector<OperationTresorerie> avant;
    for (const auto& o : {d, v, a, t}) {
        service->addOperationTresorerie(o);
        // Keeps the copy read back from the store, so that the final comparison is between two
        // stored forms.
        avant.push_back(*service->getOperationTresorerieById(o.id));
    }
    // The date is taken in the form the patch uses, so the starting value matches the store and
    // the refusal concerns the new value, not a conflict.
    const Json date = TresorerieService::champsBrouillon(d).at("dateOperation");
    const Json montant = trChange("montant", 500, 600);
    struct Cas {
        std::string id;
        Json modifications;
        std::string refus;
    };
    // Limits are tested one step beyond: 201 characters for a label of at most 200, 2001 for notes
    // of at most 2000. Changing the type alone to entree is refused because the category kept from
    // the draft, fraisGeneraux, no longer fits. The last two entries have the wrong shape: a bare
    // value without before and after, and an array in place of an object.
    const std::vector<Cas> cas{
        {v.id, montant, "Seules les opérations brouillon peuvent être modifiées."},
        {a.id, montant, "Seules les opérations brouillon peuvent être modifiées."},
        {t.id, montant, "Une demande de virement ne se modifie pas : elle s'approuve ou se supprime."},
        {"op-inconnue", montant, "Opération introuvable"},
        {d.id, trChange("montant", 500, -5), "Le montant doit être positif"},
        {d.id, trChange("montant", 500, "600"), "Le montant doit être positif"},
        {d.id, trChange("montant", 500, 1e15), "Le montant est trop élevé"},
        {d.id, trChange("libelle", "Opération", "   "), "Le libellé est requis"},
        {d.id, trChange("libelle", "Opération", std::string(201, 'x')), "Le libellé ne dépasse pas 200 caractères"},
        {d.id, trChange("notes", nullptr, std::string(2001, 'x')), "Les notes ne dépassent pas 2000 caractères"},
        {d.id, trChange("categorie", "fraisGeneraux", "virement"),
         "Cette catégorie ne convient pas à ce type d'opération."},
        {d.id, trChange("type", "sortie", "entree"), "Cette catégorie ne convient pas à ce type d'opération."},
        {d.id, trChange("type", "sortie", "depense"), "Type d'opération invalide"},
        {d.id, trChange("compteId", "ca", "nulle-part"), "Compte non trouvé"},
        {d.id, trChange("compteId", "ca", "ferme"), "Ce compte ne permet pas de décaissement."},
        {d.id, trChange("dateOperation", date, "hier"), "Date d'opération invalide"},
        {d.id, trChange("statut", "brouillon", "validee"), "Ce champ d'une opération ne se modifie pas : statut"},
        {d.id, trChange("createdBy", "u1", "u9"), "Ce champ d'une opération ne se modifie pas : createdBy"},
        {d.id, Json{{"montant", 600}}, "Modification d'opération invalide"},
        {d.id, Json::array(), "Modification d'opération invalide"},
    };
    for (const auto& c : cas) {
        try {
            treso->modifierBrouillon(c.id, c.modifications);
            ADD_FAILURE() << "accepted: " << json::dumpCompact(c.modifications);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.refus) << json::dumpCompact(c.modifications);
        }
    }
    // The same change on the same draft, now by a user without the right, is refused with the
    // permission message.
    acteur = users::User{.id = "u_vente", .username = "vente"};
    try {
        treso->modifierBrouillon(d.id, montant);
        ADD_FAILURE() << "accepted without the right";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), kTresoPermissionRefusee);
    }
    // Covers all the attempts above at once: a single field written before a refusal would show up
    // here.
    for (const auto& o : avant) EXPECT_EQ(*service->getOperationTresorerieById(o.id), o) << o.id;
}

}  // namespace
}  // namespace tavrin::tresorerie
