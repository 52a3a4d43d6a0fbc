// Cash-desk indicators (use of the sessions, variances, opening and closing
// times, openings per cashier) and staff indicators (turnover, sales, mean
// sale and cancellations per seller). The seller of a sale is its
// createdByName, the cashier of a session its caissierNom, both exact keys.

#include <algorithm>
#include <cstdio>

#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_rules.h"

namespace tavrin::analytiques::kpi {

double tauxUtilisationCaisse(std::int64_t ventesPayees, std::size_t sessions) {
    if (sessions == 0) return 0;
    return std::min(static_cast<double>(ventesPayees) / static_cast<double>(sessions) * 10, 100.0);
}

double ecartCaisseMoyen(const std::vector<KpiSession>& s) {
    double total = 0;
    std::size_t n = 0;
    for (const auto& x : s)
        if (x.ecartCaisse) {
            total += *x.ecartCaisse;
            ++n;
        }
    return n == 0 ? 0.0 : total / static_cast<double>(n);
}

KpiMap<std::string, double> ecartCaissePercentageByAgent(const std::vector<KpiSession>& s) {
    struct Acc {
        double somme = 0;
        std::size_t n = 0;
    };
    KpiKeyed<std::string, Acc> acc;
    for (const auto& x : s) {
        // A share of what the drawer should have held (the float and the
        // cash taken); no variance yet, or nothing expected: left out.
        const double attendu = x.fondCaisseInitial + x.totalEspeces;
        if (!x.ecartCaisse || !(attendu > 0)) continue;
        auto& a = acc.at(x.caissierNom);
        a.somme += *x.ecartCaisse / attendu * 100;
        ++a.n;
    }
    KpiMap<std::string, double> out;
    for (const auto& [nom, a] : acc.take()) out.emplace_back(nom, a.somme / static_cast<double>(a.n));
    return out;
}

KpiMap<std::string, std::int64_t> ouverturesParAgent(const std::vector<KpiSession>& s) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& x : s) ++out.at(x.caissierNom);
    return out.take();
}

std::string heureMoyenne(const std::vector<DateTime>& dates) {
    if (dates.empty()) return "--:--";
    // Minutes since midnight averaged whole: 09:50 and 10:10 make 10:00.
    std::int64_t minutes = 0;
    for (const auto& d : dates) {
        const DateTime l = d.toLocal();
        minutes += l.hour() * 60 + l.minute();
    }
    const std::int64_t mean = minutes / static_cast<std::int64_t>(dates.size());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(mean / 60), static_cast<int>(mean % 60));
    return buf;
}

std::string heureOuvertureMoyenne(const std::vector<KpiSession>& s) {
    std::vector<DateTime> dates;
    for (const auto& x : s) dates.push_back(x.dateOuverture);
    return heureMoyenne(dates);
}

std::string heureFermetureMoyenne(const std::vector<KpiSession>& s) {
    std::vector<DateTime> dates;
    for (const auto& x : s)
        if (x.dateFermeture) dates.push_back(*x.dateFermeture);
    return heureMoyenne(dates);
}

KpiMap<std::string, double> caByPersonnel(const Ventes& v) {
    KpiKeyed<std::string, double> out;
    for (const auto& s : v)
        if (estPayee(s)) out.at(s.createdByName) += montant(s);
    return out.take();
}

KpiMap<std::string, std::int64_t> nombreVentesByPersonnel(const Ventes& v) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& s : v)
        if (estPayee(s)) ++out.at(s.createdByName);
    return out.take();
}

KpiMap<std::string, double> caMoyenByPersonnel(const KpiMap<std::string, double>& ca,
                                               const KpiMap<std::string, std::int64_t>& nombre) {
    KpiMap<std::string, double> out;
    for (const auto& [nom, total] : ca) {
        const auto n = std::find_if(nombre.begin(), nombre.end(), [&key = nom](const auto& e) { return e.first == key; });
        const std::int64_t count = n == nombre.end() ? 0 : n->second;
        out.emplace_back(nom, count >= 1 ? total / static_cast<double>(count) : 0.0);
    }
    return out;
}

KpiMap<std::string, std::int64_t> annulationsParAgent(const Ventes& v) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& s : v)
        if (estAnnulee(s)) ++out.at(s.createdByName);
    return out.take();
}

}  // namespace tavrin::analytiques::kpi
