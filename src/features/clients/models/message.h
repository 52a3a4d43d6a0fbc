#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

// Channel a client message went out on.
enum class MessageType { whatsapp, email, sms, notification };

constexpr auto enumTable(MessageType) {
    return EnumTable<MessageType, 4>{"MessageType", {"whatsapp", "email", "sms", "notification"}};
}

// Name of the channel in the client file's message list and refusals.
constexpr std::string_view messageTypeLabel(MessageType t) {
    switch (t) {
    case MessageType::whatsapp: return "WhatsApp";
    case MessageType::email: return "email";
    case MessageType::sms: return "SMS";
    case MessageType::notification: return "notification";
    }
    return "";
}

// Delivery state of a client message.
enum class MessageStatut { envoye, lu, erreur };

constexpr auto enumTable(MessageStatut) {
    return EnumTable<MessageStatut, 3>{"MessageStatut", {"envoye", "lu", "erreur"}};
}

constexpr std::string_view messageStatutLabel(MessageStatut s) {
    switch (s) {
    case MessageStatut::envoye: return "Envoyé";
    case MessageStatut::lu: return "Lu";
    case MessageStatut::erreur: return "Erreur";
    }
    return "";
}

// One message sent to a client (SMS, e-mail, WhatsApp or phone notification).
// Distinct from the internal chat's messages.
struct Message {
    std::string id;  // "msg-<uuid>"
    std::string clientId;
    std::optional<std::string> objet;  // none: shown as "Sans objet"
    std::string contenu;
    MessageType type = MessageType::notification;
    MessageStatut statut = MessageStatut::envoye;
    DateTime dateEnvoi;
    std::optional<DateTime> dateLecture;

    // Eight keys, null for no subject or no read date.
    Json toJson() const;
    // "type" and "statut" never fail (fallbacks notification and envoye);
    // the texts and the dates are strict.
    static Message fromJson(const Json& j);
};

}  // namespace tavrin::clients
