#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::facturation::montants {

// Amounts of documents priced before VAT (invoices, credit notes, quotes).
// The order of the operations is fixed so that every screen, document and
// peer that recomputes an amount gets the same double, to the last bit.

// A line discount is an amount only when its type text is exactly "montant";
// any other text ("Montant", "", "pourcentage") makes it a percentage.
inline double remiseLigne(double prixUnitaireHT, double quantite, double remise, const std::string& remiseType) {
    if (remiseType == "montant") return remise;
    return prixUnitaireHT * quantite * (remise / 100);
}

inline double netLigne(double prixUnitaireHT, double quantite, double remise, const std::string& remiseType) {
    return prixUnitaireHT * quantite - remiseLigne(prixUnitaireHT, quantite, remise, remiseType);
}

inline double tvaLigne(double net, double tauxTva) { return net * (tauxTva / 100); }

// One rate of a VAT breakdown, before the record wraps it in its own type.
struct TauxCumule {
    double taux = 0;
    double baseHT = 0;
    double montantTva = 0;
};

// The totals of a document over lines exposing montantHT(), montantTVA() and tauxTva.
template <class Ligne>
struct Totaux {
    double sousTotalHT = 0;
    double montantRemiseGlobale = 0;
    double sommeTva = 0;
    double totalTVA = 0;
    double ratio = 1;  // what the global discount leaves of the subtotal

    Totaux(const std::vector<Ligne>& lignes, double remiseGlobale, const std::string& remiseGlobaleType) {
        for (const Ligne& l : lignes) {
            sousTotalHT += l.montantHT();
            sommeTva += l.montantTVA();
        }
        montantRemiseGlobale = remiseGlobaleType == "montant" ? remiseGlobale : sousTotalHT * (remiseGlobale / 100);
        const double diviseur = sousTotalHT != 0 ? sousTotalHT : 1;
        ratio = (sousTotalHT - montantRemiseGlobale) / diviseur;
        // The test is on the discount field itself, not on the discount amount.
        totalTVA = remiseGlobale == 0 ? sommeTva : sommeTva * ratio;
    }

    double totalHT() const { return sousTotalHT - montantRemiseGlobale; }
    double totalTTC() const { return (sousTotalHT - montantRemiseGlobale) + totalTVA; }
};

// Bases and VAT summed per exact rate, scaled by the discount ratio (always
// applied), in order of each rate's first line. Callers choose the final order.
template <class Ligne>
std::vector<TauxCumule> cumulParTaux(const std::vector<Ligne>& lignes, double ratio) {
    std::vector<TauxCumule> out;
    for (const Ligne& l : lignes) {
        auto it = std::find_if(out.begin(), out.end(), [&](const TauxCumule& t) { return t.taux == l.tauxTva; });
        if (it == out.end()) {
            out.push_back({l.tauxTva, 0, 0});
            it = out.end() - 1;
        }
        it->baseHT += l.montantHT();
        it->montantTva += l.montantTVA();
    }
    for (TauxCumule& t : out) {
        t.baseHT *= ratio;
        t.montantTva *= ratio;
    }
    return out;
}

// The breakdown by ascending rate.
template <class Ligne>
std::vector<TauxCumule> detailParTaux(const std::vector<Ligne>& lignes, double ratio) {
    std::vector<TauxCumule> out = cumulParTaux(lignes, ratio);
    std::stable_sort(out.begin(), out.end(), [](const TauxCumule& a, const TauxCumule& b) { return a.taux < b.taux; });
    return out;
}

// Sum of the quantities, each truncated toward zero.
template <class Ligne>
std::int64_t nombreArticles(const std::vector<Ligne>& lignes) {
    std::int64_t n = 0;
    for (const Ligne& l : lignes) {
        // A quantity lost from storage (NaN) or beyond the integer range counts nothing
        // rather than making the conversion undefined.
        if (std::isfinite(l.quantite) && std::fabs(l.quantite) < 9.2e18) n += static_cast<std::int64_t>(l.quantite);
    }
    return n;
}

}  // namespace tavrin::facturation::montants
