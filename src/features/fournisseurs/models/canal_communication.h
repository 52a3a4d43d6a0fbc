#pragma once

#include <string_view>

#include "platform/enum_table.h"

namespace tavrin::fournisseurs {

// A channel on which a supplier accepts to be contacted.
enum class CanalCommunication { sms, whatsapp, mail, notification };

constexpr auto enumTable(CanalCommunication) {
    return EnumTable<CanalCommunication, 4>{"CanalCommunication", {"sms", "whatsapp", "mail", "notification"}};
}

// The label the supplier screens show.
constexpr std::string_view canalCommunicationLabel(CanalCommunication c) {
    switch (c) {
    case CanalCommunication::sms: return "SMS";
    case CanalCommunication::whatsapp: return "WhatsApp";
    case CanalCommunication::mail: return "Email";
    case CanalCommunication::notification: return "Notification";
    }
    return "";
}

}  // namespace tavrin::fournisseurs
