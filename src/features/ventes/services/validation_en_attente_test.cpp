#include "features/ventes/services/validation_en_attente.h"

#include <gtest/gtest.h>

namespace tavrin::ventes {
namespace {

TEST(ValidationEnAttenteTest, ARetryKeepsTheKeyAndThePaymentsUntilSuccessOrAChange) {
    Vente panier{.id = "v1", .reference = "BR-1"};
    panier.lignes.push_back({.id = "l1", .articleId = "a1", .quantite = 1, .prixUnitaireHT = 1000});
    // The dialog gives each press payments of its own ids.
    const auto saisis = [](const std::string& id, double montant) {
        return std::vector<Paiement>{{.id = id, .type = TypePaiement::especes, .montant = montant}};
    };
    ValidationEnAttente attente;
    const auto premier = attente.preparer(panier, saisis("dialogue-1", 1000));
    ASSERT_EQ(premier.vente.paiements.size(), 1u);
    EXPECT_NE(premier.vente.paiements[0].id, "dialogue-1");

    // The same cart and payments: the same key and the sale exactly as sent.
    const auto retry = attente.preparer(panier, saisis("dialogue-2", 1000));
    EXPECT_EQ(retry.cle, premier.cle);
    EXPECT_EQ(retry.vente.toJson(), premier.vente.toJson());

    // Other payments, or another cart: a new action.
    const auto autrePaiement = attente.preparer(panier, saisis("dialogue-3", 1500));
    EXPECT_NE(autrePaiement.cle, premier.cle);
    Vente change = panier;
    change.lignes[0].quantite = 2;
    const auto autrePanier = attente.preparer(change, saisis("dialogue-4", 1500));
    EXPECT_NE(autrePanier.cle, autrePaiement.cle);

    // Once it went through, the same cart again is a new action.
    attente.reussie();
    EXPECT_NE(attente.preparer(change, saisis("dialogue-5", 1500)).cle, autrePanier.cle);
}

}  // namespace
}  // namespace tavrin::ventes
