#include "core/database/isar_models/personnel/conge_isar.h"

namespace tavrin {

const store::CollectionSchema<CongeIsar>& CongeIsar::schema() {
    using namespace store;
    using personnel::StatutConge;
    using personnel::TypeConge;
    static const CollectionSchema<CongeIsar> s("CongeIsar", &CongeIsar::id, {
        prop("businessId", &CongeIsar::businessId, Index::uniqueReplace()),
        prop("dateCreation", &CongeIsar::dateCreation),
        prop("dateDebut", &CongeIsar::dateDebut, Index::value()),
        prop("dateFin", &CongeIsar::dateFin),
        prop("motif", &CongeIsar::motif),
        prop("notificationChannel", &CongeIsar::notificationChannel),
        prop("notificationDate", &CongeIsar::notificationDate),
        prop("notificationEnvoyee", &CongeIsar::notificationEnvoyee),
        prop("personnelId", &CongeIsar::personnelId, Index::value()),
        prop("statut", &CongeIsar::statut, Index::hash(), StatutConge::actif),
        prop("type", &CongeIsar::type, Index::none(), TypeConge::congesPayes),
    });
    return s;
}

CongeIsar CongeIsar::fromDomain(const personnel::Conge& c) {
    CongeIsar row;
    row.businessId = c.id;
    row.dateCreation = c.dateCreation;
    row.dateDebut = c.dateDebut;
    row.dateFin = c.dateFin;
    row.motif = c.motif;
    row.notificationChannel = c.notificationChannel;
    row.notificationDate = c.notificationDate;
    row.notificationEnvoyee = c.notificationEnvoyee;
    row.personnelId = c.personnelId;
    row.statut = c.statut;
    row.type = c.type;
    return row;
}

personnel::Conge CongeIsar::toDomain() const {
    return personnel::Conge{
        .id = businessId,
        .personnelId = personnelId,
        .type = type,
        .dateDebut = dateDebut,
        .dateFin = dateFin,
        .motif = motif,
        .statut = statut,
        .dateCreation = dateCreation,
        .notificationEnvoyee = notificationEnvoyee,
        .notificationChannel = notificationChannel,
        .notificationDate = notificationDate,
    };
}

}  // namespace tavrin
