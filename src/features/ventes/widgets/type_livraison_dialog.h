#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QDialog>

#include "features/parametres/models/parametres_ventes.h"

namespace tavrin::ventes {

// The choice of an order's type when an order is made at the counter: one
// row per active type, a note of the cart lines the order takes over, and
// "Annuler". A tap outside closes it with nothing, as Escape does; Tab moves
// between the rows and Enter chooses the focused one.
class TypeLivraisonDialog : public QDialog {
    Q_OBJECT
public:
    TypeLivraisonDialog(std::size_t lignesPanier, std::vector<parametres::TypeCommandeConfig> types,
                        QWidget* parent = nullptr);

    // The index of the chosen type in types; none when closed without a choice.
    std::optional<std::size_t> choix() const { return choix_; }
    static std::optional<std::size_t> choisir(QWidget* parent, std::size_t lignesPanier,
                                              const std::vector<parametres::TypeCommandeConfig>& types);

private:
    std::vector<parametres::TypeCommandeConfig> types_;
    std::optional<std::size_t> choix_;
};

}  // namespace tavrin::ventes
