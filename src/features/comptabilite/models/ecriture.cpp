/*
 * Converts accounting entries and their lines to and from JSON, and derives an entry's totals, its
 * displayed amount and its balance from the lines. No total is stored: each call sums the lines
 * again, so the results follow any change to them.
 */
#include "features/comptabilite/models/ecriture.h"

#include <cmath>

namespace tavrin::comptabilite {

Json LigneEcriture::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["compteId"] = compteId;
    j["compteNumero"] = compteNumero;
    j["compteLibelle"] = compteLibelle;
    j["libelle"] = libelle;
    j["debit"] = json::value(debit);
    j["credit"] = json::value(credit);
    j["lettrage"] = json::value(lettrage);
    j["dateLettrage"] = json::value(dateLettrage);
    j["dateEcheance"] = json::value(dateEcheance);
    return j;
}

// A line without "debit" or "credit" reads that side as 0, so it adds nothing to the totals. The
// texts and identifiers are required, while the lettering and due date may be absent.
LigneEcriture LigneEcriture::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneEcriture{
        .id = json::requireString(j, "id"),
        .compteId = json::requireString(j, "compteId"),
        .compteNumero = json::requireString(j, "compteNumero"),
        .compteLibelle = json::requireString(j, "compteLibelle"),
        .libelle = json::requireString(j, "libelle"),
        .debit = json::doubleOr(j, "debit", 0),
        .credit = json::doubleOr(j, "credit", 0),
        .lettrage = json::optString(j, "lettrage"),
        .dateLettrage = json::optDate(j, "dateLettrage"),
        .dateEcheance = json::optDate(j, "dateEcheance"),
    };
}

double Ecriture::totalDebit() const {
    double total = 0.0;
    for (const auto& l : lignes) total += l.debit;
    return total;
}

// For an entry tied to a sale, debit lines whose label starts with the cost-of-goods prefix are
// left out. With a debit of 1000 for the customer and 600 for the cost of goods, this gives 1000
// where totalDebit gives 1600. Without a venteId all debits count and the two methods agree.
double Ecriture::montant() const {
    double total = 0.0;
    for (const auto& l : lignes)
        if (!venteId || !l.libelle.starts_with(kLibelleCoutMarchandisesVendues)) total += l.debit;
    // If leaving out the cost lines brings the sum to zero or less, a sale entry falls back to the
    // full debit: one holding only the 600 cost line gives 600, not 0.
    return total > 0.0 || !venteId ? total : totalDebit();
}

double Ecriture::totalCredit() const {
    double total = 0.0;
    for (const auto& l : lignes) total += l.credit;
    return total;
}

// The sums are floating point, so they are compared with a tolerance and not for equality: 100
// against 100.005 is balanced, 100 against 100.02 is not. An entry without lines has two zero sums
// and counts as balanced.
bool Ecriture::estEquilibree() const { return std::abs(totalDebit() - totalCredit()) < 0.01; }

Json Ecriture::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["journalId"] = journalId;
    j["journalCode"] = journalCode;
    j["date"] = json::value(date);
    j["libelle"] = libelle;
    j["lignes"] = json::listValue(lignes, [](const LigneEcriture& l) { return l.toJson(); });
    j["statut"] = json::value(statut);
    j["factureId"] = json::value(factureId);
    j["reglementId"] = json::value(reglementId);
    j["operationTresorerieId"] = json::value(operationTresorerieId);
    j["venteId"] = json::value(venteId);
    j["createdBy"] = createdBy;
    j["createdByName"] = createdByName;
    j["createdAt"] = json::value(createdAt);
    j["validatedBy"] = json::value(validatedBy);
    j["validatedByName"] = json::value(validatedByName);
    j["validatedAt"] = json::value(validatedAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// The check on "lignes" comes before any field is read, so an entry without lines is refused by
// that name first. Each line then goes through LigneEcriture::fromJson, with its own required
// fields. An unknown status reads as brouillon, and the links to an invoice, payment, treasury
// operation or sale may be absent.
Ecriture Ecriture::fromJson(const Json& j) {
    json::requireObject(j);
    // An entry without its lines is a damaged document, not an empty entry.
    if (json::find(j, "lignes") == nullptr) throw JsonReadError::missing("lignes");
    return Ecriture{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .journalId = json::requireString(j, "journalId"),
        .journalCode = json::requireString(j, "journalCode"),
        .date = json::requireDate(j, "date"),
        .libelle = json::requireString(j, "libelle"),
        .lignes = json::listOf(j, "lignes", &LigneEcriture::fromJson),
        .statut = json::enumOr(j, "statut", StatutEcriture::brouillon),
        .factureId = json::optString(j, "factureId"),
        .reglementId = json::optString(j, "reglementId"),
        .operationTresorerieId = json::optString(j, "operationTresorerieId"),
        .venteId = json::optString(j, "venteId"),
        .createdBy = json::requireString(j, "createdBy"),
        .createdByName = json::requireString(j, "createdByName"),
        .createdAt = json::requireDate(j, "createdAt"),
        .validatedBy = json::optString(j, "validatedBy"),
        .validatedByName = json::optString(j, "validatedByName"),
        .validatedAt = json::optDate(j, "validatedAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

}  // namespace tavrin::comptabilite
