#pragma once

#include "platform/enum_table.h"

namespace tavrin::facturation {

// Means of payment of a settlement; the treasury operations use the same values
// under the same names. Written and stored by value name; a name that matches
// no value reads as `especes`.
enum class ModeReglement { especes, carteBancaire, cheque, virement, mobileMoney, avoir, autre };

constexpr auto enumTable(ModeReglement) {
    return EnumTable<ModeReglement, 7>{
        "ModeReglement",
        {"especes", "carteBancaire", "cheque", "virement", "mobileMoney", "avoir", "autre"}};
}

// The value every reader takes for a missing, null, empty or unknown name.
inline constexpr ModeReglement kModeReglementParDefaut = ModeReglement::especes;

}  // namespace tavrin::facturation
