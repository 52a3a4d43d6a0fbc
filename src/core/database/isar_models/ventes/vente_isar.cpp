#include "core/database/isar_models/ventes/vente_isar.h"

namespace tavrin {

// Filters and sorts in the header refer to these names as strings, so a rename has to be made in
// both places. The embedded lists are stored inside the sale's row, not as rows of their own.
const store::CollectionSchema<VenteIsar>& VenteIsar::schema() {
    using namespace store;
    using V = VenteIsar;
    // A put with a known businessId replaces the earlier row. The extra argument on statut is the
    // value read when the stored text names no StatutVente: "Annulee" with a capital gives
    // brouillon, whereas "annulee" is recognised.
    static const CollectionSchema<V> s("VenteIsar", &V::id, {
        prop("businessId", &V::businessId, Index::uniqueReplace()),
        prop("reference", &V::reference, Index::hash()),
        prop("clientId", &V::clientId, Index::hash()),
        prop("clientNom", &V::clientNom),
        prop("tiersPayantId", &V::tiersPayantId, Index::hash()),
        prop("couvertureTiers", &V::couvertureTiers),
        prop("groupeTiersId", &V::groupeTiersId),
        prop("date", &V::date, Index::value()),
        prop("lignes", &V::lignes),
        prop("remiseGlobale", &V::remiseGlobale),
        prop("statut", &V::statut, Index::hash(), ventes::StatutVente::brouillon),
        prop("paiements", &V::paiements),
        prop("pointsFideliteGagnes", &V::pointsFideliteGagnes),
        prop("notes", &V::notes),
        prop("emplacementId", &V::emplacementId, Index::hash()),
        prop("emplacementNom", &V::emplacementNom),
        prop("enParking", &V::enParking, Index::value()),
        prop("parkingNom", &V::parkingNom),
        prop("createdBy", &V::createdBy),
        prop("createdByName", &V::createdByName),
        prop("createdAt", &V::createdAt, Index::value()),
        prop("validatedBy", &V::validatedBy, Index::hash()),
        prop("validatedByName", &V::validatedByName),
        prop("validatedAt", &V::validatedAt),
        prop("updatedAt", &V::updatedAt),
        prop("mouvementDestockageId", &V::mouvementDestockageId),
        prop("sessionCaisseId", &V::sessionCaisseId),
    });
    return s;
}

// The row's id stays at kAutoIncrement. To write over a row by key, the caller sets id afterwards;
// otherwise businessId decides which row is replaced.
VenteIsar VenteIsar::fromDomain(const ventes::Vente& v) {
    // Initializers follow the declaration order of VenteIsar. lignes and paiements are skipped and
    // start empty, to be filled below; any other member skipped here would silently keep its
    // default.
    VenteIsar o{
        .businessId = v.id,
        .reference = v.reference,
        .clientId = v.clientId,
        .clientNom = v.clientNom,
        .tiersPayantId = v.tiersPayantId,
        .couvertureTiers = v.couvertureTiers,
        .groupeTiersId = v.groupeTiersId,
        .date = v.date,
        .remiseGlobale = v.remiseGlobale,
        .statut = v.statut,
        .pointsFideliteGagnes = v.pointsFideliteGagnes,
        .notes = v.notes,
        .emplacementId = v.emplacementId,
        .emplacementNom = v.emplacementNom,
        .enParking = v.enParking,
        .parkingNom = v.parkingNom,
        .createdBy = v.createdBy,
        .createdByName = v.createdByName,
        .createdAt = v.createdAt,
        .validatedBy = v.validatedBy,
        .validatedByName = v.validatedByName,
        .validatedAt = v.validatedAt,
        .updatedAt = v.updatedAt,
        .mouvementDestockageId = v.mouvementDestockageId,
        .sessionCaisseId = v.sessionCaisseId,
    };
    // Reserving the final size first avoids reallocating while the lines are appended.
    o.lignes.reserve(v.lignes.size());
    for (const auto& l : v.lignes) o.lignes.push_back(LigneVenteEmbedded::fromDomain(l));
    o.paiements.reserve(v.paiements.size());
    for (const auto& p : v.paiements) o.paiements.push_back(PaiementEmbedded::fromDomain(p));
    return o;
}

// The status needs no fallback here, unlike the cash session's, because the member is already an
// enum and unknown text was resolved when the row was read.
ventes::Vente VenteIsar::toDomain() const {
    // The order is that of ventes::Vente, which differs from the row's: mouvementDestockageId
    // comes before createdBy, and updatedAt before validatedBy.
    ventes::Vente v{
        .id = businessId,
        .reference = reference,
        .clientId = clientId,
        .clientNom = clientNom,
        .tiersPayantId = tiersPayantId,
        .couvertureTiers = couvertureTiers,
        .groupeTiersId = groupeTiersId,
        .date = date,
        .remiseGlobale = remiseGlobale,
        .statut = statut,
        .pointsFideliteGagnes = pointsFideliteGagnes,
        .notes = notes,
        .emplacementId = emplacementId,
        .emplacementNom = emplacementNom,
        .enParking = enParking,
        .parkingNom = parkingNom,
        .mouvementDestockageId = mouvementDestockageId,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
        .validatedBy = validatedBy,
        .validatedByName = validatedByName,
        .validatedAt = validatedAt,
        .sessionCaisseId = sessionCaisseId,
    };
    v.lignes.reserve(lignes.size());
    for (const auto& l : lignes) v.lignes.push_back(l.toDomain());
    v.paiements.reserve(paiements.size());
    for (const auto& p : paiements) v.paiements.push_back(p.toDomain());
    return v;
}

}  // namespace tavrin
