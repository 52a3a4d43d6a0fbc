/*
 * Holds payer records in memory and moves them to and from JSON, along with the readers for the
 * text and rates they carry. The organisation kind is put through one normaliser when a record is
 * created, read or written, and when a copy is given a new kind, so spelling variants collapse
 * before they are compared or shown. Rates take a looser path: a record keeps the number it was
 * given, fraction or percentage, and the two scales are reconciled only when a whole percentage is
 * asked for.
 */
#include "features/clients/models/tiers_payant.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/ids.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::clients {

NiveauCouverture niveauCouvertureFromString(std::optional<std::string_view> s) {
    // An unknown level falls back instead of throwing, so a record with a misspelt level still
    // loads.
    return s ? enumFromNameOr(*s, NiveauCouverture::global) : NiveauCouverture::global;
}

std::string TypeOrganismeHelper::normalize(std::optional<std::string_view> type) {
    const std::string trimmed = text::trim(type.value_or(std::string_view{}));
    if (trimmed.empty()) return "Autre";
    // Keys are compared with lowercased text, so a key holding a capital would never match. Each
    // canonical form must itself lowercase to one of the keys, which is what makes a second pass
    // return the same text. Variants are listed one by one: "securite-sociale", with a hyphen, has
    // no entry and stays as typed.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCanonical = {{
        {"mutuelle", "Mutuelle"},
        {"assurance", "Assurance"},
        {"securitesociale", "Sécurité sociale"},
        {"securite_sociale", "Sécurité sociale"},
        {"sécurité sociale", "Sécurité sociale"},
        {"securite sociale", "Sécurité sociale"},
        {"entreprise", "Entreprise"},
        {"autre", "Autre"},
    }};
    const std::string lower = text::toLower(trimmed);
    for (const auto& [key, canonical] : kCanonical)
        if (lower == key) return std::string(canonical);
    // Returns the trimmed text, not the lowercased one, so "  Caisse Rurale  " keeps its capitals.
    return trimmed;
}

long long pourcentageCouverture(double taux) {
    // llround has no defined result for NaN or infinity, so these must leave before the rounding.
    if (!std::isfinite(taux)) return 0;
    // The value 1 falls on the fraction side and gives 100, while 1.5 is taken as a percentage and
    // gives 2.
    return std::llround(taux > 1 ? taux : taux * 100);
}

std::optional<double> lirePourcentageSaisi(std::string_view texte) { return readTypedNumber(texte, rateRule()).value; }

// Refused text, empty text and a typed "0" all come out as 0.0 here; a caller that must tell them
// apart needs the optional version.
double pourcentageSaisiBorne(std::string_view texte) { return lirePourcentageSaisi(texte).value_or(0.0); }

const std::vector<std::string>& typesOrganismeParDefaut() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The spellings must match the normaliser's canonical forms, or a normalised kind would
    // not be found in this list.
    static const std::vector<std::string> kinds{"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Autre"};
    return kinds;
}

TiersPayant TiersPayant::nouveau(const Nouveau& n) {
    const DateTime now = DateTime::now();
    TiersPayant t;
    t.id = "tp_" + uuidV4();
    t.code = n.code;
    t.nom = n.nom;
    t.couvertureDefaut = n.couvertureDefaut;
    t.typeOrganisme = TypeOrganismeHelper::normalize(n.typeOrganisme);
    t.actif = true;
    t.niveauCouverture = n.niveauCouverture;
    t.couvertureParClient = n.couvertureParClient;
    t.createdBy = n.createdBy;
    t.createdByName = n.createdByName;
    t.createdAt = now;
    t.updatedAt = now;
    return t;
}

TiersPayant TiersPayant::copyWith(const Changes& c) const {
    TiersPayant t = *this;
    if (c.actif) t.actif = *c.actif;
    if (c.code) t.code = *c.code;
    if (c.nom) t.nom = *c.nom;
    if (c.description) t.description = *c.description;
    if (c.telephone) t.telephone = *c.telephone;
    if (c.email) t.email = *c.email;
    if (c.adresse) t.adresse = *c.adresse;
    if (c.couvertureDefaut) t.couvertureDefaut = *c.couvertureDefaut;
    if (c.numeroConvention) t.numeroConvention = *c.numeroConvention;
    // A given but blank kind becomes "Autre"; only an absent one keeps the current kind.
    if (c.typeOrganisme) t.typeOrganisme = TypeOrganismeHelper::normalize(*c.typeOrganisme);
    if (c.niveauCouverture) t.niveauCouverture = *c.niveauCouverture;
    if (c.couvertureParClient) t.couvertureParClient = *c.couvertureParClient;
    // The modification date does not move by itself: a caller that changes a field has to pass the
    // new date too.
    if (c.updatedAt) t.updatedAt = *c.updatedAt;
    if (c.updatedBy) t.updatedBy = *c.updatedBy;
    if (c.updatedByName) t.updatedByName = *c.updatedByName;
    return t;
}

Json TiersPayant::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["telephone"] = json::value(telephone);
    j["email"] = json::value(email);
    j["adresse"] = json::value(adresse);
    j["couvertureDefaut"] = json::value(couvertureDefaut);
    j["groupeId"] = json::value(groupeId);
    j["numeroConvention"] = json::value(numeroConvention);
    // The field is public and can be assigned directly, so it is normalised again here; for a
    // value already normalised this changes nothing.
    j["typeOrganisme"] = json::value(TypeOrganismeHelper::normalize(typeOrganisme));
    j["actif"] = json::value(actif);
    j["niveauCouverture"] = json::value(niveauCouverture);
    j["couvertureParClient"] = json::value(couvertureParClient);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

TiersPayant TiersPayant::fromJson(const Json& j) {
    // Only id, nom and the two dates must be present. Other missing keys take a default or stay
    // empty, but a key holding the wrong type, such as "80" in quotes for the rate, still throws.
    json::requireObject(j);
    TiersPayant t;
    t.id = json::requireString(j, "id");
    t.code = json::stringOr(j, "code", "");
    t.nom = json::requireString(j, "nom");
    t.description = json::optString(j, "description");
    t.telephone = json::optString(j, "telephone");
    t.email = json::optString(j, "email");
    t.adresse = json::optString(j, "adresse");
    // Kept on the scale it was written in: 80 stays 80.0 and is not turned into 0.8.
    t.couvertureDefaut = json::doubleOr(j, "couvertureDefaut", 0.0);
    t.groupeId = json::optString(j, "groupeId");
    t.numeroConvention = json::optString(j, "numeroConvention");
    t.typeOrganisme = TypeOrganismeHelper::normalize(json::optString(j, "typeOrganisme"));
    t.actif = json::boolOr(j, "actif", true);
    t.niveauCouverture = niveauCouvertureFromString(json::optString(j, "niveauCouverture"));
    t.couvertureParClient = json::boolOr(j, "couvertureParClient", false);
    t.createdBy = json::stringOr(j, "createdBy", "");
    t.createdByName = json::stringOr(j, "createdByName", "");
    t.updatedBy = json::optString(j, "updatedBy");
    t.updatedByName = json::optString(j, "updatedByName");
    t.createdAt = json::requireDate(j, "createdAt");
    t.updatedAt = json::requireDate(j, "updatedAt");
    return t;
}

}  // namespace tavrin::clients
