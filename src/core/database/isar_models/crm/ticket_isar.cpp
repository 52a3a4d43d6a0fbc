#include "core/database/isar_models/crm/ticket_isar.h"

#include "features/crm/models/crm_strict_enum.h"

namespace tavrin {

const store::CollectionSchema<TicketIsar>& TicketIsar::schema() {
    using namespace store;
    using C = TicketIsar;
    // Name order fixes the ids: agentId is 0, businessId 2, typeId 22. Inserting a property shifts
    // the later ones. messagesJson and tagsJson have no index, as each holds a whole list in one
    // text.
    static const CollectionSchema<C> s("TicketIsar", &C::id, {
        prop("agentId", &C::agentId, Index::hash()),
        prop("agentNom", &C::agentNom),
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("clientId", &C::clientId, Index::hash()),
        prop("clientNom", &C::clientNom),
        prop("dateCreation", &C::dateCreation, Index::value()),
        prop("dateFermeture", &C::dateFermeture),
        prop("dateModification", &C::dateModification),
        prop("dateResolution", &C::dateResolution),
        prop("description", &C::description),
        prop("emailContact", &C::emailContact),
        prop("equipeId", &C::equipeId),
        prop("equipeNom", &C::equipeNom),
        prop("leadId", &C::leadId),
        prop("leadTitre", &C::leadTitre),
        prop("messagesJson", &C::messagesJson),
        prop("numero", &C::numero, Index::value()),
        prop("priorite", &C::priorite),
        prop("statut", &C::statut, Index::hash()),
        prop("sujet", &C::sujet, Index::value()),
        prop("tagsJson", &C::tagsJson),
        prop("telContact", &C::telContact),
        prop("typeId", &C::typeId, Index::hash()),
    });
    return s;
}

// Both lists are written even when empty, as "[]", so a NULL list column does not come from here.
// The key stays at kAutoIncrement, and the uniqueReplace index on businessId makes a second save
// replace the first. All messages share one column, so saving a ticket rewrites its full message
// list.
TicketIsar TicketIsar::fromDomain(const crm::Ticket& t) {
    return TicketIsar{
        .businessId = t.id,
        .numero = t.numero,
        .sujet = t.sujet,
        .description = t.description,
        .typeId = t.typeId,
        .priorite = std::string(enumName(t.priorite)),
        .statut = std::string(enumName(t.statut)),
        .clientId = t.clientId,
        .clientNom = t.clientNom,
        .leadId = t.leadId,
        .leadTitre = t.leadTitre,
        .agentId = t.agentId,
        .agentNom = t.agentNom,
        .equipeId = t.equipeId,
        .equipeNom = t.equipeNom,
        .dateCreation = t.dateCreation,
        .dateModification = t.dateModification,
        .dateResolution = t.dateResolution,
        .dateFermeture = t.dateFermeture,
        .emailContact = t.emailContact,
        .telContact = t.telContact,
        .tagsJson = json::dumpCompact(json::value(t.tags)),
        .messagesJson = json::dumpCompact(json::listValue(t.messages, [](const crm::TicketMessage& m) { return m.toJson(); })),
    };
}


// A NULL list column gives an empty list, but a text that is present must decode: one unreadable
// message fails the whole ticket. The resolution and closing dates stay none when absent.
// dateCreation is not optional, so a NULL there has already become the epoch in the row and is
// passed on as an ordinary date, which makes an open ticket look very old.
crm::Ticket TicketIsar::toDomain() const {
    return crm::Ticket{
        .id = businessId,
        .numero = numero,
        .sujet = sujet,
        .description = description,
        .typeId = typeId,
        .priorite = crm::crmStrictEnumText<crm::PrioriteTicket>(priorite, "priorite"),
        .statut = crm::crmStrictEnumText<crm::StatutTicket>(statut, "statut"),
        .clientId = clientId,
        .clientNom = clientNom,
        .leadId = leadId,
        .leadTitre = leadTitre,
        .agentId = agentId,
        .agentNom = agentNom,
        .equipeId = equipeId,
        .equipeNom = equipeNom,
        .dateCreation = dateCreation,
        .dateModification = dateModification,
        .dateResolution = dateResolution,
        .dateFermeture = dateFermeture,
        .emailContact = emailContact,
        .telContact = telContact,
        .tags = tagsJson ? json::readStoredStrings("tagsJson", *tagsJson) : std::vector<std::string>{},
        .messages = messagesJson ? json::readStoredList("messagesJson", *messagesJson, &crm::TicketMessage::fromJson)
                                 : std::vector<crm::TicketMessage>{},
    };
}

}  // namespace tavrin
