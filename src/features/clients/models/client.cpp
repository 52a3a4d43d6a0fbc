/*
 * Converts a client to and from JSON, derives its contact details and party card, and handles the
 * numbers in client codes. Phone and email are not fields of their own: they are looked up at each
 * call in the nested groups of champsPersonnalises, and toContact() builds on those lookups.
 * Reading throws on a wrong kind for nearly every key, so a caller gets either a whole record or
 * none. numeroCode() and codeDeNumero() are inverses for numbers from zero up.
 */
#include "features/clients/models/client.h"

#include <charconv>
#include <cstdio>

#include "platform/text.h"

namespace tavrin::clients {

namespace {

// Compared as a whole key, accents and parentheses included; a number under any other label is
// found only by its place in the group.
constexpr std::string_view kClientTelephonePrincipal = "Téléphone (Principale)";

// Gives null both for a missing key and for a value that is not a map, so plain text under
// "emails" counts as no group. The result borrows from champs and must not outlive it.
const MapChamps* clientGroup(const MapChamps& champs, std::string_view key) {
    const ValeurChamp* v = champs.find(key);
    return v ? v->asMap() : nullptr;
}

// The map's own order decides between several filled entries. Values that are not text are passed
// over, so {"Bureau": 677, "Fax": ""} gives nothing.
std::optional<std::string> clientFirstFilledText(const MapChamps& group) {
    for (const auto& [label, valeur] : group) {
        const std::string* s = valeur.asString();
        if (s && !s->empty()) return *s;
    }
    return std::nullopt;
}

}  // namespace

// Tests whether a change is present, not what it holds: a solde of 0 or a groupeId of "" is a
// given value and replaces the old one.
Client Client::copyWith(const Changes& c) const {
    Client out = *this;
    if (c.totalAchats) out.totalAchats = *c.totalAchats;
    if (c.nombreCommandes) out.nombreCommandes = *c.nombreCommandes;
    if (c.pointsFidelite) out.pointsFidelite = *c.pointsFidelite;
    if (c.groupeId) out.groupeId = *c.groupeId;
    if (c.updatedAt) out.updatedAt = *c.updatedAt;
    if (c.couvertureTiers) out.couvertureTiers = *c.couvertureTiers;
    if (c.groupeTiersId) out.groupeTiersId = *c.groupeTiersId;
    if (c.solde) out.solde = *c.solde;
    return out;
}

Json Client::toJson() const {
    Json j = Json::object();
    // Keys are written in the order they are set here, and the client test compares the resulting
    // text, so moving a line changes the output.
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["numeroCarteFidelite"] = json::value(numeroCarteFidelite);
    j["photo"] = json::value(photo);
    j["accepteSMS"] = json::value(accepteSMS);
    j["accepteWhatsApp"] = json::value(accepteWhatsApp);
    j["accepteMail"] = json::value(accepteMail);
    j["totalAchats"] = json::value(totalAchats);
    j["nombreCommandes"] = json::value(nombreCommandes);
    j["pointsFidelite"] = json::value(pointsFidelite);
    j["actif"] = json::value(actif);
    j["groupeId"] = json::value(groupeId);
    // A kind or a value on its own is not written: a record read from {"valeur":5} holds 5 in
    // memory but goes out as null.
    if (remiseIndividuelleType && remiseIndividuelleValeur) {
        j["remiseIndividuelle"] = Json{{"type", *remiseIndividuelleType},
                                       {"valeur", json::value(*remiseIndividuelleValeur)}};
    } else {
        j["remiseIndividuelle"] = nullptr;
    }
    j["champsPersonnalises"] = champsPersonnalises.toJson();
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["estTiersPayant"] = json::value(estTiersPayant);
    j["tiersPayantId"] = json::value(tiersPayantId);
    j["couvertureTiers"] = json::value(couvertureTiers);
    j["groupeTiersId"] = json::value(groupeTiersId);
    j["solde"] = json::value(solde);
    return j;
}

Client Client::fromJson(const Json& j) {
    json::requireObject(j);
    Client c;
    c.id = json::requireString(j, "id");
    c.code = json::requireString(j, "code");
    c.nom = json::requireString(j, "nom");
    c.numeroCarteFidelite = json::optString(j, "numeroCarteFidelite");
    c.photo = json::optString(j, "photo");
    c.accepteSMS = json::boolOr(j, "accepteSMS", false);
    c.accepteWhatsApp = json::boolOr(j, "accepteWhatsApp", true);
    c.accepteMail = json::boolOr(j, "accepteMail", false);
    c.totalAchats = json::doubleOr(j, "totalAchats", 0.0);
    c.nombreCommandes = json::intOr(j, "nombreCommandes", 0);
    c.pointsFidelite = json::intOr(j, "pointsFidelite", 0);
    c.actif = json::boolOr(j, "actif", true);
    c.groupeId = json::optString(j, "groupeId");
    json::optRecordOf(j, "remiseIndividuelle", [&c](const Json& r) {
        c.remiseIndividuelleType = json::optString(r, "type");
        const Json* valeur = json::find(r, "valeur");
        // "500" in quotes or true leaves the value unset without failing the read, whereas a kind
        // that is not text throws.
        if (valeur && valeur->is_number()) c.remiseIndividuelleValeur = valeur->get<double>();
        return true;
    });
    if (const Json* champs = json::find(j, "champsPersonnalises")) {
        // Refuses [] or text here, so that a damaged group of fields is not taken for a client
        // without any.
        if (!champs->is_object()) throw JsonReadError::expected("champsPersonnalises", "objet attendu");
        c.champsPersonnalises = MapChamps::fromJson(*champs);
    }
    c.createdBy = json::optString(j, "createdBy");
    c.createdByName = json::optString(j, "createdByName");
    c.updatedBy = json::optString(j, "updatedBy");
    c.updatedByName = json::optString(j, "updatedByName");
    c.createdAt = json::requireDate(j, "createdAt");
    c.updatedAt = json::requireDate(j, "updatedAt");
    c.estTiersPayant = json::boolOr(j, "estTiersPayant", false);
    c.tiersPayantId = json::optString(j, "tiersPayantId");
    c.couvertureTiers = json::optDouble(j, "couvertureTiers");
    c.groupeTiersId = json::optString(j, "groupeTiersId");
    c.solde = json::doubleOr(j, "solde", 0.0);
    return c;
}

std::string Client::initiales() const { return text::firstCharUpper(nom); }

std::optional<std::string> Client::emailEffectif() const {
    const MapChamps* emails = clientGroup(champsPersonnalises, "emails");
    return emails ? clientFirstFilledText(*emails) : std::nullopt;
}

// The main number wins wherever it stands in the group. If it is missing, empty or not text, the
// first filled entry is used: "Bureau" empty, the main one empty and "Maison" at "699000111" give
// "699000111".
std::optional<std::string> Client::telephoneEffectif() const {
    const MapChamps* telephones = clientGroup(champsPersonnalises, "telephones");
    if (!telephones) return std::nullopt;
    if (const ValeurChamp* principal = telephones->find(kClientTelephonePrincipal)) {
        const std::string* s = principal->asString();
        if (s && !s->empty()) return *s;
    }
    return clientFirstFilledText(*telephones);
}

// The card shares the client's id and code. It leaves out solde, the custom fields and the names
// of who created or updated the record, so a client cannot be rebuilt from its card.
Contact Client::toContact() const {
    Contact c;
    c.id = id;
    c.code = code;
    c.type = ContactType::individu;
    c.nom = nom;
    c.prenom = "";
    c.telephone1 = telephoneEffectif();
    c.email = emailEffectif();
    c.photo = photo;
    c.estTiersPayant = estTiersPayant;
    c.tiersPayantId = tiersPayantId;
    c.couvertureTiers = couvertureTiers;
    c.groupeTiersId = groupeTiersId;
    c.aUneAdresse = false;
    c.adresseLivraisonDifferente = false;
    c.accepteSMS = accepteSMS;
    c.accepteWhatsApp = accepteWhatsApp;
    c.accepteMail = accepteMail;
    c.utiliseEcommerce = false;
    c.estAbonne = false;
    c.estClient = true;
    c.estFournisseur = false;
    c.numeroCarteFidelite = numeroCarteFidelite;
    c.totalAchats = totalAchats;
    c.nombreCommandes = nombreCommandes;
    c.pointsFidelite = pointsFidelite;
    c.groupeId = groupeId;
    // Only a percentage goes onto the card; a "montant" of 500 leaves remise unset. An absent kind
    // compares unequal to the text, so it needs no check of its own.
    if (remiseIndividuelleType == "pourcentage") c.remise = remiseIndividuelleValeur;
    c.actif = actif;
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    return c;
}

// Skips each "CLI" that has no digit right after it: in "CLIENT-CLI000042" the first is followed
// by "E", so the second is used and gives 42. Anything after the digits is ignored.
std::int64_t Client::numeroCode(std::string_view code) {
    std::size_t at = 0;
    for (;;) {
        at = code.find("CLI", at);
        if (at == std::string_view::npos) return 0;
        const std::size_t digits = at + 3;
        // The length is tested first, so a code that ends in "CLI" is not read past its end.
        if (digits < code.size() && code[digits] >= '0' && code[digits] <= '9') break;
        // Steps past the rejected match; without this, find would return the same position
        // forever.
        at += 1;
    }
    const char* first = code.data() + at + 3;
    // The scan stops at the end of the view, which need not be followed by a null character.
    const char* last = first;
    while (last != code.data() + code.size() && *last >= '0' && *last <= '9') ++last;
    // A run of digits too long for 64 bits makes from_chars report an error and gives 0, which a
    // caller cannot tell from a code without a number or from "CLI000000".
    std::int64_t number = 0;
    // not typed: a client code's counter
    if (std::from_chars(first, last, number).ec != std::errc{}) return 0;
    return number;
}

// 42 gives "CLI000042" and 1234567 gives "CLI1234567". A negative number does not read back: -5
// gives "CLI-00005", where no digit follows "CLI".
std::string Client::codeDeNumero(std::int64_t numero) {
    // The longest result takes 24 bytes: three letters, a sign, 19 digits and the final null.
    char text[32];
    std::snprintf(text, sizeof text, "CLI%06lld", static_cast<long long>(numero));
    return text;
}

}  // namespace tavrin::clients
