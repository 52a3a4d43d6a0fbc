#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::stocks {

enum class TypeBon { entree, sortie, transfert };

constexpr auto enumTable(TypeBon) { return EnumTable<TypeBon, 3>{"TypeBon", {"entree", "sortie", "transfert"}}; }

enum class StatutBon { brouillon, valide, annule };

constexpr auto enumTable(StatutBon) { return EnumTable<StatutBon, 3>{"StatutBon", {"brouillon", "valide", "annule"}}; }

// One article line of a stock voucher.
struct LigneBon {
    std::string articleId;
    std::string articleNom;
    std::string articleCode;
    double quantite = 0;
    double prixUnitaire = 0;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;

    Json toJson() const;
    static LigneBon fromJson(const Json& j);
};

// A stock voucher: an entry, an exit or a transfer between two warehouses.
struct BonStock {
    std::string id;
    std::string reference;
    TypeBon type = TypeBon::entree;
    StatutBon statut = StatutBon::brouillon;
    DateTime date;
    std::optional<std::string> entrepotSourceId;
    std::optional<std::string> entrepotSourceNom;
    std::optional<std::string> entrepotDestinationId;
    std::optional<std::string> entrepotDestinationNom;
    std::vector<LigneBon> lignes;
    double montantTotal = 0;  // set by its creator, never recomputed here
    std::optional<std::string> motif;
    std::optional<std::string> beneficiaire;
    std::optional<std::string> notes;
    std::optional<std::string> creePar;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    Json toJson() const;
    // type and statut never fail (unknown names give entree, brouillon);
    // other values of the wrong kind do.
    static BonStock fromJson(const Json& j);
};

}  // namespace tavrin::stocks
