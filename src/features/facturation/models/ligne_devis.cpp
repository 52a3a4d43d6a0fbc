/*
 * Quote lines compute their amounts on plain doubles through the montants formulas, with no
 * rounding to the cent, and take their JSON form from the ligne_document templates.
 */
#include "features/facturation/models/ligne_devis.h"

#include "features/facturation/models/ligne_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

double LigneDevis::montantRemise() const { return montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType); }

double LigneDevis::montantHT() const { return montants::netLigne(prixUnitaireHT, quantite, remise, remiseType); }

// The rate applies after the discount: 2 x 100 less 10 % leaves 180, taxed 34.65 at 19.25.
double LigneDevis::montantTVA() const { return montants::tvaLigne(montantHT(), tauxTva); }

double LigneDevis::montantTTC() const { return ligne_document::montantTTC(*this); }

Json LigneDevis::toJson() const { return ligne_document::toJson(*this); }

LigneDevis LigneDevis::fromJson(const Json& j) { return ligne_document::fromJson<LigneDevis>(j); }

}  // namespace tavrin::facturation
