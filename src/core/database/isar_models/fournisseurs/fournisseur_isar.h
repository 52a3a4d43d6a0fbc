#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/fournisseurs/models/fournisseur.h"

namespace tavrin {

// Stored supplier of the "fournisseurs" collection. The accepted channels are
// held as a compact JSON array of names, the payment term by its name.
struct FournisseurIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string code;
    std::string nom;
    std::optional<std::string> contact;
    std::optional<std::string> telephone1;
    std::optional<std::string> telephone2;
    std::optional<std::string> email;
    std::optional<std::string> siteWeb;
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> pays;
    std::optional<std::string> codePostal;
    std::string categorieId;
    fournisseurs::ConditionPaiement conditionPaiement = fournisseurs::ConditionPaiement::comptant;
    std::int64_t delaiLivraisonJours = 0;
    double remiseDefaut = 0.0;
    std::optional<std::string> numeroCompte;
    std::optional<std::string> banque;
    std::optional<std::string> rib;
    std::optional<std::string> numeroFiscal;
    std::optional<std::string> registreCommerce;
    std::optional<std::string> notes;
    std::optional<std::string> logo;
    bool actif = true;
    std::string canauxCommunicationJson = "[]";
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::optional<DateTime> derniereCommande;
    DateTime createdAt;
    DateTime updatedAt;
    std::string createdBy;
    std::optional<std::string> createdByName;

    static const store::CollectionSchema<FournisseurIsar>& schema();
    static FournisseurIsar fromDomain(const fournisseurs::Fournisseur& f);
    // Throws JsonReadError when canauxCommunicationJson is not a JSON array
    // (an empty text included): such a row cannot be read back.
    fournisseurs::Fournisseur toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

}  // namespace tavrin
