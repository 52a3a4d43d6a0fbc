#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/fournisseurs/models/categorie_fournisseur.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tavrin::fournisseurs {

// The ten swatches of the category dialogs, in order; the first is a new
// category's colour.
const std::vector<std::int64_t>& paletteCategories();

// "Nouvelle catégorie" or, given a category, "Modifier la catégorie": a
// name, an optional description and a colour among the palette. A colour
// that is not one of the ten stays chosen (no swatch marked) until a
// swatch is tapped.
class CategorieFournisseurDialog : public QDialog {
public:
    explicit CategorieFournisseurDialog(const std::optional<CategorieFournisseurModel>& edited = std::nullopt,
                                        QWidget* parent = nullptr);
    QString nom() const;          // as typed
    QString description() const;  // as typed
    std::int64_t colorValue() const { return colorValue_; }
    void chooseColor(std::int64_t value);
    QLineEdit* nomField() const { return nom_; }
    QPlainTextEdit* descriptionField() const { return description_; }

    // The new category the add dialogs store: trimmed name, trimmed
    // description or none, the colour, ordre after the categories held,
    // not a system one, created now on the local clock. enCours: the one an
    // unheard press of the same creation sent, whose id, ordre and stamp
    // are kept, so that pressing again sends what that press sent.
    CategorieFournisseurModel nouvelleCategorie(int categoriesDetenues,
                                                const std::optional<CategorieFournisseurModel>& enCours = std::nullopt) const;
    // The edited category through copyWith: an emptied description keeps
    // the stored one.
    CategorieFournisseurModel categorieModifiee(const CategorieFournisseurModel& c) const;

private:
    void marquer();
    QLineEdit* nom_;
    QPlainTextEdit* description_;
    std::vector<QToolButton*> swatches_;
    std::int64_t colorValue_;
};

}  // namespace tavrin::fournisseurs
