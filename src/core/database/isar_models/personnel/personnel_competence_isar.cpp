/*
 * Stores the link between a staff member and a skill, and turns it back into a record. The record
 * has no identifier of its own, so the row's unique key is worked out from the pair.
 */
#include "core/database/isar_models/personnel/personnel_competence_isar.h"

namespace tavrin {

const store::CollectionSchema<PersonnelCompetenceIsar>& PersonnelCompetenceIsar::schema() {
    using namespace store;
    // The two value indexes serve lookups from either side, by skill or by staff member.
    static const CollectionSchema<PersonnelCompetenceIsar> s("PersonnelCompetenceIsar", &PersonnelCompetenceIsar::id, {
        prop("businessId", &PersonnelCompetenceIsar::businessId, Index::uniqueReplace()),
        prop("commentaire", &PersonnelCompetenceIsar::commentaire),
        prop("competenceId", &PersonnelCompetenceIsar::competenceId, Index::value()),
        prop("dateAcquisition", &PersonnelCompetenceIsar::dateAcquisition),
        prop("niveau", &PersonnelCompetenceIsar::niveau),
        prop("personnelId", &PersonnelCompetenceIsar::personnelId, Index::value()),
    });
    return s;
}

PersonnelCompetenceIsar PersonnelCompetenceIsar::fromDomain(const personnel::PersonnelCompetence& pc) {
    PersonnelCompetenceIsar row;
    // Staff member 4 with skill 9 gives "4_9". Changing either id on a row later would leave this
    // key stale, so build a new row instead.
    row.businessId = pc.businessKey();
    row.commentaire = pc.commentaire;
    row.competenceId = pc.competenceId;
    row.dateAcquisition = pc.dateAcquisition;
    row.niveau = pc.niveau;
    row.personnelId = pc.personnelId;
    return row;
}

// businessId is not read back, since the two ids already determine it.
personnel::PersonnelCompetence PersonnelCompetenceIsar::toDomain() const {
    return personnel::PersonnelCompetence{.personnelId = personnelId,
                                          .competenceId = competenceId,
                                          .niveau = niveau,
                                          .dateAcquisition = dateAcquisition,
                                          .commentaire = commentaire};
}

}  // namespace tavrin
