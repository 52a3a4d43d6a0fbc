#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/ventes/models/vente.h"
#include "platform/pdf/pdf_resources.h"

namespace tavrin::ventes {

// One entry pass to print; the counter decides how many and what each holds.
struct PassEntree {
    std::string articleNom;
    std::int64_t quantite = 1;
    double montant = 0;
};

// Entry passes of a sale: one 200 × 700 pt page per pass, in list order.
class PassEntreePdfService {
public:
    static PassEntreePdfService& instance();

    std::string genererPass(const Vente& vente, const std::vector<PassEntree>& passes);
    void setFontSource(std::shared_ptr<pdf::FontSource> source);

    // "LUN.. 03/03/2025 À 14:07:09": the French abbreviated weekday keeps its
    // own full stop before the pattern's.
    static std::string dateLine(const DateTime& d);

private:
    PassEntreePdfService();
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::ventes
