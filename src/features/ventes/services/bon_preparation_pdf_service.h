#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/commande.h"
#include "platform/pdf/pdf_resources.h"

namespace tavrin::ventes {

// The preparation slip of an order for the kitchen, the bar or the
// warehouse: the order's details, its articles and quantities, notes, both
// codes of the reference and a signature box. One slip per print zone when
// the caller gives a zone's lines and name.
class BonPreparationPdfService {
public:
    static BonPreparationPdfService& instance();

    std::string genererBonPreparation(const Commande& commande,
                                      const std::optional<std::vector<LigneVente>>& lignesFiltrees = std::nullopt,
                                      const std::optional<std::string>& zoneNom = std::nullopt);
    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    BonPreparationPdfService();
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::ventes
