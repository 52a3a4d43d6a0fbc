#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/personnel/services/staff_deletion.h"
#include "features/personnel/models/conge.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::personnel {

class CreationEnAttente;

// The leaves as one screen or service holds them, loaded from the local
// database; loading also ends the leaves whose end has passed. Each owner
// builds its own; instances share only the database. Thread-safe for its
// own list.
class CongeService {
public:
    CongeService(std::vector<Conge> initial, IsarDatabaseService& db) : db_(db), conges_(std::move(initial)) {}

    // Reads every leave (latest start first), then has each active leave
    // whose end lies before the machine's present time ended, one at a time,
    // as stored (by the server machine's clock on a client machine). Any failure leaves an empty list (the endings already written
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
    // storing machine's clock and active; appended to the list and returned.
    // Given a pending creation, the identifier is the one it keeps across the
    // dialog's presses (see CreationEnAttente).
    Conge addConge(const Conge& c);
    Conge addConge(const Conge& c, CreationEnAttente& creation);
    // What the edit form changed from the leave it opened (base) to what it
    // holds (edite), applied to the leave as stored in one transaction (the
    // server's keyed operation on a client machine): a change made meanwhile
    // elsewhere stays, the same field changed on both sides is a
    // RecordPatchConflict. Its status never moves by an edit. Returns the
    // leave as written, which replaces the loaded one.
    Conge modifierConge(const Conge& base, const Conge& edite);
    // Deletes from the database (supprimerFiche: a client machine's press
    // keeps its key until one goes through), then every loaded leave of that id.
    void deleteConge(std::int64_t id);
    // The leave as stored becomes cancelled, in one transaction (the server's
    // keyed operation on a client machine). One cancelled or ended meanwhile
    // is refused with a French message; pressed again after its answer was
    // lost, the server answers its first result.
    Conge annulerConge(std::int64_t id);
    // The leave is stored as notified by the channel ("email" or "whatsapp")
    // at the application clock's time: a patch of those fields alone.
    void marquerNotificationEnvoyee(std::int64_t id, const std::string& channel);

    // The cancellation on this machine's database, in the caller's transaction.
    static Conge annulerCongeIci(IsarDatabaseService& db, std::int64_t id);
    // The leave as stored, ended when it is still active and its end lies
    // before maintenant; in the caller's transaction.
    static Conge terminerCongeIci(IsarDatabaseService& db, std::int64_t id, const DateTime& maintenant);

private:
    void remplacer(const Conge& c);
    // One leave's ending, by the stored record (the server's operation on a client machine).
    Conge terminerConge(std::int64_t id);
    std::vector<Conge> terminerCongesExpires(std::vector<Conge> list);

    IsarDatabaseService& db_;
    SuppressionsEnAttente suppressions_ = nouvellesSuppressions();
    mutable std::mutex mutex_;
    std::vector<Conge> conges_;
};

}  // namespace tavrin::personnel
