#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// The warehouses, cached for look-ups by id (names shown at the counter).
class EntrepotService {
public:
    explicit EntrepotService(IsarDatabaseService& db) : db_(db) {}
    static EntrepotService& instance();

    void initialize();
    std::optional<Entrepot> getEntrepotById(const std::string& id) const;
    std::vector<Entrepot> entrepots() const;
    // The cached records whose actif is true, in cache order.
    std::vector<Entrepot> entrepotsActifs() const;

private:
    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Entrepot> cache_;
};

// The locations of every warehouse, cached.
class EmplacementService {
public:
    explicit EmplacementService(IsarDatabaseService& db) : db_(db) {}
    static EmplacementService& instance();

    void initialize();
    std::optional<Emplacement> getEmplacementById(const std::string& id) const;
    std::vector<Emplacement> emplacements() const;
    // The cached locations of a warehouse, active or not, in natural order of names.
    std::vector<Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId) const;
    // "Allée A → Niveau 1 → Bac 3" from the root down; "" for an unknown id.
    std::string getBreadcrumb(const std::string& emplacementId) const;

private:
    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Emplacement> cache_;
};

}  // namespace tavrin::stocks
