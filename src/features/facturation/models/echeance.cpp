/*
 * Works out an instalment's state from its planned and settled amounts and the device clock, and
 * converts it to and from JSON. The payment test comes first: the days late and the status both
 * depend on it, and the status also uses the days late. The remaining amount and the status are
 * written to JSON but computed again after reading.
 */
#include "features/facturation/models/echeance.h"

namespace tavrin::facturation {

namespace {
constexpr std::int64_t kEcheanceMicrosParJour = 86'400'000'000LL;
// With 1000 planned, 999.995 settled leaves 0.005 and counts as paid, while 999.98 leaves 0.02 and
// does not. An overpayment leaves a negative amount and is paid too.
constexpr double kEcheanceSeuilPaye = 0.01;
}  // namespace

bool Echeance::estPayee() const { return montantRestant() <= kEcheanceSeuilPaye; }

std::int64_t Echeance::joursRetard() const {
    if (estPayee()) return 0;
    const DateTime now = DateTime::now();
    // Before or at the due date the answer is 0, so the result is never negative.
    if (!now.isAfter(dateEcheance)) return 0;
    return (now - dateEcheance).count() / kEcheanceMicrosParJour;
}

StatutEcheance Echeance::statut() const {
    if (estPayee()) return StatutEcheance::payee;
    // Tested before lateness, so 400 settled of 1000 stays partiellementPayee even 100 days after
    // the due date.
    if (montantRegle > 0) return StatutEcheance::partiellementPayee;
    if (joursRetard() > 0) return StatutEcheance::enRetard;
    // Part days are dropped: 191 hours ahead is 7 days and due, 193 hours is 8 days and aVenir. A
    // date passed 10 hours ago has 0 days late and 0 days ahead, so it is still due.
    const std::int64_t joursAvant = (dateEcheance - DateTime::now()).count() / kEcheanceMicrosParJour;
    return joursAvant >= 0 && joursAvant <= 7 ? StatutEcheance::due : StatutEcheance::aVenir;
}

std::string Echeance::libelle() const {
    return "Échéance " + std::to_string(numeroEcheance) + "/" + std::to_string(totalEcheances);
}

Json Echeance::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["factureId"] = json::value(factureId);
    j["factureNumero"] = json::value(factureNumero);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["numeroEcheance"] = json::value(numeroEcheance);
    j["totalEcheances"] = json::value(totalEcheances);
    j["dateEcheance"] = json::value(dateEcheance);
    j["montantPrevu"] = json::value(montantPrevu);
    j["montantRegle"] = json::value(montantRegle);
    j["montantRestant"] = json::value(montantRestant());
    j["statut"] = json::value(statut());
    j["dateReglement"] = json::value(dateReglement);
    j["modeReglement"] = json::value(modeReglement);
    j["reglementId"] = json::value(reglementId);
    j["relanceIds"] = json::value(relanceIds);
    j["nombreRelances"] = json::value(nombreRelances);
    j["derniereRelance"] = json::value(derniereRelance);
    return j;
}

Echeance Echeance::fromJson(const Json& j) {
    json::requireObject(j);
    return Echeance{
        .id = json::requireString(j, "id"),
        .factureId = json::requireString(j, "factureId"),
        .factureNumero = json::requireString(j, "factureNumero"),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .numeroEcheance = json::intOr(j, "numeroEcheance", 1),
        .totalEcheances = json::intOr(j, "totalEcheances", 1),
        .dateEcheance = json::requireDate(j, "dateEcheance"),
        .montantPrevu = json::requireDouble(j, "montantPrevu"),
        .montantRegle = json::doubleOr(j, "montantRegle", 0),
        .dateReglement = json::optDate(j, "dateReglement"),
        .modeReglement = json::optString(j, "modeReglement"),
        .reglementId = json::optString(j, "reglementId"),
        .relanceIds = json::stringList(j, "relanceIds"),
        .nombreRelances = json::intOr(j, "nombreRelances", 0),
        .derniereRelance = json::optDate(j, "derniereRelance"),
    };
}

}  // namespace tavrin::facturation
