#pragma once

// A client's custom fields of the number kinds ("nombre", "pourcentage",
// "montant"), read as the client form reads them: the same rule for each
// kind, the same French number reader. The server reads what a till sends
// in them with it, so that a value no form would have let through is never
// stored.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/number_format.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::clients {

// The rule a custom field of that kind is typed by; none for the other
// kinds and for the loyalty card's number, an identifier kept as typed.
std::optional<NumberRule> regleDuChampNumerique(std::string_view type, const std::string& label);

// Reads each number field of the client record (its "champsPersonnalises"
// by label, the site's definitions of the "clients" module) whose value
// differs from the stored record's (none for a new client): a text is read
// as typed and stored as its number, a number is checked against the
// kind's rule. Throws std::runtime_error with the French reason
// ("« Remise » : ...") for a value the form would refuse.
void lireChampsNumeriquesDuClient(IsarDatabaseService& db, Json& client, const Json* stocke);

}  // namespace tavrin::clients
