// The cart's global discount as the cashier types it, digit by digit.
#include <gtest/gtest.h>

#include <optional>

#include <QLabel>
#include <vector>

#include "core/widgets/number_field.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "platform/number_format.h"

namespace tavrin::testing {
namespace {

using ventes::pos::PosPanierPanel;

void taper(NumberField* champ, const QString& texte) {
    champ->setText(texte);
    emit champ->textEdited(texte);
}

TEST(PosPanierRemiseTest, ARefusedFigureLeavesTheAppliedDiscountStandingAndTheFieldSaysWhy) {
    std::vector<double> envoyees;
    PosPanierPanel panneau({.remiseGlobale = [&](double p) { envoyees.push_back(p); }});
    ventes::Vente v;
    v.lignes = {ventes::LigneVente{.id = "l1", .articleId = "lait", .quantite = 2, .prixUnitaireHT = 3975}};
    panneau.setVente(v, std::nullopt, std::nullopt, {}, {}, {.remiseGlobale = true});
    auto* pourcent = panneau.findChild<NumberField*>("remisePct");
    auto* montant = panneau.findChild<NumberField*>("remiseMontant");
    ASSERT_TRUE(pourcent && montant);

    // "15" reads: 15 % of 7 950, 1 192,5, is 1 193 on the whole-franc grid.
    taper(pourcent, "1");
    taper(pourcent, "15");
    EXPECT_EQ(montant->value(), std::optional(1193.0));
    // A third digit makes 150 %: refused, no 0 % sent, the 15 % stands.
    taper(pourcent, "150");
    EXPECT_EQ(envoyees, (std::vector<double>{1, 15}));
    EXPECT_FALSE(pourcent->shownMessage().isEmpty());
    EXPECT_EQ(montant->value(), std::optional(1193.0));
    // Read again, it applies and the reason goes.
    taper(pourcent, "15");
    EXPECT_EQ(envoyees.back(), 15);
    EXPECT_TRUE(pourcent->shownMessage().isEmpty());

    // The amount field likewise: letters are no discount of 0.
    envoyees.clear();
    taper(montant, "79a");
    EXPECT_TRUE(envoyees.empty());
    EXPECT_FALSE(montant->shownMessage().isEmpty());
    taper(montant, "795");
    ASSERT_EQ(envoyees.size(), 1u);
    EXPECT_NEAR(envoyees[0], 10, 1e-9);
    // An emptied field is no discount.
    taper(pourcent, "");
    EXPECT_EQ(envoyees.back(), 0);
}

// With a discount on the whole cart, the VAT rows are the sale's own parts:
// they add up to the VAT the ticket prints and the books post, to the franc.
TEST(PosPanierRemiseTest, TheVatRowsAddUpToTheSalesVatUnderACartDiscount) {
    PosPanierPanel panneau({});
    ventes::Vente v;
    v.remiseGlobale = 10;
    v.lignes = {ventes::LigneVente{.id = "l1", .articleId = "lait", .quantite = 2, .prixUnitaireHT = 3975, .tva = 19.25},
                ventes::LigneVente{.id = "l2", .articleId = "riz", .quantite = 3, .prixUnitaireHT = 1333, .tva = 19.25},
                ventes::LigneVente{.id = "l3", .articleId = "pain", .quantite = 1, .prixUnitaireHT = 255, .tva = 18}};
    panneau.setVente(v, std::nullopt, std::nullopt, {}, {}, {.remiseGlobale = true});
    double somme = 0;
    int lignes = 0;
    for (auto* l : panneau.findChildren<QLabel*>("tva")) {
        somme += readTypedNumber(l->text().remove("FCFA").trimmed().toStdString(), moneyRule()).value.value_or(-1e9);
        ++lignes;
    }
    EXPECT_EQ(lignes, 2);
    EXPECT_DOUBLE_EQ(somme, v.montantTVA());
}

}  // namespace
}  // namespace tavrin::testing
