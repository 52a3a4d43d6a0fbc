/*
 * Reads, writes and copies payslips and derives their totals. Net pay and employer cost both start
 * from salaireBrut, so a change to the gross formula reaches all three figures. Totals are
 * computed on each call and are not part of the JSON form, which holds just their inputs.
 */
#include "features/personnel/models/fiche_paie.h"

#include <array>

namespace tavrin::personnel {

// Absent optional values are written as null, so the 19 keys are present whatever the payslip
// holds.
Json FichePaie::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["personnelId"] = json::value(personnelId);
    j["mois"] = json::value(mois);
    j["annee"] = json::value(annee);
    j["salaireBase"] = json::value(salaireBase);
    j["heuresNormales"] = json::value(heuresNormales);
    j["heuresSupplementaires"] = json::value(heuresSupplementaires);
    j["tauxHoraire"] = json::value(tauxHoraire);
    j["tauxHeuresSupp"] = json::value(tauxHeuresSupp);
    j["primes"] = json::value(primes);
    j["indemnites"] = json::value(indemnites);
    j["deductions"] = json::value(deductions);
    j["cotisationsSalariales"] = json::value(cotisationsSalariales);
    j["cotisationsPatronales"] = json::value(cotisationsPatronales);
    j["statut"] = json::value(statut);
    j["dateGeneration"] = json::value(dateGeneration);
    j["dateValidation"] = json::value(dateValidation);
    j["datePaiement"] = json::value(datePaiement);
    j["commentaire"] = json::value(commentaire);
    return j;
}

// The month is checked for kind but not for range: 13 is accepted here, and periodeLabel copes
// with it later.
FichePaie FichePaie::fromJson(const Json& j) {
    json::requireObject(j);
    return FichePaie{
        .id = json::requireInt(j, "id"),
        .personnelId = json::requireInt(j, "personnelId"),
        .mois = json::requireInt(j, "mois"),
        .annee = json::requireInt(j, "annee"),
        .salaireBase = json::doubleOr(j, "salaireBase", 0.0),
        .heuresNormales = json::doubleOr(j, "heuresNormales", 0.0),
        .heuresSupplementaires = json::doubleOr(j, "heuresSupplementaires", 0.0),
        .tauxHoraire = json::doubleOr(j, "tauxHoraire", 0.0),
        .tauxHeuresSupp = json::doubleOr(j, "tauxHeuresSupp", 1.25),
        .primes = json::doubleOr(j, "primes", 0.0),
        .indemnites = json::doubleOr(j, "indemnites", 0.0),
        .deductions = json::doubleOr(j, "deductions", 0.0),
        .cotisationsSalariales = json::doubleOr(j, "cotisationsSalariales", 0.0),
        .cotisationsPatronales = json::doubleOr(j, "cotisationsPatronales", 0.0),
        .statut = json::enumOr(j, "statut", StatutPaie::brouillon),
        .dateGeneration = json::dateOr(j, "dateGeneration", DateTime::now()),
        .dateValidation = json::optDate(j, "dateValidation"),
        .datePaiement = json::optDate(j, "datePaiement"),
        .commentaire = json::optString(j, "commentaire"),
    };
}

// Amounts, hours and the period have no entry in Changes, so a copy carries them over as they are.
FichePaie FichePaie::copyWith(const Changes& c) const {
    FichePaie copy = *this;
    if (c.id) copy.id = *c.id;
    if (c.statut) copy.statut = *c.statut;
    if (c.dateGeneration) copy.dateGeneration = *c.dateGeneration;
    // An empty optional means not given, which is why a date can be set or replaced here but not
    // removed.
    if (c.dateValidation) copy.dateValidation = c.dateValidation;
    if (c.datePaiement) copy.datePaiement = c.datePaiement;
    return copy;
}

// Overtime pay is hours times rate times multiplier: 4 x 5 x 1.25 = 25. With a base of 500,
// bonuses of 50 and allowances of 20 the gross is 595.
double FichePaie::salaireBrut() const {
    const double heuresSupp = heuresSupplementaires * tauxHoraire * tauxHeuresSupp;
    return salaireBase + heuresSupp + primes + indemnites;
}

// Continuing that example with contributions of 100 and deductions of 30, 595 - 130 = 465. There
// is no lower limit, so large deductions give a negative net.
double FichePaie::salaireNet() const { return salaireBrut() - (cotisationsSalariales + deductions); }

// Employee contributions and deductions are left out because they come out of the gross rather
// than add to it: 595 + 200 = 795.
double FichePaie::coutEmployeur() const { return salaireBrut() + cotisationsPatronales; }

std::string FichePaie::periodeLabel() const {
    static const std::array<const char*, 12> kFichePaieMois = {"Janvier", "Février", "Mars",      "Avril",
                                                               "Mai",     "Juin",    "Juillet",   "Août",
                                                               "Septembre", "Octobre", "Novembre", "Décembre"};
    // The range test comes before the index is formed, so month 0 or a negative one cannot reach
    // the array. Month 3 takes index 2, "Mars"; month 13 gives the text "13".
    const std::string moisTexte =
        mois >= 1 && mois <= 12 ? kFichePaieMois[static_cast<std::size_t>(mois - 1)] : std::to_string(mois);
    return moisTexte + " " + std::to_string(annee);
}

}  // namespace tavrin::personnel
