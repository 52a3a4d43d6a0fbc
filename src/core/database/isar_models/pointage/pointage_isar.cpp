#include "core/database/isar_models/pointage/pointage_isar.h"

namespace tavrin {

const store::CollectionSchema<PointageIsar>& PointageIsar::schema() {
    using namespace store;
    // Columns stand in name order, and the tests expect property ids to follow it, from businessId
    // at 0 to personnelId at 11. A new column goes in at its sorted place.
    static const CollectionSchema<PointageIsar> s("PointageIsar", &PointageIsar::id, {
        prop("businessId", &PointageIsar::businessId, Index::uniqueReplace()),
        prop("date", &PointageIsar::date, Index::value()),
        prop("estAbsent", &PointageIsar::estAbsent, Index::value()),
        prop("estModifie", &PointageIsar::estModifie),
        prop("heureArrivee", &PointageIsar::heureArrivee),
        prop("heureDepart", &PointageIsar::heureDepart),
        prop("heureRetourPause", &PointageIsar::heureRetourPause),
        prop("heureSortiePause", &PointageIsar::heureSortiePause),
        prop("motifAbsence", &PointageIsar::motifAbsence),
        prop("note", &PointageIsar::note),
        prop("pauseMinutes", &PointageIsar::pauseMinutes),
        prop("personnelId", &PointageIsar::personnelId, Index::value()),
    });
    return s;
}

// The storage key keeps its auto-increment default. A put of a known businessId still replaces the
// old row, because that column's index is unique and replacing.
PointageIsar PointageIsar::fromDomain(const pointage::Pointage& p) {
    PointageIsar row;
    row.businessId = p.id;
    row.date = p.date;
    row.estAbsent = p.estAbsent;
    row.estModifie = p.estModifie;
    row.heureArrivee = p.heureArrivee;
    row.heureDepart = p.heureDepart;
    row.heureRetourPause = p.heureRetourPause;
    row.heureSortiePause = p.heureSortiePause;
    row.motifAbsence = p.motifAbsence;
    row.note = p.note;
    row.pauseMinutes = p.pauseMinutes;
    row.personnelId = p.personnelId;
    return row;
}

// The record's id comes from businessId; the storage key does not leave the row.
pointage::Pointage PointageIsar::toDomain() const {
    return pointage::Pointage{
        .id = businessId,
        .personnelId = personnelId,
        .date = date,
        .heureArrivee = heureArrivee,
        .heureDepart = heureDepart,
        .heureSortiePause = heureSortiePause,
        .heureRetourPause = heureRetourPause,
        .pauseMinutes = pauseMinutes,
        .note = note,
        .estAbsent = estAbsent,
        .motifAbsence = motifAbsence,
        .estModifie = estModifie,
    };
}

}  // namespace tavrin
