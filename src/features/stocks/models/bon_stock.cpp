/*
 * Converts stock vouchers and their lines to JSON and back. BonStock hands its list of lines to
 * LigneBon in both directions, so a line's layout is decided in one place and a line that cannot
 * be read makes the whole voucher fail. Missing keys give defaults, and the amounts are carried as
 * stored, without being checked against the lines.
 */
#include "features/stocks/models/bon_stock.h"

namespace tavrin::stocks {

Json LigneBon::toJson() const {
    Json j = Json::object();
    j["articleId"] = articleId;
    j["articleNom"] = articleNom;
    j["articleCode"] = articleCode;
    j["quantite"] = json::value(quantite);
    j["prixUnitaire"] = json::value(prixUnitaire);
    j["varianteId"] = json::value(varianteId);
    j["varianteNom"] = json::value(varianteNom);
    return j;
}

// Without a quantite the line reads as 0 pieces, not 1. The two variant fields stay empty when
// absent, which keeps a plain article apart from a variant with an empty name.
LigneBon LigneBon::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneBon{
        .articleId = json::stringOr(j, "articleId", ""),
        .articleNom = json::stringOr(j, "articleNom", ""),
        .articleCode = json::stringOr(j, "articleCode", ""),
        .quantite = json::doubleOr(j, "quantite", 0),
        .prixUnitaire = json::doubleOr(j, "prixUnitaire", 0),
        .varianteId = json::optString(j, "varianteId"),
        .varianteNom = json::optString(j, "varianteNom"),
    };
}

Json BonStock::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["reference"] = reference;
    j["type"] = json::value(type);
    j["statut"] = json::value(statut);
    j["date"] = json::value(date);
    j["entrepotSourceId"] = json::value(entrepotSourceId);
    j["entrepotSourceNom"] = json::value(entrepotSourceNom);
    j["entrepotDestinationId"] = json::value(entrepotDestinationId);
    j["entrepotDestinationNom"] = json::value(entrepotDestinationNom);
    j["lignes"] = json::listValue(lignes, [](const LigneBon& l) { return l.toJson(); });
    j["montantTotal"] = json::value(montantTotal);
    j["motif"] = json::value(motif);
    j["beneficiaire"] = json::value(beneficiaire);
    j["notes"] = json::value(notes);
    j["creePar"] = json::value(creePar);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

BonStock BonStock::fromJson(const Json& j) {
    json::requireObject(j);
    // Read once so that date and createdAt get the same instant when both are missing; two
    // separate readings could differ.
    DateTime now = DateTime::now();
    // The total is not derived from the lines: a document holding one line of 2 at 5 but no
    // montantTotal reads as 0, not 10. The designated initializers must follow the order in which
    // the struct declares its fields.
    return BonStock{
        .id = json::stringOr(j, "id", ""),
        .reference = json::stringOr(j, "reference", ""),
        .type = json::enumOr(j, "type", TypeBon::entree),
        .statut = json::enumOr(j, "statut", StatutBon::brouillon),
        .date = json::dateTolerantOr(j, "date", now),
        .entrepotSourceId = json::optString(j, "entrepotSourceId"),
        .entrepotSourceNom = json::optString(j, "entrepotSourceNom"),
        .entrepotDestinationId = json::optString(j, "entrepotDestinationId"),
        .entrepotDestinationNom = json::optString(j, "entrepotDestinationNom"),
        .lignes = json::listOf(j, "lignes", &LigneBon::fromJson),
        .montantTotal = json::doubleOr(j, "montantTotal", 0),
        .motif = json::optString(j, "motif"),
        .beneficiaire = json::optString(j, "beneficiaire"),
        .notes = json::optString(j, "notes"),
        .creePar = json::optString(j, "creePar"),
        .createdAt = json::dateTolerantOr(j, "createdAt", now),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

}  // namespace tavrin::stocks
