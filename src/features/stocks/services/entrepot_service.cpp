#include "features/stocks/services/entrepot_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "platform/text.h"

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

std::vector<Entrepot> EntrepotService::entrepotsActifs() const {
    std::lock_guard lock(mutex_);
    std::vector<Entrepot> out;
    for (const auto& e : cache_)
        if (e.actif) out.push_back(e);
    return out;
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

std::vector<Emplacement> EmplacementService::getEmplacementsByEntrepot(const std::string& entrepotId) const {
    std::vector<Emplacement> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : cache_)
            if (e.entrepotId == entrepotId) out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Emplacement& a, const Emplacement& b) { return text::naturalCompare(a.nom, b.nom) < 0; });
    return out;
}

std::string EmplacementService::getBreadcrumb(const std::string& emplacementId) const {
    std::lock_guard lock(mutex_);
    const auto find = [&](const std::string& id) -> const Emplacement* {
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Emplacement& e) { return e.id == id; });
        return it == cache_.end() ? nullptr : &*it;
    };
    const Emplacement* current = find(emplacementId);
    if (!current) return {};
    std::string path = current->nom;
    // A parent cycle can arrive by sync; a true path is never longer than the cache.
    for (std::size_t steps = 0; steps < cache_.size(); ++steps) {
        if (!current->parentEmplacementId || current->parentEmplacementId->empty()) break;
        const Emplacement* parent = find(*current->parentEmplacementId);
        if (!parent) break;
        path = parent->nom + " \u2192 " + path;
        current = parent;
    }
    return path;
}

}  // namespace tavrin::stocks
