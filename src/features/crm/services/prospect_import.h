#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/models/prospect.h"
#include "platform/number_format.h"
#include "platform/spreadsheet.h"

namespace tavrin::crm {

inline constexpr const char* kProspectImportAucun = "Aucun prospect valide trouvé dans le fichier. Vérifiez le format.";

// The fourteen columns of a prospect workbook, A to N, as its instructions
// show them.
const std::vector<std::string>& prospectImportHeaders();

// A status cell: chaud, tiède/tiede, qualifié/qualifie in any case; froid
// for anything else, an empty or absent cell included.
ProspectStatut prospectImportStatut(const std::optional<std::string>& cell);

// The estimated value (money: "1 500 000", "2,5", a number cell) and the
// score (a whole number, "80") of a cell, read by the number kit;
// an empty cell reads as none, a refused one gives its reason.
TypedNumber prospectImportValeur(const std::optional<std::string>& text);
TypedNumber prospectImportScore(const std::optional<std::string>& text);

// Every sheet in order, its first row a header that is skipped; blank rows
// skipped, rows lacking a first or family name dropped. Each prospect gets
// its own identifier from `newId` and `now` for both of its dates. A row
// whose value or score is refused stays out, its line and reason added to
// `refus`.
std::vector<Prospect> prospectsFromSheets(const std::vector<xlsx::Sheet>& sheets,
                                          const std::function<std::string()>& newId, const DateTime& now,
                                          std::vector<std::string>* refus = nullptr);

}  // namespace tavrin::crm
