#pragma once

#include <memory>
#include <optional>
#include <string>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/services/document_email.h"
#include "platform/date_time.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/pdf_page_format.h"

namespace tavrin::achats {

// A4 with 40-point margins.
constexpr PdfPageFormat kBonCommandePageFormat{595.2755905511812, 841.8897637795277, 40, 40, 40, 40};

// The purchase order sent to a supplier: letterhead and footer on every
// page, the supplier, the ordered lines with their prices, the total, the
// delivery terms and two signature boxes. Builds documents only; the
// caller prints, previews or mails the bytes.
class BonCommandePdfService {
public:
    static BonCommandePdfService& instance();
    BonCommandePdfService();

    // The requisition's own supplier and every article line, under the
    // number and dates the caller gives.
    std::string genererBonCommandePdf(const DateTime& dateCommande, const std::optional<DateTime>& dateReceptionPrevue,
                                      const expression_besoin::ExpressionBesoin& expression,
                                      const std::string& numeroBonCommande);
    // One supplier order of a requisition.
    std::string genererBonCommandePdfFromInfo(const expression_besoin::BonCommandeInfo& bc);
    // The same document as genererBonCommandePdf, written under a private
    // folder of its own (nomFichier); the folder goes with the returned object.
    facturation::document_email::PdfTemporaire genererEtSauvegarderBonCommande(
        const DateTime& dateCommande, const std::optional<DateTime>& dateReceptionPrevue,
        const expression_besoin::ExpressionBesoin& expression, const std::string& numeroBonCommande);

    // "BC_" + the number with every character outside [A-Za-z0-9._-] as "-", + ".pdf".
    static std::string nomFichier(const std::string& numero);
    // "2", "7,5", "1 250,125": a quantity as the French fields show it.
    static std::string formatQuantite(double q);

    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::achats
