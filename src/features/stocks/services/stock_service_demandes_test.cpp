/*
 * Exercises decisions on destocking requests, receptions against a requisition and transfers
 * between stock rows, using the database behind the shared fixture. A test stores its articles,
 * rows, sales or requisitions first, calls the operation, then reads the stored records back
 * instead of relying on the returned value alone. Most refusals are recognised by their exact
 * text, so changing a message breaks a test. A refused or failed operation is expected to leave
 * rows, movements and counters as they were; the approval of a request is the exception, since it
 * stands even when the step on its sale fails. Two tests run the operations on two threads to
 * check that decisions and receipt numbers hold under concurrency.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/services/stock_service_test_fixture.h"

namespace tavrin::testing {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;
using stocks::MouvementStock;
using stocks::StatutDemande;
using stocks::TypeMouvement;

// Turns a refusal into a string that can be compared. Any std::exception is caught, a database
// failure included, so comparing the exact text is what tells the expected refusal from another
// error. A call that goes through gives "aucun refus".
std::string refusDeDemande(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "aucun refus";
}

// The sale and its request point at each other: the sale through mouvementDestockageId, the
// request through venteId. A test that builds its own pair must set both.
class StockDecisions : public StockServiceTest {
protected:
    // A sale awaiting the destocking of one article, and its request.
    void demande(const std::string& id, std::optional<std::string> venteId = "v1") {
        // With std::nullopt neither article nor sale is stored: the request stands alone, and a
        // decision on it has no sale to finalise or cancel.
        if (venteId) {
            article("a1");
            tavrin::testing::stockerLieu(*service, "E1");  // where the sale's goods go back when it is cancelled
            ventes::Vente v{.id = *venteId, .reference = "BR-" + *venteId, .date = DateTime::now()};
            v.lignes.push_back(ligne("a1", 2, "E1"));
            v.statut = ventes::StatutVente::enAttenteDestockage;
            v.mouvementDestockageId = id;
            service->addVente(v);
        }
        // soumissionDemandee starts true so that a test can see the approval clear it.
        service->addMouvementStock({.id = id,
                                    .type = TypeMouvement::sortie,
                                    .date = DateTime::now(),
                                    .venteId = venteId,
                                    .statut = StatutDemande::demandeDestockageEnAttente,
                                    .soumissionDemandee = true});
    }
    // Dereferences the lookup without a check, so the id must already be stored.
    StatutDemande statut(const std::string& id) { return service->getMouvementStockById(id)->statut; }
    // Reads the sale "v1", the default of demande(); a test that passes another sale id cannot use
    // it.
    ventes::StatutVente statutVente() { return service->getVenteById("v1")->statut; }
};

TEST_F(StockDecisions, ApprovalOnlyFromPendingAndItsSaleStepFailingAlone) {
    demande("dd1");
    EXPECT_EQ(stockService->getDemandesDestockageEnAttente().size(), 1u);
    // The sales service here cannot number tickets: the finalisation fails, the approval stands.
    stockService->validerDemandeDestockage("dd1", "mag", "Kofi");
    // A copy taken after the first approval. The later refusals are checked by reading the status
    // again, as this copy would not show a change they made.
    const auto m = *service->getMouvementStockById("dd1");
    EXPECT_EQ(m.statut, StatutDemande::demandeDestockageValidee);
    EXPECT_EQ(m.validePar, "mag");
    EXPECT_FALSE(m.soumissionDemandee);
    // A second decision is refused in both directions: an approved request can be neither approved
    // again nor rejected.
    EXPECT_EQ(refusDeDemande([&] { stockService->validerDemandeDestockage("dd1", "mag", "Kofi"); }),
              "La demande n'est pas en attente de validation");
    EXPECT_EQ(refusDeDemande([&] { stockService->rejeterDemandeDestockage("dd1", {}, "mag", "Kofi"); }),
              "La demande n'est pas en attente de validation");
    EXPECT_EQ(statut("dd1"), StatutDemande::demandeDestockageValidee);
    // An unknown id is refused with its own text, which ends with the id asked for, so it is not
    // mistaken for a request already decided.
    EXPECT_EQ(refusDeDemande([&] { stockService->validerDemandeDestockage("nul", "mag", "Kofi"); }),
              "Demande introuvable : nul");
    EXPECT_TRUE(stockService->getDemandesDestockageEnAttente().empty());
}

// A sale the approval cannot finalise (this sales service numbers no
// tickets): the approval stands, and the sale's step is kept with its
// reason for the administrators, still kept while the sale waits.
TEST_F(StockDecisions, ASaleStepThatFailsIsKeptAndToldWhileTheApprovalStands) {
    article("a1");
    // No status is set here, and the sale is expected to be still a brouillon after the approval:
    // a failed step must not move it halfway.
    ventes::Vente v{.id = "v2", .reference = "BR-v2", .date = DateTime::now()};
    v.lignes.push_back(ligne("a1", 2, "E1"));
    v.mouvementDestockageId = "dd2";
    service->addVente(v);
    service->addMouvementStock({.id = "dd2", .type = TypeMouvement::sortie, .date = DateTime::now(),
                                .venteId = std::string("v2"), .statut = StatutDemande::demandeDestockageEnAttente,
                                .soumissionDemandee = true});
    stockService->validerDemandeDestockage("dd2", "mag", "Kofi");
    EXPECT_EQ(statut("dd2"), StatutDemande::demandeDestockageValidee);
    EXPECT_EQ(service->getVenteById("v2")->statut, ventes::StatutVente::brouillon);
    // The id of the waiting entry is built from the kind of step and the request's id, so the
    // entry can be found without searching the books.
    const auto gardee = service->getEcritureById(comptabilite::ComptabiliteService::idEnAttente("destockage", "dd2"));
    ASSERT_TRUE(gardee);
    EXPECT_NE(gardee->libelle.find("Numérotation des tickets indisponible"), std::string::npos) << gardee->libelle;
    // These books are created after the approval and no stock service is given them. Posting
    // finalises nothing, returns 0, and must leave the waiting entry in place rather than drop it.
    comptabilite::ComptabiliteService compta(*service);
    EXPECT_EQ(compta.posterEcrituresEnAttente(), 0);
    EXPECT_EQ(compta.ecrituresEnAttente().size(), 1u);
}

// Kept in the books the stock service is wired to, the sale step is done
// again when they post what waits, for who approved: once its cause is gone
// the sale is finalised and the wait let go.
TEST_F(StockDecisions, AKeptSaleStepIsDoneAgainWhenTheBooksPostWhatWaits) {
    article("a1");
    // The row holds exactly the 2 units the sale line takes, so stock is not what holds the
    // finalisation back; the missing ticket numbers are.
    stock("a1", "E1", 2);
    ventes::Vente brouillon{.id = "v3", .reference = "BR-v3", .date = DateTime::now()};
    brouillon.lignes.push_back(ligne("a1", 2, "E1"));
    brouillon.mouvementDestockageId = "dd3";
    service->addVente(brouillon);
    service->addMouvementStock({.id = "dd3", .type = TypeMouvement::sortie, .date = DateTime::now(),
                                .venteId = std::string("v3"), .statut = StatutDemande::demandeDestockageEnAttente,
                                .soumissionDemandee = true});
    // Declared before the invoicing and stock services because both keep a pointer to it; locals
    // are destroyed in reverse order, so the books outlive them.
    comptabilite::ComptabiliteService compta(*service);
    facturation::FacturationService fs(
        facturation::FacturationService::Options{.database = service.get(), .compta = &compta});
    fs.initialize();
    // A second stock service over the same database, differing from the fixture's by what it is
    // wired to. The acting user is read through the lambda at each call, not copied at
    // construction.
    stocks::StockService avecLivres(*service, *expressions, *session, [this] { return magasinier; },
                                    stocks::StockService::Aval{.comptabilite = &compta, .ventes = ventesService.get()});
    avecLivres.validerDemandeDestockage("dd3", "mag", "Kofi");
    EXPECT_EQ(service->getVenteById("v3")->statut, ventes::StatutVente::brouillon);
    ASSERT_EQ(compta.ecrituresEnAttente().size(), 1u);
    // A pass made while the cause remains counts nothing as posted and keeps the single entry, so
    // passes can be repeated without losing or doubling it.
    EXPECT_EQ(compta.posterEcrituresEnAttente(), 0) << "still no ticket numbers";
    EXPECT_EQ(compta.ecrituresEnAttente().size(), 1u);

    // Gives the sales service its invoicing, the one thing that changes between the pass that
    // returned 0 and the pass that returns 1.
    ventesService->setServicesAval({.facturation = &fs, .comptabilite = &compta});
    EXPECT_EQ(compta.posterEcrituresEnAttente(), 1);
    const auto v = *service->getVenteById("v3");
    EXPECT_EQ(v.statut, ventes::StatutVente::payee);
    EXPECT_FALSE(v.reference.starts_with("BR-")) << v.reference;
    // The approver passed to validerDemandeDestockage is kept with the wait: the later pass is
    // given no name, yet the sale carries "mag".
    EXPECT_EQ(v.validatedBy, std::optional<std::string>("mag"));
    EXPECT_TRUE(compta.ecrituresEnAttente().empty());
    EXPECT_EQ(compta.posterEcrituresEnAttente(), 0);
    // Takes the pointers to fs and compta back out of the fixture's sales service, since both
    // locals die at the end of this test while that service belongs to the fixture.
    ventesService->setServicesAval({});
}

TEST_F(StockDecisions, AKeeperWithoutTheCashRightRejectsAndCancelsTheSaleOnce) {
    demande("dd1");
    // Rights are changed on the fixture's user before the call. Being an administrator has to be
    // switched off too, or the single permission given below would prove nothing.
    magasinier.isAdmin = false;
    magasinier.directPermissions = users::PermissionMap{{"stocks", {"reception_livraison"}}};
    // Rejected without a reason: notes and motifRefus are then expected as empty text.
    stockService->rejeterDemandeDestockage("dd1", std::nullopt, "mag", "Kofi");
    auto m = *service->getMouvementStockById("dd1");
    EXPECT_EQ(m.statut, StatutDemande::demandeDestockageRejetee);
    EXPECT_EQ(m.notes, "");
    EXPECT_EQ(m.motifRefus, "");
    EXPECT_EQ(m.refuseePar, "mag");
    EXPECT_EQ(statutVente(), ventes::StatutVente::annulee);
    // Read before the clock moves, as the mark of the first cancellation.
    const auto annulee = service->getVenteById("v1")->updatedAt;

    // Without this step a second cancellation could stamp the same time as the first, and the
    // comparison of updatedAt below would pass without proving anything.
    clock->advance(std::chrono::minutes(5));
    // Unlike an approved request, a rejected one accepts a further rejection, which replaces the
    // reason.
    stockService->rejeterDemandeDestockage("dd1", std::string("Rupture"), "mag", "Kofi");
    m = *service->getMouvementStockById("dd1");
    EXPECT_EQ(m.motifRefus, "Rupture") << "a rejected request is rewritten";
    EXPECT_EQ(service->getVenteById("v1")->updatedAt, annulee) << "its sale is not cancelled again";
}

TEST_F(StockDecisions, ApprovalAndRejectionOnTwoThreadsNeverBothPass) {
    // The order of the two threads varies from run to run; ten rounds, each with a fresh request,
    // give both orders a chance to occur.
    for (int i = 0; i < 10; ++i) {
        const std::string id = "dd" + std::to_string(i);
        // No sale is attached, so the race is on the request's status alone.
        demande(id, std::nullopt);
        std::atomic<int> passees{0};
        auto essai = [&](bool valider) {
            try {
                if (valider)
                    stockService->validerDemandeDestockage(id, "mag", "Kofi");
                else
                    stockService->rejeterDemandeDestockage(id, {}, "mag", "Kofi");
                // Reached when the decision returned without throwing. A total of 2 would mean
                // both passed, 0 that neither did. Only StockRefusee is caught: another exception
                // would leave the thread function and end the program.
                ++passees;
            } catch (const stocks::StockRefusee&) {
            }
        };
        // The lambda holds id and passees by reference, so both threads must be joined before the
        // round ends and those variables go.
        std::thread a(essai, true), b(essai, false);
        a.join();
        b.join();
        // A rejection that runs second is refused; one that runs first
        // leaves the approval refused: never both.
        EXPECT_EQ(passees.load(), 1) << id;
    }
}

// Every requisition made here orders article "a1" twice, once plain and once as variant "v1".
// Receptions name a line by a key of article id, underscore and variant id: "a1_" for the plain
// line, "a1_v1" for the variant.
class StockReceptions : public StockServiceTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the helpers called after it write through the service it
        // prepares.
        StockServiceTest::SetUp();
        article("a1");
        // The last argument being false gives the variant its own stock, so its receptions land on
        // its own row and figure and not on the article's.
        variante("v1", "a1", false);
        for (const char* lieu : {"E1", "E2", "E3", "E4"}) tavrin::testing::stockerLieu(*service, lieu);
    }
    // Stores a requisition awaiting delivery, 10 plain units at 300 and 5 of the variant with no
    // price, and returns the value as stored, which a test may alter and write back. Without a
    // location the goods have no row to go to.
    ExpressionBesoin besoin(const std::string& id, std::optional<std::string> lieu = "E1") {
        ExpressionBesoin e;
        e.id = id;
        e.numero = "EB-" + id;
        e.dateCreation = DateTime::now();
        e.statut = StatutExpressionBesoin::enAttenteLivraison;
        e.fournisseurNom = "Sodeco";
        e.emplacementId = lieu;
        e.emplacementNom = lieu ? std::optional<std::string>("Rayon " + *lieu) : std::nullopt;
        e.lignes = {{.articleId = "a1", .articleCode = "Ca1", .articleNom = "Article a1", .quantite = 10,
                     .prixUnitaire = 300},
                    {.articleId = "a1", .articleCode = "Ca1", .articleNom = "Article a1", .varianteId = "v1",
                     .varianteNom = "Rouge", .quantite = 5}};
        e.createdAt = e.updatedAt = DateTime::now();
        expressions->create(e);
        return e;
    }
    // The optional date is that of the next delivery, required when partielle is true. The
    // optional movement id is what a caller repeats to make a retry harmless.
    MouvementStock recevoir(const std::string& id, std::map<std::string, double> q, bool partielle = false,
                            std::optional<DateTime> date = std::nullopt,
                            std::optional<std::string> mouvementId = std::nullopt) {
        return stockService->enregistrerReceptionEB(q, id, std::nullopt, partielle, {}, {}, date, mouvementId);
    }
};

TEST_F(StockReceptions, RefusalsWriteNothing) {
    besoin("eb1");
    const auto sansLieu = stockActuel("a1");
    // Nothing here counts as received: 0 and -1 are not positive quantities, and "zz_" matches no
    // line of the requisition. With no line left the reception is refused.
    EXPECT_EQ(refusDeDemande([&] { recevoir("eb1", {{"a1_", 0}, {"a1_v1", -1}, {"zz_", 3}}); }), "Aucun article reçu");
    EXPECT_EQ(refusDeDemande([&] { recevoir("eb1", {{"a1_", 2}}, true); }),
              "La date de prochaine livraison est requise pour une réception partielle");
    EXPECT_EQ(refusDeDemande([&] { recevoir("nul", {{"a1_", 2}}); }), "Expression de besoin non trouvée");
    EXPECT_TRUE(stockService->getMouvements().empty());
    EXPECT_EQ(rang("se_a1_E1"), std::nullopt);
    EXPECT_DOUBLE_EQ(stockActuel("a1"), sansLieu);
    EXPECT_TRUE(expressions->getById("eb1")->receptions.empty());

    // Delivered: no further reception.
    recevoir("eb1", {{"a1_", 10}, {"a1_v1", 5}});
    // The plain 10 and the variant's 5 cover the whole order, so the requisition is closed and
    // even one more unit is refused.
    EXPECT_EQ(refusDeDemande([&] { recevoir("eb1", {{"a1_", 1}}); }), "Cette expression ne peut pas être réceptionnée");
}

TEST_F(StockReceptions, ARowKeepsItsThresholdAndAVariantLineLandsOnItsOwnRow) {
    besoin("eb1");
    stock("a1", "E1", 4);
    // The threshold is set on the row before the reception, to show that the credit changes the
    // quantity without rewriting the rest of the row.
    auto row = *service->getStockEmplacementByArticleAndEmplacement("a1", "E1");
    row.seuilAlerte = 2;
    service->updateStockEmplacement(row);
    const auto m = recevoir("eb1", {{"a1_", 6}, {"a1_v1", 3}}, true, DateTime::utc(2026, 3, 20));
    row = *service->getStockEmplacementByArticleAndEmplacement("a1", "E1");
    // 4 already there plus 6 received.
    EXPECT_DOUBLE_EQ(row.quantite, 10);
    EXPECT_EQ(row.seuilAlerte, 2);
    // Each row brings its owner's figure: the article held 100 without a row, then 4 and 6 on it.
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 110);
    // A variant's row has its own id form, "se_v_" then variant and location, so it cannot collide
    // with the article's row at the same place. The variant's figure goes from 50 to 53.
    EXPECT_EQ(rang("se_v_v1_E1"), 3);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("v1")->stockActuel, 53);

    EXPECT_TRUE(m.id.starts_with("REB_"));
    EXPECT_EQ(m.type, TypeMouvement::entree);
    EXPECT_EQ(m.statut, StatutDemande::partiellementLivree) << "goods remain to come";
    EXPECT_EQ(m.reference, "BR-20260305-0001");
    EXPECT_EQ(m.notes, "Réception partielle - EB: EB-eb1");
    EXPECT_TRUE(m.prochaineLivraisonPrevue && m.prochaineLivraisonPrevue->isAtSameMomentAs(DateTime::utc(2026, 3, 20)));
    ASSERT_EQ(m.lignes.size(), 2u);
    EXPECT_EQ(m.lignes[1].articleNom, "Article a1 — Rouge");
    EXPECT_DOUBLE_EQ(m.lignes[0].quantite, 10) << "the ordered quantity";
    EXPECT_EQ(m.lignes[0].quantiteRecue, 6);
    // The amount follows what was received, not what was ordered: 6 × 300 = 1800. The 3 variant
    // units add nothing, as their line has no price.
    EXPECT_DOUBLE_EQ(m.montantTotal, 1800);

    const auto eb = *expressions->getById("eb1");
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::partiellementLivree);
    ASSERT_EQ(eb.receptions.size(), 1u);
    // The requisition keeps a link to the movement and the same receipt number, so either record
    // leads to the other.
    EXPECT_EQ(eb.receptions[0].mouvementStockId, m.id);
    EXPECT_EQ(eb.receptions[0].numeroBonReception, m.reference);
    EXPECT_TRUE(eb.receptions[0].id.starts_with("REC_"));
    ASSERT_TRUE(eb.prochaineLivraisonPrevue);
    EXPECT_TRUE(eb.prochaineLivraisonPrevue->isAtSameMomentAs(DateTime::utc(2026, 3, 20)));
    // A partly delivered requisition stays in the list of those awaiting delivery, or its
    // remaining goods could not be received from there.
    EXPECT_EQ(stockService->getExpressionsEnAttenteLivraison().size(), 1u);
}

TEST_F(StockReceptions, WithoutALocationTheGlobalFiguresRise) {
    besoin("eb1", std::nullopt);
    const auto m = recevoir("eb1", {{"a1_", 10}, {"a1_v1", 5}});
    // With no location, the received quantity goes straight to the figures: 100 + 10 for the
    // article, 50 + 5 for the variant, and no row is created.
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 110);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("v1")->stockActuel, 55);
    EXPECT_TRUE(service->getAllStocksEmplacement().empty());
    EXPECT_EQ(m.notes, "Réception totale - EB: EB-eb1");
    // The receipt names the account that received it, for the journal's "Créé par".
    EXPECT_EQ(m.userId, "mag");
    EXPECT_EQ((*m.utilisateursOperations)["creation"], "mag");
    EXPECT_EQ(expressions->getById("eb1")->statut, StatutExpressionBesoin::livree);
    EXPECT_TRUE(stockService->getExpressionsEnAttenteLivraison().empty());
}

TEST_F(StockReceptions, ARetryWithItsMovementIdGivesOneReceiptAndOneCredit) {
    besoin("eb1");
    const DateTime date = DateTime::utc(2026, 3, 20);
    // Partial on purpose: 3 of 10 leaves the requisition open, so a repeat would be acceptable as
    // a second delivery. The movement id is what tells a retry from new goods; without it the row
    // would hold 6.
    const auto premier = recevoir("eb1", {{"a1_", 3}}, true, date, std::string("REB_ecran_7"));
    const auto encore = recevoir("eb1", {{"a1_", 3}}, true, date, std::string("REB_ecran_7"));
    EXPECT_EQ(encore.id, "REB_ecran_7");
    EXPECT_EQ(encore.reference, premier.reference);
    EXPECT_EQ(rang("se_a1_E1"), 3);
    EXPECT_EQ(expressions->getById("eb1")->receptions.size(), 1u);
    EXPECT_EQ(stockService->getMouvements().size(), 1u);
}

TEST_F(StockReceptions, NumbersNeverRepeatAfterADeletionNorUnderTwoReceptions) {
    // A receipt numbered 0041 stored before the counter existed.
    auto ancien = besoin("eb0");
    // besoin() has already stored this requisition; the changes are made on the returned copy and
    // reach the database with the update below.
    ancien.statut = StatutExpressionBesoin::livree;
    ancien.receptions.push_back({.id = "REC_x", .numeroBonReception = "BR-20250101-0041"});
    service->updateExpressionBesoin(ancien);
    besoin("eb1");
    besoin("eb2");
    // Each string is written by one thread and read after both joins, so they need no lock.
    std::string n1, n2;
    const DateTime date = DateTime::utc(2026, 3, 20);
    std::thread a([&] { n1 = recevoir("eb1", {{"a1_", 1}}, true, date).reference; });
    std::thread b([&] { n2 = recevoir("eb2", {{"a1_", 1}}, true, date).reference; });
    a.join();
    b.join();
    EXPECT_NE(n1, n2);
    // Either thread may draw first, so the numbers are sorted before the comparison.
    std::vector<std::string> numeros{n1, n2};
    std::sort(numeros.begin(), numeros.end());
    // The sequence goes on from the highest stored number, 41, although that receipt bears another
    // day: the date part changes, the count does not restart.
    EXPECT_EQ(numeros, (std::vector<std::string>{"BR-20260305-0042", "BR-20260305-0043"}));
    EXPECT_EQ(rang("se_a1_E1"), 2) << "two receptions at one row both count";
    // Removes a receipt's trace from the requisitions. If eb2 held 0043, counting from those left
    // would give 0043 again; the next number must be 0044 whichever of the two it held.
    service->deleteExpressionBesoin("eb2");
    besoin("eb3");
    EXPECT_EQ(recevoir("eb3", {{"a1_", 1}}, true, date).reference, "BR-20260305-0044");
}

TEST_F(StockReceptions, AFailedRequisitionWriteLeavesNothingOfTheReception) {
    besoin("eb1");
    stock("a1", "E1", 4);
    // The requisition's update is the last write of the reception.
    refuserEcrituresDe("%ExpressionBesoin%", "UPDATE");
    // The failure comes after the other writes were made, so the checks below prove an undo and
    // not an early refusal. The text is searched, not compared whole, because the database error
    // may surround it.
    EXPECT_EQ(refusDeDemande([&] { recevoir("eb1", {{"a1_", 6}}, true, DateTime::utc(2026, 3, 20)); })
                      .find("disque plein") != std::string::npos,
              true);
    EXPECT_TRUE(stockService->getMouvements().empty());
    // 4, not 10: the credit of 6 was undone with the rest.
    EXPECT_EQ(rang("se_a1_E1"), 4);
    EXPECT_EQ(service->getSequenceFacturation("BR"), 0) << "the number drawn is given back";
}

// --- transfers between rows -------------------------------------------------------------------

using StockTransfers = StockServiceTest;

TEST_F(StockTransfers, MovesApplyAsDeltasOrAreAllRefused) {
    article("a1");
    stock("a1", "E1", 10);
    stock("a1", "E2", 3);
    auto row = *service->getStockEmplacementByArticleAndEmplacement("a1", "E1");
    row.seuilAlerte = 4;
    service->updateStockEmplacement(row);
    using T = stocks::TransfertStockEmplacement;
    const double figure = stockActuel("a1");

    // Short on the second move: nothing is written, and the error names the row.
    try {
        // The first move alone would pass, 4 out of 10; the second asks 5 of a row holding 3. A
        // try block is used because the row and the quantity available are read from the
        // exception.
        service->transferStockEmplacements({T{.sourceId = "se_a1_E1", .emplacementDestinationId = "E3", .quantite = 4},
                                            T{.sourceId = "se_a1_E2", .emplacementDestinationId = "E3", .quantite = 5}});
        ADD_FAILURE() << "refused";
    } catch (const stocks::TransfertStockRefuse& e) {
        EXPECT_EQ(e.stockEmplacementId(), "se_a1_E2");
        EXPECT_EQ(e.disponible(), 3);
    }
    // Each move of 6 fits in the 10 held, but together they need 12: the check must count what
    // earlier moves of the same call have taken.
    EXPECT_THROW(service->transferStockEmplacements({T{.sourceId = "se_a1_E1", .emplacementDestinationId = "E3", .quantite = 6},
                                                     T{.sourceId = "se_a1_E1", .emplacementDestinationId = "E4", .quantite = 6}}),
                 stocks::TransfertStockRefuse)
        << "two moves from one row cannot take its quantity twice";
    // A source row that does not exist is refused with the same exception type as a row that is
    // short.
    EXPECT_THROW(service->transferStockEmplacements({T{.sourceId = "se_zz_E1", .emplacementDestinationId = "E3"}}),
                 stocks::TransfertStockRefuse);
    EXPECT_EQ(rang("se_a1_E1"), 10);
    EXPECT_EQ(rang("se_a1_E3"), std::nullopt);

    // Sources are named by row id, destinations by location id. The second move gives no quantity
    // and so takes the whole row: E1 ends at 10 - 4 + 3 = 9 and E3 at 4. E3 has no row yet, so it
    // is created, and reprendreSeuil gives it the source's threshold.
    service->transferStockEmplacements(
        {T{.sourceId = "se_a1_E1", .emplacementDestinationId = "E3", .quantite = 4, .reprendreSeuil = true},
         T{.sourceId = "se_a1_E2", .emplacementDestinationId = "E1", .supprimerSourceVide = true}});
    EXPECT_EQ(rang("se_a1_E1"), 9);
    EXPECT_EQ(rang("se_a1_E3"), 4);
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", "E3")->seuilAlerte, 4);
    EXPECT_EQ(rang("se_a1_E2"), std::nullopt) << "the emptied source went";
    EXPECT_DOUBLE_EQ(stockActuel("a1"), figure) << "a transfer leaves the global figure alone";
}

TEST_F(StockTransfers, AFailedDestinationWriteLeavesTheSourceWhole) {
    article("a1");
    stock("a1", "E1", 10);
    // The source's delta is an update; the destination's a new row.
    refuserEcrituresDe("%StockEmplacement%", "INSERT");
    // Any exception will do here, since the error comes from the refused write and not from the
    // transfer's own checks. If the source's update were kept, E1 would be left at 6 and 4 units
    // would be nowhere.
    EXPECT_ANY_THROW(service->transferStockEmplacements(
        {stocks::TransfertStockEmplacement{.sourceId = "se_a1_E1", .emplacementDestinationId = "E2", .quantite = 4}}));
    EXPECT_EQ(rang("se_a1_E1"), 10);
}

}  // namespace
}  // namespace tavrin::testing
