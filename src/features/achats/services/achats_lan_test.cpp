// A client machine at the purchasing desk against the LAN server on
// loopback: the order, the move to delivery and the invoices land on the
// server machine, the invoice with the status in one operation.
#include <gtest/gtest.h>

#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/stock_lan_test_fixture.h"

namespace tavrin::testing {
namespace {

using achats::AchatActionsService;
using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

class AchatsLanTest : public ::testing::Test {
protected:
    void SetUp() override {
        achats::registerAchatsLanOperations(LanOperationRegistry::instance());
        poste = std::make_unique<stock_lan::PosteClient>(serveur.proxy->url(), serveur.server->localCredential());
        ASSERT_TRUE(poste->connected);
        compta = std::make_unique<comptabilite::ComptabiliteService>(poste->db);
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = &poste->db, .compta = compta.get(), .acteur = stock_lan::stockAdmin});
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(poste->db, stock_lan::stockAdmin);
        actions = std::make_unique<AchatActionsService>(AchatActionsService::Options{
            .db = &poste->db, .expressions = expressions.get(), .facturation = fs.get(),
            .utilisateur = stock_lan::stockAdmin});
        ExpressionBesoin e = *serveur.db.getExpressionBesoinById("eb1");
        e.statut = StatutExpressionBesoin::enAttentePrix;
        serveur.db.updateExpressionBesoin(e);
        serveur.db.addFournisseur(fournisseurs::Fournisseur{.id = "frn_1", .nom = "Alpha"});
    }

    // The desk's pricing of eb1's article at 250 from frn_1.
    static achats::AssociationPrix prixAlpha() {
        return achats::AssociationPrix{
            .fournisseurId = "frn_1", .dateReceptionPrevue = DateTime::local(2026, 3, 1), .prix = {{"a1", 250}}};
    }

    stock_lan::DepotServeur serveur;
    std::unique_ptr<stock_lan::PosteClient> poste;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<AchatActionsService> actions;
};

TEST_F(AchatsLanTest, PricingAwaitDeliveryAndInvoicesLandOnTheServer) {
    actions->associerPrix("eb1", prixAlpha());
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->statut, StatutExpressionBesoin::commandee);

    const auto r = actions->passerEnAttenteLivraison("eb1");
    EXPECT_EQ(r.expression.statut, StatutExpressionBesoin::enAttenteLivraison);
    ASSERT_TRUE(r.facture) << r.erreurFacture;
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->statut, StatutExpressionBesoin::enAttenteLivraison);
    const auto surServeur = serveur.db.getAllFactures();
    ASSERT_EQ(surServeur.size(), 1u);
    EXPECT_EQ(surServeur[0].numero, r.facture->numero);
    EXPECT_EQ(surServeur[0].lignes.at(0).prixUnitaireHT, 250);

    // The count the desk shows, read from the client.
    const auto desk = actions->expressionsDuBureau();
    EXPECT_EQ(actions->compterFactures(desk), (std::map<std::string, std::int64_t>{{"eb1", 1}}));

    // A second invoice is refused by the server's rule, with its text.
    auto e = *serveur.db.getExpressionBesoinById("eb1");
    e.statut = StatutExpressionBesoin::livree;
    serveur.db.updateExpressionBesoin(e);
    try {
        actions->enregistrerFactureFournisseur("eb1", "FAC-9", DateTime::local(2026, 3, 5));
        ADD_FAILURE() << "second invoice accepted";
    } catch (const achats::AchatRefusee& x) {
        EXPECT_EQ(std::string(x.what()), "Une facture (" + r.facture->numero + ") existe déjà pour cette expression de besoin");
    }
    EXPECT_EQ(serveur.db.getAllFactures().size(), 1u);

    // A delivered requisition without invoice: recorded from the client, stored on the server.
    ExpressionBesoin autre = e;
    autre.id = "eb2";
    autre.numero = "EB-2";
    serveur.db.addExpressionBesoin(autre);
    const auto f = actions->enregistrerFactureFournisseur("eb2", "FAC-10", DateTime::local(2026, 3, 6));
    const auto stockee = serveur.db.getFactureById(f.id);
    ASSERT_TRUE(stockee);
    EXPECT_EQ(stockee->referenceExterne, "FAC-10");
    EXPECT_EQ(stockee->origineId, "eb2");
}

// The screen's press keeps its key until it goes through: pressed again after
// its answers were lost, the pricing orders once and answers the order; a new
// action on the order already made is refused with its reason.
TEST_F(AchatsLanTest, PricingPressedAgainAfterLostAnswersOrdersOnce) {
    LanActionsParDocument enAttente;
    const auto choix = prixAlpha();
    auto presser = [&] {
        ExpressionBesoin maj;
        enAttente.executer("prix:eb1", json::dumpCompact(choix.toJson()), [&] { maj = actions->associerPrix("eb1", choix); });
        return maj;
    };
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    EXPECT_ANY_THROW(presser());
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    const auto maj = presser();
    ASSERT_EQ(maj.bonCommandes.size(), 1u);
    const auto stockee = *serveur.db.getExpressionBesoinById("eb1");
    ASSERT_EQ(stockee.bonCommandes.size(), 1u);
    EXPECT_EQ(stockee.bonCommandes[0].numero, maj.bonCommandes[0].numero);
    EXPECT_EQ(stockee.lignes[0].prixUnitaire, 250);
    EXPECT_EQ(stockee.statut, StatutExpressionBesoin::commandee);

    const struct {
        const char* nom;
        std::function<void()> action;
        std::string refus;
    } perimees[] = {
        {"same line again", [&] { presser(); },
         "L'article \"Article a1\" est déjà dans le bon de commande " + maj.bonCommandes[0].numero},
        {"charges' pricing", [&] { actions->associerPrixCharges("eb1", choix); },
         expression_besoin::kExpressionDoitEtreEnAttentePrix},
    };
    for (const auto& p : perimees) {
        SCOPED_TRACE(p.nom);
        try {
            p.action();
            ADD_FAILURE() << "accepted";
        } catch (const achats::AchatRefusee& e) {
            EXPECT_EQ(e.what(), p.refus);
        }
    }
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->bonCommandes.size(), 1u);
}

}  // namespace
}  // namespace tavrin::testing
