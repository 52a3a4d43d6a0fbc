#include "core/database/isar_models/crm/lead_isar.h"

namespace tavrin {

const store::CollectionSchema<LeadIsar>& LeadIsar::schema() {
    using namespace store;
    using C = LeadIsar;
    // Name order sets the property ids: activitesJson is 0, probabilite 13, updatedAt 20. A
    // property added in the middle moves the ones after it. Of the dates, dateCreation and
    // updatedAt carry a value index, and dateCreation is the key of sortByDateCreationDesc.
    static const CollectionSchema<C> s("LeadIsar", &C::id, {
        prop("activitesJson", &C::activitesJson),
        prop("agentId", &C::agentId, Index::hash()),
        prop("agentNom", &C::agentNom),
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("commandeId", &C::commandeId),
        prop("dateCloture", &C::dateCloture),
        prop("dateCreation", &C::dateCreation, Index::value()),
        prop("description", &C::description),
        prop("devisId", &C::devisId),
        prop("factureId", &C::factureId),
        prop("historyJson", &C::historyJson),
        prop("montantEstime", &C::montantEstime),
        prop("priorite", &C::priorite),
        prop("probabilite", &C::probabilite),
        prop("prospectId", &C::prospectId, Index::hash()),
        prop("prospectNom", &C::prospectNom),
        prop("source", &C::source),
        prop("status", &C::status, Index::hash()),
        prop("tagsJson", &C::tagsJson),
        prop("titre", &C::titre, Index::value()),
        prop("updatedAt", &C::updatedAt, Index::value()),
    });
    return s;
}

// The row key is left at kAutoIncrement; saving a known lead relies on the uniqueReplace index on
// businessId to remove its previous row. Activities and history are turned into JSON element by
// element through their own toJson(), so the stored text follows the format of those types.
LeadIsar LeadIsar::fromDomain(const crm::Lead& l) {
    return LeadIsar{
        .businessId = l.id,
        .titre = l.titre,
        .description = l.description,
        .montantEstime = l.montantEstime,
        .status = std::string(enumName(l.status)),
        .priorite = std::string(enumName(l.priorite)),
        .source = std::string(enumName(l.source)),
        .prospectId = l.prospectId,
        .prospectNom = l.prospectNom,
        .agentId = l.agentId,
        .agentNom = l.agentNom,
        .dateCreation = l.dateCreation,
        .updatedAt = l.updatedAt,
        .dateCloture = l.dateCloture,
        .probabilite = l.probabilite,
        .tagsJson = json::dumpCompact(json::value(l.tags)),
        .activitesJson = json::dumpCompact(json::listValue(l.activites, [](const crm::LeadActivity& a) { return a.toJson(); })),
        .historyJson = json::dumpCompact(json::listValue(l.history, [](const crm::LeadHistoryEvent& h) { return h.toJson(); })),
        .devisId = l.devisId,
        .commandeId = l.commandeId,
        .factureId = l.factureId,
    };
}


// Each list goes back through the reader that matches its writer: plain strings for tags, fromJson
// for the other two. The optional is tested before it is dereferenced, so a NULL column gives an
// empty list, whereas a text that is present must decode. For example, none and "[]" both give no
// tags, but "[1]" throws. updatedAt comes last here, unlike in the row, because designated
// initializers must follow the declaration order of the struct being built.
crm::Lead LeadIsar::toDomain() const {
    return crm::Lead{
        .id = businessId,
        .titre = titre,
        .description = description,
        .montantEstime = montantEstime,
        .status = crm::crmStrictEnumText<crm::LeadStatus>(status, "status"),
        .priorite = crm::crmStrictEnumText<crm::LeadPriority>(priorite, "priorite"),
        .source = crm::crmStrictEnumText<crm::LeadSource>(source, "source"),
        .prospectId = prospectId,
        .prospectNom = prospectNom,
        .agentId = agentId,
        .agentNom = agentNom,
        .dateCreation = dateCreation,
        .dateCloture = dateCloture,
        .probabilite = probabilite,
        .tags = tagsJson ? json::readStoredStrings("tagsJson", *tagsJson) : std::vector<std::string>{},
        .activites = activitesJson ? json::readStoredList("activitesJson", *activitesJson, &crm::LeadActivity::fromJson)
                                   : std::vector<crm::LeadActivity>{},
        .history = historyJson ? json::readStoredList("historyJson", *historyJson, &crm::LeadHistoryEvent::fromJson)
                               : std::vector<crm::LeadHistoryEvent>{},
        .devisId = devisId,
        .commandeId = commandeId,
        .factureId = factureId,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
