/*
 * Stores accounting entries together with their lines, which are held inside the entry's own row
 * and not as rows of another collection in this code. Saving converts the lines first and then
 * builds the row around them; reading does the same in reverse. The status is stored as its name,
 * and no totals are computed or checked on either path.
 */
#include "core/database/isar_models/comptabilite/ecriture_isar.h"

namespace tavrin {

const store::CollectionSchema<EcritureIsar>& EcritureIsar::schema() {
    using namespace store;
    using R = EcritureIsar;
    // Listed in name order, as in the neighbouring accounting rows. The lines are one property of
    // the entry, so putting an entry again replaces its whole list of lines along with it.
    static const CollectionSchema<R> s("EcritureIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("createdAt", &R::createdAt, Index::value()),
        prop("createdBy", &R::createdBy),
        prop("createdByName", &R::createdByName),
        prop("date", &R::date, Index::value()),
        prop("factureId", &R::factureId),
        prop("journalCode", &R::journalCode),
        prop("journalId", &R::journalId, Index::hash()),
        prop("libelle", &R::libelle),
        prop("lignes", &R::lignes),
        prop("numero", &R::numero, Index::value()),
        prop("operationTresorerieId", &R::operationTresorerieId),
        prop("reglementId", &R::reglementId),
        prop("statut", &R::statut, Index::hash()),
        prop("updatedAt", &R::updatedAt),
        prop("validatedAt", &R::validatedAt),
        prop("validatedBy", &R::validatedBy),
        prop("validatedByName", &R::validatedByName),
        prop("venteId", &R::venteId),
    });
    return s;
}

// Two entries with the same id cannot both be stored, because the later put replaces the earlier
// one.
EcritureIsar EcritureIsar::fromDomain(const comptabilite::Ecriture& e) {
    // Lines are converted one at a time and keep their order; an entry without lines gives an
    // empty list. The finished list is moved into the row, so it must not be used after that.
    std::vector<LigneEcritureIsar> lignes;
    lignes.reserve(e.lignes.size());
    for (const auto& l : e.lignes) lignes.push_back(LigneEcritureIsar::fromDomain(l));
    return EcritureIsar{
        .businessId = e.id,
        .numero = e.numero,
        .journalId = e.journalId,
        .journalCode = e.journalCode,
        .date = e.date,
        .libelle = e.libelle,
        .lignes = std::move(lignes),
        .statut = std::string(enumName(e.statut)),
        .factureId = e.factureId,
        .reglementId = e.reglementId,
        .operationTresorerieId = e.operationTresorerieId,
        .venteId = e.venteId,
        .createdBy = e.createdBy,
        .createdByName = e.createdByName,
        .createdAt = e.createdAt,
        .validatedBy = e.validatedBy,
        .validatedByName = e.validatedByName,
        .validatedAt = e.validatedAt,
        .updatedAt = e.updatedAt,
    };
}

// A status that is not a known name reads as brouillon, so an entry with damaged status text
// appears as a draft, and saving it again makes that permanent. The optional references and
// validation fields are passed on as they are, without comparing them with the status.
comptabilite::Ecriture EcritureIsar::toDomain() const {
    // Called out because lignes already names the member being read. This method is const, so the
    // stored lines are converted into a new list and the row stays usable.
    std::vector<comptabilite::LigneEcriture> out;
    out.reserve(lignes.size());
    for (const auto& l : lignes) out.push_back(l.toDomain());
    return comptabilite::Ecriture{
        .id = businessId,
        .numero = numero,
        .journalId = journalId,
        .journalCode = journalCode,
        .date = date,
        .libelle = libelle,
        .lignes = std::move(out),
        .statut = enumFromNameOr(statut, comptabilite::StatutEcriture::brouillon),
        .factureId = factureId,
        .reglementId = reglementId,
        .operationTresorerieId = operationTresorerieId,
        .venteId = venteId,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .validatedBy = validatedBy,
        .validatedByName = validatedByName,
        .validatedAt = validatedAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
