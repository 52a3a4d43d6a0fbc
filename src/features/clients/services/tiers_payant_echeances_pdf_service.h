#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/ventes/models/vente.h"
#include "platform/pdf/pdf_resources.h"

class QWidget;

namespace tavrin {
class PrintPreferencesService;
}

namespace tavrin::clients {

// The statement of one payer organisation as an A4 document: the band and
// footer on every page, one row per sale with its total, the payer's share
// and what remains due from the payer, then the totals.
class TiersPayantEcheancesPdfService {
public:
    explicit TiersPayantEcheancesPdfService(std::shared_ptr<PrintPreferencesService> print = nullptr);

    // Maps keyed by sale id; a missing sale counts as 0.
    std::string generate(const std::map<std::string, double>& payes, const std::map<std::string, double>& parts,
                         const TiersPayant& tiersPayant, const std::vector<ventes::Vente>& ventes,
                         const std::vector<RegleCouverture>& regles = {});
    void previewPdf(QWidget* context, const std::string& bytes);
    bool sharePdf(QWidget* context, const std::string& bytes, const std::string& nomTiers);

    // "echeances_" + the name in lower case, blanks and path separators as
    // "_", "_" + yyyyMMdd + ".pdf".
    static std::string shareFileName(const std::string& nomTiers, const DateTime& now);
    // The sale's articles: the first four "nom xQ", then " (+N)".
    static std::string articlesText(const ventes::Vente& v);

    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    std::shared_ptr<PrintPreferencesService> print_;
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::clients
