/*
 * Keeps projects, tasks, teams and status columns as JSON texts in one preferences file. A change
 * decodes the whole list with readList, alters it in memory and hands it back to writeList, so the
 * lock has to span both calls. The edit methods share modifierLocked, which merges a form's
 * changes into the record as stored at that moment. Status columns go through statutsLocked first,
 * since they alone have defaults to seed. mutex_ is not recursive: readList, writeList,
 * modifierLocked and statutsLocked expect it held and do not take it, while a method that calls
 * getProjets or saveEquipe must not hold it.
 */
#include "features/projets/services/projets_service.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/database/record_patch.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin::projets {

// Built on the first call, and the language makes that construction happen once even if two
// threads arrive together. plugins::preferences() must therefore be usable by the time of that
// first call, because its path decides the folder.
ProjetsService& ProjetsService::instance() {
    static ProjetsService store(plugins::preferences().path().parent_path() / "projets.json");
    return store;
}

ProjetsService::ProjetsService(const std::filesystem::path& file) : prefs_(std::make_unique<Preferences>(file)) {}

// Defined here rather than in the header, where Preferences is only declared: unique_ptr needs the
// complete type to delete it.
ProjetsService::~ProjetsService() = default;

const std::filesystem::path& ProjetsService::file() const { return prefs_->path(); }

// Drops the dashes of a version 4 UUID and keeps the first 12 hex digits. Those are its first two
// groups (8 + 4), which end just before the fixed version digit, so no kept digit is constant.
// With "proj_" the id is 5 + 12 = 17 characters long.
std::string ProjetsService::newId(std::string_view prefix) {
    std::string hex;
    for (char c : uuidV4())
        if (c != '-') hex.push_back(c);
    return std::string(prefix) + hex.substr(0, 12);
}

// Decodes the list under key, in stored order. An absent key gives an empty list, so a caller that
// must tell "absent" from "empty" has to ask containsKey itself, as statutsLocked does.
template <class T>
std::vector<T> ProjetsService::readList(std::string_view key) const {
    const auto text = prefs_->getString(std::string(key));
    std::vector<T> out;
    if (!text) return out;
    // Malformed text throws here; the check below is for text that parses but holds something
    // else, such as an object.
    const Json array = Json::parse(*text);
    if (!array.is_array()) throw std::runtime_error("La liste \"" + std::string(key) + "\" n'est pas un tableau JSON");
    out.reserve(array.size());
    for (const Json& element : array) {
        // One bad element fails the whole read instead of being skipped. Writes replace the entire
        // array, so a skipped element would be erased from the file by the next change.
        if (!element.is_object())
            throw std::runtime_error("La liste \"" + std::string(key) + "\" contient un élément qui n'est pas un objet");
        out.push_back(T::fromJson(element));
    }
    return out;
}

// Replaces the whole array under key. The caller must have read the list under the same lock hold,
// or it would overwrite changes made in between.
template <class T>
void ProjetsService::writeList(std::string_view key, const std::vector<T>& list) {
    // Starting from an explicit array makes an empty list store as [], which readList accepts and
    // which keeps the key present.
    Json array = Json::array();
    for (const T& item : list) array.push_back(item.toJson());
    try {
        prefs_->setString(std::string(key), array.dump());
    } catch (...) {
        // The refused value stays in memory; the file still holds the list
        // as it was, which the next read must show.
        try {
            // A failure of the reload is swallowed so that the rethrow below still carries the
            // write's own error, the one the caller needs.
            prefs_->reload();
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Replaces the record with the same id where it stands, or appends the item if there is none.
// Keeping the position matters because equal ordre values are listed in stored order.
template <class T>
void projetsUpsert(std::vector<T>& list, const T& item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == item.id; });
    if (it != list.end()) *it = item;
    else list.push_back(item);
}

// Without parentId the filter is on the project alone and takes tasks of every depth; with one,
// only direct children match. createTache counts this same selection to number a new task, so a
// change to the filter also changes the numbering.
std::vector<Tache> projetsTachesOf(const std::vector<Tache>& all, const std::string& projetId,
                                   const std::optional<std::string>& parentId) {
    std::vector<Tache> out;
    for (const Tache& t : all)
        if (t.projetId == projetId && (!parentId || t.parentId == parentId)) out.push_back(t);
    // The stable sort keeps tasks with equal ordre in stored order, so a listing does not shuffle
    // between two reads.
    std::stable_sort(out.begin(), out.end(), [](const Tache& a, const Tache& b) { return a.ordre < b.ordre; });
    return out;
}

}  // namespace

// --- projects ------------------------------------------------------------------------

std::vector<Projet> ProjetsService::getProjets() {
    std::lock_guard lock(mutex_);
    return readList<Projet>(kPreferenceProjets);
}

// Takes no lock of its own, because getProjets does and the mutex cannot be taken twice by one
// thread. A read error is turned into "none", so a caller cannot tell a corrupt list from an
// unknown id.
std::optional<Projet> ProjetsService::getProjet(const std::string& id) {
    try {
        for (const Projet& p : getProjets())
            if (p.id == id) return p;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Projet ProjetsService::createProjet(const NouveauProjet& n) {
    std::lock_guard lock(mutex_);
    auto list = readList<Projet>(kPreferenceProjets);
    // Read once, so that createdAt and updatedAt of a new project are equal.
    const DateTime now = DateTime::now();
    Projet p{.id = newId("proj_"),
             .nom = n.nom,
             .description = n.description,
             .statutId = n.statutId,
             .dateDebut = n.dateDebut,
             .dateFin = n.dateFin,
             .budgetEstime = n.budgetEstime,
             .chefProjetId = n.chefProjetId,
             .equipeIds = n.equipeIds,
             .actif = true,
             .createdAt = now,
             .updatedAt = now};
    projetsUpsert(list, p);
    writeList(kPreferenceProjets, list);
    return p;
}

namespace {

// Names the list fields and the French labels used when a project is patched. The static is built
// on the first call and lives until the program ends, so the returned reference can be kept.
const RecordPatchSpec& projetsSpecProjet() {
    static const RecordPatchSpec spec{.listes = {{"equipeIds", {.libelle = "Équipe"}}},
                                      .libelles = {{"nom", "Nom"},
                                                   {"description", "Description"},
                                                   {"statutId", "Statut"},
                                                   {"dateDebut", "Date de début"},
                                                   {"dateFin", "Date de fin"},
                                                   {"budgetEstime", "Budget estimé"},
                                                   {"chefProjetId", "Chef de projet"},
                                                   {"actif", "Actif"}}};
    return spec;
}

const RecordPatchSpec& projetsSpecTache() {
    static const RecordPatchSpec spec{.listes = {{"assigneIds", {.libelle = "Assigné"}},
                                                 {"predecesseurIds", {.libelle = "Prédécesseur"}}},
                                      .libelles = {{"nom", "Nom"},
                                                   {"description", "Description"},
                                                   {"statutId", "Statut"},
                                                   {"priorite", "Priorité"},
                                                   {"dateDebut", "Date de début"},
                                                   {"dateFin", "Date de fin"},
                                                   {"pourcentageAcheve", "Avancement"},
                                                   {"coutEstime", "Coût estimé"},
                                                   {"coutReel", "Coût réel"},
                                                   {"estJalon", "Jalon"},
                                                   {"parentId", "Tâche parente"}}};
    return spec;
}

const RecordPatchSpec& projetsSpecEquipe() {
    static const RecordPatchSpec spec{.listes = {{"personnelIds", {.libelle = "Membre"}}},
                                      .libelles = {{"nom", "Nom"}, {"description", "Description"}}};
    return spec;
}

const RecordPatchSpec& projetsSpecStatut() {
    static const RecordPatchSpec spec{
        .libelles = {{"nom", "Nom"}, {"couleur", "Couleur"}, {"estFinal", "Statut final"}, {"ordre", "Place"}}};
    return spec;
}

// Any name other than the three tested gets the task spec, "taches" included. A new collection
// needs its own line before the last return, or it would be patched under the task's fields.
const RecordPatchSpec& projetsSpec(std::string_view collection) {
    if (collection == "projets") return projetsSpecProjet();
    if (collection == "equipes") return projetsSpecEquipe();
    if (collection == "statuts") return projetsSpecStatut();
    return projetsSpecTache();
}

}  // namespace

// Three versions meet here: base as the form opened it, edite as the form leaves it, and the
// record stored now. The patch is taken between the first two and applied to the third. If base
// has nom "A", edite "B", and the stored record has since gained another description, the result
// has nom "B" and that new description. The caller holds mutex_, and collection must name the list
// that key holds, as it picks the spec.
template <class T>
T ProjetsService::modifierLocked(std::string_view key, const char* collection, const T& base, const T& edite,
                                 RecordPatchSession& session) {
    const RecordPatchSpec& spec = projetsSpec(collection);
    auto list = readList<T>(key);
    // The lookup uses the id of base, the record the form opened; an id changed in edite plays no
    // part in it.
    const auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == base.id; });
    if (it == list.end()) throw RecordPatchRefused("Cet enregistrement a été supprimé entre-temps");
    const RecordPatch patch = session.vers(spec, collection, base.id, base.toJson(), edite.toJson());
    std::vector<RecordPatchConflit> conflits;
    const Json fusion = fusionnerRecordPatch(it->toJson(), patch, spec, conflits);
    // The conflict is handed to the session before it is thrown, since the session is what carries
    // it over to the next attempt. Nothing has been written at this point, and the local list is
    // simply dropped.
    if (!conflits.empty()) {
        RecordPatchConflict conflit(std::move(conflits));
        session.retenir(conflit);
        throw conflit;
    }
    session.oublier();
    // A form that changed nothing causes no write, yet still gets the record as stored now, which
    // may differ from the base it passed in.
    if (patch.vide()) return *it;
    *it = T::fromJson(fusion);
    const T stocke = *it;
    writeList(key, list);
    return stocke;
}

Projet ProjetsService::modifierProjet(const Projet& base, const Projet& edite, RecordPatchSession& session) {
    std::lock_guard lock(mutex_);
    return modifierLocked(kPreferenceProjets, "projets", base, edite, session);
}

Tache ProjetsService::modifierTache(const Tache& base, const Tache& edite, RecordPatchSession& session) {
    std::lock_guard lock(mutex_);
    return modifierLocked(kPreferenceTaches, "taches", base, edite, session);
}

// An unknown id is no error: the project list is written back with the same content.
void ProjetsService::deleteProjet(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto list = readList<Projet>(kPreferenceProjets);
    std::erase_if(list, [&](const Projet& p) { return p.id == id; });
    writeList(kPreferenceProjets, list);
    if (!prefs_->containsKey(std::string(kPreferenceTaches))) return;
    auto taches = readList<Tache>(kPreferenceTaches);
    // The size tells whether a task was removed, so a project without tasks does not cause a
    // second write.
    const auto before = taches.size();
    std::erase_if(taches, [&](const Tache& t) { return t.projetId == id; });
    if (taches.size() != before) writeList(kPreferenceTaches, taches);
}

// --- tasks ---------------------------------------------------------------------------

std::vector<Tache> ProjetsService::getTaches(const std::string& projetId, const std::optional<std::string>& parentId) {
    std::lock_guard lock(mutex_);
    return projetsTachesOf(readList<Tache>(kPreferenceTaches), projetId, parentId);
}

Tache ProjetsService::createTache(const NouvelleTache& n) {
    std::lock_guard lock(mutex_);
    auto list = readList<Tache>(kPreferenceTaches);
    const DateTime now = DateTime::now();
    // ordre is counted on the list read under this same lock, so two simultaneous creations cannot
    // count the same siblings. For a task with no parent the count covers the project's tasks at
    // every depth: two top-level tasks with one sub-task give the next top-level task ordre 3.
    Tache t{.id = newId("tache_"),
            .projetId = n.projetId,
            .parentId = n.parentId,
            .nom = n.nom,
            .description = n.description,
            .statutId = n.statutId,
            .priorite = n.priorite,
            .dateDebut = n.dateDebut,
            .dateFin = n.dateFin,
            .assigneIds = n.assigneIds,
            .predecesseurIds = n.predecesseurIds,
            .pourcentageAcheve = n.pourcentageAcheve,
            .coutEstime = n.coutEstime,
            .coutReel = 0,
            .operationTresorerieId = std::nullopt,
            .estJalon = n.estJalon,
            .ordre = static_cast<std::int64_t>(projetsTachesOf(list, n.projetId, n.parentId).size()),
            .createdAt = now,
            .updatedAt = now};
    projetsUpsert(list, t);
    writeList(kPreferenceTaches, list);
    return t;
}

void ProjetsService::deleteTache(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (!prefs_->containsKey(std::string(kPreferenceTaches))) return;
    auto list = readList<Tache>(kPreferenceTaches);
    // Every descendant goes with the task: a sub-task left under a parent
    // that is gone could never be shown or deleted again.
    std::set<std::string> gone{id};
    // Repeats until a pass adds nothing, because a child may be stored before its parent. With the
    // order A1a, A1, A and A deleted, the first pass adds A1, the second A1a, the third nothing.
    // Only a newly inserted id counts as growth, so the loop ends even if parents form a cycle.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Tache& t : list)
            if (t.parentId && gone.count(*t.parentId) && gone.insert(t.id).second) grew = true;
    }
    std::erase_if(list, [&](const Tache& t) { return gone.count(t.id) > 0; });
    writeList(kPreferenceTaches, list);
}

// --- teams ---------------------------------------------------------------------------

std::vector<EquipeProjet> ProjetsService::getEquipes() {
    std::lock_guard lock(mutex_);
    return readList<EquipeProjet>(kPreferenceEquipes);
}

// Leaves the locking to saveEquipe, so it must not take mutex_ itself.
EquipeProjet ProjetsService::createEquipe(const std::string& nom, const std::vector<std::int64_t>& personnelIds,
                                          const std::optional<std::string>& description) {
    return saveEquipe(EquipeProjet{
        .id = newId("equipe_"), .nom = nom, .personnelIds = personnelIds, .description = description, .updatedAt = DateTime::now()});
}

EquipeProjet ProjetsService::saveEquipe(const EquipeProjet& e) {
    std::lock_guard lock(mutex_);
    auto list = readList<EquipeProjet>(kPreferenceEquipes);
    projetsUpsert(list, e);
    writeList(kPreferenceEquipes, list);
    return e;
}

EquipeProjet ProjetsService::modifierEquipe(const EquipeProjet& base, const EquipeProjet& edite,
                                           RecordPatchSession& session) {
    std::lock_guard lock(mutex_);
    return modifierLocked(kPreferenceEquipes, "equipes", base, edite, session);
}

void ProjetsService::deleteEquipe(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto list = readList<EquipeProjet>(kPreferenceEquipes);
    std::erase_if(list, [&](const EquipeProjet& e) { return e.id == id; });
    writeList(kPreferenceEquipes, list);
}

// --- status columns ------------------------------------------------------------------

std::vector<ProjetStatut> ProjetsService::statutsLocked() {
    if (!prefs_->containsKey(std::string(kPreferenceStatuts))) {
        auto defaults = ProjetStatut::defauts();
        writeList(kPreferenceStatuts, defaults);
        return defaults;
    }
    auto list = readList<ProjetStatut>(kPreferenceStatuts);
    std::stable_sort(list.begin(), list.end(), [](const ProjetStatut& a, const ProjetStatut& b) { return a.ordre < b.ordre; });
    return list;
}

std::vector<ProjetStatut> ProjetsService::getStatuts() {
    std::lock_guard lock(mutex_);
    return statutsLocked();
}

// Reading through statutsLocked seeds the defaults first; with six seeded columns the new one gets
// ordre 6, the seventh place.
ProjetStatut ProjetsService::creerStatut(const std::string& nom, std::uint32_t couleur, bool estFinal) {
    std::lock_guard lock(mutex_);
    auto list = statutsLocked();
    const DateTime now = DateTime::now();
    ProjetStatut s{.id = newId("statut_"),
                   .nom = nom,
                   .couleur = couleur,
                   .ordre = static_cast<std::int64_t>(list.size()),
                   .estFinal = estFinal,
                   .updatedAt = now};
    list.push_back(s);
    writeList(kPreferenceStatuts, list);
    return s;
}

ProjetStatut ProjetsService::modifierStatut(const ProjetStatut& base, const ProjetStatut& edite,
                                           RecordPatchSession& session) {
    std::lock_guard lock(mutex_);
    statutsLocked();  // the defaults are seeded before a first edit reads them
    return modifierLocked(kPreferenceStatuts, "statuts", base, edite, session);
}

// With A, B, C, D stored and ids C, A, X, the result is C 0, A 1, B 2, D 3: X matches nothing and
// is passed over. An empty ids just renumbers the columns from 0 in their present order.
void ProjetsService::reordonnerStatuts(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    auto list = statutsLocked();  // in stored order
    std::vector<ProjetStatut> ordonnes;
    for (const auto& id : ids)
        if (auto it = std::find_if(list.begin(), list.end(), [&](const ProjetStatut& s) { return s.id == id; });
            it != list.end()) {
            // A placed column leaves the list at once. An id given twice then finds nothing the
            // second time, and the loop below appends only columns not yet placed.
            ordonnes.push_back(std::move(*it));
            list.erase(it);
        }
    for (auto& s : list) ordonnes.push_back(std::move(s));
    for (std::size_t i = 0; i < ordonnes.size(); ++i) ordonnes[i].ordre = std::int64_t(i);
    writeList(kPreferenceStatuts, ordonnes);
}

// The remaining columns keep their ordre, so a gap may stay until the next reordonnerStatuts;
// sorting needs only the relative values.
void ProjetsService::deleteStatut(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto list = statutsLocked();
    std::erase_if(list, [&](const ProjetStatut& s) { return s.id == id; });
    writeList(kPreferenceStatuts, list);
}

}  // namespace tavrin::projets
