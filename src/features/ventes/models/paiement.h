#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "features/ventes/models/type_paiement.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::ventes {

// A payment mode named as the payer organisation's ("Tiers payant", in any
// case, blanks around it left out): the counter records the share a payer
// organisation covers as a payment of that name.
bool estNomModeTiersPayant(std::string_view nomMode);

// A payment taken on a sale or an order (not an invoice settlement).
struct Paiement {
    std::string id{};
    TypePaiement type = TypePaiement::especes;
    std::optional<std::string> nomMode{};  // the configured payment mode used
    double montant = 0;
    std::optional<std::string> reference{};
    DateTime date{};
    // The cash handed over for a cash payment, when more than its amount:
    // the ticket prints it with the change. The amount stays what was paid.
    std::optional<double> montantRemis{};
    // The cash session whose totals counted this payment; set by the server
    // machine only, so that recording it again counts nothing twice.
    std::optional<std::string> sessionCaisseId{};

    // The payment mode's name when there is one (even empty), else the kind's label.
    std::string displayNom() const;
    // Recorded for the client's payer organisation, not paid by the client.
    bool estTiersPayant() const;

    Json toJson() const;
    static Paiement fromJson(const Json& j);

    bool operator==(const Paiement&) const = default;
};

}  // namespace tavrin::ventes
