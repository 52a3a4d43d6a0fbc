/*
 * Tells where a promotion stands against the device clock and converts it to and from JSON. Each
 * period test reads the clock for itself, so two calls made around a bound can see different
 * instants.
 */
#include "features/catalogue/models/promotion.h"

#include "features/catalogue/models/catalogue_audit.h"

namespace tavrin::catalogue {

bool Promotion::isValide() const {
    if (!actif) return false;
    const DateTime now = DateTime::now();
    // Two negations keep both bounds inside: at exactly dateFin, isAfter is false and the
    // promotion still holds.
    return !now.isBefore(dateDebut) && !now.isAfter(dateFin);
}

bool Promotion::isAVenir() const { return DateTime::now().isBefore(dateDebut); }

bool Promotion::isTerminee() const { return DateTime::now().isAfter(dateFin); }

Promotion Promotion::copyWith(bool actifValue, const DateTime& updatedAtValue) const {
    // Starts from a full copy, so a field added to the struct is carried over without a change
    // here.
    Promotion out = *this;
    out.actif = actifValue;
    out.updatedAt = updatedAtValue;
    return out;
}

Json Promotion::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["actif"] = json::value(actif);
    j["typeRemise"] = json::value(typeRemise);
    j["valeurRemise"] = json::value(valeurRemise);
    j["articleIds"] = json::value(articleIds);
    j["groupePrixIds"] = json::value(groupePrixIds);
    catalogueWriteAudit(*this, j);
    return j;
}

Promotion Promotion::fromJson(const Json& j) {
    json::requireObject(j);
    Promotion p;
    p.id = json::requireString(j, "id");
    p.nom = json::requireString(j, "nom");
    p.description = json::optString(j, "description");
    p.dateDebut = json::requireDate(j, "dateDebut");
    p.dateFin = json::requireDate(j, "dateFin");
    p.actif = json::boolOr(j, "actif", true);
    // An unknown name such as "montant", or a number such as 3, gives a percentage instead of
    // failing.
    p.typeRemise = json::enumOr(j, "typeRemise", TypeRemise::pourcentage);
    p.valeurRemise = json::requireDouble(j, "valeurRemise");
    if (json::find(j, "articleIds") == nullptr) throw JsonReadError::missing("articleIds");
    p.articleIds = json::stringList(j, "articleIds");
    // Absent or null leaves the field unset, while [] is kept as an empty list.
    if (json::find(j, "groupePrixIds") != nullptr) p.groupePrixIds = json::stringList(j, "groupePrixIds");
    catalogueReadAudit(j, p);
    return p;
}

}  // namespace tavrin::catalogue
