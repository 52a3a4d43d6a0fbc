#include "core/database/isar_models/crm/activite_isar.h"

#include "features/crm/models/crm_strict_enum.h"

namespace tavrin {

// Built on the first call in a function-local static; later calls return a reference to that same
// object.
const store::CollectionSchema<ActiviteIsar>& ActiviteIsar::schema() {
    using namespace store;
    using C = ActiviteIsar;
    // Properties stand in name order and a property's id is its position: adresse is 0, assigneA
    // 1, type 25. Inserting one shifts the ids after it. businessIdEqualTo and sortByDateDebutDesc
    // use the same texts, so a renamed property must be renamed there too.
    static const CollectionSchema<C> s("ActiviteIsar", &C::id, {
        prop("adresse", &C::adresse),
        prop("assigneA", &C::assigneA, Index::hash()),
        prop("assigneParNom", &C::assigneParNom),
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("clientId", &C::clientId, Index::hash()),
        prop("clientNom", &C::clientNom),
        prop("contactId", &C::contactId, Index::hash()),
        prop("contactNom", &C::contactNom),
        prop("creePar", &C::creePar),
        prop("dateCreation", &C::dateCreation, Index::value()),
        prop("dateDebut", &C::dateDebut, Index::value()),
        prop("dateFin", &C::dateFin),
        prop("dateModification", &C::dateModification),
        prop("description", &C::description),
        prop("journeeEntiere", &C::journeeEntiere),
        prop("lieu", &C::lieu),
        prop("notes", &C::notes),
        prop("priorite", &C::priorite),
        prop("prospectId", &C::prospectId, Index::hash()),
        prop("prospectNom", &C::prospectNom),
        prop("rappelActive", &C::rappelActive),
        prop("rappelMinutesAvant", &C::rappelMinutesAvant),
        prop("resultat", &C::resultat),
        prop("statut", &C::statut, Index::hash()),
        prop("titre", &C::titre, Index::value()),
        prop("type", &C::type),
    });
    return s;
}

ActiviteIsar ActiviteIsar::fromDomain(const crm::Activite& a) {
    return ActiviteIsar{
        .businessId = a.id,
        .titre = a.titre,
        .description = a.description,
        .type = std::string(enumName(a.type)),
        .statut = std::string(enumName(a.statut)),
        .priorite = std::string(enumName(a.priorite)),
        .dateDebut = a.dateDebut,
        .dateFin = a.dateFin,
        .journeeEntiere = a.journeeEntiere,
        .contactId = a.contactId,
        .contactNom = a.contactNom,
        .clientId = a.clientId,
        .clientNom = a.clientNom,
        .prospectId = a.prospectId,
        .prospectNom = a.prospectNom,
        .assigneA = a.assigneA,
        .assigneParNom = a.assigneParNom,
        .lieu = a.lieu,
        .adresse = a.adresse,
        .rappelActive = a.rappelActive,
        .rappelMinutesAvant = a.rappelMinutesAvant,
        .notes = a.notes,
        .resultat = a.resultat,
        .dateCreation = a.dateCreation,
        .dateModification = a.dateModification,
        .creePar = a.creePar,
    };
}

// One bad enum name throws out of the whole conversion, so the caller gets no partly filled
// activity. The second argument passes the column's name along with the text.
crm::Activite ActiviteIsar::toDomain() const {
    return crm::Activite{
        .id = businessId,
        .titre = titre,
        .description = description,
        .type = crm::crmStrictEnumText<crm::TypeActivite>(type, "type"),
        .statut = crm::crmStrictEnumText<crm::StatutActivite>(statut, "statut"),
        .priorite = crm::crmStrictEnumText<crm::PrioriteActivite>(priorite, "priorite"),
        .dateDebut = dateDebut,
        .dateFin = dateFin,
        .journeeEntiere = journeeEntiere,
        .contactId = contactId,
        .contactNom = contactNom,
        .clientId = clientId,
        .clientNom = clientNom,
        .prospectId = prospectId,
        .prospectNom = prospectNom,
        .assigneA = assigneA,
        .assigneParNom = assigneParNom,
        .lieu = lieu,
        .adresse = adresse,
        .rappelActive = rappelActive,
        .rappelMinutesAvant = rappelMinutesAvant,
        .notes = notes,
        .resultat = resultat,
        .dateCreation = dateCreation,
        .dateModification = dateModification,
        .creePar = creePar,
    };
}

}  // namespace tavrin
