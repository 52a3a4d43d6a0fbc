/*
 * Computes a quote line's discount, net, VAT and gross amounts by passing its fields to the shared
 * facturation helpers, and converts the line to and from JSON the same way.
 */
#include "features/devis/models/ligne_devis.h"

#include "features/facturation/models/ligne_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::devis {

// Same form and formulas as the invoicing lines: the shared helpers keep them so.

double LigneDevis::montantRemise() const { return facturation::montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType); }

double LigneDevis::montantHT() const { return facturation::montants::netLigne(prixUnitaireHT, quantite, remise, remiseType); }

// Taxes the net left after the line's own discount: 7000 at 19.25 gives 1347.5.
double LigneDevis::montantTVA() const { return facturation::montants::tvaLigne(montantHT(), tauxTva); }

double LigneDevis::montantTTC() const { return facturation::ligne_document::montantTTC(*this); }

Json LigneDevis::toJson() const { return facturation::ligne_document::toJson(*this); }

LigneDevis LigneDevis::fromJson(const Json& j) { return facturation::ligne_document::fromJson<LigneDevis>(j); }

}  // namespace tavrin::devis
