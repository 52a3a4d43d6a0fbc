#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::clients {

// A postal address, held by party cards (billing and delivery) and, under the
// same JSON form, by quotes and invoices as the client's address.
struct Adresse {
    std::optional<std::string> adresse;     // street line
    std::optional<std::string> ville;       // town
    std::optional<std::string> codePostal;  // postcode
    std::optional<std::string> pays;        // country

    // {"adresse", "ville", "codePostal", "pays"}, every key written, null for none.
    Json toJson() const;
    // Each key optional text; any other kind of value fails with JsonReadError.
    static Adresse fromJson(const Json& j);

    // On one line: street, "postcode town", country, joined by ", ".
    std::string formatted() const;
    // True when every field is absent or empty (spaces count as filled).
    bool isEmpty() const;
};

}  // namespace tavrin::clients
