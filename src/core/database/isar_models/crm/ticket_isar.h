#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/crm/tickets/models/ticket.h"

namespace tavrin {

// Stored row of a support ticket (collection "tickets"); tags and messages are JSON text.
struct TicketIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;
    std::string sujet;
    std::string description;
    std::string typeId;
    std::string priorite;
    std::string statut;
    std::optional<std::string> clientId;
    std::optional<std::string> clientNom;
    std::optional<std::string> leadId;
    std::optional<std::string> leadTitre;
    std::optional<std::string> agentId;
    std::optional<std::string> agentNom;
    std::optional<std::string> equipeId;
    std::optional<std::string> equipeNom;
    DateTime dateCreation;
    DateTime dateModification;
    std::optional<DateTime> dateResolution;
    std::optional<DateTime> dateFermeture;
    std::optional<std::string> emailContact;
    std::optional<std::string> telContact;
    std::optional<std::string> tagsJson;
    std::optional<std::string> messagesJson;

    static const store::CollectionSchema<TicketIsar>& schema();
    // Tags and messages are always written, "[]" when empty.
    static TicketIsar fromDomain(const crm::Ticket& t);
    // Strict on priority and status names; a none text is an empty list.
    crm::Ticket toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDateCreationDesc() { return store::Sort::desc("dateCreation"); }
};

}  // namespace tavrin
