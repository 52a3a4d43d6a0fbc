#pragma once

#include <string>

#include "features/devis/models/devis.h"

namespace tavrin::devis {

// The A4 PDF of one quote, in the invoice PDF's layout with the quote's own
// colour, dates panel (coloured by the days left), totals and validity box.
// Holds no state; amounts follow the process-wide currency state, so it is
// called on the main thread.
class DevisPdfService {
public:
    std::string generateDevisPdf(const Devis& devis) const;

    static std::string statutLabel(StatutDevis s);
    // "12 jours restants", "1 jour restant", "0 jour restant".
    static std::string joursRestantsLabel(std::int64_t n);
};

}  // namespace tavrin::devis
