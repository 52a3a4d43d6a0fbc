// The article form's widgets: header, main column, side panel, and how each
// refresh brings them in line with the state.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/synced_image_widget.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/widgets/image_picker_box.h"
#include "features/stocks/services/entrepot_service.h"
#include "core/widgets/number_field.h"
#include "platform/number_format.h"

namespace tavrin::catalogue {

namespace {

// Converts the UTF-8 std::string of the state and services into the QString that the widgets take.
// The opposite way is spelled out as toStdString() where a handler writes a choice back.
QString aflQs(const std::string& s) { return QString::fromStdString(s); }

// Builds the word-wrapped label that nearly all text of the form goes through. An empty style
// leaves the inherited look, and a name is set only when findChild or a stylesheet needs to reach
// the label. It has no parent yet: the layout it is added to gives it one.
QLabel* aflLabel(const QString& text, const QString& style = {}, const char* name = nullptr) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (name) l->setObjectName(name);
    return l;
}

// Error line placed under a field, created hidden and empty so that it takes no room until a
// message is put in it and it is shown.
QLabel* aflError(const char* name) {
    auto* l = aflLabel({}, "color: #D32F2F; font-size: 12px;", name);
    l->hide();
    return l;
}

// A white rounded card: icon and bold title, a thin line, then its content.
QFrame* aflCard(const char* icon, const QString& titre, QVBoxLayout*& content, const char* name) {
    // The content layout handed back is the card's own layout, not a nested one, so it already
    // holds two items: the header row at index 0 and the thin line at index 1. refreshGroupes
    // counts on that when it empties a card.
    auto* c = new QFrame;
    c->setObjectName(name);
    // The selector names this one frame by its object name, so the border and rounded corners do
    // not spread to the labels and frames inside. The name must therefore be set on the frame and
    // differ from card to card.
    c->setStyleSheet(QString("#%1 { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }").arg(name));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto* h = new QHBoxLayout;
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon(icon, QColor(AppTheme::primary), 20).pixmap(20, 20));
    h->addWidget(i);
    h->addWidget(aflLabel(titre, "font-size: 15px; font-weight: bold;"), 1);
    v->addLayout(h);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #EEEEEE;");
    v->addWidget(line);
    content = v;
    return c;
}

// The barcode field's characters: letters, digits, the hyphen and the line
// break a scanner ends with. Any other character is dropped, one by one, so
// that a pasted code keeps its good characters instead of being refused whole.
class AflBarcodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input in place and accepts what is left, so a keystroke or paste is never
    // refused as a whole. QLineEdit takes back both the changed text and the changed cursor
    // position.
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '\n' || c == '\r';
            if (ok)
                kept += c;
            else if (i < pos)
                --newPos;
        }
        input = kept;
        pos = newPos;
        return Acceptable;
    }
};

// The unit written inside the right end of a field ("FCFA", "%").
void aflSuffix(QLineEdit* edit, const QString& unit) {
    // The unit is a child label laid over the edit, not part of its text, so text() returns just
    // what was typed and parsing never meets the unit.
    auto* label = new QLabel(unit, edit);
    label->setObjectName("suffix");
    label->setStyleSheet("color: #757575; background: transparent; border: none;");
    // Clicks on the unit fall through to the edit below and still place the cursor there.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(edit);
    row->setContentsMargins(0, 0, 8, 0);
    row->addStretch();
    row->addWidget(label);
    // Keeps typed text from running under the unit. The 8 matches the layout's right margin: a
    // label 30 pixels wide reserves 38 on the right.
    edit->setTextMargins(0, 0, label->sizeHint().width() + 8, 0);
}

template <class Field>
Field* aflStyled(Field* e, const char* name, const QString& placeholder) {
    // A template so that the concrete type comes back: aflField gets a QLineEdit* and aflNumber a
    // NumberField*, with no cast, while both share one look.
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    e->setStyleSheet("QLineEdit { background: #F7F7F7; border: 1px solid #DDDDDD; border-radius: 8px; padding: 6px; }"
                     "QLineEdit:focus { border: 2px solid #006699; }");
    return e;
}

QLineEdit* aflField(const char* name, const QString& placeholder = {}) { return aflStyled(new QLineEdit, name, placeholder); }

// A number input of the form, read by the number kit under its kind's rule:
// what it refuses is said under it and stops the save.
NumberField* aflNumber(const char* name, const NumberRule& rule, const QString& placeholder = {}) {
    return aflStyled(new NumberField(rule), name, placeholder);
}

// Stacks a caption, the field and, when given, its error line in one widget. Hiding or naming that
// widget acts on all of them together, which is how the TVA and main location boxes are handled in
// the refreshes.
QWidget* aflLabelled(const QString& label, QWidget* field, QLabel* error = nullptr) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(aflLabel(label, "color: #555555; font-size: 12px;"));
    v->addWidget(field);
    if (error) v->addWidget(error);
    return w;
}

// A checkbox whose text carries title and subtitle on two lines. Changing either later means
// setting the whole text again, as refreshOptions does for the variants switch.
QCheckBox* aflSwitch(const char* name, const QString& titre, const QString& sous) {
    auto* c = new QCheckBox(titre + "\n" + sous);
    c->setObjectName(name);
    c->setStyleSheet("QCheckBox { padding: 4px; }");
    return c;
}

// Empties a layout for a rebuild. takeAt hands over ownership of the item, so each one is deleted
// here; its widget goes through deleteLater, because the clearing may have been started by a
// signal from one of those very widgets. Nested layouts are emptied first, since deleting a layout
// does not delete the widgets it arranged. A field that must survive has to be detached from its
// row beforehand.
void aflClear(QLayout* l) {
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of sight and out of reach by name until it goes.
            w->hide();
            // The old widget stays a child until the event loop deletes it. Without its name,
            // findChild cannot return it in place of the new row that carries the same name.
            w->setObjectName({});
            w->deleteLater();
        }
        if (QLayout* sub = item->layout()) aflClear(sub);
        delete item;
    }
}

QString aflMontant(double v) {
    return aflQs(AppConstants::montantFormat().format(v) + " " + AppConstants::currencySymbol);
}

// Shows a date as its local calendar day, for example 05/03/2024, or the given word when there is
// none. The conversion comes before the day is read, since an instant near midnight can fall on
// another day in another zone.
QString aflDate(const std::optional<DateTime>& d, const char* sinon) {
    if (!d) return sinon;
    const DateTime l = d->toLocal();
    return QDate(l.year(), l.month(), l.day()).toString("dd/MM/yyyy");
}

QToolButton* aflIconButton(const char* icon, QColor colour, const QString& tip, const QString& name) {
    auto* b = new QToolButton;
    b->setIcon(AppTheme::icon(icon, colour, 18));
    b->setToolTip(tip);
    b->setObjectName(name);
    b->setAutoRaise(true);
    return b;
}

// One row of a rows section, named name; its line (no margins) handed back.
QWidget* aflRow(const QString& name, QHBoxLayout** line) {
    // The row is returned for the caller to place, and its layout comes back through the pointer
    // so that the caller can fill it. The widget owns the layout, so removing the widget removes
    // both.
    auto* w = new QWidget;
    w->setObjectName(name);
    *line = new QHBoxLayout(w);
    (*line)->setContentsMargins(0, 0, 0, 0);
    return w;
}

// A row's warehouse drop-down ("entrepotCombo").
QComboBox* aflEntrepotCombo(const QString& placeholder) {
    auto* ent = new QComboBox;
    ent->setObjectName("entrepotCombo");
    ent->setPlaceholderText(placeholder);
    return ent;
}

// A titled list of rows, its "Ajouter" button (addName) at the end of the
// title's line; the rows' column and the button are handed back.
QWidget* aflRowsSection(const QString& title, const char* addName, QVBoxLayout** rows, QPushButton** add) {
    // Both out pointers refer to objects owned by the section. The rows' column is a separate
    // layout from the title line, so aflClear can empty it again and again without touching the
    // title or the "Ajouter" button.
    auto* section = new QWidget;
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(aflLabel(title, "font-weight: bold;"), 1);
    *add = new QPushButton("Ajouter");
    (*add)->setObjectName(addName);
    head->addWidget(*add);
    col->addLayout(head);
    *rows = new QVBoxLayout;
    col->addLayout(*rows);
    return section;
}

}  // namespace

// The word comes from the terminology service at each call instead of being fixed in the texts.
// refreshHeader sets it in the title and, for a new article, in the subtitle.
QString ArticleFormScreen::articleTerm() const {
    return aflQs(AppTerminologyService::instance().singularLower("catalogue", "article"));
}

// Creates the bar with blank texts; refreshHeader fills them and must run before the bar is of
// use. The back arrow and "Annuler" do the same thing, emitting closed(false), while the save
// button goes to save().
QWidget* ArticleFormScreen::buildHeader() {
    auto* bar = new QFrame;
    bar->setObjectName("articleFormHeader");
    bar->setStyleSheet("#articleFormHeader { background: white; border-bottom: 1px solid #E6E6E6; }");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 10, 16, 10);
    auto* back = aflIconButton("arrow_back", QColor(0xFF333333), "Retour", "backButton");
    connect(back, &QToolButton::clicked, this, [this] { emit closed(false); });
    h->addWidget(back);
    auto* titles = new QVBoxLayout;
    title_ = aflLabel({}, "font-size: 18px; font-weight: bold;", "title");
    subtitle_ = aflLabel({}, "color: #777777;", "subtitle");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    h->addLayout(titles, 1);
    auto* annuler = new QPushButton("Annuler");
    // This button is not kept in a member, so refreshHeader finds it again by this name. Renaming
    // it here alone would leave it visible on narrow devices.
    annuler->setObjectName("annulerButton");
    annuler->setStyleSheet("QPushButton { background: white; color: #333333; border: 1px solid #DDDDDD; "
                           "border-radius: 8px; padding: 8px 16px; }");
    connect(annuler, &QPushButton::clicked, this, [this] { emit closed(false); });
    h->addWidget(annuler);
    saveButton_ = new QPushButton;
    saveButton_->setObjectName("saveButton");
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 8px 16px; "
                               "font-weight: bold; } QPushButton:disabled { background: #7FB2CC; }");
    connect(saveButton_, &QPushButton::clicked, this, &ArticleFormScreen::save);
    h->addWidget(saveButton_);
    return bar;
}

// Brings the header in line with the mode, the device and the saving state. In edit mode article_
// is read for its code, so isEdit() must imply that an article is there.
void ArticleFormScreen::refreshHeader() {
    const QString terme = articleTerm();
    title_->setText(isEdit() ? "Modifier l'" + terme : "Nouvel " + terme);
    subtitle_->setText(isEdit() ? aflQs(article_->code) : "Créer un nouvel " + terme);
    // On phones and tablets the subtitle is kept only when it carries information, the code of the
    // article being edited.
    subtitle_->setVisible(isEdit() || !isMobileOrTablet(this));
    if (auto* annuler = findChild<QPushButton*>("annulerButton")) annuler->setVisible(!isMobileOrTablet(this));
    saveButton_->setText(isSaving_ ? "…" : (isEdit() ? "Enregistrer" : "Créer"));
    saveButton_->setIcon(isSaving_ ? QIcon() : AppTheme::icon("check", QColor(Qt::white), 18));
    // While a save runs the button shows "…" without an icon and is disabled, so a second click
    // cannot start another save. Whoever changes isSaving_ has to call this method for the button
    // to follow.
    saveButton_->setEnabled(!isSaving_);
}

// Builds the scrolling body with both columns: stacked on phones and tablets, side by side
// elsewhere, the main form getting twice the stretch of the side panel. Direction and margins
// follow the device type as it is at this moment.
void ArticleFormScreen::layoutBody() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("articleFormScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setObjectName("articleFormBody");
    inner->setStyleSheet("#articleFormBody { background: #F3F5F7; }");
    const bool narrow = isMobileOrTablet(this);
    body_ = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, inner);
    body_->setContentsMargins(narrow ? 12 : 24, narrow ? 12 : 24, narrow ? 12 : 24, narrow ? 12 : 24);
    body_->setSpacing(24);
    mainColumn_ = buildMainForm();
    sidePanel_ = buildSidePanel();
    // Aligned to the top so that the shorter column keeps its natural height instead of being
    // stretched to match the longer one.
    body_->addWidget(mainColumn_, 2, Qt::AlignTop);
    body_->addWidget(sidePanel_, 1, Qt::AlignTop);
    // The scroll area takes ownership of the inner widget, and through it of both columns.
    scroll->setWidget(inner);
    bodyScroll_ = scroll;
}

// Creates the main column's widgets once and wires them; which ones are visible, enabled or filled
// is left to the refresh methods. The combo boxes use activated, which only a user's choice emits,
// so refilling them in a refresh does not write back to the state. The name and price fields use
// textChanged, which also fires when code sets their text.
QWidget* ArticleFormScreen::buildMainForm() {
    auto* col = new QWidget;
    col->setObjectName("mainForm");
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    // Each aflCard call points c at the new card's layout, so every c->add... below lands in the
    // card created last. Moving a card's creation moves its following fields with it.
    QVBoxLayout* c = nullptr;
    v->addWidget(aflCard("info", "Informations générales", c, "infoCard"));
    categorie_ = new QComboBox;
    categorie_->setObjectName("categorieCombo");
    categorieError_ = aflError("categorieError");
    c->addWidget(aflLabelled("Catégorie *", categorie_, categorieError_));
    // The entry's data, not its text, is passed on. The last entry carries "__create_categorie__"
    // instead of a category id, so selectCategorie receives that marker too.
    connect(categorie_, &QComboBox::activated, this, [this](int i) {
        selectCategorie(categorie_->itemData(i).toString().toStdString());
    });
    nom_ = aflField("nomField", "Ex: Pomme Golden");
    nomError_ = aflError("nomError");
    c->addWidget(aflLabelled("Nom du produit *", nom_, nomError_));
    // Setting the text from code also runs refreshApercu, which writes to labels made by
    // buildSidePanel. The field must therefore stay unfilled until both columns exist.
    connect(nom_, &QLineEdit::textChanged, this, [this] { refreshApercu(); });
    auto* ligne = new QHBoxLayout;
    codeBarre_ = aflField("codeBarreField", "Scanner ou saisir");
    // Letters, digits and the hyphen; the scanner's line break is let through
    // so that it ends the scan.
    codeBarre_->setValidator(new AflBarcodeValidator(codeBarre_));
    // The form sees the field's events before the field does, through its own eventFilter.
    codeBarre_->installEventFilter(this);
    codeProduit_ = aflField("codeProduitField", "Référence interne");
    ligne->addWidget(aflLabelled("Code-barres", codeBarre_));
    ligne->addWidget(aflLabelled("Code produit", codeProduit_));
    c->addLayout(ligne);
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionField");
    description_->setFixedHeight(72);
    c->addWidget(aflLabelled("Description", description_));

    v->addWidget(aflCard("image", "Image du produit", c, "imageCard"));
    // The picker holds the chosen image; refreshApercu reads it from there each time, so there is
    // no second copy to keep in step.
    image_ = new ImagePickerBox(ImagePickerBox::Options{.category = "articles", .images = s_.images});
    connect(image_, &ImagePickerBox::imageChanged, this, [this] { refreshApercu(); });
    c->addWidget(image_);

    prixCard_ = aflCard("payments", "Tarification", c, "prixCard");
    v->addWidget(prixCard_);
    prixVariantesNote_ = aflLabel("Les prix sont définis dans chaque variante.",
                                  "background: #E3F2FD; color: #1565C0; border-radius: 8px; padding: 8px;",
                                  "prixVariantesNote");
    c->addWidget(prixVariantesNote_);
    // The price inputs, margin banner and per-warehouse prices share this one container, so
    // refreshPricing can swap them all for the note above when the article has variants. Its width
    // also decides whether the prices stand on one line.
    prixFields_ = new QWidget;
    auto* pv = new QVBoxLayout(prixFields_);
    pv->setContentsMargins(0, 0, 0, 0);
    auto* ligneWidget = new QWidget;
    ligneWidget->setObjectName("prixLigne");
    // The direction is only a starting value. refreshPricing turns the row into a column when the
    // width is too small, which is why this is a QBoxLayout kept in a member.
    prixLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, ligneWidget);
    prixLayout_->setContentsMargins(0, 0, 0, 0);
    const QString sym = aflQs(AppConstants::currencySymbol);
    prixAchat_ = aflField("prixAchatField");
    prixVente_ = aflField("prixVenteField");
    tva_ = aflNumber("tvaField", rateRule());
    aflSuffix(prixAchat_, sym);
    aflSuffix(prixVente_, sym);
    aflSuffix(tva_, "%");
    prixAchatError_ = aflError("prixAchatError");
    prixVenteError_ = aflError("prixVenteError");
    auto* tvaBox = aflLabelled("TVA", tva_);
    // refreshPricing looks the box up by this name to limit its width while the three prices share
    // a line.
    tvaBox->setObjectName("tvaBox");
    prixLayout_->addWidget(aflLabelled("Prix d'achat *", prixAchat_, prixAchatError_), 1);
    prixLayout_->addWidget(aflLabelled("Prix de vente *", prixVente_, prixVenteError_), 1);
    prixLayout_->addWidget(tvaBox);
    pv->addWidget(ligneWidget);
    // Either price changes the margin, and the sale price also shows in the preview, so both views
    // are recomputed at each edit.
    for (auto* e : {prixAchat_, prixVente_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            refreshPricing();
            refreshApercu();
        });
    points_ = aflNumber("pointsField", countRule(), "Points gagnés à l'achat");
    pv->addWidget(aflLabelled("Points de fidélité", points_));
    marge_ = aflLabel({}, {}, "margeBanner");
    pv->addWidget(marge_);
    // Receives the button from aflRowsSection, which creates it; it is needed here just long
    // enough to connect it.
    QPushButton* apAdd = nullptr;
    autresPrixSection_ = aflRowsSection("Autres prix par entrepôt", "ajouterPrixEntrepotButton", &autresPrixRows_, &apAdd);
    connect(apAdd, &QPushButton::clicked, this, &ArticleFormScreen::ajouterAutrePrix);
    pv->addWidget(autresPrixSection_);
    c->addWidget(prixFields_);

    stockCard_ = aflCard("inventory_2", "Gestion du stock", c, "stockCard");
    v->addWidget(stockCard_);
    stockWarning_ = aflLabel("La gestion des stocks est désactivée. Les champs ci-dessous ne seront pas utilisés lors "
                             "des ventes.",
                             "background: #FFF3E0; color: #E65100; border-radius: 8px; padding: 8px;", "stockWarning");
    c->addWidget(stockWarning_);
    stockVariantesNote_ = aflLabel("Ce stock sera utilisé pour les variantes liées au stock",
                                   "background: #E3F2FD; color: #1565C0; border-radius: 8px; padding: 8px;",
                                   "stockVariantesNote");
    c->addWidget(stockVariantesNote_);
    auto* sl = new QHBoxLayout;
    unite_ = aflField("uniteField", "pièce, kg, L...");
    stockMin_ = aflNumber("stockMinField", quantityRule(), "Seuil d'alerte");
    emplacementPrincipal_ = new QComboBox;
    emplacementPrincipal_->setObjectName("emplacementPrincipalCombo");
    // Stores the id held in the entry's data. Only a user's pick gets here, so the refill in
    // refreshStock leaves emplacementPrincipalId_ as it was.
    connect(emplacementPrincipal_, &QComboBox::activated, this, [this](int i) {
        emplacementPrincipalId_ = emplacementPrincipal_->itemData(i).toString().toStdString();
    });
    sl->addWidget(aflLabelled("Unité de mesure", unite_));
    sl->addWidget(aflLabelled("Stock minimum", stockMin_));
    auto* empBox = aflLabelled("Emplacement", emplacementPrincipal_);
    // The name refreshStock uses to show or hide caption and drop-down together.
    empBox->setObjectName("emplacementPrincipalBox");
    sl->addWidget(empBox);
    c->addLayout(sl);
    stockActuel_ = aflField("stockActuelField");
    // The caption is kept apart instead of going through aflLabelled, because refreshStock changes
    // its text to include the working warehouse's name.
    stockActuelLabel_ = aflLabel("Stock actuel", "color: #555555; font-size: 12px;", "stockActuelLabel");
    c->addWidget(stockActuelLabel_);
    c->addWidget(stockActuel_);
    QPushButton* aeAdd = nullptr;
    autresEmplacementsSection_ =
        aflRowsSection("Autres emplacements", "ajouterEmplacementButton", &autresEmplacementsRows_, &aeAdd);
    connect(aeAdd, &QPushButton::clicked, this, &ArticleFormScreen::ajouterAutreEmplacement);
    c->addWidget(autresEmplacementsSection_);

    serviceBanner_ = aflLabel("Ce service n'a pas de gestion de stock.",
                              "background: #E8F5E9; color: #2E7D32; border-radius: 8px; padding: 10px;",
                              "serviceBanner");
    v->addWidget(serviceBanner_);

    variantesCard_ = aflCard("tune", "Variantes", c, "variantesCard");
    v->addWidget(variantesCard_);
    // The variants have a layout of their own inside the card. refreshVariantes can clear it
    // whole, while the card's title and the button below stay in place.
    variantesList_ = new QVBoxLayout;
    c->addLayout(variantesList_);
    auto* addV = new QPushButton("Ajouter variante(s)");
    addV->setObjectName("ajouterVariantesButton");
    connect(addV, &QPushButton::clicked, this, &ArticleFormScreen::showVarianteSelectorDialog);
    c->addWidget(addV, 0, Qt::AlignLeft);
    v->addStretch();
    return col;
}

// Creates the options, price grid, third-party prices, accounts and preview once. The switches
// listen to clicked, not toggled: setChecked from refreshOptions does not emit clicked, so showing
// the state cannot set off the handlers that change it.
QWidget* ArticleFormScreen::buildSidePanel() {
    auto* col = new QWidget;
    col->setObjectName("sidePanel");
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    QVBoxLayout* c = nullptr;
    v->addWidget(aflCard("settings", "Options", c, "optionsCard"));
    actifSwitch_ = aflSwitch("actifSwitch", "Article actif", "Visible dans les ventes");
    // The flag is stored first, then the views that depend on it are redrawn: the period row
    // exists only for an active article, and the preview badge shows the same flag.
    connect(actifSwitch_, &QCheckBox::clicked, this, [this](bool on) {
        actif_ = on;
        refreshOptions();
        refreshApercu();
    });
    c->addWidget(actifSwitch_);
    periodeRow_ = new QWidget;
    auto* ph = new QHBoxLayout(periodeRow_);
    ph->setContentsMargins(0, 0, 0, 0);
    periode_ = aflLabel({}, {}, "periodeLabel");
    ph->addWidget(periode_, 1);
    auto* choisir = new QPushButton("Sélectionner");
    choisir->setObjectName("periodeButton");
    connect(choisir, &QPushButton::clicked, this, [this] {
        DateRangePicker::Options o{.firstDate = QDate(2000, 1, 1), .lastDate = QDate(2100, 1, 1)};
        auto jour = [](const DateTime& d) {
            const DateTime l = d.toLocal();
            return QDate(l.year(), l.month(), l.day());
        };
        // The picker opens on the current period only when both ends are known; with one end
        // missing there is no range to show and it opens without a selection.
        if (periodeActiviteDebut_ && periodeActiviteFin_)
            o.initial = DateRange{jour(*periodeActiviteDebut_), jour(*periodeActiviteFin_)};
        const auto r = DateRangePicker::pick(this, o);
        // A cancelled picker returns nothing and leaves the former period as it was.
        if (!r) return;
        // Both ends are built from the calendar day in local time, the same zone that jour and
        // aflDate convert back to. Picking 5 March thus shows 5 March again, in the label and when
        // the picker is reopened.
        periodeActiviteDebut_ = DateTime::local(r->start.year(), r->start.month(), r->start.day());
        periodeActiviteFin_ = DateTime::local(r->end.year(), r->end.month(), r->end.day());
        refreshOptions();
    });
    ph->addWidget(choisir);
    auto* effacer = aflIconButton("close", QColor(0xFF777777), "Effacer la période", "effacerPeriodeButton");
    connect(effacer, &QToolButton::clicked, this, [this] {
        periodeActiviteDebut_.reset();
        periodeActiviteFin_.reset();
        refreshOptions();
    });
    ph->addWidget(effacer);
    c->addWidget(periodeRow_);
    typeLabel_ = aflLabel({}, {}, "typeLabel");
    c->addWidget(typeLabel_);
    auto* th = new QHBoxLayout;
    bienButton_ = new QPushButton("Bien\nStockable");
    bienButton_->setObjectName("bienButton");
    bienButton_->setCheckable(true);
    serviceButton_ = new QPushButton("Service\nNon stockable");
    serviceButton_->setObjectName("serviceButton");
    serviceButton_->setCheckable(true);
    // The two buttons are separate checkable buttons, not an exclusive group. It is refreshOptions
    // that sets both from typeArticle_, one checked and the other not.
    connect(bienButton_, &QPushButton::clicked, this, [this] { setTypeArticle(TypeArticle::bien); });
    connect(serviceButton_, &QPushButton::clicked, this, [this] { setTypeArticle(TypeArticle::service); });
    for (auto* b : {bienButton_, serviceButton_})
        b->setStyleSheet("QPushButton { background: white; color: #333333; border: 1px solid #DDDDDD; border-radius: 8px; "
                         "padding: 8px; } QPushButton:checked { background: #E3F0F7; color: #006699; "
                         "border: 2px solid #006699; font-weight: bold; }");
    th->addWidget(bienButton_);
    th->addWidget(serviceButton_);
    c->addLayout(th);
    prestataireSwitch_ = aflSwitch("prestataireSwitch", "Attribuable à un prestataire",
                                   "Ce service peut être assigné à un prestataire");
    connect(prestataireSwitch_, &QCheckBox::clicked, this, [this](bool on) { attribuablePrestataire_ = on; });
    c->addWidget(prestataireSwitch_);
    variantesSwitch_ = aflSwitch("variantesSwitch", "A des variantes", "Tailles, couleurs, etc.");
    connect(variantesSwitch_, &QCheckBox::clicked, this, [this](bool on) { setHasVariantes(on); });
    c->addWidget(variantesSwitch_);
    variantesInfo_ = aflLabel({}, "background: #E3F2FD; color: #1565C0; border-radius: 8px; padding: 8px;",
                              "variantesInfo");
    c->addWidget(variantesInfo_);
    zoneSwitch_ = aflSwitch("zoneSwitch", "Zone d'impression", "Assigner cet article à une zone d'impression");
    connect(zoneSwitch_, &QCheckBox::clicked, this, [this](bool on) {
        estDansZoneImpression_ = on;
        refreshOptions();
    });
    c->addWidget(zoneSwitch_);
    // The zone's choice opens under the switch it belongs to.
    zone_ = new QComboBox;
    zone_->setObjectName("zoneCombo");
    zone_->setPlaceholderText("Sélectionner une zone");
    // Only the id is kept. Switching the zone off hides this drop-down but does not clear
    // zoneImpressionId_, so the former choice shows again when it is switched back on.
    connect(zone_, &QComboBox::activated, this,
            [this](int i) { zoneImpressionId_ = zone_->itemData(i).toString().toStdString(); });
    c->addWidget(zone_);
    aucuneZone_ = aflLabel("Aucune zone d'impression configurée", "color: #8A8A8A;", "aucuneZone");
    c->addWidget(aucuneZone_);
    passSwitch_ = aflSwitch("passSwitch", "Génère un pass d'entrée",
                            "Imprime automatiquement un pass avec QR code lors de la vente");
    connect(passSwitch_, &QCheckBox::clicked, this, [this](bool on) { generePass_ = on; });
    c->addWidget(passSwitch_);

    v->addWidget(aflCard("sell", "Grille Tarifaire", c, "grilleCard"));
    // This is the card's whole layout, with its title row and line, and not a list inside it.
    // refreshGroupes must leave those first two items alone when it rebuilds the rows.
    groupesRows_ = c;
    tiersCard_ = aflCard("shield", "Prix par tiers payant", c, "tiersCard");
    tiersRows_ = c;
    v->addWidget(tiersCard_);

    comptesCard_ = aflCard("account_balance", "Comptabilité", c, "comptesCard");
    v->addWidget(comptesCard_);
    // Adds one account drop-down to the card that c points to, and ties it to the member that
    // keeps the choice. The stock account also asks for its caption back, since refreshComptes
    // hides caption and drop-down together.
    auto compte = [&](const char* name, const QString& label, QComboBox*& combo, std::optional<std::string>& cible,
                      QLabel** labelOut) {
        combo = new QComboBox;
        combo->setObjectName(name);
        auto* l = aflLabel(label, "font-size: 12px; font-weight: bold;");
        if (labelOut) *labelOut = l;
        c->addWidget(l);
        c->addWidget(combo);
        // The handler outlives this call, so cible must refer to a member of the form; a local
        // variable passed here would be gone by the time the user picks an account. The combo
        // pointer is captured by value.
        connect(combo, &QComboBox::activated, this, [combo, &cible](int i) {
            const QString v = combo->itemData(i).toString();
            // "Par défaut" is stored with empty data, so picking it clears the optional instead of
            // saving an empty account number.
            if (v.isEmpty())
                cible.reset();
            else
                cible = v.toStdString();
        });
    };
    compte("compteVenteCombo", "Compte de vente", compteVente_, compteVenteId_, nullptr);
    compte("compteAchatCombo", "Compte d'achat", compteAchat_, compteAchatId_, nullptr);
    compte("compteStockCombo", "Compte de stock", compteStock_, compteStockId_, &compteStockLabel_);
    c->addWidget(aflLabel("Si non renseigné, les comptes par défaut seront utilisés.",
                          "font-style: italic; font-size: 11px; color: #777777;"));

    v->addWidget(aflCard("visibility", "Aperçu", c, "apercuCard"));
    apercuImage_ = new SyncedImageWidget(SyncedImageWidget::Options{.service = s_.images});
    apercuImage_->setObjectName("apercuImage");
    apercuImage_->setFixedHeight(100);
    apercuImage_->setCategory("articles");
    apercuImage_->setFit(SyncedImageWidget::Fit::cover);
    apercuImage_->setBorderRadius(8);
    // The callback reads hasVariantes_ when it runs, not when it is registered, so the icon
    // reflects the state at the time the placeholder is made.
    apercuImage_->setPlaceholder([this](QWidget* p) {
        auto* w = new QFrame(p);
        w->setStyleSheet("background: #EEEEEE; border-radius: 8px;");
        auto* l = new QVBoxLayout(w);
        auto* i = new QLabel(w);
        i->setPixmap(AppTheme::icon(hasVariantes_ ? "style" : "inventory_2", QColor(0xFF9E9E9E), 40).pixmap(40, 40));
        i->setAlignment(Qt::AlignCenter);
        l->addWidget(i);
        return w;
    });
    c->addWidget(apercuImage_);
    apercuNom_ = aflLabel({}, "font-weight: bold;", "apercuNom");
    apercuCode_ = aflLabel({}, "color: #777777;", "apercuCode");
    auto* ah = new QHBoxLayout;
    apercuPrix_ = aflLabel({}, "color: #006699; font-weight: bold;", "apercuPrix");
    apercuActif_ = aflLabel({}, {}, "apercuActif");
    ah->addWidget(apercuPrix_, 1);
    ah->addWidget(apercuActif_);
    c->addWidget(apercuNom_);
    c->addWidget(apercuCode_);
    c->addLayout(ah);
    v->addStretch();
    return col;
}

// Measures the container that holds the prices instead of the window, since the side panel and
// margins take their share of the width. The threshold itself is in prixEnLignePour.
bool ArticleFormScreen::prixEnLigne() const { return prixEnLignePour(prixFields_->width()); }

// Redraws every section from the state, for use after a change that reaches across the form. The
// handlers call only the parts they affect; refreshOptions already includes pricing and stock.
void ArticleFormScreen::refreshAll() {
    refreshHeader();
    refreshCategories();
    refreshPricing();
    refreshStock();
    refreshAutresEmplacements();
    refreshAutresPrix();
    refreshVariantes();
    refreshOptions();
    refreshGroupes();
    refreshComptes();
    refreshApercu();
}

// Refills the category drop-down and selects the stored category. Signals are blocked while the
// list is emptied and refilled, so the passing index changes reach no listener.
void ArticleFormScreen::refreshCategories() {
    categorie_->blockSignals(true);
    categorie_->clear();
    for (const auto& c : categories_) categorie_->addItem(aflQs(c.nom), aflQs(c.id));
    // Added after the categories so that a position in categories_ is also a position in the
    // drop-down. An entry placed before them would shift the index selected below.
    categorie_->addItem(AppTheme::icon("add", QColor(AppTheme::primary), 16), "Nouvelle catégorie",
                        "__create_categorie__");
    int index = -1;
    int count = 0;
    for (int i = 0; i < static_cast<int>(categories_.size()); ++i)
        if (selectedCategorieId_ && categories_[i].id == *selectedCategorieId_) {
            index = i;
            ++count;
        }
    // Selects only an unambiguous match. With no category chosen, an id no longer in the list or
    // the same id present twice, count is 0 or 2 and nothing is selected, which leaves the user to
    // choose.
    categorie_->setCurrentIndex(count == 1 ? index : -1);
    categorie_->blockSignals(false);
}

// Shows either the prices or the note that sends the user to the variants, fits the price row to
// the width, and redraws the margin. It depends on the current width, so a resize that crosses the
// limit needs it to run again.
void ArticleFormScreen::refreshPricing() {
    prixVariantesNote_->setVisible(hasVariantes_);
    prixFields_->setVisible(!hasVariantes_);
    prixLayout_->setDirection(prixEnLigne() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // On one line the TVA box is held to 110 pixels so that the two prices get the rest. In a
    // column the limit is lifted and it fills the width like the others.
    if (auto* tvaBox = prixFields_->findChild<QWidget*>("tvaBox")) tvaBox->setMaximumWidth(prixEnLigne() ? 110 : QWIDGETSIZE_MAX);
    marge_->setVisible(afficherMarge_);
    if (afficherMarge_) {
        const double m = marge();
        marge_->setText("Marge: " + aflMontant(m) + " (" + aflQs(MontantFormat{.decimals = 1}.format(margePercent())) + "%)");
        // Green from zero upwards, red only for a loss: a margin of 0 counts as green.
        marge_->setStyleSheet(QString("border-radius: 8px; padding: 8px; background: %1; color: %2;")
                                  .arg(m >= 0 ? "#E8F5E9" : "#FFEBEE", m >= 0 ? "#2E7D32" : "#C62828"));
    }
    // Prices per warehouse make sense only with at least two warehouses and with that option on;
    // with a single one the main prices say everything.
    autresPrixSection_->setVisible(entrepots_.size() > 1 && gestionPrixEntrepot_);
}

// Chooses between the stock card and the service banner, then adapts the card to the settings.
// Opening quantities and locations are offered only while creating: in edit mode the stock field,
// its caption and the other locations are hidden.
void ArticleFormScreen::refreshStock() {
    const bool bien = typeArticle_ == TypeArticle::bien;
    stockCard_->setVisible(bien);
    serviceBanner_->setVisible(!bien);
    stockWarning_->setVisible(!gestionStocks_);
    stockVariantesNote_->setVisible(hasVariantes_);
    // With stock management off the fields stay visible under the warning but cannot be edited, so
    // values already there can still be read.
    for (auto* e : {unite_, stockMin_, stockActuel_}) e->setEnabled(gestionStocks_);
    const auto feuilles = leafEmplacements(entrepotTravailId_);
    // A choice is worth showing only for a new article whose working warehouse has several leaf
    // locations; with none or one there is nothing to choose.
    const bool choixEmplacement = !isEdit() && feuilles.size() > 1;
    if (auto* box = stockCard_->findChild<QWidget*>("emplacementPrincipalBox")) box->setVisible(choixEmplacement);
    emplacementPrincipal_->setEnabled(gestionStocks_);
    emplacementPrincipal_->clear();
    for (const auto& f : feuilles) {
        // The label is the location's path from the service, not its bare name, so that two leaves
        // with the same name under different parents can be told apart.
        emplacementPrincipal_->addItem(aflQs(s_.emplacements->getBreadcrumb(f.id)), aflQs(f.id));
        if (emplacementPrincipalId_ && f.id == *emplacementPrincipalId_)
            emplacementPrincipal_->setCurrentIndex(emplacementPrincipal_->count() - 1);
    }
    stockActuel_->setVisible(!isEdit());
    stockActuelLabel_->setVisible(!isEdit());
    // The warehouse name is added only when warehouses are managed and the working one is known;
    // otherwise the plain caption comes back, which matters after a change of setting.
    stockActuelLabel_->setText(gestionEntrepots_ && entrepotTravailNom_ ? "Stock — " + aflQs(*entrepotTravailNom_)
                                                                         : QString("Stock actuel"));
    autresEmplacementsSection_->setVisible(!isEdit() && gestionStocks_ && gestionEntrepots_);
}

// Rebuilds the rows from autresEmplacements_. The drop-downs are made anew each time, but each
// quantity field belongs to its entry and is moved into the new row, which keeps the typed text.
// Handlers carry the row's index, so any change to the list must be followed by this rebuild.
void ArticleFormScreen::refreshAutresEmplacements() {
    for (auto& e : autresEmplacements_)
        if (e.quantite) e.quantite->setParent(nullptr);
    aflClear(autresEmplacementsRows_);
    if (autresEmplacements_.empty()) {
        autresEmplacementsRows_->addWidget(aflLabel(
            "Cliquez sur \"Ajouter\" pour définir le stock dans d'autres emplacements.", "color: #8A8A8A;"));
        return;
    }
    for (std::size_t i = 0; i < autresEmplacements_.size(); ++i) {
        auto& row = autresEmplacements_[i];
        QHBoxLayout* h = nullptr;
        QWidget* w = aflRow(QString("autreEmplacement%1").arg(i), &h);
        QComboBox* ent = aflEntrepotCombo("Entrepot");
        for (const auto& e : entrepots_) {
            ent->addItem(aflQs(e.nom), aflQs(e.id));
            if (row.entrepotId && e.id == *row.entrepotId) ent->setCurrentIndex(ent->count() - 1);
        }
        // Records the warehouse, then settles the location to fit it. A location of the former
        // warehouse is dropped, and if the new one has a single location it is taken at once,
        // since no second drop-down will be shown for it.
        connect(ent, &QComboBox::activated, this, [this, i, ent](int k) {
            auto& r = autresEmplacements_[i];
            r.entrepotId = ent->itemData(k).toString().toStdString();
            const auto& locs = emplacementsParEntrepot_[*r.entrepotId];
            if (r.emplacementId && std::none_of(locs.begin(), locs.end(), [&](const stocks::Emplacement& e) {
                    return e.id == *r.emplacementId;
                }))
                r.emplacementId.reset();
            if (locs.size() == 1) r.emplacementId = locs.front().id;
            // Queued because the rebuild takes down the very drop-down whose signal is being
            // handled; it waits until that signal has been delivered. The other handlers of these
            // rows do the same.
            QMetaObject::invokeMethod(this, [this] { refreshAutresEmplacements(); }, Qt::QueuedConnection);
        });
        h->addWidget(ent, 1);
        if (row.entrepotId) {
            const auto& locs = emplacementsParEntrepot_[*row.entrepotId];
            // With one location the warehouse handler has already set it, and with none there is
            // nothing to offer, so the second drop-down appears only from two.
            if (locs.size() > 1) {
                auto* emp = new QComboBox;
                emp->setObjectName("emplacementCombo");
                for (const auto& e : locs) {
                    const bool pris = std::any_of(autresEmplacements_.begin(), autresEmplacements_.end(),
                                                  [&](const EmplacementEntry& o) {
                                                      // Rows are compared by address, as two rows may hold
                                                      // equal values. An entry without a location equals
                                                      // no id, so unfinished rows reserve nothing.
                                                      return &o != &row && o.emplacementId == e.id;
                                                  });
                    const bool mien = row.emplacementId && *row.emplacementId == e.id;
                    // Leaves out the locations used by other rows and the working location, which
                    // has its own stock field, but keeps this row's own choice. With locations A,
                    // B and C, this row on A, another on B and C as working location, only A is
                    // listed.
                    if (!mien && (pris || (emplacementTravailId_ && e.id == *emplacementTravailId_))) continue;
                    emp->addItem(aflQs(s_.emplacements->getBreadcrumb(e.id)), aflQs(e.id));
                    if (mien) emp->setCurrentIndex(emp->count() - 1);
                }
                // Undoes the selection Qt makes by itself on the first item added, so that a row
                // without a location does not look as if it had one.
                if (!row.emplacementId) emp->setCurrentIndex(-1);
                connect(emp, &QComboBox::activated, this, [this, i, emp](int k) {
                    autresEmplacements_[i].emplacementId = emp->itemData(k).toString().toStdString();
                    QMetaObject::invokeMethod(this, [this] { refreshAutresEmplacements(); }, Qt::QueuedConnection);
                });
                h->addWidget(emp, 1);
            }
        }
        row.quantite->setObjectName("quantiteField");
        // Adding the field to the layout gives it the new row as parent, which ends the detached
        // state set at the start.
        h->addWidget(row.quantite);
        auto* del = aflIconButton("delete", QColor(0xFFD32F2F), "Retirer", "retirerButton");
        connect(del, &QToolButton::clicked, this, [this, i] {
            // A second click can arrive before the queued rebuild has replaced the buttons, with
            // an index that the shortened list no longer has.
            if (i >= autresEmplacements_.size()) return;
            autresEmplacements_[i].quantite->deleteLater();
            // Later entries move down by one: with rows 0, 1 and 2, removing 1 makes the old 2 the
            // new 1. The rebuild that follows gives their handlers the new indexes.
            autresEmplacements_.erase(autresEmplacements_.begin() + static_cast<long>(i));
            QMetaObject::invokeMethod(this, [this] { refreshAutresEmplacements(); }, Qt::QueuedConnection);
        });
        h->addWidget(del);
        autresEmplacementsRows_->addWidget(w);
    }
}

// Rebuilds the per-warehouse prices the same way as the other locations: the three inputs of each
// entry are detached, the rows cleared, and the inputs placed in new rows with their text intact.
void ArticleFormScreen::refreshAutresPrix() {
    for (auto& p : pricingEntries_)
        for (auto* e : {p.prixAchat, p.prixVente, p.tva})
            if (e) e->setParent(nullptr);
    aflClear(autresPrixRows_);
    if (pricingEntries_.empty()) {
        autresPrixRows_->addWidget(
            aflLabel("Cliquez sur \"Ajouter\" pour définir les prix pour un autre entrepôt.", "color: #8A8A8A;"));
        return;
    }
    for (std::size_t i = 0; i < pricingEntries_.size(); ++i) {
        auto& row = pricingEntries_[i];
        QHBoxLayout* h = nullptr;
        QWidget* w = aflRow(QString("autrePrix%1").arg(i), &h);
        QComboBox* ent = aflEntrepotCombo("Entrepôt");
        for (const auto& e : entrepots_) {
            const bool mien = row.entrepotId && *row.entrepotId == e.id;
            const bool pris = std::any_of(pricingEntries_.begin(), pricingEntries_.end(), [&](const PricingEntry& o) {
                return &o != &row && o.entrepotId == e.id;
            });
            // A warehouse already priced in another row is not offered, so the same one cannot be
            // picked twice. If row 0 has the depot, row 1 lists every warehouse but that one,
            // while row 0 still shows it.
            if (pris && !mien) continue;
            ent->addItem(aflQs(e.nom), aflQs(e.id));
            if (mien) ent->setCurrentIndex(ent->count() - 1);
        }
        // Without this the first free warehouse would appear chosen although the entry holds none.
        if (!row.entrepotId) ent->setCurrentIndex(-1);
        connect(ent, &QComboBox::activated, this, [this, i, ent](int k) {
            pricingEntries_[i].entrepotId = ent->itemData(k).toString().toStdString();
            // Choosing a warehouse changes what the other rows may offer, so all rows are rebuilt,
            // not just this one.
            QMetaObject::invokeMethod(this, [this] { refreshAutresPrix(); }, Qt::QueuedConnection);
        });
        h->addWidget(ent, 2);
        row.prixAchat->setPlaceholderText("P. Achat");
        row.prixVente->setPlaceholderText("P. Vente");
        row.tva->setPlaceholderText("TVA");
        for (auto* e : {row.prixAchat, row.prixVente, row.tva}) h->addWidget(e, 1);
        auto* del = aflIconButton("delete", QColor(0xFFD32F2F), "Retirer", "retirerButton");
        connect(del, &QToolButton::clicked, this, [this, i] {
            if (i >= pricingEntries_.size()) return;
            // The entry's inputs are scheduled for deletion before the entry holding their
            // pointers goes. The rebuild then detaches and places only the inputs of the entries
            // that remain.
            for (auto* e : {pricingEntries_[i].prixAchat, pricingEntries_[i].prixVente, pricingEntries_[i].tva})
                e->deleteLater();
            pricingEntries_.erase(pricingEntries_.begin() + static_cast<long>(i));
            QMetaObject::invokeMethod(this, [this] { refreshAutresPrix(); }, Qt::QueuedConnection);
        });
        h->addWidget(del);
        autresPrixRows_->addWidget(w);
    }
}

// Redraws one card per variant from variantes_. Nothing is typed in these cards, so unlike the
// price rows they have no field to save before the clearing. Their buttons work by position, which
// holds only as long as a change to variantes_ is followed by this redraw.
void ArticleFormScreen::refreshVariantes() {
    variantesCard_->setVisible(hasVariantes_);
    aflClear(variantesList_);
    if (variantes_.empty()) {
        variantesList_->addWidget(aflLabel("Aucune variante sélectionnée", "color: #8A8A8A;", "aucuneVariante"));
        return;
    }
    const bool bien = typeArticle_ == TypeArticle::bien;
    for (std::size_t i = 0; i < variantes_.size(); ++i) {
        const auto& v = variantes_[i];
        auto* card = new QFrame;
        card->setObjectName(QString("varianteCard%1").arg(i));
        card->setStyleSheet(QString("#varianteCard%1 { border: 1px solid #E0E0E0; border-radius: 8px; background: #FAFAFA; }").arg(i));
        auto* cv = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        // A variant without a name is shown by its rank counted from one: the card at index 0
        // reads "Variante 1".
        names->addWidget(aflLabel(v.varianteNom ? aflQs(*v.varianteNom) : QString("Variante %1").arg(i + 1),
                                  "font-weight: bold;", "varianteNom"));
        if (v.code) names->addWidget(aflLabel("Code: " + aflQs(*v.code), "color: #777777;"));
        top->addLayout(names, 1);
        auto* edit = aflIconButton("edit", QColor(AppTheme::primary), "Modifier", "modifierVarianteButton");
        auto* del = aflIconButton("delete", QColor(0xFFD32F2F), "Supprimer", "supprimerVarianteButton");
        connect(edit, &QToolButton::clicked, this, [this, i] { editVariantePrice(static_cast<int>(i)); });
        connect(del, &QToolButton::clicked, this, [this, i] {
            // The removal waits until the click has been delivered, since the button belongs to
            // the card that is to go.
            QMetaObject::invokeMethod(this, [this, i] { removeVariante(static_cast<int>(i)); }, Qt::QueuedConnection);
        });
        top->addWidget(edit);
        top->addWidget(del);
        cv->addLayout(top);
        QString prix;
        // A price of zero or less is left out instead of being shown as an amount. When both are,
        // the line stays empty.
        if (v.prixAchat > 0) prix += "Achat: " + aflMontant(v.prixAchat) + "   ";
        if (v.prixVente > 0) prix += "<span style='color:#2E7D32'>Vente: " + aflMontant(v.prixVente) + "</span>";
        auto* pl = aflLabel(prix, {}, "variantePrix");
        pl->setTextFormat(Qt::RichText);
        cv->addWidget(pl);
        // Own stock is shown for goods that do not draw on the article's stock; linked variants
        // get the percentage line further down instead. A variant missing from variantesStocks_
        // shows no quantities at all.
        if (bien && !v.stockLieAuProduit) {
            const auto it = variantesStocks_.find(v.id);
            if (it != variantesStocks_.end()) {
                auto* chips = new QHBoxLayout;
                for (const auto& row : it->second) {
                    QString texte;
                    const QString qte = aflQs(formatFixed(row.quantite, 0));
                    if (gestionEntrepots_) {
                        // The place name is found in steps. The raw id is the last resort; a known
                        // location in a known warehouse gives "warehouse › location", or the
                        // warehouse alone for its default location; failing that, the loaded
                        // locations are searched for the name.
                        QString lieu = aflQs(row.emplacementId);
                        const auto e = s_.emplacements->getEmplacementById(row.emplacementId);
                        // When the location is unknown, w is set to end() without reading e, and
                        // the test below then falls through to the search.
                        const auto w = e ? std::find_if(entrepots_.begin(), entrepots_.end(),
                                                        [&](const stocks::Entrepot& x) { return x.id == e->entrepotId; })
                                         : entrepots_.end();
                        if (e && w != entrepots_.end()) {
                            lieu = aflQs(w->nom) + (e->isDefault ? QString() : " › " + aflQs(e->nom));
                        } else {
                            for (const auto& [wid, locs] : emplacementsParEntrepot_)
                                for (const auto& l : locs)
                                    if (l.id == row.emplacementId) lieu = aflQs(l.nom);
                        }
                        texte = lieu + ": " + qte;
                    } else {
                        texte = "Stock: " + qte;
                    }
                    chips->addWidget(aflLabel(texte, "background: #ECEFF1; border-radius: 10px; padding: 2px 8px;",
                                              "stockChip"));
                }
                chips->addStretch();
                cv->addLayout(chips);
            }
        }
        if (bien && v.stockLieAuProduit)
            cv->addWidget(aflLabel("Stock lié: " + aflQs(formatFixed(v.pourcentageStock * 100, 0)) + "% du produit",
                                   "color: #EF6C00;", "stockLie"));
        if (v.codeBarre) cv->addWidget(aflLabel("Code-barres: " + aflQs(*v.codeBarre), "color: #555555;"));
        if (!v.prixParGroupe.empty()) {
            QString lignes;
            for (const auto& [g, p] : v.prixParGroupe)
                lignes += (lignes.isEmpty() ? "" : "\n") + QString("Groupe ") + aflQs(g) + ": " + aflMontant(p);
            cv->addWidget(aflLabel(lignes, "background: #E8F5E9; border-radius: 6px; padding: 6px;", "prixGroupes"));
        }
        variantesList_->addWidget(card);
    }
}

// Sets the side panel's switches, period, type and zone from the state, then redraws pricing and
// stock, whose cards depend on the same choices. Handlers therefore change the state first and
// call this afterwards.
void ArticleFormScreen::refreshOptions() {
    actifSwitch_->setChecked(actif_);
    // Hiding the row does not clear the dates: an article set inactive and then active again shows
    // the same period.
    periodeRow_->setVisible(actif_);
    periode_->setText(!periodeActiviteDebut_ && !periodeActiviteFin_
                          ? QString("Période d'activité\nPas de limite")
                          : "Période d'activité\n" + aflDate(periodeActiviteDebut_, "Début") + " - " +
                                aflDate(periodeActiviteFin_, "Fin"));
    if (auto* clear = periodeRow_->findChild<QToolButton*>("effacerPeriodeButton"))
        clear->setVisible(periodeActiviteDebut_ || periodeActiviteFin_);
    const bool bien = typeArticle_ == TypeArticle::bien;
    typeLabel_->setText(QString("Type d'article\n") + (bien ? "Produit stockable" : "Service non stockable"));
    // Both buttons are set each time, since a click toggles the clicked one by itself and leaves
    // the other unchanged.
    bienButton_->setChecked(bien);
    serviceButton_->setChecked(!bien);
    prestataireSwitch_->setVisible(!bien);
    prestataireSwitch_->setChecked(attribuablePrestataire_);
    variantesSwitch_->setChecked(hasVariantes_);
    variantesSwitch_->setText(QString("A des variantes\n") + (bien ? "Tailles, couleurs, etc." : "Variantes de service"));
    variantesInfo_->setVisible(isEdit() && hasVariantes_ && !variantes_.empty());
    variantesInfo_->setText(bien ? "Cet article a des variantes. Modifiez-les dans la section variantes."
                                 : "Ce service a des variantes. Modifiez-les dans la section variantes.");
    zoneSwitch_->setChecked(estDansZoneImpression_);
    passSwitch_->setChecked(generePass_);
    zone_->clear();
    for (const auto& z : zonesImpression_) {
        zone_->addItem(aflQs(z.nom), aflQs(z.id));
        if (zoneImpressionId_ && z.id == *zoneImpressionId_) zone_->setCurrentIndex(zone_->count() - 1);
    }
    // With no zone stored, the first entry must not look selected.
    if (!zoneImpressionId_) zone_->setCurrentIndex(-1);
    // When the switch is on, exactly one of the two appears: the drop-down if zones exist,
    // otherwise the notice that none is configured.
    zone_->setVisible(estDansZoneImpression_ && !zonesImpression_.empty());
    aucuneZone_->setVisible(estDansZoneImpression_ && zonesImpression_.empty());
    refreshPricing();
    refreshStock();
}

// Rebuilds the price groups and the third-party groups with one shared row builder. The first card
// always ends with a way to create a group; the second disappears when it has no group.
void ArticleFormScreen::refreshGroupes() {
    // Builds one group's row. A price entry whose groupePrixId matches the group decides
    // everything: the badge, the text, whether the button edits or adds, and whether a delete
    // button exists. The tiers flag changes only icon, colour and wording.
    auto row = [this](const clients::Groupe& g, bool tiers) {
        auto* w = new QWidget;
        w->setObjectName(aflQs("groupe_" + g.id));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        const auto p = std::find_if(articleGroupesPrix_.begin(), articleGroupesPrix_.end(),
                                    [&](const ArticleGroupePrix& x) { return x.groupePrixId == g.id; });
        const bool aPrix = p != articleGroupesPrix_.end();
        auto* badge = new QLabel;
        badge->setPixmap(AppTheme::icon(aPrix ? "check" : (tiers ? "shield" : "sell"),
                                        aPrix ? QColor(tiers ? 0xFF00897B : 0xFF2E7D32) : QColor(0xFF9E9E9E), 18)
                             .pixmap(18, 18));
        h->addWidget(badge);
        auto* names = new QVBoxLayout;
        names->addWidget(aflLabel(aflQs(g.nom), "font-weight: bold;"));
        QString sous;
        // The order sets the priority: the article's own price first, then the third-party
        // wording, then the group's default discount. The discount is rounded to a whole number,
        // so 12.5 shows as 13%.
        if (aPrix)
            sous = aflMontant(p->prixVente);
        else if (tiers)
            sous = "Prix spécifique non défini";
        else if (g.remiseDefaut > 0)
            sous = "Remise par défaut: " + QString::number(std::llround(g.remiseDefaut)) + "%";
        else
            sous = "Prix non défini";
        names->addWidget(aflLabel(sous, "color: #666666;", "groupePrixTexte"));
        h->addLayout(names, 1);
        auto* edit = aflIconButton(aPrix ? "edit" : "add", QColor(AppTheme::primary),
                                   aPrix ? "Modifier" : (tiers ? "Définir un prix spécifique" : "Définir un prix"),
                                   "editGroupeButton");
        // The group is copied into the handler, because the reference g may no longer be valid
        // when the click comes, for instance after the group list has been reloaded.
        connect(edit, &QToolButton::clicked, this, [this, g] { editGroupePrix(g); });
        h->addWidget(edit);
        if (aPrix) {
            auto* del = aflIconButton("delete", QColor(0xFFD32F2F), "Supprimer", "removeGroupeButton");
            // Only the id is kept, by value, since the row and its data may be rebuilt before the
            // queued removal runs.
            connect(del, &QToolButton::clicked, this, [this, id = g.id] {
                QMetaObject::invokeMethod(this, [this, id] { removeGroupePrix(id); }, Qt::QueuedConnection);
            });
            h->addWidget(del);
        }
        return w;
    };
    // The cards keep their title and line (the first three items).
    auto vider = [](QVBoxLayout* l) {
        // Taking index 2 repeatedly works because the later items move down each time. Index 0 is
        // the title row and index 1 the line, so the loop ends with just those two.
        while (l->count() > 2) {
            QLayoutItem* item = l->takeAt(2);
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setObjectName({});
                w->deleteLater();
            }
            if (QLayout* sub = item->layout()) aflClear(sub);
            delete item;
        }
    };
    vider(groupesRows_);
    if (groupes_.empty()) {
        groupesRows_->addWidget(aflLabel("Aucun groupe de prix configuré", "color: #8A8A8A;", "aucunGroupe"));
        auto* creer = new QPushButton("Créer un groupe");
        creer->setObjectName("creerGroupeButton");
        connect(creer, &QPushButton::clicked, this, &ArticleFormScreen::createNewGroupe);
        groupesRows_->addWidget(creer, 0, Qt::AlignLeft);
    } else {
        // At most three groups are shown until the list is unfolded. With five groups, three rows
        // appear and the button reads "Voir plus (2 autres)"; with three or fewer there is no
        // button.
        const std::size_t n = showAllGroupes_ ? groupes_.size() : std::min<std::size_t>(3, groupes_.size());
        for (std::size_t i = 0; i < n; ++i) groupesRows_->addWidget(row(groupes_[i], false));
        auto* bas = new QHBoxLayout;
        if (groupes_.size() > 3) {
            auto* plus = new QPushButton(showAllGroupes_ ? QString("Voir moins")
                                                         : QString("Voir plus (%1 autres)").arg(groupes_.size() - 3));
            plus->setObjectName("voirPlusButton");
            plus->setFlat(true);
            connect(plus, &QPushButton::clicked, this, [this] {
                showAllGroupes_ = !showAllGroupes_;
                QMetaObject::invokeMethod(this, [this] { refreshGroupes(); }, Qt::QueuedConnection);
            });
            bas->addWidget(plus);
        }
        bas->addStretch();
        auto* creer = new QPushButton("Créer groupe");
        creer->setObjectName("creerGroupeButton");
        connect(creer, &QPushButton::clicked, this, &ArticleFormScreen::createNewGroupe);
        bas->addWidget(creer);
        groupesRows_->addLayout(bas);
    }
    vider(tiersRows_);
    tiersCard_->setVisible(!groupesTiersPayant_.empty());
    for (const auto& g : groupesTiersPayant_) tiersRows_->addWidget(row(g, true));
}

// Fills the three account drop-downs from the loaded accounts and the stored choices. The card
// stays hidden until accounting data is loaded and at least one of the lists has an account.
void ArticleFormScreen::refreshComptes() {
    const bool bien = typeArticle_ == TypeArticle::bien;
    comptesCard_->setVisible(comptabiliteChargee_ &&
                             (!comptesVente_.empty() || !comptesAchat_.empty() || !comptesStock_.empty()));
    auto remplir = [](QComboBox* combo, const std::vector<comptabilite::Compte>& comptes,
                      const std::optional<std::string>& choisi, const QString& hint) {
        combo->clear();
        combo->setPlaceholderText(hint);
        // First entry with empty data: the handler set in buildSidePanel reads that as no account
        // chosen.
        combo->addItem("Par défaut", QString());
        std::vector<std::pair<std::string, std::string>> uniques;
        for (const auto& c : comptes) {
            // Accounts with the same number are merged into one entry, which keeps the place of
            // the first and takes the label of the last. 707000 listed twice, with labels A then
            // B, gives a single entry labelled B.
            auto it = std::find_if(uniques.begin(), uniques.end(), [&](const auto& u) { return u.first == c.numero; });
            if (it != uniques.end())
                it->second = c.libelleComplet();
            else
                uniques.emplace_back(c.numero, c.libelleComplet());
        }
        int index = -1;
        for (const auto& [num, libelle] : uniques) {
            combo->addItem(aflQs(libelle), aflQs(num));
            // The index is read from the drop-down's count after adding, so it already allows for
            // the "Par défaut" entry in front.
            if (choisi && *choisi == num) index = combo->count() - 1;
        }
        // With no stored account, or one missing from the list, the index stays -1 and the
        // placeholder shows the hint for that kind of account.
        combo->setCurrentIndex(index);
    };
    remplir(compteVente_, comptesVente_, compteVenteId_,
            bien ? "707000 - Ventes de marchandises" : "706000 - Prestations de services");
    remplir(compteAchat_, comptesAchat_, compteAchatId_, "607000 - Achats de marchandises");
    remplir(compteStock_, comptesStock_, compteStockId_, "370000 - Stock de marchandises");
    // A service has no stock, so its stock account is hidden with its caption. The stored id is
    // left alone and comes back if the type is switched again.
    compteStock_->setVisible(bien);
    compteStockLabel_->setVisible(bien);
}

// Redraws the preview from the fields as they stand, unsaved edits included: the name and sale
// price are read from their inputs and the image from the picker. Both columns must exist before
// it runs.
void ArticleFormScreen::refreshApercu() {
    apercuImage_->setImage(image_->image());
    apercuNom_->setText(nom_->text().isEmpty() ? QString("Nom du produit") : nom_->text());
    // A new article has no code yet, so the label says in italics that one will be generated;
    // QLabel recognises the tags by itself.
    apercuCode_->setText(isEdit() ? aflQs(article_->code) : QString("<i>Auto-généré</i>"));
    apercuPrix_->setText(aflMontant(ArticleFormState::nombre(prixVente_->text().toStdString(), 0)));
    apercuActif_->setText(actif_ ? "Actif" : "Inactif");
    apercuActif_->setStyleSheet(QString("color: white; border-radius: 8px; padding: 2px 8px; background: %1;")
                                    .arg(actif_ ? "#2E7D32" : "#9E9E9E"));
}

}  // namespace tavrin::catalogue
