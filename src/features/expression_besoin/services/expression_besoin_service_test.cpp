// The requisition service on a real file: its status machine, orders and
// receipts, numbering and rights.
#include "core/database/record_patch.h"
#include "features/expression_besoin/services/expression_besoin_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "database_service_fixture.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::ExpressionBesoinRefusee;
using expression_besoin::ExpressionBesoinService;
using expression_besoin::LigneCharge;
using expression_besoin::LigneExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;
using expression_besoin::TypeExpressionBesoin;
using S = StatutExpressionBesoin;
using T = TypeExpressionBesoin;

// The default user of the fixture. No permission is listed, so isAdmin alone opens the operations,
// and its id differs from the stored requester "u1", so a confirmation it makes passes as
// administrator rather than as requester.
users::User ebsAdmin() { return users::User{.id = "admin", .firstName = "Ad", .lastName = "Min", .isAdmin = true}; }

// Today's date as the numbers carry it, for example 20240105. The zone is the one in force when
// this is called, so a test that changes the zone must do so first.
std::string ebsAujourdhui() {
    const DateTime t = DateTime::now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year(), t.month(), t.day());
    return buf;
}

// An article line with no unit price unless the caller sets one. Without a variant, the receipts
// in these tests name the line "A_" for article "A": article id, underscore, nothing after it.
LigneExpressionBesoin ebsLigne(const std::string& article, std::optional<std::string> variante = std::nullopt,
                               double qte = 10) {
    return {.articleId = article,
            .articleCode = "C" + article,
            .articleNom = "Nom " + article,
            .varianteId = variante,
            .unite = "pièce",
            .quantite = qte};
}

// Puts the service under test on the database of the base fixture. The rights come from the member
// user, which the service reads through a callback, so a test changes who is logged in by
// assigning it, without building a new service.
class ExpressionBesoinServiceTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // Must come first: the next line dereferences the database that the base fixture provides.
        DatabaseServiceTest::SetUp();
        eb = std::make_unique<ExpressionBesoinService>(*service, [this] { return user; });
    }

    // Writes a requisition straight to the database, past the service's rights and transitions, so
    // that a test can start from any status. The copy returned is the one built here, not a fresh
    // read.
    ExpressionBesoin stocker(const std::string& id, S statut, T type = T::articles,
                             std::vector<LigneExpressionBesoin> lignes = {ebsLigne("A")},
                             const std::string& numero = "") {
        ExpressionBesoin e;
        e.id = id;
        // The default number is built from the id, so id "e" gives "EB-20240101-e". Tests that
        // care about the counters pass their own number instead.
        e.numero = numero.empty() ? "EB-20240101-" + id : numero;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::local(2024, 1, 1, 9);
        e.statut = statut;
        e.type = type;
        // The confirmation test relies on this id: a user "u1" without any permission may confirm
        // as the requester.
        e.demandeurId = "u1";
        e.demandeurNom = "Awa Diallo";
        // Only the lines of the requisition's own kind are filled. For a charge the lignes
        // argument is ignored and one line "lc1" is stored, the id the pricing operation of the
        // status table refers to.
        if (type == T::articles)
            e.lignes = std::move(lignes);
        else
            e.lignesCharges = {LigneCharge{.id = "lc1", .libelle = "Transport", .quantite = 2, .unite = "voyage"}};
        service->addExpressionBesoin(e);
        return e;
    }
    // The whole stored record as JSON text. Comparing it before and after a refusal shows a change
    // in any field written to JSON, not just in the status. The record must exist, since the
    // result is dereferenced.
    std::string stocke(const std::string& id) { return service->getExpressionBesoinById(id)->toJson().dump(); }
    // A fresh read, to check what was stored rather than what the service returned. The id must
    // exist.
    ExpressionBesoin lire(const std::string& id) { return *service->getExpressionBesoinById(id); }
    // Orders the given lines through the service, deriving the supplier's name and e-mail from its
    // id, so that two suppliers in one test are told apart in every supplier field.
    ExpressionBesoin commander(const std::string& id, std::vector<LigneExpressionBesoin> lignes,
                               const std::string& frn = "S1") {
        return eb->ajouterBonCommande(id, frn, "Fournisseur " + frn, frn + "@x.fr", DateTime::local(2024, 2, 1), lignes);
    }

    std::optional<users::User> user = ebsAdmin();
    std::unique_ptr<ExpressionBesoinService> eb;
};

// Every row of the status machine, both kinds: the status reached, or the
// exact refusal with nothing written.
TEST_F(ExpressionBesoinServiceTest, StatusMachineTable) {
    using Op = std::function<ExpressionBesoin(ExpressionBesoinService&, const std::string&)>;
    // Each operation is wrapped with fixed arguments, so within the table only the starting status
    // and the kind decide between success and refusal.
    const Op valider = [](auto& s, auto& id) { return s.valider(id); };
    const Op prix = [](auto& s, auto& id) { return s.passerEnAttentePrix(id); };
    const Op charge = [](auto& s, auto& id) { return s.prendreEnChargeCharge(id); };
    const Op bc = [](auto& s, auto& id) {
        return s.ajouterBonCommande(id, "S1", "F1", std::nullopt, DateTime::local(2024, 3, 1), {ebsLigne("A")});
    };
    const Op prixCharges = [](auto& s, auto& id) {
        return s.associerPrixCharges(id, "S1", "F1", std::nullopt, {LigneCharge{.id = "lc1", .libelle = "T", .quantite = 1}});
    };
    const Op livraison = [](auto& s, auto& id) { return s.passerEnAttenteLivraison(id); };
    // Receives 1 of the 10 ordered. The status reached follows from the method called, not from a
    // comparison of quantities: the total receipt below also brings 1 and still ends in livree.
    const Op partielle = [](auto& s, auto& id) {
        return s.enregistrerReceptionPartielle({{"A_", 1}}, id, "m1", std::nullopt, "BR-1", DateTime::local(2024, 4, 1));
    };
    const Op totale = [](auto& s, auto& id) { return s.enregistrerReceptionTotale({{"A_", 1}}, id, "m1", std::nullopt, "BR-1"); };
    const Op confirmer = [](auto& s, auto& id) { return s.confirmerCharge(id); };
    const std::string nonValidable = expression_besoin::kExpressionNonValidable;
    // One row: the status and kind to store, the operation to run, and the outcome. The message is
    // compared only when to is empty, so accepted rows leave it blank.
    struct Cas {
        const char* nom;
        S from;
        T type;
        Op op;
        std::optional<S> to;  // none: refused with message
        std::string message;
    };
    // Articles go brouillon, valide, enAttentePrix, commandee, enAttenteLivraison,
    // partiellementLivree, livree. A charge may jump from valide to commandee with
    // prendreEnChargeCharge, and reaches confirme from commandee or enAttenteLivraison. A second
    // partial receipt keeps partiellementLivree.
    const std::vector<Cas> cas = {
        {"valider art", S::brouillon, T::articles, valider, S::valide, ""},
        {"valider charge", S::brouillon, T::charges, valider, S::valide, ""},
        {"revalider", S::valide, T::articles, valider, std::nullopt, nonValidable},
        {"prix art", S::valide, T::articles, prix, S::enAttentePrix, ""},
        {"prix charge", S::valide, T::charges, prix, S::enAttentePrix, ""},
        {"prix brouillon", S::brouillon, T::articles, prix, std::nullopt, "L'expression doit être validee"},
        {"charge directe", S::valide, T::charges, charge, S::commandee, ""},
        {"charge d'articles", S::valide, T::articles, charge, std::nullopt, "La charge doit être validée"},
        {"charge brouillon", S::brouillon, T::charges, charge, std::nullopt, "La charge doit être validée"},
        {"bc en attente prix", S::enAttentePrix, T::articles, bc, S::commandee, ""},
        {"bc valide", S::valide, T::articles, bc, std::nullopt, "L'expression doit être en attente de prix ou commandée"},
        {"prix charges", S::enAttentePrix, T::charges, prixCharges, S::commandee, ""},
        {"prix charges commandee", S::commandee, T::charges, prixCharges, std::nullopt,
         "L'expression doit être en attente de prix"},
        {"livraison", S::commandee, T::articles, livraison, S::enAttenteLivraison, ""},
        {"livraison charge", S::commandee, T::charges, livraison, S::enAttenteLivraison, ""},
        {"livraison valide", S::valide, T::articles, livraison, std::nullopt, "L'expression doit être commandée"},
        {"partielle", S::enAttenteLivraison, T::articles, partielle, S::partiellementLivree, ""},
        {"partielle encore", S::partiellementLivree, T::articles, partielle, S::partiellementLivree, ""},
        {"totale", S::partiellementLivree, T::articles, totale, S::livree, ""},
        {"reception commandee", S::commandee, T::articles, totale, std::nullopt,
         "L'expression doit être en attente de livraison ou partiellement livrée"},
        {"confirmer", S::commandee, T::charges, confirmer, S::confirme, ""},
        {"confirmer en livraison", S::enAttenteLivraison, T::charges, confirmer, S::confirme, ""},
        {"confirmer articles", S::commandee, T::articles, confirmer, std::nullopt,
         "La charge doit être commandée pour être confirmée"},
        {"confirmer valide", S::valide, T::charges, confirmer, std::nullopt,
         "La charge doit être commandée pour être confirmée"},
        {"quitter livree", S::livree, T::articles, livraison, std::nullopt, "L'expression doit être commandée"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new record for each row, so no row depends on the status left by the one before.
        const std::string id = "e" + std::to_string(n++);
        stocker(id, c.from, c.type);
        const std::string avant = stocke(id);
        if (c.to) {
            const ExpressionBesoin r = c.op(*eb, id);
            EXPECT_EQ(r.statut, *c.to);
            // Reads again because a correct return value alone would not prove that the new status
            // was stored.
            EXPECT_EQ(lire(id).statut, *c.to);
        } else {
            try {
                c.op(*eb, id);
                // ADD_FAILURE records the failure without leaving the loop, so the stored record
                // is still compared and the remaining rows still run.
                ADD_FAILURE() << "accepted";
            } catch (const ExpressionBesoinRefusee& e) {
                EXPECT_EQ(e.what(), c.message);
            }
            EXPECT_EQ(stocke(id), avant) << "a refusal writes nothing";
        }
        // Every operation in the table is also run on an unknown id. It must say that the
        // requisition was not found, rather than give the refusal meant for a wrong status.
        try {
            c.op(*eb, "absent");
            ADD_FAILURE() << "absent accepted";
        } catch (const ExpressionBesoinRefusee& e) {
            EXPECT_STREQ(e.what(), "Expression de besoin non trouvée");
        }
    }
}

TEST_F(ExpressionBesoinServiceTest, ValidationNeedsALineOfItsOwnKind) {
    // The kind stays charges while its only line is replaced by an article line. Validation must
    // therefore look at the lines matching the kind, not at whether either list holds something.
    auto e = stocker("c", S::brouillon, T::charges);
    e.lignesCharges.clear();
    e.lignes = {ebsLigne("A")};
    service->updateExpressionBesoin(e);
    EXPECT_THROW(eb->valider("c"), ExpressionBesoinRefusee) << "article lines do not make a charge valid";
    const auto v = eb->valider(stocker("a", S::brouillon).id);
    // Fatal on purpose, as the next line dereferences the optional date.
    ASSERT_TRUE(v.dateValidation);
    EXPECT_FALSE(v.dateValidation->isUtc()) << "validation date on the local clock";
}

TEST_F(ExpressionBesoinServiceTest, OrdersMatchArticlesAcrossVariantsAndKeepTheFirstSupplier) {
    stocker("e", S::enAttentePrix, T::articles,
            {ebsLigne("A", "v1"), ebsLigne("A", "v2"), ebsLigne("B"), ebsLigne("C")});
    // Only variant v1 is ordered, at 100, yet line v2 of the same article gets the order number
    // and the price too: lines are matched by article id, not by variant.
    auto pa = ebsLigne("A", "v1");
    pa.prixUnitaire = 100;
    auto r1 = commander("e", {pa}, "S1");
    ASSERT_EQ(r1.bonCommandes.size(), 1u);
    const std::string bc1 = r1.bonCommandes[0].numero;
    // The first order number drawn on this file, hence counter 1 padded to four digits.
    EXPECT_EQ(bc1, "BC-" + ebsAujourdhui() + "-0001");
    for (int i : {0, 1}) {
        EXPECT_EQ(r1.lignes[i].bonCommandeNumero, bc1) << "both variants of A belong to the order";
        EXPECT_EQ(r1.lignes[i].prixUnitaire, 100);
    }
    EXPECT_FALSE(r1.lignes[2].bonCommandeNumero);
    try {
        // Mixes an article already ordered, through its other variant, with B, which is free. The
        // order is refused as a whole: B can still be ordered below, so it was not linked on the
        // way.
        commander("e", {ebsLigne("A", "v2"), ebsLigne("B")}, "S2");
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& e) {
        EXPECT_EQ(std::string(e.what()), "L'article \"Nom A\" est déjà dans le bon de commande " + bc1);
    }
    auto r2 = commander("e", {ebsLigne("B")}, "S2");
    // The new order is appended, so back() is S2's, while the requisition's own supplier fields
    // keep describing the first order.
    ASSERT_EQ(r2.bonCommandes.size(), 2u);
    EXPECT_EQ(r2.bonCommandes.back().fournisseurId, "S2");
    EXPECT_EQ(r2.fournisseurId, "S1") << "the current supplier is the first order's";
    EXPECT_EQ(r2.numeroBonCommande, bc1);
    EXPECT_EQ(r2.statut, S::commandee);

    // Removing the first order: its lines unlinked and unpriced, the current
    // supplier cleared but for its e-mail and dates; the status stays.
    auto r3 = eb->supprimerBonCommande(bc1, "e");
    // S2's order for B remains, which is why the status checked below is still commandee.
    ASSERT_EQ(r3.bonCommandes.size(), 1u);
    EXPECT_FALSE(r3.lignes[0].bonCommandeNumero);
    EXPECT_FALSE(r3.lignes[0].prixUnitaire);
    EXPECT_FALSE(r3.fournisseurId);
    EXPECT_FALSE(r3.fournisseurNom);
    EXPECT_FALSE(r3.numeroBonCommande);
    EXPECT_EQ(r3.fournisseurEmail, "S1@x.fr");
    EXPECT_TRUE(r3.dateCommande && r3.dateReceptionPrevue);
    EXPECT_EQ(r3.statut, S::commandee);
    EXPECT_EQ(lire("e").bonCommandes.size(), 1u) << "the removed order does not come back at the next read";
    // The last order back to pricing, lines orderable again.
    auto r4 = eb->supprimerBonCommande(r3.bonCommandes[0].numero, "e");
    EXPECT_EQ(r4.statut, S::enAttentePrix);
    // Would be refused as already ordered if removing the first order had left A linked to it.
    EXPECT_NO_THROW(commander("e", {ebsLigne("A")}));
    // A commandee requisition holding no order at all. Removing an unknown number is not refused
    // here: with no order left, it goes back to enAttentePrix.
    stocker("vide", S::commandee);
    EXPECT_EQ(eb->supprimerBonCommande("BC-x", "vide").statut, S::enAttentePrix);
}

TEST_F(ExpressionBesoinServiceTest, OrdersPastOrderingGoOnlyWhileAnotherRemainsAndNothingArrived) {
    stocker("e", S::enAttentePrix, T::articles, {ebsLigne("A"), ebsLigne("B")});
    // Orders are appended in the order they are made, so the first call's order is at index 0 and
    // the second's at index 1.
    const auto bc1 = commander("e", {ebsLigne("A")}).bonCommandes[0].numero;
    const auto bc2 = commander("e", {ebsLigne("B")}).bonCommandes[1].numero;
    // From here on, an order can be removed only if another remains and no receipt exists. The two
    // parts of this test break one condition each.
    eb->passerEnAttenteLivraison("e");
    const auto r = eb->supprimerBonCommande(bc1, "e");
    EXPECT_EQ(r.statut, S::enAttenteLivraison) << "another order remains";
    const std::string avant = stocke("e");
    try {
        // bc2 is now the only order. Taking it away would leave a requisition awaiting delivery
        // with nothing ordered, so it is refused instead of being sent back to pricing.
        eb->supprimerBonCommande(bc2, "e");
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& e) {
        EXPECT_STREQ(e.what(), "Ce bon de commande ne peut plus être supprimé");
    }
    EXPECT_EQ(stocke("e"), avant);

    stocker("f", S::enAttentePrix, T::articles, {ebsLigne("A"), ebsLigne("B")});
    const auto f1 = commander("f", {ebsLigne("A")}).bonCommandes[0].numero;
    commander("f", {ebsLigne("B")});
    eb->passerEnAttenteLivraison("f");
    // Requisition "f" still has both orders, so the rule that another must remain is met, and the
    // receipt is what separates this case from the accepted removal above.
    eb->enregistrerReceptionPartielle({{"A_", 1}}, "f", "m", std::nullopt, "BR-x", DateTime::local(2024, 5, 1));
    EXPECT_THROW(eb->supprimerBonCommande(f1, "f"), ExpressionBesoinRefusee) << "a receipt exists";
}

TEST_F(ExpressionBesoinServiceTest, PartialThenTotalReceipt) {
    stocker("e", S::enAttenteLivraison);
    const DateTime prochaine = DateTime::local(2024, 6, 1);
    // Receives 4 of the 10 ordered; the total receipt that follows brings the other 6.
    eb->enregistrerReceptionPartielle({{"A_", 4}}, "e", "m1", std::string("n"), "BR-1", prochaine);
    const auto r = eb->enregistrerReceptionTotale({{"A_", 6}}, "e", "m2", std::nullopt, "BR-2");
    ASSERT_EQ(r.receptions.size(), 2u);
    EXPECT_EQ(r.statut, S::livree);
    // The requisition's own receipt number follows the latest receipt, whereas its supplier fields
    // follow the first order.
    EXPECT_EQ(r.numeroBonReception, "BR-2");
    // A total receipt carries no next delivery date, and the one announced by the partial receipt
    // is kept rather than cleared.
    EXPECT_EQ(r.prochaineLivraisonPrevue, prochaine);
    EXPECT_EQ(r.receptions[0].prochaineLivraisonPrevue, prochaine);
    EXPECT_EQ(r.receptions[1].mouvementStockId, "m2");
    EXPECT_TRUE(r.receptions[0].id.starts_with("REC_"));
    // Both receipts are recorded within moments of each other and must still get distinct ids.
    EXPECT_NE(r.receptions[0].id, r.receptions[1].id);
    EXPECT_FALSE(r.receptions[0].dateReception.isUtc()) << "receipts on the local clock";
    // Adds up the stored receipts: 4 + 6 = 10. The key is the article id and an underscore, as in
    // the maps given to the receipts.
    EXPECT_DOUBLE_EQ(lire("e").getQuantiteRecuePourArticle("A_"), 10);
}

TEST_F(ExpressionBesoinServiceTest, NumbersCarryTheLocalDateAndNeverRepeat) {
    // Set before any date is read, so that the expected day and the day in the numbers come from
    // the same zone.
    ScopedTimeZone tz("Pacific/Kiritimati");  // UTC+14: the local day differs from UTC's most of the day
    const std::string jour = ebsAujourdhui();
    EXPECT_EQ(eb->generateNumero(), "EB-" + jour + "-001");
    // For articles this draws from the same counter as generateNumero, hence 002 right after 001.
    EXPECT_EQ(eb->generateNumeroAuto(T::articles), "EB-" + jour + "-002");
    EXPECT_EQ(eb->generateNumeroCharge(), "EC-" + jour + "-001") << "charges count apart";
    EXPECT_EQ(eb->generateNumeroBonCommande(), "BC-" + jour + "-0001");
    EXPECT_EQ(eb->generateNumeroBonReception(), "BR-" + jour + "-0001");
    // After a deletion of the highest, the counter goes on.
    const std::string n3 = eb->generateNumero();
    // n3 is the third EB number drawn, ending in 003. It is stored on a draft because remove
    // accepts only drafts.
    stocker("x", S::brouillon, T::articles, {ebsLigne("A")}, n3);
    eb->remove("x");
    // With the holder of 003 gone, a number worked out from the stored records would fall back to
    // a lower one. The counter keeps its own value and gives 004.
    EXPECT_EQ(eb->generateNumero(), "EB-" + jour + "-004");
}

// A file written before the counters existed continues past its numbers.
TEST_F(ExpressionBesoinServiceTest, MissingCountersStartPastTheStoredNumbers) {
    stocker("a1", S::brouillon, T::articles, {ebsLigne("A")}, "EB-20240101-007");
    // The highest EB counter stored, under another day's date. The starting point ignores the
    // date, so the next number is 999 + 1 = 1000.
    stocker("a2", S::brouillon, T::articles, {ebsLigne("A")}, "EB-20240102-999");
    // Another prefix, which must not count: its digits would push the next EB number far past
    // 1000.
    stocker("a3", S::enAttenteLivraison, T::articles, {ebsLigne("A")}, "APP-1735689600000");
    // An EB number whose tail is not numeric is passed over without stopping the scan.
    stocker("a4", S::brouillon, T::articles, {ebsLigne("A")}, "EB-20240103-abc");
    // The empty list is ignored for a charge. This number feeds only the EC counter: 12 + 1 = 13.
    stocker("c1", S::brouillon, T::charges, {}, "EC-20240101-012");
    auto avecBc = stocker("b", S::commandee);
    // Of the four orders on the two requisitions, only this one has a readable counter, 3. The
    // number of orders, 4, is higher, so the next number is 4 + 1 = 5.
    avecBc.bonCommandes = {BonCommandeInfo{.numero = "BC-20240101-0003", .fournisseurId = "S"},
                           BonCommandeInfo{.numero = "BC-x", .fournisseurId = "S"}};
    service->updateExpressionBesoin(avecBc);
    auto autreBc = stocker("b2", S::commandee);
    autreBc.bonCommandes = {BonCommandeInfo{.numero = "BC-y", .fournisseurId = "S"},
                            BonCommandeInfo{.numero = "BC-z", .fournisseurId = "S"}};
    service->updateExpressionBesoin(autreBc);
    const std::string jour = ebsAujourdhui();
    // Three digits is a minimum width, not a limit: 1000 is written in full rather than cut.
    EXPECT_EQ(eb->generateNumero(), "EB-" + jour + "-1000") << "past 999, four digits";
    EXPECT_EQ(eb->generateNumeroCharge(), "EC-" + jour + "-013");
    EXPECT_EQ(eb->generateNumeroBonCommande(), "BC-" + jour + "-0005") << "past the count of 4 orders";
}

TEST_F(ExpressionBesoinServiceTest, TwoThreadsDrawDistinctNumbers) {
    std::vector<std::string> a, b;
    // Each thread fills its own vector, so the service and its database are the only things the
    // two share.
    auto tirer = [this](std::vector<std::string>& out) {
        for (int i = 0; i < 50; ++i) out.push_back(eb->generateNumero());
    };
    // std::ref is needed because std::thread copies its arguments, while the lambda takes a
    // reference to the vector it fills.
    std::thread t1(tirer, std::ref(a)), t2(tirer, std::ref(b));
    t1.join();
    t2.join();
    // A set drops duplicates, so 2 × 50 draws leave 100 entries only if no number came out twice.
    std::set<std::string> tous(a.begin(), a.end());
    tous.insert(b.begin(), b.end());
    EXPECT_EQ(tous.size(), 100u);
}

TEST_F(ExpressionBesoinServiceTest, FormUpdateAndDeleteApplyOnlyToDrafts) {
    // One session serves all the updates below. It carries the memory of a refused conflict from
    // one press to the next, so the second press must be given the same object.
    RecordPatchSession session;
    const auto ouverte = stocker("e", S::brouillon);
    // update works on the difference between the copy opened and the copy edited, so the opened
    // one is kept untouched.
    auto e = ouverte;
    e.observation = "obs";
    e.lignes = {ebsLigne("B")};
    e.lignesCharges = {LigneCharge{.id = "lc", .libelle = "x", .quantite = 1}};
    e.statut = S::livree;  // the caller's copy's other fields are not applied
    e.updatedAt = DateTime::local(2024, 7, 1);
    eb->update(ouverte, e, session);
    auto s = lire("e");
    EXPECT_EQ(s.statut, S::brouillon);
    EXPECT_EQ(s.lignes[0].articleId, "B");
    EXPECT_EQ(s.lignesCharges.size(), 1u);
    EXPECT_EQ(s.observation, "obs");
    // updatedAt is taken from the edited copy, unlike the status, which stays brouillon although
    // that copy says livree.
    EXPECT_EQ(s.updatedAt, DateTime::local(2024, 7, 1));
    auto sans = s;
    sans.observation.reset();
    eb->update(s, sans, session);
    EXPECT_FALSE(lire("e").observation) << "an emptied observation is cleared";

    // Edited elsewhere after this form opened: another charge line added and
    // the observation written; the form renames its own line. Both stay; the
    // same line renamed on both sides is refused with its stored value.
    const auto copie = lire("e");
    auto ailleurs = copie;
    ailleurs.observation = "ailleurs";
    ailleurs.lignesCharges.push_back(LigneCharge{.id = "lc2", .libelle = "Transport", .quantite = 2});
    // Written directly to the database, as another user's save would be, while copie still holds
    // the earlier state.
    service->updateExpressionBesoin(ailleurs);
    auto ici = copie;
    ici.lignesCharges[0].libelle = "Gardiennage";
    // Between copie and ici only the label of "lc" differs, so only that is written. The line and
    // the observation added elsewhere are missing from both copies and count as unchanged here.
    eb->update(copie, ici, session);
    s = lire("e");
    ASSERT_EQ(s.lignesCharges.size(), 2u);
    EXPECT_EQ(s.lignesCharges[0].libelle, "Gardiennage");
    EXPECT_EQ(s.lignesCharges[1].id, "lc2");
    EXPECT_EQ(s.observation, "ailleurs");
    // Still based on copie, where the label is "x". The stored label is now "Gardiennage" and this
    // edit wants "Nettoyage", so the field changed on both sides.
    auto encore = copie;
    encore.lignesCharges[0].libelle = "Nettoyage";
    try {
        eb->update(copie, encore, session);
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& x) {
        EXPECT_NE(std::string(x.what()).find("Gardiennage"), std::string::npos) << x.what();
    }
    EXPECT_EQ(lire("e").lignesCharges[0].libelle, "Gardiennage");
    // The same call as the one just refused. It goes through because the session remembers that
    // the stored value was shown to the user.
    eb->update(copie, encore, session);
    EXPECT_EQ(lire("e").lignesCharges[0].libelle, "Nettoyage") << "pressed again over the value shown";
    session.oublier();

    stocker("v", S::valide);
    const auto v0 = lire("v");
    auto v = v0;
    // Makes a real difference between the two copies, so the refusal is tested on an edit that
    // would have written something.
    v.lignes.clear();
    const std::string avant = stocke("v");
    try {
        eb->update(v0, v, session);
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& x) {
        EXPECT_STREQ(x.what(), "Seule une expression de besoin en brouillon peut être modifiée");
    }
    try {
        eb->remove("v");
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& x) {
        EXPECT_STREQ(x.what(), "Seule une expression de besoin en brouillon peut être supprimée");
    }
    EXPECT_EQ(stocke("v"), avant);
    // Both copies get the unknown id. The update must be refused and must not create the record,
    // while removing the same id does nothing.
    auto a0 = v0, a = v;
    a0.id = a.id = "absent";
    try {
        eb->update(a0, a, session);
        ADD_FAILURE();
    } catch (const ExpressionBesoinRefusee& x) {
        EXPECT_STREQ(x.what(), "Expression de besoin non trouvée");
    }
    EXPECT_FALSE(service->getExpressionBesoinById("absent"));
    EXPECT_NO_THROW(eb->remove("absent"));
    eb->remove("e");
    EXPECT_FALSE(service->getExpressionBesoinById("e"));
}

// Each operation's right, and the requester's own confirmation.
TEST_F(ExpressionBesoinServiceTest, RightsPerOperation) {
    // The one right, as module and feature, that must be enough for op, with the status and kind
    // from which op succeeds.
    struct Cas {
        const char* module;
        const char* feature;
        S from;
        T type;
        std::function<void(ExpressionBesoinService&, const std::string&)> op;
    };
    // The right does not always follow the method's name: taking a charge in hand needs the same
    // right as validating, and moving to pricing is a right of the achat module. The charge
    // pricing row also shows that an empty list of lines is accepted.
    const std::vector<Cas> cas = {
        {"expression_besoin", "valider", S::brouillon, T::articles, [](auto& s, auto& id) { s.valider(id); }},
        {"expression_besoin", "valider", S::valide, T::charges, [](auto& s, auto& id) { s.prendreEnChargeCharge(id); }},
        {"expression_besoin", "modifier", S::brouillon, T::articles, [](auto& s, auto& id) {
             // Saves the copy unchanged, with a new session each time: the right is required even
             // when there is nothing to write.
             const auto e = *s.getById(id);
             RecordPatchSession session;
             s.update(e, e, session);
         }},
        {"expression_besoin", "supprimer", S::brouillon, T::articles, [](auto& s, auto& id) { s.remove(id); }},
        {"achat", "prendre_en_charge", S::valide, T::articles, [](auto& s, auto& id) { s.passerEnAttentePrix(id); }},
        {"achat", "associer_prix", S::enAttentePrix, T::articles,
         [](auto& s, auto& id) { s.ajouterBonCommande(id, "S", "F", std::nullopt, DateTime::local(2024, 1, 9), {ebsLigne("A")}); }},
        {"achat", "associer_prix", S::enAttentePrix, T::charges,
         [](auto& s, auto& id) { s.associerPrixCharges(id, "S", "F", std::nullopt, {}); }},
        {"achat", "passer_commande", S::commandee, T::articles, [](auto& s, auto& id) { s.passerEnAttenteLivraison(id); }},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.module) + "/" + c.feature);
        const std::string id = "r" + std::to_string(n++);
        stocker(id, c.from, c.type);
        const std::string avant = stocke(id);
        users::User autre{.id = "u9"};
        // Gives the same feature name under the other module, so a check on the feature alone
        // would wrongly let this user through. Wrapping one side in std::string makes the
        // comparison look at the text, not at pointers.
        autre.directPermissions.set(c.module == std::string("achat") ? "expression_besoin" : "achat", {c.feature});
        // Two refusals per operation: nobody logged in, then a user holding the right under the
        // wrong module.
        for (std::optional<users::User> refuse : {std::optional<users::User>{}, std::optional<users::User>{autre}}) {
            user = refuse;
            try {
                c.op(*eb, id);
                ADD_FAILURE() << "accepted without the right";
            } catch (const ExpressionBesoinRefusee& e) {
                EXPECT_STREQ(e.what(), "Vous n'avez pas la permission d'effectuer cette action");
            }
            EXPECT_EQ(stocke(id), avant);
        }
        // Neither administrator nor the stored requester "u1", so the single right given here is
        // the only thing that can open the operation.
        users::User permis{.id = "u8"};
        permis.directPermissions.set(c.module, {c.feature});
        user = permis;
        // Runs on the same record as the refusals, which works only because they left its status
        // as it was.
        EXPECT_NO_THROW(c.op(*eb, id));
    }

    // The status is left at its default, which create treats as a draft: with no user it is
    // refused, while the same record awaiting delivery is accepted just below.
    ExpressionBesoin brouillon;
    brouillon.id = "new";
    brouillon.numero = "EB-1";
    user.reset();
    EXPECT_THROW(eb->create(brouillon), ExpressionBesoinRefusee);
    EXPECT_FALSE(service->getExpressionBesoinById("new"));
    brouillon.statut = S::enAttenteLivraison;  // a supply request of the article sheets
    EXPECT_NO_THROW(eb->create(brouillon));
    users::User createur{.id = "u7"};
    createur.directPermissions.set("expression_besoin", {"creer"});
    user = createur;
    // A new id is needed, since "new" is stored by now and create would answer that record instead
    // of storing a draft.
    brouillon.id = "new2";
    brouillon.numero = "EB-2";
    brouillon.statut = S::brouillon;
    EXPECT_NO_THROW(eb->create(brouillon));

    // Confirmation: the requester (u1) or an administrator, nobody else.
    stocker("c", S::commandee, T::charges);
    users::User tout{.id = "u5"};
    // Holds every expression_besoin right used in this test and is still refused: confirming
    // depends on who the user is, not on a permission.
    tout.directPermissions.set("expression_besoin", {"creer", "modifier", "supprimer", "valider"});
    user = tout;
    EXPECT_THROW(eb->confirmerCharge("c"), ExpressionBesoinRefusee);
    EXPECT_EQ(lire("c").statut, S::commandee);
    // No permission at all, only the id that stocker writes as the requester.
    user = users::User{.id = "u1"};
    EXPECT_EQ(eb->confirmerCharge("c").statut, S::confirme);
    // A second charge, as the first is now in confirme, from which it cannot be confirmed again.
    stocker("c2", S::commandee, T::charges);
    user = ebsAdmin();
    EXPECT_EQ(eb->confirmerCharge("c2").statut, S::confirme);
}

TEST_F(ExpressionBesoinServiceTest, ListsAndCounts) {
    auto stats = eb->getStats();
    // All nine keys are present even on an empty file, with a count of 0, so a screen can read
    // each one without checking for it.
    EXPECT_EQ(stats.size(), 9u);
    for (const auto& [k, v] : stats) EXPECT_EQ(v, 0) << k;
    int n = 0;
    // The eight statuses once each, plus a second brouillon so that one count differs from 1.
    for (S s : {S::brouillon, S::valide, S::enAttentePrix, S::commandee, S::enAttenteLivraison, S::partiellementLivree,
                S::livree, S::confirme, S::brouillon}) {
        // Even positions are articles and odd ones charges, so the lists are checked with both
        // kinds present.
        stocker("s" + std::to_string(n), s, n % 2 ? T::charges : T::articles);
        ++n;
    }
    stats = eb->getStats();
    EXPECT_EQ(stats["total"], 9);
    EXPECT_EQ(stats["brouillons"], 2);
    EXPECT_EQ(stats["confirmes"], 1);
    EXPECT_EQ(stats["partiellementLivrees"], 1);
    const auto achats = eb->getPourAchats();
    // 9 stored, minus 2 drafts, 1 delivered and 1 confirmed, leaves 5.
    EXPECT_EQ(achats.size(), 5u);
    for (const auto& e : achats)
        EXPECT_TRUE(e.statut != S::brouillon && e.statut != S::livree && e.statut != S::confirme);
    // Positions 4 and 5, enAttenteLivraison and partiellementLivree: one articles requisition and
    // one charge, so the kind does not filter this list.
    EXPECT_EQ(eb->getEnAttenteLivraisonEtPartielles().size(), 2u);
}

}  // namespace
}  // namespace tavrin::testing
