#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// Every warehouse and point of sale of the site, cached in memory; the only
// way the screens create, edit, switch and delete them. The cache is read
// under a lock (the counter reads it on a worker); the change counter rises
// on the main thread after every load and every change made here.
class EntrepotService {
public:
    static constexpr const char* kIntrouvable = "Entrepôt introuvable";
    static constexpr const char* kCodeDefaut = "PDV-001";
    static constexpr const char* kNomDefaut = "PDV Défaut";
    static constexpr const char* kDescriptionDefaut = "Point de vente par défaut créé automatiquement";

    explicit EntrepotService(IsarDatabaseService& db) : db_(db) {}
    static EntrepotService& instance();
    static ValueNotifier<std::int64_t>& entrepotChangeNotifier();

    // Replaces the cache with the stored list; a failed read leaves an empty
    // cache and is not passed on.
    void initialize();
    std::optional<Entrepot> getEntrepotById(const std::string& id) const;
    std::vector<Entrepot> entrepots() const;
    // The cached records whose actif is true, in cache order.
    std::vector<Entrepot> entrepotsActifs() const;
    std::size_t entrepotsActifsCount() const;
    std::size_t entrepotsInactifsCount() const;
    // "PDV-004" after PDV-003: the highest number of the prefix over the
    // cache, active or not, plus one, padded to three digits.
    std::string prochainCode(TypeEmplacement type) const;
    // The same rule over a list of warehouses (the stored one, where the code is drawn).
    static std::string codeSuivant(const std::vector<Entrepot>& entrepots, TypeEmplacement type);

    // Writes go to the database first: a failure leaves cache and counter as they were.
    // id, when given, names the warehouse: made again under it (the same
    // form pressed again after a lost answer), the one stored is answered.
    // The code is drawn where it is stored.
    Entrepot creerEntrepot(const std::string& nom, TypeEmplacement type, const std::optional<std::string>& description,
                           const std::optional<std::string>& adresse = std::nullopt,
                           std::optional<double> capacite = std::nullopt,
                           const std::optional<std::string>& id = std::nullopt);
    // A new warehouse's id, drawn once by a form for all its presses.
    static std::string nouvelId(TypeEmplacement type);
    // An edit form's save: only what changed from the copy it opened, applied
    // to the warehouse as stored now (a field changed on both sides is refused
    // with RecordPatchConflict and nothing written).
    Entrepot modifierEntrepot(const Entrepot& ouvert, const Entrepot& edite, RecordPatchSession& session);
    // A warehouse written on this machine's database by another road (a
    // client machine's edit applied here): the cached copy is replaced, or the
    // row added, and the counter moves. Nothing is written.
    void retenir(const Entrepot& ecrit);
    // One removed on this machine's database by another road: dropped from the cache.
    void oublier(const std::string& id);
    // Switches the warehouse on or off as stored now: only its active flag
    // goes, so an edit made elsewhere since the cache was read stays, and one
    // already in the asked state (switched meanwhile, or by a first press whose
    // answer was lost) answers it as stored. Under the caller's action key.
    Entrepot definirActif(const std::string& id, bool actif);
    // Removed as stored now; one already gone is no fault.
    void supprimerEntrepot(const std::string& id);
    // The point of sale coded PDV-001, else one already named "PDV Défaut";
    // created only when neither exists, so repeated calls make one record.
    Entrepot ensureDefaultWarehouse();
    // The cache in the order of the names in lower case, code unit by code unit.
    void trierParNom();

private:
    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Entrepot> cache_;
};

// One group of duplicate locations of a warehouse, for the clean-up screen.
struct DoublonGroup {
    static constexpr const char* kDefaultMultiple = "default_multiple";
    static constexpr const char* kCodeDuplicate = "code_duplicate";
    std::string entrepotId;
    std::string type;
    std::vector<Emplacement> emplacements;  // in cache order
    std::string description;
};

// The locations of every warehouse, cached, with the questions of the
// location tree; same locking and counter rules as the warehouses.
class EmplacementService {
public:
    explicit EmplacementService(IsarDatabaseService& db) : db_(db) {}
    static EmplacementService& instance();
    static ValueNotifier<std::int64_t>& emplacementChangeNotifier();

    // A failed read is passed on; the cache keeps what it held.
    void initialize();
    std::optional<Emplacement> getEmplacementById(const std::string& id) const;
    std::vector<Emplacement> emplacements() const;
    // The cached locations of a warehouse, active or not, in natural order of names.
    std::vector<Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId) const;
    std::vector<Emplacement> getEmplacementRacinesByEntrepot(const std::string& entrepotId) const;
    std::vector<Emplacement> getEmplacementsByParent(const std::string& parentId) const;
    // The active locations of a warehouse that are the parent of no other
    // active location there, in natural order: where stock is received.
    std::vector<Emplacement> getEmplacementsRecevables(const std::string& entrepotId) const;
    // "Allée A → Niveau 1 → Bac 3" from the root down; "" for an unknown id.
    std::string getBreadcrumb(const std::string& emplacementId) const;
    static int naturalCompare(const std::string& a, const std::string& b);

    // id, when given, names the location: made again under it (the same
    // action pressed again), the one stored is answered. One made inactive is
    // stored so in the same write. reprendreStocksDuParent: the parent's rows
    // move whole to the new location in that write.
    Emplacement creerEmplacement(const std::string& entrepotId, const std::string& nom,
                                 const std::optional<std::string>& parentId, const std::optional<std::string>& type,
                                 const std::optional<std::string>& id = std::nullopt, bool actif = true,
                                 bool reprendreStocksDuParent = false);
    // An edit form's save: only what changed from the copy it opened, applied
    // to the location as stored now (RecordPatchConflict when a field changed
    // on both sides, nothing written).
    Emplacement modifierEmplacement(const Emplacement& ouvert, const Emplacement& edite, RecordPatchSession& session);
    // As EntrepotService::retenir and oublier, for a location.
    void retenir(const Emplacement& ecrit);
    void oublier(const std::string& id);
    // Removes the location with its stock rows and, with branche, every
    // location under it with theirs, in one write; one already gone is no fault.
    void supprimerEmplacement(const std::string& id, bool branche = false);
    // Several defaults of one warehouse, and non-default locations sharing a
    // code there; from the cache as last loaded.
    std::vector<DoublonGroup> detecterDoublons() const;
    // One after the other; the first failure stops the run and is passed on.
    void supprimerDoublons(const std::vector<std::string>& ids);

private:
    template <class Keep>
    std::vector<Emplacement> selectionner(Keep keep) const;

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Emplacement> cache_;
};

}  // namespace tavrin::stocks
