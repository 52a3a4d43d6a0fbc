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

// The pictogram of a payment kind (UTF-8 text), beside its name in lists.
constexpr const char* typePaiementPictogram(TypePaiement t) {
    switch (t) {
        case TypePaiement::especes: return "💵";
        case TypePaiement::cb: return "💳";
        case TypePaiement::cheque: return "📝";
        case TypePaiement::avoir: return "🎫";
        case TypePaiement::virement: return "🏦";
        case TypePaiement::mobileMoney: return "📱";
        case TypePaiement::credit: return "📋";
    }
    return "";
}

// The icon-font name of a payment kind, drawn on screen in place of the
// pictogram: the bundled fonts have no colour emoji.
constexpr const char* typePaiementIcon(TypePaiement t) {
    switch (t) {
        case TypePaiement::especes: return "payments";
        case TypePaiement::cb: return "credit_card";
        case TypePaiement::cheque: return "edit_note";
        case TypePaiement::avoir: return "confirmation_number";
        case TypePaiement::virement: return "account_balance";
        case TypePaiement::mobileMoney: return "smartphone";
        case TypePaiement::credit: return "assignment";
    }
    return "payments";
}

}  // namespace tavrin::ventes
