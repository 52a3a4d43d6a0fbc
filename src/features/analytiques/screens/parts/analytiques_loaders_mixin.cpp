/*
 * Builds the analytics tables as rows of ready-to-show text. The loaders read articles, movements
 * and sales through kpi_, drop the records a table does not want, order on raw numbers where an
 * order is imposed here, and format the cells last, so sorting never compares formatted figures.
 * The helpers at the top hold the shared rules for missing values, margins, shares and last
 * restockings. The loaders keep no state between calls; cell order is the contract with whoever
 * displays the rows, and several tables add an id as a last cell.
 */
#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "core/database/isar_database_service_native.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/enum_table.h"
#include "platform/number_format.h"

namespace tavrin::analytiques {

namespace {

constexpr const char* kLdrNone = "—";

// A quantity as the stock screens write it: 7,5 (kg) keeps its decimals.
std::string ldrQte(double v) { return formatInput(v, 3); }

// Expects a value already multiplied by 100: a quarter is passed as 25, not 0.25.
std::string ldrPourcent(double v) { return fmtRate(v); }

// An empty string counts as missing, just like an absent value, so a cell is not left blank.
std::string ldrOr(const std::optional<std::string>& v) { return v && !v->empty() ? *v : std::string(kLdrNone); }

// Adds the quantities of the lines whatever their article; a movement without lines gives 0.
double ldrQuantite(const KpiMouvement& m) {
    double q = 0;
    for (const auto& l : m.lignes) q += l.quantite;
    return q;
}

// The latest restocking of each article or variant: a line counts under its
// variant when it names one, else under its article; among equal dates the
// first met stays.
struct LdrDernierAppro {
    // The date and supplier come from the movement, but the quantity is that of a single line.
    DateTime date;
    double quantite = 0;
    std::optional<std::string> fournisseurNom;
};

// One pass, with no order needed in the input. With 5 units on 3 March and 2 units on 10 March,
// the entry ends as 10 March with 2. Quantities are not added up: one movement holding two lines
// of the same article, 4 then 6, keeps 4, because the second line's date is not later.
std::unordered_map<std::string, LdrDernierAppro> ldrDerniersAppros(const std::vector<KpiMouvement>& entrees) {
    std::unordered_map<std::string, LdrDernierAppro> out;
    for (const auto& m : entrees)
        for (const auto& l : m.lignes) {
            const std::string& key = l.varianteId ? *l.varianteId : l.articleId;
            // try_emplace leaves an existing entry alone and returns it, so one lookup serves both
            // the first sighting and the date comparison.
            const auto [it, added] = out.try_emplace(key, LdrDernierAppro{m.date, l.quantite, m.fournisseurNom});
            if (!added && it->second.date < m.date) it->second = {m.date, l.quantite, m.fournisseurNom};
        }
    return out;
}

// The lookup goes by e.id, which has to match the variant or article id used as key in appros,
// while the last cell carries e.articleId. Without a known restocking, both the date and the
// quantity show the dash.
AnalytiquesRow ldrAlerteRow(const StockEntry& e, const std::unordered_map<std::string, LdrDernierAppro>& appros) {
    const auto it = appros.find(e.id);
    const bool known = it != appros.end();
    return {e.nom, ldrQte(e.stockMinimum), known ? fmtDate(it->second.date) : kLdrNone,
            known ? ldrQte(it->second.quantite) : kLdrNone, e.articleId};
}

std::string ldrStatut(ventes::StatutVente s) {
    switch (s) {
        case ventes::StatutVente::annulee: return "Annulée";
        case ventes::StatutVente::payee: return "Payée";
        case ventes::StatutVente::validee: return "Validée";
        // A status without a French label above still gets a text: the name of its enumerator.
        default: return std::string(enumName(s));
    }
}

// Blank input returns empty before the substr, which would throw on a start of npos. For " Ana "
// the first kept index is 1 and the last 3, so 3 characters are taken.
std::string ldrTrim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\n\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\n\r") - a + 1);
}

// Margin over the sale price: bought at 60 and sold at 100 gives 40. articleMarginRate in the
// lists header divides by the purchase price instead and would give 66.7 for the same article. The
// caller must make sure prixVente is above 0.
double ldrTauxMarge(const KpiArticle& a) { return (a.prixVente - a.prixAchat) / a.prixVente * 100; }

// An empty total yields a zero rate rather than 0 divided by 0; 3 of 12 gives 25.
std::string ldrPart(std::int64_t n, std::int64_t total) {
    return total < 1 ? fmtRate(0) : ldrPourcent(static_cast<double>(n) / static_cast<double>(total) * 100);
}

// Inactive articles and services stay out of the price rankings and the catalogue counts.
bool ldrCompte(const KpiArticle& a) { return a.actif && !a.service; }

// The local day of many instants in a row: every offset of a time zone and
// every change of it falls on a quarter hour, so two instants of the same
// quarter hour share their local day, and its text is made once.
class LdrDayTexts {
public:
    // The returned reference points at text_, which a later call may overwrite, so the text must
    // be copied before the next call.
    const std::string& of(const DateTime& t) {
        constexpr std::int64_t quarter = 15LL * 60 * 1000000;
        const std::int64_t us = t.microsecondsSinceEpoch();
        // Rounds down for instants before 1970 too. At -1 µs this gives quarter -1, where plain
        // division would give 0 and merge the quarter hours on both sides of the epoch, which may
        // lie on different days.
        const std::int64_t q = us >= 0 ? us / quarter : (us - quarter + 1) / quarter;
        if (!known_ || q != quarter_) {
            text_ = fmtDate(t);
            quarter_ = q;
            known_ = true;
        }
        return text_;
    }

private:
    // Needed because 0 is a real quarter number and cannot stand for "nothing stored yet".
    bool known_ = false;
    std::int64_t quarter_ = 0;
    std::string text_;
};

}  // namespace

// Delegates to the constructor below with the shared service instances.
AnalytiquesLoaders::AnalytiquesLoaders()
    : AnalytiquesLoaders(AnalyticsKpiService::instance(), IsarDatabaseService::instance()) {}

AnalytiquesLoaders::AnalytiquesLoaders(AnalyticsKpiService& kpi, IsarDatabaseService& db) : kpi_(kpi), db_(db) {}

// --- stock -------------------------------------------------------------------------------

AnalytiquesRows AnalytiquesLoaders::loadBasStockArticlesRows() const {
    const auto articles = kpi_.articles();
    auto entries = AnalyticsKpiService::flattenStockEntries(articles, kpi_.buildStockParEmplacement());
    // Stock at or below zero belongs to loadRuptureArticlesRows, so an entry fits only one of the
    // two lists. An entry with a threshold of 0 can never appear here.
    std::erase_if(entries, [](const StockEntry& e) { return !(e.stockActuel > 0 && e.stockActuel <= e.stockMinimum); });
    // Furthest below its threshold first; a threshold below 1 counts as 1.
    std::stable_sort(entries.begin(), entries.end(), [](const StockEntry& a, const StockEntry& b) {
        // 2 left for a threshold of 10 gives 0.2 and comes before 3 left for a threshold of 4, at
        // 0.75.
        return a.stockActuel / std::max(1.0, a.stockMinimum) < b.stockActuel / std::max(1.0, b.stockMinimum);
    });
    // Asked for without a period: the last restocking is looked up among all the entries the
    // service returns.
    const auto appros = ldrDerniersAppros(kpi_.mouvementsEntree());
    AnalytiquesRows rows;
    for (const auto& e : entries) rows.push_back(ldrAlerteRow(e, appros));
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadRuptureArticlesRows() const {
    const auto articles = kpi_.articles();
    auto entries = AnalyticsKpiService::flattenStockEntries(articles, kpi_.buildStockParEmplacement());
    // Negative stock counts as out of stock, along with exactly zero.
    std::erase_if(entries, [](const StockEntry& e) { return e.stockActuel > 0; });
    // By character codes: capitals before small letters, accented ones after both.
    std::stable_sort(entries.begin(), entries.end(), [](const StockEntry& a, const StockEntry& b) { return a.nom < b.nom; });
    const auto appros = ldrDerniersAppros(kpi_.mouvementsEntree());
    AnalytiquesRows rows;
    for (const auto& e : entries) rows.push_back(ldrAlerteRow(e, appros));
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadAllArticlesStockRows() const {
    const auto articles = kpi_.articles();
    auto entries = AnalyticsKpiService::flattenStockEntries(articles, kpi_.buildStockParEmplacement());
    std::stable_sort(entries.begin(), entries.end(), [](const StockEntry& a, const StockEntry& b) {
        // Orders by value at purchase price: 10 units at 500 (5000) come before 3 units at 1000
        // (3000). Negative stock has a negative value and sinks to the end.
        return a.stockActuel * a.prixAchat > b.stockActuel * b.prixAchat;
    });
    const auto appros = ldrDerniersAppros(kpi_.mouvementsEntree());
    AnalytiquesRows rows;
    for (const auto& e : entries) {
        const auto it = appros.find(e.id);
        const bool known = it != appros.end();
        rows.push_back({e.nom, fmt(e.prixAchat), ldrQte(e.stockActuel), fmt(e.stockActuel * e.prixAchat),
                        known ? fmtDate(it->second.date) : kLdrNone, known ? ldrQte(it->second.quantite) : kLdrNone,
                        known ? ldrOr(it->second.fournisseurNom) : kLdrNone});
    }
    return rows;
}

// --- one supplier ------------------------------------------------------------------------

AnalytiquesRows AnalytiquesLoaders::loadFournisseurApprovisRows(const std::string& fournisseurNom,
                                                                const DateTime& debut, const DateTime& fin) const {
    AnalytiquesRows rows;
    // Rows keep the order the service returns; nothing is sorted here.
    for (const auto& m : kpi_.getApprovisParFournisseur(fournisseurNom, debut, fin)) {
        double montant = 0;
        // The amount is recomputed from the lines: 2 × 500 plus 3 × 200 gives 1600.
        // loadApprovisRows shows the movement's montantTTC instead, so the two tables can differ
        // for one movement.
        for (const auto& l : m.lignes) montant += l.quantite * l.prixUnitaire;
        const std::size_t n = m.lignes.size();
        // Counts lines, so an article entered on two lines counts twice. The plural starts at 2,
        // as French has it: "0 article", "1 article", "2 articles".
        rows.push_back({fmtDate(m.date), m.reference, std::to_string(n) + " article" + (n >= 2 ? "s" : ""),
                        ldrQte(ldrQuantite(m)), formatCFA(montant), m.id});
    }
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadArticlesApprovisParFournisseurRows(const std::string& fournisseurNom,
                                                                           const DateTime& debut,
                                                                           const DateTime& fin) const {
    AnalytiquesRows rows;
    for (const auto& a : kpi_.getArticlesApprovisParFournisseur(fournisseurNom, debut, fin))
        rows.push_back({a.articleNom, ldrQte(a.qteTotal), formatCFA(a.prixUnitaireMoyen), formatCFA(a.montantTotal),
                        std::to_string(a.nbAppros), a.lastAppro ? fmtDate(*a.lastAppro) : kLdrNone, a.articleId});
    return rows;
}

// Selects by supplier id, unlike the two loaders above, which go by name. An absent id is handed
// to the service as it is.
AnalytiquesRows AnalytiquesLoaders::loadArticlesVendusParFournisseurRows(const std::optional<std::string>& fournisseurId,
                                                                         const DateTime& debut,
                                                                         const DateTime& fin) const {
    AnalytiquesRows rows;
    for (const auto& a : kpi_.getArticlesVendusParFournisseurForPeriod(fournisseurId, debut, fin))
        rows.push_back({a.articleNom, ldrQte(a.qteVendue), formatCFA(a.prixAchat), formatCFA(a.revenu), a.articleId});
    return rows;
}

// --- sales, movements, catalogue ---------------------------------------------------------

AnalytiquesRows AnalytiquesLoaders::loadVentesRows(const DateTime& debut, const DateTime& fin,
                                                   const std::optional<std::string>& agentFilter,
                                                   bool annulationsOnly,
                                                   const std::optional<std::string>& clientFilter) const {
    // The client filter is applied by the service; the status and agent filters are applied below
    // and combine, so a sale must pass both.
    auto liste = clientFilter ? kpi_.ventesPeriodDuClient(debut, fin, *clientFilter) : kpi_.ventesPeriod(debut, fin);
    // Agents are compared by exact name, so two accounts with the same name are not told apart.
    std::erase_if(liste, [&](const VenteWindowRow& v) {
        return (annulationsOnly && v.statut != ventes::StatutVente::annulee) ||
               (agentFilter && v.createdByName != *agentFilter);
    });
    // The window comes newest first already: a year of sales is not moved
    // through a merge for nothing.
    const auto newer = [](const VenteWindowRow& a, const VenteWindowRow& b) { return a.date > b.date; };
    // Equal dates pass the check, and the stable sort keeps their order as well, so ties come out
    // the same on either path.
    if (!std::is_sorted(liste.begin(), liste.end(), newer)) std::stable_sort(liste.begin(), liste.end(), newer);
    AnalytiquesRows rows;
    rows.reserve(liste.size());
    // Pays off because the list is in date order and neighbours often share a quarter hour; the
    // texts would be right in another order too.
    LdrDayTexts days;
    // The amount is the subtotal less the discount. Cancelled sales keep theirs, and only the
    // status cell sets them apart.
    for (const auto& v : liste)
        rows.push_back({days.of(v.date), v.reference, ldrOr(v.clientNom), v.createdByName,
                        fmt(v.sousTotal() - v.remiseMontant()), ldrStatut(v.statut)});
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadDestockRows(const DateTime& debut, const DateTime& fin) const {
    auto mouvements = kpi_.mouvementsPeriod(debut, fin);
    std::erase_if(mouvements, [](const KpiMouvement& m) { return m.type != stocks::TypeMouvement::sortie; });
    // The accounts, once for the whole call; the first of an id answers.
    std::unordered_map<std::string, std::string> noms;
    for (const auto& u : db_.getUsers()) {
        // Trimming removes the stray space left when one of the two names is empty; with both
        // blank, the username is used.
        std::string nom = ldrTrim(u.firstName + " " + u.lastName);
        noms.try_emplace(u.id, nom.empty() ? u.username : std::move(nom));
    }
    AnalytiquesRows rows;
    rows.reserve(mouvements.size());
    for (const auto& m : mouvements) {
        // A movement without a user shows the dash; one whose user is not among the accounts shows
        // the raw user id.
        std::string par = kLdrNone;
        if (m.userId) {
            const auto it = noms.find(*m.userId);
            par = it != noms.end() ? it->second : *m.userId;
        }
        rows.push_back({fmtDate(m.date), m.reference, std::move(par), ldrOr(m.motif), std::to_string(m.lignes.size()),
                        ldrQte(ldrQuantite(m)), m.id});
    }
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadApprovisRows(const DateTime& debut, const DateTime& fin) const {
    auto mouvements = kpi_.mouvementsPeriod(debut, fin);
    // Keeps incoming movements only, in the order the service gave them.
    std::erase_if(mouvements, [](const KpiMouvement& m) { return m.type != stocks::TypeMouvement::entree; });
    AnalytiquesRows rows;
    rows.reserve(mouvements.size());
    for (const auto& m : mouvements)
        rows.push_back({fmtDate(m.date), m.reference, ldrOr(m.fournisseurNom), std::to_string(m.lignes.size()),
                        ldrQte(ldrQuantite(m)), fmt(m.montantTTC), m.id});
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadArticlesByCategorieRows(const DateTime& debut, const DateTime& fin) const {
    auto top = kpi_.getTopArticlesForPeriod(debut, fin);
    const auto articles = kpi_.articles();
    const auto categoryMap = kpi_.getCategoryMap();
    std::unordered_map<std::string, std::string> categories(categoryMap.begin(), categoryMap.end());
    std::unordered_map<std::string, std::string> categorieDe;
    for (const auto& a : articles) {
        const auto it = categories.find(a.categorieId);
        // Here the last article of an id wins, whereas the try_emplace maps elsewhere keep the
        // first.
        categorieDe.insert_or_assign(a.id, it != categories.end() ? it->second : std::string(kLdrNone));
    }
    std::stable_sort(top.begin(), top.end(), [](const TopArticle& a, const TopArticle& b) { return a.ca > b.ca; });
    AnalytiquesRows rows;
    for (const auto& t : top) {
        // A sold article absent from the catalogue keeps its row and its revenue; only its
        // category becomes the dash.
        const auto it = categorieDe.find(t.id);
        rows.push_back({t.nom, it != categorieDe.end() ? it->second : std::string(kLdrNone), ldrQte(t.quantite),
                        fmt(t.ca)});
    }
    return rows;
}

namespace {

// A sale price above 0 is required because ldrTauxMarge divides by it. margeSeule also drops
// articles with no purchase price, which would otherwise top the margin ranking at 100 %.
std::vector<KpiArticle> ldrClasses(const std::vector<KpiArticle>& articles, bool margeSeule) {
    std::vector<KpiArticle> out;
    for (const auto& a : articles)
        if (ldrCompte(a) && a.prixVente > 0 && (!margeSeule || a.prixAchat > 0)) out.push_back(a);
    return out;
}

std::string ldrCategorie(const std::unordered_map<std::string, std::string>& categories, const KpiArticle& a) {
    const auto it = categories.find(a.categorieId);
    return it != categories.end() ? it->second : std::string(kLdrNone);
}

}  // namespace

AnalytiquesRows AnalytiquesLoaders::loadClassementPrixRows() const {
    auto articles = ldrClasses(kpi_.articles(), false);
    const auto categoryMap = kpi_.getCategoryMap();
    const std::unordered_map<std::string, std::string> categories(categoryMap.begin(), categoryMap.end());
    // Equal prices keep the catalogue order.
    std::stable_sort(articles.begin(), articles.end(),
                     [](const KpiArticle& a, const KpiArticle& b) { return a.prixVente > b.prixVente; });
    AnalytiquesRows rows;
    // An article without a purchase price stays in this ranking, with a dash for its margin.
    for (const auto& a : articles)
        rows.push_back({a.nom, ldrCategorie(categories, a), fmt(a.prixVente), fmt(a.prixAchat),
                        a.prixAchat > 0 ? ldrPourcent(ldrTauxMarge(a)) : std::string(kLdrNone), a.id});
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadClassementMargeRows() const {
    auto articles = ldrClasses(kpi_.articles(), true);
    const auto categoryMap = kpi_.getCategoryMap();
    const std::unordered_map<std::string, std::string> categories(categoryMap.begin(), categoryMap.end());
    // Margins can be negative: bought at 120 and sold at 100 gives -20 and ranks near the end. The
    // filter on prixVente also keeps NaN out of the comparison, which would break the sort's
    // ordering rule.
    std::stable_sort(articles.begin(), articles.end(),
                     [](const KpiArticle& a, const KpiArticle& b) { return ldrTauxMarge(a) > ldrTauxMarge(b); });
    AnalytiquesRows rows;
    for (const auto& a : articles)
        rows.push_back({a.nom, ldrCategorie(categories, a), fmt(a.prixAchat), fmt(a.prixVente),
                        ldrPourcent(ldrTauxMarge(a)), a.id});
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadArticlesParFamilleRows() const {
    const auto articles = kpi_.articles();
    std::unordered_map<std::string, KpiCategorie> categories;
    for (auto& c : kpi_.categories()) categories.try_emplace(c.id, c);
    std::unordered_map<std::string, std::string> familles;
    for (const auto& f : kpi_.familles()) familles.try_emplace(f.id, f.nom);
    struct Acc {
        std::int64_t n = 0;
        std::unordered_set<std::string> categories;
    };
    // Grouped by family name, not id, so two families with the same name share one row.
    kpi::KpiKeyed<std::string, Acc> acc;
    std::int64_t total = 0;
    for (const auto& a : articles) {
        if (!ldrCompte(a)) continue;
        const auto c = categories.find(a.categorieId);
        // Stays in place in three cases: the category is unknown, it names no family, or the
        // family it names is not found.
        std::string famille = "Sans famille";
        if (c != categories.end() && c->second.familleId)
            if (const auto f = familles.find(*c->second.familleId); f != familles.end()) famille = f->second;
        auto& x = acc.at(famille);
        ++x.n;
        // Only the articles counted in a row enter the total, so the shares add up to 100 before
        // rounding.
        ++total;
        // A set of names, so a category counts once however many articles it has, and articles of
        // unknown categories together add one.
        x.categories.insert(c != categories.end() ? c->second.nom : std::string("Non catégorisé"));
    }
    auto lignes = acc.take();
    std::stable_sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.second.n > b.second.n; });
    AnalytiquesRows rows;
    for (const auto& [famille, x] : lignes)
        rows.push_back({famille, std::to_string(x.categories.size()), std::to_string(x.n), ldrPart(x.n, total)});
    return rows;
}

AnalytiquesRows AnalytiquesLoaders::loadArticlesParCategorieCountRows() const {
    const auto articles = kpi_.articles();
    std::unordered_map<std::string, KpiCategorie> categories;
    for (auto& c : kpi_.categories()) categories.try_emplace(c.id, c);
    std::unordered_map<std::string, std::string> familles;
    for (const auto& f : kpi_.familles()) familles.try_emplace(f.id, f.nom);
    struct Acc {
        std::int64_t n = 0;
        std::string famille;
    };
    kpi::KpiKeyed<std::string, Acc> acc;
    std::int64_t total = 0;
    for (const auto& a : articles) {
        if (!ldrCompte(a)) continue;
        const auto c = categories.find(a.categorieId);
        const bool known = c != categories.end();
        // Keyed by category name: categories with the same name are merged, and articles whose
        // category is unknown share one row.
        auto& x = acc.at(known ? c->second.nom : std::string("Non catégorisé"));
        // A count of 0 marks an entry just created, so this test must run before the increment
        // below.
        if (x.n == 0) {
            // The first article met with the key decides the family shown.
            x.famille = kLdrNone;
            if (known && c->second.familleId)
                if (const auto f = familles.find(*c->second.familleId); f != familles.end()) x.famille = f->second;
        }
        ++x.n;
        ++total;
    }
    auto lignes = acc.take();
    std::stable_sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.second.n > b.second.n; });
    AnalytiquesRows rows;
    // With 8 articles out of 32, the last cell shows the rate for 25.
    for (const auto& [categorie, x] : lignes) rows.push_back({categorie, x.famille, std::to_string(x.n), ldrPart(x.n, total)});
    return rows;
}

}  // namespace tavrin::analytiques
