/*
 * Reads and writes the catalogue (articles, variants, categories, families, set menus, promotions
 * and price groups) in the local database, or through the repository when there is none. The
 * public reads and writes of records test hasDatabase first; the watch methods go straight to the
 * local side. A Kind type describes each collection, and the family templates do the common work
 * from it. Article updates take a longer path: the old row is read, then article, variants and
 * event are written in one batch, and the stock figure is recorded apart, all inside one
 * transaction.
 */
#include "core/database/isar_database_service_catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/database/isar_database_service_family.h"
#include "core/database/stock_figure_events.h"
#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/catalogue/formule_famille_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/database/isar_models/catalogue/groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"
#include "core/database/isar_models/catalogue/variante_isar.h"
#include "core/repository/data_repository_interface.h"
#include "platform/text.h"

namespace tavrin {

namespace {

// Articles, categories and families stay stored after a delete, marked,
// until the cloud has the deletion.
struct ArticleKind {
    using Record = catalogue::Article;
    using Row = ArticleIsar;
    // This is also the name given to the change events and the stock figure events, so changing it
    // changes what those events refer to.
    static constexpr std::string_view collection = "articles";
    // Only the kinds with soft removal declare a deletion log. The hard ones below have no such
    // member, so a template may name it only where the removal is soft.
    static constexpr std::string_view deletionLog = "articles";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    // A deleted row stays in the table, so a query written by hand has to leave it out itself, as
    // getArticlesParNom does through liveRows.
    static constexpr family::Removal removal = family::Removal::soft;
    // Rows of a flagged kind carry the pending marks for the cloud when they are written.
    static constexpr bool flagged = true;
    // An empty list asks for no sort, so callers should not rely on an order.
    static std::vector<store::Sort> order() { return {}; }
    // Returns a reference into the record, valid only as long as the record lives.
    static const std::string& idOf(const Record& r) { return r.id; }
};

// The same settings as for articles: soft removal, pending marks and a deletion log. Only the
// types and names differ.
struct CategorieKind {
    using Record = catalogue::Categorie;
    using Row = CategorieIsar;
    static constexpr std::string_view collection = "categories";
    static constexpr std::string_view deletionLog = "categories";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::soft;
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Handled like articles and categories, so a deleted family also stays stored with its mark.
struct FamilleKind {
    using Record = catalogue::Famille;
    using Row = FamilleIsar;
    static constexpr std::string_view collection = "familles";
    static constexpr std::string_view deletionLog = "familles";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::soft;
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// A kind whose rows are removed at once by a delete and logged nowhere.
template <class R, class W, std::string_view const& Name>
struct CataloguePlainKind {
    using Record = R;
    using Row = W;
    static constexpr std::string_view collection = Name;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    // The row is gone after the delete, so these kinds have no deletion log and no mark to filter
    // on.
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// The names are objects at namespace scope because CataloguePlainKind takes its name by reference,
// and a reference template argument needs an object with static storage.
constexpr std::string_view kCatalogueVariantes = "variantes";
constexpr std::string_view kCatalogueArticleVariantes = "article_variantes";
constexpr std::string_view kCatalogueFormules = "formules";
constexpr std::string_view kCatalogueFormuleFamilles = "formule_familles";
constexpr std::string_view kCatalogueFormuleCategories = "formule_categories";
constexpr std::string_view kCatalogueArticleGroupesPrix = "article_groupes_prix";

using VarianteKind = CataloguePlainKind<catalogue::Variante, VarianteIsar, kCatalogueVariantes>;
using ArticleVarianteKind =
    CataloguePlainKind<catalogue::ArticleVariante, ArticleVarianteIsar, kCatalogueArticleVariantes>;
using FormuleKind = CataloguePlainKind<catalogue::Formule, FormuleIsar, kCatalogueFormules>;
using FormuleFamilleKind =
    CataloguePlainKind<catalogue::FormuleFamille, FormuleFamilleIsar, kCatalogueFormuleFamilles>;
using FormuleCategorieKind =
    CataloguePlainKind<catalogue::FormuleCategorie, FormuleCategorieIsar, kCatalogueFormuleCategories>;
using ArticleGroupePrixKind =
    CataloguePlainKind<catalogue::ArticleGroupePrix, ArticleGroupePrixIsar, kCatalogueArticleGroupesPrix>;

// The variant rows written along with their article carry the pending marks
// (the cloud takes them with the article); only that write uses this view.
struct ArticleVarianteOfArticleKind : ArticleVarianteKind {
    // Hides the base's false for code that names this type. Nothing is virtual here: code given
    // ArticleVarianteKind still sees false.
    static constexpr bool flagged = true;
};

// Written out instead of using CataloguePlainKind because it has its own order, latest start date
// first. The other settings are those of the plain kinds.
struct PromotionKind {
    using Record = catalogue::Promotion;
    using Row = PromotionIsar;
    static constexpr std::string_view collection = "promotions";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {PromotionIsar::sortByDateDebutDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Differs from the plain kinds by its order alone: lists follow the field ordre.
struct GroupePrixKind {
    using Record = catalogue::GroupePrix;
    using Row = GroupePrixIsar;
    static constexpr std::string_view collection = "groupes_prix";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {GroupePrixIsar::sortByOrdre()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Works on its own copy of the list and keeps the order of the elements that remain.
template <class T, class Pred>
std::vector<T> catalogueKeep(std::vector<T> all, Pred pred) {
    std::erase_if(all, [&](const T& x) { return !pred(x); });
    return all;
}

// A linear scan that returns a copy of the first match, so the result stays valid when the list
// passed in is a temporary.
template <class T>
std::optional<T> catalogueFindById(const std::vector<T>& all, const std::string& id) {
    for (const auto& x : all)
        if (x.id == id) return x;
    return std::nullopt;
}

// floor(available / per unit) as a count; 0 for a line that needs nothing.
std::int64_t catalogueUnitsFor(double available, double perUnit) {
    // Written as a negation so that NaN is caught along with zero and negative quantities;
    // "perUnit <= 0" would let NaN through.
    if (!(perUnit > 0)) return 0;
    // 7.5 available at 2 per unit gives 3.75, so 3. Negative stock is rounded away from zero: -3
    // at 2 per unit gives -1.5, so -2.
    const double units = std::floor(available / perUnit);
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    // The largest 64-bit integer has no exact double and rounds up to 2^63, which no longer fits.
    // The test below therefore uses >=, since converting that value back would be undefined.
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // NaN fails both range tests below and would reach the cast, so it is answered first.
    if (std::isnan(units)) return 0;
    if (units <= lo) return std::numeric_limits<std::int64_t>::min();
    if (units >= hi) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(units);
}

}  // namespace

// An unchecked downcast: it holds only while this object is the base part of an
// IsarDatabaseService. An IsarCatalogueOperations standing alone must not call it.
IsarDatabaseService& IsarCatalogueOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- articles ---------------------------------------------------------------------

Subscription IsarCatalogueOperations::watchArticles(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ArticleKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Article> IsarCatalogueOperations::getArticles() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticles();
    return family::list<ArticleKind>(s);
}

std::int64_t IsarCatalogueOperations::countArticles() {
    auto& s = service();
    // Without a local database the whole list is fetched to be counted, so the cost grows with the
    // catalogue.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getArticles().size());
    return family::count<ArticleKind>(s);
}

// Both branches return at most limit articles by name. The repository branch sorts in memory on
// the case-folded name; the database branch sorts on the stored column "nom".
std::vector<catalogue::Article> IsarCatalogueOperations::getArticlesParNom(std::int64_t limit) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = getArticles();
        std::vector<std::pair<std::string, std::size_t>> keyed;
        keyed.reserve(all.size());
        // Each name is folded once and paired with its position, so the comparisons neither fold
        // again nor move whole articles. The stable sort leaves equal names in the repository's
        // order.
        for (std::size_t i = 0; i < all.size(); ++i) keyed.emplace_back(text::foldCase(all[i].nom), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<catalogue::Article> out;
        // The signed comparison makes a limit of zero or below return an empty list. Each position
        // occurs once in keyed, so an article is never read after it has been moved out.
        for (std::size_t k = 0; k < keyed.size() && static_cast<std::int64_t>(k) < limit; ++k)
            out.push_back(std::move(all[keyed[k].second]));
        return out;
    }
    auto q = s.isar().collection<ArticleIsar>().query();
    // This query does not go through family::list, so the filter against deleted rows is added
    // here; without it, articles marked as deleted would show up again.
    if (auto live = family::liveRows<ArticleKind>()) q.where(std::move(*live));
    // The sort and the limit are part of the query, so only the rows kept are converted into
    // articles.
    q.sortBy(store::Sort::asc("nom")).limit(limit);
    return family::convertRows<ArticleKind>(q.findAll());
}

std::vector<catalogue::Article> IsarCatalogueOperations::getArticlesActifs() {
    auto& s = service();
    if (!s.hasDatabase())
        return catalogueKeep(s.repository().getArticles(), [](const catalogue::Article& a) { return a.actif; });
    // The condition is handed to the query; the repository branch has to fetch all articles and
    // drop the inactive ones afterwards.
    return family::list<ArticleKind>(s, ArticleIsar::actifEqualTo());
}

std::optional<catalogue::Article> IsarCatalogueOperations::getArticleById(const std::string& id) {
    auto& s = service();
    // The repository is asked for its full list, which is then scanned, so looking up many ids
    // this way reads the list each time.
    if (!s.hasDatabase()) return catalogueFindById(s.repository().getArticles(), id);
    return family::byId<ArticleKind>(s, id);
}

std::optional<catalogue::Article> IsarCatalogueOperations::getArticleByCode(const std::string& code) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // If several articles share a code, the first in the repository's order is returned, as a
        // copy.
        for (auto& a : s.repository().getArticles())
            if (a.code == code) return a;
        return std::nullopt;
    }
    return family::first<ArticleKind>(s, ArticleIsar::codeEqualTo(code));
}

void IsarCatalogueOperations::addArticle(const catalogue::Article& a) {
    auto& s = service();
    // Returning the call ends the method here, so a write goes either to the repository or to the
    // local database and never to both.
    if (!s.hasDatabase()) return s.repository().addArticle(a);
    // With lookUp false no stored row is searched and the event is recorded as an insert. Callers
    // that may hold an existing article must use updateArticle.
    writeArticle(a, false);
}

void IsarCatalogueOperations::updateArticle(const catalogue::Article& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateArticle(a);
    // The outer transaction ties together the reading of the old stock, the write and the stock
    // event, so the recorded old figure is the one this write replaced.
    s.isar().writeTxn([&] {
        // Must come before writeArticle, which overwrites the row and with it the previous stock.
        const auto before = family::storedRow<ArticleKind>(s.isar(), a.id);
        writeArticle(a, true);
        // Passes the old and the new figure, for example 10 and 7. When no row was stored there is
        // no old figure, and the article has gone in as an insert.
        if (before) recordStockFigureSet(s, ArticleKind::collection, a.id, "stockActuel", before->stockActuel, a.stockActuel);
    });
}

// One transaction for the article row, its variant rows and the batch of
// their events: a variant that cannot be stored leaves the article as it was.
void IsarCatalogueOperations::writeArticle(const catalogue::Article& a, bool lookUp, bool withVariantes) {
    auto& s = service();
    s.runBatchedSyncEvents([&] {
        // Stays empty when lookUp is false or the id is unknown, and decides both the row key and
        // the type of event below.
        std::optional<ArticleIsar> found;
        if (lookUp) found = family::storedRow<ArticleKind>(s.isar(), a.id);
        auto row = ArticleIsar::fromDomain(a);
        // Taking over the stored row's key makes the put replace that row instead of adding a
        // second one.
        if (found) row.id = found->id;
        family::putRow<ArticleKind>(s, row);
        // An update of an article that is not stored is recorded as an insert, since what counts
        // is the row found and not the method called. The payload is the whole article.
        s.recordSyncEvent(ArticleKind::collection, a.id, found ? SyncEvent::kUpdate : SyncEvent::kInsert, a.toJson());
        // Runs inside the batch, so a failure here also undoes the article row and its event.
        // Callers can leave the variant rows out with withVariantes.
        if (withVariantes) syncArticleVariantes(a);
    });
}

// Brings the stored variant rows in line with the article's list in two passes: the listed
// variants are written, then the stored rows the article does not keep are marked deleted. It
// opens no transaction and relies on the one held by writeArticle.
void IsarCatalogueOperations::syncArticleVariantes(const catalogue::Article& a) {
    // An article saved without variants leaves its variant rows alone: the
    // editor removes dropped variants one by one.
    if (a.variantes.empty()) return;
    auto& s = service();
    // Read once before anything is written. The list provides the row keys, the old stock figures
    // and the candidates for deletion, so it has to come before the puts.
    auto rows = s.isar().collection<ArticleVarianteIsar>().query().where(ArticleVarianteIsar::articleIdEqualTo(a.id)).findAll();
    // Maps a variant's business id to the key of its stored row; should an id occur twice, the
    // first row is kept.
    std::map<std::string, std::int64_t, std::less<>> keyOf;
    for (const auto& r : rows) keyOf.emplace(r.businessId, r.id);

    for (const auto& v : a.variantes) {
        // A variant listed under another article's row moves to this one
        // (the put replaces that row through its identifier).
        auto row = ArticleVarianteIsar::fromDomain(v.copyWith({.articleId = a.id}));
        // A variant already stored under this article keeps its row key and has its old and new
        // stock recorded. One that is new to the article has no old figure here, so no stock event
        // is written for it.
        if (auto it = keyOf.find(v.id); it != keyOf.end()) {
            row.id = it->second;
            for (const auto& r : rows)
                if (r.id == row.id)
                    recordStockFigureSet(s, "article_variantes", v.id, "stockActuel", r.stockActuel, v.stockActuel);
        }
        // Uses the flagged view, so the row carries the pending mark and travels with the article.
        // No change event for the variant itself is recorded in this method.
        family::putRow<ArticleVarianteOfArticleKind>(s, row);
    }
    // A pulled article marks nothing: the cloud sends the variants' deletions itself.
    if (s.isCloudPull()) return;
    // With v1 and v2 stored and an article that keeps only v1, v2 is put back with the deleted
    // mark. The row stays in the table, unlike after deleteArticleVariante.
    for (auto& r : rows) {
        if (a.conserveVariante(r.businessId)) continue;
        family::putRow<ArticleVarianteOfArticleKind>(s, r, family::RowMark::deleted);
    }
}

void IsarCatalogueOperations::deleteArticle(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteArticle(id);
    // A soft removal: the row remains with its mark, and the article reads on the local side leave
    // it out.
    family::remove<ArticleKind>(s, id);
}

// --- shared variants ----------------------------------------------------------------

Subscription IsarCatalogueOperations::watchVariantes(Watcher fn, std::shared_ptr<Dispatcher> d) {
    // Subscribes on the local side whether or not a database is open; the other watch methods do
    // the same with their own kind.
    return family::watch<VarianteKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Variante> IsarCatalogueOperations::getVariantes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getVariantes();
    return family::list<VarianteKind>(s);
}

std::int64_t IsarCatalogueOperations::countVariantes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getVariantes().size());
    return family::count<VarianteKind>(s);
}

std::optional<catalogue::Variante> IsarCatalogueOperations::getVarianteById(const std::string& id) {
    auto& s = service();
    // The repository has its own lookup for variants, so no full list is scanned here, unlike for
    // articles.
    if (!s.hasDatabase()) return s.repository().getVarianteById(id);
    return family::byId<VarianteKind>(s, id);
}

void IsarCatalogueOperations::addVariante(const catalogue::Variante& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addVariante(v);
    // The kind alone decides how the record is stored and that its event is written in the same
    // transaction; the method adds no rule of its own.
    family::add<VarianteKind>(s, v);
}

void IsarCatalogueOperations::updateVariante(const catalogue::Variante& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateVariante(v);
    family::update<VarianteKind>(s, v);
}

void IsarCatalogueOperations::deleteVariante(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteVariante(id);
    // Removes the row at once, so nothing is left to restore from or to filter out later.
    family::remove<VarianteKind>(s, id);
}

// --- article variants ------------------------------------------------------------------

Subscription IsarCatalogueOperations::watchArticleVariantes(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ArticleVarianteKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::ArticleVariante> IsarCatalogueOperations::getArticleVariantes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleVariantes();
    return family::list<ArticleVarianteKind>(s);
}

std::int64_t IsarCatalogueOperations::countArticleVariantes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getArticleVariantes().size());
    return family::count<ArticleVarianteKind>(s);
}

std::vector<catalogue::ArticleVariante> IsarCatalogueOperations::getArticleVariantesByArticle(
    const std::string& articleId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleVariantesByArticle(articleId);
    // The article id is a condition of the query, so only that article's variants are converted.
    return family::list<ArticleVarianteKind>(s, ArticleVarianteIsar::articleIdEqualTo(articleId));
}

std::optional<catalogue::ArticleVariante> IsarCatalogueOperations::getArticleVarianteById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleVarianteById(id);
    return family::byId<ArticleVarianteKind>(s, id);
}

void IsarCatalogueOperations::addArticleVariante(const catalogue::ArticleVariante& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addArticleVariante(v);
    // Writes through the plain kind, so the row carries no pending mark; variants saved along with
    // their article do.
    family::add<ArticleVarianteKind>(s, v);
}

void IsarCatalogueOperations::updateArticleVariante(const catalogue::ArticleVariante& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateArticleVariante(v);
    // The same pattern as for articles: the old row is read first, and the write and the stock
    // event share its transaction, so they succeed or fail together.
    s.isar().writeTxn([&] {
        const auto before = family::storedRow<ArticleVarianteKind>(s.isar(), v.id);
        family::update<ArticleVarianteKind>(s, v);
        // Skipped when the variant was not stored before, as there is no earlier figure to report.
        if (before) recordStockFigureSet(s, "article_variantes", v.id, "stockActuel", before->stockActuel, v.stockActuel);
    });
}

void IsarCatalogueOperations::deleteArticleVariante(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteArticleVariante(id);
    family::remove<ArticleVarianteKind>(s, id);
}

// --- categories and families --------------------------------------------------------------

Subscription IsarCatalogueOperations::watchCategories(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CategorieKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Categorie> IsarCatalogueOperations::getCategories() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCategories();
    // The kind asks for no sort, so a screen that needs an order has to sort the result.
    return family::list<CategorieKind>(s);
}

std::int64_t IsarCatalogueOperations::countCategories() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getCategories().size());
    return family::count<CategorieKind>(s);
}

std::optional<catalogue::Categorie> IsarCatalogueOperations::getCategorieById(const std::string& id) {
    auto& s = service();
    // As for articles, the repository branch scans the full list of categories.
    if (!s.hasDatabase()) return catalogueFindById(s.repository().getCategories(), id);
    return family::byId<CategorieKind>(s, id);
}

void IsarCatalogueOperations::addCategorie(const catalogue::Categorie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCategorie(c);
    family::add<CategorieKind>(s, c);
}

void IsarCatalogueOperations::updateCategorie(const catalogue::Categorie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCategorie(c);
    family::update<CategorieKind>(s, c);
}

void IsarCatalogueOperations::deleteCategorie(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCategorie(id);
    // The category is marked and kept. The method does not look at the articles that still refer
    // to it.
    family::remove<CategorieKind>(s, id);
}

Subscription IsarCatalogueOperations::watchFamilles(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FamilleKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Famille> IsarCatalogueOperations::getFamilles() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFamilles();
    // Families removed earlier are still in the table with their mark; the soft kind lets the
    // template leave them out.
    return family::list<FamilleKind>(s);
}

std::int64_t IsarCatalogueOperations::countFamilles() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getFamilles().size());
    return family::count<FamilleKind>(s);
}

void IsarCatalogueOperations::addFamille(const catalogue::Famille& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFamille(f);
    family::add<FamilleKind>(s, f);
}

void IsarCatalogueOperations::updateFamille(const catalogue::Famille& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFamille(f);
    family::update<FamilleKind>(s, f);
}

void IsarCatalogueOperations::deleteFamille(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFamille(id);
    // Marks the family in the same way as an article or a category, under the deletion log named
    // in its kind.
    family::remove<FamilleKind>(s, id);
}

// --- set menus --------------------------------------------------------------------------

Subscription IsarCatalogueOperations::watchFormules(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FormuleKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Formule> IsarCatalogueOperations::getFormules() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFormules();
    return family::list<FormuleKind>(s);
}

std::optional<catalogue::Formule> IsarCatalogueOperations::getFormuleById(const std::string& id) {
    auto& s = service();
    // Set menus have no lookup by id on the repository side here, so the full list is fetched and
    // scanned.
    if (!s.hasDatabase()) return catalogueFindById(s.repository().getFormules(), id);
    return family::byId<FormuleKind>(s, id);
}

void IsarCatalogueOperations::addFormule(const catalogue::Formule& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFormule(f);
    family::add<FormuleKind>(s, f);
}

void IsarCatalogueOperations::updateFormule(const catalogue::Formule& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFormule(f);
    family::update<FormuleKind>(s, f);
}

void IsarCatalogueOperations::deleteFormule(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFormule(id);
    // A hard removal of the menu's own row. The links held as FormuleFamille and FormuleCategorie
    // records have their own delete methods.
    family::remove<FormuleKind>(s, id);
}

// The smallest count over the lines that hold stock. A line drawing on the
// location's stock counts what that stock allows (negative when the stock
// is); a line with its own allotment counts what is left of it, and an
// allotment below zero allows nothing.
std::optional<std::int64_t> IsarCatalogueOperations::calculerStockVirtuelFormule(const catalogue::Formule& f,
                                                                                const std::string& emplacementId) {
    // Stays empty until a line counts, so a menu without lines, or with services only, returns no
    // value; a caller can tell "no stock limit" from 0.
    std::optional<std::int64_t> result;
    for (const auto& ligne : f.lignes) {
        // Services hold no stock and must not pull the minimum down to 0.
        if (ligne.typeArticle == catalogue::TypeArticle::service) continue;
        // This start value is the answer for an allotment of zero or below, which enters neither
        // branch.
        std::int64_t count = 0;
        if (!ligne.stockAlloue) {
            auto stock = service().getStockEmplacementByArticleAndEmplacement(ligne.articleId, emplacementId);
            // A missing stock row counts as 0. With 7 in stock and 2 per menu the line allows 3
            // menus.
            count = catalogueUnitsFor(stock ? stock->quantite : 0.0, ligne.quantite);
        } else if (*ligne.stockAlloue > 0) {
            const std::int64_t alloue = *ligne.stockAlloue;
            // An allotment of 10 with 4 sold leaves 6. With 12 sold, the min reduces this to 10
            // and leaves 0; with -2 sold, the result 12 is cut back to 10. The allotment is above
            // zero here, so the clamp's bounds are in order.
            const std::int64_t reste = std::clamp<std::int64_t>(alloue - std::min(ligne.stockVendu, alloue), 0, alloue);
            count = catalogueUnitsFor(static_cast<double>(reste), ligne.quantite);
        }
        // The scarcest line decides: lines allowing 3 and 6 menus give 3.
        result = result ? std::min(*result, count) : count;
    }
    return result;
}

Subscription IsarCatalogueOperations::watchFormuleFamilles(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FormuleFamilleKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::FormuleFamille> IsarCatalogueOperations::getFormuleFamilles() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFormuleFamilles();
    return family::list<FormuleFamilleKind>(s);
}

void IsarCatalogueOperations::addFormuleFamille(const catalogue::FormuleFamille& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFormuleFamille(f);
    // Names the event type explicitly instead of leaving it to the template's default, as the
    // categories of set menus also do.
    family::add<FormuleFamilleKind>(s, f, SyncEvent::kCreate);
}

void IsarCatalogueOperations::updateFormuleFamille(const catalogue::FormuleFamille& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFormuleFamille(f);
    // The update passes the same event type as the add, so the events of this collection do not
    // tell the two apart.
    family::update<FormuleFamilleKind>(s, f, SyncEvent::kCreate);
}

void IsarCatalogueOperations::deleteFormuleFamille(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFormuleFamille(id);
    // Only the link between menu and family goes; the family record belongs to another collection.
    family::remove<FormuleFamilleKind>(s, id);
}

Subscription IsarCatalogueOperations::watchFormuleCategories(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FormuleCategorieKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::FormuleCategorie> IsarCatalogueOperations::getFormuleCategories() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFormuleCategories();
    return family::list<FormuleCategorieKind>(s);
}

void IsarCatalogueOperations::addFormuleCategorie(const catalogue::FormuleCategorie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFormuleCategorie(c);
    // Records the same event type as the set menu families, so a change to one pair of methods
    // should be weighed for the other.
    family::add<FormuleCategorieKind>(s, c, SyncEvent::kCreate);
}

void IsarCatalogueOperations::updateFormuleCategorie(const catalogue::FormuleCategorie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFormuleCategorie(c);
    // As in updateFormuleFamille, the event of an update has the same type as that of an add.
    family::update<FormuleCategorieKind>(s, c, SyncEvent::kCreate);
}

void IsarCatalogueOperations::deleteFormuleCategorie(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFormuleCategorie(id);
    family::remove<FormuleCategorieKind>(s, id);
}

// --- promotions ----------------------------------------------------------------------------

Subscription IsarCatalogueOperations::watchPromotions(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<PromotionKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::Promotion> IsarCatalogueOperations::getPromotions() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPromotions();
    // Takes the order from the kind, latest start date first, which differs from the order of
    // getPromotionsActives.
    return family::list<PromotionKind>(s);
}

std::int64_t IsarCatalogueOperations::countPromotions() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getPromotions().size());
    return family::count<PromotionKind>(s);
}

std::vector<catalogue::Promotion> IsarCatalogueOperations::getPromotionsActives() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPromotionsActives();
    // Read once so that the start and the end of a promotion are compared with the same instant.
    const DateTime now = DateTime::now();
    return family::list<PromotionKind>(
        s, PromotionIsar::actifEqualTo() && PromotionIsar::dateDebutLessThan(now) && PromotionIsar::dateFinGreaterThan(now),
        // Storage order, said rather than left to the query plan: the counter
        // keeps the first of two equally good promotions.
        std::vector<store::Sort>{store::Sort::asc("id")});
}

std::optional<catalogue::Promotion> IsarCatalogueOperations::getPromotionById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPromotionById(id);
    return family::byId<PromotionKind>(s, id);
}

// Serves new and existing promotions alike, since the update by identifier adds the row when it is
// missing. The promotion is returned exactly as it was passed in.
catalogue::Promotion IsarCatalogueOperations::savePromotion(const catalogue::Promotion& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().savePromotion(p);
    family::update<PromotionKind>(s, p);
    return p;
}

void IsarCatalogueOperations::deletePromotion(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePromotion(id);
    // Removed at once, so the promotion is gone from both the full list and the active one.
    family::remove<PromotionKind>(s, id);
}

// --- price groups ------------------------------------------------------------------------------

Subscription IsarCatalogueOperations::watchGroupesPrix(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<GroupePrixKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::GroupePrix> IsarCatalogueOperations::getGroupesPrix() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getGroupesPrix();
    // The list comes back sorted by ordre, through the kind; the repository branch returns
    // whatever order the repository gives.
    return family::list<GroupePrixKind>(s);
}

std::int64_t IsarCatalogueOperations::countGroupesPrix() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getGroupesPrix().size());
    return family::count<GroupePrixKind>(s);
}

void IsarCatalogueOperations::addGroupePrix(const catalogue::GroupePrix& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addGroupePrix(g);
    family::add<GroupePrixKind>(s, g);
}

void IsarCatalogueOperations::updateGroupePrix(const catalogue::GroupePrix& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateGroupePrix(g);
    family::update<GroupePrixKind>(s, g);
}

void IsarCatalogueOperations::deleteGroupePrix(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteGroupePrix(id);
    // Deletes the group alone. The method does not touch the article prices, which are separate
    // records with their own deletes.
    family::remove<GroupePrixKind>(s, id);
}

Subscription IsarCatalogueOperations::watchArticleGroupesPrix(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ArticleGroupePrixKind>(service(), std::move(fn), std::move(d));
}

std::vector<catalogue::ArticleGroupePrix> IsarCatalogueOperations::getArticleGroupesPrix() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleGroupesPrix();
    return family::list<ArticleGroupePrixKind>(s);
}

std::int64_t IsarCatalogueOperations::countArticleGroupesPrix() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getArticleGroupesPrix().size());
    return family::count<ArticleGroupePrixKind>(s);
}

std::vector<catalogue::ArticleGroupePrix> IsarCatalogueOperations::getArticleGroupesPrixByArticle(
    const std::string& articleId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleGroupesPrixByArticle(articleId);
    // Only the prices of this article are read, each one belonging to a price group.
    return family::list<ArticleGroupePrixKind>(s, ArticleGroupePrixIsar::articleIdEqualTo(articleId));
}

std::optional<catalogue::ArticleGroupePrix> IsarCatalogueOperations::getArticleGroupePrixById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The repository branch compares ids one by one over the full list of prices and returns a
        // copy of the first match.
        for (auto& p : s.repository().getArticleGroupesPrix())
            if (p.id == id) return p;
        return std::nullopt;
    }
    return family::byId<ArticleGroupePrixKind>(s, id);
}

void IsarCatalogueOperations::addArticleGroupePrix(const catalogue::ArticleGroupePrix& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addArticleGroupePrix(p);
    // Intended for a price known to be new; when it may exist already, upsertArticleGroupePrix
    // decides by identifier.
    family::add<ArticleGroupePrixKind>(s, p);
}

void IsarCatalogueOperations::updateArticleGroupePrix(const catalogue::ArticleGroupePrix& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateArticleGroupePrix(p);
    // The same call as in the upsert below, so on the local side the two methods behave alike;
    // they differ only in the repository method they use.
    family::update<ArticleGroupePrixKind>(s, p);
}

// The update by identifier already adds a missing price, deciding in its
// own transaction, so two saves of one price never both insert.
void IsarCatalogueOperations::upsertArticleGroupePrix(const catalogue::ArticleGroupePrix& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().upsertArticleGroupePrix(p);
    family::update<ArticleGroupePrixKind>(s, p);
}

void IsarCatalogueOperations::deleteArticleGroupePrix(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteArticleGroupePrix(id);
    // A hard removal that leaves no mark, so a later upsert with the same id adds the price as a
    // new row.
    family::remove<ArticleGroupePrixKind>(s, id);
}

}  // namespace tavrin
