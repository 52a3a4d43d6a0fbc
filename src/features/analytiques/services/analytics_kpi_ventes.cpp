// Sales indicators: turnover, counts, hours, margins, categories, articles,
// turnover per day and cancellations.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "features/ventes/models/lignes_totaux.h"
#include "platform/number_format.h"

namespace tavrin::analytiques::kpi {

// Turnover, hours, margins, categories, articles and daily figures count the sales that pass this
// test; a sale in any other status adds nothing to them.
bool estPayee(const VenteWindowRow& v) { return v.statut == ventes::StatutVente::payee; }
bool estAnnulee(const VenteWindowRow& v) { return v.statut == ventes::StatutVente::annulee; }
// Amount of the sale once its discount is taken off. totalCA() and montantAnnulations() both use
// it, so paid and cancelled amounts are measured the same way.
double montant(const VenteWindowRow& v) { return v.sousTotal() - v.remiseMontant(); }

// Whole days between the two instants, plus one for the first day: from 1 March 00:00 to 31 March
// 23:59:59 the difference is 30 and the result 31.
std::int64_t nombreJours(const DateTime& debut, const DateTime& fin) {
    // Counted on the local calendar, so that a daylight-saving change inside
    // the period neither adds nor drops a day.
    const DateTime a = debut.toLocal(), b = fin.toLocal();
    std::int64_t days = kpiCivilDay(b) - kpiCivilDay(a);
    const std::int64_t ta = kpiTimeOfDay(a), tb = kpiTimeOfDay(b);
    // The last day counts as elapsed only once the starting time of day is reached: from the 1st
    // at 18:00 to the 3rd at 08:00, 2 drops to 1 and the result is 2.
    if (days > 0 && tb < ta) --days;
    // Same rounding towards zero for a reversed period. One reversed by less than a day still
    // gives 1; from a full day on, the result is 0 or less, which mrr() and nombreVentesParJour()
    // turn into 0.
    if (days < 0 && tb > ta) ++days;
    return days + 1;
}

std::int64_t nombreVentes(const Ventes& v) {
    return std::count_if(v.begin(), v.end(), estPayee);
}

double totalCA(const Ventes& v) {
    double ca = 0;
    for (const auto& s : v)
        if (estPayee(s)) ca += montant(s);
    return ca;
}

KpiMap<std::string, double> caComparaisonSemaines(double actuelle, double precedente) {
    return {{"actuelle", actuelle}, {"precedente", precedente}};
}

double caCroissance(double actuel, double precedent) {
    // No ratio exists against zero, so any turnover after an empty period reads as 100 % growth
    // and none as 0. Otherwise 1200 against 1000 gives 20.
    if (precedent == 0) return actuel > 0 ? 100.0 : 0.0;
    return (actuel - precedent) / precedent * 100;
}

// Average turnover per day scaled to 30 days: 3100 over a 31-day period gives 3000.
double mrr(double ca, const DateTime& debut, const DateTime& fin) {
    const std::int64_t n = nombreJours(debut, fin);
    return n <= 0 ? 0.0 : ca / static_cast<double>(n) * 30;
}

double nombreVentesParJour(const Ventes& v, const DateTime& debut, const DateTime& fin) {
    const std::int64_t n = nombreJours(debut, fin);
    return n <= 0 ? 0.0 : static_cast<double>(nombreVentes(v)) / static_cast<double>(n);
}

KpiMap<int, std::int64_t> ventesParHeure(const Ventes& v) {
    KpiMap<int, std::int64_t> out;
    // Filled with hours 0 to 23 in order, so that the hour is also the index used below, and hours
    // without a sale stay in the result with 0.
    for (int h = 0; h < 24; ++h) out.emplace_back(h, 0);
    KpiLocalClock clock;
    for (const auto& s : v)
        if (estPayee(s)) ++out[static_cast<std::size_t>(clock.of(s.date).hour)].second;
    return out;
}

double lignesMoyenParVente(const Ventes& v) {
    std::int64_t ventesPayees = 0;
    std::size_t lignes = 0;
    for (const auto& s : v)
        if (estPayee(s)) {
            ++ventesPayees;
            // Counts lines, not quantities: one line of five units weighs 1.
            lignes += s.lignes.size();
        }
    return ventesPayees == 0 ? 0.0 : static_cast<double>(lignes) / static_cast<double>(ventesPayees);
}

// Net amount of each line once partsDesLignes() has worked in the line discounts and
// remiseGlobale. margeBrute() pairs the result with v.lignes by index, so order and length must
// stay those of the lines.
std::vector<double> montantsHTLignes(const VenteWindowRow& v) {
    std::vector<ventes::LigneVente> lignes(v.lignes.size());
    for (std::size_t i = 0; i < v.lignes.size(); ++i) {
        lignes[i].quantite = v.lignes[i].quantite;
        lignes[i].prixUnitaireHT = v.lignes[i].prixUnitaireHT;
        lignes[i].remise = v.lignes[i].remise;
        lignes[i].tva = v.lignes[i].tva;
    }
    std::vector<double> out;
    out.reserve(lignes.size());
    for (const auto& p : ventes::partsDesLignes(lignes, v.remiseGlobale)) out.push_back(p.ht.valeur());
    return out;
}

// The purchase price recorded on the line wins over the formula's cost. With neither known the
// cost is 0, and the line's whole net amount counts as margin.
double coutLigne(const VenteWindowRow::Ligne& l, const KpiCatalogue& catalogue) {
    double unitaire = 0;
    if (l.prixAchat) {
        unitaire = *l.prixAchat;
    } else if (l.formuleId) {
        const auto it = catalogue.coutsFormules.find(*l.formuleId);
        if (it != catalogue.coutsFormules.end()) unitaire = it->second;
    }
    // Each line's real quantity: a half unit sold costs half.
    return unitaire * l.quantite;
}

// Sums the same line amounts as margeBrute(), so tauxMargeBrute() can divide one by the other on a
// common basis.
double totalHT(const Ventes& v) {
    double ht = 0;
    for (const auto& s : v)
        if (estPayee(s))
            for (const double h : montantsHTLignes(s)) ht += h;
    return ht;
}

double margeBrute(const Ventes& v, const KpiCatalogue& catalogue) {
    double marge = 0;
    for (const auto& s : v)
        if (estPayee(s)) {
            const auto hts = montantsHTLignes(s);
            for (std::size_t i = 0; i < s.lignes.size(); ++i) marge += hts[i] - coutLigne(s.lignes[i], catalogue);
        }
    return marge;
}

double tauxMargeBrute(double caHT, double marge) { return caHT > 0 ? marge / caHT * 100 : 0.0; }

KpiMap<std::string, double> caByCategory(const Ventes& v, const KpiCatalogue& catalogue) {
    std::unordered_map<std::string, std::optional<std::string>> categorieOf;  // article id -> categorieId
    // emplace() keeps the first entry when an id comes twice.
    for (const auto& [id, categorieId] : catalogue.articleCategories) categorieOf.emplace(id, categorieId);
    std::unordered_map<std::string, std::string> nomOf;
    for (const auto& [id, nom] : catalogue.categoryNames) nomOf.emplace(id, nom);

    KpiKeyed<std::string, double> out;
    for (const auto& s : v) {
        if (!estPayee(s)) continue;
        for (const auto& l : s.lignes) {
            const auto article = categorieOf.find(l.articleId);
            // An article absent from the catalogue gets the id "autres", which is still looked up
            // among the category names. A known article without a category skips that lookup; both
            // end under "Autres" when no name is found.
            const std::optional<std::string> categorieId =
                article == categorieOf.end() ? std::optional<std::string>("autres") : article->second;
            const auto nom = categorieId ? nomOf.find(*categorieId) : nomOf.end();
            // Grouped by name, so two categories sharing a name add up. The amount is unit price
            // times quantity; unlike in totalHT(), neither l.remise nor remiseGlobale enters into
            // it.
            out.at(nom == nomOf.end() ? std::string("Autres") : nom->second) += l.prixUnitaireHT * l.quantite;
        }
    }
    return out.take();
}

std::vector<TopArticle> topArticles(const Ventes& v) {
    struct Acc {
        double ca = 0;
        double quantite = 0;
        std::string nom;
    };
    KpiKeyed<std::string, Acc> acc;
    for (const auto& s : v) {
        if (!estPayee(s)) continue;
        for (const auto& l : s.lignes) {
            auto& a = acc.at(l.articleId);
            a.ca += l.montantHT();
            a.quantite += l.quantite;
            // The last line read gives the name, so an article renamed between two sales appears
            // once, under the name met last.
            a.nom = l.articleNom;
        }
    }
    std::vector<TopArticle> out;
    for (auto& [id, a] : acc.take())
        // The real quantities summed, then rounded once to the gram.
        out.push_back({.ca = a.ca, .id = id, .nom = std::move(a.nom), .quantite = roundDecimals(a.quantite, 3)});
    // Highest turnover first; the stable sort leaves articles with equal turnover in the order acc
    // gave them.
    std::stable_sort(out.begin(), out.end(), [](const TopArticle& a, const TopArticle& b) { return a.ca > b.ca; });
    return out;
}

std::vector<CAJour> caEvolution(const Ventes& v, const DateTime& debut, const DateTime& fin) {
    std::unordered_map<std::int64_t, double> parJour;
    KpiLocalClock clock;
    for (const auto& s : v)
        if (estPayee(s)) parJour[clock.of(s.date).civilDay] += montant(s);
    // Every calendar day of the period, stepped on the calendar (a 23- or
    // 25-hour day is still one day).
    const std::int64_t first = kpiCivilDay(debut.toLocal()), last = kpiCivilDay(fin.toLocal());
    // try_emplace() adds only the missing days, so the sums already made are kept and days without
    // a sale show 0.
    for (std::int64_t d = first; d <= last; ++d) parJour.try_emplace(d, 0.0);
    std::vector<std::int64_t> jours;
    jours.reserve(parJour.size());
    for (const auto& [d, ca] : parJour) jours.push_back(d);
    // The hash map has no order of its own; the days are sorted so that the curve runs forward in
    // time.
    std::sort(jours.begin(), jours.end());
    std::vector<CAJour> out;
    out.reserve(jours.size());
    for (const std::int64_t d : jours) out.push_back({.ca = parJour[d], .date = kpiLocalMidnight(d)});
    return out;
}

std::int64_t nombreAnnulations(const Ventes& v) { return std::count_if(v.begin(), v.end(), estAnnulee); }

double montantAnnulations(const Ventes& v) {
    double total = 0;
    for (const auto& s : v)
        if (estAnnulee(s)) total += montant(s);
    return total;
}

double tauxAnnulation(const Ventes& v) {
    // Divided by all the sales received, whatever their status: 2 cancelled out of 50 gives 4.
    return v.empty() ? 0.0 : static_cast<double>(nombreAnnulations(v)) / static_cast<double>(v.size()) * 100;
}

StatsGlobal statsGlobal(const Ventes& v, const std::vector<KpiSession>& sessions) {
    StatsGlobal out{.ca = totalCA(v), .nbAnnulations = nombreAnnulations(v), .nbVentes = nombreVentes(v)};
    // Reads out.ca and out.nbVentes, so it has to follow the initialisation above; the test avoids
    // a division by zero when nothing was paid.
    out.ticketMoyen = out.nbVentes >= 1 ? out.ca / static_cast<double>(out.nbVentes) : 0.0;
    if (!sessions.empty()) {
        double fonds = 0;
        for (const auto& s : sessions) fonds += s.fondCaisseInitial;
        out.fondsCaisseMoyen = fonds / static_cast<double>(sessions.size());
    }
    return out;
}

}  // namespace tavrin::analytiques::kpi
