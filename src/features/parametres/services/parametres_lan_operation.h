#pragma once

#include <string>

#include "core/database/record_patch.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::parametres {

// The operation a client machine asks the server machine to run for a
// settings save: {"document": name, "patch": the sections changed since the
// copy the save started from}, answered {"parametres": the document as stored}.
inline constexpr const char* kOpEnregistrerParametres = "parametres.enregistrer";

// How one settings document is patched: each section of the general settings
// (the identity, the sales, the printing...) is one field, so that a section
// saved on one machine never reverts another section saved meanwhile on
// another; the module settings change module by module and field by field.
const RecordPatchSpec& parametresPatchSpec(const std::string& document);

// The document as its model reads it, so that two copies compare by their values.
Json parametresNormaliser(const std::string& document, const Json& doc);

// Applies the patch to the document as stored now on this machine's database
// (the caller holds the write transaction) and answers the document written.
// A section changed here since the save's copy and changed by the save too
// throws RecordPatchConflict; an unknown document throws RecordPatchRefused.
Json appliquerParametresIci(IsarDatabaseService& db, const std::string& document, const RecordPatch& patch);

// The French message of a settings save refused by a conflict: the sections
// named, and that the settings shown were read again.
std::string parametresConflitMessage(const RecordPatchConflict& conflit);

void registerParametresLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::parametres
