/*
 * Keeps the stock side of the application: warehouses, locations, stock rows, per-warehouse
 * prices, movements, vouchers and requisitions. Where the machine holds no database, reads and
 * writes of these records go to the repository, whose full list is filtered here when a narrower
 * answer is wanted; otherwise they go through the family helpers, steered by the Kind types below.
 * A local change of a stock row also moves the figure of the article or variant that owns it,
 * within the same transaction. Transfers leave that figure alone, since both rows have one owner,
 * and a one-time step brings older figures into line with their rows. Several operations call one
 * another inside an open transaction, so their order and nesting matter.
 */
#include "core/database/isar_database_service_stocks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_family.h"
#include "core/database/stock_figure_events.h"
#include "core/services/mongo_sync_stock_figures.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/bon_stock_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/repository/data_repository_interface.h"
#include "platform/ids.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

// Warehouses, locations and stock rows stay stored after a delete, marked,
// until the cloud has the deletion.
template <class R, class W, std::string_view const& Name, std::string_view const& LogName>
struct StocksFlaggedKind {
    using Record = R;
    using Row = W;
    static constexpr std::string_view collection = Name;
    // The name for the deletion log is a parameter of its own because it can differ from the
    // collection's, as it does for the per-warehouse prices.
    static constexpr std::string_view deletionLog = LogName;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::soft;
    // Tells the helpers that rows of this kind carry the pending marks, such as deletePending, on
    // which a soft removal depends.
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// For records without pending marks: a delete takes the row out of the store instead of marking
// it. The warehouses, locations and stock rows must not use this kind, as their deletions have to
// stay visible until they are passed on.
template <class R, class W, std::string_view const& Name, std::string_view const& LogName>
struct StocksPlainKind {
    using Record = R;
    using Row = W;
    static constexpr std::string_view collection = Name;
    static constexpr std::string_view deletionLog = LogName;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    // The sort is chosen at compile time from what the row type declares: sortByDateDesc if it
    // exists, otherwise sortByDateCreationDesc, otherwise none. Renaming either helper in a row
    // type breaks no build; its lists just lose their order.
    static std::vector<store::Sort> order() {
        if constexpr (requires { W::sortByDateDesc(); })
            return {W::sortByDateDesc()};
        else if constexpr (requires { W::sortByDateCreationDesc(); })
            return {W::sortByDateCreationDesc()};
        else
            return {};
    }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Arguments of the kind templates. A string_view cannot be a template argument by value, so the
// templates take references, and these need named objects with static storage such as the ones
// below; a literal in their place would not compile.
constexpr std::string_view kStocksNoLog = "";
constexpr std::string_view kStocksEntrepots = "entrepots";
constexpr std::string_view kStocksEmplacements = "emplacements";
constexpr std::string_view kStocksStockEmplacements = "stock_emplacements";
constexpr std::string_view kStocksArticleEntrepots = "article_entrepots";
// The deletion log spells this collection in another way than the collection itself, so the two
// names cannot share one constant as those of the warehouses do.
constexpr std::string_view kStocksArticleEntrepotsLog = "articleEntrepots";
constexpr std::string_view kStocksMouvements = "mouvements_stock";
constexpr std::string_view kStocksBons = "bons_stock";
constexpr std::string_view kStocksExpressionsBesoin = "expressions_besoin";

using EntrepotKind = StocksFlaggedKind<stocks::Entrepot, EntrepotIsar, kStocksEntrepots, kStocksEntrepots>;
using EmplacementKind =
    StocksFlaggedKind<stocks::Emplacement, EmplacementIsar, kStocksEmplacements, kStocksEmplacements>;
using StockEmplacementKind =
    StocksFlaggedKind<stocks::StockEmplacement, StockEmplacementIsar, kStocksStockEmplacements, kStocksNoLog>;
using ArticleEntrepotKind = StocksPlainKind<stocks::ArticleEntrepot, ArticleEntrepotIsar, kStocksArticleEntrepots,
                                            kStocksArticleEntrepotsLog>;
using MouvementStockKind = StocksPlainKind<stocks::MouvementStock, MouvementStockIsar, kStocksMouvements, kStocksNoLog>;
using BonStockKind = StocksPlainKind<stocks::BonStock, BonStockIsar, kStocksBons, kStocksNoLog>;
using ExpressionBesoinKind = StocksPlainKind<expression_besoin::ExpressionBesoin, ExpressionBesoinIsar,
                                             kStocksExpressionsBesoin, kStocksNoLog>;

// A user's row, written only for its working location.
struct StocksUserRowKind {
    using Record = users::User;
    using Row = UserIsar;
    static constexpr std::string_view collection = "users";
    // Asks for no sync event with this write. The kind names no deletion log, as nothing here
    // removes a user through it.
    static constexpr family::WritePath writePath = family::WritePath::noEvent;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// A stock row written here is a local change the cloud must receive; the
// put step clears the mark again for a pulled copy. The row keeps the
// record's own dates.
void stocksPutStockRow(IsarDatabaseService& s, StockEmplacementIsar& row) {
    row.syncPending = true;
    family::putRow<StockEmplacementKind>(s, row, family::RowMark::asConverted);
}

// Takes the list by value, so that a result just fetched is moved in and not copied. What remains
// keeps its order.
template <class T, class Pred>
std::vector<T> stocksKeep(std::vector<T> all, Pred pred) {
    std::erase_if(all, [&](const T& x) { return !pred(x); });
    return all;
}

// For records picked out of a list fetched in full. The match is returned as a copy, since the
// list is often a temporary that is gone once the call ends.
template <class T>
std::optional<T> stocksFindById(const std::vector<T>& all, const std::string& id) {
    for (const auto& x : all)
        if (x.id == id) return x;
    return std::nullopt;
}

}  // namespace

// The class is a base of IsarDatabaseService and the cast is not checked at run time: the
// operations may only be called on an object that really is the service.
IsarDatabaseService& IsarStocksOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- warehouses --------------------------------------------------------------------

Subscription IsarStocksOperations::watchEntrepots(Watcher fn, std::shared_ptr<Dispatcher> d) {
    // Handed to the helper directly, without the test for a database that the reads and writes
    // make first.
    return family::watch<EntrepotKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::Entrepot> IsarStocksOperations::getEntrepots() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getEntrepots();
    return family::list<EntrepotKind>(s);
}

std::int64_t IsarStocksOperations::countEntrepots() {
    auto& s = service();
    // Without a database the whole list is fetched just to take its size; with one, the store does
    // the counting. The other counts here work the same way.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getEntrepots().size());
    return family::count<EntrepotKind>(s);
}

std::vector<stocks::Entrepot> IsarStocksOperations::getEntrepotsActifs() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getEntrepotsActifs();
    return family::list<EntrepotKind>(s, EntrepotIsar::actifEqualTo(true));
}

void IsarStocksOperations::addEntrepot(const stocks::Entrepot& e, bool fromSync) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addEntrepot(e);
    // A copy stored for the sync is a pulled copy in every respect.
    std::optional<IsarDatabaseService::OriginScope> pulled;
    // Held in an optional of the function so that the scope, when one is needed, lasts until the
    // return and covers the whole write. Inside it isCloudPull() is true, which is what skips the
    // default location further down.
    if (fromSync && !s.isCloudPull()) pulled.emplace(s, WriteOrigin::cloudPull);

    stocks::Entrepot record = e;
    // Only a missing time is filled in: a copy from elsewhere keeps the one it was stamped with.
    if (!record.updatedAt) record.updatedAt = MongoSyncService::now();
    // The warehouse and its default location are stored in the body of one write, so neither can
    // be kept without the other. The payload describes the warehouse alone.
    s.writeWithSyncEvent(
        EntrepotKind::collection, record.id, SyncEvent::kInsert,
        [&] {
            auto row = EntrepotIsar::fromDomain(record);
            family::putRow<EntrepotKind>(s, row);
            // The default location is this machine's doing: a pulled
            // warehouse brings its own locations.
            if (s.isCloudPull() || hasOtherDefaultEmplacement(record.id, {})) return;
            // Computed from the warehouse's id and not drawn at random; it serves as the
            // location's code too.
            const std::string locId = stocks::Emplacement::defaultIdFor(record.id);
            auto loc = EmplacementIsar::fromDomain(stocks::Emplacement{
                .id = locId,
                .entrepotId = record.id,
                .code = locId,
                .nom = "EMP 1",
                .isDefault = true,
                .actif = true,
                .createdAt = DateTime::now(),
                .updatedAt = MongoSyncService::now(),
            });
            family::putRow<EmplacementKind>(s, loc, family::RowMark::asConverted);
        },
        record.toJson());
}

void IsarStocksOperations::updateEntrepot(const stocks::Entrepot& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateEntrepot(e);
    // A pulled copy keeps its own time, a local edit gets the present one. It is stamped before
    // the lookup, so the row, the payload and the add taken for an unknown warehouse all carry the
    // same time.
    const auto copy = s.isCloudPull() ? e : e.copyWith({.updatedAt = MongoSyncService::now()});
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto found = family::storedRow<EntrepotKind>(db, copy.id);
        // Nothing is stored under this id, so the update becomes an add, with the default location
        // that a new warehouse brings. It runs inside the transaction already open, so the lookup
        // still holds when the row is written.
        if (!found) return addEntrepot(copy);
        auto row = EntrepotIsar::fromDomain(copy);
        // A row converted from the record does not have the store's own row id; taking it over
        // from the stored row makes the put replace that one.
        row.id = found->id;
        family::write<EntrepotKind>(s, copy.id, SyncEvent::kUpdate, [&] { family::putRow<EntrepotKind>(s, row); },
                                    copy.toJson());
    });
}

void IsarStocksOperations::deleteEntrepot(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteEntrepot(id);
    family::remove<EntrepotKind>(s, id);
}

// --- locations ------------------------------------------------------------------------

Subscription IsarStocksOperations::watchEmplacements(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<EmplacementKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::Emplacement> IsarStocksOperations::getEmplacements() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getEmplacements();
    return family::list<EmplacementKind>(s);
}

std::int64_t IsarStocksOperations::countEmplacements() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getEmplacements().size());
    return family::count<EmplacementKind>(s);
}

std::vector<stocks::Emplacement> IsarStocksOperations::getEmplacementsByEntrepot(const std::string& entrepotId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getEmplacementsByEntrepot(entrepotId);
    return family::list<EmplacementKind>(s, EmplacementIsar::entrepotIdEqualTo(entrepotId));
}

// A location deleted here no longer counts as the warehouse's default.
bool IsarStocksOperations::hasOtherDefaultEmplacement(const std::string& entrepotId, const std::string& exceptId) {
    auto q = service().isar().collection<EmplacementIsar>().query();
    // exceptId leaves out the location being saved, so that saving the present default again does
    // not clash with itself. With L1 as the only default of a warehouse, the answer is false for
    // exceptId L1 and true for exceptId L2.
    q.where(EmplacementIsar::entrepotIdEqualTo(entrepotId) && EmplacementIsar::isDefaultEqualTo(true) &&
            EmplacementIsar::deletePendingEqualTo(false) &&
            store::Filter::notEqualTo("businessId", std::string(exceptId)));
    return q.count() > 0;
}

// Keeps a warehouse to one default location. A location that is not a default passes without a
// query. When L1 is already the default, a second default L2 throws if written on this machine,
// and gives false for any other origin, whereupon the caller skips the write. Callers ask inside
// their own transaction, so that no other default can slip in between the answer and the write.
bool IsarStocksOperations::admitDefaultEmplacement(const stocks::Emplacement& e) {
    if (!e.isDefault || !hasOtherDefaultEmplacement(e.entrepotId, e.id)) return true;
    // Another machine's or the cloud's copy must not fail their whole
    // exchange: it is left out.
    if (service().currentOrigin() == WriteOrigin::local) throw std::runtime_error(kSecondDefaultEmplacementMessage);
    return false;
}

void IsarStocksOperations::addEmplacement(const stocks::Emplacement& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addEmplacement(e);
    stocks::Emplacement record = e;
    if (!record.updatedAt) record.updatedAt = MongoSyncService::now();
    s.isar().writeTxn([&] {
        // A refused copy ends the transaction with nothing written and no error; the caller is not
        // told.
        if (!admitDefaultEmplacement(record)) return;
        family::add<EmplacementKind>(s, record);
    });
}

void IsarStocksOperations::updateEmplacement(const stocks::Emplacement& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateEmplacement(e);
    const auto copy = s.isCloudPull() ? e : e.copyWith(MongoSyncService::now());
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto found = family::storedRow<EmplacementKind>(db, copy.id);
        // The add makes the check for a second default itself, which is why this branch may come
        // before the check below.
        if (!found) return addEmplacement(copy);
        if (!admitDefaultEmplacement(copy)) return;
        auto row = EmplacementIsar::fromDomain(copy);
        row.id = found->id;
        family::write<EmplacementKind>(s, copy.id, SyncEvent::kUpdate, [&] { family::putRow<EmplacementKind>(s, row); },
                                       copy.toJson());
    });
}

void IsarStocksOperations::deleteEmplacement(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteEmplacement(id);
    family::remove<EmplacementKind>(s, id);
}

// --- stock rows -------------------------------------------------------------------------

Subscription IsarStocksOperations::watchStocksEmplacement(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<StockEmplacementKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getAllStocksEmplacement() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getStocksEmplacement();
    return family::list<StockEmplacementKind>(s);
}

std::int64_t IsarStocksOperations::countStocksEmplacement() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllStocksEmplacement().size());
    return family::count<StockEmplacementKind>(s);
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getStocksEmplacementByEntrepot(
    const std::string& entrepotId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getStocksEmplacementByEntrepot(entrepotId);
    // A stock row names its location but not its warehouse, so the warehouse's locations are read
    // first and their ids become the filter.
    std::vector<store::FilterValue> ids;
    for (const auto& e : getEmplacementsByEntrepot(entrepotId)) ids.emplace_back(e.id);
    // A warehouse without locations can have no stock rows, and the query is spared an empty set
    // of values.
    if (ids.empty()) return {};
    return family::list<StockEmplacementKind>(s, store::Filter::anyOf("emplacementId", std::move(ids)));
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getStocksEmplacementByArticle(const std::string& articleId) {
    auto& s = service();
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getStocksEmplacement(),
                          [&](const stocks::StockEmplacement& x) { return x.articleId == articleId; });
    return family::list<StockEmplacementKind>(s, StockEmplacementIsar::articleIdEqualTo(articleId));
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getStocksEmplacementByArticles(
    const std::vector<std::string>& articleIds) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // With no ids asked for, the set is empty and no row passes, the same answer as the early
        // return on the local path. An id given twice counts once.
        const std::set<std::string> wanted(articleIds.begin(), articleIds.end());
        return stocksKeep(s.repository().getStocksEmplacement(),
                          [&](const stocks::StockEmplacement& x) { return wanted.count(x.articleId) > 0; });
    }
    if (articleIds.empty()) return {};
    std::vector<store::FilterValue> ids(articleIds.begin(), articleIds.end());
    return family::list<StockEmplacementKind>(s, store::Filter::anyOf("articleId", std::move(ids)));
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getStocksEmplacementByVariante(
    const std::string& varianteId) {
    auto& s = service();
    // A row without a variant holds an empty optional, which is not equal to a string, so the
    // comparison drops the article's own rows.
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getStocksEmplacement(),
                          [&](const stocks::StockEmplacement& x) { return x.varianteId == varianteId; });
    return family::list<StockEmplacementKind>(s, StockEmplacementIsar::varianteIdEqualTo(varianteId));
}

std::vector<stocks::StockEmplacement> IsarStocksOperations::getStocksEmplacementByEmplacement(
    const std::string& emplacementId) {
    auto& s = service();
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getStocksEmplacement(),
                          [&](const stocks::StockEmplacement& x) { return x.emplacementId == emplacementId; });
    return family::list<StockEmplacementKind>(s, StockEmplacementIsar::emplacementIdEqualTo(emplacementId));
}

std::optional<stocks::StockEmplacement> IsarStocksOperations::getStockEmplacementByArticleAndEmplacement(
    const std::string& articleId, const std::string& emplacementId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getStockEmplacementByArticleAndEmplacement(articleId, emplacementId);
    // The id of a stock row is built from its article and its location, so the pair is found by id
    // without a filter on two columns. Rows of the article's variants have ids built from the
    // variant and are not found this way.
    return family::byId<StockEmplacementKind>(s, stocks::StockEmplacement::buildId(articleId, emplacementId));
}

std::optional<stocks::StockEmplacement> IsarStocksOperations::getStockEmplacementByVarianteAndEmplacement(
    const std::string& varianteId, const std::string& emplacementId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getStockEmplacementByVarianteAndEmplacement(varianteId, emplacementId);
    return family::byId<StockEmplacementKind>(s, stocks::StockEmplacement::buildVarianteId(varianteId, emplacementId));
}

void IsarStocksOperations::addStockEmplacement(const stocks::StockEmplacement& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveStockEmplacement(r);
    try {
        s.isar().writeTxn([&] {
            // Read before the write, because the owner's figure has to move by the change and not
            // by the new quantity. Storing 10 over a row of 4 moves it by 6; where no row stood,
            // by 10.
            auto found = family::storedRow<StockEmplacementKind>(s.isar(), r.id);
            // A row marked deleted counts as 0 here: its quantity left the figure when it was
            // deleted, so bringing the row back adds the whole new quantity.
            const double avant = found && !found->deletePending ? found->quantite : 0;
            auto row = StockEmplacementIsar::fromDomain(r);
            family::write<StockEmplacementKind>(s, r.id, SyncEvent::kInsert, [&] { stocksPutStockRow(s, row); },
                                                r.toJson());
            suivreFigureDuStock(r.articleId, r.varianteId, r.quantite - avant);
        });
    } catch (const std::exception& e) {
        // Logged with the row's id and then passed on unchanged, so the caller still learns that
        // nothing was stored.
        log::error("[addStockEmplacement] Error for " + r.id + ": " + e.what());
        throw;
    }
    log::info("[addStockEmplacement] Inserted " + r.id);
}

void IsarStocksOperations::updateStockEmplacement(const stocks::StockEmplacement& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveStockEmplacement(r);
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto found = family::storedRow<StockEmplacementKind>(db, r.id);
        auto row = StockEmplacementIsar::fromDomain(r);
        // Without the stored row's own id the put would not be aimed at the row already there.
        if (found) row.id = found->id;
        // The kind of event follows whether any row is stored under the id, one marked deleted
        // included.
        family::write<StockEmplacementKind>(s, r.id, found ? SyncEvent::kUpdate : SyncEvent::kInsert,
                                            [&] { stocksPutStockRow(s, row); }, r.toJson());
        // Passes the former quantity along with the new one; the event's payload holds only the
        // new one. A row that was not there before has no former quantity to pass.
        if (found) recordStockFigureSet(s, StockEmplacementKind::collection, r.id, "quantite", found->quantite, r.quantite);
        const double avant = found && !found->deletePending ? found->quantite : 0;
        suivreFigureDuStock(r.articleId, r.varianteId, r.quantite - avant);
    });
}

void IsarStocksOperations::deleteStockEmplacementById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteStockEmplacement(id);
    s.isar().writeTxn([&] {
        // Has to be read before the removal, which sets the deletion mark: read afterwards, the
        // row would look deleted already and its quantity would never leave the figure. Deleting a
        // row of 7 moves the figure by -7, and deleting it a second time moves nothing.
        const auto found = family::storedRow<StockEmplacementKind>(s.isar(), id);
        family::remove<StockEmplacementKind>(s, id);
        // What the row held leaves its article's (or variant's) figure with it.
        if (found && !found->deletePending) {
            const auto r = found->toDomain();
            suivreFigureDuStock(r.articleId, r.varianteId, -r.quantite);
        }
    });
}

void IsarStocksOperations::updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                                     double quantite) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateStockForEmplacement(articleId, emplacementId, quantite);
    // quantite is a change and not a new level: -2 takes two away from what the row holds.
    applyStockDelta(stocks::StockEmplacement::buildId(articleId, emplacementId), articleId, std::nullopt,
                    emplacementId, quantite);
}

void IsarStocksOperations::updateStockForEmplacementVariante(const std::string& varianteId,
                                                             const std::string& emplacementId, double quantite) {
    auto& s = service();
    if (!s.hasDatabase())
        return s.repository().updateStockForEmplacementVariante(varianteId, emplacementId, quantite);
    // The article's id is left empty; applyStockDelta looks it up from the variant if it has to
    // create the row.
    applyStockDelta(stocks::StockEmplacement::buildVarianteId(varianteId, emplacementId), {}, varianteId,
                    emplacementId, quantite);
}

// The row is read and written in one transaction, so concurrent deltas all
// count; a missing row starts at the delta rather than losing it.
void IsarStocksOperations::applyStockDelta(const std::string& rowId, const std::string& articleId,
                                           const std::optional<std::string>& varianteId,
                                           const std::string& emplacementId, double quantite, bool suivreFigure) {
    auto& s = service();
    // With suivreFigure set, the function opens a transaction and calls itself once with the flag
    // off to write the row, then moves the figure. A caller that passes false, as a transfer does,
    // changes the row alone and is responsible for the figure itself.
    if (suivreFigure) {
        // The row and its owner's figure move together, in one transaction.
        s.isar().writeTxn([&] {
            applyStockDelta(rowId, articleId, varianteId, emplacementId, quantite, false);
            // The change goes to one owner, the variant if there is one and the article otherwise.
            // Moving both would count a variant's stock in the article's own figure as well.
            if (varianteId && !varianteId->empty())
                suivreFigureDuStock({}, varianteId, quantite);
            else
                suivreFigureDuStock(articleId, std::nullopt, quantite);
        });
        return;
    }
    // One reading of the clock serves the payload, the stored row and the creation time of a new
    // row, so they agree exactly.
    const DateTime t = MongoSyncService::now();
    // The payload carries the increment and not the resulting quantity, so changes from several
    // machines add up in whatever order they arrive: +3 and -1 on 10 give 12 either way. Sending
    // the result instead would let the later one erase the earlier.
    const Json payload = {
        {"eventId", uuidV4()},
        {"inc", {{"quantite", quantite}}},
        {"set", {{"updatedAt", t.toIso8601String()}}},
    };
    s.writeWithSyncEvent(
        StockEmplacementKind::collection, rowId, SyncEvent::kDelta,
        [&] {
            store::Store& db = s.isar();
            StockEmplacementIsar row;
            if (auto found = family::storedRow<StockEmplacementKind>(db, rowId)) {
                row = std::move(*found);
                // No lower bound is applied: taking 5 from a row of 2 leaves -3 and does not fail.
                // Code that reads quantities has to expect negative ones.
                row.quantite += quantite;
                row.updatedAt = t;
            } else {
                std::string owner = articleId;
                // Callers that know only the variant pass an empty article id, so the new row
                // takes its article from the stored variant. If the variant is not stored, the id
                // that was passed in stays.
                if (varianteId) {
                    auto variante = db.collection<ArticleVarianteIsar>()
                                        .query()
                                        .where(ArticleVarianteIsar::businessIdEqualTo(*varianteId))
                                        .findFirst();
                    if (variante) owner = variante->articleId;
                }
                row = StockEmplacementIsar::fromDomain(stocks::StockEmplacement{
                    .id = rowId,
                    .articleId = owner,
                    .varianteId = varianteId,
                    .emplacementId = emplacementId,
                    .quantite = quantite,
                    .createdAt = t,
                    .updatedAt = t,
                });
            }
            stocksPutStockRow(s, row);
        },
        payload);
}

void IsarStocksOperations::transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().transferStockEmplacements(moves);
    // Two passes. The first resolves and checks all the moves without writing, the second writes.
    // A refusal therefore comes before any row has changed, even when it concerns the last move of
    // the list.
    s.runBatchedSyncEvents([&] {
        store::Store& db = s.isar();
        // What each source holds once the moves before it are taken out, so
        // that two moves from one row never take its quantity twice.
        std::map<std::string, std::pair<stocks::StockEmplacement, double>> sources;
        // Filled in step with moves: quantites[i] is the amount settled for moves[i], which the
        // second pass uses as it is. A move that adds no entry here would shift the amounts of
        // those after it.
        std::vector<double> quantites;
        for (const auto& m : moves) {
            auto it = sources.find(m.sourceId);
            // Each source is read once, at the first move that names it. The entry pairs the
            // record as it stood with the quantity still to be given out.
            if (it == sources.end()) {
                auto row = family::storedRow<StockEmplacementKind>(db, m.sourceId);
                // A source that is missing or marked deleted is refused with no remaining
                // quantity, unlike one that merely holds too little, for which the refusal says
                // how much is left.
                if (!row || row->deletePending) throw stocks::TransfertStockRefuse(m.sourceId, std::nullopt, 0);
                auto record = row->toDomain();
                const double q = record.quantite;
                it = sources.emplace(m.sourceId, std::pair{std::move(record), q}).first;
            }
            // A reference into the map, so the subtraction below is seen by the next move from the
            // same source. From a row of 10, a move of 6 followed by a whole-row move takes 6 and
            // then 4; a move of 6 followed by one of 5 is refused, as only 4 remain.
            double& reste = it->second.second;
            // A whole-row move carries the row as it stands, a row of 0 (a
            // sold-out article) or below 0 included; a counted move needs
            // that much on the row.
            const double q = m.quantite.value_or(reste);
            // The margin absorbs the rounding of doubles. Taking 0.1 from 0.3 leaves
            // 0.19999999999999998, and a following move of 0.2 would be refused without it. A
            // counted move of 0 or less is refused outright, while a whole-row move skips this
            // test.
            if (m.quantite && (q <= 0 || q > reste + 1e-9)) throw stocks::TransfertStockRefuse(m.sourceId, reste, q);
            reste -= q;
            quantites.push_back(q);
        }
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const auto& m = moves[i];
            // The record as it was read in the first pass. Its ids and its threshold still hold
            // here, but its quantity may have been overtaken by earlier moves; the amount comes
            // from quantites.
            const auto& source = sources.at(m.sourceId).first;
            const double q = quantites[i];
            const bool variante = source.varianteId && !source.varianteId->empty();
            // The destination row has to belong to the same owner as the source, so its id is
            // built by the rule that applies to that owner, from the variant or from the article.
            const std::string destId = variante ? stocks::StockEmplacement::buildVarianteId(*source.varianteId,
                                                                                           m.emplacementDestinationId)
                                                : stocks::StockEmplacement::buildId(source.articleId,
                                                                                    m.emplacementDestinationId);
            if (destId == source.id) continue;
            // Between two rows of one owner: its figure stays as it is.
            applyStockDelta(source.id, source.articleId, source.varianteId, source.emplacementId, -q, false);
            auto dest = family::storedRow<StockEmplacementKind>(db, destId);
            // A destination without a live row is first stored at 0 with the source's alert
            // threshold, because a row created by applyStockDelta has none. Going from nothing to
            // 0 does not move the owner's figure. A destination already in use keeps its own
            // threshold.
            if ((!dest || dest->deletePending) && m.reprendreSeuil && source.seuilAlerte) {
                const DateTime t = MongoSyncService::now();
                updateStockEmplacement(stocks::StockEmplacement{.id = destId,
                                                                .articleId = source.articleId,
                                                                .varianteId = source.varianteId,
                                                                .emplacementId = m.emplacementDestinationId,
                                                                .quantite = 0,
                                                                .seuilAlerte = source.seuilAlerte,
                                                                .createdAt = t,
                                                                .updatedAt = t});
            }
            applyStockDelta(destId, source.articleId, source.varianteId, m.emplacementDestinationId, q, false);
        }
        for (const auto& [id, entry] : sources) {
            const bool supprimer = std::any_of(moves.begin(), moves.end(), [&, id = id](const auto& m) {
                return m.sourceId == id && m.supprimerSourceVide;
            });
            if (supprimer && std::abs(entry.second) < 1e-9) family::remove<StockEmplacementKind>(s, id);
        }
    });
}

// --- per-warehouse prices -------------------------------------------------------------------

Subscription IsarStocksOperations::watchArticleEntrepots(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ArticleEntrepotKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::ArticleEntrepot> IsarStocksOperations::getArticleEntrepots() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getArticleEntrepots();
    return family::list<ArticleEntrepotKind>(s);
}

std::optional<stocks::ArticleEntrepot> IsarStocksOperations::getArticleEntrepotById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) {
        for (auto& p : s.repository().getArticleEntrepots())
            if (p.id == id) return p;
        return std::nullopt;
    }
    return family::byId<ArticleEntrepotKind>(s, id);
}

std::int64_t IsarStocksOperations::countArticleEntrepots() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getArticleEntrepots().size());
    return family::count<ArticleEntrepotKind>(s);
}

// One write through the identifier's index, whether the prices were stored or not.
void IsarStocksOperations::saveArticleEntrepot(const stocks::ArticleEntrepot& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveArticleEntrepot(a);
    family::update<ArticleEntrepotKind>(s, a, SyncEvent::kUpdate);
}

void IsarStocksOperations::deleteArticleEntrepot(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteArticleEntrepot(id);
    family::remove<ArticleEntrepotKind>(s, id);
}

// --- movements -------------------------------------------------------------------------------

Subscription IsarStocksOperations::watchMouvementsStock(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<MouvementStockKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getMouvementsStock() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getMouvementsStock();
    return family::list<MouvementStockKind>(s);
}

std::int64_t IsarStocksOperations::countMouvementsStock() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getMouvementsStock().size());
    return family::count<MouvementStockKind>(s);
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getMouvementsStockByType(stocks::TypeMouvement type) {
    auto& s = service();
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getMouvementsStock(),
                          [&](const stocks::MouvementStock& m) { return m.type == type; });
    return family::list<MouvementStockKind>(s, MouvementStockIsar::typeEqualTo(type));
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getEntreesStockFournisseur(const std::string& fournisseurCode) {
    auto& s = service();
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getMouvementsStock(), [&](const stocks::MouvementStock& m) {
            // The supplier's code alone is not enough: movements of other types can carry one too,
            // so the type is tested on this path and on the local one.
            return m.type == stocks::TypeMouvement::entree && m.fournisseurCode == fournisseurCode;
        });
    // The supplier-code index alone: a code's rows are few, while the type
    // index would walk a third of the movements.
    return stocksKeep(family::list<MouvementStockKind>(s, MouvementStockIsar::fournisseurCodeEqualTo(fournisseurCode)),
                      [](const stocks::MouvementStock& m) { return m.type == stocks::TypeMouvement::entree; });
}

std::optional<stocks::MouvementStock> IsarStocksOperations::getMouvementStockById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return stocksFindById(s.repository().getMouvementsStock(), id);
    return family::byId<MouvementStockKind>(s, id);
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getMouvementsStockForArticle(const std::string& articleId) {
    auto& s = service();
    // The exact test, used with and without a database. It is true as soon as one line names the
    // article, so a movement with the article on several lines is returned once.
    const auto holds = [&](const stocks::MouvementStock& m) {
        return std::any_of(m.lignes.begin(), m.lignes.end(),
                           [&](const stocks::LigneMouvement& l) { return l.articleId == articleId; });
    };
    if (!s.hasDatabase()) return stocksKeep(s.repository().getMouvementsStock(), holds);
    // The id as the lines' JSON text writes it (quotes and escapes included).
    const std::string needle = json::dumpCompact(Json(articleId));
    // The text search only narrows the candidates: the same quoted text could stand in another
    // field of a line, so the parsed lines decide. The quotes in the needle already keep art-1
    // from matching art-10.
    return stocksKeep(family::list<MouvementStockKind>(s, store::Filter::contains("lignesJson", needle, true)), holds);
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getMouvementsStockByTypeAndStatut(
    stocks::TypeMouvement type, std::optional<stocks::StatutDemande> statut) {
    auto& s = service();
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getMouvementsStock(), [&](const stocks::MouvementStock& m) {
            return m.type == type && (!statut || m.statut == *statut);
        });
    auto where = MouvementStockIsar::typeEqualTo(type);
    // No status given means any status, so the filter is added only when there is one.
    if (statut) where = where && store::Filter::equalTo("statut", *statut);
    return family::list<MouvementStockKind>(s, where);
}

std::int64_t IsarStocksOperations::countMouvementsStockByTypeAndStatut(stocks::TypeMouvement type,
                                                                       std::optional<stocks::StatutDemande> statut) {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getMouvementsStockByTypeAndStatut(type, statut).size());
    // The same conditions as in getMouvementsStockByTypeAndStatut. The two have to be changed
    // together, or a count would no longer match its list.
    auto where = MouvementStockIsar::typeEqualTo(type);
    if (statut) where = where && store::Filter::equalTo("statut", *statut);
    return family::count<MouvementStockKind>(s, where);
}

std::vector<stocks::MouvementStock> IsarStocksOperations::getMouvementsStockBetween(const DateTime& debut,
                                                                                    const DateTime& fin) {
    auto& s = service();
    // Both bounds are excluded, here by the strict comparisons and below by the two false
    // arguments: a movement dated exactly debut or fin is left out.
    if (!s.hasDatabase())
        return stocksKeep(s.repository().getMouvementsStock(),
                          [&](const stocks::MouvementStock& m) { return m.date > debut && m.date < fin; });
    // Equal or reversed bounds have no date strictly between them, so the answer is empty without
    // a query.
    if (!(debut < fin)) return {};
    return family::list<MouvementStockKind>(s, store::Filter::between("date", debut, fin, false, false));
}

void IsarStocksOperations::addMouvementStock(const stocks::MouvementStock& m) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addMouvementStock(m);
    // Stores the movement alone. The quantities on its lines are not applied to stock rows here;
    // that takes separate calls such as updateStockForEmplacement.
    family::add<MouvementStockKind>(s, m);
}

void IsarStocksOperations::updateMouvementStock(const stocks::MouvementStock& m) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateMouvementStock(m);
    family::update<MouvementStockKind>(s, m);
}

void IsarStocksOperations::deleteMouvementStock(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteMouvementStock(id);
    family::remove<MouvementStockKind>(s, id);
}

// --- vouchers -----------------------------------------------------------------------------------

Subscription IsarStocksOperations::watchBonsStock(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<BonStockKind>(service(), std::move(fn), std::move(d));
}

std::vector<stocks::BonStock> IsarStocksOperations::getBonsStock() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getBonsStock();
    return family::list<BonStockKind>(s);
}

std::int64_t IsarStocksOperations::countBonsStock() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getBonsStock().size());
    return family::count<BonStockKind>(s);
}

void IsarStocksOperations::addBonStock(const stocks::BonStock& b) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addBonStock(b);
    family::add<BonStockKind>(s, b);
}

void IsarStocksOperations::updateBonStock(const stocks::BonStock& b) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateBonStock(b);
    family::update<BonStockKind>(s, b);
}

void IsarStocksOperations::deleteBonStock(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteBonStock(id);
    family::remove<BonStockKind>(s, id);
}

// --- purchase requisitions --------------------------------------------------------------------------

Subscription IsarStocksOperations::watchExpressionsBesoins(Watcher fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ExpressionBesoinKind>(service(), std::move(fn), std::move(d));
}

std::vector<expression_besoin::ExpressionBesoin> IsarStocksOperations::getExpressionsBesoins() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getExpressionsBesoins();
    return family::list<ExpressionBesoinKind>(s);
}

std::int64_t IsarStocksOperations::countExpressionsBesoins() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getExpressionsBesoins().size());
    return family::count<ExpressionBesoinKind>(s);
}

std::optional<expression_besoin::ExpressionBesoin> IsarStocksOperations::getExpressionBesoinById(
    const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return stocksFindById(s.repository().getExpressionsBesoins(), id);
    return family::byId<ExpressionBesoinKind>(s, id);
}

void IsarStocksOperations::addExpressionBesoin(const expression_besoin::ExpressionBesoin& e) {
    auto& s = service();
    // The repository is given the same save call for a new requisition and for a changed one; only
    // the local path tells an add from an update.
    if (!s.hasDatabase()) return s.repository().saveExpressionBesoin(e);
    family::add<ExpressionBesoinKind>(s, e);
}

void IsarStocksOperations::updateExpressionBesoin(const expression_besoin::ExpressionBesoin& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveExpressionBesoin(e);
    family::update<ExpressionBesoinKind>(s, e);
}

void IsarStocksOperations::deleteExpressionBesoin(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteExpressionBesoin(id);
    family::remove<ExpressionBesoinKind>(s, id);
}

expression_besoin::ExpressionBesoin IsarStocksOperations::modifyExpressionBesoin(
    const std::string& id, const ExpressionBesoinChange& change) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().modifyExpressionBesoin(id, change);
    // The change is passed down as a function and not as a finished record, so the helper can
    // apply it to the requisition as it is stored at that moment instead of to a copy the caller
    // read earlier.
    return family::modify<ExpressionBesoinKind>(s, id, change);
}

// --- stock of the catalogue ------------------------------------------------------------------------------

std::vector<IsarStocksOperations::ArticleStockFigures> IsarStocksOperations::getArticlesStockFigures() {
    auto& s = service();
    std::vector<ArticleStockFigures> out;
    if (!s.hasDatabase()) {
        for (const auto& a : s.getArticles()) out.push_back({a.id, a.prixAchat, a.stockActuel, a.stockMinimum});
        return out;
    }
    s.isar().withReadConnection([&](SqliteConnection& c) {
        // Reads four columns directly instead of building whole articles. Their order has to match
        // the column numbers used below and the order of the fields of ArticleStockFigures. The
        // test for NULL is needed because in SQL a comparison of NULL with 0 is not true, and
        // articles without a value in that column would drop out.
        auto& st = c.prepare("SELECT \"businessId\", \"prixAchat\", \"stockActuel\", \"stockMinimum\" FROM " +
                             quoteIdentifier(ArticleIsar::schema().name()) +
                             " WHERE \"deletePending\" = 0 OR \"deletePending\" IS NULL ORDER BY \"id\"");
        while (st.step())
            out.push_back({st.columnText(0), st.columnDouble(1), st.columnDouble(2), st.columnDouble(3)});
        // The statement is held by reference and belongs to the connection, so it is handed back
        // ready for its next use.
        st.reset();
    });
    return out;
}

// Only the article's own stock changes: its variant rows keep theirs, which
// their own sales move.
void IsarStocksOperations::updateStock(const std::string& articleId, double quantite) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateStock(articleId, quantite);
    s.isar().writeTxn([&] {
        // Read inside the transaction that writes it back, so two increments arriving together
        // both count. An unknown article is passed over without an error. The result has no lower
        // bound: 3 with a change of -5 gives -2.
        auto article = s.getArticleById(articleId);
        if (!article) return;
        auto changed = article->copyWith({.stockActuel = article->stockActuel + quantite,
                                          .updatedAt = MongoSyncService::now()});
        static_cast<IsarCatalogueOperations&>(s).writeArticle(changed, true, false);
        // The increment itself, which the cloud adds to every site's figure once.
        s.recordSyncEvent("articles", articleId, SyncEvent::kDelta, Json{{"inc", {{"stockActuel", quantite}}}});
    });
}

void IsarStocksOperations::updateArticleVarianteStock(const std::string& varianteId, double quantite) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateArticleVarianteStock(varianteId, quantite);
    s.isar().writeTxn([&] {
        // Read and written in one transaction for the same reason as an article's stock; an
        // unknown variant changes nothing and raises no error.
        auto variante = s.getArticleVarianteById(varianteId);
        if (!variante) return;
        // The update records the increment itself, which the cloud adds to
        // every site's figure once.
        s.updateArticleVariante(variante->copyWith({.stockActuel = variante->stockActuel + quantite,
                                                    .updatedAt = MongoSyncService::now()}));
    });
}

// An article's own stock figure is the sum of its rows without variant, a
// variant's the sum of its "se_v_" rows: every change of a row written here
// moves its owner's figure by the same amount, so that the lists and counts
// that read the figure agree with the locations. A pulled copy moves none:
// the figure comes with its own increments.
void IsarStocksOperations::suivreFigureDuStock(const std::string& articleId,
                                               const std::optional<std::string>& varianteId, double quantite) {
    auto& s = service();
    // A change below 1e-9 is a remainder of floating-point arithmetic or no change at all, as when
    // a row is saved with the same quantity. Going on would rewrite the owner and record an
    // increment of nothing.
    if (s.isCloudPull() || std::abs(quantite) < 1e-9) return;
    // The variant has to be tested first: a variant's row names its article as well, and testing
    // the article first would move the wrong figure. With neither id, nothing moves.
    if (varianteId && !varianteId->empty())
        updateArticleVarianteStock(*varianteId, quantite);
    else if (!articleId.empty())
        updateStock(articleId, quantite);
}

// Once per store: the figures written before they followed the rows are set
// to the sum of their rows. An article or variant without any row keeps its
// figure (its stock is held without locations). Each correction reaches the
// cloud as an increment whose id names the record, not the run: every site
// mirroring one catalogue corrects the same figures, and the cloud takes the
// first of those increments only, so that the correction never adds up.
void IsarStocksOperations::alignerFiguresSurLesLignes() {
    auto& s = service();
    auto db = s.database();
    if (!db) return;
    static constexpr const char* kEtape = "stock_figures_from_rows";
    // The test for the mark, the corrections and the setting of the mark share one transaction. If
    // any of them fails, neither the figures nor the mark are kept, and a later call begins again
    // from the start.
    db->writeTxn([&] {
        bool faite = false;
        db->withWriteConnection([&](SqliteConnection& c) {
            // Created here if need be, so the step does not depend on another one having run
            // before it. The mark is read on the same write connection, which sees a table created
            // earlier in the still open transaction.
            c.exec("CREATE TABLE IF NOT EXISTS \"_migrations\" (\"name\" TEXT PRIMARY KEY) WITHOUT ROWID");
            auto& st = c.prepare("SELECT 1 FROM \"_migrations\" WHERE \"name\" = ?");
            st.bind(1, std::string(kEtape));
            faite = st.step();
            // When the mark is found, the statement has stopped on a row and would stay active;
            // the reset ends it before the transaction goes on.
            st.reset();
        });
        if (faite) return;
        std::map<std::string, double> articles, variantes;
        // Adds up the rows of one owner over its locations: an article with rows of 4 and 6 gets
        // 10. A variant's row counts for the variant only, even though it may name its article.
        for (const auto& r : family::list<StockEmplacementKind>(s)) {
            if (r.varianteId && !r.varianteId->empty())
                variantes[*r.varianteId] += r.quantite;
            else if (!r.articleId.empty())
                articles[r.articleId] += r.quantite;
        }
        const auto aligner = [&](const char* collection, const std::map<std::string, double>& sommes) {
            // The pointer is used below without a test, so the lambda may only be given
            // collections that cloudStockFigureOf knows.
            const CloudStockFigure* figure = cloudStockFigureOf(collection);
            for (const auto& [id, somme] : sommes) {
                // Rows can outlive their owner, so an id without a stored figure is skipped. So is
                // a figure that already agrees within 1e-9, which keeps sums of doubles from
                // raising meaningless corrections.
                const auto stockee = storedStockFigure(s, *figure, id);
                if (!stockee || std::abs(*stockee - somme) < 1e-9) continue;
                // Stored here as the sum, but sent as the difference: a figure of 12 over rows
                // adding up to 10 becomes 10, and its event carries an increment of -2. The old
                // value was read beforehand, as the difference could not be worked out after this
                // line.
                storeStockFigure(s, *figure, id, somme);
                // With events switched off, or during a pull, the local figure is still corrected
                // and only the event is left out.
                if (!s.syncEventsEnabled() || s.isCloudPull()) continue;
                auto e = SyncEvent::create(collection, id, SyncEvent::kDelta,
                                           Json{{"inc", {{figure->field, somme - *stockee}}}},
                                           s.getOrCreateMongoSyncDeviceId(), DateTime::now());
                // Replaces the id the event was created with by a fixed one. For an article A1 it
                // reads stock_figures_from_rows:articles:A1, the same on each machine that makes
                // this correction. Changing the name of the step would change these ids as well.
                e.eventId = std::string(kEtape) + ":" + collection + ":" + id;
                s.saveSyncEvent(e);
            }
        };
        aligner("articles", articles);
        aligner("article_variantes", variantes);
        // The mark is set even when no figure had to be corrected, so figures that drift later are
        // not realigned by another call.
        db->withWriteConnection([&](SqliteConnection& c) {
            c.execute("INSERT OR IGNORE INTO \"_migrations\" (\"name\") VALUES (?)", {std::string(kEtape)});
        });
    });
}

// --- working location -------------------------------------------------------------------------------------

void IsarStocksOperations::setEmplacementDeTravail(const std::string& userId, const std::string& emplacementId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // Without a database the choice is kept in the machine's preferences, under a key that
        // ends in the user's id, so that several users of one machine each keep their own.
        s.machinePreferences().setString(std::string(kEmplacementTravailPreference) + userId, emplacementId);
        return;
    }
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto row = db.collection<UserIsar>().query().where(UserIsar::businessIdEqualTo(userId)).findFirst();
        // A user not stored here is passed over: no row is created for it and no error is raised.
        if (!row) return;
        row->emplacementDeTravailId = emplacementId;
        // The kind asks for no event, and asConverted leaves the row's own dates as they are, so
        // choosing a working location does not pass for an edit of the account.
        family::putRow<StocksUserRowKind>(s, *row, family::RowMark::asConverted);
    });
}

}  // namespace tavrin
