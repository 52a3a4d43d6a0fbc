#pragma once

// The payer organisation's share of a counter sale, line by line.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/ventes/models/vente.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::ventes::pos {

// A rate stored as a fraction (0.8) or a percentage (80): above 1 is divided
// by 100, then kept within 0..1.
double normaliserTaux(double taux);

struct CouvertureContexte {
    const std::optional<clients::TiersPayant>* tiersPayant = nullptr;
    const std::vector<clients::RegleCouverture>* regles = nullptr;
    const std::unordered_map<std::string, const catalogue::Article*>* articles = nullptr;
    const std::unordered_map<std::string, const catalogue::Categorie*>* categories = nullptr;
};

// The payer, its rules and the articles of a sale as stored now, read in the
// caller's transaction: how the server machine rates a sale the way the
// counter did, from the records rather than from what a till sends.
struct CouvertureStockee {
    CouvertureStockee(IsarDatabaseService& db, const Vente& vente);
    CouvertureStockee(const CouvertureStockee&) = delete;
    CouvertureStockee& operator=(const CouvertureStockee&) = delete;
    CouvertureContexte contexte() const {
        return {.tiersPayant = &tiersPayant, .regles = &regles, .articles = &articles, .categories = &categories};
    }

    std::optional<clients::TiersPayant> tiersPayant;
    std::vector<clients::RegleCouverture> regles;
    std::vector<catalogue::Article> articlesLus;
    std::vector<catalogue::Categorie> categoriesLues;
    std::unordered_map<std::string, const catalogue::Article*> articles;
    std::unordered_map<std::string, const catalogue::Categorie*> categories;
};

// The rate of one line, in 0..1; category rules are tried before family
// rules, article rules only at the article level.
double tauxCouvertureLigne(const Vente& vente, const LigneVente& ligne, const CouvertureContexte& ctx);
// The covered amount, between 0 and the sale's net total; 0 without payer.
double montantTiers(const Vente& vente, const CouvertureContexte& ctx);

}  // namespace tavrin::ventes::pos
