#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "features/personnel/models/conge.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::personnel {

// The leaves as one screen or service holds them, loaded from the local
// database; loading also ends the leaves whose end has passed. Each owner
// builds its own; instances share only the database. Thread-safe for its
// own list.
class CongeService {
public:
    CongeService(std::vector<Conge> initial, IsarDatabaseService& db) : db_(db), conges_(std::move(initial)) {}

    // Reads every leave (latest start first), then stores each active leave
    // whose end lies before the machine's present time as ended, one at a
    // time. Any failure leaves an empty list (the endings already written
    // stay) and reports nothing.
    void loadConges();
    std::vector<Conge> conges() const;

    // Active, and now within a day around the leave.
    std::int64_t congesEnCours() const;
    std::int64_t totalConges() const;
    std::int64_t congesTermines() const;
    // Active leaves that have not started yet.
    std::int64_t congesPlanifies() const;
    std::optional<Conge> getCongeById(std::int64_t id) const;
    // The member's leaves, the latest start first (two leaves starting at
    // one moment keep their loaded order).
    std::vector<Conge> getCongesForPersonnel(std::int64_t personnelId) const;

private:
    std::vector<Conge> terminerCongesExpires(std::vector<Conge> list);

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Conge> conges_;
};

}  // namespace tavrin::personnel
