#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/clients/models/adresse.h"

namespace tavrin {

// A postal address inside a stored party card (billing or delivery).
struct AdresseEmbedded {
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> codePostal;
    std::optional<std::string> pays;

    static const store::EmbeddedSchema<AdresseEmbedded>& schema();
    static AdresseEmbedded fromDomain(const clients::Adresse& a);
    clients::Adresse toDomain() const;
};

}  // namespace tavrin
