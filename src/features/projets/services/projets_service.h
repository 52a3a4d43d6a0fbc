#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/projets/models/equipe_projet.h"
#include "features/projets/models/projet.h"
#include "features/projets/models/projet_statut.h"
#include "features/projets/models/tache.h"

namespace tavrin {
class Preferences;
class RecordPatchSession;
}

namespace tavrin::projets {

// The one store of the projects module: projects, tasks, teams and status
// columns, each list one compact JSON array under its key in a preferences
// file of its own ("projets.json" beside the machine's preferences), so the
// large texts stay out of the file rewritten at every sync cursor. The lists
// stay on this machine: they are neither served nor mirrored.
//
// It keeps no copy: every operation reads its list again and every write
// replaces the whole array. Operations run one at a time under the store's
// lock, so a read-change-write never interleaves with another when screens
// call from workers. A refused write reloads the file, so that the next read
// shows what is stored; the failure reaches the caller. A stored text that is
// not an array of objects fails the read with the decoder's error.
class ProjetsService {
public:
    static ProjetsService& instance();
    // A store over its own file (tests, tools).
    explicit ProjetsService(const std::filesystem::path& file);
    ~ProjetsService();
    ProjetsService(const ProjetsService&) = delete;
    ProjetsService& operator=(const ProjetsService&) = delete;

    std::vector<Projet> getProjets();
    // None when no project has the id, or when the list cannot be read.
    std::optional<Projet> getProjet(const std::string& id);
    struct NouveauProjet {
        std::string nom;
        std::optional<std::string> description;
        std::string statutId;
        std::optional<DateTime> dateDebut;
        std::optional<DateTime> dateFin;
        double budgetEstime = 0;
        std::optional<std::int64_t> chefProjetId;
        std::vector<std::string> equipeIds;
    };
    Projet createProjet(const NouveauProjet& p);
    // What a form changed from the project it opened (base) applied to the
    // project as stored now: fields changed elsewhere meanwhile stay, a field
    // changed on both sides throws RecordPatchConflict (kept in session, so
    // that the next press applies the form's value) and nothing is written;
    // RecordPatchRefused once the project is gone. Returns what was stored.
    Projet modifierProjet(const Projet& base, const Projet& edite, RecordPatchSession& session);
    // The project and every task of it, each list in one write.
    void deleteProjet(const std::string& id);

    // The project's tasks, every depth, or the direct sub-tasks of parentId;
    // sorted by ordre, equal values in stored order.
    std::vector<Tache> getTaches(const std::string& projetId, const std::optional<std::string>& parentId = std::nullopt);
    struct NouvelleTache {
        std::string projetId;
        std::optional<std::string> parentId;
        std::string nom;
        std::optional<std::string> description;
        std::string statutId;
        PrioriteTache priorite = PrioriteTache::normale;
        std::optional<DateTime> dateDebut;
        std::optional<DateTime> dateFin;
        std::vector<std::int64_t> assigneIds;
        std::vector<std::string> predecesseurIds;
        double pourcentageAcheve = 0;
        double coutEstime = 0;
        bool estJalon = false;
    };
    // Its ordre is the number of tasks getTaches gives for its project and parent.
    Tache createTache(const NouvelleTache& t);
    // The same for a task (a drag of its column or dates meanwhile stays).
    Tache modifierTache(const Tache& base, const Tache& edite, RecordPatchSession& session);
    // The task with all its descendants, in one write.
    void deleteTache(const std::string& id);

    std::vector<EquipeProjet> getEquipes();
    EquipeProjet createEquipe(const std::string& nom, const std::vector<std::int64_t>& personnelIds,
                              const std::optional<std::string>& description = std::nullopt);
    // What the team form changed from the team it opened, applied to the
    // team as stored now (same rules as modifierProjet).
    EquipeProjet modifierEquipe(const EquipeProjet& base, const EquipeProjet& edite, RecordPatchSession& session);
    void deleteEquipe(const std::string& id);

    // Seeded with the six defaults only while the key is absent; sorted by ordre.
    std::vector<ProjetStatut> getStatuts();
    // A new column at the end, its place the number of columns as stored
    // when it is added; answers it as stored.
    ProjetStatut creerStatut(const std::string& nom, std::uint32_t couleur, bool estFinal);
    // What the column form changed from the column it opened, applied to the
    // column as stored now (same rules as modifierProjet).
    ProjetStatut modifierStatut(const ProjetStatut& base, const ProjetStatut& edite, RecordPatchSession& session);
    // A drag's renumbering, in one write: the stored columns named take the
    // places of ids in turn, those ids does not name (added meanwhile) follow
    // in their order; names, colours and columns removed meanwhile stay as stored.
    void reordonnerStatuts(const std::vector<std::string>& ids);
    void deleteStatut(const std::string& id);

    // "proj_", "tache_", "equipe_" + 12 random hex digits.
    static std::string newId(std::string_view prefix);
    const std::filesystem::path& file() const;

private:
    template <class T>
    std::vector<T> readList(std::string_view key) const;
    template <class T>
    void writeList(std::string_view key, const std::vector<T>& list);
    template <class T>
    T modifierLocked(std::string_view key, const char* collection, const T& base, const T& edite,
                     RecordPatchSession& session);
    std::vector<ProjetStatut> statutsLocked();
    EquipeProjet saveEquipe(const EquipeProjet& e);

    std::unique_ptr<Preferences> prefs_;
    mutable std::mutex mutex_;
};

}  // namespace tavrin::projets
