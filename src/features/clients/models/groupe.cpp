#include "features/clients/models/groupe.h"

#include <algorithm>

#include "features/clients/models/texte_tiers.h"

namespace tavrin::clients {

Json Groupe::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["couleur"] = json::value(couleur);
    j["iconeNom"] = json::value(iconeNom);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    j["pourcentageReduction"] = json::value(pourcentageReduction);
    j["remiseDefaut"] = json::value(remiseDefaut);
    j["ordre"] = json::value(ordre);
    j["articleIds"] = json::value(articleIds);
    return j;
}

Groupe Groupe::fromJson(const Json& j) {
    json::requireObject(j);
    Groupe g;
    g.id = json::requireString(j, "id");
    g.nom = json::requireString(j, "nom");
    g.description = json::optString(j, "description");
    g.couleur = json::stringOr(j, "couleur", std::string(kCouleurDefaut));
    g.iconeNom = json::stringOr(j, "iconeNom", std::string(kIconeDefaut));
    g.actif = json::boolOr(j, "actif", true);
    g.createdAt = json::requireDate(j, "createdAt");
    g.updatedAt = json::requireDate(j, "updatedAt");
    g.createdBy = json::createdBy(j);
    g.createdByName = json::createdByName(j);
    g.updatedBy = json::optString(j, "updatedBy");
    g.updatedByName = json::optString(j, "updatedByName");
    g.pourcentageReduction = json::doubleOr(j, "pourcentageReduction", 0.0);
    g.remiseDefaut = json::doubleOr(j, "remiseDefaut", 0.0);
    g.ordre = json::intOr(j, "ordre", 0);
    g.articleIds = json::stringList(j, "articleIds");
    return g;
}

std::uint32_t Groupe::couleurColor() const {
    std::string t = couleur;
    // "#RRGGBB" becomes "0xFFRRGGBB"; with "#AARRGGBB" the added FF falls
    // above the low 32 bits and the text's own alpha stays.
    if (auto pos = t.find('#'); pos != std::string::npos) t.replace(pos, 1, "0xFF");
    auto v = lireEntierSouple(t);
    if (!v) return kCouleurDefautArgb;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v) & 0xFFFFFFFFu);
}

std::string_view Groupe::iconeData() const {
    auto it = std::find(availableIcons.begin(), availableIcons.end(), iconeNom);
    return it != availableIcons.end() ? *it : kIconeDefaut;
}

}  // namespace tavrin::clients
