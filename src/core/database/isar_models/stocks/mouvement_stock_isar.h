#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/mouvement_stock.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of a stock movement ("mouvements_stock"). Lines, deliveries and
// the two per-operation maps are JSON texts in the movement's JSON form.
struct MouvementStockIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string reference;
    stocks::TypeMouvement type = stocks::TypeMouvement::entree;
    DateTime date;
    std::optional<std::string> fournisseurCode;
    std::optional<std::string> fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    // A channel name, kept whatever the movement's type.
    std::optional<std::string> canalCommunicationStr;
    std::optional<std::string> motif;
    std::optional<std::string> beneficiaire;
    std::optional<std::string> magasin;
    std::optional<std::string> emplacementSourceId;
    std::optional<std::string> emplacementSourceNom;
    std::optional<std::string> emplacementDestinationId;
    std::optional<std::string> emplacementDestinationNom;
    std::optional<std::string> venteId;
    // Kept so that a movement stored and then served or pushed again does
    // not lose its order link and change time; older rows read none.
    std::optional<std::string> commandeId;
    std::optional<std::string> userId;
    std::string lignesJson;
    double montantTotal = 0;
    double tva = 0;
    double montantTTC = 0;
    stocks::StatutDemande statut = stocks::StatutDemande::brouillon;
    std::optional<std::string> notes;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<std::string> numeroBonCommande;
    std::optional<DateTime> dateCommande;
    std::optional<DateTime> dateLivraisonPrevue;
    std::optional<DateTime> dateLivraisonReelle;
    std::optional<std::string> timestampsOperationsJson;  // none: no map; "{}": an empty one
    std::optional<std::string> utilisateursOperationsJson;
    std::optional<std::string> validePar;
    std::optional<DateTime> dateValidation;
    std::optional<std::string> refuseePar;
    std::optional<std::string> motifRefus;
    std::string livraisonsJson;
    std::optional<DateTime> prochaineLivraisonPrevue;
    bool soumissionDemandee = false;
    std::optional<DateTime> dateSoumissionDemandee;
    bool soumissionConfirmee = false;
    std::optional<DateTime> dateSoumissionConfirmee;
    std::optional<std::string> motifAnnulation;

    static const store::CollectionSchema<MouvementStockIsar>& schema();
    // Refuses (EmptyBusinessIdError) a movement without identifier.
    static MouvementStockIsar fromDomain(const stocks::MouvementStock& m);
    // Throws JsonReadError when a JSON text does not decode or has the wrong
    // shape (an absent lignesJson or livraisonsJson reads "" and fails).
    stocks::MouvementStock toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter typeEqualTo(stocks::TypeMouvement v) { return store::Filter::equalTo("type", v); }
    static store::Filter fournisseurCodeEqualTo(const std::string& v) { return store::Filter::equalTo("fournisseurCode", v); }
    static store::Sort sortByDateDesc() { return store::Sort::desc("date"); }
};

}  // namespace tavrin
