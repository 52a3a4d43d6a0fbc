#include "features/personnel/services/conge_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"

namespace tavrin::personnel {

void CongeService::loadConges() {
    std::vector<Conge> fresh;
    try {
        fresh = terminerCongesExpires(db_.getConges());
    } catch (const std::exception&) {
        fresh.clear();
    }
    std::lock_guard lock(mutex_);
    conges_ = std::move(fresh);
}

std::vector<Conge> CongeService::terminerCongesExpires(std::vector<Conge> list) {
    for (auto& c : list) {
        if (c.statut != StatutConge::actif) continue;
        // The machine's clock, read for each leave: a long list crossing
        // midnight ends what has ended by the time it is reached.
        if (!c.dateFin.isBefore(DateTime::now())) continue;
        const Conge ended = c.copyWith({.statut = StatutConge::termine});
        db_.updateConge(ended);
        c = ended;
    }
    return list;
}

std::vector<Conge> CongeService::conges() const {
    std::lock_guard lock(mutex_);
    return conges_;
}

std::int64_t CongeService::congesEnCours() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(), [](const Conge& c) { return c.estEnCours(); });
}

std::int64_t CongeService::totalConges() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(conges_.size());
}

std::int64_t CongeService::congesTermines() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(),
                         [](const Conge& c) { return c.statut == StatutConge::termine; });
}

std::int64_t CongeService::congesPlanifies() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(), [](const Conge& c) { return c.estPlanifie(); });
}

std::optional<Conge> CongeService::getCongeById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : conges_)
        if (c.id == id) return c;
    return std::nullopt;
}

std::vector<Conge> CongeService::getCongesForPersonnel(std::int64_t personnelId) const {
    std::vector<Conge> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : conges_)
            if (c.personnelId == personnelId) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Conge& a, const Conge& b) { return a.dateDebut.isAfter(b.dateDebut); });
    return out;
}

Conge CongeService::addConge(const Conge& c) {
    const Conge stored = c.copyWith(
        {.id = db_.nextIntegerId("conges"), .statut = StatutConge::actif, .dateCreation = MongoSyncService::now()});
    db_.addConge(stored);
    std::lock_guard lock(mutex_);
    conges_.push_back(stored);
    return stored;
}

void CongeService::updateConge(const Conge& c) {
    if (!getCongeById(c.id)) return;
    db_.updateConge(c);
    std::lock_guard lock(mutex_);
    for (auto& entry : conges_)
        if (entry.id == c.id) {
            entry = c;
            break;
        }
}

void CongeService::deleteConge(std::int64_t id) {
    db_.deleteConge(id);
    std::lock_guard lock(mutex_);
    std::erase_if(conges_, [&](const Conge& c) { return c.id == id; });
}

void CongeService::annulerConge(std::int64_t id) {
    const auto c = getCongeById(id);
    if (!c || c->statut != StatutConge::actif) return;
    updateConge(c->copyWith({.statut = StatutConge::annule}));
}

void CongeService::marquerNotificationEnvoyee(std::int64_t id, const std::string& channel) {
    const auto c = getCongeById(id);
    if (!c) return;
    updateConge(c->copyWith(
        {.notificationEnvoyee = true, .notificationChannel = channel, .notificationDate = MongoSyncService::now()}));
}

}  // namespace tavrin::personnel
