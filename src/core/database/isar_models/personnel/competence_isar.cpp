#include "core/database/isar_models/personnel/competence_isar.h"

namespace tavrin {

const store::CollectionSchema<CompetenceIsar>& CompetenceIsar::schema() {
    using namespace store;
    static const CollectionSchema<CompetenceIsar> s("CompetenceIsar", &CompetenceIsar::id, {
        prop("businessId", &CompetenceIsar::businessId, Index::uniqueReplace()),
        prop("categorie", &CompetenceIsar::categorie, Index::hash()),
        prop("description", &CompetenceIsar::description),
        prop("nom", &CompetenceIsar::nom, Index::value()),
    });
    return s;
}

CompetenceIsar CompetenceIsar::fromDomain(const personnel::Competence& c) {
    CompetenceIsar row;
    row.businessId = c.id;
    row.categorie = c.categorie;
    row.description = c.description;
    row.nom = c.nom;
    return row;
}

personnel::Competence CompetenceIsar::toDomain() const {
    return personnel::Competence{.id = businessId, .nom = nom, .description = description, .categorie = categorie};
}

}  // namespace tavrin
