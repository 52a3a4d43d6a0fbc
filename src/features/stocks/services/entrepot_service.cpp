/*
 * Keeps cached lists of warehouses and of their locations in step with the database. A change is
 * written to the database first; the record that comes back then goes into the cache under the
 * service's mutex, and the change counter is raised once that lock is released. Readers get
 * copies, so nothing they hold points into a cache. The two services share this scheme but have
 * separate caches, mutexes and counters, and each cache starts empty until initialize loads it.
 */
#include "features/stocks/services/entrepot_service.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"
#include "platform/text.h"

namespace tavrin::stocks {

namespace {

// Listeners are screens: the counter always moves on the main thread, even
// when a worker reloaded the cache.
void leverCompteurEntrepot(ValueNotifier<std::int64_t>& (*notifier)()) {
    // The accessor is passed rather than a value, so the counter is read and raised inside the
    // posted task. Reading it before posting could make two quick changes write the same number.
    Dispatcher::main().post([notifier] {
        auto& n = notifier();
        n.set(n.value() + 1);
    });
}

// Used for both ids and codes, so a change here also changes which existing codes codeSuivant
// counts. Whatever is not pointVente gets ENT.
const char* prefixeEntrepot(TypeEmplacement type) { return type == TypeEmplacement::pointVente ? "PDV" : "ENT"; }

// 0 to 999998, uniform, from the secure random source.
std::uint32_t tirageEntrepot() {
    constexpr std::uint64_t kRange = 999999;
    // The largest multiple of kRange that fits in 32 bits: 4294967296 / 999999 is 4294, times
    // 999999 gives 4293995706. Draws from there up are thrown away and drawn again; keeping them
    // would make the low remainders slightly more likely than the high ones.
    constexpr std::uint64_t kLimit = (std::uint64_t(1) << 32) / kRange * kRange;
    for (;;) {
        // not typed: an identifier's hex digits
        const std::uint64_t v = std::stoull(uuidV4().substr(0, 8), nullptr, 16);
        if (v < kLimit) return static_cast<std::uint32_t>(v % kRange);
    }
}

std::string nouvelIdEntrepot(TypeEmplacement type, const DateTime& at) {
    // Six digits and the terminating zero fit in the eight bytes because the draw stays below
    // 999999. A draw of 42 gives the tail "000042".
    char tail[8];
    std::snprintf(tail, sizeof tail, "%06u", static_cast<unsigned>(tirageEntrepot()));
    return std::string(prefixeEntrepot(type)) + "-" + std::to_string(at.millisecondsSinceEpoch()) + "-" + tail;
}

// The number of "PREFIX-digits" (nothing else, case-sensitive); none when the
// code has another shape, 0 when the digits do not fit 64 bits.
std::optional<std::int64_t> numeroDeCode(const std::string& code, const std::string& prefixe) {
    const std::string tete = prefixe + "-";
    // The size test also turns away a bare "PDV-" with no digits after it, which all_of below
    // would accept as an empty range.
    if (code.size() <= tete.size() || code.compare(0, tete.size(), tete) != 0) return std::nullopt;
    const char* b = code.data() + tete.size();
    const char* e = code.data() + code.size();
    // from_chars would read a leading minus sign and would stop quietly at a letter, so "PDV--5"
    // and "PDV-12A" are turned away here first.
    if (!std::all_of(b, e, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t n = 0;
    // not typed: a warehouse code's counter
    const auto r = std::from_chars(b, e, n);
    // With digits alone left, this is the overflow case. The 0 has no effect in codeSuivant, whose
    // maximum starts at 0.
    if (r.ec != std::errc() || r.ptr != e) return 0;
    return n;
}

}  // namespace

EntrepotService& EntrepotService::instance() {
    static EntrepotService service(IsarDatabaseService::instance());
    return service;
}

// One counter for the whole process, shared by every instance of the service, including one built
// directly on another database.
ValueNotifier<std::int64_t>& EntrepotService::entrepotChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void EntrepotService::initialize() {
    std::vector<Entrepot> fresh;
    try {
        // Read before the lock is taken, so other threads can go on reading the old cache while
        // the database answers.
        fresh = db_.getEntrepots();
    } catch (const std::exception&) {
        // The screens show no warehouse rather than fail to open.
        fresh.clear();
    }
    {
        std::lock_guard lock(mutex_);
        cache_ = std::move(fresh);
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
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

std::size_t EntrepotService::entrepotsActifsCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(cache_.begin(), cache_.end(), [](const Entrepot& e) { return e.actif; }));
}

std::size_t EntrepotService::entrepotsInactifsCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(cache_.begin(), cache_.end(), [](const Entrepot& e) { return !e.actif; }));
}

// A forecast from the cache: creerEntrepot passes no code to the write, so the code finally stored
// can differ if the stored list has moved on since the last load.
std::string EntrepotService::prochainCode(TypeEmplacement type) const { return codeSuivant(entrepots(), type); }

std::string EntrepotService::codeSuivant(const std::vector<Entrepot>& entrepots, TypeEmplacement type) {
    const std::string prefixe = prefixeEntrepot(type);
    std::int64_t plusHaut = 0;
    // Gaps are not filled and other prefixes do not count: PDV-003, PDV-010 and ENT-020 give
    // PDV-011 for a point of sale. With no matching code the result is PDV-001.
    for (const auto& e : entrepots)
        if (auto n = numeroDeCode(e.code, prefixe)) plusHaut = std::max(plusHaut, *n);
    std::string numero = std::to_string(plusHaut + 1);
    // Padding only widens short numbers; after PDV-999 comes PDV-1000.
    if (numero.size() < 3) numero.insert(0, 3 - numero.size(), '0');
    return prefixe + "-" + numero;
}

std::string EntrepotService::nouvelId(TypeEmplacement type) { return nouvelIdEntrepot(type, MongoSyncService::now()); }

Entrepot EntrepotService::creerEntrepot(const std::string& nom, TypeEmplacement type,
                                        const std::optional<std::string>& description,
                                        const std::optional<std::string>& adresse, std::optional<double> capacite,
                                        const std::optional<std::string>& id) {
    const Entrepot e = enregistrerNouvelEntrepot(db_, {.id = id ? *id : nouvelId(type),
                                                       .nom = nom,
                                                       .type = type,
                                                       .description = description,
                                                       .adresse = adresse,
                                                       .capacite = capacite});
    // Replaces by id, so a repeated call answered with a warehouse already cached adds no second
    // row.
    retenir(e);
    return e;
}

Entrepot EntrepotService::modifierEntrepot(const Entrepot& ouvert, const Entrepot& edite, RecordPatchSession& session) {
    // The warehouse must be in the cache, otherwise the call throws before a patch is built or
    // written.
    if (!getEntrepotById(ouvert.id)) throw std::runtime_error(kIntrouvable);
    Entrepot e = edite;
    e.updatedAt = MongoSyncService::now();
    const auto patch = session.vers(patch_collections::kEntrepots, e.id, ouvert.toJson(), e.toJson());
    const auto ecrits = session.appliquer(db_, {patch});
    // The stored record is preferred to the form's copy because it can also carry fields changed
    // elsewhere since the form was opened. The edited copy stands in when the write returns no
    // object.
    const Entrepot ecrit = ecrits.empty() || !ecrits.front().is_object() ? e : Entrepot::fromJson(ecrits.front());
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entrepot& c) { return c.id == ecrit.id; });
        // Unlike retenir, a row dropped from the cache during the write is not put back.
        if (it != cache_.end()) *it = ecrit;
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
    return ecrit;
}

void EntrepotService::retenir(const Entrepot& ecrit) {
    {
        // The lock is limited to this block so that it is released before the counter is raised.
        // std::mutex is not recursive: a listener reading the cache on a thread that still held it
        // would block.
        std::lock_guard lock(mutex_);
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entrepot& c) { return c.id == ecrit.id; });
        if (it != cache_.end())
            *it = ecrit;
        else
            cache_.push_back(ecrit);
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
}

Entrepot EntrepotService::definirActif(const std::string& id, bool actif) {
    auto courant = getEntrepotById(id);
    if (!courant) throw std::runtime_error(kIntrouvable);
    // The patch names the flag alone, from its opposite: whatever the cache
    // says, the stored flag ends as asked and nothing else moves.
    Entrepot base = *courant;
    // For actif = true on a row cached as already true, comparing the row with the result would
    // show no change of flag; comparing false with true does, so the request still reaches the
    // database.
    base.actif = !actif;
    Entrepot e = *courant;
    e.actif = actif;
    e.updatedAt = MongoSyncService::now();
    const auto patch = RecordPatch::entre(patch_collections::kEntrepots, id, base.toJson(), e.toJson(),
                                          RecordPatchKinds::instance().spec(patch_collections::kEntrepots));
    // Applied without a RecordPatchSession, since there is no form whose opened copy has to be
    // followed.
    const auto ecrits = appliquerModifications(db_, {patch});
    const Entrepot ecrit = ecrits.empty() || !ecrits.front().is_object() ? e : Entrepot::fromJson(ecrits.front());
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entrepot& c) { return c.id == ecrit.id; });
        if (it != cache_.end()) *it = ecrit;
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
    return ecrit;
}

void EntrepotService::supprimerEntrepot(const std::string& id) {
    // The cache is not consulted first, so an id it does not know still reaches the database. If
    // this throws, the cached row stays.
    retirerEntrepot(db_, id);
    oublier(id);
}

void EntrepotService::oublier(const std::string& id) {
    {
        std::lock_guard lock(mutex_);
        // An unknown id erases nothing, yet the counter still moves and listeners refresh.
        std::erase_if(cache_, [&](const Entrepot& e) { return e.id == id; });
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
}

Entrepot EntrepotService::ensureDefaultWarehouse() {
    {
        std::lock_guard lock(mutex_);
        // The code is searched through the whole cache before the name is tried. In a single loop,
        // a warehouse matching by name could be returned ahead of a later one coded PDV-001. The
        // active flag is not looked at, so a switched-off default is returned too.
        for (const auto& e : cache_)
            if (e.code == kCodeDefaut) return e;
        // Without PDV-001 the one made by an earlier call is found by its name,
        // so opening a screen again makes no second one.
        for (const auto& e : cache_)
            if (e.type == TypeEmplacement::pointVente && e.nom == kNomDefaut) return e;
    }
    // Made where it is stored, only while none is there: two machines
    // opening the screen at once make one.
    const Entrepot e = enregistrerNouvelEntrepot(db_, {.id = nouvelId(TypeEmplacement::pointVente),
                                                       .nom = kNomDefaut,
                                                       .type = TypeEmplacement::pointVente,
                                                       .description = std::string(kDescriptionDefaut),
                                                       .parDefaut = true});
    // The record answered may be one already stored, with another id than the one drawn above, so
    // the cache follows the answer.
    retenir(e);
    return e;
}

void EntrepotService::trierParNom() {
    {
        std::lock_guard lock(mutex_);
        // Names that differ only by case keep their relative order. The order is not maintained
        // afterwards: retenir appends new rows at the end and initialize puts back the order of
        // the database.
        std::stable_sort(cache_.begin(), cache_.end(), [](const Entrepot& a, const Entrepot& b) {
            return text::toLower(a.nom) < text::toLower(b.nom);
        });
    }
    leverCompteurEntrepot(&entrepotChangeNotifier);
}

// ---------------------------------------------------------------------------

EmplacementService& EmplacementService::instance() {
    static EmplacementService service(IsarDatabaseService::instance());
    return service;
}

ValueNotifier<std::int64_t>& EmplacementService::emplacementChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void EmplacementService::initialize() {
    // Nothing is caught here, unlike in EntrepotService, and the lock is not yet held, so a throw
    // leaves both cache and counter as they were.
    auto fresh = db_.getEmplacements();
    {
        std::lock_guard lock(mutex_);
        cache_ = std::move(fresh);
    }
    leverCompteurEntrepot(&emplacementChangeNotifier);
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

int EmplacementService::naturalCompare(const std::string& a, const std::string& b) { return text::naturalCompare(a, b); }

// Keep runs while mutex_ is held, so a predicate must not call a method that locks it again, such
// as getEmplacementById. Sorting is done on the copies after the lock is released. Being defined
// here, the template can only be used from this source file unless it is explicitly instantiated.
template <class Keep>
std::vector<Emplacement> EmplacementService::selectionner(Keep keep) const {
    std::vector<Emplacement> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : cache_)
            if (keep(e)) out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Emplacement& a, const Emplacement& b) { return text::naturalCompare(a.nom, b.nom) < 0; });
    return out;
}

std::vector<Emplacement> EmplacementService::getEmplacementsByEntrepot(const std::string& entrepotId) const {
    return selectionner([&](const Emplacement& e) { return e.entrepotId == entrepotId; });
}

std::vector<Emplacement> EmplacementService::getEmplacementRacinesByEntrepot(const std::string& entrepotId) const {
    // A missing parent and an empty one both mean a root. A location whose parent id names a row
    // absent from the cache is not treated as a root.
    return selectionner([&](const Emplacement& e) {
        return e.entrepotId == entrepotId && (!e.parentEmplacementId || e.parentEmplacementId->empty());
    });
}

std::vector<Emplacement> EmplacementService::getEmplacementsByParent(const std::string& parentId) const {
    // An absent parent equals no string, so an empty parentId does not list the roots that have no
    // parent set.
    return selectionner([&](const Emplacement& e) { return e.parentEmplacementId == parentId; });
}

std::vector<Emplacement> EmplacementService::getEmplacementsRecevables(const std::string& entrepotId) const {
    // Parents are gathered in a first pass under their own lock, which must be released before
    // selectionner takes the same mutex. Inactive children do not count: if A has A1 active and A2
    // inactive, A1 is returned and A is not; once A1 is switched off as well, A itself is
    // returned.
    std::vector<std::string> parentsActifs;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : cache_)
            if (e.entrepotId == entrepotId && e.actif && e.parentEmplacementId) parentsActifs.push_back(*e.parentEmplacementId);
    }
    return selectionner([&](const Emplacement& e) {
        return e.entrepotId == entrepotId && e.actif &&
               std::find(parentsActifs.begin(), parentsActifs.end(), e.id) == parentsActifs.end();
    });
}

std::string EmplacementService::getBreadcrumb(const std::string& emplacementId) const {
    std::lock_guard lock(mutex_);
    // The path is built over the live cache, so the lock is held until the text is finished.
    return cheminEmplacement(cache_, emplacementId);
}

Emplacement EmplacementService::creerEmplacement(const std::string& entrepotId, const std::string& nom,
                                                 const std::optional<std::string>& parentId,
                                                 const std::optional<std::string>& type,
                                                 const std::optional<std::string>& id, bool actif,
                                                 bool reprendreStocksDuParent) {
    Emplacement e;
    e.id = id ? *id : Emplacement::generateId();
    e.entrepotId = entrepotId;
    e.nom = nom;
    e.type = type;
    e.parentEmplacementId = parentId;
    e.actif = actif;
    // The returned row, not the draft above, is cached and handed back: when the id was already
    // stored, the two can differ.
    const Emplacement ecrit = enregistrerNouvelEmplacement(db_, e, reprendreStocksDuParent);
    retenir(ecrit);
    return ecrit;
}

Emplacement EmplacementService::modifierEmplacement(const Emplacement& ouvert, const Emplacement& edite,
                                                    RecordPatchSession& session) {
    // There is no check that the location is cached, unlike modifierEntrepot: the patch is sent
    // either way, and the cache is updated afterwards if it holds the row.
    Emplacement e = edite;
    e.updatedAt = MongoSyncService::now();
    const auto patch = session.vers(patch_collections::kEmplacements, e.id, ouvert.toJson(), e.toJson());
    const auto ecrits = session.appliquer(db_, {patch});
    const Emplacement ecrit = ecrits.empty() || !ecrits.front().is_object() ? e : Emplacement::fromJson(ecrits.front());
    bool remplace = false;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Emplacement& c) { return c.id == ecrit.id; });
        if (it != cache_.end()) {
            *it = ecrit;
            remplace = true;
        }
    }
    // Listeners are told only when a cached row was replaced; otherwise the lists they read have
    // not changed.
    if (remplace) leverCompteurEntrepot(&emplacementChangeNotifier);
    return ecrit;
}

void EmplacementService::retenir(const Emplacement& ecrit) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Emplacement& c) { return c.id == ecrit.id; });
        if (it != cache_.end())
            *it = ecrit;
        else
            cache_.push_back(ecrit);
    }
    leverCompteurEntrepot(&emplacementChangeNotifier);
}

void EmplacementService::supprimerEmplacement(const std::string& id, bool branche) {
    auto retires = retirerEmplacement(db_, id, branche);
    // The id asked for is added to those the write reports, so its cached row goes even when the
    // database had already lost it.
    retires.push_back(id);
    {
        std::lock_guard lock(mutex_);
        std::erase_if(cache_, [&](const Emplacement& e) {
            return std::find(retires.begin(), retires.end(), e.id) != retires.end();
        });
    }
    leverCompteurEntrepot(&emplacementChangeNotifier);
}

void EmplacementService::oublier(const std::string& id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(cache_, [&](const Emplacement& e) { return e.id == id; });
    }
    leverCompteurEntrepot(&emplacementChangeNotifier);
}

std::vector<DoublonGroup> EmplacementService::detecterDoublons() const {
    // Works on a copy, so the grouping below runs without the lock and sees one consistent list.
    const auto tous = emplacements();
    std::vector<std::string> entrepots;
    for (const auto& e : tous)
        if (std::find(entrepots.begin(), entrepots.end(), e.entrepotId) == entrepots.end())
            entrepots.push_back(e.entrepotId);
    std::vector<DoublonGroup> groupes;
    for (const auto& w : entrepots) {
        std::vector<Emplacement> defauts;
        std::vector<std::string> codes;  // in order of first appearance
        std::map<std::string, std::vector<Emplacement>> parCode;
        for (const auto& e : tous) {
            if (e.entrepotId != w) continue;
            // A default goes into the defaults list alone, so a default and a non-default sharing
            // a code do not form a group. Locations with an empty code are skipped unless they are
            // defaults.
            if (e.isDefault) {
                defauts.push_back(e);
            } else if (!e.code.empty()) {
                auto& liste = parCode[e.code];
                // An empty list means this code is new for the warehouse. The order is noted apart
                // because std::map would give the codes back sorted.
                if (liste.empty()) codes.push_back(e.code);
                liste.push_back(e);
            }
        }
        if (defauts.size() >= 2) {
            // Counted before the move: the initializers in the braces are evaluated left to right,
            // so the list has already been emptied into the group when the description is built.
            const std::string n = std::to_string(defauts.size());
            groupes.push_back({w, DoublonGroup::kDefaultMultiple, std::move(defauts),
                               n + " emplacements par défaut trouvés (devrait en avoir 1)"});
        }
        // Codes used once are dropped. With two defaults and others coded B1, B1 and B2, the
        // warehouse yields two groups: the defaults, then B1.
        for (const auto& code : codes) {
            auto& liste = parCode[code];
            if (liste.size() < 2) continue;
            const std::string n = std::to_string(liste.size());
            groupes.push_back(
                {w, DoublonGroup::kCodeDuplicate, std::move(liste), n + " emplacements avec le code \"" + code + "\""});
        }
    }
    return groupes;
}

void EmplacementService::supprimerDoublons(const std::vector<std::string>& ids) {
    // Each id is a separate removal without branche, so locations under it are not asked for, and
    // those removed before a failure stay removed.
    for (const auto& id : ids) supprimerEmplacement(id);
}

}  // namespace tavrin::stocks
