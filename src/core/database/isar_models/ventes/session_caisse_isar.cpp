#include "core/database/isar_models/ventes/session_caisse_isar.h"

namespace tavrin {

// The property names must stay equal to the strings in the header's filters and sort, since those
// look properties up by name. Property ids follow name order rather than the order of this list:
// dateOuverture is listed third but has id 5, so a new name shifts the ids of the names sorted
// after it.
const store::CollectionSchema<SessionCaisseIsar>& SessionCaisseIsar::schema() {
    using namespace store;
    using S = SessionCaisseIsar;
    // Built on the first call and then shared, so each caller gets a reference to the same object.
    // The key goes in separately and is not one of the 26 properties. Replacement on businessId is
    // what keeps one row per session when a session is saved again without its key.
    static const CollectionSchema<S> s("SessionCaisseIsar", &S::id, {
        prop("businessId", &S::businessId, Index::uniqueReplace()),
        prop("reference", &S::reference, Index::value()),
        prop("dateOuverture", &S::dateOuverture, Index::value()),
        prop("fondCaisseInitial", &S::fondCaisseInitial),
        prop("caissierId", &S::caissierId, Index::hash()),
        prop("caissierNom", &S::caissierNom),
        prop("noteOuverture", &S::noteOuverture),
        prop("dateFermeture", &S::dateFermeture),
        prop("fondCaisseFinal", &S::fondCaisseFinal),
        prop("ecartCaisse", &S::ecartCaisse),
        prop("noteFermeture", &S::noteFermeture),
        prop("fermeParId", &S::fermeParId),
        prop("fermeParNom", &S::fermeParNom),
        prop("compteVersementId", &S::compteVersementId),
        prop("montantVerse", &S::montantVerse),
        prop("montantReportANouveau", &S::montantReportANouveau),
        prop("totalVentesTTC", &S::totalVentesTTC),
        prop("nombreVentes", &S::nombreVentes),
        prop("totalEspeces", &S::totalEspeces),
        prop("totalCB", &S::totalCB),
        prop("totalMobileMoney", &S::totalMobileMoney),
        prop("totalCheques", &S::totalCheques),
        prop("totalVirements", &S::totalVirements),
        prop("totalAvoirs", &S::totalAvoirs),
        prop("statut", &S::statut, Index::hash()),
        prop("updatedAt", &S::updatedAt),
    });
    return s;
}

// Leaves id at kAutoIncrement, so a later put finds an existing row through businessId.
SessionCaisseIsar SessionCaisseIsar::fromDomain(const ventes::SessionCaisse& s) {
    return SessionCaisseIsar{
        .businessId = s.id,
        .reference = s.reference,
        .dateOuverture = s.dateOuverture,
        .fondCaisseInitial = s.fondCaisseInitial,
        .caissierId = s.caissierId,
        .caissierNom = s.caissierNom,
        .noteOuverture = s.noteOuverture,
        .dateFermeture = s.dateFermeture,
        .fondCaisseFinal = s.fondCaisseFinal,
        .ecartCaisse = s.ecartCaisse,
        .noteFermeture = s.noteFermeture,
        .fermeParId = s.fermeParId,
        .fermeParNom = s.fermeParNom,
        .compteVersementId = s.compteVersementId,
        .montantVerse = s.montantVerse,
        .montantReportANouveau = s.montantReportANouveau,
        .totalVentesTTC = s.totalVentesTTC,
        .nombreVentes = s.nombreVentes,
        .totalEspeces = s.totalEspeces,
        .totalCB = s.totalCB,
        .totalMobileMoney = s.totalMobileMoney,
        .totalCheques = s.totalCheques,
        .totalVirements = s.totalVirements,
        .totalAvoirs = s.totalAvoirs,
        .statut = std::string(enumName(s.statut)),
        .updatedAt = s.updatedAt,
    };
}

// Going through the domain and back normalises the status: a row holding "Fermee" becomes ouverte
// here, and fromDomain then writes "ouverte".
ventes::SessionCaisse SessionCaisseIsar::toDomain() const {
    return ventes::SessionCaisse{
        .id = businessId,
        .reference = reference,
        .dateOuverture = dateOuverture,
        .fondCaisseInitial = fondCaisseInitial,
        .caissierId = caissierId,
        .caissierNom = caissierNom,
        .noteOuverture = noteOuverture,
        .dateFermeture = dateFermeture,
        .fondCaisseFinal = fondCaisseFinal,
        .ecartCaisse = ecartCaisse,
        .noteFermeture = noteFermeture,
        .fermeParId = fermeParId,
        .fermeParNom = fermeParNom,
        .compteVersementId = compteVersementId,
        .montantVerse = montantVerse,
        .montantReportANouveau = montantReportANouveau,
        .totalVentesTTC = totalVentesTTC,
        .nombreVentes = nombreVentes,
        .totalEspeces = totalEspeces,
        .totalCB = totalCB,
        .totalMobileMoney = totalMobileMoney,
        .totalCheques = totalCheques,
        .totalVirements = totalVirements,
        .totalAvoirs = totalAvoirs,
        .statut = enumFromNameOr(statut, ventes::StatutCaisse::ouverte),
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
