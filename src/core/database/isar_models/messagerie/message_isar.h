#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "core/database/store/filter.h"
#include "features/clients/models/message.h"

namespace tavrin {

// Stored row of a message sent to a client (collection "messages").
struct MessageIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string clientId;
    std::optional<std::string> objet;
    std::string contenu;
    std::string type;    // a MessageType value name
    std::string statut;  // a MessageStatut value name
    DateTime dateEnvoi;
    std::optional<DateTime> dateLecture;

    static const store::CollectionSchema<MessageIsar>& schema();
    static MessageIsar fromDomain(const clients::Message& m);
    // Unknown type or state names fall back to notification and envoye.
    clients::Message toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter clientIdEqualTo(const std::string& v) { return store::Filter::equalTo("clientId", v); }
    static store::Sort sortByDateEnvoiDesc() { return store::Sort::desc("dateEnvoi"); }
};

}  // namespace tavrin
