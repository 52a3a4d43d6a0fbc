#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/json.h"
#include "platform/value_notifier.h"

namespace tavrin {
class DataRepositoryClients;
class IsarDatabaseService;
class JournalOperationService;
}  // namespace tavrin

namespace tavrin {
class RecordPatchSession;
}

namespace tavrin::stocks {
struct MouvementStock;
}

namespace tavrin::fournisseurs {

class CategorieFournisseurService;

// A supplier's purchases as the stored movements give them: the amount, tax
// included, of every entry of goods naming its code, whatever its status.
// The directory, its statistics and the supplier's own page all read it here.
double totalAchatsDesEntrees(const std::vector<stocks::MouvementStock>& entrees, const std::string& fournisseurCode);

inline constexpr const char* kFournisseurNonTrouve = "Fournisseur non trouvé: ";
inline constexpr const char* kFournisseurDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";

// The suppliers of the site. Lists go through the server's "fournisseurs"
// document on every machine (the server machine's own client included); the
// lookup by id and the writes through the database service: the server
// machine's own database, the server's keyed operations from a client
// machine. The list reads never fail: an unreachable server looks like an
// empty directory, with a console line. Writes check the signed-in user's
// rights, raise what the repository raises (no server: "Serveur LAN non
// connecté") and bump the change counter on the main thread only once the
// write has landed.
class FournisseurService {
public:
    struct Services {
        DataRepositoryClients* repository = nullptr;  // null: the process-wide one
        IsarDatabaseService* database = nullptr;
        CategorieFournisseurService* categories = nullptr;
        JournalOperationService* journal = nullptr;
        // The signed-in user; unset: the process-wide user service's.
        std::function<std::optional<users::User>()> acteur;
        // The application clock (cloud-corrected); unset: the sync service's.
        std::function<DateTime()> horloge;
        // Whether the server can be reached; unset: the process-wide repository's.
        std::function<bool()> connecte;
    };
    FournisseurService();
    explicit FournisseurService(Services services);
    static FournisseurService& instance();

    static ValueNotifier<std::int64_t>& fournisseurChangeNotifier();

    std::vector<Fournisseur> getFournisseurs();
    // The same list kept to the suppliers whose actif is true, order kept.
    std::vector<Fournisseur> getFournisseursActifs();
    std::vector<CategorieFournisseurModel> getCategories();
    // "total", "actifs", "inactifs", "totalAchats", "parCategorie" (category
    // name to count; a later namesake replaces an earlier one).
    Json getStats();
    std::optional<Fournisseur> getFournisseurById(const std::string& id);
    // Right "fournisseurs"/"creer", or "achat"/"associer_prix" (the purchasing
    // desk creates suppliers while pricing). Stored under f's id by the
    // server (under this thread's operation key from a client machine): the
    // supplier already under it answers as stored, another one with its
    // e-mail refuses it. Returns the supplier as stored.
    Fournisseur addFournisseur(const Fournisseur& f);
    // The edit form's save: only what changed from base (the supplier as the
    // form opened it) to edited, applied to the stored supplier; the purchase
    // totals stay as the orders left them. Right "fournisseurs"/"modifier".
    // Throws RecordPatchConflict for a field changed meanwhile.
    Fournisseur modifierFournisseur(const Fournisseur& base, const Fournisseur& edite, RecordPatchSession& session);
    // Right "fournisseurs"/"supprimer". On the server machine journalled
    // first, then deleted; an unknown id is journalled without a name and
    // still signalled. From a client machine, the server's operation under
    // this thread's key, which journals the supplier it removes in the server
    // machine's journal.
    void deleteFournisseur(const std::string& id);
    // Sets the supplier active or not: a patch of the flag alone (stamped
    // with the application clock), so that a press after a lost answer, or a
    // supplier another machine already set so, answers success rather than
    // flipping it back; other fields changed meanwhile stay. Made under this
    // thread's operation key. Right "fournisseurs"/"modifier".
    Fournisseur definirActif(const std::string& id, bool actif);

    // "frn_", the local clock's milliseconds and a random tail.
    static std::string generateId();

private:
    void exigerDroit(const char* module, const char* feature, const char* autreModule = nullptr,
                     const char* autreFeature = nullptr) const;
    void exigerConnexion() const;
    Json ecrireSurServeur(const char* operation, const Json& args);
    static void notifyChange();
    DataRepositoryClients& repository() const;
    IsarDatabaseService& database() const;
    CategorieFournisseurService& categories() const;
    JournalOperationService& journal() const;

    Services services_;
};

}  // namespace tavrin::fournisseurs
