#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/devis/ligne_devis_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "core/database/store/store.h"
#include "features/devis/models/devis.h"
#include "platform/date_time.h"

namespace tavrin {

// The quotes of the quotes module in the local database, one object per
// quote (by businessId). The client address is kept as the compact JSON text
// of the address; the type and status as their value names.
struct DevisIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string numero{};
    std::string type{};
    std::string clientId{};
    std::string clientNom{};
    std::optional<std::string> clientAdresseJson{};
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateDevis{};
    DateTime dateValidite{};
    std::int64_t dureeValidite = 0;
    std::vector<LigneDevisIsar> lignes{};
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

    static const store::CollectionSchema<DevisIsar>& schema();
    static DevisIsar fromDomain(const devis::Devis& d);
    // Throws JsonReadError when the stored address is not an address object.
    devis::Devis toDomain() const;

    static store::Filter clientIdEqualTo(const std::string& value) { return store::Filter::equalTo("clientId", value); }
    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // Removes the quote with that identifier; true when one was removed.
    static bool deleteByBusinessId(const store::Collection<DevisIsar>& collection, const std::string& businessId);
};

}  // namespace tavrin
