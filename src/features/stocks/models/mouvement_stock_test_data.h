/*
 * Builds one fully populated movement that tests can convert and compare, with distinct values in
 * most fields so that a swapped or dropped one shows up.
 */
#pragma once

// A movement with every field set, shared by the tests of the record and of
// its stored row. Dates are local, as rows give them back.

#include "features/stocks/models/mouvement_stock.h"

// Built with only the fields it needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {

// Inline because the definition sits in a header that several test sources may include.
inline MouvementStock mouvementStockTestFull() {
    // Gives 10:00 local time on the chosen day of May 2024, with an optional count of
    // microseconds.
    auto d = [](int day, int us = 0) { return DateTime::local(2024, 5, day, 10, 0, 0, 0, us); };
    // The 7 microseconds set date apart from createdAt, which falls on the same day and hour.
    MouvementStock m{.id = "M1", .type = TypeMouvement::entree, .reference = "ENT-001", .date = d(1, 7)};
    m.fournisseurCode = "F1";
    m.fournisseurNom = "Fourni SA";
    m.fournisseurEmail = "f@x.cm";
    m.canalCommunication = fournisseurs::CanalCommunication::whatsapp;
    m.motif = "Réassort";
    m.beneficiaire = "Boutique";
    m.magasin = "Centre";
    m.emplacementSourceId = "L1";
    m.emplacementSourceNom = "Réserve";
    m.emplacementDestinationId = "L2";
    m.emplacementDestinationNom = "Rayon";
    m.venteId = "V1";
    m.commandeId = "C1";
    m.userId = "U1";
    // The first line sets every field; the second leaves its optionals unset, so both forms go
    // through the list.
    m.lignes = {LigneMouvement{.articleId = "A1", .articleNom = "Riz", .articleCode = "RIZ", .quantite = 10,
                               .prixUnitaire = 2.5, .stockAvant = 1, .stockApres = 11, .quantiteRecue = 8.0,
                               .prixUnitaireReel = 3.0, .varianteId = "V", .varianteNom = "5 kg"},
                LigneMouvement{.articleId = "A2", .quantite = 1}};
    // This is the ordered amount, 10 × 2.5, with the second line adding 0 for want of a price. The
    // first line's montantReel would be 8 × 3 = 24.
    m.montantTotal = 25;
    m.tva = 4.75;
    m.montantTTC = 29.75;
    m.statut = StatutDemande::partiellementLivree;
    m.notes = "n";
    m.createdAt = d(1);
    m.updatedAt = d(2);
    m.numeroBonCommande = "BC-1";
    m.dateCommande = d(3);
    m.dateLivraisonPrevue = d(4);
    m.dateLivraisonReelle = d(5);
    // The null under "reception" is kept as a value inside the map, since the reader carries the
    // object as it comes.
    m.timestampsOperations = Json{{"creation", "2024-05-01T10:00:00.000Z"}, {"reception", nullptr}};
    m.utilisateursOperations = Json{{"creation", "U1"}};
    m.validePar = "chef";
    m.dateValidation = d(6);
    m.refuseePar = "dg";
    m.motifRefus = "cher";
    m.livraisons = {Livraison{.id = "LV1", .dateReception = d(7),
                              .lignesRecues = {LigneReception{.articleId = "A1", .quantiteRecue = 8,
                                                              .prixUnitaireReel = 3.0}},
                              .prochaineLivraisonPrevue = d(9), .utilisateur = "mag", .notes = "ok"}};
    m.prochaineLivraisonPrevue = d(9);
    m.soumissionDemandee = true;
    m.dateSoumissionDemandee = d(10);
    m.soumissionConfirmee = true;
    m.dateSoumissionConfirmee = d(11);
    m.motifAnnulation = "aucun";
    return m;
}

}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
