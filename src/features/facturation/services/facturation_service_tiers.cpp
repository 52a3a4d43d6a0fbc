// The payer organisation's share of a covered sale, line by line, as the
// sale's invoices bill it: the payer's global invoice lists each covered line
// at its share, the client's invoice each line at what the client pays.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/facturation/services/facturation_service.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/pos_couverture.h"

namespace tavrin::facturation {

std::vector<double> FacturationService::valeursLignesVente(const ventes::Vente& v) {
    std::vector<double> out;
    out.reserve(v.lignes.size());
    for (const auto& l : v.lignes) out.push_back(l.montantHT() * (1 - v.remiseGlobale / 100));
    return out;
}

std::vector<double> FacturationService::partsTiersPayantParLigne(const ventes::Vente& v) {
    const std::vector<double> valeurs = valeursLignesVente(v);
    std::vector<double> parts(v.lignes.size(), 0.0);
    const double P = partTiersPayantVente(v);
    if (P <= kSeuilSoldeRegle || v.lignes.empty()) return parts;

    // Each line at the rate its coverage rule gives now, from the stored
    // payer, rules and catalogue, as the counter rated it.
    auto& d = db();
    std::vector<double> poids(v.lignes.size(), 0.0);
    if (v.tiersPayantId) {
        const ventes::pos::CouvertureStockee stockee(d, v);
        const ventes::pos::CouvertureContexte ctx = stockee.contexte();
        for (std::size_t i = 0; i < v.lignes.size(); ++i)
            poids[i] = std::max(valeurs[i], 0.0) * ventes::pos::tauxCouvertureLigne(v, v.lignes[i], ctx);
    }
    double totalPoids = 0;
    for (double p : poids) totalPoids += p;
    // The rules cover nothing of it now (a payer or a rule deleted since the
    // sale): the recorded share is spread over the lines by their amounts.
    if (totalPoids <= kSeuilSoldeRegle) {
        for (std::size_t i = 0; i < v.lignes.size(); ++i) poids[i] = std::max(valeurs[i], 0.0);
        totalPoids = 0;
        for (double p : poids) totalPoids += p;
        if (totalPoids <= kSeuilSoldeRegle) return parts;
    }
    // The share recorded at payment is what the payer owes: the lines' shares
    // add up to it exactly, each within its line's amount.
    double reste = P;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = std::min(P * poids[i] / totalPoids, std::max(valeurs[i], 0.0));
        reste -= parts[i];
    }
    if (reste > kSeuilSoldeRegle) {
        double libre = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) libre += std::max(valeurs[i], 0.0) - parts[i];
        if (libre > 0)
            for (std::size_t i = 0; i < parts.size(); ++i)
                parts[i] += reste * (std::max(valeurs[i], 0.0) - parts[i]) / libre;
    }
    return parts;
}

}  // namespace tavrin::facturation
