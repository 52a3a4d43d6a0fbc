#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/ligne_facture.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

enum class StatutAvoir { brouillon, valide, rembourse, annule };
constexpr auto enumTable(StatutAvoir) {
    return EnumTable<StatutAvoir, 4>{"StatutAvoir", {"brouillon", "valide", "rembourse", "annule"}};
}

enum class MotifAvoir { retourMarchandise, erreurFacturation, gesteCommercial, annulationCommande, autre };
constexpr auto enumTable(MotifAvoir) {
    return EnumTable<MotifAvoir, 5>{
        "MotifAvoir", {"retourMarchandise", "erreurFacturation", "gesteCommercial", "annulationCommande", "autre"}};
}

enum class ModeRemboursement { avoirClient, remboursementEspeces, remboursementVirement, remboursementCheque };
constexpr auto enumTable(ModeRemboursement) {
    return EnumTable<ModeRemboursement, 4>{
        "ModeRemboursement",
        {"avoirClient", "remboursementEspeces", "remboursementVirement", "remboursementCheque"}};
}

// A credit note against an invoice. Its totals are the plain sums of its
// lines: no global discount and no breakdown by rate.
struct Avoir {
    std::string id{};
    std::string numero{};
    std::string factureOrigineId{};
    std::string factureOrigineNumero{};
    MotifAvoir motif = MotifAvoir::autre;
    std::optional<std::string> motifDetail{};
    std::string clientId{};
    std::string clientNom{};
    DateTime dateAvoir{};
    std::vector<LigneFacture> lignes{};
    ModeRemboursement modeRemboursement = ModeRemboursement::avoirClient;
    double montantRembourse = 0;
    std::optional<DateTime> dateRemboursement{};
    std::optional<std::string> referenceRemboursement{};
    StatutAvoir statut = StatutAvoir::brouillon;
    std::optional<std::string> notes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};

    double totalHT() const;
    double totalTVA() const;
    double totalTTC() const;
    // Still owed to the client; negative when more was refunded than credited.
    double soldeAvoir() const;
    bool estRembourse() const;

    // A new status and, when given, a new validation time (kept otherwise).
    Avoir copyWith(StatutAvoir newStatut, std::optional<DateTime> newValidatedAt = std::nullopt) const;

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type or a bad date text.
    static Avoir fromJson(const Json& j);
};

}  // namespace tavrin::facturation
