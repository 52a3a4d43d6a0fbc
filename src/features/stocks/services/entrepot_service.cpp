#include "features/stocks/services/entrepot_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"

namespace tavrin::stocks {

EntrepotService& EntrepotService::instance() {
    static EntrepotService service(IsarDatabaseService::instance());
    return service;
}

void EntrepotService::initialize() {
    auto fresh = db_.getEntrepots();
    std::lock_guard lock(mutex_);
    cache_ = std::move(fresh);
}

std::optional<Entrepot> EntrepotService::getEntrepotById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entrepot& e) { return e.id == id; });
    if (it == cache_.end()) return std::nullopt;
    return *it;
}

std::vector<Entrepot> EntrepotService::entrepots() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

EmplacementService& EmplacementService::instance() {
    static EmplacementService service(IsarDatabaseService::instance());
    return service;
}

void EmplacementService::initialize() {
    auto fresh = db_.getEmplacements();
    std::lock_guard lock(mutex_);
    cache_ = std::move(fresh);
}

std::optional<Emplacement> EmplacementService::getEmplacementById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Emplacement& e) { return e.id == id; });
    if (it == cache_.end()) return std::nullopt;
    return *it;
}

std::vector<Emplacement> EmplacementService::emplacements() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

}  // namespace tavrin::stocks
