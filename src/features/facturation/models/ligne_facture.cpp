#include "features/facturation/models/ligne_facture.h"

#include "core/currency/montant.h"
#include "features/facturation/models/ligne_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

double LigneFacture::montantRemise() const {
    return montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType);
}

double LigneFacture::montantHT() const {
    if (montantTTCVente) {
        const Montant ttc = Montant::lu(*montantTTCVente);
        return (ttc - ttc.tvaIncluse(tauxTva)).valeur();
    }
    return montants::netLigne(prixUnitaireHT, quantite, remise, remiseType);
}

double LigneFacture::montantTVA() const {
    if (montantTTCVente) return Montant::lu(*montantTTCVente).tvaIncluse(tauxTva).valeur();
    return montants::tvaLigne(montantHT(), tauxTva);
}

double LigneFacture::montantTTC() const {
    if (montantTTCVente) return Montant::lu(*montantTTCVente).valeur();
    return ligne_document::montantTTC(*this);
}

LigneFacture LigneFacture::copyWith(const std::string& newId, double newQuantite) const {
    LigneFacture l = *this;
    l.id = newId;
    l.quantite = newQuantite;
    // A sale's amount follows the quantity: the whole line, its reverse, or
    // its share made once.
    if (montantTTCVente && newQuantite != quantite) {
        if (newQuantite == -quantite)
            l.montantTTCVente = -*montantTTCVente;
        else if (quantite != 0)
            l.montantTTCVente = Montant::arrondi(*montantTTCVente * (newQuantite / quantite)).valeur();
    }
    return l;
}

Json LigneFacture::toJson() const { return ligne_document::toJson(*this); }

LigneFacture LigneFacture::fromJson(const Json& j) { return ligne_document::fromJson<LigneFacture>(j); }

}  // namespace tavrin::facturation
