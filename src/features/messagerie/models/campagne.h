#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::messagerie {

// Channel a campaign goes out on.
enum class CanalDiffusion { whatsapp, email, sms, notification };
constexpr auto enumTable(CanalDiffusion) {
    return EnumTable<CanalDiffusion, 4>{"CanalDiffusion", {"whatsapp", "email", "sms", "notification"}};
}
// Exact, case-sensitive name; anything else (the empty text included) is whatsapp.
CanalDiffusion canalDiffusionFromString(std::string_view s);
// "WhatsApp", "Email", "SMS", "Notification".
std::string_view canalDiffusionLabel(CanalDiffusion c);

enum class StatutCampagne { brouillon, programmee, envoyee, annulee };
constexpr auto enumTable(StatutCampagne) {
    return EnumTable<StatutCampagne, 4>{"StatutCampagne", {"brouillon", "programmee", "envoyee", "annulee"}};
}
// Exact, case-sensitive name; anything else is brouillon.
StatutCampagne statutCampagneFromString(std::string_view s);

// One message sent to a set of clients over one channel. Recipients: the
// clients of groupeId when set, else every client when clientIds is empty,
// else the clients of clientIds.
struct Campagne {
    std::string id;
    std::string nom;
    std::string objet;
    std::string message;  // may hold per-client placeholders
    CanalDiffusion canal = CanalDiffusion::whatsapp;
    StatutCampagne statut = StatutCampagne::brouillon;
    std::optional<std::string> groupeId;
    std::vector<std::string> clientIds;
    std::int64_t envoyesCount = 0;  // successful sends of the last send
    std::int64_t erreursCount = 0;  // failed sends of the last send
    std::optional<DateTime> dateEnvoi;
    std::optional<DateTime> dateProgrammee;
    DateTime createdAt;
    DateTime updatedAt;

    Json toJson() const;
    // "id", "nom", "objet", "message", "createdAt" and "updatedAt" are
    // required; channel and status fall back (whatsapp, brouillon) but must be
    // text; counts must be integers; a non-text client identifier fails.
    static Campagne fromJson(const Json& j);

    std::string_view canalLabel() const { return canalDiffusionLabel(canal); }

    // The outcome of a send, all four given.
    struct Changes {
        DateTime dateEnvoi;
        std::int64_t envoyesCount = 0;
        std::int64_t erreursCount = 0;
        DateTime updatedAt;
    };
    // The campaign in the sent state: statut envoyee and the send's outcome,
    // every other field kept.
    Campagne copyWith(const Changes& c) const;
};

}  // namespace tavrin::messagerie
