#pragma once

#include <QColor>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tavrin::catalogue {

// Creates or edits one category: name (upper-cased as typed), family,
// description, colour, icon, active and shown at the point of sale; an
// edited one can also be deleted here. Writes through the data repository
// (on a client machine, the server's documents) after checking that the
// signed-in user holds "gerer_categories"; journals nothing.
//
// Use: CategorieFormDialog d(parent, categorie, familleId); d.exec() ==
// QDialog::Accepted after a save or a deletion; savedCategorie() then
// holds the stored record (none after a deletion). Or in one call:
//   if (auto c = CategorieFormDialog::run(parent)) ... // the new category
class CategorieFormDialog : public CatalogueFormDialog {
    Q_OBJECT
public:
    static constexpr const char* kDefaultColour = "0xFF006699";
    static constexpr const char* kDefaultIcon = "category";
    static const std::array<const char*, 8>& iconNames();
    static const std::array<QRgb, 12>& quickColours();
    static const std::array<QRgb, 36>& pickerColours();

    // categorie: the one to edit, none for a new one; initialFamilleId: the
    // family proposed when the category names none ("" counts as none).
    explicit CategorieFormDialog(QWidget* parent = nullptr, std::optional<Categorie> categorie = std::nullopt,
                                 std::optional<std::string> initialFamilleId = std::nullopt,
                                 CatalogueFormServices services = {});

    // Opens the dialog modally; the saved category, or none when it was
    // dismissed or the category deleted.
    static std::optional<Categorie> run(QWidget* parent, std::optional<Categorie> categorie = std::nullopt,
                                        std::optional<std::string> initialFamilleId = std::nullopt,
                                        CatalogueFormServices services = {});

    const std::optional<Categorie>& savedCategorie() const { return saved_; }
    bool wasDeleted() const { return deleted_; }
    bool isEdit() const { return categorie_.has_value(); }

    const std::optional<std::string>& selectedFamilleId() const { return familleId_; }
    const std::vector<Famille>& familles() const { return familles_; }
    const QString& colourText() const { return couleur_; }
    const QString& iconName() const { return icone_; }
    void setColourText(const QString& text);
    void setIconName(const QString& name);
    // Opens the 36-colour picker ("colorPickerDialog").
    void showColorPickerDialog();

    // The colour a stored colour text shows: every "#" and "0x" removed,
    // upper-cased, "FF" before six digits; unreadable: the default blue.
    static QColor parseColorFromHex(const QString& text);
    // Black on light colours (WCAG relative luminance above 0.5), else white.
    static QColor contrastColor(const QColor& c);
    // "0xFF" and the colour's six upper-case hexadecimal digits.
    static QString colourTextOf(QRgb rgb);

protected:
    void save() override;
    void deleteRecord() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadFamilles();
    void refreshFamilles();
    void refreshColour();
    void refreshIcons();

    std::optional<Categorie> categorie_;
    std::optional<std::string> familleId_;
    std::vector<Famille> familles_;
    QString couleur_;
    QString icone_;
    std::optional<Categorie> saved_;
    bool deleted_ = false;
    ventes::LatestLoad famillesLoad_{this};

    QBoxLayout* nameRow_;
    QLineEdit* nom_;
    QLabel* nomError_;
    QComboBox* famille_;
    QPlainTextEdit* description_;
    QPushButton* swatch_;
    std::vector<QToolButton*> quick_;
    std::vector<QToolButton*> icons_;
    QCheckBox* actif_;
    QCheckBox* visibleAuPos_;
};

}  // namespace tavrin::catalogue
