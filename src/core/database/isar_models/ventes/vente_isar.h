#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/embedded/ligne_vente_embedded.h"
#include "core/database/isar_models/embedded/paiement_embedded.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"

namespace tavrin {

// The sales of the local database, one object per sale (by businessId).
// Besides the sale's own fields it keeps updatedAt and the stock movement
// raised for the sale, so that a sale read back and saved again sends no
// blanks to the peers and the cloud.
struct VenteIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string reference{};
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
    std::optional<std::string> tiersPayantId{};
    std::optional<double> couvertureTiers{};
    std::optional<std::string> groupeTiersId{};
    DateTime date{};
    std::vector<LigneVenteEmbedded> lignes{};
    double remiseGlobale = 0;
    ventes::StatutVente statut = ventes::StatutVente::brouillon;
    std::vector<PaiementEmbedded> paiements{};
    std::int64_t pointsFideliteGagnes = 0;
    std::optional<std::string> notes{};
    std::optional<std::string> emplacementId{};
    std::optional<std::string> emplacementNom{};
    bool enParking = false;
    std::optional<std::string> parkingNom{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    std::optional<DateTime> updatedAt{};
    std::optional<std::string> mouvementDestockageId{};
    std::optional<std::string> sessionCaisseId{};

    static const store::CollectionSchema<VenteIsar>& schema();
    static VenteIsar fromDomain(const ventes::Vente& v);
    ventes::Vente toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Filter clientIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("clientId", value);
    }
    static store::Filter tiersPayantIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("tiersPayantId", value);
    }
    static store::Filter validatedByEqualTo(const std::string& value) {
        return store::Filter::equalTo("validatedBy", value);
    }
    static store::Filter validatedByIsNull() { return store::Filter::isNull("validatedBy"); }
    // Both bounds included, compared as instants.
    static store::Filter dateBetween(const DateTime& lower, const DateTime& upper) {
        return store::Filter::between("date", lower, upper);
    }
    static store::Sort sortByDateDesc() { return store::Sort::desc("date"); }
};

}  // namespace tavrin
