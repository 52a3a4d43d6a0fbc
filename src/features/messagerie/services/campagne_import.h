#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/clients/models/client.h"

namespace tavrin::messagerie {

inline constexpr const char* kImportIllisible = "Impossible de lire le fichier";

// One contact of an imported file, with the client it designates when one
// matches (by first phone, blanks and hyphens ignored, or by first e-mail,
// case ignored).
struct ContactImporte {
    clients::Client contact;  // nom, "telephones" {"telephone"} and "emails" {"email"}
    std::optional<std::string> clientId{};
};

// Reads the contacts of a CSV text ("," or ";", a header naming "nom",
// "telephone" and "email" in any order and case) or a JSON text (an array of
// objects with those keys). Throws std::runtime_error(kImportIllisible) when
// nothing can be read.
std::vector<clients::Client> lireContactsCsv(std::string_view text);
std::vector<clients::Client> lireContactsJson(std::string_view text);
// By the file name's extension ("json", else CSV); the file's bytes are given.
std::vector<clients::Client> lireContacts(const std::string& fileName, std::string_view bytes);

std::vector<ContactImporte> rapprocherContacts(const std::vector<clients::Client>& contacts,
                                               const std::vector<clients::Client>& clients);
// The matched clients' identifiers, in file order, each once.
std::vector<std::string> clientIdsImportes(const std::vector<ContactImporte>& contacts);

}  // namespace tavrin::messagerie
