#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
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

    // Writes reach the caller's failures; the list changes only after the
    // database step succeeded. On a client machine the database forwards them.
    //
    // Stores a copy under an identifier the database draws, dated by the
    // application clock and active; appended to the list and returned.
    Conge addConge(const Conge& c);
    // Stores the leave as given in place of the loaded one of its id;
    // nothing when none is loaded.
    void updateConge(const Conge& c);
    // Deletes from the database, then every loaded leave of that id.
    void deleteConge(std::int64_t id);
    // An active loaded leave becomes cancelled; anything else is left.
    void annulerConge(std::int64_t id);
    // A loaded leave is stored as notified by the channel ("email" or
    // "whatsapp") at the application clock's time.
    void marquerNotificationEnvoyee(std::int64_t id, const std::string& channel);

private:
    std::vector<Conge> terminerCongesExpires(std::vector<Conge> list);

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Conge> conges_;
};

}  // namespace tavrin::personnel
