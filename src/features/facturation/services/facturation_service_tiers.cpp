// The payer organisation's share of a covered sale, line by line, as the
// sale's invoices bill it: the payer's global invoice lists each covered line
// at its share, the client's invoice each line at what the client pays.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/currency/montant.h"
#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/facturation/services/facturation_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/pos_couverture.h"

namespace tavrin::facturation {

std::vector<double> FacturationService::valeursLignesVente(const ventes::Vente& v) {
    std::vector<double> out;
    out.reserve(v.lignes.size());
    for (const auto& p : ventes::partsDesLignes(v.lignes, v.remiseGlobale)) out.push_back(p.net.valeur());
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
    // are amounts that add up to it exactly, each within its line's amount
    // (spread by the lines' amounts when the rules' weights would pass one).
    const Montant total = Montant::lu(P);
    auto montants = Montant::repartir(total, poids);
    const auto depasse = [&] {
        for (std::size_t i = 0; i < montants.size(); ++i)
            if (montants[i] > Montant::lu(std::max(valeurs[i], 0.0))) return true;
        return false;
    };
    if (depasse()) {
        std::vector<double> libres;
        for (double x : valeurs) libres.push_back(std::max(x, 0.0));
        montants = Montant::repartir(total, libres);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = montants[i].valeur();
    return parts;
}

}  // namespace tavrin::facturation
