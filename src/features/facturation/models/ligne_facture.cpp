#include "features/facturation/models/ligne_facture.h"

#include "features/facturation/models/ligne_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

double LigneFacture::montantRemise() const {
    return montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType);
}

double LigneFacture::montantHT() const { return montants::netLigne(prixUnitaireHT, quantite, remise, remiseType); }

double LigneFacture::montantTVA() const { return montants::tvaLigne(montantHT(), tauxTva); }

double LigneFacture::montantTTC() const { return ligne_document::montantTTC(*this); }

LigneFacture LigneFacture::copyWith(const std::string& newId, double newQuantite) const {
    LigneFacture l = *this;
    l.id = newId;
    l.quantite = newQuantite;
    return l;
}

Json LigneFacture::toJson() const { return ligne_document::toJson(*this); }

LigneFacture LigneFacture::fromJson(const Json& j) { return ligne_document::fromJson<LigneFacture>(j); }

}  // namespace tavrin::facturation
