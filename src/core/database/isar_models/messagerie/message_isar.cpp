/*
 * Maps a client message between its domain value and its stored row, and describes the row's
 * columns to the store. Type and status travel as enumerator names, the other fields as they are.
 */
#include "core/database/isar_models/messagerie/message_isar.h"

namespace tavrin {

const store::CollectionSchema<MessageIsar>& MessageIsar::schema() {
    using namespace store;
    // clientId and dateEnvoi, which the row's filter and sort use, are both indexed without being
    // unique; businessId is unique and replaces.
    static const CollectionSchema<MessageIsar> s("MessageIsar", &MessageIsar::id, {
        prop("businessId", &MessageIsar::businessId, Index::uniqueReplace()),
        prop("clientId", &MessageIsar::clientId, Index::hash()),
        prop("contenu", &MessageIsar::contenu),
        prop("dateEnvoi", &MessageIsar::dateEnvoi, Index::value()),
        prop("dateLecture", &MessageIsar::dateLecture),
        prop("objet", &MessageIsar::objet),
        prop("statut", &MessageIsar::statut, Index::hash()),
        prop("type", &MessageIsar::type),
    });
    return s;
}

MessageIsar MessageIsar::fromDomain(const clients::Message& m) {
    return MessageIsar{
        .businessId = m.id,
        .clientId = m.clientId,
        .objet = m.objet,
        .contenu = m.contenu,
        .type = std::string(enumName(m.type)),
        .statut = std::string(enumName(m.statut)),
        .dateEnvoi = m.dateEnvoi,
        .dateLecture = m.dateLecture,
    };
}

// Names must match exactly: SMS is not sms and reads as notification. An absent objet or
// dateLecture stays absent.
clients::Message MessageIsar::toDomain() const {
    return clients::Message{
        .id = businessId,
        .clientId = clientId,
        .objet = objet,
        .contenu = contenu,
        .type = enumFromNameOr(type, clients::MessageType::notification),
        .statut = enumFromNameOr(statut, clients::MessageStatut::envoye),
        .dateEnvoi = dateEnvoi,
        .dateLecture = dateLecture,
    };
}

}  // namespace tavrin
