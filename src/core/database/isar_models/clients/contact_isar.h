#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/embedded/adresse_embedded.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/contact.h"

namespace tavrin {

// Stored party card of the "contacts" collection. Two row-only flags tell the
// cloud push what it still has to send.
struct ContactIsar {
    // Key of the row in the store, assigned by put. It can be read back from the row afterwards,
    // while businessId carries the contact's own id.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string code;
    clients::ContactType type = clients::ContactType::individu;
    std::optional<std::string> titre;
    std::string nom;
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
    // Not optional: a NULL column reads as an empty list.
    std::vector<std::string> tags;
    std::optional<std::string> langue;
    std::optional<std::string> vendeurId;
    bool estTiersPayant = false;
    std::optional<std::string> tiersPayantId;
    std::optional<double> couvertureTiers;
    std::optional<std::string> groupeTiersId;
    // Unset means that there is no address, which differs from an address whose parts are all
    // unset; both states survive storage.
    std::optional<AdresseEmbedded> adresseFacturation;
    std::optional<AdresseEmbedded> adresseLivraison;
    bool aUneAdresse = false;
    bool adresseLivraisonDifferente = false;
    // A new row starts with consent set to true, but a stored NULL reads as false, so rows lacking
    // the column value count as not accepting.
    bool accepteSMS = true;
    bool accepteWhatsApp = true;
    bool accepteMail = true;
    bool utiliseEcommerce = false;
    bool estAbonne = false;
    bool estClient = false;
    bool estFournisseur = false;
    std::optional<std::string> numeroCarteFidelite;
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::int64_t pointsFidelite = 0;
    std::optional<std::string> groupeId;
    // The card's discount; rows written before it was kept read none.
    std::optional<double> remise;
    std::optional<std::string> noteInterne;
    bool actif = true;
    DateTime createdAt;
    DateTime updatedAt;
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<ContactIsar>& schema();
    static ContactIsar fromDomain(const clients::Contact& c);
    clients::Contact toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // No default argument here, unlike the same filter of ClientIsar: the caller writes the wanted
    // state. Joined with the next filter by ||, it selects the rows still to push.
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
    // Served by the hash index that schema() puts on estClient.
    static store::Filter estClientEqualTo(bool v) { return store::Filter::equalTo("estClient", v); }
    // The storage keys of a query come from Query::findKeys().
};

}  // namespace tavrin
