#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::crm {

// Temperature of a prospect; froid whenever a status is missing or unknown.
enum class ProspectStatut { chaud, tiede, froid, qualifie };
constexpr auto enumTable(ProspectStatut) {
    return EnumTable<ProspectStatut, 4>{"ProspectStatut", {"chaud", "tiede", "froid", "qualifie"}};
}

// A person or company the business hopes to win as a client.
struct Prospect {
    std::string id;
    std::string nom;
    std::string prenom;
    std::string entreprise;
    std::string email;
    std::string telephone;
    ProspectStatut statut = ProspectStatut::froid;
    std::string source;  // free text
    DateTime dateCreation;
    DateTime derniereActivite;
    double valeurEstimee = 0;
    std::int64_t noteQualification = 0;  // 0 to 100
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> pays;
    std::optional<std::string> secteurActivite;
    std::optional<std::string> notes;

    Json toJson() const;
    // Lenient: missing texts read "", missing dates the machine's local now,
    // any status value is read as lower-cased text (froid when unknown). A
    // value of the wrong kind, a bad date or a real "noteQualification" fails.
    static Prospect fromJson(const Json& j);

    // prenom, one space, nom, untrimmed.
    std::string fullName() const { return prenom + " " + nom; }
};

}  // namespace tavrin::crm
