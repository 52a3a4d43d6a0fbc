/*
 * Builds, copies, stores and reads coverage rules, and words a payer's coverage for display. Both
 * ways of writing the overrides, nested object and text, pass through one filter that drops
 * non-finite rates. Reading is strict for a nested object, where one bad entry fails the whole
 * rule, and lenient for text, where a bad one yields an empty map. Rates are kept as stored
 * throughout; conversion to a percentage happens when the display text is made.
 */
#include "features/clients/models/regle_couverture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ids.h"
#include "platform/log.h"

namespace tavrin::clients {

namespace {

// NaN would be written null and a null rate empties the whole map when read
// back, so a non-finite rate is dropped here rather than written.
Json regleCouvertureOverridesJson(const std::map<std::string, double>& overrides, const std::string& regleId) {
    // Starts as an object so that a rule without overrides is written {} and not null.
    Json o = Json::object();
    for (const auto& [client, taux] : overrides) {
        if (!std::isfinite(taux)) {
            log::warning("RegleCouverture " + regleId + " : taux non fini du client " + client + " ignoré");
            continue;
        }
        o[client] = taux;
    }
    return o;
}

// An object whose values are all numbers, else none.
std::optional<std::map<std::string, double>> regleCouvertureNumbers(const Json& o) {
    // The argument must already be an object, since it.key() throws on the iterator of any other
    // kind of value; overridesFromText checks this first.
    std::map<std::string, double> out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().is_number()) return std::nullopt;
        out[it.key()] = it.value().get<double>();
    }
    return out;
}

}  // namespace

RegleCouverture RegleCouverture::nouvelle(const Nouvelle& n) {
    const DateTime now = DateTime::now();
    return RegleCouverture{
        .id = "rc_" + uuidV4(),
        .tiersPayantId = n.tiersPayantId,
        .niveau = std::string(enumName(n.niveau)),
        .refId = n.refId,
        .refNom = n.refNom,
        .tauxDefaut = n.tauxDefaut,
        .clientOverrides = {},
        .actif = true,
        .createdAt = now,
        .updatedAt = now,
    };
}

// The overrides are replaced as a whole, not merged: an empty map clears them, and a caller who
// wants to keep them must pass the current ones. updatedAt moves only when given in the changes,
// while id, tiersPayantId and createdAt stay.
RegleCouverture RegleCouverture::copyWith(bool nouvelActif, std::map<std::string, double> overrides,
                                          const Changes& c) const {
    RegleCouverture r = *this;
    r.actif = nouvelActif;
    r.clientOverrides = std::move(overrides);
    if (c.niveau) r.niveau = *c.niveau;
    if (c.refId) r.refId = *c.refId;
    if (c.refNom) r.refNom = *c.refNom;
    if (c.tauxDefaut) r.tauxDefaut = *c.tauxDefaut;
    if (c.updatedAt) r.updatedAt = *c.updatedAt;
    return r;
}

double RegleCouverture::tauxPourClient(const std::optional<std::string>& clientId) const {
    if (clientId) {
        // Presence decides, not the value: with overrides {"A": 0} and a default of 0.8, client A
        // gets 0 and client B gets 0.8.
        auto it = clientOverrides.find(*clientId);
        if (it != clientOverrides.end()) return it->second;
    }
    return tauxDefaut;
}

std::string RegleCouverture::overridesToText(const std::map<std::string, double>& overrides,
                                             const std::string& regleId) {
    return json::dumpCompact(regleCouvertureOverridesJson(overrides, regleId));
}

std::map<std::string, double> RegleCouverture::overridesFromText(const std::string& text) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and ends as an empty map.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    return regleCouvertureNumbers(j).value_or(std::map<std::string, double>{});
}

Json RegleCouverture::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["tiersPayantId"] = json::value(tiersPayantId);
    j["niveau"] = json::value(niveau);
    j["refId"] = json::value(refId);
    j["refNom"] = json::value(refNom);
    j["tauxDefaut"] = json::value(tauxDefaut);
    j["clientOverrides"] = regleCouvertureOverridesJson(clientOverrides, id);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

RegleCouverture RegleCouverture::fromJson(const Json& j) {
    json::requireObject(j);
    RegleCouverture r;
    r.id = json::requireString(j, "id");
    r.tiersPayantId = json::requireString(j, "tiersPayantId");
    // The defaulted fields may be missing, but a value of the wrong type still throws, as with a
    // number for "niveau". The ids, refId and both dates have no default.
    r.niveau = json::stringOr(j, "niveau", "article");
    r.refId = json::requireString(j, "refId");
    r.refNom = json::stringOr(j, "refNom", "");
    r.tauxDefaut = json::doubleOr(j, "tauxDefaut", 0.0);
    // A value that is neither an object nor a string, such as null, a number or an array, leaves
    // the map empty without failing.
    if (const Json* o = json::find(j, "clientOverrides")) {
        if (o->is_object()) {
            for (auto it = o->begin(); it != o->end(); ++it) {
                // The error carries the entry's path, for example clientOverrides.B for client B.
                if (!it.value().is_number())
                    throw JsonReadError::expected("clientOverrides." + it.key(), "nombre attendu");
                r.clientOverrides[it.key()] = it.value().get<double>();
            }
        } else if (o->is_string()) {
            // Older documents carry the overrides as JSON text; a bad one is
            // no reason to refuse the rule.
            r.clientOverrides = overridesFromText(o->get<std::string>());
        }
    }
    r.actif = json::boolOr(j, "actif", true);
    r.createdAt = json::requireDate(j, "createdAt");
    r.updatedAt = json::requireDate(j, "updatedAt");
    return r;
}

std::string texteCouverture(const TiersPayant& tp, const std::vector<RegleCouverture>& regles) {
    // A global payer is settled here: its rules are not looked at and the per-client suffix is not
    // added.
    if (tp.niveauCouverture == NiveauCouverture::global)
        return std::to_string(pourcentageCouverture(tp.couvertureDefaut)) + " %";
    std::string texte;
    switch (tp.niveauCouverture) {
        case NiveauCouverture::famille: texte = "par famille"; break;
        case NiveauCouverture::categorie: texte = "par catégorie"; break;
        default: texte = "par article"; break;
    }
    // Both bounds are set in the same pass, so testing bas alone tells whether a rule matched. The
    // first rule serves as its own minimum and maximum: 70 gives 70 and 70, then 80 gives 70 and
    // 80, worded "70 à 80 %".
    std::optional<long long> bas, haut;
    for (const auto& r : regles) {
        if (!r.actif || r.tiersPayantId != tp.id) continue;
        // Bounding comes before the comparison, so rules at 100 and 120 percent both count as 100
        // and read as the single rate "100 %".
        const long long p = std::clamp(pourcentageCouverture(r.tauxDefaut), 0LL, 100LL);
        bas = std::min(bas.value_or(p), p);
        haut = std::max(haut.value_or(p), p);
    }
    if (!bas) texte += ", aucune règle";
    else if (*bas == *haut) texte += ", " + std::to_string(*bas) + " %";
    else texte += ", " + std::to_string(*bas) + " à " + std::to_string(*haut) + " %";
    if (tp.couvertureParClient) texte += ", selon le client";
    return texte;
}

}  // namespace tavrin::clients
