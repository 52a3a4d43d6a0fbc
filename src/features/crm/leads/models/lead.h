#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "features/crm/models/crm_strict_enum.h"
#include "platform/json.h"

namespace tavrin::crm {

// Stage of a lead in the sales pipeline.
enum class LeadStatus { nouveau, contactEtabli, qualifie, negociation, factureEmise, gagne, perdu, reporte };
constexpr auto enumTable(LeadStatus) {
    return EnumTable<LeadStatus, 8>{"LeadStatus",
                                    {"nouveau", "contactEtabli", "qualifie", "negociation", "factureEmise", "gagne",
                                     "perdu", "reporte"}};
}
std::string_view leadStatusLabel(LeadStatus s);
std::uint32_t leadStatusColor(LeadStatus s);  // ARGB
std::string_view leadStatusIcon(LeadStatus s);
// Only a lead under negotiation may have its quote accepted.
constexpr bool leadStatusPeutAccepterDevis(LeadStatus s) { return s == LeadStatus::negociation; }

enum class LeadPriority { basse, moyenne, haute, urgente };
constexpr auto enumTable(LeadPriority) {
    return EnumTable<LeadPriority, 4>{"LeadPriority", {"basse", "moyenne", "haute", "urgente"}};
}
std::string_view leadPriorityLabel(LeadPriority p);
std::uint32_t leadPriorityColor(LeadPriority p);

enum class LeadSource { web, email, telephone, reseauxSociaux, recommandation, salon, publicite, autre };
constexpr auto enumTable(LeadSource) {
    return EnumTable<LeadSource, 8>{"LeadSource",
                                    {"web", "email", "telephone", "reseauxSociaux", "recommandation", "salon",
                                     "publicite", "autre"}};
}
std::string_view leadSourceLabel(LeadSource s);
std::string_view leadSourceIcon(LeadSource s);

// Kind of an activity logged on a lead (distinct from the calendar's TypeActivite).
enum class ActivityType { appel, email, reunion, tache, note, demo };
constexpr auto enumTable(ActivityType) {
    return EnumTable<ActivityType, 6>{"ActivityType", {"appel", "email", "reunion", "tache", "note", "demo"}};
}
std::string_view activityTypeLabel(ActivityType t);
std::string_view activityTypeIcon(ActivityType t);
std::uint32_t activityTypeColor(ActivityType t);

struct LeadActivity {
    std::string id;
    ActivityType type = ActivityType::note;
    std::string titre;
    std::optional<std::string> description;
    DateTime date;
    bool terminee = false;
    std::optional<std::string> agentId;
    std::optional<std::string> agentNom;

    Json toJson() const;
    // "type" must name an ActivityType exactly: no fallback.
    static LeadActivity fromJson(const Json& j);
    LeadActivity copyWith(bool terminee) const;
};

struct LeadHistoryEvent {
    std::string id;
    std::string action;  // "status_changed", "priority_changed"...
    std::string description;
    DateTime date;
    std::optional<std::string> userId;
    std::optional<std::string> userName;
    std::optional<Json> metadata;  // a JSON object

    Json toJson() const;
    static LeadHistoryEvent fromJson(const Json& j);
};

// A sales opportunity followed through the CRM pipeline.
struct Lead {
    std::string id;
    std::string titre;
    std::optional<std::string> description;
    double montantEstime = 0;
    LeadStatus status = LeadStatus::nouveau;
    LeadPriority priorite = LeadPriority::moyenne;
    LeadSource source = LeadSource::autre;
    std::optional<std::string> prospectId;
    std::optional<std::string> prospectNom;
    std::optional<std::string> agentId;
    std::optional<std::string> agentNom;
    DateTime dateCreation;
    std::optional<DateTime> dateCloture;
    std::int64_t probabilite = 0;
    std::vector<std::string> tags;
    std::vector<LeadActivity> activites;
    std::vector<LeadHistoryEvent> history;
    std::optional<std::string> devisId;
    std::optional<std::string> commandeId;
    std::optional<std::string> factureId;
    // Time of the last change; builders that have none give dateCreation
    // (the JSON reader does so for a document without it).
    DateTime updatedAt;

    Json toJson() const;
    // Strict: required keys, exact enumeration names, integer probability;
    // a missing "updatedAt" takes "dateCreation".
    static Lead fromJson(const Json& j);

    struct Changes {
        std::optional<LeadStatus> status;
        std::optional<LeadPriority> priorite;
        std::optional<std::string> agentId;
        std::optional<std::string> agentNom;
        std::optional<std::vector<LeadActivity>> activites;
        std::optional<std::vector<LeadHistoryEvent>> history;
        std::optional<std::string> devisId;
        std::optional<DateTime> updatedAt;
    };
    // A field not given keeps its value; nothing can be cleared.
    Lead copyWith(const Changes& c) const;
};

}  // namespace tavrin::crm
