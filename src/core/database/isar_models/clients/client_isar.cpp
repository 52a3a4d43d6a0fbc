#include "core/database/isar_models/clients/client_isar.h"

#include <cmath>

#include "platform/log.h"

namespace tavrin {

namespace {

// The message names the client, the path of the field and what was changed, but not the field's
// value.
void clientIsarLog(const std::string& businessId, const std::string& path, const char* what) {
    log::warning("ClientIsar " + businessId + " : champ personnalisé \"" + path + "\" " + what);
}

// The same text with every malformed UTF-8 sequence replaced, the way the
// JSON writer replaces it.
std::string clientIsarValidText(const std::string& s) {
    // Writing the text as JSON does the replacement, and parsing the result undoes the quotes and
    // escapes, so valid text comes back unchanged.
    return json::parseText(json::dumpCompact(Json(s))).get<std::string>();
}

// The custom-field value made fit for JSON text, value by value: date-times
// become ISO text, a non-finite number becomes null and malformed text is
// repaired, each change logged, so that one odd value never costs the rest
// of the client's map.
Json clientIsarSerializable(const clients::ValeurChamp& v, const std::string& path, const std::string& businessId) {
    using clients::MapChamps;
    using clients::ValeurChamp;
    // The lambda is instantiated once per alternative of the variant. The stated Json return type
    // keeps these alike, as std::visit requires.
    return std::visit(
        [&](const auto& x) -> Json {
            using X = std::decay_t<decltype(x)>;
            // The tests must be if constexpr: a branch for another type is then not compiled, and
            // x.size(), for instance, would not compile for a double.
            if constexpr (std::is_same_v<X, double>) {
                // JSON has no notation for NaN or infinity. 12.5 is kept as it is, while NaN is
                // logged and becomes null, so the key stays in the map.
                if (std::isfinite(x)) return Json(x);
                clientIsarLog(businessId, path, "non fini, enregistré null");
                return Json(nullptr);
            } else if constexpr (std::is_same_v<X, std::string>) {
                std::string valid = clientIsarValidText(x);
                // Comparing with the original is how a repair is noticed; text that was already
                // valid logs nothing.
                if (valid != x) clientIsarLog(businessId, path, "en UTF-8 invalide, caractères remplacés");
                return Json(std::move(valid));
            } else if constexpr (std::is_same_v<X, ValeurChamp::Liste>) {
                Json arr = Json::array();
                // The index becomes part of the path: the second element of a list under "tags" is
                // reported as "tags[1]". A replaced element keeps its place, so the positions of
                // the others do not shift.
                for (std::size_t i = 0; i < x.size(); ++i)
                    arr.push_back(clientIsarSerializable(x[i], path + "[" + std::to_string(i) + "]", businessId));
                return arr;
            } else if constexpr (std::is_same_v<X, MapChamps>) {
                Json obj = Json::object();
                for (const auto& [cle, valeur] : x) {
                    // Keys need the same repair as values, since they end up in the same JSON
                    // text.
                    std::string key = clientIsarValidText(cle);
                    // Top-level keys get no leading dot: "ville" inside "adresse" gives
                    // "adresse.ville", while "adresse" itself stays bare. The repaired key is
                    // used, so the log line is valid text too.
                    const std::string childPath = path.empty() ? key : path + "." + key;
                    if (key != cle) clientIsarLog(businessId, childPath, "a une clé en UTF-8 invalide, remplacée");
                    obj[key] = clientIsarSerializable(valeur, childPath, businessId);
                }
                return obj;
            } else {
                // The remaining alternatives use the value's own JSON form. The conversion belongs
                // to ValeurChamp, hence v and not x.
                return v.toJson();
            }
        },
        v.variant());
}

std::string clientIsarEncodeChamps(const clients::MapChamps& champs, const std::string& businessId) {
    // Wrapping the map in a ValeurChamp lets the recursion start in its map branch, so the result
    // is the text of a JSON object, "{}" for a client without custom fields. The identifier serves
    // the log messages only.
    return json::dumpCompact(clientIsarSerializable(clients::ValeurChamp(champs), "", businessId));
}

// Anything but the text of a JSON object reads as an empty map.
clients::MapChamps clientIsarDecodeChamps(const std::string& text) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which has to
    // be tested before use.
    Json j = Json::parse(text, nullptr, false);
    // Text can be valid JSON and still not fit: "[1,2]" parses to an array and gives an empty map.
    if (j.is_discarded() || !j.is_object()) return {};
    return clients::MapChamps::fromJson(j);
}

}  // namespace

const store::CollectionSchema<ClientIsar>& ClientIsar::schema() {
    using namespace store;
    using C = ClientIsar;
    // The custom fields form a single text column, so the store sees none of them as a property of
    // its own. The unique index on businessId makes a put replace the client's earlier row.
    static const CollectionSchema<C> s("ClientIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("code", &C::code),
        prop("nom", &C::nom, Index::value()),
        prop("numeroCarteFidelite", &C::numeroCarteFidelite),
        prop("photo", &C::photo),
        prop("accepteSMS", &C::accepteSMS),
        prop("accepteWhatsApp", &C::accepteWhatsApp),
        prop("accepteMail", &C::accepteMail),
        prop("totalAchats", &C::totalAchats),
        prop("nombreCommandes", &C::nombreCommandes),
        prop("pointsFidelite", &C::pointsFidelite),
        prop("actif", &C::actif),
        prop("groupeId", &C::groupeId, Index::hash()),
        prop("remiseIndividuelleType", &C::remiseIndividuelleType),
        prop("remiseIndividuelleValeur", &C::remiseIndividuelleValeur),
        prop("estTiersPayant", &C::estTiersPayant),
        prop("tiersPayantId", &C::tiersPayantId),
        prop("couvertureTiers", &C::couvertureTiers),
        prop("groupeTiersId", &C::groupeTiersId),
        prop("solde", &C::solde),
        prop("champsPersonnalisesJson", &C::champsPersonnalisesJson),
        prop("createdBy", &C::createdBy),
        prop("createdByName", &C::createdByName),
        prop("updatedBy", &C::updatedBy),
        prop("updatedByName", &C::updatedByName),
        prop("createdAt", &C::createdAt),
        prop("updatedAt", &C::updatedAt),
        prop("syncPending", &C::syncPending),
        prop("deletePending", &C::deletePending),
    });
    return s;
}

ClientIsar ClientIsar::fromDomain(const clients::Client& c) {
    // The storage key and the marks syncPending and deletePending are not taken from the client;
    // they keep the row's initial values unless the caller sets them before storing.
    ClientIsar r;
    r.businessId = c.id;
    r.code = c.code;
    r.nom = c.nom;
    r.numeroCarteFidelite = c.numeroCarteFidelite;
    r.photo = c.photo;
    r.accepteSMS = c.accepteSMS;
    r.accepteWhatsApp = c.accepteWhatsApp;
    r.accepteMail = c.accepteMail;
    r.totalAchats = c.totalAchats;
    r.nombreCommandes = c.nombreCommandes;
    r.pointsFidelite = c.pointsFidelite;
    r.actif = c.actif;
    r.groupeId = c.groupeId;
    r.remiseIndividuelleType = c.remiseIndividuelleType;
    r.remiseIndividuelleValeur = c.remiseIndividuelleValeur;
    r.estTiersPayant = c.estTiersPayant;
    r.tiersPayantId = c.tiersPayantId;
    r.couvertureTiers = c.couvertureTiers;
    r.groupeTiersId = c.groupeTiersId;
    r.solde = c.solde;
    // The one field that is not a plain copy. Replacements happen in the stored text alone, so the
    // client passed in keeps its original values and can differ from what is read back later.
    r.champsPersonnalisesJson = clientIsarEncodeChamps(c.champsPersonnalises, c.id);
    r.createdBy = c.createdBy;
    r.createdByName = c.createdByName;
    r.updatedBy = c.updatedBy;
    r.updatedByName = c.updatedByName;
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    return r;
}

clients::Client ClientIsar::toDomain() const {
    clients::Client c;
    c.id = businessId;
    c.code = code;
    c.nom = nom;
    c.numeroCarteFidelite = numeroCarteFidelite;
    c.photo = photo;
    c.accepteSMS = accepteSMS;
    c.accepteWhatsApp = accepteWhatsApp;
    c.accepteMail = accepteMail;
    c.totalAchats = totalAchats;
    c.nombreCommandes = nombreCommandes;
    c.pointsFidelite = pointsFidelite;
    c.actif = actif;
    c.groupeId = groupeId;
    c.remiseIndividuelleType = remiseIndividuelleType;
    c.remiseIndividuelleValeur = remiseIndividuelleValeur;
    // Text that does not parse costs the client its custom fields only; the other fields are still
    // filled in.
    c.champsPersonnalises = clientIsarDecodeChamps(champsPersonnalisesJson);
    c.createdBy = createdBy;
    c.createdByName = createdByName;
    c.updatedBy = updatedBy;
    c.updatedByName = updatedByName;
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    c.estTiersPayant = estTiersPayant;
    c.tiersPayantId = tiersPayantId;
    c.couvertureTiers = couvertureTiers;
    c.groupeTiersId = groupeTiersId;
    c.solde = solde;
    return c;
}

}  // namespace tavrin
