#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/facturation/ligne_devis_facturation_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/devis.h"

namespace tavrin {

// The stored invoicing quote (not the quotes module's own collection).
struct DevisFacturationIsar {
    // Left at this value, the store assigns the key on put; the record never sees it.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string numero{};
    std::string type{};
    std::string clientId{};
    std::string clientNom{};
    // An address whose parts are all absent is still stored, as an object of nulls, so it stays
    // distinct from no address.
    std::optional<std::string> clientAdresseJson{};  // compact JSON text of the address
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateDevis{};
    DateTime dateValidite{};
    // A NULL column reads as store::kNullInt, not as this 0.
    std::int64_t dureeValidite = 0;
    std::vector<LigneDevisFacturationIsar> lignes{};
    double remiseGlobale = 0;
    std::string remiseGlobaleType{};
    std::string statut{};
    std::optional<std::string> factureId{};
    std::optional<DateTime> dateConversion{};
    std::optional<std::string> raisonRefus{};
    std::string devise{};
    double tauxChange = 0;
    std::optional<std::string> notes{};
    std::optional<std::string> notesInternes{};
    std::optional<std::string> mentionsLegales{};
    std::vector<std::string> piecesJointes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<DevisFacturationIsar>& schema();
    static DevisFacturationIsar fromDomain(const facturation::Devis& d);
    // Throws JsonReadError when clientAdresseJson is not the JSON object of an address.
    facturation::Devis toDomain() const;

    // The match is exact and case-sensitive: "d1" does not find "D1".
    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
