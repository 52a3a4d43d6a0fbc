#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/client.h"

namespace tavrin {

// Stored client of the "clients" collection. The custom-field map is held
// as JSON text; two row-only flags tell the cloud push what it still has to send.
struct ClientIsar {
    // Storage key, filled in by put. The client's own id lives in businessId, and putting a second
    // row with the same businessId replaces the first.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string code;
    std::string nom;
    std::optional<std::string> numeroCarteFidelite;
    std::optional<std::string> photo;
    bool accepteSMS = false;
    bool accepteWhatsApp = true;
    bool accepteMail = false;
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::int64_t pointsFidelite = 0;
    bool actif = true;
    std::optional<std::string> groupeId;
    std::optional<std::string> remiseIndividuelleType;
    std::optional<double> remiseIndividuelleValeur;
    bool estTiersPayant = false;
    std::optional<std::string> tiersPayantId;
    std::optional<double> couvertureTiers;
    std::optional<std::string> groupeTiersId;
    double solde = 0.0;
    // Text that is not a JSON object, such as [1,2], reads back as an empty map; the other fields
    // are unaffected.
    std::string champsPersonnalisesJson = "{}";
    std::optional<std::string> createdBy;
    std::optional<std::string> createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    DateTime createdAt;
    DateTime updatedAt;
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<ClientIsar>& schema();
    static ClientIsar fromDomain(const clients::Client& c);
    clients::Client toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter groupeIdEqualTo(const std::string& v) { return store::Filter::equalTo("groupeId", v); }
    // The default argument lets a push query read syncPendingEqualTo() || deletePendingEqualTo().
    static store::Filter syncPendingEqualTo(bool v = true) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v = true) { return store::Filter::equalTo("deletePending", v); }
    // Case is ignored: "abega" comes before "ZOA".
    static store::Sort sortByNom() { return store::Sort::asc("nom"); }
};

}  // namespace tavrin
