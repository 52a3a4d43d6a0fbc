#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/adresse.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

enum class ContactType { individu, societe };

constexpr auto enumTable(ContactType) { return EnumTable<ContactType, 2>{"ContactType", {"individu", "societe"}}; }

// A party card of the contacts directory: a person or a company, client,
// supplier or both. Distinct from the client record, which the directory
// shows through Client::toContact.
struct Contact {
    std::string id;
    std::string code;
    ContactType type = ContactType::individu;
    std::optional<std::string> titre;
    std::string nom;  // surname, or the company name
    std::string prenom;
    std::optional<std::string> fonction;
    std::optional<std::string> parentId;
    std::optional<std::string> telephone1;
    std::optional<std::string> telephone2;
    std::optional<std::string> email;
    std::optional<std::string> siteWeb;
    std::optional<DateTime> dateNaissance;
    std::optional<std::string> photo;
    std::optional<std::string> tva;
    std::vector<std::string> tags;
    std::optional<std::string> langue;
    std::optional<std::string> vendeurId;
    bool estTiersPayant = false;
    std::optional<std::string> tiersPayantId;
    std::optional<double> couvertureTiers;  // coverage rate, a fraction (a percentage when above 1)
    std::optional<std::string> groupeTiersId;
    bool aUneAdresse = false;
    std::optional<Adresse> adresseFacturation;
    bool adresseLivraisonDifferente = false;
    std::optional<Adresse> adresseLivraison;
    bool accepteSMS = false;
    bool accepteWhatsApp = true;
    bool accepteMail = false;
    bool utiliseEcommerce = false;
    bool estAbonne = false;
    bool estClient = true;
    bool estFournisseur = false;
    std::optional<std::string> numeroCarteFidelite;
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::int64_t pointsFidelite = 0;
    std::optional<std::string> groupeId;
    std::optional<double> remise;  // discount in percent
    std::optional<std::string> noteInterne;
    bool actif = true;
    DateTime createdAt;
    DateTime updatedAt;

    // 43 keys, null for absent values.
    Json toJson() const;
    // Strict kinds; "profession" and "observation" stand in for an absent
    // "fonction" and "noteInterne"; tag elements are kept as their text.
    static Contact fromJson(const Json& j);

    // A company's name, or "titre prenom nom" of the non-empty parts.
    std::string nomComplet() const;
    // Badge initials, upper-cased the Unicode way.
    std::string initiales() const;
    // "Contact(id: …, code: …, nom: <nomComplet>, type: Individu|Societe)".
    std::string toString() const;
    std::size_t hashCode() const { return std::hash<std::string>{}(id); }

    // A party card is identified by its id alone.
    friend bool operator==(const Contact& a, const Contact& b) { return a.id == b.id; }
};

}  // namespace tavrin::clients

template <>
struct std::hash<tavrin::clients::Contact> {
    std::size_t operator()(const tavrin::clients::Contact& c) const noexcept { return c.hashCode(); }
};
