#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;

namespace users {
struct User;
}

// How the records of one collection are edited by patches: the figures that
// operations keep (never written by a form), the stamps every save writes
// (never a conflict), and the lists inside the record that are patched item
// by item. Labels name the fields in French for the conflict message; the
// labelled fields are the ones its forms edit, and a patch naming any other
// field is refused.
struct RecordPatchSpec {
    struct Liste {
        std::string cle = "id";            // the item's identifier inside the list
        std::set<std::string> gardes;      // the item's figures kept by operations
        std::string libelle;               // how the list is named ("Variante")
        std::string champNom;              // the item's field that names it in a message
    };
    std::set<std::string> gardes;
    std::set<std::string> horodatage = {"updatedAt", "updatedBy", "updatedByName"};
    std::map<std::string, Liste> listes;
    // Maps inside the record (client id -> rate) patched key by key.
    std::set<std::string> dictionnaires;
    // Inside such a map, the keys whose values are maps of their own, patched
    // key by key too ("champsPersonnalises.telephones.Portable"): two
    // machines' edits of two phones both land.
    std::map<std::string, std::set<std::string>> sousDictionnaires;
    // Maps whose keys are the labels users typed: a conflict names the key
    // alone and shows both values.
    std::set<std::string> dictionnairesNommes;
    std::map<std::string, std::string> libelles;

    // Whether a patch may write this field: a labelled one, a list or a map
    // patched item by item, a stamp; never a figure kept for operations.
    bool modifiable(const std::string& champ) const;
};

// What a form changed of one stored record, computed from the copy it opened
// (the base) and the one it would save (edited): for each changed field its
// value in the base and the form's value; for each list, per item, whether it
// was added, removed or which of its fields changed. Fields its RecordPatchSpec keeps
// for operations never enter a patch.
struct RecordPatch {
    struct Element {
        enum class Mode { modifier, ajouter, retirer };
        std::string id;
        Mode mode = Mode::modifier;
        Json champs = Json::object();  // field -> {"avant", "apres"} (modifier)
        Json element;                  // the whole new item (ajouter)
    };

    // A record is changed, made (a whole new record: document) or removed.
    enum class Mode { modifier, creer, supprimer };

    std::string collection;
    std::string id;
    Mode mode = Mode::modifier;
    Json champs = Json::object();  // field -> {"avant": base value, "apres": edited value}
    std::map<std::string, std::vector<Element>> listes;
    Json document;  // creer: the new record

    static RecordPatch creation(const std::string& collection, const std::string& id, Json document);
    static RecordPatch suppression(const std::string& collection, const std::string& id);

    bool vide() const;
    // The fields and items the patch names, for a test or a log.
    std::vector<std::string> nomsDesChamps() const;

    static RecordPatch entre(const std::string& collection, const std::string& id, const Json& base,
                             const Json& edite, const RecordPatchSpec& spec);

    Json toJson() const;
    static RecordPatch fromJson(const Json& j);
};

// One field changed in the store since the form opened and changed by the
// form too: its path in the patch ("nom", "variantes[v1].prixVente"), its
// label and the value stored now.
struct RecordPatchConflit {
    std::string collection;
    std::string id;
    std::string chemin;
    std::string libelle;
    Json valeurEnregistree;
    // The form's value, told beside the stored one for a named key.
    std::optional<Json> valeurSaisie;

    std::string message() const;
    Json toJson() const;
    static RecordPatchConflit fromJson(const Json& j);
};

// A patch met fields changed on both sides: nothing was written. what() is
// the French message naming each field with the value stored now.
class RecordPatchConflict : public std::runtime_error {
public:
    explicit RecordPatchConflict(std::vector<RecordPatchConflit> conflits);
    const std::vector<RecordPatchConflit>& conflits() const { return conflits_; }
    Json toJson() const;
    static std::optional<RecordPatchConflict> fromJson(const Json& j);

private:
    std::vector<RecordPatchConflit> conflits_;
};

// The refusal of a patch whose record is gone.
inline constexpr const char* kRecordPatchSupprime = "Cet enregistrement a été supprimé entre-temps";

// The record cannot be patched as it stands (gone, or in a state a form may
// no longer edit): nothing was written.
class RecordPatchRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored record with the patch applied. Fields and items nobody else
// touched since the base merge; one changed on both sides to different values
// is a conflict, added to conflits (the result is then not to be written).
// Guarded fields in the patch are dropped.
Json fusionnerRecordPatch(const Json& stocke, const RecordPatch& patch, const RecordPatchSpec& spec,
                          std::vector<RecordPatchConflit>& conflits);

// Whether two JSON values hold the same data (object keys in any order,
// integers and decimals of one value equal).
bool memeValeurJson(const Json& a, const Json& b);

// The collections that forms edit by patches, each with its spec and its
// typed read and write on the database.
struct RecordPatchKind {
    RecordPatchSpec spec;
    std::function<std::optional<Json>(IsarDatabaseService&, const std::string& id)> lire;
    std::function<void(IsarDatabaseService&, const Json& fusionne)> ecrire;
    // Removes the record (kinds whose records a form may remove or make).
    std::function<void(IsarDatabaseService&, const std::string& id)> supprimer;
    // Refuses a patch of a record in a state forms no longer edit (throws RecordPatchRefused).
    std::function<void(const Json& stocke)> verifier;
    // Refuses an edit from a client machine that moves a bounded field (a
    // date) outside what the record's creation takes, given the record as
    // merged and the patch (throws RecordPatchRefused).
    std::function<void(const Json& fusionne, const RecordPatch& patch)> borner;
    // Writes the names the record derives from its other fields (an agent's
    // name from the agent's account, the date a notice went out) over what
    // the patch sent, given the record as merged (or made), the record as
    // stored (none for a new one) and the patch.
    std::function<void(IsarDatabaseService&, Json& fusionne, const Json* stocke, const RecordPatch& patch)> deriver;
    // The right an account needs to patch it (the server checks it for client machines).
    std::function<bool(const users::User&)> autorise;
    // Whether its forms make new records by patch; the others are made by an
    // operation of their own, which draws their number and their figures.
    bool creation = false;
};

class RecordPatchKinds {
public:
    static RecordPatchKinds& instance();
    // The kind, or RecordPatchRefused for a collection forms do not patch.
    const RecordPatchKind& get(const std::string& collection) const;
    const RecordPatchSpec& spec(const std::string& collection) const { return get(collection).spec; }

    // What a module does once records of a collection were written or removed
    // by patches on this machine (inside the write's transaction): a cache of
    // its own to tell. Added at start-up, before any patch is applied.
    // document: the record as written, or as it was stored before its removal.
    using Suivi = std::function<void(const Json& document, bool supprime)>;
    void suivre(const std::string& collection, Suivi suivi);
    void signaler(const std::string& collection, const Json& document, bool supprime) const;
    // Every collection forms patch.
    std::vector<std::string> collections() const;

private:
    RecordPatchKinds();
    std::map<std::string, RecordPatchKind> kinds_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Suivi>> suivis_;
};

// The collections edit forms patch.
namespace patch_collections {
inline constexpr const char* kClients = "clients";
inline constexpr const char* kArticles = "articles";  // its variants patched as its list
inline constexpr const char* kArticleGroupesPrix = "articleGroupesPrix";
inline constexpr const char* kArticleEntrepots = "articleEntrepots";
inline constexpr const char* kFactures = "factures";
inline constexpr const char* kDevis = "devis";
inline constexpr const char* kFormules = "formules";
inline constexpr const char* kFournisseurs = "fournisseurs";
inline constexpr const char* kComptesTresorerie = "comptesTresorerie";
inline constexpr const char* kVariantes = "variantes";
inline constexpr const char* kArticleVariantes = "articleVariantes";
inline constexpr const char* kTiersPayants = "tiersPayants";
inline constexpr const char* kReglesCouverture = "reglesCouverture";
inline constexpr const char* kGroupes = "groupes";
inline constexpr const char* kEntrepots = "entrepots";
inline constexpr const char* kEmplacements = "emplacements";
inline constexpr const char* kTablesSalle = "tablesSalle";  // the floor plan's tables
inline constexpr const char* kActivites = "activites";  // the CRM calendar's activities
inline constexpr const char* kLeads = "leads";            // their activity log and history patched item by item
inline constexpr const char* kTickets = "tickets";        // support tickets' fields, never their thread
inline constexpr const char* kConges = "conges";          // staff leave
inline constexpr const char* kDepartments = "departments";
inline constexpr const char* kPostes = "postes";
inline constexpr const char* kPersonnels = "personnels";  // staff members
inline constexpr const char* kCategoriesFournisseurs = "categoriesFournisseurs";
inline constexpr const char* kComptes = "comptes";  // the chart of accounts
inline constexpr const char* kCategories = "categories";
inline constexpr const char* kFamilles = "familles";
inline constexpr const char* kPromotions = "promotions";
inline constexpr const char* kFormuleFamilles = "formuleFamilles";
inline constexpr const char* kFormuleCategories = "formuleCategories";
inline constexpr const char* kExpressionsBesoin = "expressionsBesoin";  // purchase requisitions' drafts
}  // namespace patch_collections

// The operation a client machine asks the server machine to run for a save
// made of patches: {"patches": [...]}, answered {"enregistres": [record, ...]}.
inline constexpr const char* kOpAppliquerModifications = "donnees.appliquerModifications";

// Applies the patches to the records as stored now, all or none, in one write
// transaction: here on the machine holding the database, else through the
// server's keyed operation (under this thread's operation key, so that a
// retry of the same action applies once). Returns the records as written, in
// the patches' order (empty patches are skipped and answer the stored record).
// Throws RecordPatchConflict or RecordPatchRefused and writes nothing.
std::vector<Json> appliquerModifications(IsarDatabaseService& db, const std::vector<RecordPatch>& patches);

// The same, on this machine's database inside the caller's transaction: what
// the server's operation runs. A patch naming a field its forms do not edit,
// or who did something (createdBy, validatedBy... at any depth), is refused;
// a creation of a record already stored is refused. A new record is stored
// as its form makes it: the figures kept for operations at their start, no
// validator, and auteur (the asking account, when a client machine asks) as
// its creator.
std::vector<Json> appliquerModificationsIci(IsarDatabaseService& db, const std::vector<RecordPatch>& patches,
                                            const users::User* auteur = nullptr);

}  // namespace tavrin

namespace tavrin {

// The copy an edit form opened, as JSON, kept for its saves: each save is the
// patch from it to what the form holds. After a conflict the fields named
// take the value stored now as their base, so that the next press applies the
// form's value over it (and a change made again meanwhile is a new conflict).
class RecordPatchBase {
public:
    RecordPatchBase() = default;
    RecordPatchBase(std::string collection, std::string id, Json base)
        : collection_(std::move(collection)), id_(std::move(id)), base_(std::move(base)) {}

    bool ouvert() const { return !collection_.empty(); }
    const Json& base() const { return base_; }
    RecordPatch vers(const Json& edite) const;
    void reprendre(const RecordPatchConflict& conflit);

private:
    std::string collection_;
    std::string id_;
    Json base_;
};

// One edit form's saves over time: the values stored meanwhile that a
// conflict showed (they become the base of their fields for the next press)
// and the key of the save not yet through, kept across presses with the same
// patches so that a retry after a lost answer applies once; a press after a
// correction ends that save under its key before sending the correction. Used by one save
// at a time (a form's worker holds it by shared ownership).
class RecordPatchSession {
public:
    // The patch from the form's opened copy (with the fields a conflict showed
    // taken as stored) to edited.
    RecordPatch vers(const std::string& collection, const std::string& id, const Json& base, const Json& edite) const;
    // Applies the patches (appliquerModifications); on a conflict, takes the
    // stored values as the new base of their fields and rethrows.
    std::vector<Json> appliquer(IsarDatabaseService& db, const std::vector<RecordPatch>& patches);

    // The same for a store of its own (a file, not the database), whose kinds
    // are not registered: the patch under the given spec, and what its write
    // answered (a conflict kept for the next press, a success forgetting them).
    RecordPatch vers(const RecordPatchSpec& spec, const std::string& collection, const std::string& id,
                     const Json& base, const Json& edite) const;
    void retenir(const RecordPatchConflict& conflit);
    void oublier() { repris_.clear(); }

private:
    std::vector<RecordPatchConflit> repris_;
    LanActionEnAttente action_;
    // Sent from a client machine and not heard back: perhaps applied. A
    // press with other patches (the user corrected a field meanwhile) first
    // ends these under their key, then sends only what the correction adds.
    std::optional<std::vector<RecordPatch>> enAttente_;
};

}  // namespace tavrin
