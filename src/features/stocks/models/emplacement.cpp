/*
 * Creates identifiers for storage locations, converts locations to JSON and back, and answers
 * questions about the tree they form. The tree exists only through parent ids: the leaf and path
 * functions work it out from the list they are given, so their answers depend on which locations
 * that list holds. Identifier creation shares one mutex-guarded state across the process.
 */
#include "features/stocks/models/emplacement.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "platform/ids.h"

namespace tavrin::stocks {

namespace {

// Six decimal digits from the secure random source (the first 32 random bits
// of a UUID v4), redrawn above the largest multiple of 10^6 to stay uniform.
std::uint32_t emplacementRandomSuffix() {
    constexpr std::uint64_t kRange = 1000000;
    // 2^32 is 4294967296, so the limit is 4294000000. Without the redraw, the 967296 values above
    // it would make the suffixes 0 to 967295 slightly more likely than the rest.
    constexpr std::uint64_t kLimit = (std::uint64_t(1) << 32) / kRange * kRange;
    for (;;) {
        std::string uuid = uuidV4();
        // not typed: an identifier's hex digits
        std::uint64_t v = std::stoull(uuid.substr(0, 8), nullptr, 16);
        if (v < kLimit) return static_cast<std::uint32_t>(v % kRange);
    }
}

// State shared by the calls to generateId; millis and used belong together and are touched only
// with the mutex held.
struct EmplacementIdGuard {
    std::mutex mutex;
    std::int64_t millis = 0;
    std::unordered_set<std::uint32_t> used;  // suffixes given out during `millis`
};

}  // namespace

std::string Emplacement::generateId() {
    static EmplacementIdGuard guard;
    std::lock_guard lock(guard.mutex);
    for (;;) {
        std::int64_t ms = DateTime::now().millisecondsSinceEpoch();
        if (ms != guard.millis) {
            guard.millis = ms;
            guard.used.clear();
        }
        // A million identifiers in one millisecond: wait for the clock to move.
        if (guard.used.size() >= 1000000) continue;
        std::uint32_t suffix;
        // insert reports false for a suffix already given out in this millisecond, and another is
        // then drawn.
        do {
            suffix = emplacementRandomSuffix();
        } while (!guard.used.insert(suffix).second);
        std::string digits = std::to_string(suffix);
        // Zeros are added on the left, so 42 becomes 000042. A suffix is below 1000000 and has at
        // most six digits, so the subtraction cannot go below zero.
        return "EMP-" + std::to_string(ms) + "-" + std::string(6 - digits.size(), '0') + digits;
    }
}

Json Emplacement::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["entrepotId"] = entrepotId;
    j["code"] = code;
    j["nom"] = nom;
    j["type"] = json::value(type);
    j["parentEmplacementId"] = json::value(parentEmplacementId);
    j["isDefault"] = isDefault;
    j["actif"] = actif;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Emplacement Emplacement::fromJson(const Json& j) {
    json::requireObject(j);
    return Emplacement{
        .id = json::stringOr(j, "id", ""),
        .entrepotId = json::stringOr(j, "entrepotId", ""),
        .code = json::stringOr(j, "code", ""),
        .nom = json::stringOr(j, "nom", ""),
        .type = json::optString(j, "type"),
        .parentEmplacementId = json::optString(j, "parentEmplacementId"),
        .isDefault = json::boolOr(j, "isDefault", false),
        .actif = json::boolOr(j, "actif", true),
        .createdAt = json::dateTolerantOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

// Code, warehouse and parent cannot be changed this way. The update time is replaced even when no
// change is given.
Emplacement Emplacement::copyWith(const DateTime& newUpdatedAt, const Changes& c) const {
    Emplacement e = *this;
    if (c.nom) e.nom = *c.nom;
    if (c.type) e.type = c.type;
    if (c.actif) e.actif = *c.actif;
    e.updatedAt = newUpdatedAt;
    return e;
}

std::vector<Emplacement> emplacementsFeuilles(const std::vector<Emplacement>& emplacements) {
    // Parents are gathered in a first pass because a child may stand before or after its parent in
    // the list. With A, B under A and C under B, the set holds A and B, and only C is returned.
    std::unordered_set<std::string> parents;
    for (const auto& e : emplacements)
        if (e.parentEmplacementId) parents.insert(*e.parentEmplacementId);
    std::vector<Emplacement> out;
    for (const auto& e : emplacements)
        if (!parents.contains(e.id)) out.push_back(e);
    return out;
}

std::string cheminEmplacement(const std::vector<Emplacement>& emplacements, const std::string& emplacementId) {
    const auto find = [&](const std::string& id) -> const Emplacement* {
        auto it = std::find_if(emplacements.begin(), emplacements.end(), [&](const Emplacement& e) { return e.id == id; });
        return it == emplacements.end() ? nullptr : &*it;
    };
    const Emplacement* current = find(emplacementId);
    if (!current) return {};
    std::string path = current->nom;
    // A parent cycle can arrive by sync; a true path is never longer than the list.
    for (std::size_t steps = 0; steps < emplacements.size(); ++steps) {
        // An empty parent id marks a root just as a missing one does. If A and B name each other
        // as parent, the path from A grows to "B → A", then "A → B → A", and stops after two
        // steps, the size of the list.
        if (!current->parentEmplacementId || current->parentEmplacementId->empty()) break;
        const Emplacement* parent = find(*current->parentEmplacementId);
        // A parent outside the list ends the path at the highest location found, without an error.
        if (!parent) break;
        path = parent->nom + " \u2192 " + path;
        current = parent;
    }
    return path;
}

}  // namespace tavrin::stocks
