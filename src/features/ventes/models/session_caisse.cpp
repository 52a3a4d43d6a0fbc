/*
 * Measures a cash session against the device clock, copies it with changes, and carries it to and
 * from JSON. Whether the session has a closing date, not its statut, decides how its duration is
 * measured. Writing puts out every field, while reading refuses a document whose essential fields
 * are absent or of the wrong type and gives defaults to the totals.
 */
#include "features/ventes/models/session_caisse.h"

namespace tavrin::ventes {

bool SessionCaisse::estDuJour() const {
    const DateTime now = DateTime::now();
    const DateTime ouverture = dateOuverture.toLocal();
    // Year, month and day must all match: a session opened at 23:50 yesterday is not today's at
    // 00:30, although less than an hour has passed.
    return ouverture.year() == now.year() && ouverture.month() == now.month() && ouverture.day() == now.day();
}

Duration SessionCaisse::dureeSession() const {
    // Without a closing date the result grows with each call, so two calls on an open session can
    // differ.
    const DateTime fin = dateFermeture ? *dateFermeture : DateTime::now();
    return fin - dateOuverture;
}

std::string SessionCaisse::dureeFormatee() const {
    // The count is in microseconds, 60,000,000 to the minute; leftover seconds are dropped, so 59
    // seconds show as 0 minutes.
    const std::int64_t minutes = dureeSession().count() / 60'000'000;  // toward zero
    const std::int64_t heures = minutes / 60;
    // In C++ the remainder takes the sign of the dividend, so adding 60 and reducing again keeps
    // the minutes within 0 to 59. For 125 minutes this gives 5; for a closing two minutes before
    // the opening, -2 becomes 58 and the text reads "0h 58min".
    const std::int64_t reste = ((minutes % 60) + 60) % 60;
    return std::to_string(heures) + "h " + std::to_string(reste) + "min";
}

// An unset change means "keep", so this cannot empty an optional field: setting statut back to
// ouverte leaves the closing date and the closing amounts in place.
SessionCaisse SessionCaisse::copyWith(const Changes& c) const {
    SessionCaisse s = *this;
    if (c.dateFermeture) s.dateFermeture = *c.dateFermeture;
    if (c.fondCaisseFinal) s.fondCaisseFinal = *c.fondCaisseFinal;
    if (c.ecartCaisse) s.ecartCaisse = *c.ecartCaisse;
    if (c.noteFermeture) s.noteFermeture = *c.noteFermeture;
    if (c.fermeParId) s.fermeParId = *c.fermeParId;
    if (c.fermeParNom) s.fermeParNom = *c.fermeParNom;
    if (c.compteVersementId) s.compteVersementId = *c.compteVersementId;
    if (c.montantVerse) s.montantVerse = *c.montantVerse;
    if (c.montantReportANouveau) s.montantReportANouveau = *c.montantReportANouveau;
    if (c.totalVentesTTC) s.totalVentesTTC = *c.totalVentesTTC;
    if (c.nombreVentes) s.nombreVentes = *c.nombreVentes;
    if (c.totalEspeces) s.totalEspeces = *c.totalEspeces;
    if (c.totalCB) s.totalCB = *c.totalCB;
    if (c.totalCheques) s.totalCheques = *c.totalCheques;
    if (c.totalVirements) s.totalVirements = *c.totalVirements;
    if (c.totalAvoirs) s.totalAvoirs = *c.totalAvoirs;
    if (c.statut) s.statut = *c.statut;
    if (c.updatedAt) s.updatedAt = *c.updatedAt;
    return s;
}

Json SessionCaisse::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["reference"] = json::value(reference);
    j["dateOuverture"] = json::value(dateOuverture);
    j["fondCaisseInitial"] = json::value(fondCaisseInitial);
    j["caissierId"] = json::value(caissierId);
    j["caissierNom"] = json::value(caissierNom);
    j["noteOuverture"] = json::value(noteOuverture);
    // Closing fields not yet filled are still written, as null, so the document has the same keys
    // whether the session is open or closed.
    j["dateFermeture"] = json::value(dateFermeture);
    j["fondCaisseFinal"] = json::value(fondCaisseFinal);
    j["ecartCaisse"] = json::value(ecartCaisse);
    j["noteFermeture"] = json::value(noteFermeture);
    j["fermeParId"] = json::value(fermeParId);
    j["fermeParNom"] = json::value(fermeParNom);
    j["compteVersementId"] = json::value(compteVersementId);
    j["montantVerse"] = json::value(montantVerse);
    j["montantReportANouveau"] = json::value(montantReportANouveau);
    j["totalVentesTTC"] = json::value(totalVentesTTC);
    j["nombreVentes"] = json::value(nombreVentes);
    j["totalEspeces"] = json::value(totalEspeces);
    j["totalCB"] = json::value(totalCB);
    j["totalMobileMoney"] = json::value(totalMobileMoney);
    j["totalCheques"] = json::value(totalCheques);
    j["totalVirements"] = json::value(totalVirements);
    j["totalAvoirs"] = json::value(totalAvoirs);
    j["statut"] = json::value(statut);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

SessionCaisse SessionCaisse::fromJson(const Json& j) {
    json::requireObject(j);
    // Strictness differs by field. An unreadable dateFermeture raises JsonReadError, while an
    // unreadable updatedAt is tolerated and an unknown statut reads as ouverte. Missing totals
    // become 0, but a total of the wrong type, such as a string, is refused. The initializers must
    // keep the header's field order.
    return SessionCaisse{
        .id = json::requireString(j, "id"),
        .reference = json::requireString(j, "reference"),
        .dateOuverture = json::requireDate(j, "dateOuverture"),
        .fondCaisseInitial = json::requireDouble(j, "fondCaisseInitial"),
        .caissierId = json::requireString(j, "caissierId"),
        .caissierNom = json::requireString(j, "caissierNom"),
        .noteOuverture = json::optString(j, "noteOuverture"),
        .dateFermeture = json::optDate(j, "dateFermeture"),
        .fondCaisseFinal = json::optDouble(j, "fondCaisseFinal"),
        .ecartCaisse = json::optDouble(j, "ecartCaisse"),
        .noteFermeture = json::optString(j, "noteFermeture"),
        .fermeParId = json::optString(j, "fermeParId"),
        .fermeParNom = json::optString(j, "fermeParNom"),
        .compteVersementId = json::optString(j, "compteVersementId"),
        .montantVerse = json::optDouble(j, "montantVerse"),
        .montantReportANouveau = json::optDouble(j, "montantReportANouveau"),
        .totalVentesTTC = json::doubleOr(j, "totalVentesTTC", 0),
        .nombreVentes = json::intOr(j, "nombreVentes", 0),
        .totalEspeces = json::doubleOr(j, "totalEspeces", 0),
        .totalCB = json::doubleOr(j, "totalCB", 0),
        .totalMobileMoney = json::doubleOr(j, "totalMobileMoney", 0),
        .totalCheques = json::doubleOr(j, "totalCheques", 0),
        .totalVirements = json::doubleOr(j, "totalVirements", 0),
        .totalAvoirs = json::doubleOr(j, "totalAvoirs", 0),
        .statut = json::enumOr(j, "statut", StatutCaisse::ouverte),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

}  // namespace tavrin::ventes
