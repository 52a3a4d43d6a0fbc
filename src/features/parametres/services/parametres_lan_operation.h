#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/database/record_patch.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
namespace users {
struct User;
}
}  // namespace tavrin

namespace tavrin::parametres {

struct ParametresModules;

// Who saves settings, as the audit journal names them.
struct ParametresAuteur {
    std::string id;
    std::string nom;
};

// The operation a client machine asks the server machine to run for a
// settings save: {"document": name, "patch": the sections changed since the
// copy the save started from, "userId": the till's signed-in user, when one
// is}, answered {"parametres": the document as stored}.
inline constexpr const char* kOpEnregistrerParametres = "parametres.enregistrer";
// The messaging module, whose section every user is shown.
inline constexpr const char* kModuleMessagerie = "messagerie";
inline constexpr const char* kParametresNonPermis = "Vous n'avez pas la permission d'effectuer cette action";

// Whether the user may save what the patch changes of the document. An
// administrator changes any of it; every other active account what it
// changes for itself alone (the look of its home), the messaging module's
// settings (never its entry in the module list, which acts for every user),
// a list's view choice of a module it works in and, with the treasury, the
// payment modes.
bool parametresPatchPermis(const std::optional<users::User>& qui, const std::string& document,
                           const RecordPatch& patch);

// The operation that moves the print zones' article counts, the one road by
// which they change: {"ecarts": {zone id: articles added (or taken off)}},
// answered {"parametres": the general settings as stored}.
inline constexpr const char* kOpCompterZones = "parametres.compterZones";

// The form of a document that patches compare and carry: every print
// zone's count at zero (no save moves a count), each module's own settings
// apart under "specifiques.<module id>" (changed key by key).
Json parametresPourPatch(const std::string& document, Json doc);
// A merge in that form back as a document, the counts as stocke holds them.
Json parametresDepuisPatch(const std::string& document, Json fusion, const Json& stocke);
// A patch's field ("ventes.modesPaiement", or a whole section) in the document.
void parametresPoserChamp(Json& doc, const std::string& champ, const Json& valeur);
const Json* parametresChamp(const Json& doc, const std::string& champ);

// Moves the counts on this machine's database (the caller holds the write
// transaction) and answers the general settings as stored.
Json appliquerComptageZonesIci(IsarDatabaseService& db, const std::map<std::string, int>& ecarts);

// How one settings document is patched: each section of the general settings
// (the identity, the sales, the printing...) is one field, so that a section
// saved on one machine never reverts another section saved meanwhile on
// another, and inside a section key by key; the module settings change module
// by module and field by field.
const RecordPatchSpec& parametresPatchSpec(const std::string& document);

// The document as its model reads it, so that two copies compare by their values.
Json parametresNormaliser(const std::string& document, const Json& doc);

// Applies the patch to the document as stored now on this machine's database
// (the caller holds the write transaction) and answers the document written.
// A section changed here since the save's copy and changed by the save too
// throws RecordPatchConflict; an unknown document throws RecordPatchRefused.
Json appliquerParametresIci(IsarDatabaseService& db, const std::string& document, const RecordPatch& patch,
                            const ParametresAuteur& auteur);
// Journals each module switched on or off or removed between the two lists,
// for the user who saved it.
void journaliserModulesPourTous(IsarDatabaseService& db, const ParametresModules& avant,
                                const ParametresModules& apres, const ParametresAuteur& auteur);

// The French message of a settings save refused by a conflict: the sections
// named, and that the settings shown were read again.
std::string parametresConflitMessage(const RecordPatchConflict& conflit);

void registerParametresLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::parametres
