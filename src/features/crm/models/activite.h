#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::crm {

// Kind of a calendar activity (distinct from the leads' ActivityType).
enum class TypeActivite { rendezvous, appel, reunion, tache, email, visite, autre };
constexpr auto enumTable(TypeActivite) {
    return EnumTable<TypeActivite, 7>{"TypeActivite",
                                      {"rendezvous", "appel", "reunion", "tache", "email", "visite", "autre"}};
}
std::string_view typeActiviteLabel(TypeActivite t);
std::string_view typeActiviteIcon(TypeActivite t);
std::uint32_t typeActiviteColor(TypeActivite t);  // ARGB

enum class StatutActivite { planifie, enCours, termine, annule, reporte };
constexpr auto enumTable(StatutActivite) {
    return EnumTable<StatutActivite, 5>{"StatutActivite", {"planifie", "enCours", "termine", "annule", "reporte"}};
}
std::string_view statutActiviteLabel(StatutActivite s);
std::uint32_t statutActiviteColor(StatutActivite s);

// Priority of a calendar activity (spelt "normale", unlike tickets and leads).
enum class PrioriteActivite { basse, normale, haute, urgente };
constexpr auto enumTable(PrioriteActivite) {
    return EnumTable<PrioriteActivite, 4>{"PrioriteActivite", {"basse", "normale", "haute", "urgente"}};
}
std::string_view prioriteActiviteLabel(PrioriteActivite p);
std::uint32_t prioriteActiviteColor(PrioriteActivite p);

// One entry of the CRM calendar.
struct Activite {
    std::string id;
    std::string titre;
    std::optional<std::string> description;
    TypeActivite type = TypeActivite::autre;
    StatutActivite statut = StatutActivite::planifie;
    PrioriteActivite priorite = PrioriteActivite::normale;
    DateTime dateDebut;
    DateTime dateFin;
    bool journeeEntiere = false;
    std::optional<std::string> contactId;
    std::optional<std::string> contactNom;
    std::optional<std::string> clientId;
    std::optional<std::string> clientNom;
    std::optional<std::string> prospectId;
    std::optional<std::string> prospectNom;
    std::optional<std::string> assigneA;
    std::optional<std::string> assigneParNom;
    std::optional<std::string> lieu;
    std::optional<std::string> adresse;
    bool rappelActive = false;
    std::optional<std::int64_t> rappelMinutesAvant;  // 0 is a lead time of its own
    std::optional<std::string> notes;
    std::optional<std::string> resultat;
    DateTime dateCreation;
    std::optional<DateTime> dateModification;
    std::string creePar;

    Json toJson() const;
    // Strict: required keys, exact enumeration names (no fallback), an
    // integer reminder lead time, and dates that parse ("" is no date).
    static Activite fromJson(const Json& j);

    // Not finished nor cancelled, and now (the machine's clock) strictly
    // after dateFin.
    bool estEnRetard() const;
    bool estEnRetard(const DateTime& now) const;
    // "45min", "2h", "1h 30min"; a negative span keeps its sign on both
    // parts ("-1h -30min"). Seconds are dropped.
    std::string dureeFormatee() const;
    // Whether dateDebut falls on today's local calendar date. A start held in
    // UTC is turned local first, so an activity just after local midnight is
    // of that local day whatever its UTC date.
    bool estAujourdhui() const;
    bool estAujourdhui(const DateTime& now) const;

    Activite copyWith(const DateTime& nouvelleDateModification) const;
};

}  // namespace tavrin::crm
