/*
 * Reads and writes the definition of a custom client field, with forgiving names for its type and
 * width but no default for its id, label and dates.
 */
#include "features/clients/models/champ_personnalise.h"

namespace tavrin::clients {

TypeChamp typeChampFromString(std::string_view s) { return enumFromNameOr(s, TypeChamp::texte); }

LargeurChamp largeurChampFromString(std::string_view s) {
    return s == "half" ? LargeurChamp::half : LargeurChamp::full;
}

Json ChampPersonnalise::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["label"] = json::value(label);
    j["type"] = json::value(type);
    j["valeurDefaut"] = json::value(valeurDefaut);
    j["obligatoire"] = json::value(obligatoire);
    j["options"] = json::value(options);
    j["ordre"] = json::value(ordre);
    j["actif"] = json::value(actif);
    j["largeur"] = json::value(largeur);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

ChampPersonnalise ChampPersonnalise::fromJson(const Json& j) {
    json::requireObject(j);
    ChampPersonnalise c;
    c.id = json::requireString(j, "id");
    c.label = json::requireString(j, "label");
    // An absent type and an unknown name both end as texte, but a type that is not text, such as
    // 3, fails before any name is compared.
    c.type = typeChampFromString(json::stringOr(j, "type", "texte"));
    c.valeurDefaut = json::optString(j, "valeurDefaut");
    c.obligatoire = json::boolOr(j, "obligatoire", false);
    // Without the key, options stays unset, which differs from []: that gives a list with no
    // choices in it.
    if (json::find(j, "options") != nullptr) c.options = json::stringList(j, "options");
    c.ordre = json::intOr(j, "ordre", 0);
    c.actif = json::boolOr(j, "actif", true);
    c.largeur = largeurChampFromString(json::stringOr(j, "largeur", "full"));
    c.createdAt = json::requireDate(j, "createdAt");
    c.updatedAt = json::requireDate(j, "updatedAt");
    return c;
}

}  // namespace tavrin::clients
