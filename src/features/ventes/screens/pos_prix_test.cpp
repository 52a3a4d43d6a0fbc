/*
 * Checks which price the counter applies to an article, a variant or a whole cart, using the rules
 * that pos_prix.h brings in. A table of cases runs each combination of promotion, dated price,
 * group and warehouse price through buildPromotionsMap and then PosTarifs. Separate tests cover
 * the promotion badge at its time limit and the repricing of existing lines. All times derive from
 * the fixed kNow, so results do not depend on the clock.
 */
#include "features/ventes/screens/pos_prix.h"

#include <gtest/gtest.h>

namespace tavrin::ventes::pos {
namespace {

using catalogue::Article;
using catalogue::Prix;
using catalogue::Promotion;
using catalogue::TypeRemise;

const DateTime kNow = DateTime::utc(2026, 3, 15, 10, 0);

// The promotion ends exactly at kNow, so each case that expects it to apply also checks that the
// end time is included. Without groupes it is open to every customer.
Promotion promo(const std::string& id, TypeRemise type, double valeur,
                std::optional<std::vector<std::string>> groupes = std::nullopt) {
    return Promotion{.id = id, .nom = id, .dateDebut = kNow.subtract(std::chrono::hours(1)), .dateFin = kNow,
                     .typeRemise = type, .valeurRemise = valeur, .articleIds = {"a"}, .groupePrixIds = groupes};
}
// With date set, the price runs from 24 hours before kNow up to fin, inclusive; otherwise it
// carries no dates and fin is ignored.
Prix prix(double p, std::optional<std::string> groupe, bool date, DateTime fin = kNow) {
    Prix x{.prix = p, .groupeId = std::move(groupe)};
    if (date) {
        x.dateDebut = kNow.subtract(std::chrono::hours(24));
        x.dateFin = fin;
    }
    return x;
}

struct CasPrix {
    const char* nom;
    double prixVente;
    std::vector<Prix> prix;
    std::vector<Promotion> promotions;
    std::optional<std::string> groupe;
    // Empty means no warehouse lookup is supplied; 0.0 means the lookup answers zero, which must
    // fall back to the catalogue price.
    std::optional<double> prixEntrepot;
    double attendu;
};

TEST(PosPrixTest, ResolutionDuPrixDUnArticle) {
    const auto hier = kNow.subtract(std::chrono::hours(1));
    // Promotions win over dated prices even when dearer: 10 % off 1,000 gives 900 although 800 is
    // on offer. Between promotions the lower result wins, 850 from a fixed 150 against 900. A
    // fixed 1,500 off 1,000 stops at 0.
    const std::vector<CasPrix> cas = {
        {"promo 10 % contre prix daté 800", 1000, {prix(800, std::nullopt, true)},
         {promo("p", TypeRemise::pourcentage, 10)}, std::nullopt, std::nullopt, 900},
        {"10 % contre fixe 150: le fixe", 1000, {},
         {promo("p1", TypeRemise::pourcentage, 10), promo("p2", TypeRemise::montantFixe, 150)}, std::nullopt,
         std::nullopt, 850},
        {"10 % contre fixe 100: le premier", 1000, {},
         {promo("p1", TypeRemise::pourcentage, 10), promo("p2", TypeRemise::montantFixe, 100)}, std::nullopt,
         std::nullopt, 900},
        {"promo de groupe pour un client de passage", 1000, {},
         {promo("p", TypeRemise::pourcentage, 50, std::vector<std::string>{"g1"})}, std::nullopt, std::nullopt, 1000},
        {"promo de groupe pour son groupe", 1000, {},
         {promo("p", TypeRemise::pourcentage, 50, std::vector<std::string>{"g1"})}, "g1", std::nullopt, 500},
        {"promo de groupe pour un autre groupe", 1000, {},
         {promo("p", TypeRemise::pourcentage, 50, std::vector<std::string>{"g1"})}, "g2", std::nullopt, 1000},
        {"prix daté finissant maintenant", 1000, {prix(700, std::nullopt, true, kNow)}, {}, std::nullopt,
         std::nullopt, 700},
        {"prix daté fini", 1000, {prix(700, std::nullopt, true, hier)}, {}, std::nullopt, std::nullopt, 1000},
        {"prix d'entrepôt 0: prix catalogue", 1000, {}, {}, std::nullopt, 0.0, 1000},
        {"prix d'entrepôt 1200", 1000, {}, {}, std::nullopt, 1200.0, 1200},
        {"prix de groupe daté puis non daté", 1000, {prix(600, "g1", false), prix(650, "g1", true)}, {}, "g1",
         std::nullopt, 650},
        {"prix de groupe daté expiré", 1000, {prix(600, "g1", false), prix(650, "g1", true, hier)}, {}, "g1",
         std::nullopt, 600},
        {"prix non daté sans groupe ignoré", 1000, {prix(10, std::nullopt, false)}, {}, std::nullopt, std::nullopt,
         1000},
        {"fixe 1 500 sur 1 000: gratuit", 1000, {}, {promo("p", TypeRemise::montantFixe, 1500)}, std::nullopt,
         std::nullopt, 0},
    };
    for (const auto& c : cas) {
        Article a{.id = "a", .nom = "A", .prixVente = c.prixVente, .prix = c.prix};
        // The customer's group goes in twice, here to select promotions and again below to select
        // group prices.
        const auto map = buildPromotionsMap(c.promotions, {a}, c.groupe);
        PosTarifs::PrixEntrepot pe;
        if (c.prixEntrepot) pe = [v = *c.prixEntrepot](const std::string&) { return std::optional<double>(v); };
        PosTarifs t(&map, pe);
        EXPECT_DOUBLE_EQ(t.resoudrePrixAvecGroupe(a, c.groupe, kNow), c.attendu) << c.nom;
    }
}

TEST(PosPrixTest, PromotionsAuxBornesEtBadge) {
    Article a{.id = "a", .prixVente = 1000, .prix = {prix(700, "g1", true)}};
    // With no promotions in the map, the badge can come only from the dated price of group g1. It
    // holds at kNow and ends one microsecond later.
    PromotionsMap vide;
    PosTarifs t(&vide, nullptr);
    EXPECT_TRUE(t.estEnPromotion(a, "g1", kNow));
    EXPECT_FALSE(t.estEnPromotion(a, "g2", kNow));
    EXPECT_FALSE(t.estEnPromotion(a, "g1", kNow.add(std::chrono::microseconds(1))));
}

TEST(PosPrixTest, VarianteEtReprixage) {
    catalogue::ArticleVariante v{.id = "v", .articleId = "a", .prixVente = 600};
    v.prixParGroupe.set("g1", 500);
    EXPECT_EQ(PosTarifs::resoudrePrixVariante(v, "g1"), 500);
    EXPECT_EQ(PosTarifs::resoudrePrixVariante(v, std::nullopt), 600);

    Article a{.id = "a", .prixVente = 1000, .prix = {prix(800, "g1", false)}};
    Article libre{.id = "libre", .prixVente = 0};
    // Holds pointers to the local articles, which must outlive it. The formula's id "menu" has no
    // entry.
    std::unordered_map<std::string, const Article*> parId{{"a", &a}, {"libre", &libre}};
    // Each line takes a different path: an article with a group price goes from 1,000 to 800, a
    // variant from 600 to its group's 500, a formula keeps 3,000, and an article with a catalogue
    // price of 0 keeps the 450 entered.
    std::vector<LigneVente> lignes = {
        {.id = "1", .articleId = "a", .quantite = 1, .prixUnitaireHT = 1000},
        {.id = "2", .articleId = "a", .varianteId = "v", .quantite = 1, .prixUnitaireHT = 600},
        {.id = "3", .articleId = "menu", .quantite = 1, .prixUnitaireHT = 3000, .formuleId = "menu"},
        {.id = "4", .articleId = "libre", .quantite = 1, .prixUnitaireHT = 450},
    };
    PromotionsMap vide;
    const auto out = PosTarifs(&vide, nullptr)
                         .reprixer(lignes, "g1", parId,
                                   [&](const std::string&) { return std::optional<catalogue::ArticleVariante>(v); },
                                   kNow);
    EXPECT_EQ(out[0].prixUnitaireHT, 800);
    EXPECT_EQ(out[1].prixUnitaireHT, 500);
    EXPECT_EQ(out[2].prixUnitaireHT, 3000);
    EXPECT_EQ(out[3].prixUnitaireHT, 450);  // typed at the prompt: kept
}

}  // namespace
}  // namespace tavrin::ventes::pos
