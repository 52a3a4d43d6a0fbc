/*
 * Keeps the per-warehouse article prices in the database and in a cache in step. A save or a
 * delete goes through ecrireAuCoutDuStock first and reaches the cache only when that call returns,
 * so a write that throws changes neither the cache nor the counter. Reads scan the cache under the
 * mutex and hand back copies. Each cache change gives up the lock before the raise is posted to
 * the main thread.
 */
#include "features/stocks/services/article_entrepot_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/services/stock_ecriture.h"
#include "platform/dispatcher.h"

namespace tavrin::stocks {

namespace {

// An article the database does not return is named by its id, so the stock write still gets a
// label.
std::string nomArticle(IsarDatabaseService& db, const std::string& articleId) {
    const auto a = db.getArticleById(articleId);
    return a ? a->nom : articleId;
}

}  // namespace

ArticleEntrepotService& ArticleEntrepotService::instance() {
    static ArticleEntrepotService service(IsarDatabaseService::instance());
    return service;
}

ValueNotifier<std::int64_t>& ArticleEntrepotService::articleEntrepotChangeNotifier() {
    // One counter for the whole process: a service built on another database raises the same one
    // as instance().
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

// The notifier belongs to the main thread, while loads and saves may run on a
// worker: the raise is posted there.
void ArticleEntrepotService::bump() {
    // The task captures nothing, so it does not depend on the service still existing. Reading and
    // adding both happen inside it, so two queued raises count as two.
    Dispatcher::main().post([] {
        auto& n = articleEntrepotChangeNotifier();
        n.set(n.value() + 1);
    });
}

void ArticleEntrepotService::initialize() {
    // Read before the lock is taken, so readers wait for the move and not for the database.
    auto fresh = db_.getArticleEntrepots();
    {
        std::lock_guard lock(mutex_);
        cache_ = std::move(fresh);
    }
    bump();
}

std::optional<ArticleEntrepot> ArticleEntrepotService::getPrix(const std::string& articleId,
                                                               const std::string& entrepotId) const {
    std::lock_guard lock(mutex_);
    for (const auto& row : cache_)
        if (row.articleId == articleId && row.entrepotId == entrepotId) return row;
    return std::nullopt;
}

std::vector<ArticleEntrepot> ArticleEntrepotService::getPrixArticle(const std::string& articleId) const {
    std::vector<ArticleEntrepot> out;
    std::lock_guard lock(mutex_);
    for (const auto& row : cache_)
        if (row.articleId == articleId) out.push_back(row);
    return out;
}

// A warehouse's new purchase price revalues the goods it values (an article
// without a price of its own), in the books too, in the same write.
void ArticleEntrepotService::savePrix(const ArticleEntrepot& row) {
    ecrireAuCoutDuStock(db_, row.articleId, nomArticle(db_, row.articleId), [&] { db_.saveArticleEntrepot(row); });
    retenirPrix(row);
}

void ArticleEntrepotService::retenirPrix(const ArticleEntrepot& row) {
    {
        std::lock_guard lock(mutex_);
        // Matched on the pair, not on the row's id, as getPrix does.
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const ArticleEntrepot& r) {
            return r.articleId == row.articleId && r.entrepotId == row.entrepotId;
        });
        if (it != cache_.end())
            *it = row;
        else
            cache_.push_back(row);
    }
    bump();
}

void ArticleEntrepotService::deletePrix(const std::string& articleId, const std::string& entrepotId) {
    ecrireAuCoutDuStock(db_, articleId, nomArticle(db_, articleId),
                        [&] { db_.deleteArticleEntrepot(ArticleEntrepot::buildId(articleId, entrepotId)); });
    oublierPrix(articleId, entrepotId);
}

void ArticleEntrepotService::oublierPrix(const std::string& articleId, const std::string& entrepotId) {
    {
        std::lock_guard lock(mutex_);
        // A pair that is not cached erases nothing, and the raise below still goes out.
        std::erase_if(cache_, [&](const ArticleEntrepot& r) {
            return r.articleId == articleId && r.entrepotId == entrepotId;
        });
    }
    bump();
}

}  // namespace tavrin::stocks
