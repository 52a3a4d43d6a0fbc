// The stock, catalogue and supplier indicators. As for the sales figures,
// every source is read into small rows of the fields used (on a server
// machine by indexed reads of the local file, only the columns used; on a
// client machine from the repository's lists through the database service)
// and every indicator is a plain function of those rows, shared by the
// separate operations and by the screen's one-read load.

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cmath>
#include <exception>
#include <future>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/store/store.h"
#include "core/database/window_list_scanner.h"
#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/analytiques/services/analytics_kpi_stock_sql.h"
#include "features/stocks/services/stock_valeur.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques {

namespace kpi {

// The column order is a contract with stkReadMouvements, which reads columns 0 to 8 by position,
// so a column added or moved here must be moved there and in stockMouvementsEntreeSql too. The
// filter appends its bound values to params, and the caller must bind that same vector. Ordering
// by "id" after "date" makes the order of movements with equal dates repeatable.
std::string stockMouvementsPeriodSql(const DateTime& debut, const DateTime& fin, std::vector<SqlValue>& params) {
    const auto& schema = MouvementStockIsar::schema();
    return "SELECT \"businessId\", \"type\", \"reference\", \"date\", \"fournisseurNom\", \"motif\", \"userId\", "
           "\"montantTTC\", \"lignesJson\" FROM " +
           schema.sql().table + " WHERE " + store::Filter::between("date", debut, fin).toSql(schema, params) +
           " ORDER BY \"date\" DESC, \"id\"";
}

// No date bound: the supplier figures need the whole delivery history, since totals, last
// deliveries and mean costs reach back before the period shown. The column list matches
// stockMouvementsPeriodSql because one reader serves both.
std::string stockMouvementsEntreeSql(std::vector<SqlValue>& params) {
    const auto& schema = MouvementStockIsar::schema();
    return "SELECT \"businessId\", \"type\", \"reference\", \"date\", \"fournisseurNom\", \"motif\", \"userId\", "
           "\"montantTTC\", \"lignesJson\" FROM " +
           schema.sql().table + " WHERE " +
           MouvementStockIsar::typeEqualTo(stocks::TypeMouvement::entree).toSql(schema, params) +
           " ORDER BY \"date\" DESC, \"id\"";
}

// One row per article and variant, summed over the places that hold it: 3 in one place and 4 in
// another give a single row of 7. A row with a null "varianteId" carries the stock of the article
// itself. A null "deletePending" counts as not deleted, so records without that mark are kept.
std::string stockParEmplacementSql() {
    return "SELECT \"articleId\", \"varianteId\", SUM(\"quantite\") FROM " + StockEmplacementIsar::schema().sql().table +
           " WHERE \"deletePending\" = 0 OR \"deletePending\" IS NULL GROUP BY \"articleId\", \"varianteId\"";
}

}  // namespace kpi

namespace {

using stocks::TypeMouvement;
using store::StoreCodec;
using store::detail::noFallback;

// The client machine's counterpart of stkReadMouvements: both must fill the same fields by the
// same rules, or the two kinds of machine would show different figures.
KpiMouvement stkOf(const stocks::MouvementStock& m) {
    KpiMouvement out{.id = m.id, .type = m.type, .reference = m.reference, .date = m.date,
                     .fournisseurNom = m.fournisseurNom, .motif = m.motif, .userId = m.userId,
                     .montantTTC = m.montantTTC};
    out.lignes.reserve(m.lignes.size());
    // The received quantity replaces the ordered one when it is present: 10 ordered and 8 received
    // gives 8. A received quantity of 0 is present too, so that line counts 0 and not the ordered
    // 10.
    for (const auto& l : m.lignes)
        out.lignes.push_back({.articleId = l.articleId, .articleNom = l.articleNom, .varianteId = l.varianteId,
                              .quantite = l.quantiteRecue.value_or(l.quantite), .prixUnitaire = l.prixUnitaire,
                              .prixUnitaireReel = l.prixUnitaireReel});
    return out;
}

// The article type is reduced here to the one question the indicators ask, whether it is a
// service, because services hold no stock and are left out of the catalogue counts.
KpiArticle stkOf(const catalogue::Article& a) {
    KpiArticle out{.id = a.id, .nom = a.nom, .prixAchat = a.prixAchat, .prixVente = a.prixVente,
                   .stockActuel = a.stockActuel, .stockMinimum = a.stockMinimum,
                   .service = a.typeArticle == catalogue::TypeArticle::service, .actif = a.actif,
                   .categorieId = a.categorieId};
    out.variantes.reserve(a.variantes.size());
    // The variant stock copied here is the one in the article's own list. articles() then replaces
    // it through stkFiguresDesVariantes wherever the variant has a record of its own.
    for (const auto& v : a.variantes)
        out.variantes.push_back({.id = v.id, .varianteNom = v.varianteNom, .prixAchat = v.prixAchat, .prixVente = v.prixVente,
                                 .stockActuel = v.stockActuel, .stockMinimum = v.stockMinimum,
                                 .stockLieAuProduit = v.stockLieAuProduit, .actif = v.actif});
    return out;
}

// The stored lines, the scan's way, keeping what the figures use; none when
// the text holds anything the scan is not sure of (then the store's reading
// decides, so both ways give the same lines).
std::optional<std::vector<KpiMouvement::Ligne>> stkScanLignes(WindowListScanner& scanner, std::string_view text) {
    std::vector<KpiMouvement::Ligne> out;
    // A delivery's line counts what came in: its received quantity, when
    // it has one, stands for the ordered one.
    std::vector<std::optional<double>> recues;
    // Once false it stays false. The scan still runs to its end, but the lines gathered are then
    // thrown away and the caller parses the text in full.
    bool sure = true;
    // Takes integers and reals alone. Text such as "3" or a null is refused and leaves the target
    // as it was, so the caller decides whether a refusal makes the scan unsure.
    auto number = [](const WindowScalar& v, double& into) {
        if (v.kind != WindowScalar::Kind::integer && v.kind != WindowScalar::Kind::real) return false;
        into = v.asDouble();
        return true;
    };
    scanner.reset(text);
    const bool ok = scanner.scan(
        [&](bool object) {
            // An element that is not an object makes the result unsure, yet an entry is still
            // added, so that out.back() and recues.back() refer to something if a value follows.
            // The two vectors grow together and share their indexes.
            if (!object) sure = false;
            out.emplace_back();
            recues.emplace_back();
        },
        [](std::string_view k) {
            // The value callback depends on this filter: its last branch takes whatever key is
            // left to be varianteId. A key added here needs a branch of its own there, or its
            // value would be stored as the variant identifier.
            return k == "articleId" || k == "articleNom" || k == "quantite" || k == "prixUnitaire" ||
                   k == "prixUnitaireReel" || k == "varianteId" || k == "quantiteRecue";
        },
        [&](std::string_view k, const WindowScalar& v) {
            auto& l = out.back();
            const bool null = v.kind == WindowScalar::Kind::null, isText = v.kind == WindowScalar::Kind::text;
            // The article's identifier and name must be text; a null or a number in either sends
            // the whole list to the full reading.
            if (k == "articleId") {
                if (!isText) sure = false;
                l.articleId = v.text;
            } else if (k == "articleNom") {
                if (!isText) sure = false;
                l.articleNom = v.text;
            } else if (k == "quantite") {
                if (!number(v, l.quantite)) sure = false;
            } else if (k == "prixUnitaire") {
                if (!number(v, l.prixUnitaire)) sure = false;
            } else if (k == "prixUnitaireReel") {
                double d = 0;
                // Null is accepted for the price paid and the received quantity, and leaves them
                // absent. That keeps "not known" apart from 0, which stkCoutUnitaire and the
                // replacement of quantities below treat differently.
                if (number(v, d)) l.prixUnitaireReel = d;
                else if (!null) sure = false;
            } else if (k == "quantiteRecue") {
                double d = 0;
                if (number(v, d)) recues.back() = d;
                else if (!null) sure = false;
            } else {
                // A null variant is ordinary and means the line concerns the article itself; a
                // value that is neither text nor null is left to the full reading.
                if (isText) l.varianteId = v.text;
                else if (!null) sure = false;
            }
        });
    // A single doubtful value rejects the whole list, not just its line, so a movement is never
    // half from the scan and half from the full reading.
    if (!ok || !sure) return std::nullopt;
    // Applied after the scan because the keys of an object can come in either order: if
    // "quantiteRecue" were written straight into the line, a later "quantite" would overwrite it
    // with the ordered figure.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (recues[i]) out[i].quantite = *recues[i];
    return out;
}

// The movements a statement gives, lines read from their stored text; a
// movement whose lines cannot be read is left out with a diagnostic, as the
// full read leaves it out.
std::vector<KpiMouvement> stkReadMouvements(IsarDatabaseService& db, const std::string& sql,
                                            const std::vector<SqlValue>& params) {
    using OptText = std::optional<std::string>;
    std::vector<KpiMouvement> out;
    // One scanner serves all the rows; stkScanLignes resets it with each new text.
    WindowListScanner scanner;
    db.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAllStatic(params);
        while (st.step()) {
            KpiMouvement m;
            // Read before the try so that the warning in the catch can name the movement. An
            // exception raised by this read is not caught in the loop and ends the whole read.
            m.id = StoreCodec<std::string>::fromSql(st.column(0), noFallback<std::string>());
            try {
                // Type, reference and total are given a plain value to fall back on, while the
                // date and the optional texts are read with noFallback. The fallback type is
                // entree, and stkTypeStocke must use the same one for the summaries to agree with
                // the documents.
                m.type = StoreCodec<TypeMouvement>::fromSql(st.column(1), TypeMouvement::entree);
                m.reference = StoreCodec<std::string>::fromSql(st.column(2), std::string());
                m.date = StoreCodec<DateTime>::fromSql(st.column(3), noFallback<DateTime>());
                m.fournisseurNom = StoreCodec<OptText>::fromSql(st.column(4), noFallback<OptText>());
                m.motif = StoreCodec<OptText>::fromSql(st.column(5), noFallback<OptText>());
                m.userId = StoreCodec<OptText>::fromSql(st.column(6), noFallback<OptText>());
                m.montantTTC = StoreCodec<double>::fromSql(st.column(7), 0.0);
                // Kept in a named variable because text points into it: the column value must
                // outlive both the scan and the full reading.
                const SqlValue stored = st.column(8);
                const auto* text = std::get_if<std::string>(&stored);
                // The quick scan is tried first, and only on a column that holds text. It gives
                // nothing when it is unsure, and the strict reading in the else branch then
                // decides what the lines are, or raises the error that drops the movement.
                if (auto fast = text ? stkScanLignes(scanner, *text) : std::nullopt) {
                    m.lignes = std::move(*fast);
                } else {
                    const auto lignes = json::readStoredList(
                        "lignesJson", StoreCodec<std::string>::fromSql(stored, std::string()),
                        &stocks::LigneMouvement::fromJson);
                    m.lignes.reserve(lignes.size());
                    // The same choice of received over ordered quantity as in stkOf and
                    // stkScanLignes. The three places have to change together, since any of them
                    // may supply the lines of a movement.
                    for (const auto& l : lignes)
                        m.lignes.push_back({.articleId = l.articleId, .articleNom = l.articleNom,
                                            .varianteId = l.varianteId,
                                            .quantite = l.quantiteRecue.value_or(l.quantite),
                                            .prixUnitaire = l.prixUnitaire, .prixUnitaireReel = l.prixUnitaireReel});
                }
            } catch (const JsonReadError& e) {
                // Only a JSON reading error drops a single movement. Other exceptions leave the
                // loop and fail the whole read, so a database failure is not mistaken for a
                // shorter list.
                log::warning("Ligne illisible ignorée dans mouvements_stock (" + m.id + ") : " + e.what());
                continue;
            }
            out.push_back(std::move(m));
        }
        // A SQLite statement has to be reset before new values can be bound to it, and prepare
        // hands this one out by reference.
        st.reset();
    });
    return out;
}

// Newest first, equal dates kept in the order read.
void stkNewestFirst(std::vector<KpiMouvement>& m) {
    // The sort has to be stable: stkRevenus and stkArticlesApprovis let the last movement read
    // win, so reordering equal dates could change a supplier or a name from one load to the next.
    std::stable_sort(m.begin(), m.end(), [](const KpiMouvement& a, const KpiMouvement& b) { return a.date > b.date; });
}

// --- rules ----------------------------------------------------------------------------

bool stkIsIn(const DateTime& d, const DateTime& debut, const DateTime& fin) { return !(d < debut) && !(fin < d); }

// Adds the quantities of the lines, which already hold what was received where that is known. A
// movement without lines gives 0.
double stkQuantite(const KpiMouvement& m) {
    double q = 0;
    for (const auto& l : m.lignes) q += l.quantite;
    return q;
}

// Priced at the line's ordered price, not at the price paid that stkCoutUnitaire prefers: 8 units
// ordered at 2.50 and paid at 2.40 count 20.00 here.
double stkMontantAchat(const KpiMouvement& m) {
    double s = 0;
    for (const auto& l : m.lignes) s += l.quantite * l.prixUnitaire;
    return s;
}

// The movement's supplier, or none when it names none.
const std::string* stkFournisseur(const KpiMouvement& m) {
    // An empty name counts as no name. The pointer leads into the movement itself, so it is valid
    // only while that movement is alive and unchanged.
    return m.fournisseurNom && !m.fournisseurNom->empty() ? &*m.fournisseurNom : nullptr;
}

// What a restocking line cost: the price paid when known, else the ordered one.
std::optional<double> stkCoutUnitaire(const KpiMouvement::Ligne& l) {
    // A price paid of 0 is present, so it does not fall back to the ordered price: the line then
    // gives no cost at all. Lines without a cost stay out of the means, where a 0 would pull the
    // average down.
    const double c = l.prixUnitaireReel ? *l.prixUnitaireReel : l.prixUnitaire;
    return c > 0 ? std::optional<double>(c) : std::nullopt;
}

// The goods held, valued as the stock screens and the books value them, so
// that a user reads one stock value everywhere.
double stkValeur(IsarDatabaseService& db) {
    // Reads the database on its own, apart from the rows the other indicators share, and takes no
    // period: it is the value now. stkValueCurve starts from it and works back.
    return stocks::valeurDuStock(
        stocks::articlesValorises(db, stocks::prixParEntrepotDesModules(db.getParametresModules())));
}

// Low and out of stock exclude each other. With a minimum of 5, a stock of 5 is low, 6 is neither
// and 0 is out of stock. With a minimum of 0 an entry is never low, and a negative stock counts as
// out.
bool stkBas(const StockEntry& e) { return e.stockActuel > 0 && e.stockActuel <= e.stockMinimum; }
bool stkRupture(const StockEntry& e) { return e.stockActuel <= 0; }

// The movement figures of a period by local calendar day: the change of the
// stock value (each line at its article's current price, else its own), the
// quantities in and out, and the totals and counts by type. Built from the
// movements, or from the movement summaries with the period's edges from the
// movements; the curves and totals below read only this.
struct StkJours {
    // Signed change per day number: entries add, other types subtract, transfers are absent. A day
    // with no entry here simply changed nothing.
    std::unordered_map<std::int64_t, double> valeur;
    std::unordered_map<std::int64_t, std::pair<double, double>> quantites;  // in, every other type
    // Narrower than the daily pairs above: these count entree and sortie alone, while the second
    // of each pair takes every type but entree. The daily outgoing figures can therefore add up to
    // more than totalSorties.
    double totalEntrees = 0, totalSorties = 0;
    std::int64_t nbEntrees = 0, nbSorties = 0;
};

using StkPrix = std::unordered_map<std::string, double>;

// Keyed by article identifier with the article's own purchase price; variants add no key. An
// article missing from the map, such as a deleted one, is priced from the movement's line instead.
StkPrix stkPrix(const std::vector<KpiArticle>& articles) {
    StkPrix prix;
    for (const auto& a : articles) prix.insert_or_assign(a.id, a.prixAchat);
    return prix;
}

// Adds to what j already holds and clears nothing, so the edges of a period and its summarised
// days can be gathered into one StkJours. stkReadMoveSummaries must follow the same rules, type by
// type.
void stkFold(StkJours& j, const std::vector<KpiMouvement>& mouvements, const StkPrix& prix) {
    kpi::KpiLocalClock clock;
    for (const auto& m : mouvements) {
        // The day is the local calendar day, the same numbering the curves walk through, so a
        // movement close to midnight falls on the day the user saw.
        const std::int64_t day = clock.of(m.date).civilDay;
        const double q = stkQuantite(m);
        auto& jq = j.quantites[day];
        (m.type == TypeMouvement::entree ? jq.first : jq.second) += q;
        if (m.type == TypeMouvement::entree) {
            j.totalEntrees += q;
            ++j.nbEntrees;
        } else if (m.type == TypeMouvement::sortie) {
            j.totalSorties += q;
            ++j.nbSorties;
        }
        // A transfer has counted in the day's quantities by now but must not reach the value: the
        // goods change place and stay in stock.
        if (m.type == TypeMouvement::transfert) continue;
        double c = 0;
        for (const auto& l : m.lignes) {
            const auto it = prix.find(l.articleId);
            // The current price comes first so that past changes are measured on today's scale: 4
            // units bought at 2 of an article now priced 3 change the value by 12, not 8.
            c += l.quantite * (it != prix.end() ? it->second : l.prixUnitaire);
        }
        // Every type other than entree, transfers having been skipped, lowers the value.
        j.valeur[day] += m.type == TypeMouvement::entree ? c : -c;
    }
}

std::vector<StockValuePoint> stkValueCurve(double present, const StkJours& j, const DateTime& debut,
                                           const DateTime& fin) {
    // From the present value at fin's day, undoing each day's changes while
    // stepping back on the calendar.
    std::vector<StockValuePoint> out;
    const std::int64_t first = kpi::kpiCivilDay(debut.toLocal());
    double running = present;
    // With 100 now, +30 on the last day and -10 the day before, the points are 100 for the last
    // day, 100 - 30 = 70 for the day before and 70 + 10 = 80 for the one before that. Each point
    // is the value at the end of its day, since the day's change is undone after the point is
    // written. A start later than the end gives no points.
    for (std::int64_t d = kpi::kpiCivilDay(fin.toLocal()); d >= first; --d) {
        // The floor of 0 applies to the point shown and not to the running value. Flooring the
        // running value would shift every earlier day by the amount cut off.
        out.push_back({.date = kpi::kpiLocalMidnight(d), .valeur = std::max(0.0, running)});
        if (const auto it = j.valeur.find(d); it != j.valeur.end()) running -= it->second;
    }
    // The walk went back in time; the curve is given oldest first.
    std::reverse(out.begin(), out.end());
    return out;
}

// Takes its own copy of the figures because it adds the missing days to them. A caller that is
// done with j should move it in.
std::vector<StockMovementPoint> stkMovementCurve(StkJours j, const DateTime& debut, const DateTime& fin) {
    auto& parJour = j.quantites;
    const std::int64_t first = kpi::kpiCivilDay(debut.toLocal()), last = kpi::kpiCivilDay(fin.toLocal());
    // Days without movements become points at 0, so the curve has no holes. try_emplace leaves the
    // days already filled untouched.
    for (std::int64_t d = first; d <= last; ++d) parJour.try_emplace(d, 0.0, 0.0);
    std::vector<std::int64_t> jours;
    jours.reserve(parJour.size());
    for (const auto& [d, v] : parJour) jours.push_back(d);
    // The map has no order of its own, so the days are sorted before the points are written.
    std::sort(jours.begin(), jours.end());
    std::vector<StockMovementPoint> out;
    out.reserve(jours.size());
    for (const std::int64_t d : jours)
        out.push_back({.date = kpi::kpiLocalMidnight(d), .entrees = parJour[d].first, .sorties = parJour[d].second});
    return out;
}

std::vector<StockValuePoint> stkValueEvolution(double present, const std::vector<KpiArticle>& articles,
                                               const std::vector<KpiMouvement>& mouvements, const DateTime& debut,
                                               const DateTime& fin) {
    StkJours j;
    // These movements must cover the very days the curve walks over, as a day whose movements are
    // not folded in shows as a day without change.
    stkFold(j, mouvements, stkPrix(articles));
    return stkValueCurve(present, j, debut, fin);
}

std::vector<StockMovementPoint> stkMovementEvolution(const std::vector<KpiMouvement>& mouvements,
                                                     const DateTime& debut, const DateTime& fin) {
    StkJours j;
    // No prices are needed: the value changes are still computed, from the lines' own prices, but
    // the movement curve reads the quantities alone.
    stkFold(j, mouvements, {});
    return stkMovementCurve(std::move(j), debut, fin);
}

// Types other than entree and sortie count on neither side, so a transfer leaves the balance as it
// is. The totals follow the same rule as those of stkFold, from which the screen's load takes
// them.
StockMovementStats stkMovementStats(const std::vector<KpiMouvement>& mouvements) {
    StockMovementStats s;
    for (const auto& m : mouvements) {
        if (m.type == TypeMouvement::entree) s.totalEntrees += stkQuantite(m);
        else if (m.type == TypeMouvement::sortie) s.totalSorties += stkQuantite(m);
    }
    s.balance = s.totalEntrees - s.totalSorties;
    return s;
}

std::int64_t stkCount(const std::vector<KpiMouvement>& mouvements, TypeMouvement t) {
    return std::count_if(mouvements.begin(), mouvements.end(), [t](const KpiMouvement& m) { return m.type == t; });
}

// Capacity is summed over all warehouses, closed ones included, and a warehouse without a stated
// capacity adds 0.
EntrepotStats stkEntrepots(const std::vector<stocks::Entrepot>& entrepots) {
    EntrepotStats s;
    for (const auto& e : entrepots) {
        ++s.total;
        if (e.actif) ++s.actifs;
        s.capacite += e.capacite.value_or(0);
    }
    return s;
}

// The one rule for what counts as a catalogue article: active and not a service. The total and the
// counts by category and by family all use it, so the groups add up to the total.
bool stkCatalogueCompte(const KpiArticle& a) { return a.actif && !a.service; }

std::int64_t stkNombreArticles(const std::vector<KpiArticle>& articles) {
    return std::count_if(articles.begin(), articles.end(), stkCatalogueCompte);
}

template <class T>
std::int64_t stkActifs(const std::vector<T>& v) {
    return std::count_if(v.begin(), v.end(), [](const T& x) { return x.actif; });
}

KpiMap<std::string, std::string> stkCategoryMap(const std::vector<KpiCategorie>& categories) {
    kpi::KpiKeyed<std::string, std::string> out;
    // Should two records carry the same identifier, the name read last stays.
    for (const auto& c : categories) out.at(c.id) = c.nom;
    return out.take();
}

// Counted by category name, not by identifier: two categories sharing a name come out as one
// group. Inactive categories still lend their name to their articles.
KpiMap<std::string, std::int64_t> stkParCategorie(const std::vector<KpiArticle>& articles,
                                                  const std::vector<KpiCategorie>& categories) {
    std::unordered_map<std::string, std::string> noms;
    for (const auto& c : categories) noms.insert_or_assign(c.id, c.nom);
    kpi::KpiKeyed<std::string, std::int64_t> out;
    for (const auto& a : articles) {
        if (!stkCatalogueCompte(a)) continue;
        const auto it = noms.find(a.categorieId);
        // An empty category, or one that is no longer in the list, puts the article in "Non
        // catégorisé" and does not drop it.
        ++out.at(!a.categorieId.empty() && it != noms.end() ? it->second : std::string("Non catégorisé"));
    }
    return out.take();
}

// Goes from the article to its category, then to that category's family, then to the family's
// name. Like the count by category, it groups by name.
KpiMap<std::string, std::int64_t> stkParFamille(const std::vector<KpiArticle>& articles,
                                                const std::vector<KpiCategorie>& categories,
                                                const std::vector<KpiFamille>& familles) {
    std::unordered_map<std::string, std::optional<std::string>> familleDe;
    for (const auto& c : categories) familleDe.insert_or_assign(c.id, c.familleId);
    std::unordered_map<std::string, std::string> noms;
    for (const auto& f : familles) noms.insert_or_assign(f.id, f.nom);
    kpi::KpiKeyed<std::string, std::int64_t> out;
    for (const auto& a : articles) {
        if (!stkCatalogueCompte(a)) continue;
        // The default holds whenever a link of the chain breaks: no category on the article, an
        // unknown category, a category without a family or an unknown family. The article is
        // counted in all these cases.
        std::string key = "Sans famille";
        if (const auto c = familleDe.find(a.categorieId); !a.categorieId.empty() && c != familleDe.end() && c->second)
            if (const auto f = noms.find(*c->second); f != noms.end()) key = f->second;
        ++out.at(key);
    }
    return out.take();
}

// --- supplier rules --------------------------------------------------------------------

FournisseurStats stkFournisseurStats(const std::vector<fournisseurs::Fournisseur>& f) {
    return {.total = static_cast<std::int64_t>(f.size()), .actifs = stkActifs(f)};
}

std::vector<fournisseurs::Fournisseur> stkTopFournisseurs(const std::vector<fournisseurs::Fournisseur>& f) {
    // Up to the first ten in the order of the list received; nothing is ranked here. The minimum
    // keeps the end of the range inside a shorter list: with 4 suppliers it copies 4.
    return {f.begin(), f.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(10, f.size()))};
}

// Distinct categories in use among the suppliers: five suppliers spread over two categories, one
// of them with none, give 2.
std::int64_t stkCategoriesFournisseurs(const std::vector<fournisseurs::Fournisseur>& f) {
    std::unordered_set<std::string> ids;
    for (const auto& x : f)
        if (!x.categorieId.empty()) ids.insert(x.categorieId);
    return static_cast<std::int64_t>(ids.size());
}

// The identifier of each supplier name: the last record of that name read.
std::unordered_map<std::string, std::string> stkIdsParNom(const std::vector<fournisseurs::Fournisseur>& f) {
    std::unordered_map<std::string, std::string> out;
    for (const auto& x : f) out.insert_or_assign(x.nom, x.id);
    return out;
}

// A name met in the movements may have no supplier record, for example after a rename; it then
// keeps its figures and has no identifier.
std::optional<std::string> stkIdDe(const std::unordered_map<std::string, std::string>& ids, const std::string& nom) {
    const auto it = ids.find(nom);
    return it != ids.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

// Largest first. Equal keys keep the order they arrived in, so the rows of a tie do not change
// places between two loads of the same data.
template <class T, class Key>
void stkStableDesc(std::vector<T>& v, Key key) {
    std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) > key(b); });
}

KpiMap<std::string, std::int64_t> stkArticlesParFournisseur(const std::vector<KpiMouvement>& entrees) {
    kpi::KpiKeyed<std::string, std::unordered_set<std::string>> sets;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        // The label "Sans fournisseur" can be stored as if it were a name, so it is skipped here
        // like a missing one.
        if (!nom || *nom == "Sans fournisseur") continue;
        auto& s = sets.at(*nom);
        // A set, so an article delivered ten times by the same supplier counts once.
        for (const auto& l : m.lignes) s.insert(l.articleId);
    }
    KpiMap<std::string, std::int64_t> out;
    for (auto& [nom, s] : sets.take()) out.emplace_back(nom, static_cast<std::int64_t>(s.size()));
    return out;
}

std::vector<DistributionFournisseur> stkDistribution(const std::vector<KpiMouvement>& entrees, const DateTime& debut,
                                                     const DateTime& fin) {
    kpi::KpiKeyed<std::string, std::unordered_set<std::string>> sets;
    // The distinct articles of all the suppliers together, which is the base of the percentages.
    // If one supplier brought articles 1, 2 and 3 and another 3 and 4, the base is 4 and the
    // shares are 75 and 50: they may pass 100 in sum because article 3 belongs to both.
    std::unordered_set<std::string> tous;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        if (!nom || !stkIsIn(m.date, debut, fin)) continue;
        auto& s = sets.at(*nom);
        for (const auto& l : m.lignes) {
            s.insert(l.articleId);
            tous.insert(l.articleId);
        }
    }
    std::vector<DistributionFournisseur> out;
    for (auto& [nom, s] : sets.take()) {
        const auto n = static_cast<std::int64_t>(s.size());
        out.push_back({.nom = nom, .nombreArticles = n,
                       .pourcentage = tous.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(tous.size()) * 100});
    }
    stkStableDesc(out, [](const DistributionFournisseur& d) { return d.nombreArticles; });
    // Cut after the shares are computed and sorted, so each share still refers to the articles of
    // all suppliers and not of the ten shown.
    if (out.size() > 10) out.resize(10);
    return out;
}

// Returns every supplier met in the period, the largest volume first, with no cut. stkRepartition
// relies on both: it needs the full list for its total and the order for its first five.
std::vector<VolumeFournisseur> stkVolume(const std::vector<KpiMouvement>& entrees, const DateTime& debut,
                                         const DateTime& fin) {
    struct Acc {
        std::int64_t nbAppros = 0;
        std::unordered_set<std::string> articles;
        double volume = 0;
    };
    kpi::KpiKeyed<std::string, Acc> acc;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        if (!nom || !stkIsIn(m.date, debut, fin)) continue;
        auto& a = acc.at(*nom);
        // Counts movements, even one without lines, whereas the articles are counted once each
        // through the set.
        ++a.nbAppros;
        for (const auto& l : m.lignes) a.articles.insert(l.articleId);
        a.volume += stkMontantAchat(m);
    }
    std::vector<VolumeFournisseur> out;
    for (auto& [nom, a] : acc.take())
        out.push_back({.nbAppros = a.nbAppros, .nbArticles = static_cast<std::int64_t>(a.articles.size()), .nom = nom,
                       .volumeAchat = a.volume});
    stkStableDesc(out, [](const VolumeFournisseur& v) { return v.volumeAchat; });
    return out;
}

// Expects the complete list sorted by volume, as stkVolume gives it. Volumes of 600, 300 and 100
// make a total of 1000 and shares of 60, 30 and 10. With more than five suppliers the shares shown
// add up to less than 100, as the total covers the rest too.
RepartitionAchats stkRepartition(const std::vector<VolumeFournisseur>& volumes) {
    RepartitionAchats out;
    for (const auto& v : volumes) out.totalVolume += v.volumeAchat;
    for (std::size_t i = 0; i < volumes.size() && i < 5; ++i)
        out.top5.push_back({.nom = volumes[i].nom,
                            .pourcentage = out.totalVolume > 0 ? volumes[i].volumeAchat / out.totalVolume * 100 : 0.0,
                            .volume = volumes[i].volumeAchat});
    return out;
}

// Totals, counts and the last delivery cover the whole history; the period decides the
// actifSurPeriode mark and nothing else.
std::vector<FournisseurActivite> stkAvecStats(const std::vector<KpiMouvement>& entrees,
                                              const std::vector<fournisseurs::Fournisseur>& liste,
                                              const DateTime& debut, const DateTime& fin) {
    struct Acc {
        FournisseurActivite f;
        std::unordered_set<std::string> articles;
    };
    kpi::KpiKeyed<std::string, Acc> acc;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        if (!nom) continue;
        auto& a = acc.at(*nom);
        a.f.totalAchats += stkMontantAchat(m);
        ++a.f.nbAppros;
        for (const auto& l : m.lignes) a.articles.insert(l.articleId);
        // Compares dates and does not trust the order of the movements, so the latest delivery is
        // right whatever the order of the list.
        if (!a.f.lastAppro || *a.f.lastAppro < m.date) a.f.lastAppro = m.date;
        if (stkIsIn(m.date, debut, fin)) a.f.actifSurPeriode = true;
    }
    // Adds the known suppliers that have no delivery, with their figures at the defaults. Names
    // already met keep their figures, since at() returns the existing entry.
    for (const auto& f : liste) acc.at(f.nom);
    const auto ids = stkIdsParNom(liste);
    std::vector<FournisseurActivite> out;
    for (auto& [nom, a] : acc.take()) {
        // Name, identifier and article count are filled at the end because the entries are created
        // by key alone, some of them from the supplier list without any movement.
        a.f.nom = nom;
        a.f.id = stkIdDe(ids, nom);
        a.f.nbArticlesUniques = static_cast<std::int64_t>(a.articles.size());
        out.push_back(std::move(a.f));
    }
    stkStableDesc(out, [](const FournisseurActivite& f) { return f.totalAchats; });
    return out;
}

// The standard library has no hash for a pair. The multiplication makes the order of the two texts
// matter, where a plain sum would give a supplier and article the same hash as the two swapped.
struct StkPairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& p) const noexcept {
        return std::hash<std::string>{}(p.first) * 31 + std::hash<std::string>{}(p.second);
    }
};

// The quantities sold of the period that the supplier revenue counts (every
// sale not cancelled), article by article in the order met: one entry per
// sale line, or per article and month when read from the summaries.
using StkVendus = std::vector<std::pair<std::string, double>>;

// Appends without clearing, so the load can add the pieces of a period one after another.
// Cancelled sales are left out here, just as the statements over the sales summaries leave them
// out.
void stkAddVendus(StkVendus& out, std::span<const VenteWindowRow> ventes) {
    for (const auto& v : ventes) {
        if (v.statut == ventes::StatutVente::annulee) continue;
        for (const auto& l : v.lignes) out.emplace_back(l.articleId, l.quantite);
    }
}

// Works in two passes: the deliveries say who supplies each article and at what mean cost, then
// the sold quantities are valued at that cost and credited to that supplier. The revenue is
// therefore a purchase value and not the price the customers paid.
std::vector<RevenuFournisseur> stkRevenus(const std::vector<KpiMouvement>& entrees,
                                          const std::vector<fournisseurs::Fournisseur>& liste, const StkVendus& vendus) {
    // Walked newest first: each article ends with its oldest entry's supplier.
    std::unordered_map<std::string, std::string> fournisseurDe;
    // Number of priced lines and sum of their unit costs, by supplier and article. The mean is per
    // line and ignores quantities: one line at 2 and one at 4 give 3, even if the first was for
    // 100 units.
    std::unordered_map<std::pair<std::string, std::string>, std::pair<std::int64_t, double>, StkPairHash> couts;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        if (!nom) continue;
        for (const auto& l : m.lignes) {
            // Overwrites on purpose: with deliveries coming newest first, the last write is the
            // oldest delivery. Changing the order of entrees would credit other suppliers.
            fournisseurDe.insert_or_assign(l.articleId, *nom);
            if (const auto c = stkCoutUnitaire(l)) {
                auto& p = couts[{*nom, l.articleId}];
                ++p.first;
                p.second += *c;
            }
        }
    }
    struct Acc {
        std::unordered_set<std::string> articles;
        double revenu = 0;
    };
    kpi::KpiKeyed<std::string, Acc> acc;
    for (const auto& [articleId, quantite] : vendus) {
        // A sold article counts only if it was delivered by a named supplier and that same
        // supplier has at least one priced line for it. A cost known from another supplier does
        // not stand in, and the sale is then left out.
        const auto f = fournisseurDe.find(articleId);
        if (f == fournisseurDe.end()) continue;
        const auto c = couts.find({f->second, articleId});
        if (c == couts.end() || c->second.first == 0) continue;
        auto& a = acc.at(f->second);
        a.articles.insert(articleId);
        // With a mean cost of 3, a sale of 5 units adds 15.
        a.revenu += quantite * (c->second.second / static_cast<double>(c->second.first));
    }
    const auto ids = stkIdsParNom(liste);
    std::vector<RevenuFournisseur> out;
    for (auto& [nom, a] : acc.take())
        out.push_back({.fournisseurId = stkIdDe(ids, nom), .nbArticlesVendus = static_cast<std::int64_t>(a.articles.size()),
                       .nom = nom, .revenu = a.revenu});
    stkStableDesc(out, [](const RevenuFournisseur& r) { return r.revenu; });
    return out;
}

double stkRevenuTotal(const std::vector<RevenuFournisseur>& r) {
    double s = 0;
    for (const auto& x : r) s += x.revenu;
    return s;
}

bool stkDuFournisseurNomme(const KpiMouvement& m, const std::string& nom, const DateTime& debut, const DateTime& fin) {
    // The name must match exactly. A movement without a supplier is compared as an empty name, so
    // asking for an empty name returns the movements that name none.
    return m.fournisseurNom.value_or(std::string()) == nom && stkIsIn(m.date, debut, fin);
}

std::vector<ArticleApprovisionne> stkArticlesApprovis(const std::vector<KpiMouvement>& entrees, const std::string& nom,
                                                      const DateTime& debut, const DateTime& fin) {
    kpi::KpiKeyed<std::string, ArticleApprovisionne> acc;
    for (const auto& m : entrees) {
        if (!stkDuFournisseurNomme(m, nom, debut, fin)) continue;
        for (const auto& l : m.lignes) {
            auto& a = acc.at(l.articleId);
            a.qteTotal += l.quantite;
            a.montantTotal += l.quantite * l.prixUnitaire;
            // Counts lines, so an article on two lines of the same delivery adds 2. The last
            // delivery date is found by comparison and does not depend on the order.
            ++a.nbAppros;
            if (!a.lastAppro || *a.lastAppro < m.date) a.lastAppro = m.date;
            // The name from the last line read stays, which is the oldest delivery when entrees
            // come newest first.
            a.articleNom = l.articleNom;
        }
    }
    std::vector<ArticleApprovisionne> out;
    for (auto& [id, a] : acc.take()) {
        a.articleId = id;
        // A mean weighted by quantity, unlike the mean costs used for revenue: 10 units at 2 and 5
        // at 5 make 45 over 15, which is 3. Without a positive quantity it is 0.
        a.prixUnitaireMoyen = a.qteTotal > 0 ? a.montantTotal / a.qteTotal : 0.0;
        out.push_back(std::move(a));
    }
    stkStableDesc(out, [](const ArticleApprovisionne& a) { return a.montantTotal; });
    return out;
}

std::vector<KpiMouvement> stkApprovis(const std::vector<KpiMouvement>& entrees, const std::string& nom,
                                      const DateTime& debut, const DateTime& fin) {
    std::vector<KpiMouvement> out;
    for (const auto& m : entrees)
        if (stkDuFournisseurNomme(m, nom, debut, fin)) out.push_back(m);
    // mouvementsEntree already gives newest first; sorting again keeps that true for a list from
    // elsewhere and, being stable, changes nothing otherwise.
    stkNewestFirst(out);
    return out;
}

// Covers every article this supplier has ever delivered at a known cost, even one that stkRevenus
// credits to another supplier. The revenues listed here can therefore add up to more than the
// supplier's figure there.
std::vector<ArticleVenduFournisseur> stkArticlesVendus(const std::vector<KpiMouvement>& entrees,
                                                       const fournisseurs::Fournisseur& fournisseur,
                                                       std::span<const VenteWindowRow> ventesPeriode) {
    std::unordered_map<std::string, std::pair<std::int64_t, double>> couts;
    for (const auto& m : entrees) {
        const auto* nom = stkFournisseur(m);
        if (!nom || *nom != fournisseur.nom) continue;
        for (const auto& l : m.lignes)
            if (const auto c = stkCoutUnitaire(l)) {
                auto& p = couts[l.articleId];
                ++p.first;
                p.second += *c;
            }
    }
    // With no priced delivery no sale can be valued, so the sales are not walked at all.
    if (couts.empty()) return {};
    kpi::KpiKeyed<std::string, ArticleVenduFournisseur> acc;
    for (const auto& v : ventesPeriode) {
        if (v.statut == ventes::StatutVente::annulee) continue;
        for (const auto& l : v.lignes) {
            const auto c = couts.find(l.articleId);
            if (c == couts.end()) continue;
            // The count is at least 1, because an entry is created only at the moment a cost is
            // added to it.
            const double moyen = c->second.second / static_cast<double>(c->second.first);
            auto& a = acc.at(l.articleId);
            a.articleNom = l.articleNom;
            a.prixAchat = moyen;
            a.qteVendue += l.quantite;
            a.revenu += l.quantite * moyen;
        }
    }
    std::vector<ArticleVenduFournisseur> out;
    for (auto& [id, a] : acc.take()) {
        a.articleId = id;
        out.push_back(std::move(a));
    }
    stkStableDesc(out, [](const ArticleVenduFournisseur& a) { return a.revenu; });
    return out;
}

}  // namespace

// The fields are compared by hand, so a new field of the class has to be added to the list below
// or two differing results would compare equal. Suppliers are kept apart and compared one by one,
// in order, through their JSON form.
bool AnalyticsStockIndicateurs::operator==(const AnalyticsStockIndicateurs& o) const {
    auto sansFournisseurs = [](const AnalyticsStockIndicateurs& x) {
        // std::tie holds references and copies nothing; x outlives the tuple, since both objects
        // live through the whole comparison.
        auto t = std::tie(x.valeurTotalStock, x.articlesBasStock, x.articlesEnRupture, x.stockValueEvolution,
                          x.stockMovementEvolution, x.stockMovementStats, x.nbApprovisionnements, x.nbDestockages,
                          x.entrepotStats, x.nombreTotalArticles, x.nombreFamilles, x.nombreCategories,
                          x.articlesCountParFamille, x.articlesCountParCategorie, x.fournisseurStats,
                          x.nombreCategoriesFournisseurs, x.articlesParFournisseur, x.articlesDistributionFournisseurs,
                          x.topFournisseursVolume, x.repartitionAchatsFournisseurs, x.fournisseursAvecStats,
                          x.revenusParFournisseur, x.revenuFournisseurs);
        return t;
    };
    if (sansFournisseurs(*this) != sansFournisseurs(o) || topFournisseurs.size() != o.topFournisseurs.size())
        return false;
    for (std::size_t i = 0; i < topFournisseurs.size(); ++i)
        if (topFournisseurs[i].toJson() != o.topFournisseurs[i].toJson()) return false;
    return true;
}

// --- reads ------------------------------------------------------------------------------

namespace {

// A variant's stock moves on its own record (every stock change writes it
// there) while its article's stored list keeps the figure of the article's
// last save: each variant counts the figure of its record, as the stock
// screens and the books value it.
void stkFiguresDesVariantes(std::vector<KpiArticle>& articles, const std::unordered_map<std::string, double>& figures) {
    // Without variant records there is nothing to replace. A variant absent from the map likewise
    // keeps the figure of its article's list.
    if (figures.empty()) return;
    for (auto& a : articles)
        for (auto& v : a.variantes)
            if (const auto it = figures.find(v.id); it != figures.end()) v.stockActuel = it->second;
}

}  // namespace

std::vector<KpiArticle> AnalyticsKpiService::articles() const {
    std::vector<KpiArticle> out;
    std::unordered_map<std::string, double> figures;
    // Without a local file the rows come from the repository's lists. Both branches end with the
    // same replacement of variant stock, so the figures follow the same rules.
    if (!db_.hasDatabase()) {
        for (const auto& a : db_.getArticles()) out.push_back(stkOf(a));
        for (const auto& v : db_.getArticleVariantes()) figures.insert_or_assign(v.id, v.stockActuel);
        stkFiguresDesVariantes(out, figures);
        return out;
    }
    db_.isar().withReadConnection([&](SqliteConnection& c) {
        // The columns are read by position below, so the list and the indexes go together. Records
        // awaiting deletion are left out.
        auto& st = c.prepare("SELECT \"businessId\", \"nom\", \"prixAchat\", \"prixVente\", \"stockActuel\", "
                             "\"stockMinimum\", \"typeArticle\", \"actif\", \"categorieId\", \"variantesJson\" FROM " +
                             ArticleIsar::schema().sql().table +
                             " WHERE \"deletePending\" = 0 OR \"deletePending\" IS NULL ORDER BY \"id\"");
        while (st.step()) {
            KpiArticle a;
            a.id = StoreCodec<std::string>::fromSql(st.column(0), std::string());
            a.nom = StoreCodec<std::string>::fromSql(st.column(1), std::string());
            a.prixAchat = StoreCodec<double>::fromSql(st.column(2), 0.0);
            a.prixVente = StoreCodec<double>::fromSql(st.column(3), 0.0);
            a.stockActuel = StoreCodec<double>::fromSql(st.column(4), 0.0);
            a.stockMinimum = StoreCodec<double>::fromSql(st.column(5), 0.0);
            // An article whose stored type cannot be used reads as a good, and so stays in the
            // stock figures.
            a.service = StoreCodec<catalogue::TypeArticle>::fromSql(st.column(6), catalogue::TypeArticle::bien) ==
                        catalogue::TypeArticle::service;
            a.actif = StoreCodec<bool>::fromSql(st.column(7), true);
            a.categorieId = StoreCodec<std::string>::fromSql(st.column(8), std::string());
            // A variant whose stored text cannot be read is no variant, as in
            // the article's full read.
            for (const auto& text :
                 StoreCodec<std::vector<std::string>>::fromSql(st.column(9), std::vector<std::string>())) {
                // The try surrounds a single variant: a bad text loses that variant while the
                // article and its other variants stay.
                try {
                    const auto v = catalogue::ArticleVariante::fromJson(json::parseText(text));
                    a.variantes.push_back({.id = v.id, .varianteNom = v.varianteNom, .prixAchat = v.prixAchat, .prixVente = v.prixVente,
                                           .stockActuel = v.stockActuel, .stockMinimum = v.stockMinimum,
                                           .stockLieAuProduit = v.stockLieAuProduit, .actif = v.actif});
                } catch (const std::exception&) {
                }
            }
            out.push_back(std::move(a));
        }
        st.reset();
        // Read on the same connection as the articles, after the first statement is finished. The
        // figures wait in a map, as the articles and the variant records come in unrelated orders.
        auto& vt = c.prepare("SELECT \"businessId\", \"stockActuel\" FROM " + ArticleVarianteIsar::schema().sql().table +
                             " WHERE \"deletePending\" = 0 OR \"deletePending\" IS NULL");
        while (vt.step())
            figures.insert_or_assign(StoreCodec<std::string>::fromSql(vt.column(0), std::string()),
                                     StoreCodec<double>::fromSql(vt.column(1), 0.0));
        vt.reset();
    });
    stkFiguresDesVariantes(out, figures);
    return out;
}

// None means there is not one stock row by place, and flattenStockEntries then uses the figures of
// the articles. An empty result would say the same less clearly, since any filled map overrides
// them.
std::optional<StockParEmplacement> AnalyticsKpiService::buildStockParEmplacement() const {
    StockParEmplacement out;
    bool any = false;
    if (!db_.hasDatabase()) {
        for (const auto& r : db_.getAllStocksEmplacement()) {
            any = true;
            // The stock of a variant goes to the variant alone and is not added to its article, or
            // the same goods would count twice.
            if (r.varianteId) out.variante[*r.varianteId] += r.quantite;
            else out.article[r.articleId] += r.quantite;
        }
    } else {
        db_.isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(kpi::stockParEmplacementSql());
            while (st.step()) {
                any = true;
                const auto variante =
                    StoreCodec<std::optional<std::string>>::fromSql(st.column(1), noFallback<std::optional<std::string>>());
                const double q = StoreCodec<double>::fromSql(st.column(2), 0.0);
                if (variante) out.variante[*variante] += q;
                else out.article[StoreCodec<std::string>::fromSql(st.column(0), std::string())] += q;
            }
            st.reset();
        });
    }
    if (!any) return std::nullopt;
    return out;
}

// Turns the catalogue into the entries that the low and out of stock counts are made on. An
// article gives one entry, or one per variant with stock of its own, plus one for itself if it
// also holds some.
std::vector<StockEntry> AnalyticsKpiService::flattenStockEntries(const std::vector<KpiArticle>& articles,
                                                                 const std::optional<StockParEmplacement>& pe) {
    std::vector<StockEntry> out;
    out.reserve(articles.size());
    for (const auto& a : articles) {
        if (a.service) continue;
        std::vector<const KpiArticle::Variante*> propres;
        // Variants tied to the article's stock add nothing of their own, and inactive ones are
        // ignored. If no other variant is left, the article is treated as a plain one.
        for (const auto& v : a.variantes)
            if (!v.stockLieAuProduit && v.actif) propres.push_back(&v);
        if (propres.empty()) {
            double stock = a.stockActuel;
            // The sum over the places replaces the article's figure when there is one; an article
            // with no row by place keeps its own stock rather than dropping to 0.
            if (pe)
                if (const auto it = pe->article.find(a.id); it != pe->article.end()) stock = it->second;
            out.push_back({.articleId = a.id, .id = a.id, .nom = a.nom, .prixAchat = a.prixAchat, .stockActuel = stock,
                           .stockMinimum = a.stockMinimum});
            continue;
        }
        // Beside its variants the article appears only with a positive stock. An article at 0
        // whose goods are all in variants would otherwise be reported as out of stock: with 0 on
        // the article and 3 and 0 on two variants, two entries come out and just one is out of
        // stock.
        if (a.stockActuel > 0)
            out.push_back({.articleId = a.id, .id = a.id, .nom = a.nom, .prixAchat = a.prixAchat,
                           .stockActuel = a.stockActuel, .stockMinimum = a.stockMinimum});
        for (const auto* v : propres) {
            double stock = v->stockActuel;
            if (pe)
                if (const auto it = pe->variante.find(v->id); it != pe->variante.end()) stock = it->second;
            // A purchase price or minimum of 0 on the variant is read as not set and is taken from
            // the article: a variant priced 0 under an article priced 12 is valued at 12.
            out.push_back({.articleId = a.id, .id = v->id,
                           .nom = a.nom + " — " + (v->varianteNom ? *v->varianteNom : std::string("Variante")),
                           .prixAchat = v->prixAchat > 0 ? v->prixAchat : a.prixAchat, .stockActuel = stock,
                           .stockMinimum = v->stockMinimum > 0 ? v->stockMinimum : a.stockMinimum});
        }
    }
    return out;
}

std::vector<StockEntry> AnalyticsKpiService::stockEntries() const {
    auto [a, pe] = kpiWaitBoth<std::vector<KpiArticle>, std::optional<StockParEmplacement>>(
        [&] { return articles(); }, [&] { return buildStockParEmplacement(); }, parallel());
    return flattenStockEntries(a, pe);
}

std::vector<KpiMouvement> AnalyticsKpiService::mouvementsPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiMouvement> out;
    // Both bounds are included, as stkIsIn tests them, and the sort gives the order the statement
    // gives on the server machine.
    if (!db_.hasDatabase()) {
        for (const auto& m : db_.getMouvementsStock())
            if (stkIsIn(m.date, debut, fin)) out.push_back(stkOf(m));
        stkNewestFirst(out);
        return out;
    }
    auto read = [this](const DateTime& a, const DateTime& b) {
        std::vector<SqlValue> params;
        const auto sql = kpi::stockMouvementsPeriodSql(a, b, params);
        return stkReadMouvements(db_, sql, params);
    };
    // Two weeks or less go through one read, as do all periods when parallel reading is off.
    if (!parallel() || fin - debut < std::chrono::hours(24 * 14)) return read(debut, fin);
    // Consecutive date ranges, each on a reader of its own, the newest first,
    // so that the whole keeps the one read's order (equal dates stay within one range).
    constexpr int kParts = 8;
    const std::int64_t a = debut.microsecondsSinceEpoch(), b = fin.microsecondsSinceEpoch();
    // The 1 added makes the eight ranges cover the rounded part. For a span of 0 to 99 the step is
    // 99 / 8 + 1 = 13, giving 0 to 12, 13 to 25 and so on up to 91 to 99. Each range ends one
    // microsecond before the next begins, so no movement is read twice.
    const std::int64_t step = (b - a) / kParts + 1;
    std::vector<std::future<std::vector<KpiMouvement>>> parts;
    for (int i = kParts - 1; i >= 0; --i) {
        const std::int64_t lo = a + step * i;
        const std::int64_t hi = std::min(b, lo + step - 1);
        if (lo > b) continue;
        // lo and hi are copied because the loop changes them, while read is shared by reference
        // and must outlive the tasks. The UTC mark of the start date is passed on so that the
        // rebuilt bounds are of the same kind as the caller's.
        parts.push_back(std::async(std::launch::async, [&read, lo, hi, utc = debut.isUtc()] {
            return read(DateTime::fromMicrosecondsSinceEpoch(lo, utc), DateTime::fromMicrosecondsSinceEpoch(hi, utc));
        }));
    }
    // All the readers finish before the first get, which may rethrow a failure: nothing is then
    // still running on the shared lambda. The parts are joined in the order they were started,
    // newest range first.
    for (auto& p : parts) p.wait();
    for (auto& p : parts) {
        auto chunk = p.get();
        std::move(chunk.begin(), chunk.end(), std::back_inserter(out));
    }
    return out;
}

// The whole delivery history, whatever the period: the functions that need a period test the dates
// themselves. The newest first order is part of the result, as stkRevenus depends on it.
std::vector<KpiMouvement> AnalyticsKpiService::mouvementsEntree() const {
    std::vector<KpiMouvement> out;
    if (!db_.hasDatabase()) {
        for (const auto& m : db_.getMouvementsStockByType(TypeMouvement::entree)) out.push_back(stkOf(m));
        // Newest first as on the server machine, equal dates in the list's order.
        stkNewestFirst(out);
        return out;
    }
    std::vector<SqlValue> params;
    const auto sql = kpi::stockMouvementsEntreeSql(params);
    return stkReadMouvements(db_, sql, params);
}

std::vector<KpiCategorie> AnalyticsKpiService::categories() const {
    std::vector<KpiCategorie> out;
    for (const auto& c : db_.getCategories())
        out.push_back({.id = c.id, .nom = c.nom,
                       .familleId = c.familleId.empty() ? std::nullopt : std::optional<std::string>(c.familleId),
                       .actif = c.actif});
    return out;
}

std::vector<KpiFamille> AnalyticsKpiService::familles() const {
    std::vector<KpiFamille> out;
    for (const auto& f : db_.getFamilles()) out.push_back({.id = f.id, .nom = f.nom, .actif = f.actif});
    return out;
}

std::vector<fournisseurs::Fournisseur> AnalyticsKpiService::fournisseursListe() const {
    // A failure here gives an empty list and a warning, not an error. The figures built from
    // movements still come out, without supplier identifiers, while the counts of suppliers read
    // 0.
    try {
        return db_.getFournisseurs();
    } catch (const std::exception& e) {
        log::warning(std::string("Indicateurs : lecture des fournisseurs impossible : ") + e.what());
        return {};
    }
}

// --- stock and catalogue -----------------------------------------------------------------

double AnalyticsKpiService::getValeurTotaleStockForPeriod() const { return stkValeur(db_); }

std::int64_t AnalyticsKpiService::getArticlesBasStockCount() const {
    const auto e = stockEntries();
    return std::count_if(e.begin(), e.end(), stkBas);
}

std::int64_t AnalyticsKpiService::getArticlesEnRuptureCount() const {
    const auto e = stockEntries();
    return std::count_if(e.begin(), e.end(), stkRupture);
}

std::vector<StockValuePoint> AnalyticsKpiService::getStockValueEvolutionForPeriod(const DateTime& debut,
                                                                                  const DateTime& fin) const {
    // The articles and the stock value are two independent reads and may run side by side; the
    // movements are read after both.
    auto [a, valeur] = kpiWaitBoth<std::vector<KpiArticle>, double>(
        [&] { return articles(); }, [&] { return stkValeur(db_); }, parallel());
    return stkValueEvolution(valeur, a, mouvementsPeriod(debut, fin), debut, fin);
}

std::vector<StockMovementPoint> AnalyticsKpiService::getStockMovementEvolutionForPeriod(const DateTime& debut,
                                                                                        const DateTime& fin) const {
    return stkMovementEvolution(mouvementsPeriod(debut, fin), debut, fin);
}

StockMovementStats AnalyticsKpiService::getStockMovementStatsForPeriod(const DateTime& debut,
                                                                       const DateTime& fin) const {
    return stkMovementStats(mouvementsPeriod(debut, fin));
}

std::int64_t AnalyticsKpiService::getNombreApprovisForPeriod(const DateTime& debut, const DateTime& fin) const {
    return stkCount(mouvementsPeriod(debut, fin), TypeMouvement::entree);
}

std::int64_t AnalyticsKpiService::getNombreDestockForPeriod(const DateTime& debut, const DateTime& fin) const {
    return stkCount(mouvementsPeriod(debut, fin), TypeMouvement::sortie);
}

EntrepotStats AnalyticsKpiService::getEntrepotStats() const { return stkEntrepots(db_.getEntrepots()); }

std::int64_t AnalyticsKpiService::getNombreTotalArticles() const { return stkNombreArticles(articles()); }
std::int64_t AnalyticsKpiService::getNombreFamilles() const { return stkActifs(familles()); }
std::int64_t AnalyticsKpiService::getNombreCategories() const { return stkActifs(categories()); }

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesCountParFamille() const {
    return stkParFamille(articles(), categories(), familles());
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesCountParCategorie() const {
    return stkParCategorie(articles(), categories());
}

KpiMap<std::string, std::string> AnalyticsKpiService::getCategoryMap() const { return stkCategoryMap(categories()); }

// --- suppliers ------------------------------------------------------------------------------

FournisseurStats AnalyticsKpiService::getFournisseurStats() const { return stkFournisseurStats(fournisseursListe()); }

std::vector<fournisseurs::Fournisseur> AnalyticsKpiService::getTopFournisseursByAchat() const {
    return stkTopFournisseurs(fournisseursListe());
}

std::int64_t AnalyticsKpiService::getNombreCategoriesFournisseurs() const {
    return stkCategoriesFournisseurs(fournisseursListe());
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesParFournisseur() const {
    return stkArticlesParFournisseur(mouvementsEntree());
}

std::vector<DistributionFournisseur> AnalyticsKpiService::getArticlesDistributionParFournisseur(
    const DateTime& debut, const DateTime& fin) const {
    return stkDistribution(mouvementsEntree(), debut, fin);
}

std::vector<VolumeFournisseur> AnalyticsKpiService::getTopFournisseursByVolumeForPeriod(const DateTime& debut,
                                                                                        const DateTime& fin) const {
    return stkVolume(mouvementsEntree(), debut, fin);
}

RepartitionAchats AnalyticsKpiService::getRepartitionAchatsFournisseurs(const DateTime& debut,
                                                                        const DateTime& fin) const {
    return stkRepartition(getTopFournisseursByVolumeForPeriod(debut, fin));
}

std::vector<FournisseurActivite> AnalyticsKpiService::getFournisseursAvecStats(const DateTime& debut,
                                                                               const DateTime& fin) const {
    const auto entrees = mouvementsEntree();
    return stkAvecStats(entrees, fournisseursListe(), debut, fin);
}

std::vector<RevenuFournisseur> AnalyticsKpiService::getRevenusParFournisseurForPeriod(const DateTime& debut,
                                                                                      const DateTime& fin) const {
    // The deliveries are the full history while the sales are limited to the period: an article
    // sold now may well have been delivered long before.
    const auto entrees = mouvementsEntree();
    const auto ventes = ventesPeriod(debut, fin);
    StkVendus vendus;
    stkAddVendus(vendus, ventes);
    return stkRevenus(entrees, fournisseursListe(), vendus);
}

double AnalyticsKpiService::getRevenuFournisseursForPeriod(const DateTime& debut, const DateTime& fin) const {
    return stkRevenuTotal(getRevenusParFournisseurForPeriod(debut, fin));
}

std::vector<ArticleApprovisionne> AnalyticsKpiService::getArticlesApprovisParFournisseur(
    const std::string& fournisseurNom, const DateTime& debut, const DateTime& fin) const {
    return stkArticlesApprovis(mouvementsEntree(), fournisseurNom, debut, fin);
}

std::vector<KpiMouvement> AnalyticsKpiService::getApprovisParFournisseur(const std::string& fournisseurNom,
                                                                         const DateTime& debut,
                                                                         const DateTime& fin) const {
    return stkApprovis(mouvementsEntree(), fournisseurNom, debut, fin);
}

std::vector<ArticleVenduFournisseur> AnalyticsKpiService::getArticlesVendusParFournisseurForPeriod(
    const std::optional<std::string>& fournisseurId, const DateTime& debut, const DateTime& fin) const {
    // No identifier, or one that matches no supplier, gives an empty list before the larger reads
    // of movements and sales are made.
    if (!fournisseurId) return {};
    const auto liste = fournisseursListe();
    const auto f = std::find_if(liste.begin(), liste.end(),
                                [&](const fournisseurs::Fournisseur& x) { return x.id == *fournisseurId; });
    if (f == liste.end()) return {};
    // The supplier is found by identifier but its deliveries are found by name, since movements
    // carry only the name.
    const auto entrees = mouvementsEntree();
    return stkArticlesVendus(entrees, *f, ventesPeriod(debut, fin));
}

// --- the screen's load --------------------------------------------------------------------

namespace {

// The summaries hold quantities and values as whole numbers of a small unit; dividing gives back
// the ordinary figure.
double stkUnits(std::int64_t units) { return static_cast<double>(units) / summaries::kSummaryUnits; }

// Turns the summaries' day number into the day count used as a key in StkJours: dividing by 10000
// leaves the year, the two digits before the last two are the month and the last two the day.
std::int64_t stkCivilOf(std::int64_t yyyymmdd) {
    return kpi::kpiCivilDayOf(static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100),
                              static_cast<int>(yyyymmdd % 100));
}

// Decodes the stored type as the document read does, with the same fallback, so an unknown type
// falls on the same side both ways.
TypeMouvement stkTypeStocke(const std::string& text) {
    return StoreCodec<TypeMouvement>::fromSql(SqlValue(text), TypeMouvement::entree);
}

// The movement summaries' days [firstDay, lastDay] (yyyymmdd), folded as
// stkFold folds the movements.
void stkReadMoveSummaries(store::Store& db, std::int64_t firstDay, std::int64_t lastDay, const StkPrix& prix,
                          StkJours& j) {
    db.withReadConnection([&](SqliteConnection& c) {
        auto& lines = c.prepare("SELECT \"day\", \"type\", \"articleId\", \"quantite\", \"valeur\" FROM " +
                                quoteIdentifier(summaries::kStockMoveLines) + " WHERE \"day\" BETWEEN ? AND ?");
        lines.bind(1, firstDay);
        lines.bind(2, lastDay);
        while (lines.step()) {
            const std::int64_t day = stkCivilOf(lines.columnInt(0));
            const TypeMouvement t = stkTypeStocke(lines.columnText(1));
            const double q = stkUnits(lines.columnInt(3));
            // The same three steps as in stkFold: quantities for all types, totals for entree and
            // sortie, value for all but transfers. A rule changed in one must be changed in the
            // other, or the figures would depend on whether the summaries are ready.
            auto& jq = j.quantites[day];
            (t == TypeMouvement::entree ? jq.first : jq.second) += q;
            if (t == TypeMouvement::entree) j.totalEntrees += q;
            else if (t == TypeMouvement::sortie) j.totalSorties += q;
            if (t == TypeMouvement::transfert) continue;
            const auto it = prix.find(lines.columnText(2));
            // A bucket's quantity is valued at the article's current price; without one, the
            // bucket's stored value stands for the lines' own prices.
            const double v = it != prix.end() ? q * it->second : stkUnits(lines.columnInt(4));
            j.valeur[day] += t == TypeMouvement::entree ? v : -v;
        }
        lines.reset();
        // The number of movements needs a table of its own: a delivery of three articles falls in
        // three line buckets and would be counted three times from them.
        auto& moves = c.prepare("SELECT \"type\", SUM(\"n\") FROM " + quoteIdentifier(summaries::kStockMoves) +
                                " WHERE \"day\" BETWEEN ? AND ? GROUP BY \"type\"");
        moves.bind(1, firstDay);
        moves.bind(2, lastDay);
        while (moves.step()) {
            const TypeMouvement t = stkTypeStocke(moves.columnText(0));
            if (t == TypeMouvement::entree) j.nbEntrees += moves.columnInt(1);
            else if (t == TypeMouvement::sortie) j.nbSorties += moves.columnInt(1);
        }
        moves.reset();
    });
}

// The quantities sold by article of the months [firstMonth, lastMonth]
// (yyyymm), every sale but the cancelled ones, the newest month first.
void stkReadVendusMonths(store::Store& db, std::int64_t firstMonth, std::int64_t lastMonth, StkVendus& out) {
    db.withReadConnection([&](SqliteConnection& c) {
        // The newest month comes first so that the order is close to that of the sales window;
        // stkRevenus meets the suppliers in this order and keeps it among equal revenues.
        auto& st = c.prepare("SELECT \"articleId\", \"quantite\" FROM " + quoteIdentifier(summaries::kSalesByArticle) +
                             " WHERE \"month\" BETWEEN ? AND ? AND \"statut\" <> 'annulee' ORDER BY \"month\" DESC");
        st.bind(1, firstMonth);
        st.bind(2, lastMonth);
        while (st.step()) out.emplace_back(st.columnText(0), stkUnits(st.columnInt(1)));
        st.reset();
    });
}

// One month's quantities by article from its buckets, less the sales of that
// month that lie outside the period; an article with no line left goes.
void stkReadVendusMonthLess(store::Store& db, std::int64_t month, std::span<const VenteWindowRow> outside,
                            StkVendus& out) {
    // What to take away is gathered first, by article, in the same whole units as the buckets, so
    // that the subtraction is exact and leaves no rounding remainder.
    std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> less;  // units, lines
    for (const auto& v : outside) {
        if (v.statut == ventes::StatutVente::annulee) continue;
        for (const auto& l : v.lignes) {
            auto& e = less[l.articleId];
            e.first += std::llround(l.quantite * static_cast<double>(summaries::kSummaryUnits));
            ++e.second;
        }
    }
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"articleId\", SUM(\"quantite\"), SUM(\"n\") FROM " +
                             quoteIdentifier(summaries::kSalesByArticle) +
                             " WHERE \"month\" = ? AND \"statut\" <> 'annulee' GROUP BY \"articleId\"");
        st.bind(1, month);
        while (st.step()) {
            std::string id = st.columnText(0);
            std::int64_t units = st.columnInt(1), lines = st.columnInt(2);
            if (const auto it = less.find(id); it != less.end()) {
                units -= it->second.first;
                lines -= it->second.second;
            }
            // The number of lines decides, not the quantity: a bucket of 5 lines and 12 units less
            // 2 lines and 4 units leaves 3 lines and 8 units, and an article whose remaining lines
            // cancel out to 0 units still counts as sold. With no line left it was sold only
            // outside the period.
            if (lines != 0) out.emplace_back(std::move(id), stkUnits(units));
        }
        st.reset();
    });
}

}  // namespace

AnalyticsStockIndicateurs AnalyticsKpiService::getStockIndicateursForPeriod(const DateTime& debut,
                                                                            const DateTime& fin) const {
    // A client machine asks for the whole result as one operation and rebuilds it from JSON, so it
    // does not fetch the lists to compute here.
    if (!db_.hasDatabase())
        return indicateursStockFromJson(db_.repository().runOperation(kReadIndicateursStock, newLanOperationKey(),
                                                                      kpiPeriodeToJson(debut, fin)));
    // The three summaries are used together or not at all: if one is not ready, the whole load
    // goes back to the documents.
    bool ready = true;
    for (const char* name : {summaries::kStockMoves, summaries::kStockMoveLines, summaries::kSalesByArticle})
        ready = ready && summaries::isReady(db_.isar(), name);
    return stockIndicateurs(debut, fin, ready);
}

AnalyticsStockIndicateurs AnalyticsKpiService::getStockIndicateursFromDocuments(const DateTime& debut,
                                                                                const DateTime& fin) const {
    // The same computation with the summaries left aside, whatever their state.
    return stockIndicateurs(debut, fin, false);
}

AnalyticsStockIndicateurs AnalyticsKpiService::stockIndicateurs(const DateTime& debut, const DateTime& fin,
                                                                bool fromSummaries) const {
    const bool par = parallel();
    // When parallel reading is off the tasks are deferred: each runs on this thread when its
    // result is asked for below. The lambdas refer to local variables, so these must stay alive
    // until the results are taken.
    auto fArticles = std::async(par ? std::launch::async : std::launch::deferred, [&] { return articles(); });
    auto fParEmp =
        std::async(par ? std::launch::async : std::launch::deferred, [&] { return buildStockParEmplacement(); });
    auto fValeur = std::async(par ? std::launch::async : std::launch::deferred, [&] { return stkValeur(db_); });
    // With the summaries, only the period's partial edge days (movements) and
    // months (sales) are read from the documents.
    const auto jours = fromSummaries ? summaries::splitPeriod(debut, fin) : summaries::PeriodSplit{};
    const auto mois = fromSummaries ? summaries::splitPeriodByMonth(debut, fin) : summaries::PeriodSplit{};
    auto fPeriode = std::async(par ? std::launch::async : std::launch::deferred, [&] {
        if (!fromSummaries) return mouvementsPeriod(debut, fin);
        std::vector<KpiMouvement> out;
        // The order of the edges does not matter here, as these movements are only added up by
        // day.
        for (const auto& [a, b] : jours.edges) {
            auto part = mouvementsPeriod(a, b);
            std::move(part.begin(), part.end(), std::back_inserter(out));
        }
        return out;
    });
    auto fEntrees = std::async(par ? std::launch::async : std::launch::deferred, [&] { return mouvementsEntree(); });
    auto fVentes = std::async(par ? std::launch::async : std::launch::deferred, [&] {
        StkVendus vendus;
        if (!fromSummaries) {
            stkAddVendus(vendus, ventesPeriod(debut, fin));
            return vendus;
        }
        // Newest first, as the sales window: the later edge, the whole months, the earlier edge.
        // Each edge is cut at the months' starts; a month covered in part
        // is its part inside read from the documents or, when that part is
        // the larger (a period ending at 23:59:59), the month's buckets less
        // the part outside.
        const auto monthStart = [](std::int64_t m) {
            return DateTime::local(static_cast<int>(m / 100), static_cast<int>(m % 100), 1);
        };
        // The last month of a year is followed by the first of the next, so a plain + 1 would give
        // a month 13.
        const auto monthAfter = [](std::int64_t m) { return m % 100 == 12 ? (m / 100 + 1) * 100 + 1 : m + 1; };
        const auto shifted = [](const DateTime& t, std::int64_t us) {
            return DateTime::fromMicrosecondsSinceEpoch(t.microsecondsSinceEpoch() + us);
        };
        struct StkPiece {
            std::int64_t month;
            DateTime a, b;
        };
        std::vector<StkPiece> pieces;
        for (const auto& [ea, eb] : mois.edges)
            for (DateTime a = ea; !(eb < a);) {
                const std::int64_t m = summaries::localDay(a) / 100;
                const DateTime next = monthStart(monthAfter(m));
                pieces.push_back({m, a, eb < next ? eb : shifted(next, -1)});
                a = next;
            }
        std::sort(pieces.begin(), pieces.end(), [](const StkPiece& x, const StkPiece& y) { return y.a < x.a; });
        // Marked as done from the start when the period holds no whole month, so that the read
        // below is skipped.
        bool wholeDone = !mois.hasWholeDays;
        for (const auto& p : pieces) {
            // The whole months belong between the later pieces and the earlier ones. They are read
            // just before the first piece older than them, which keeps the list newest first. In
            // this split firstDay and lastDay are months, which is why they compare with p.month.
            if (!wholeDone && p.month < mois.firstDay) {
                stkReadVendusMonths(db_.isar(), mois.firstDay, mois.lastDay, vendus);
                wholeDone = true;
            }
            const DateTime ms = monthStart(p.month), me = shifted(monthStart(monthAfter(p.month)), -1);
            // Compares the time inside the period with the rest of the month and reads the shorter
            // from the documents. For a month of 30 days covered to the 10th, 10 days are read
            // directly; covered to the 28th, the 2 remaining days are read and taken off the
            // month's buckets.
            if (p.b - p.a <= (p.a - ms) + (me - p.b)) {
                stkAddVendus(vendus, readVentes(p.a, p.b));
                continue;
            }
            std::vector<VenteWindowRow> outside;
            // The part outside can lie before the piece, after it or on both sides. The bounds
            // stop one microsecond short of the piece, so a sale on its edge is not taken away.
            if (ms < p.a) outside = readVentes(ms, shifted(p.a, -1));
            if (p.b < me) {
                auto after = readVentes(shifted(p.b, 1), me);
                std::move(after.begin(), after.end(), std::back_inserter(outside));
            }
            stkReadVendusMonthLess(db_.isar(), p.month, outside, vendus);
        }
        // Reached with the whole months unread when no piece is older than them, for instance when
        // the period starts on the first day of a month.
        if (!wholeDone) stkReadVendusMonths(db_.isar(), mois.firstDay, mois.lastDay, vendus);
        return vendus;
    });
    // Every read finishes before the first failure is passed on.
    std::exception_ptr error;
    // Takes a result and, on failure, keeps the first error and returns an empty value so that the
    // next result can still be taken. The empty values are never used, as the error is thrown
    // again before any figure is built.
    auto take = [&](auto& f) {
        using T = decltype(f.get());
        try {
            return f.get();
        } catch (...) {
            if (!error) error = std::current_exception();
            return T{};
        }
    };
    std::vector<KpiCategorie> cats;
    std::vector<KpiFamille> fams;
    std::vector<stocks::Entrepot> entrepots;
    std::vector<fournisseurs::Fournisseur> fourn;
    // These short reads run on this thread while the others are under way. A failure is held back,
    // so that the tasks are still waited for before it is passed on.
    try {
        cats = categories();
        fams = familles();
        entrepots = db_.getEntrepots();
        fourn = fournisseursListe();
    } catch (...) {
        error = std::current_exception();
    }
    const auto arts = take(fArticles);
    const auto pe = take(fParEmp);
    const auto periode = take(fPeriode);
    const auto entrees = take(fEntrees);
    const auto vendus = take(fVentes);
    const double valeur = take(fValeur);
    // From here on all the reads have succeeded and the rest is computation on the rows, apart
    // from the day summaries read below.
    if (error) std::rethrow_exception(error);

    AnalyticsStockIndicateurs out;
    const auto lignes = flattenStockEntries(arts, pe);
    out.valeurTotalStock = valeur;
    out.articlesBasStock = std::count_if(lignes.begin(), lignes.end(), stkBas);
    out.articlesEnRupture = std::count_if(lignes.begin(), lignes.end(), stkRupture);
    StkJours j;
    const StkPrix prix = stkPrix(arts);
    // The documents come first: the full period without summaries, or just its partial days with
    // them. The summarised days are then added to the same totals.
    stkFold(j, periode, prix);
    if (fromSummaries && jours.hasWholeDays) {
        // A busy catalogue meets most of its articles every day, so the day
        // buckets are many: they are read and priced over several readers.
        constexpr std::int64_t kParts = 6;
        const std::int64_t first = jours.firstDay, last = jours.lastDay;
        // The step is taken on day numbers written as yyyymmdd, which jump from one month to the
        // next. The ranges still cover every day from first to last; some hold fewer days, or
        // none, which costs a read without a result.
        const std::int64_t step = (last - first) / kParts + 1;
        std::vector<std::future<StkJours>> parts;
        for (std::int64_t lo = first; lo <= last; lo += step) {
            const std::int64_t hi = std::min(last, lo + step - 1);
            // Each task fills a StkJours of its own and reads the shared prices without changing
            // them, so no lock is needed.
            parts.push_back(std::async(par ? std::launch::async : std::launch::deferred, [this, lo, hi, &prix] {
                StkJours part;
                stkReadMoveSummaries(db_.isar(), lo, hi, prix, part);
                return part;
            }));
        }
        for (auto& f : parts) {
            // Added and not assigned: several parts, or the edges before them, may hold figures
            // for the same day, and the counts must sum over all of them.
            const StkJours part = f.get();
            for (const auto& [d, v] : part.valeur) j.valeur[d] += v;
            for (const auto& [d, q] : part.quantites) {
                auto& jq = j.quantites[d];
                jq.first += q.first;
                jq.second += q.second;
            }
            j.totalEntrees += part.totalEntrees;
            j.totalSorties += part.totalSorties;
            j.nbEntrees += part.nbEntrees;
            j.nbSorties += part.nbSorties;
        }
    }
    // The value curve and the totals must be taken from j before the movement curve, which
    // receives j by move and leaves nothing to rely on in it.
    out.stockValueEvolution = stkValueCurve(out.valeurTotalStock, j, debut, fin);
    out.stockMovementStats = {.totalEntrees = j.totalEntrees, .totalSorties = j.totalSorties,
                              .balance = j.totalEntrees - j.totalSorties};
    out.nbApprovisionnements = j.nbEntrees;
    out.nbDestockages = j.nbSorties;
    out.stockMovementEvolution = stkMovementCurve(std::move(j), debut, fin);
    out.entrepotStats = stkEntrepots(entrepots);
    out.nombreTotalArticles = stkNombreArticles(arts);
    out.nombreFamilles = stkActifs(fams);
    out.nombreCategories = stkActifs(cats);
    out.articlesCountParFamille = stkParFamille(arts, cats, fams);
    out.articlesCountParCategorie = stkParCategorie(arts, cats);
    out.fournisseurStats = stkFournisseurStats(fourn);
    out.topFournisseurs = stkTopFournisseurs(fourn);
    out.nombreCategoriesFournisseurs = stkCategoriesFournisseurs(fourn);
    out.articlesParFournisseur = stkArticlesParFournisseur(entrees);
    out.articlesDistributionFournisseurs = stkDistribution(entrees, debut, fin);
    out.topFournisseursVolume = stkVolume(entrees, debut, fin);
    // Needs the volumes of the line before, complete and sorted, so the two cannot change places.
    // Reusing them also keeps the shares in agreement with the volumes shown.
    out.repartitionAchatsFournisseurs = stkRepartition(out.topFournisseursVolume);
    out.fournisseursAvecStats = stkAvecStats(entrees, fourn, debut, fin);
    out.revenusParFournisseur = stkRevenus(entrees, fourn, vendus);
    // Summed from the list just built, so the total equals the sum of the rows on the screen.
    out.revenuFournisseurs = stkRevenuTotal(out.revenusParFournisseur);
    return out;
}

}  // namespace tavrin::analytiques
