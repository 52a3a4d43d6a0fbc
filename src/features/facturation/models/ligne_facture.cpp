#include "features/facturation/models/ligne_facture.h"

#include "core/currency/montant.h"
#include "features/facturation/models/ligne_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

namespace {

// A line priced before VAT, on the file's grid: its gross amount (price times
// quantity) made once, its discount made once (an amount as typed, or a
// share of the gross), its amount without tax the difference, its VAT made
// once from that amount. What the line says then adds up to the cent: the
// invoice, its print and its entry read these same parts.
struct PartsLigneFacture {
    Montant remise;
    Montant ht;
    Montant tva;
};

PartsLigneFacture partsLigne(const LigneFacture& l) {
    const Montant brut = Montant::arrondi(l.prixUnitaireHT * l.quantite);
    const Montant remise = l.remiseType == "montant" ? Montant::arrondi(l.remise) : brut.fois(l.remise / 100);
    const Montant ht = brut - remise;
    return {remise, ht, ht.fois(l.tauxTva / 100)};
}

}  // namespace

double LigneFacture::montantRemise() const {
    if (montantTTCVente) return montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType);
    return partsLigne(*this).remise.valeur();
}

double LigneFacture::montantHT() const {
    if (montantTTCVente) {
        const Montant ttc = Montant::lu(*montantTTCVente);
        return (ttc - ttc.tvaIncluse(tauxTva)).valeur();
    }
    return partsLigne(*this).ht.valeur();
}

double LigneFacture::montantTVA() const {
    if (montantTTCVente) return Montant::lu(*montantTTCVente).tvaIncluse(tauxTva).valeur();
    return partsLigne(*this).tva.valeur();
}

double LigneFacture::montantTTC() const {
    if (montantTTCVente) return Montant::lu(*montantTTCVente).valeur();
    const PartsLigneFacture p = partsLigne(*this);
    return (p.ht + p.tva).valeur();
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
