#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/ventes/models/paiement.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored form of a payment, embedded in VenteIsar and CommandeIsar. It keeps
// the payment mode's name, which receipts and reports show as the label.
struct PaiementEmbedded {
    std::string id{};
    ventes::TypePaiement type = ventes::TypePaiement::especes;
    double montant = 0;
    std::optional<std::string> reference{};
    DateTime date{};
    std::optional<std::string> nomMode{};
    std::optional<std::string> sessionCaisseId{};

    static const store::EmbeddedSchema<PaiementEmbedded>& schema();
    static PaiementEmbedded fromDomain(const ventes::Paiement& p);
    ventes::Paiement toDomain() const;
};

}  // namespace tavrin
