/*
 * Works out a credit note's totals and remaining balance from its lines, and converts the note to
 * and from JSON. The figures build on each other: the total with tax adds the two line sums, the
 * balance takes the refunded amount off that total, and the refunded test reads the balance. None
 * of them is stored in the struct, so a change to the lines or to the refunded amount shows at the
 * next call. The JSON carries them for its readers, but loading leaves them aside and they are
 * computed again from the lines.
 */
#include "features/facturation/models/avoir.h"

#include <cmath>

#include "core/currency/montant.h"
#include "core/services/mongo_sync_service.h"

namespace tavrin::facturation {

// The lines' amounts are made on the grid: their sums are exact, and the
// total is the amount without tax plus the VAT to the cent.
double Avoir::totalHT() const {
    // With no lines the loop adds nothing and the result is 0.
    Montant s;
    for (const auto& l : lignes) s += Montant::lu(l.montantHT());
    return s.valeur();
}

double Avoir::totalTVA() const {
    Montant s;
    for (const auto& l : lignes) s += Montant::lu(l.montantTVA());
    return s.valeur();
}

// Built from the two sums above rather than from the lines again, so the three printed figures
// agree: 150 + 29 = 179.
double Avoir::totalTTC() const { return (Montant::lu(totalHT()) + Montant::lu(totalTVA())).valeur(); }

// Goes below zero on an over-refund: 179 credited and 200 refunded give -21. A NaN refund is
// returned as it is, and since NaN <= 0.01 is false, estRembourse then answers no.
double Avoir::soldeAvoir() const {
    // An amount lost from storage (NaN) leaves no balance that reads as refunded.
    if (std::isnan(montantRembourse)) return montantRembourse;
    return (Montant::lu(totalTTC()) - Montant::lu(montantRembourse)).valeur();
}

// A NaN balance (an amount lost from storage) is not refunded.
bool Avoir::estRembourse() const { return soldeAvoir() <= 0.01; }

// Copies the whole note, lines and refund included, and changes the status and perhaps the
// validation time. validatedBy and validatedByName stay as they were, so a caller that validates a
// note must set them itself.
Avoir Avoir::copyWith(StatutAvoir newStatut, std::optional<DateTime> newValidatedAt) const {
    Avoir a = *this;
    a.statut = newStatut;
    // An empty optional means "keep", so this call can't clear a validation time already set.
    if (newValidatedAt) a.validatedAt = newValidatedAt;
    return a;
}

Json Avoir::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["numero"] = json::value(numero);
    j["factureOrigineId"] = json::value(factureOrigineId);
    j["factureOrigineNumero"] = json::value(factureOrigineNumero);
    j["motif"] = json::value(motif);
    j["motifDetail"] = json::value(motifDetail);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["dateAvoir"] = json::value(dateAvoir);
    j["lignes"] = json::listValue(lignes, [](const LigneFacture& l) { return l.toJson(); });
    // The three totals and soldeAvoir below are computed at the time of writing; fromJson doesn't
    // read these keys back.
    j["totalHT"] = json::value(totalHT());
    j["totalTVA"] = json::value(totalTVA());
    j["totalTTC"] = json::value(totalTTC());
    j["modeRemboursement"] = json::value(modeRemboursement);
    j["montantRembourse"] = json::value(montantRembourse);
    j["soldeAvoir"] = json::value(soldeAvoir());
    j["dateRemboursement"] = json::value(dateRemboursement);
    j["referenceRemboursement"] = json::value(referenceRemboursement);
    j["statut"] = json::value(statut);
    j["notes"] = json::value(notes);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["validatedBy"] = json::value(validatedBy);
    j["validatedByName"] = json::value(validatedByName);
    j["validatedAt"] = json::value(validatedAt);
    return j;
}

// The initialisers must follow the order of the members in the struct, as C++ requires, so a new
// field goes at the same place in both. An absent refund is read as 0, and an absent createdAt
// takes the time of the read.
Avoir Avoir::fromJson(const Json& j) {
    json::requireObject(j);
    return Avoir{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .factureOrigineId = json::requireString(j, "factureOrigineId"),
        .factureOrigineNumero = json::requireString(j, "factureOrigineNumero"),
        .motif = json::enumOr(j, "motif", MotifAvoir::autre),
        .motifDetail = json::optString(j, "motifDetail"),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .dateAvoir = json::requireDate(j, "dateAvoir"),
        .lignes = json::listOf(j, "lignes", &LigneFacture::fromJson),
        .modeRemboursement = json::enumOr(j, "modeRemboursement", ModeRemboursement::avoirClient),
        .montantRembourse = json::doubleOr(j, "montantRembourse", 0),
        .dateRemboursement = json::optDate(j, "dateRemboursement"),
        .referenceRemboursement = json::optString(j, "referenceRemboursement"),
        .statut = json::enumOr(j, "statut", StatutAvoir::brouillon),
        .notes = json::optString(j, "notes"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", MongoSyncService::now()),
        .validatedBy = json::optString(j, "validatedBy"),
        .validatedByName = json::optString(j, "validatedByName"),
        .validatedAt = json::optDate(j, "validatedAt"),
    };
}

}  // namespace tavrin::facturation
