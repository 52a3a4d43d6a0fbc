/*
 * Converts a Prospect to and from JSON, with a lenient reader and a writer that puts out every
 * field. Since the writer uses the bare enumeration name, a status read as "Qualifié" is written
 * back as "qualifie". Empty optionals are written as null.
 */
#include "features/crm/models/prospect.h"

#include "platform/text.h"

namespace tavrin::crm {

namespace {
// Imports and older documents carry the status in any case and with accents
// ("Tiède", "Qualifié"), sometimes as a number: read it as text, lower-cased,
// with no trimming; anything unrecognised is cold.
ProspectStatut prospectParseStatut(const Json& j) {
    const Json* v = json::find(j, "statut");
    if (v == nullptr) return ProspectStatut::froid;
    // Unlike the other texts, a status of any kind is accepted here, so 1 or an array ends as cold
    // instead of failing. The lower-casing has to cover accented letters, or "TIÈDE" would not
    // match "tiède".
    std::string s = text::toLower(json::textOf(*v));
    if (s == "chaud") return ProspectStatut::chaud;
    if (s == "tiede" || s == "tiède") return ProspectStatut::tiede;
    if (s == "froid") return ProspectStatut::froid;
    if (s == "qualifie" || s == "qualifié") return ProspectStatut::qualifie;
    return ProspectStatut::froid;
}
}  // namespace

Json Prospect::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["prenom"] = prenom;
    j["entreprise"] = entreprise;
    j["email"] = email;
    j["telephone"] = telephone;
    j["statut"] = json::value(statut);
    j["source"] = source;
    j["dateCreation"] = json::value(dateCreation);
    j["derniereActivite"] = json::value(derniereActivite);
    j["valeurEstimee"] = json::value(valeurEstimee);
    j["noteQualification"] = noteQualification;
    j["adresse"] = json::value(adresse);
    j["ville"] = json::value(ville);
    j["pays"] = json::value(pays);
    j["secteurActivite"] = json::value(secteurActivite);
    j["notes"] = json::value(notes);
    return j;
}

Prospect Prospect::fromJson(const Json& j) {
    // Without this an array or a scalar could pass for a document with no keys and come out as a
    // prospect full of defaults.
    json::requireObject(j);
    // The clock is read once for each of the two dates, even when the key is present, so two
    // defaulted dates can differ slightly.
    return Prospect{
        .id = json::stringOr(j, "id", ""),
        .nom = json::stringOr(j, "nom", ""),
        .prenom = json::stringOr(j, "prenom", ""),
        .entreprise = json::stringOr(j, "entreprise", ""),
        .email = json::stringOr(j, "email", ""),
        .telephone = json::stringOr(j, "telephone", ""),
        .statut = prospectParseStatut(j),
        .source = json::stringOr(j, "source", ""),
        .dateCreation = json::dateOr(j, "dateCreation", DateTime::now()),
        .derniereActivite = json::dateOr(j, "derniereActivite", DateTime::now()),
        .valeurEstimee = json::doubleOr(j, "valeurEstimee", 0.0),
        .noteQualification = json::intOr(j, "noteQualification", 0),
        .adresse = json::optString(j, "adresse"),
        .ville = json::optString(j, "ville"),
        .pays = json::optString(j, "pays"),
        .secteurActivite = json::optString(j, "secteurActivite"),
        .notes = json::optString(j, "notes"),
    };
}

}  // namespace tavrin::crm
