#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/article_entrepot.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// The per-warehouse article prices, cached in memory so that a price is
// resolved without a read. The counter reads the cache on a worker, so every
// access is under the lock; a write changes the cache only once the database
// took it, so a refused write leaves the cache as the database is.
class ArticleEntrepotService {
public:
    explicit ArticleEntrepotService(IsarDatabaseService& db) : db_(db) {}
    static ArticleEntrepotService& instance();

    // Raised by one on every load, save and delete; carries nothing.
    static ValueNotifier<std::int64_t>& articleEntrepotChangeNotifier();

    // Reads every row again and replaces the cache, in the order read.
    void initialize();
    // The first cached row of the pair, or none.
    std::optional<ArticleEntrepot> getPrix(const std::string& articleId, const std::string& entrepotId) const;
    // Every cached row of the article, in cache order.
    std::vector<ArticleEntrepot> getPrixArticle(const std::string& articleId) const;
    // Stores the row (same id replaced), then replaces the first cached row of
    // its pair at its place, or appends it.
    void savePrix(const ArticleEntrepot& row);
    // Deletes the stored row of the pair and drops every cached row of it.
    void deletePrix(const std::string& articleId, const std::string& entrepotId);

    // The cache halves of savePrix and deletePrix, for rows written by a
    // caller's transaction (told once it committed) or by the server machine
    // for a client machine's operation.
    void retenirPrix(const ArticleEntrepot& row);
    void oublierPrix(const std::string& articleId, const std::string& entrepotId);

private:
    static void bump();

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<ArticleEntrepot> cache_;
};

}  // namespace tavrin::stocks
