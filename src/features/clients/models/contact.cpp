#include "features/clients/models/contact.h"

#include "features/clients/models/texte_tiers.h"
#include "platform/text.h"

namespace tavrin::clients {

namespace {

// Tag elements of any kind are kept as their text: 1 gives "1", null "null".
std::vector<std::string> contactReadTags(const Json& j) {
    std::vector<std::string> tags;
    const Json* v = json::find(j, "tags");
    if (v == nullptr || !v->is_array()) return tags;
    tags.reserve(v->size());
    for (const Json& e : *v) tags.push_back(json::textOf(e));
    return tags;
}

// An older key stands in when the current one is absent or null.
std::optional<std::string> contactTextOrFallback(const Json& j, std::string_view key, std::string_view fallbackKey) {
    auto v = json::optString(j, key);
    return v ? v : json::optString(j, fallbackKey);
}

}  // namespace

Json Contact::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["type"] = json::value(type);
    j["titre"] = json::value(titre);
    j["nom"] = json::value(nom);
    j["prenom"] = json::value(prenom);
    j["fonction"] = json::value(fonction);
    j["parentId"] = json::value(parentId);
    j["telephone1"] = json::value(telephone1);
    j["telephone2"] = json::value(telephone2);
    j["email"] = json::value(email);
    j["siteWeb"] = json::value(siteWeb);
    j["dateNaissance"] = json::value(dateNaissance);
    j["photo"] = json::value(photo);
    j["tva"] = json::value(tva);
    j["tags"] = json::value(tags);
    j["langue"] = json::value(langue);
    j["vendeurId"] = json::value(vendeurId);
    j["estTiersPayant"] = json::value(estTiersPayant);
    j["tiersPayantId"] = json::value(tiersPayantId);
    j["couvertureTiers"] = json::value(couvertureTiers);
    j["groupeTiersId"] = json::value(groupeTiersId);
    j["aUneAdresse"] = json::value(aUneAdresse);
    j["adresseFacturation"] = json::optValue(adresseFacturation, [](const Adresse& a) { return a.toJson(); });
    j["adresseLivraisonDifferente"] = json::value(adresseLivraisonDifferente);
    j["adresseLivraison"] = json::optValue(adresseLivraison, [](const Adresse& a) { return a.toJson(); });
    j["accepteSMS"] = json::value(accepteSMS);
    j["accepteWhatsApp"] = json::value(accepteWhatsApp);
    j["accepteMail"] = json::value(accepteMail);
    j["utiliseEcommerce"] = json::value(utiliseEcommerce);
    j["estAbonne"] = json::value(estAbonne);
    j["estClient"] = json::value(estClient);
    j["estFournisseur"] = json::value(estFournisseur);
    j["numeroCarteFidelite"] = json::value(numeroCarteFidelite);
    j["totalAchats"] = json::value(totalAchats);
    j["nombreCommandes"] = json::value(nombreCommandes);
    j["pointsFidelite"] = json::value(pointsFidelite);
    j["groupeId"] = json::value(groupeId);
    j["remise"] = json::value(remise);
    j["noteInterne"] = json::value(noteInterne);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Contact Contact::fromJson(const Json& j) {
    json::requireObject(j);
    Contact c;
    c.id = json::requireString(j, "id");
    c.code = json::requireString(j, "code");
    c.type = json::enumOr(j, "type", ContactType::individu);
    c.titre = json::optString(j, "titre");
    c.nom = json::requireString(j, "nom");
    c.prenom = json::stringOr(j, "prenom", "");
    c.fonction = contactTextOrFallback(j, "fonction", "profession");
    c.parentId = json::optString(j, "parentId");
    c.telephone1 = json::optString(j, "telephone1");
    c.telephone2 = json::optString(j, "telephone2");
    c.email = json::optString(j, "email");
    c.siteWeb = json::optString(j, "siteWeb");
    c.dateNaissance = json::optDate(j, "dateNaissance");
    c.photo = json::optString(j, "photo");
    c.tva = json::optString(j, "tva");
    c.tags = contactReadTags(j);
    c.langue = json::optString(j, "langue");
    c.vendeurId = json::optString(j, "vendeurId");
    c.estTiersPayant = json::boolOr(j, "estTiersPayant", false);
    c.tiersPayantId = json::optString(j, "tiersPayantId");
    c.couvertureTiers = json::optDouble(j, "couvertureTiers");
    c.groupeTiersId = json::optString(j, "groupeTiersId");
    c.aUneAdresse = json::boolOr(j, "aUneAdresse", false);
    c.adresseFacturation = json::optRecordOf(j, "adresseFacturation", &Adresse::fromJson);
    c.adresseLivraisonDifferente = json::boolOr(j, "adresseLivraisonDifferente", false);
    c.adresseLivraison = json::optRecordOf(j, "adresseLivraison", &Adresse::fromJson);
    c.accepteSMS = json::boolOr(j, "accepteSMS", false);
    c.accepteWhatsApp = json::boolOr(j, "accepteWhatsApp", true);
    c.accepteMail = json::boolOr(j, "accepteMail", false);
    c.utiliseEcommerce = json::boolOr(j, "utiliseEcommerce", false);
    c.estAbonne = json::boolOr(j, "estAbonne", false);
    c.estClient = json::boolOr(j, "estClient", true);
    c.estFournisseur = json::boolOr(j, "estFournisseur", false);
    c.numeroCarteFidelite = json::optString(j, "numeroCarteFidelite");
    c.totalAchats = json::doubleOr(j, "totalAchats", 0.0);
    c.nombreCommandes = json::intOr(j, "nombreCommandes", 0);
    c.pointsFidelite = json::intOr(j, "pointsFidelite", 0);
    c.groupeId = json::optString(j, "groupeId");
    c.remise = json::optDouble(j, "remise");
    c.noteInterne = contactTextOrFallback(j, "noteInterne", "observation");
    c.actif = json::boolOr(j, "actif", true);
    c.createdAt = json::requireDate(j, "createdAt");
    c.updatedAt = json::requireDate(j, "updatedAt");
    return c;
}

std::string Contact::nomComplet() const {
    if (type == ContactType::societe) return nom;
    std::string out;
    auto add = [&out](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += ' ';
        out += part;
    };
    if (titre) add(*titre);
    add(prenom);
    add(nom);
    return out;
}

std::string Contact::initiales() const {
    if (type == ContactType::societe) return premiersCaracteresMajuscules(nom, 2);
    return text::firstCharUpper(prenom) + text::firstCharUpper(nom);
}

std::string Contact::toString() const {
    return "Contact(id: " + id + ", code: " + code + ", nom: " + nomComplet() +
           ", type: " + (type == ContactType::societe ? "Societe" : "Individu") + ")";
}

}  // namespace tavrin::clients
