/*
 * Runs montantTiers over a table of payers, rates and rules on a sale of one 10 000 line, then
 * over sales without a payer or without its record. The contexts are built from local values, with
 * no database. An expected amount therefore shows directly which rate was chosen: 3000 means 0.3.
 */
#include "features/ventes/services/pos_couverture.h"

#include <gtest/gtest.h>

namespace tavrin::ventes::pos {
namespace {

using clients::NiveauCouverture;
using clients::RegleCouverture;

// One row of the table. defaut is the payer's own rate, while tauxVente, when present, is the rate
// set on the sale; the names of the rows appear in the failure text.
struct CasCouverture {
    const char* nom;
    NiveauCouverture niveau;
    double defaut;
    std::optional<double> tauxVente;
    std::vector<RegleCouverture> regles;
    bool parClient;
    double remiseGlobale;
    double attendu;
};

// The active flag is left at its default, and the rows expecting a covered amount rely on that
// default being active.
RegleCouverture regle(const char* niveau, const char* ref, double taux, std::map<std::string, double> o = {}) {
    RegleCouverture r;
    r.niveau = niveau;
    r.refId = ref;
    r.tauxDefaut = taux;
    r.clientOverrides = std::move(o);
    return r;
}

TEST(PosCouvertureTest, PartDuTiersPayant) {
    // The article leads to category "cat" and through it to family "fam", so rules at all three
    // levels can be matched from the one line.
    catalogue::Article a{.id = "a", .categorieId = "cat", .prixVente = 10000};
    catalogue::Categorie cat{.id = "cat", .familleId = "fam"};
    std::unordered_map<std::string, const catalogue::Article*> articles{{"a", &a}};
    std::unordered_map<std::string, const catalogue::Categorie*> categories{{"cat", &cat}};
    // Rates are written both as fractions and as percentages on purpose. The family rule stands
    // before the category rule in its row, which shows that the level decides and not the list
    // order. An override for "c2" must leave client "c1" at the rule's 60, hence 6000.
    const std::vector<CasCouverture> cas = {
        {"global 80 sur 10 000", NiveauCouverture::global, 80, std::nullopt, {}, false, 0, 8000},
        {"taux propre 0.5", NiveauCouverture::global, 80, 0.5, {}, false, 0, 5000},
        {"catégorie 100 avant famille 50", NiveauCouverture::famille, 0, std::nullopt,
         {regle("famille", "fam", 50), regle("categorie", "cat", 100)}, false, 0, 10000},
        {"niveau article, règle de catégorie", NiveauCouverture::article, 0, std::nullopt,
         {regle("categorie", "cat", 0.3)}, false, 0, 3000},
        {"dérogation 30 contre 60", NiveauCouverture::categorie, 0, std::nullopt,
         {regle("categorie", "cat", 60, {{"c1", 30}})}, true, 0, 3000},
        {"dérogation d'un autre client", NiveauCouverture::categorie, 0, std::nullopt,
         {regle("categorie", "cat", 60, {{"c2", 30}})}, true, 0, 6000},
        {"somme plafonnée au net", NiveauCouverture::categorie, 0, std::nullopt, {regle("categorie", "cat", 100)},
         false, 50, 5000},
        {"taux 0.8", NiveauCouverture::global, 0, 0.8, {}, false, 0, 8000},
        {"taux 80", NiveauCouverture::global, 0, 80, {}, false, 0, 8000},
        {"taux 150", NiveauCouverture::global, 0, 150, {}, false, 0, 10000},
        {"taux -1", NiveauCouverture::global, 0, -1, {}, false, 0, 0},
    };
    for (const auto& c : cas) {
        Vente v{.clientId = "c1", .tiersPayantId = "tp", .couvertureTiers = c.tauxVente,
                .lignes = {{.id = "l", .articleId = "a", .quantite = 1, .prixUnitaireHT = 10000}},
                .remiseGlobale = c.remiseGlobale};
        std::optional<clients::TiersPayant> tp = clients::TiersPayant{
            .id = "tp", .couvertureDefaut = c.defaut, .niveauCouverture = c.niveau, .couvertureParClient = c.parClient};
        // The context borrows these locals, which live until the end of the round.
        CouvertureContexte ctx{.tiersPayant = &tp, .regles = &c.regles, .articles = &articles, .categories = &categories};
        EXPECT_DOUBLE_EQ(montantTiers(v, ctx), c.attendu) << c.nom;
    }
}

TEST(PosCouvertureTest, SansTiersPayantRienEtSansOrganismeLeTauxDeLaVente) {
    Vente v{.couvertureTiers = 0.8, .lignes = {{.id = "l", .articleId = "a", .quantite = 1, .prixUnitaireHT = 1000}}};
    std::optional<clients::TiersPayant> aucun;
    // Rules, articles and categories stay null: without a payer record the sale's own rate is used
    // and they are not read.
    CouvertureContexte ctx{.tiersPayant = &aucun};
    // The 0.8 on the sale counts for nothing while no payer is named.
    EXPECT_EQ(montantTiers(v, ctx), 0);
    v.tiersPayantId = "cli-payeur";
    // Once a payer is named but its record is absent, 0.8 of 1000 gives 800.
    EXPECT_DOUBLE_EQ(montantTiers(v, ctx), 800);
    v.couvertureTiers = 0;
    EXPECT_EQ(montantTiers(v, ctx), 0);
}

}  // namespace
}  // namespace tavrin::ventes::pos
