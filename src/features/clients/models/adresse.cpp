/*
 * Converts a postal address to and from JSON and lays it out on one line. formatted() and
 * isEmpty() rest on the same test of what counts as filled, so the line is "" exactly when
 * isEmpty() holds.
 */
#include "features/clients/models/adresse.h"

#include <vector>

namespace tavrin::clients {

namespace {
bool adresseFilled(const std::optional<std::string>& s) { return s && !s->empty(); }
}  // namespace

Json Adresse::toJson() const {
    Json j = Json::object();
    j["adresse"] = json::value(adresse);
    j["ville"] = json::value(ville);
    j["codePostal"] = json::value(codePostal);
    j["pays"] = json::value(pays);
    return j;
}

Adresse Adresse::fromJson(const Json& j) {
    json::requireObject(j);
    return Adresse{
        .adresse = json::optString(j, "adresse"),
        .ville = json::optString(j, "ville"),
        .codePostal = json::optString(j, "codePostal"),
        .pays = json::optString(j, "pays"),
    };
}

std::string Adresse::formatted() const {
    std::vector<std::string> parts;
    if (adresseFilled(adresse)) parts.push_back(*adresse);
    // Postcode and town make a single part, so no comma falls between them: "237" and "Douala"
    // give "237 Douala", and either one alone goes in without a stray space.
    if (adresseFilled(codePostal)) {
        parts.push_back(adresseFilled(ville) ? *codePostal + " " + *ville : *codePostal);
    } else if (adresseFilled(ville)) {
        parts.push_back(*ville);
    }
    if (adresseFilled(pays)) parts.push_back(*pays);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ", ";
        out += parts[i];
    }
    return out;
}

bool Adresse::isEmpty() const {
    return !adresseFilled(adresse) && !adresseFilled(ville) && !adresseFilled(codePostal) && !adresseFilled(pays);
}

}  // namespace tavrin::clients
