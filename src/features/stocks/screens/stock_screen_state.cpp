#include "features/stocks/screens/stock_screen_state.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <unordered_set>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/store/store.h"
#include "core/widgets/screen_work.h"
#include "features/stocks/services/stock_valeur.h"

namespace tavrin::stocks {

namespace {

constexpr const char* kStockScreenRowColumns[] = {"articleId", "emplacementId", "varianteId", "quantite",
                                                  "seuilAlerte"};

// "SELECT "id", <the named properties> FROM <table> [INDEXED BY <index>]
// WHERE <where> <orderBy>", with where's values added to params.
template <class Row>
std::string ssSelect(const std::vector<std::string>& names, const store::Filter& where, const std::string& indexedBy,
                     const std::string& orderBy, std::vector<SqlValue>& params) {
    const auto& schema = Row::schema();
    std::string columns = "\"id\"";
    for (const std::string& name : names) columns += ", " + quoteIdentifier(schema.column(name).name);
    return "SELECT " + columns + " FROM " + schema.sql().table +
           (indexedBy.empty() ? "" : " INDEXED BY " + quoteIdentifier(indexedBy)) + " WHERE " +
           where.toSql(schema, params) + orderBy;
}

// Hands each row of the statement (ssSelect's form) to each, with only the
// named properties read (the others keep a new row's defaults), after
// telling how many rows the table holds (at least as many as match: counted
// from an index, not by a second walk of the rows). The screen lists tens of
// thousands of rows and shows a few fields of each: decoding the rest, and
// holding whole rows side by side, cost more than the reads.
template <class Row, class Count, class Each>
void ssEachRow(store::Store& db, const std::vector<std::string>& names, const std::string& select,
               const std::vector<SqlValue>& params, Count count, Each each) {
    const auto& schema = Row::schema();
    std::vector<const store::PropertyBase<Row>*> read;
    for (const std::string& name : names) {
        const int i = schema.propertyId(name);
        if (i < 0) throw store::StoreError("Propriété inconnue " + name + " dans " + schema.name());
        read.push_back(schema.properties()[static_cast<std::size_t>(i)].get());
    }
    db.readTxn([&] {
        db.withReadConnection([&](SqliteConnection& c) {
            auto& n = c.prepare("SELECT COUNT(*) FROM " + schema.sql().table);
            count(n.step() ? static_cast<std::size_t>(n.columnInt(0)) : 0);
            n.reset();
            auto& st = c.prepare(select);
            st.bindAllStatic(params);  // params outlive the steps
            // One row object for all: every read property is set again for
            // each row, and the others are never touched.
            Row row{};
            while (st.step()) {
                schema.setKey(row, st.columnInt(0));
                for (std::size_t i = 0; i < read.size(); ++i) read[i]->set(row, st.column(static_cast<int>(i + 1)));
                each(row);
            }
            st.reset();
        });
    });
}

void ssAddPart(std::vector<std::pair<std::string, double>>& parts, const std::string& key, double q) {
    for (auto& part : parts)
        if (part.first == key) {
            part.second += q;
            return;
        }
    parts.emplace_back(key, q);
}

void ssAddStockRow(StockArticle& s, const std::string& entrepotId, const std::optional<std::string>& varianteId,
                   const std::string& emplacementId, double quantite, const std::optional<double>& seuil) {
    s.quantite += quantite;
    ssAddPart(s.parEntrepot, entrepotId, quantite);
    if (!varianteId || varianteId->empty()) ssAddPart(s.parEmplacement, emplacementId, quantite);
    else ssAddPart(s.parVariante, *varianteId, quantite);
    if (seuil) s.seuil = *seuil;
}

// One of an article's rows as the index gives them (as stored), and the
// warehouses holding its location.
struct SsRunRow {
    std::string emplacementId;
    std::optional<std::string> varianteId;
    double quantite = 0;
    std::optional<double> seuilAlerte;
    const std::vector<std::size_t>* entrepots = nullptr;  // positions in data.entrepots
};

// The rows of one article added to its entry in the order the whole reads
// take them: warehouse after warehouse, and within one warehouse as stored
// (the order the run already has).
void ssAddRun(std::unordered_map<std::string, StockArticle>& stock, const std::vector<Entrepot>& entrepots,
              const std::string& articleId, const std::vector<SsRunRow>& run,
              std::vector<std::pair<std::size_t, std::size_t>>& order) {
    order.clear();
    for (std::size_t r = 0; r < run.size(); ++r)
        for (std::size_t w : *run[r].entrepots) order.emplace_back(w, r);
    if (order.empty()) return;
    if (order.size() > 1) std::sort(order.begin(), order.end());
    StockArticle s;
    s.parEntrepot.reserve(order.size());
    s.parEmplacement.reserve(order.size());
    for (const auto& [w, r] : order) {
        const SsRunRow& row = run[r];
        ssAddStockRow(s, entrepots[w].id, row.varianteId, row.emplacementId, row.quantite, row.seuilAlerte);
    }
    stock.emplace(articleId, std::move(s));
}

// The live rows at the warehouses' locations, read in one pass over the
// index that holds them by article: each article's rows are summed together
// and its entry made once, with no look-up per row.
void ssAddStock(std::unordered_map<std::string, StockArticle>& stock, const std::vector<Entrepot>& entrepots,
                IsarDatabaseService& db) {
    std::unordered_map<std::string, std::vector<std::size_t>> entrepotsDe;
    for (std::size_t w = 0; w < entrepots.size(); ++w)
        for (const auto& e : db.getEmplacementsByEntrepot(entrepots[w].id)) {
            auto& positions = entrepotsDe[e.id];
            if (positions.empty() || positions.back() != w) positions.push_back(w);
        }
    if (entrepotsDe.empty()) return;
    std::vector<std::string> ids;
    ids.reserve(entrepotsDe.size());
    for (const auto& [id, positions] : entrepotsDe) ids.push_back(id);
    std::vector<SqlValue> params;
    const std::string select = stockScreenRowsQuery(ids, params);
    std::string articleId;
    std::vector<SsRunRow> run;
    std::vector<std::pair<std::size_t, std::size_t>> order;
    ssEachRow<StockEmplacementIsar>(
        db.isar(), {std::begin(kStockScreenRowColumns), std::end(kStockScreenRowColumns)}, select, params,
        [&](std::size_t rows) { stock.reserve(rows); },
        [&](StockEmplacementIsar& r) {
            if (r.articleId != articleId) {
                ssAddRun(stock, entrepots, articleId, run, order);
                run.clear();
                articleId = r.articleId;
            }
            const auto it = entrepotsDe.find(r.emplacementId);
            if (it == entrepotsDe.end()) return;
            run.push_back({std::move(r.emplacementId), std::move(r.varianteId), r.quantite, r.seuilAlerte, &it->second});
        });
    ssAddRun(stock, entrepots, articleId, run, order);
}

// The rows of the warehouses stored but not active, by article: few or none.
void ssAddHorsStock(StockScreenData& d, IsarDatabaseService& db) {
    std::unordered_set<std::string> actifs;
    for (const Entrepot& e : d.entrepots) actifs.insert(e.id);
    for (const Entrepot& e : db.getEntrepots()) {
        if (actifs.contains(e.id)) continue;
        for (const auto& r : db.getStocksEmplacementByEntrepot(e.id))
            if (r.quantite != 0) ajouterHorsStock(d.horsStock[r.articleId], r.varianteId, r.quantite);
    }
}

}  // namespace

std::string stockScreenRowsQuery(const std::vector<std::string>& emplacementIds, std::vector<SqlValue>& params) {
    std::vector<store::FilterValue> ids(emplacementIds.begin(), emplacementIds.end());
    // By article, each article's rows as stored: the index holds them in
    // that order, so no sort is needed. Named, because with no statistics
    // the planner would rather look the locations up one by one and sort.
    return ssSelect<StockEmplacementIsar>(
        {std::begin(kStockScreenRowColumns), std::end(kStockScreenRowColumns)},
        store::Filter::anyOf("emplacementId", std::move(ids)) && StockEmplacementIsar::deletePendingEqualTo(false),
        "StockEmplacementIsar_articleId_lignes", " ORDER BY \"articleId\", \"id\"", params);
}

namespace {

// The served articles with only the screen's columns: each row is handed to
// each with the article it fills, made in place where it is kept.
template <class Place, class Each>
void ssEachArticleApercu(IsarDatabaseService& db, std::size_t& count, Place place, Each each) {
    const std::vector<std::string> names{"businessId", "categorieId", "code",  "codeBarre", "nom",
                                         "unite",      "prixAchat",   "prixVente", "stockMinimum", "stockActuel",
                                         "image",      "actif",       "typeArticle"};
    std::vector<SqlValue> params;
    const std::string select = ssSelect<ArticleIsar>(names, store::Filter::equalTo("deletePending", false), "", "", params);
    ssEachRow<ArticleIsar>(
        db.isar(), names, select, params, [&](std::size_t n) { count = n; },
        [&](ArticleIsar& r) {
            catalogue::Article& a = place();
            a.id = std::move(r.businessId);
            a.categorieId = std::move(r.categorieId);
            a.code = std::move(r.code);
            a.codeBarre = std::move(r.codeBarre);
            a.nom = std::move(r.nom);
            a.unite = std::move(r.unite);
            a.prixAchat = r.prixAchat;
            a.prixVente = r.prixVente;
            a.stockMinimum = r.stockMinimum;
            a.stockActuel = r.stockActuel;
            a.image = std::move(r.image);
            a.actif = r.actif;
            a.typeArticle = r.typeArticle;
            each(a);
        });
}

// The catalogue and its thresholds' map in one pass over the rows.
void ssReadCatalogue(StockScreenData& d, IsarDatabaseService& db) {
    if (!db.hasDatabase()) {
        d.articles = db.getArticles();
        d.minMap.reserve(d.articles.size());
        for (const catalogue::Article& a : d.articles) d.minMap[a.id] = a.stockMinimum;
        return;
    }
    std::size_t count = 0;
    bool reserved = false;
    ssEachArticleApercu(
        db, count,
        [&]() -> catalogue::Article& {
            if (!reserved) {
                d.articles.reserve(count);
                d.minMap.reserve(count);
                reserved = true;
            }
            return d.articles.emplace_back();
        },
        [&](const catalogue::Article& a) { d.minMap.insert_or_assign(a.id, a.stockMinimum); });
}

}  // namespace

std::vector<catalogue::Article> articlesApercu(IsarDatabaseService& db) {
    if (!db.hasDatabase()) return db.getArticles();
    std::vector<catalogue::Article> out;
    std::size_t count = 0;
    ssEachArticleApercu(
        db, count,
        [&]() -> catalogue::Article& {
            if (out.empty()) out.reserve(count);
            return out.emplace_back();
        },
        [](const catalogue::Article&) {});
    return out;
}

void addStockRows(StockScreenData& data, const std::string& entrepotId, const std::vector<StockEmplacement>& rows) {
    for (const StockEmplacement& r : rows)
        ssAddStockRow(data.stock[r.articleId], entrepotId, r.varianteId, r.emplacementId, r.quantite, r.seuilAlerte);
}

double stockSortie(const StockScreenData& data, const std::string& articleId,
                   const std::optional<std::string>& emplacementId) {
    const auto it = data.stock.find(articleId);
    if (it == data.stock.end()) return 0;
    const auto& parts = it->second.parEmplacement;
    if (emplacementId) {
        for (const auto& part : parts)
            if (part.first == *emplacementId) return part.second;
        return 0;
    }
    double best = 0;
    for (const auto& part : parts) best = std::max(best, part.second);
    return best;
}

void indexArticles(StockScreenData& data) {
    const std::size_t n = data.articles.size();
    data.nomLower.resize(n);
    data.codeLower.resize(n);
    data.codeBarreLower.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const catalogue::Article& a = data.articles[i];
        data.nomLower[i] = QString::fromStdString(a.nom).toLower();
        data.codeLower[i] = QString::fromStdString(a.code).toLower();
        data.codeBarreLower[i] = a.codeBarre ? QString::fromStdString(*a.codeBarre).toLower() : QString();
    }
}

void releaseStockScreenData(StockScreenData&& data) {
    // The task holds the only reference, so the last release happens on the worker.
    auto old = std::make_shared<StockScreenData>(std::move(data));
    runOnScreenWorkers([old = std::move(old)]() mutable { old.reset(); }, {});
}

StockScreenData loadStockScreenData(IsarDatabaseService& db) {
    StockScreenData d;
    // A warehouse listed twice is read once.
    std::unordered_set<std::string> seen;
    for (const Entrepot& e : db.getEntrepotsActifs())
        if (seen.insert(e.id).second) d.entrepots.push_back(e);
    // On this machine the stock rows are summed on a second read connection
    // while the catalogue is read and indexed: the two share nothing until
    // both are done. The future is waited for (and its failure rethrown)
    // before the frame it reads from goes.
    std::unordered_map<std::string, StockArticle> stock;
    std::future<void> rows;
    if (db.hasDatabase())
        rows = std::async(std::launch::async,
                          [&db, &stock, &entrepots = d.entrepots] { ssAddStock(stock, entrepots, db); });
    d.familles = db.getFamilles();
    d.categories = db.getCategories();
    // Only the columns the screen shows (the article sheet it opens reads
    // the whole article itself), the thresholds' map made in the same pass;
    // then the search keys, while the stock rows may still be summed.
    ssReadCatalogue(d, db);
    d.variantes = variantesStockPropre(db.getArticleVariantes());
    if (prixParEntrepotDesModules(db.getParametresModules()))
        for (const auto& row : db.getArticleEntrepots())
            if (row.prixAchat > 0) d.prixEntrepot.try_emplace(row.articleId, row.prixAchat);
    indexArticles(d);
    if (rows.valid()) {
        rows.get();
        d.stock = std::move(stock);
    } else {
        for (const Entrepot& e : d.entrepots) addStockRows(d, e.id, db.getStocksEmplacementByEntrepot(e.id));
    }
    ssAddHorsStock(d, db);
    return d;
}

StockStats emptyStockStats() {
    return {{"total", 0}, {"low", 0},   {"out", 0},   {"value", 0},
            {"valAchat", 0}, {"valVente", 0}, {"marge", 0}, {"margePercent", 0}};
}

double stockQ(const StockScreenData& data, const std::string& articleId) {
    const auto it = data.stock.find(articleId);
    return it == data.stock.end() ? 0 : it->second.quantite;
}

double stockS(const StockScreenData& data, const std::string& articleId) {
    if (const auto it = data.stock.find(articleId); it != data.stock.end() && it->second.seuil) return *it->second.seuil;
    if (const auto it = data.minMap.find(articleId); it != data.minMap.end()) return it->second;
    return 0;
}

std::optional<StockStats> computeStockStats(const StockScreenData& data) {
    if (data.articles.empty()) return std::nullopt;
    int total = 0, low = 0, out = 0;
    double achat = 0, vente = 0, marge = 0;
    for (const catalogue::Article& a : data.articles) {
        if (a.typeArticle == catalogue::TypeArticle::service) continue;
        ++total;
        const auto it = data.stock.find(a.id);
        // The rows as the valuation takes them: each own-stock variant's, the
        // rest the article's (its linked variants' included).
        std::vector<LigneValorisee> lignes;
        if (it != data.stock.end()) {
            double desVariantes = 0;
            for (const auto& [varianteId, qv] : it->second.parVariante) {
                lignes.emplace_back(varianteId, qv);
                desVariantes += qv;
            }
            lignes.emplace_back(std::nullopt, it->second.quantite - desVariantes);
        }
        const auto prix = data.prixEntrepot.find(a.id);
        const auto hors = data.horsStock.find(a.id);
        const auto v = valeurEnStock(
            a.id, a.stockActuel,
            prixDeValorisation(a.prixAchat, prix == data.prixEntrepot.end() ? std::nullopt : std::optional(prix->second)),
            it == data.stock.end() ? nullptr : &lignes, data.variantes,
            hors == data.horsStock.end() ? nullptr : &hors->second);
        const double q = v.quantite, valeur = v.valeur;
        const double t = stockS(data, a.id);
        if (q <= 0) ++out;
        else if (q <= t) ++low;
        achat += valeur;
        vente += a.prixVente * q;
        marge += a.prixVente * q - valeur;
    }
    return StockStats{{"total", total},  {"low", low},      {"out", out},   {"value", achat},
                      {"valAchat", achat}, {"valVente", vente}, {"marge", marge},
                      {"margePercent", achat > 0 ? marge / achat * 100 : 0}};
}

std::vector<const catalogue::Categorie*> filteredCategories(const StockScreenData& data, const StockFilters& f) {
    std::vector<const catalogue::Categorie*> out;
    for (const catalogue::Categorie& c : data.categories)
        if (!f.gestionFamilles || !f.familleId || c.familleId == *f.familleId) out.push_back(&c);
    return out;
}

std::vector<const catalogue::Article*> filteredArticles(const StockScreenData& data, const StockFilters& f) {
    std::unordered_set<std::string> cats;
    if (f.familleId)
        for (const catalogue::Categorie* c : filteredCategories(data, f)) cats.insert(c->id);
    const QString needle = QString::fromStdString(f.search).toLower();
    const bool indexed = data.nomLower.size() == data.articles.size();
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < data.articles.size(); ++i) {
        const catalogue::Article& a = data.articles[i];
        if (a.typeArticle == catalogue::TypeArticle::service) continue;
        if (f.familleId && !cats.count(a.categorieId)) continue;
        if (f.categorieId && a.categorieId != *f.categorieId) continue;
        if (!needle.isEmpty()) {
            const bool hit = indexed ? data.nomLower[i].contains(needle) || data.codeLower[i].contains(needle) ||
                                           (a.codeBarre && data.codeBarreLower[i].contains(needle))
                                     : QString::fromStdString(a.nom).toLower().contains(needle) ||
                                           QString::fromStdString(a.code).toLower().contains(needle) ||
                                           (a.codeBarre && QString::fromStdString(*a.codeBarre).toLower().contains(needle));
            if (!hit) continue;
        }
        const double q = stockQ(data, a.id);
        if (f.outOfStock) {
            if (q > 0) continue;
        } else if (f.lowStock) {
            if (!(q > 0 && q <= stockS(data, a.id))) continue;
        }
        kept.push_back(i);
    }
    const auto key = [&](std::size_t i) {
        return indexed ? data.nomLower[i] : QString::fromStdString(data.articles[i].nom).toLower();
    };
    if (indexed) {
        // QString's operator< compares UTF-16 code units, never by locale.
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t x, std::size_t y) {
            return f.sortAsc ? data.nomLower[x] < data.nomLower[y] : data.nomLower[y] < data.nomLower[x];
        });
    } else {
        std::stable_sort(kept.begin(), kept.end(),
                         [&](std::size_t x, std::size_t y) { return f.sortAsc ? key(x) < key(y) : key(y) < key(x); });
    }
    std::vector<const catalogue::Article*> out;
    out.reserve(kept.size());
    for (std::size_t i : kept) out.push_back(&data.articles[i]);
    return out;
}

QString fmtNum(double v) {
    if (v >= 1000) return QString::fromStdString(AppConstants::formatAbrege(v));
    return QString::fromStdString(AppConstants::montantFormat().format(v));
}

QString fmtFull(double v) {
    if (v < 1000) return QString::fromStdString(AppConstants::montantFormat().format(v));
    // Rounded to the franc as every other screen shows an amount (103 183,50
    // reads 103 184), never cut; only the last three digits are set apart.
    v = std::round(v);
    const double milliers = std::floor(v / 1000);
    const long long reste = static_cast<long long>(std::trunc(std::fmod(v, 1000)));
    return QString::number(static_cast<long long>(milliers)) + " " + QString("%1").arg(reste, 3, 10, QChar('0'));
}

std::vector<std::pair<QString, int>> articlesParFamille(const StockScreenData& data, bool gestionFamilles) {
    std::vector<std::pair<QString, int>> out;
    if (!gestionFamilles) return out;
    std::unordered_map<std::string, std::string> familleDe;
    for (const auto& c : data.categories) familleDe.emplace(c.id, c.familleId);
    std::unordered_map<std::string, std::string> nomDe;
    for (const auto& f : data.familles) nomDe.emplace(f.id, f.nom);
    std::unordered_map<std::string, std::size_t> place;
    for (const auto& a : data.articles) {
        std::string nom = "Autre";
        if (const auto c = familleDe.find(a.categorieId); c != familleDe.end())
            if (const auto f = nomDe.find(c->second); f != nomDe.end()) nom = f->second;
        const auto [it, added] = place.emplace(nom, out.size());
        if (added) out.emplace_back(QString::fromStdString(nom), 0);
        ++out[it->second].second;
    }
    return out;
}

std::vector<std::pair<QString, int>> articlesParPrix(const StockScreenData& data) {
    std::vector<std::pair<QString, int>> out{{"< 1 K", 0},
                                             {QString::fromUtf8("1–5 K"), 0},
                                             {QString::fromUtf8("5–10 K"), 0},
                                             {QString::fromUtf8("10–50 K"), 0},
                                             {QString::fromUtf8("50–100 K"), 0},
                                             {QString::fromUtf8("≥ 100 K"), 0}};
    static constexpr double bornes[] = {1000, 5000, 10000, 50000, 100000};
    for (const auto& a : data.articles) {
        std::size_t band = 0;
        while (band < 5 && a.prixVente >= bornes[band]) ++band;
        ++out[band].second;
    }
    return out;
}

std::vector<KanbanColumn> kanbanColumns(const StockScreenData& data, const std::vector<const catalogue::Article*>& shown,
                                        bool gestionFamilles) {
    std::vector<KanbanColumn> out;
    if (!gestionFamilles) return out;
    std::unordered_map<std::string, std::string> familleDe;
    for (const auto& c : data.categories) familleDe.emplace(c.id, c.familleId);
    std::unordered_map<std::string, std::vector<const catalogue::Article*>> parFamille;
    for (const catalogue::Article* a : shown)
        if (const auto it = familleDe.find(a->categorieId); it != familleDe.end()) parFamille[it->second].push_back(a);
    for (const auto& f : data.familles) {
        const auto it = parFamille.find(f.id);
        if (it == parFamille.end() || it->second.empty()) continue;
        KanbanColumn col{.famille = &f, .articles = it->second};
        for (const catalogue::Article* a : col.articles) {
            const double q = stockQ(data, a->id);
            if (q <= 0) ++col.out;
            else if (q <= stockS(data, a->id)) ++col.low;
        }
        out.push_back(std::move(col));
        parFamille.erase(it);  // families sharing an id show once
    }
    return out;
}

std::vector<WarehouseChip> warehouseChips(const StockScreenData& data, const catalogue::Article& a, bool goodsOnly) {
    std::vector<WarehouseChip> out;
    if (data.entrepots.size() <= 1) return out;
    if (goodsOnly && a.typeArticle == catalogue::TypeArticle::service) return out;
    const auto it = data.stock.find(a.id);
    if (it == data.stock.end()) return out;
    for (const auto& e : data.entrepots)
        for (const auto& [entrepotId, q] : it->second.parEntrepot)
            if (entrepotId == e.id && q > 0)
                out.push_back({QString::fromStdString(e.nom) + ": " + fmtN(q), e.type == TypeEmplacement::pointVente});
    return out;
}

QString fmtN(double v) { return QString::number(static_cast<long long>(std::trunc(v))); }

}  // namespace tavrin::stocks
