/*
 * Resolves what an article or a variant costs, from data already in memory. buildPromotionsMap
 * keeps one promotion per article for a group, which groupeTarif can supply, and PosTarifs reads
 * that map through a pointer it does not own. For an article the first match wins: promotion,
 * dated group price, dated general price, undated group price, then base price. reprixer applies
 * the same resolution to each line of a cart. Group prices held apart from the articles count only
 * once enrichirPrixGroupes has merged them in.
 */
#include "features/ventes/services/tarifs_vente.h"

#include <algorithm>

namespace tavrin::ventes::pos {

std::vector<catalogue::Article> enrichirPrixGroupes(std::vector<catalogue::Article> articles,
                                                     const std::vector<catalogue::ArticleGroupePrix>& groupes) {
    std::unordered_map<std::string, std::vector<const catalogue::ArticleGroupePrix*>> parArticle;
    for (const auto& g : groupes) parArticle[g.articleId].push_back(&g);
    for (auto& a : articles) {
        auto it = parArticle.find(a.id);
        if (it == parArticle.end()) continue;
        for (const auto* g : it->second) {
            // Tested against the list as it grows, so of two prices for the same group only the
            // first is added. An entry already there blocks the new one even when it is inactive
            // or out of date.
            const bool present = std::any_of(a.prix.begin(), a.prix.end(),
                                             [&](const catalogue::Prix& p) { return p.groupeId == g->groupePrixId; });
            if (present) continue;
            a.prix.push_back(catalogue::Prix{.libelle = g->groupePrixNom, .prix = g->prixVente,
                                             .groupeId = g->groupePrixId, .actif = true});
        }
    }
    return articles;
}


double prixApresPromotion(double base, const catalogue::Promotion& p) {
    // Percentages are on a 0 to 100 scale: a base of 50 with a value of 20 gives 40 as a
    // percentage and 30 as an amount.
    const double prix = p.typeRemise == catalogue::TypeRemise::pourcentage ? base * (1 - p.valeurRemise / 100)
                                                                           : base - p.valeurRemise;
    return std::max(0.0, prix);
}

std::optional<std::string> groupeTarif(const Vente* vente, const clients::Client* client) {
    if (vente && vente->groupeTiersId) return vente->groupeTiersId;
    if (client && client->groupeTiersId) return client->groupeTiersId;
    if (client && client->groupeId) return client->groupeId;
    return std::nullopt;
}

PromotionsMap buildPromotionsMap(const std::vector<catalogue::Promotion>& actives,
                                 const std::vector<catalogue::Article>& articles,
                                 const std::optional<std::string>& groupe) {
    std::unordered_map<std::string, const catalogue::Article*> parId;
    parId.reserve(articles.size());
    for (const auto& a : articles) parId.emplace(a.id, &a);
    PromotionsMap map;
    for (const auto& p : actives) {
        if (p.groupePrixIds && !p.groupePrixIds->empty()) {
            // Without a group, a restricted promotion applies to nobody.
            if (!groupe) continue;
            if (std::find(p.groupePrixIds->begin(), p.groupePrixIds->end(), *groupe) == p.groupePrixIds->end())
                continue;
        }
        for (const auto& id : p.articleIds) {
            auto a = parId.find(id);
            if (a == parId.end()) continue;
            auto it = map.find(id);
            if (it == map.end()) {
                // The strict comparison lets the earlier promotion win a tie. On a price of 100,
                // 15 off (85) replaces 10% off (90).
                map.emplace(id, p);
            } else if (prixApresPromotion(a->second->prixVente, p) <
                       prixApresPromotion(a->second->prixVente, it->second)) {
                it->second = p;
            }
        }
    }
    return map;
}

bool prixValide(const catalogue::Prix& p, const DateTime& now) {
    // Undated entries are refused here because resoudrePrixAvecGroupe gives them their own, later
    // pass.
    if (!p.dateDebut && !p.dateFin) return false;
    if (p.dateDebut && now.isBefore(*p.dateDebut)) return false;
    if (p.dateFin && now.isAfter(*p.dateFin)) return false;
    return true;
}

double PosTarifs::prixBase(const catalogue::Article& a) const {
    // An empty function tests false, so a default-constructed PosTarifs falls back to the
    // catalogue price.
    if (prixEntrepot_) {
        if (auto p = prixEntrepot_(a.id); p && *p > 0) return *p;
    }
    return a.prixVente;
}

double PosTarifs::resoudrePrixAvecGroupe(const catalogue::Article& a, const std::optional<std::string>& groupe,
                                         const DateTime& now) const {
    const double base = prixBase(a);
    if (promotions_) {
        // A promotion ends the search: group prices are not looked at, even lower ones.
        if (auto it = promotions_->find(a.id); it != promotions_->end()) return prixApresPromotion(base, it->second);
    }
    // Without this test an empty groupe would equal the empty groupeId of a general entry.
    if (groupe) {
        for (const auto& p : a.prix)
            if (p.actif && p.groupeId == groupe && prixValide(p, now)) return p.prix;
    }
    for (const auto& p : a.prix)
        if (p.actif && !p.groupeId && prixValide(p, now)) return p.prix;
    // Undated group prices come last, so a dated general offer passes before them.
    if (groupe) {
        for (const auto& p : a.prix)
            if (p.actif && p.groupeId == groupe && !p.dateDebut && !p.dateFin) return p.prix;
    }
    return base;
}

double PosTarifs::resoudrePrixVariante(const catalogue::ArticleVariante& v, const std::optional<std::string>& groupe) {
    if (groupe) {
        // Variants have their own price table; promotions, dates and warehouse prices play no
        // part.
        if (auto p = v.prixParGroupe.get(*groupe)) return *p;
    }
    return v.prixVente;
}

bool PosTarifs::estEnPromotion(const catalogue::Article& a, const std::optional<std::string>& groupe,
                               const DateTime& now) const {
    if (promotions_ && promotions_->count(a.id)) return true;
    return std::any_of(a.prix.begin(), a.prix.end(), [&](const catalogue::Prix& p) {
        return p.actif && prixValide(p, now) && (!p.groupeId || p.groupeId == groupe);
    });
}

std::vector<LigneVente> PosTarifs::reprixer(
    const std::vector<LigneVente>& lignes, const std::optional<std::string>& groupe,
    const std::unordered_map<std::string, const catalogue::Article*>& articles,
    const std::function<std::optional<catalogue::ArticleVariante>(const std::string&)>& variante,
    const DateTime& now) const {
    std::vector<LigneVente> out;
    out.reserve(lignes.size());
    for (const auto& l : lignes) {
        auto it = articles.find(l.articleId);
        // A line that belongs to a formule keeps its price too.
        if (l.formuleId || it == articles.end()) {
            out.push_back(l);
            continue;
        }
        // Stays empty when the variant lookup finds nothing, which leaves the line as it was.
        std::optional<double> prix;
        if (!l.varianteId) {
            prix = resoudrePrixAvecGroupe(*it->second, groupe, now);
        } else if (auto v = variante(*l.varianteId)) {
            prix = resoudrePrixVariante(*v, groupe);
        }
        if (!prix || *prix == 0) {
            out.push_back(l);
            continue;
        }
        out.push_back(l.copyWith({.prixUnitaireHT = *prix}));
    }
    return out;
}

}  // namespace tavrin::ventes::pos
