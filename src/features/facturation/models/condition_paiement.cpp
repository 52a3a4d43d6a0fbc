/*
 * Computes when each instalment of a payment term falls due, supplies the built-in terms, and
 * converts terms and instalments to and from JSON. A due date is made from two kinds of step:
 * adding days moves the instant by 24 hours at a time, while month rules build a local midnight
 * from calendar numbers and let the calendar carry any overflow. A term holds its instalments by
 * value, and its JSON functions call those of the instalment for each element.
 */
#include "features/facturation/models/condition_paiement.h"

#include <chrono>

#include "core/services/mongo_sync_service.h"

namespace tavrin::facturation {

namespace {

// Steps of 24 hours and not calendar days: when the local clock changes for daylight saving in
// between, the local time of day moves by that change.
DateTime conditionPlusJours(const DateTime& d, std::int64_t jours) {
    return d + std::chrono::duration_cast<Duration>(std::chrono::hours(24) * jours);
}

// Local midnight of (year, month, day), normalised by the calendar constructor.
DateTime conditionDateLocale(int annee, std::int64_t mois, std::int64_t jour) {
    return DateTime::local(annee, static_cast<int>(mois), static_cast<int>(jour));
}

}  // namespace

DateTime EcheanceCondition::calculerDateEcheance(const DateTime& debut) const {
    switch (type) {
        case TypeEcheance::net:
            return conditionPlusJours(debut, jours);
        case TypeEcheance::finDeMois: {
            // The month is taken from the local date, since near midnight the UTC date can belong
            // to another month.
            const DateTime l = debut.toLocal();
            // Day 0 of the next month is the last day of this one. 10 January 2025 gives 31
            // January, and 30 days more give 2 March; in December the month is 13 and day 0 of it
            // is 31 December.
            return conditionPlusJours(conditionDateLocale(l.year(), l.month() + 1, 0), jours);
        }
        case TypeEcheance::fixe: {
            // The days are added first, and the day reached is then compared in local time.
            const DateTime d = conditionPlusJours(debut, jours).toLocal();
            // 15 stands in for an absent value alone. A stored 0 is used as 0 and leads to the
            // last day of the month before the one chosen.
            const std::int64_t jour = jourFixe.value_or(15);
            // Moves to the next month when the fixed day is already past. 20 January plus 30 days
            // is 19 February, so 15 gives 15 March; from 10 January the day reached is 9 February
            // and 15 February stands. An equal day stays in the month, at midnight, which can be
            // earlier than the start's own hour.
            const std::int64_t mois = jour < d.day() ? d.month() + 1 : d.month();
            return conditionDateLocale(d.year(), mois, jour);
        }
    }
    // Reached when type holds none of the three named values; it then counts as net.
    return conditionPlusJours(debut, jours);
}

Json EcheanceCondition::toJson() const {
    Json j = Json::object();
    j["pourcentage"] = json::value(pourcentage);
    j["jours"] = json::value(jours);
    j["type"] = json::value(type);
    j["jourFixe"] = json::value(jourFixe);
    return j;
}

// The share and the days must be present, while an absent or unknown type is read as net.
EcheanceCondition EcheanceCondition::fromJson(const Json& j) {
    json::requireObject(j);
    return EcheanceCondition{
        .pourcentage = json::requireDouble(j, "pourcentage"),
        .jours = json::requireInt(j, "jours"),
        .type = json::enumOr(j, "type", TypeEcheance::net),
        .jourFixe = json::optInt(j, "jourFixe"),
    };
}

std::vector<ConditionPaiement> ConditionPaiement::conditionsParDefaut() {
    const DateTime now = DateTime::now();
    // Captures now by reference, so the six terms share one time for creation and update; the
    // lambda isn't used after this call.
    auto terme = [&](const char* id, const char* code, const char* nom, const char* description,
                     std::vector<EcheanceCondition> echeances, bool parDefaut) {
        return ConditionPaiement{.id = id, .code = code, .nom = nom, .description = description,
                                 .echeances = std::move(echeances), .escompte = 0, .joursEscompte = 0,
                                 .actif = true, .parDefaut = parDefaut, .createdAt = now, .updatedAt = now};
    };
    // An instalment due a number of days after the start, with no fixed day.
    auto net = [](double pourcentage, std::int64_t jours) {
        return EcheanceCondition{.pourcentage = pourcentage, .jours = jours, .type = TypeEcheance::net,
                                 .jourFixe = std::nullopt};
    };
    // The shares of each term add up to 100, which is why the last third is 33.34. The first term
    // is the one marked as default.
    return {
        terme("cp_immediat", "IMM", "Paiement immédiat", "Paiement à réception de facture", {net(100, 0)}, true),
        terme("cp_15j", "15J", "15 jours net", "Paiement à 15 jours", {net(100, 15)}, false),
        terme("cp_30j", "30J", "30 jours net", "Paiement à 30 jours", {net(100, 30)}, false),
        terme("cp_30_60", "30-60", "30/60 jours", "Paiement en 2 fois", {net(50, 30), net(50, 60)}, false),
        terme("cp_30_60_90", "30-60-90", "30/60/90 jours", "Paiement en 3 fois",
              {net(33.33, 30), net(33.33, 60), net(33.34, 90)}, false),
        terme("cp_fdm_30", "FDM30", "Fin de mois + 30", "Paiement fin de mois + 30 jours",
              {EcheanceCondition{.pourcentage = 100, .jours = 30, .type = TypeEcheance::finDeMois,
                                 .jourFixe = std::nullopt}},
              false),
    };
}

Json ConditionPaiement::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["echeances"] = json::listValue(echeances, [](const EcheanceCondition& e) { return e.toJson(); });
    j["escompte"] = json::value(escompte);
    j["joursEscompte"] = json::value(joursEscompte);
    j["actif"] = json::value(actif);
    j["parDefaut"] = json::value(parDefaut);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

ConditionPaiement ConditionPaiement::fromJson(const Json& j) {
    json::requireObject(j);
    // Read once, so a term without either date gets the same instant in both.
    const DateTime maintenant = MongoSyncService::now();
    return ConditionPaiement{
        .id = json::requireString(j, "id"),
        .code = json::requireString(j, "code"),
        .nom = json::requireString(j, "nom"),
        .description = json::optString(j, "description"),
        .echeances = json::listOf(j, "echeances", &EcheanceCondition::fromJson),
        .escompte = json::doubleOr(j, "escompte", 0),
        .joursEscompte = json::intOr(j, "joursEscompte", 0),
        .actif = json::boolOr(j, "actif", true),
        .parDefaut = json::boolOr(j, "parDefaut", false),
        .createdAt = json::dateOr(j, "createdAt", maintenant),
        .updatedAt = json::dateOr(j, "updatedAt", maintenant),
    };
}

}  // namespace tavrin::facturation
