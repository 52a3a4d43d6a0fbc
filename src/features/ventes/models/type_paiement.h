#pragma once

#include <string_view>

#include "platform/enum_table.h"

namespace tavrin::ventes {

// Kind of a payment taken on a sale or an order; also the kind of a configured
// payment mode. Stored and written by value name.
enum class TypePaiement { especes, cb, cheque, avoir, virement, mobileMoney, credit };

constexpr auto enumTable(TypePaiement) {
    return EnumTable<TypePaiement, 7>{
        "TypePaiement",
        {"especes", "cb", "cheque", "avoir", "virement", "mobileMoney", "credit"}};
}

// The French label of a payment kind, as shown on tickets and in lists.
constexpr std::string_view typePaiementLabel(TypePaiement t) {
    switch (t) {
        case TypePaiement::especes: return "Espèces";
        case TypePaiement::cb: return "Carte bancaire";
        case TypePaiement::cheque: return "Chèque";
        case TypePaiement::avoir: return "Avoir";
        case TypePaiement::virement: return "Virement";
        case TypePaiement::mobileMoney: return "Mobile Money";
        case TypePaiement::credit: return "Crédit";
    }
    return {};
}

}  // namespace tavrin::ventes
