#include "features/stocks/services/article_entrepot_service.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin::stocks {

ArticleEntrepotService& ArticleEntrepotService::instance() {
    static ArticleEntrepotService service(IsarDatabaseService::instance());
    return service;
}

void ArticleEntrepotService::initialize() {
    std::map<std::pair<std::string, std::string>, ArticleEntrepot> fresh;
    for (auto& row : db_.getArticleEntrepots()) fresh[{row.articleId, row.entrepotId}] = std::move(row);
    std::lock_guard lock(mutex_);
    cache_ = std::move(fresh);
}

std::optional<ArticleEntrepot> ArticleEntrepotService::getPrix(const std::string& articleId,
                                                               const std::string& entrepotId) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find({articleId, entrepotId});
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrin::stocks
