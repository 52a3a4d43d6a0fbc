#pragma once

#include <optional>
#include <string>

#include "features/facturation/models/facture.h"

namespace tavrin::facturation {

// The A4 PDF of one invoice: band, panels, lines (continued over as many
// pages as they need, heading repeated), totals with the payer's share of a
// sale invoice, payment information, notes and thanks. Holds no state.
// Amounts are written from the process-wide currency state: call it on the
// main thread.
class PdfService {
public:
    // The payer's share read from a sale invoice's marker.
    struct TiersPayantInfo {
        std::string nom;
        double taux = 0;
        double montant = 0;
        double totalBrut = 0;
    };

    // The PDF bytes; a failure of the document layer reaches the caller.
    std::string generateInvoicePdf(const Facture& facture) const;

    // None unless the invoice is one the service wrote from a sale with its
    // payer marker; a field that does not read as a number counts as 0.
    static std::optional<TiersPayantInfo> parseTiersPayant(const Facture& facture);
    // The label printed on the status badge (before capitals).
    static std::string statutLabel(StatutFacture s);
    static std::string typeLabel(TypeFacture t);
};

}  // namespace tavrin::facturation
