#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/clients/models/contact.h"
#include "features/clients/models/valeur_champ.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::clients {

// A customer of the business: identity, messaging consents, loyalty and
// purchase counters, group and individual discount, custom-field values,
// payer, and the balance of its account.
struct Client {
    std::string id;  // "cli-<uuid>", or the identifier of the prospect it came from
    std::string code;
    std::string nom;
    std::optional<std::string> numeroCarteFidelite;
    std::optional<std::string> photo;  // image file name, category "clients"
    bool accepteSMS = false;
    bool accepteWhatsApp = true;
    bool accepteMail = false;
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::int64_t pointsFidelite = 0;
    bool actif = true;
    std::optional<std::string> groupeId;
    std::optional<std::string> remiseIndividuelleType;  // "pourcentage" or "montant"
    std::optional<double> remiseIndividuelleValeur;
    // Labels of custom fields and contact entries to their values; the
    // groups "emails", "telephones" and "adresses" are nested maps.
    MapChamps champsPersonnalises;
    std::optional<std::string> createdBy;
    std::optional<std::string> createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    DateTime createdAt;
    DateTime updatedAt;
    bool estTiersPayant = false;
    std::optional<std::string> tiersPayantId;
    std::optional<double> couvertureTiers;  // a fraction, or a percentage when above 1
    std::optional<std::string> groupeTiersId;
    double solde = 0.0;  // below zero the client owes that amount

    // Given fields replace the current ones; none keeps them, so copyWith
    // never clears an optional field.
    struct Changes {
        std::optional<double> totalAchats;
        std::optional<std::int64_t> nombreCommandes;
        std::optional<std::int64_t> pointsFidelite;
        std::optional<std::string> groupeId;
        std::optional<DateTime> updatedAt;
        std::optional<double> couvertureTiers;
        std::optional<std::string> groupeTiersId;
        std::optional<double> solde;
    };
    Client copyWith(const Changes& c) const;

    // 26 keys. "remiseIndividuelle" is {"type", "valeur"} only when both are
    // present, else null; custom-field date-times are written as ISO text.
    Json toJson() const;
    // Strict kinds; a "valeur" that is not a number leaves the value absent
    // and keeps the kind.
    static Client fromJson(const Json& j);

    // First letter of the name, upper-cased ("" for an empty name).
    std::string initiales() const;
    // The number after the first "CLI" followed by digits in a client code,
    // 0 when there is none or when it does not fit in 64 bits.
    static std::int64_t numeroCode(std::string_view code);
    // "CLI" and the number padded to six digits (never cut).
    static std::string codeDeNumero(std::int64_t numero);
    // First non-empty text of the "emails" group.
    std::optional<std::string> emailEffectif() const;
    // "Téléphone (Principale)" of the "telephones" group when filled, else
    // its first non-empty text.
    std::optional<std::string> telephoneEffectif() const;
    // The client as an individual party card flagged as a client.
    Contact toContact() const;
};

}  // namespace tavrin::clients
