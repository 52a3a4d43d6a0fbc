/*
 * Shows the form for creating or editing a category and turns its fields into a record to write.
 * The constructor copies the opened record into the widgets and into familleId_, couleur_ and
 * icone_, which hold the choices that have no text field; the refresh methods redraw the widgets
 * from them. Families arrive later from a background load that rebuilds the drop-down. save()
 * assembles the record from fields and choices and passes it to the base class, which writes it
 * and fills saved_. Callers use run(), which shows the dialog modally and returns the outcome.
 */
#include "features/catalogue/widgets/categorie_form_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_core.h"
#include "core/theme/app_theme.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/admin_list_scaffold.h"

namespace tavrin::catalogue {

namespace {

QLabel* categorieHeading(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(13, QFont::DemiBold));
    l->setStyleSheet("color: #3A3A3A;");
    return l;
}


// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1. Very dark values use the
// straight segment, the rest the power curve: 10 / 255 is about 0.0392 and still takes the first
// branch, 11 takes the second.
double channelLuminance(int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace

// Each name serves as glyph name, tooltip, end of the button's object name and stored value, so
// renaming an entry means that records holding the old name no longer mark a button.
const std::array<const char*, 8>& CategorieFormDialog::iconNames() {
    static const std::array<const char*, 8> names{"category", "shopping_bag", "fastfood", "local_offer",
                                                  "checkroom", "sports",       "home",     "favorite"};
    return names;
}
// The position in this array is also the position in quick_: refreshColour() walks both with one
// index, so the buttons must be created in this order.
const std::array<QRgb, 12>& CategorieFormDialog::quickColours() {
    static const std::array<QRgb, 12> c{0xFF006699, 0xFF0F7B0F, 0xFFD83B01, 0xFFC42B1C, 0xFF9C27B0, 0xFF00838F,
                                        0xFF7B1FA2, 0xFF0078D4, 0xFFE91E63, 0xFF795548, 0xFF607D8B, 0xFFFF5722};
    return c;
}
// Shown four to a row, so 36 entries fill nine rows.
const std::array<QRgb, 36>& CategorieFormDialog::pickerColours() {
    static const std::array<QRgb, 36> c{
        0xFF006699, 0xFF0078D4, 0xFF00838F, 0xFF0097A7, 0xFF0F7B0F, 0xFF2E7D32, 0xFF388E3C, 0xFF43A047, 0xFFD83B01,
        0xFFE65100, 0xFFEF6C00, 0xFFF57C00, 0xFFC42B1C, 0xFFD32F2F, 0xFFE53935, 0xFFF44336, 0xFF9C27B0, 0xFF7B1FA2,
        0xFF8E24AA, 0xFFAB47BC, 0xFFE91E63, 0xFFD81B60, 0xFFEC407A, 0xFFF06292, 0xFF795548, 0xFF5D4037, 0xFF6D4C41,
        0xFF8D6E63, 0xFF607D8B, 0xFF455A64, 0xFF546E7A, 0xFF78909C, 0xFF424242, 0xFF616161, 0xFF757575, 0xFF9E9E9E};
    return c;
}

// Accepts the stored forms "0xFF006699", "#006699" and "006699", which all give the same opaque
// colour. Anything unreadable, an empty text included, falls back to the accent colour, so the
// caller gets a valid colour in every case.
QColor CategorieFormDialog::parseColorFromHex(const QString& text) {
    QString digits = text;
    digits.remove('#');
    // Must run before the upper-casing, because the match is case-sensitive and "0X" would no
    // longer be found.
    digits.remove(QStringLiteral("0x"));
    digits = digits.toUpper();
    // Six digits carry no alpha; without this prefix they would be read as fully transparent.
    if (digits.size() == 6) digits.prepend("FF");
    if (const auto rgb = readHexColour(digits)) return QColor::fromRgba(*rgb);
    return QColor::fromRgba(palette::accent);
}

// Picks the readable ink for a background from its relative luminance. White gives 1 and gets
// black ink; the accent 0x006699 gives about 0.12 and gets white.
QColor CategorieFormDialog::contrastColor(const QColor& c) {
    const double l =
        0.2126 * channelLuminance(c.red()) + 0.7152 * channelLuminance(c.green()) + 0.0722 * channelLuminance(c.blue());
    return l > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// The one spelling this dialog gives a chosen colour. Zero padding keeps leading zeros, so
// 0xFF006699 masks to 0x006699 and returns as "0xFF006699"; upper-casing covers the digits only
// and leaves the "0x" small. Marking a chosen colour compares these texts, so a change of format
// must be made here for all of them.
QString CategorieFormDialog::colourTextOf(QRgb rgb) {
    return "0xFF" + QString("%1").arg(rgb & 0xFFFFFFu, 6, 16, QChar('0')).toUpper();
}

// The frame reads categorie before it is moved into categorie_, which holds because the base class
// is initialised before the members. From the body on, only categorie_ may be used.
CategorieFormDialog::CategorieFormDialog(QWidget* parent, std::optional<Categorie> categorie,
                                         std::optional<std::string> initialFamilleId, CatalogueFormServices services)
    : CatalogueFormDialog(
          Frame{.icon = "category",
                .title = categorie ? QString("Modifier la catégorie") : QString("Créer une catégorie"),
                .recordId = categorie ? std::optional(categorie->id) : std::nullopt,
                .widthShare = 0.9,
                .maxWidth = 900,
                .heightShare = 0.9,
                .right = kGererCategories,
                .spinnerWhileSaving = true},
          services, parent),
      categorie_(std::move(categorie)) {
    setObjectName("categorieFormDialog");
    // setStyleSheet() replaces the whole sheet, so the field style is appended to the one the base
    // class set.
    setStyleSheet(styleSheet() + kCatalogueFieldStyle);
    // The record's own family wins over the one the caller proposes. An empty id counts as no
    // family in both places.
    if (categorie_ && !categorie_->familleId.empty()) familleId_ = categorie_->familleId;
    else if (initialFamilleId && !initialFamilleId->empty()) familleId_ = initialFamilleId;
    couleur_ = categorie_ && categorie_->couleur ? QString::fromStdString(*categorie_->couleur) : kDefaultColour;
    icone_ = categorie_ && categorie_->icone ? QString::fromStdString(*categorie_->icone) : kDefaultIcon;

    // Name and family, side by side on a wide dialog.
    nameRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    nameRow_->setSpacing(16);
    auto* nameCol = new QVBoxLayout;
    nameCol->setSpacing(6);
    nameCol->addWidget(categorieHeading("Nom"));
    nom_ = new QLineEdit;
    nom_->setObjectName("nomField");
    nom_->setPlaceholderText("Nom");
    // Installed before the text is set and owned by the field, so it is deleted along with it.
    nom_->setValidator(new UpperCaseValidator(nom_));
    if (categorie_) nom_->setText(QString::fromStdString(categorie_->nom));
    nameCol->addWidget(nom_);
    nomError_ = new QLabel("Le nom est requis");
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor(palette::red).name()));
    nomError_->hide();
    nameCol->addWidget(nomError_);
    nameRow_->addLayout(nameCol, 1);
    auto* familleCol = new QVBoxLayout;
    familleCol->setSpacing(6);
    familleCol->addWidget(categorieHeading("Famille"));
    famille_ = new QComboBox;
    famille_->setObjectName("familleDropdown");
    famille_->setStyleSheet(users::comboStyle(false) + " QComboBox { padding: 8px 10px; font-size: 14px; border-radius: 8px; }");
    famille_->setMinimumContentsLength(12);
    // Keeps the width tied to the twelve characters above instead of the longest family name,
    // which could otherwise push the row wider than the dialog.
    famille_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from a choice by the user, not from setCurrentIndex(), so rebuilding the
    // list does not overwrite familleId_. The placeholder carries an empty id and clears the
    // family.
    connect(famille_, &QComboBox::activated, this, [this](int index) {
        const QString id = famille_->itemData(index).toString();
        familleId_ = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
    });
    familleCol->addWidget(famille_);
    familleCol->addStretch(1);
    nameRow_->addLayout(familleCol, 1);
    form()->addLayout(nameRow_);
    // familles_ is still empty here, so the list shows the placeholder until loadFamilles()
    // delivers.
    refreshFamilles();

    form()->addWidget(categorieHeading("Description"));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionField");
    description_->setPlaceholderText("Description");
    if (categorie_ && categorie_->description) description_->setPlainText(QString::fromStdString(*categorie_->description));
    const int line = description_->fontMetrics().lineSpacing();
    // The field grows between three and five lines of text, with 24 pixels added for padding and
    // frame.
    description_->setMinimumHeight(3 * line + 24);
    description_->setMaximumHeight(5 * line + 24);
    form()->addWidget(description_);

    // Colour.
    form()->addWidget(categorieHeading("Couleur"));
    swatch_ = new QPushButton;
    swatch_->setObjectName("colorSwatch");
    swatch_->setMinimumHeight(56);
    swatch_->setCursor(Qt::PointingHandCursor);
    swatch_->setText("Cliquer pour modifier");
    swatch_->setIconSize({22, 22});
    connect(swatch_, &QPushButton::clicked, this, [this] { showColorPickerDialog(); });
    form()->addWidget(swatch_);
    auto* quickLabel = new QLabel("Couleurs rapides");
    quickLabel->setStyleSheet("color: #6B6B6B; font-size: 12px;");
    form()->addWidget(quickLabel);
    auto* quickRow = new QHBoxLayout;
    quickRow->setSpacing(8);
    for (std::size_t i = 0; i < quickColours().size(); ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString("quickColor%1").arg(i));
        b->setFixedSize(32, 32);
        b->setCursor(Qt::PointingHandCursor);
        // Checkable buttons toggle themselves on a click, and no button group ties them together.
        // The click handler ends in refreshColour(), which sets every mark again, so clicking the
        // marked colour leaves it marked.
        b->setCheckable(true);
        b->setIconSize({18, 18});
        b->setStyleSheet(QString("QToolButton { background: %1; border-radius: 16px; border: none; }"
                                 " QToolButton:checked { border: 2px solid #1A1A1A; }")
                             .arg(QColor(quickColours()[i]).name()));
        const QRgb rgb = quickColours()[i];
        connect(b, &QToolButton::clicked, this, [this, rgb] { setColourText(colourTextOf(rgb)); });
        quickRow->addWidget(b);
        quick_.push_back(b);
    }
    quickRow->addStretch(1);
    form()->addLayout(quickRow);

    // Icon.
    form()->addWidget(categorieHeading("Icône"));
    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(8);
    for (const char* name : iconNames()) {
        auto* b = new QToolButton;
        b->setObjectName(QString("icon_") + name);
        b->setFixedSize(48, 48);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(AppTheme::icon(name, QColor(AppTheme::onSurface), 24));
        b->setIconSize({24, 24});
        b->setToolTip(name);
        b->setStyleSheet("QToolButton { background: #F5F6F7; border: 1px solid #E3E5E8; border-radius: 10px; }"
                         " QToolButton:checked { background: #E1EEF4; border: 2px solid #006699; }");
        // Capturing the bare pointer works because the names are string literals held in a static
        // array.
        connect(b, &QToolButton::clicked, this, [this, name] { setIconName(name); });
        iconRow->addWidget(b);
        icons_.push_back(b);
    }
    iconRow->addStretch(1);
    form()->addLayout(iconRow);

    actif_ = new QCheckBox("Actif");
    actif_->setObjectName("actifSwitch");
    actif_->setChecked(categorie_ ? categorie_->actif : true);
    form()->addWidget(actif_);
    visibleAuPos_ = new QCheckBox("Visible au POS");
    visibleAuPos_->setObjectName("visibleAuPosSwitch");
    visibleAuPos_->setChecked(categorie_ ? categorie_->visibleAuPos : true);
    form()->addWidget(visibleAuPos_);
    form()->addStretch(1);

    // Both refreshes walk quick_ and icons_, so they have to follow the loops that fill them.
    refreshColour();
    refreshIcons();
    loadFamilles();
}

// Returns nothing when the dialog was cancelled. A deletion ends accepted just as a save does, so
// in that case the result rests on savedCategorie(), after deleteRecord() has cleared saved_.
std::optional<Categorie> CategorieFormDialog::run(QWidget* parent, std::optional<Categorie> categorie,
                                                  std::optional<std::string> initialFamilleId,
                                                  CatalogueFormServices services) {
    CategorieFormDialog d(parent, std::move(categorie), std::move(initialFamilleId), services);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.savedCategorie();
}

void CategorieFormDialog::loadFamilles() {
    // The repository is looked up before the load starts, so the background part works with a
    // plain pointer and leaves the dialog's members alone. The list reaches familles_ in the
    // returned closure, which is mutable so that it can move the list out.
    DataRepositoryCatalogue* repo = &services().repo();
    famillesLoad_.start([repo, this]() -> std::function<void()> {
        std::vector<Famille> list = repo->getFamilles();
        return [this, list = std::move(list)]() mutable {
            familles_ = std::move(list);
            refreshFamilles();
        };
    });
}

// Rebuilds the list from familles_ and selects the entry for familleId_. The placeholder sits at
// index 0, so the third family gets index 3. If the id is not in the list, the placeholder is
// shown while familleId_ keeps its value until the user picks something.
void CategorieFormDialog::refreshFamilles() {
    famille_->clear();
    famille_->addItem("Sélectionner une famille", QString());
    int current = 0;
    for (const Famille& f : familles_) {
        famille_->addItem(QString::fromStdString(f.nom), QString::fromStdString(f.id));
        if (familleId_ && f.id == *familleId_) current = famille_->count() - 1;
    }
    famille_->setCurrentIndex(current);
}

void CategorieFormDialog::setColourText(const QString& text) {
    couleur_ = text;
    refreshColour();
}

void CategorieFormDialog::setIconName(const QString& name) {
    icone_ = name;
    refreshIcons();
}

// Redraws everything that depends on couleur_. The swatch uses the parsed colour, while the quick
// buttons compare text with colourTextOf(), so a colour outside the quick set, such as 0xFF0097A7
// from the picker, leaves them all unmarked.
void CategorieFormDialog::refreshColour() {
    const QColor c = parseColorFromHex(couleur_);
    const QColor ink = contrastColor(c);
    swatch_->setIcon(AppTheme::icon("palette", ink, 22));
    swatch_->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                   " font-size: 14px; font-weight: 600; }")
                               .arg(c.name(), ink.name()));
    for (std::size_t i = 0; i < quick_.size(); ++i) {
        const bool marked = colourTextOf(quickColours()[i]) == couleur_;
        quick_[i]->setChecked(marked);
        quick_[i]->setIcon(marked ? AppTheme::icon("check", Qt::white, 18) : QIcon());
    }
}

void CategorieFormDialog::refreshIcons() {
    // Matches on the object name given at creation. An icon name outside the list leaves every
    // button unchecked, and icone_ still keeps it.
    for (QToolButton* b : icons_) b->setChecked(b->objectName() == "icon_" + icone_);
}

void CategorieFormDialog::showColorPickerDialog() {
    QDialog picker(this);
    picker.setObjectName("colorPickerDialog");
    picker.setWindowTitle("Sélectionner une couleur");
    picker.setStyleSheet("QDialog { background: white; }");
    auto* v = new QVBoxLayout(&picker);
    v->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel("Sélectionner une couleur");
    title->setFont(AppTheme::textFont(16, QFont::Bold));
    v->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const auto& colours = pickerColours();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const QRgb rgb = colours[i];
        auto* b = new QToolButton;
        b->setObjectName(QString("pickerColor%1").arg(i));
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString("QToolButton { background: %1; border-radius: 8px; border: none; }").arg(QColor(rgb).name()));
        if (colourTextOf(rgb) == couleur_) b->setIcon(AppTheme::icon("check", contrastColor(QColor(rgb)), 20));
        // Holding picker by reference is sound because exec() below blocks until it closes, and
        // the connection ends with it. The colour applies at once, without a separate
        // confirmation.
        connect(b, &QToolButton::clicked, &picker, [this, rgb, &picker] {
            setColourText(colourTextOf(rgb));
            picker.accept();
        });
        // Integer division gives the row and the remainder the column: entry 13 lands in row 3,
        // column 1, counted from zero.
        grid->addWidget(b, static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    v->addLayout(grid);
    auto* close = new QPushButton("Fermer");
    close->setObjectName("pickerClose");
    connect(close, &QPushButton::clicked, &picker, &QDialog::reject);
    v->addWidget(close, 0, Qt::AlignRight);
    picker.exec();
}

void CategorieFormDialog::resizeEvent(QResizeEvent* event) {
    CatalogueFormDialog::resizeEvent(event);
    // The row stacks up to a width of 480 and goes side by side from 481.
    nameRow_->setDirection(event->size().width() > 480 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Checks first, then builds the whole record, then hands it over; nothing is written unless the
// name is filled and the user holds the right.
void CategorieFormDialog::save() {
    // A save can also be asked for by other means than the disabled button, so the flag is tested
    // here as well.
    if (isSaving()) return;
    // A name of blanks passes: only an empty field is refused.
    if (nom_->text().isEmpty()) {
        nomError_->show();
        nom_->setFocus();
        return;
    }
    nomError_->hide();
    const std::optional<users::User> user = actingUser();
    if (!user) return;
    const DateTime now = DateTime::now();
    // An edit starts from the opened copy, so that what the dialog does not
    // show (the image) is no change of the user's.
    Categorie c = categorie_ ? *categorie_ : Categorie{};
    // Id and code are fixed at creation. Renaming a category later leaves its code as it was, even
    // if the new name would give another.
    c.id = categorie_ ? categorie_->id : DataRepositoryCore::generateId("cat");
    c.familleId = familleId_.value_or("");
    c.code = categorie_ ? categorie_->code : codeFromName(nom_->text().toStdString());
    c.nom = nom_->text().toStdString();
    // What the dialog shows by default for an absent value is no change of
    // the user's: it stays absent unless given.
    const std::string description = description_->toPlainText().toStdString();
    // An untouched empty field on a record without a description stays absent. Clearing an
    // existing description stores an empty text instead, and so does a new category left without
    // one.
    if (description.empty() && categorie_ && !categorie_->description) c.description.reset();
    else c.description = description;
    c.actif = actif_->isChecked();
    // An edit keeps the stored place of the category in its list.
    c.ordre = categorie_ ? categorie_->ordre : 0;
    // A record opened without a colour keeps none while the default is still selected; picking
    // another one stores it. A new category stores the default explicitly. The icon below follows
    // the same rule.
    if (!categorie_ || categorie_->couleur || couleur_ != kDefaultColour) c.couleur = couleur_.toStdString();
    if (!categorie_ || categorie_->icone || icone_ != kDefaultIcon) c.icone = icone_.toStdString();
    c.visibleAuPos = visibleAuPos_->isChecked();
    // Has to precede writeRecord(), which turns the record into JSON at once; later changes to c
    // would not be written.
    stampAuthors(c, categorie_, *user, now);
    // The opened copy goes along so that an edit sends its differences. saved_ is passed by
    // reference and filled on success, before the dialog closes.
    writeRecord(c, categorie_, patch_collections::kCategories, saved_);
}

void CategorieFormDialog::deleteRecord() {
    // An unsaved category has nothing to delete, and a running write must finish first.
    if (!categorie_ || isSaving()) return;
    // removal() only prepares the work; it runs after the user has confirmed. The last function
    // runs once the record is gone and leaves saved_ empty, with deleted_ telling this outcome
    // from a save.
    deleteAfterConfirm("Supprimer la catégorie", categorie_->nom, removal(patch_collections::kCategories, categorie_->id), [this] {
        saved_.reset();
        deleted_ = true;
    });
}

}  // namespace tavrin::catalogue
