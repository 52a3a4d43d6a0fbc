/*
 * Builds the form that creates or edits a supplier category, and turns what it holds into a model.
 * The chosen colour lives in colorValue_; the swatches only mirror it, so each change goes through
 * chooseColor, which stores the value and then has marquer redraw them all. The two model-building
 * methods read the fields at the moment they are called, and saving the result is left to the
 * caller.
 */
#include "features/fournisseurs/screens/categorie_fournisseur_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "platform/text.h"

namespace tavrin::fournisseurs {

const std::vector<std::int64_t>& paletteCategories() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order counts: the first entry is the starting colour, and positions give the
    // swatches their names and places.
    static const std::vector<std::int64_t> palette = {0xFF1565C0, 0xFF7B1FA2, 0xFFC62828, 0xFF2E7D32, 0xFFEF6C00,
                                                      0xFF00838F, 0xFF5D4037, 0xFF37474F, 0xFFD81B60, 0xFF1976D2};
    return palette;
}

// The edited category is only read during construction and not kept, which is why
// categorieModifiee asks for it again. Its colour is taken as it is, even outside the palette.
CategorieFournisseurDialog::CategorieFournisseurDialog(const std::optional<CategorieFournisseurModel>& edited,
                                                       QWidget* parent)
    : QDialog(parent), colorValue_(edited ? edited->colorValue : paletteCategories().front()) {
    setObjectName(edited ? "editCategorieDialog" : "addCategorieDialog");
    setWindowTitle(edited ? QStringLiteral("Modifier la catégorie") : QStringLiteral("Nouvelle catégorie"));
    setMinimumWidth(380);
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle());
    titre->setStyleSheet("font-size: 18px; font-weight: 600;");
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Nom de la catégorie")));
    nom_ = new QLineEdit;
    nom_->setObjectName("categorieNom");
    nom_->setPlaceholderText(QStringLiteral("Ex: Transport"));
    v->addWidget(nom_);
    v->addWidget(new QLabel(QStringLiteral("Description (optionnel)")));
    description_ = new QPlainTextEdit;
    description_->setObjectName("categorieDescription");
    // Room for two lines in the field's own font plus 14 pixels: a line spacing of 16 gives a
    // height of 46.
    description_->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 2 + 14);
    v->addWidget(description_);
    v->addWidget(new QLabel(QStringLiteral("Couleur")));
    auto* grille = new QGridLayout;
    int i = 0;
    for (const std::int64_t c : paletteCategories()) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("swatch_%1").arg(i));
        b->setFixedSize(36, 36);
        b->setProperty("colorValue", QVariant::fromValue<qlonglong>(c));
        // The colour is captured by value because c ends with each turn of the loop, long before a
        // click.
        connect(b, &QToolButton::clicked, this, [this, c] { chooseColor(c); });
        // Five swatches to a row: number 7 lands in row 1, column 2, counting from 0.
        grille->addWidget(b, i / 5, i % 5);
        // These pointers do not own the buttons. The dialog becomes their parent when the grid
        // joins its layout below, and deletes them with itself.
        swatches_.push_back(b);
        ++i;
    }
    v->addLayout(grille);
    auto* boutons = new QDialogButtonBox;
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName("categorieAnnuler");
    auto* ok = boutons->addButton(edited ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
                                  QDialogButtonBox::AcceptRole);
    ok->setObjectName("categorieValider");
    ok->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(boutons);
    if (edited) {
        nom_->setText(QString::fromStdString(edited->nom));
        description_->setPlainText(QString::fromStdString(edited->description.value_or("")));
    }
    // Has to come after the loop that fills swatches_. Until this call the buttons have no colour,
    // since marquer is what sets their style.
    marquer();
}

QString CategorieFournisseurDialog::nom() const { return nom_->text(); }
QString CategorieFournisseurDialog::description() const { return description_->toPlainText(); }

void CategorieFournisseurDialog::chooseColor(std::int64_t value) {
    // The value is not checked against the palette; one that matches no swatch simply leaves them
    // all unmarked.
    colorValue_ = value;
    marquer();
}

void CategorieFournisseurDialog::marquer() {
    for (QToolButton* b : swatches_) {
        // not typed: a button's own colour
        const auto c = b->property("colorValue").toLongLong();
        // The comparison covers all 64 bits, while the drawing uses the low 32. A stored -15374912
        // has the same channels as 0xFF1565C0 but marks no swatch.
        const bool choisi = c == colorValue_;
        const QColor couleur = QColor::fromRgba(static_cast<QRgb>(c));
        b->setText(choisi ? AppTheme::iconText("check") : QString());
        b->setFont(AppTheme::iconFont(18));
        // name() gives "#rrggbb" without alpha, which loses nothing for the opaque palette.
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 18px; border: %2; }")
                             .arg(couleur.name(), choisi ? QStringLiteral("3px solid black") : QStringLiteral("none")));
        b->setChecked(choisi);
        b->setProperty("choisi", choisi);
    }
}

// With four categories held, a first press gives ordre 5. When enCours is given, its id, ordre and
// creation time are reused even if the count has changed since, so the repeat designates the same
// category. The name, description and colour are still read from the form as it stands now.
CategorieFournisseurModel CategorieFournisseurDialog::nouvelleCategorie(
    int categoriesDetenues, const std::optional<CategorieFournisseurModel>& enCours) const {
    const std::string desc = text::trim(description().toStdString());
    // A new id is generated only when there is no earlier attempt, so two calls without enCours
    // build two distinct creations.
    return CategorieFournisseurModel{.id = enCours ? enCours->id : CategorieFournisseurService::generateId(),
                                     .nom = text::trim(nom().toStdString()),
                                     .description = desc.empty() ? std::nullopt : std::optional<std::string>(desc),
                                     .colorValue = colorValue_,
                                     .ordre = enCours ? enCours->ordre : categoriesDetenues + 1,
                                     .estSysteme = false,
                                     .createdAt = enCours ? enCours->createdAt : DateTime::now()};
}

// The category passed in supplies all that the form does not show, including estSysteme, which
// nouvelleCategorie sets to false instead.
CategorieFournisseurModel CategorieFournisseurDialog::categorieModifiee(const CategorieFournisseurModel& c) const {
    const std::string desc = text::trim(description().toStdString());
    return c.copyWith(text::trim(nom().toStdString()), colorValue_,
                      desc.empty() ? std::nullopt : std::optional<std::string>(desc));
}

}  // namespace tavrin::fournisseurs
