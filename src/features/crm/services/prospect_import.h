#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/models/prospect.h"
#include "platform/spreadsheet.h"

namespace tavrin::crm {

inline constexpr const char* kProspectImportAucun = "Aucun prospect valide trouvé dans le fichier. Vérifiez le format.";

// The fourteen columns of a prospect workbook, A to N, as its instructions
// show them.
const std::vector<std::string>& prospectImportHeaders();

// A status cell: chaud, tiède/tiede, qualifié/qualifie in any case; froid
// for anything else, an empty or absent cell included.
ProspectStatut prospectImportStatut(const std::optional<std::string>& cell);

// A decimal with a point, the whole (trimmed) text; anything else (a comma,
// a blank inside, not finite, nothing) is 0.
double prospectImportReal(const std::optional<std::string>& text);
// An optional sign and digits; anything else is 0.
std::int64_t prospectImportInteger(const std::optional<std::string>& text);

// Every sheet in order, its first row a header that is skipped; blank rows
// skipped, rows lacking a first or family name dropped. Each prospect gets
// its own identifier from `newId` and `now` for both of its dates.
std::vector<Prospect> prospectsFromSheets(const std::vector<xlsx::Sheet>& sheets,
                                          const std::function<std::string()>& newId, const DateTime& now);

}  // namespace tavrin::crm
