#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "features/stocks/models/article_entrepot.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// The per-warehouse article prices, cached in memory so that a price is
// resolved without a read. initialize may run on a worker; getPrix is
// answered from the cache under a lock.
class ArticleEntrepotService {
public:
    explicit ArticleEntrepotService(IsarDatabaseService& db) : db_(db) {}
    static ArticleEntrepotService& instance();

    // Reads every row again and replaces the cache.
    void initialize();
    std::optional<ArticleEntrepot> getPrix(const std::string& articleId, const std::string& entrepotId) const;

private:
    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, ArticleEntrepot> cache_;
};

}  // namespace tavrin::stocks
