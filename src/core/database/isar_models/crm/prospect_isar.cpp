#include "core/database/isar_models/crm/prospect_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<ProspectIsar>& ProspectIsar::schema() {
    using namespace store;
    using C = ProspectIsar;
    // Ids follow name order, from adresse at 0 to ville at 16. A property sorted between
    // businessId and dateCreation would move dateCreation from 2 to 3. derniereActivite has a
    // value index and is the key of sortByDerniereActiviteDesc.
    static const CollectionSchema<C> s("ProspectIsar", &C::id, {
        prop("adresse", &C::adresse),
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("dateCreation", &C::dateCreation, Index::value()),
        prop("derniereActivite", &C::derniereActivite, Index::value()),
        prop("email", &C::email, Index::hash()),
        prop("entreprise", &C::entreprise, Index::value()),
        prop("nom", &C::nom, Index::value()),
        prop("noteQualification", &C::noteQualification),
        prop("notes", &C::notes),
        prop("pays", &C::pays),
        prop("prenom", &C::prenom, Index::value()),
        prop("secteurActivite", &C::secteurActivite),
        prop("source", &C::source),
        prop("statut", &C::statut, Index::hash()),
        prop("telephone", &C::telephone, Index::hash()),
        prop("valeurEstimee", &C::valeurEstimee),
        prop("ville", &C::ville),
    });
    return s;
}

ProspectIsar ProspectIsar::fromDomain(const crm::Prospect& p) {
    // Must run before the row is built, so that a refused prospect yields no row a caller could
    // put.
    requireBusinessId("ProspectIsar", p.id);
    return ProspectIsar{
        .businessId = p.id,
        .nom = p.nom,
        .prenom = p.prenom,
        .entreprise = p.entreprise,
        .email = p.email,
        .telephone = p.telephone,
        .statut = std::string(enumName(p.statut)),
        .source = p.source,
        .dateCreation = p.dateCreation,
        .derniereActivite = p.derniereActivite,
        .valeurEstimee = p.valeurEstimee,
        .noteQualification = p.noteQualification,
        .adresse = p.adresse,
        .ville = p.ville,
        .pays = p.pays,
        .secteurActivite = p.secteurActivite,
        .notes = p.notes,
    };
}

// The fallback applies to statut alone; the other fields are copied as stored. It also hides the
// original text: a row holding "inconnu" reads as froid, and saving that prospect again writes
// "froid" over it.
crm::Prospect ProspectIsar::toDomain() const {
    return crm::Prospect{
        .id = businessId,
        .nom = nom,
        .prenom = prenom,
        .entreprise = entreprise,
        .email = email,
        .telephone = telephone,
        .statut = enumFromNameOr<crm::ProspectStatut>(statut, crm::ProspectStatut::froid),
        .source = source,
        .dateCreation = dateCreation,
        .derniereActivite = derniereActivite,
        .valeurEstimee = valeurEstimee,
        .noteQualification = noteQualification,
        .adresse = adresse,
        .ville = ville,
        .pays = pays,
        .secteurActivite = secteurActivite,
        .notes = notes,
    };
}

}  // namespace tavrin
