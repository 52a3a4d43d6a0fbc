/*
 * Creates or edits a payer organisation through a form, a live summary and a save that runs as a
 * job. The choices live in members such as type_ and niveau_, the typed texts stay in their
 * widgets, and redraw derives labels, pills and button states from both. The optional initial_
 * decides the mode: with it, save writes the differences from the opened copy; without it, save
 * creates a payer. Each job does its reading or writing first, then returns a function that
 * touches the screen only if it still exists.
 */
#include "features/clients/screens/tiers_payant_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/couverture_regles_screen.h"
#include "features/clients/screens/tiers_payant_widgets.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::clients {

namespace {

// Puts content in a white card under an icon and a title. The card takes over the layout it is
// given, so the caller builds it without a parent. The style is bound to the object name, which
// keeps the border off the widgets inside.
QWidget* tpfSection(const char* icon, const QString& title, QLayout* content) {
    auto* f = new QFrame;
    f->setObjectName("section");
    f->setStyleSheet("#section { background: white; border: 1px solid #E5E5E5; border-radius: 12px; }");
    auto* v = new QVBoxLayout(f);
    auto* h = new QHBoxLayout;
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon(icon, QColor(0x00, 0x66, 0x99), 18).pixmap(18, 18));
    auto* t = new QLabel(title);
    t->setStyleSheet("font-weight: 700; font-size: 14px; color: #1F2937;");
    h->addWidget(i);
    h->addWidget(t, 1);
    v->addLayout(h);
    v->addLayout(content);
    return f;
}

// Stacks a caption, the input and, when given, its error label; the wrapper becomes their parent.
// A hidden error label takes no room, so the field grows only while there is an error to show.
QWidget* tpfField(const QString& label, QWidget* input, QLabel* error = nullptr) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #4B5563; font-size: 12px; font-weight: 600;");
    v->addWidget(l);
    v->addWidget(input);
    if (error) v->addWidget(error);
    return w;
}

QLabel* tpfError(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #DC2626; font-size: 11px;");
    // Hidden explicitly, so that showing the form does not show the label too. It appears when
    // validate makes it visible.
    l->hide();
    return l;
}

QLineEdit* tpfLine(const char* name, const QString& hint) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    return e;
}

QPlainTextEdit* tpfText(const char* name, const QString& hint) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setFixedHeight(56);
    return e;
}

// Turns a typed text into an optional value. It trims first, so a text of spaces gives nullopt and
// " a " gives "a"; an emptied field is then stored as no value rather than as an empty text.
std::optional<std::string> tpfNoneIfEmpty(const QString& s) {
    std::string t = text::trim(s.toStdString());
    if (t.empty()) return std::nullopt;
    return t;
}

QLabel* tpfPill(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    return l;
}

// Colours a pill from a single colour, plain for the text and nearly transparent behind it.
// QColor(0x10, 0xB9, 0x81), for example, gives the text #10b981 and the background
// rgba(16,185,129,30).
void tpfSetPill(QLabel* l, const QString& text, QColor c) {
    l->setText(text);
    l->setStyleSheet(QString("QLabel { color: %1; background: rgba(%2,%3,%4,30); border-radius: 8px; padding: 2px 8px; font-weight: 600; }")
                         .arg(c.name())
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
}

}  // namespace

// Builds the list of kinds to offer: the defaults first, then the configured ones, then courant,
// each added only if not there yet, so the order is stable. A null pointer or a JSON null means
// nothing is configured and leaves the defaults plus courant. A value of another shape than a list
// throws, which the loading job reports as its error.
std::vector<std::string> typesOrganismeDepuisParametres(const Json* typesParametres, const std::string& courant) {
    std::vector<std::string> kinds = typesOrganismeParDefaut();
    auto add = [&](std::string k) {
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(std::move(k));
    };
    if (typesParametres && !typesParametres->is_null()) {
        if (!typesParametres->is_array()) throw std::runtime_error("typesOrganismesTiersPayant n'est pas une liste");
        for (const Json& e : *typesParametres) {
            // An entry that is not a text is taken by its JSON form, so the number 42 becomes
            // "42". A null entry goes to normalize as nullopt.
            std::optional<std::string> t;
            if (e.is_string())
                t = e.get<std::string>();
            else if (!e.is_null())
                t = e.dump();
            add(TypeOrganismeHelper::normalize(t));
        }
    }
    // The payer's own kind is added even when the settings no longer list it. Otherwise the form
    // would have no line to select for it. It is added as given, so the caller normalizes it.
    add(courant);
    return kinds;
}

TiersPayantFormScreen::TiersPayantFormScreen(std::optional<TiersPayant> tiersPayant, ClientScreensServices services,
                                             QWidget* parent)
    : QWidget(parent), initial_(std::move(tiersPayant)), services_(services) {
    setObjectName("tiersPayantFormScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#tiersPayantFormScreen { background: #F3F3F3; } QLineEdit, QPlainTextEdit, QComboBox { background: white;"
                  " border: 1px solid #E5E5E5; border-radius: 8px; padding: 6px 8px; }");
    // These members must be set before buildFrame, which gives the combos and switches their first
    // state from them. The kind is normalized here so that it can match an entry of kinds_, whose
    // configured entries are normalized too.
    if (initial_) {
        type_ = TypeOrganismeHelper::normalize(initial_->typeOrganisme);
        niveau_ = initial_->niveauCouverture;
        parClient_ = initial_->couvertureParClient;
        actif_ = initial_->actif;
    }
    // A first list without the settings, so the combo can show the payer's kind while the
    // configured kinds are being read.
    kinds_ = typesOrganismeDepuisParametres(nullptr, type_);
    buildFrame();
    QPointer<TiersPayantFormScreen> self(this);
    // The listener may outlive a closed page, so it holds a guarded pointer and does nothing once
    // the screen is gone.
    refreshWatch_ = services_.refresh().listen([self](const int&) {
        if (self) self->redraw();
    });
    loadTypeOrganismes();
    redraw();
}

TiersPayantFormScreen::~TiersPayantFormScreen() = default;

// Builds the widgets once, side by side, and fills them at the very end. The order matters: a
// change of the rate's text calls redraw, which uses the pills and both save buttons, so the rate
// may be set only after all of these exist.
void TiersPayantFormScreen::buildFrame() {
    const bool mobile = false;  // applyLayout turns the rows as the width changes
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);

    // Header.
    auto* header = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName("backBtn");
    back->setIcon(AppTheme::icon("arrow_back", QColor(0x1F, 0x29, 0x37), 22));
    connect(back, &QToolButton::clicked, this, [this] { facturation::closePage(this); });
    header->addWidget(back);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon(initial_ ? "edit" : "business", QColor(0x00, 0x66, 0x99), 26).pixmap(26, 26));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(initial_ ? "Modifier le tiers payant" : "Nouveau tiers payant");
    title->setObjectName("title");
    title->setStyleSheet("font-size: 20px; font-weight: 700; color: #1F2937;");
    auto* subtitle = new QLabel(initial_ ? tpQ(initial_->code) : QString::fromUtf8("Créer un organisme tiers payant"));
    subtitle->setObjectName("subtitle");
    subtitle->setStyleSheet("color: #6B7280;");
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    saveBtn_ = new QPushButton("Enregistrer");
    saveBtn_->setObjectName("saveBtn");
    saveBtn_->setIcon(AppTheme::icon("check", Qt::white, 18));
    saveBtn_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 8px 16px;"
                            " font-weight: 700; } QPushButton:disabled { background: #9CA3AF; }");
    connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
    header->addWidget(saveBtn_);
    outer->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName("formBody");
    body->setStyleSheet("#formBody { background: transparent; }");
    auto* columns = new QBoxLayout(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, body);
    auto* main = new QVBoxLayout;
    auto* side = new QVBoxLayout;

    // Informations générales.
    nom_ = tpfLine("nomField", "Nom de l'organisme");
    nomError_ = tpfError("nomError");
    code_ = tpfLine("codeField", "Ex: MUT-001");
    // not typed: a payer's code, letters and digits, no number
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9_-]*"), code_));
    typeCombo_ = new QComboBox;
    typeCombo_->setObjectName("typeCombo");
    // The signal activated fires on a choice by the user, not on clear or setCurrentIndex.
    // refreshKinds can therefore refill the combo without overwriting type_.
    connect(typeCombo_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(kinds_.size())) type_ = kinds_[static_cast<std::size_t>(i)];
        redraw();
    });
    description_ = tpfText("descriptionField", "Description (optionnel)");
    auto* gen = new QVBoxLayout;
    gen->addWidget(tpfField("Nom *", nom_, nomError_));
    auto* codeType = new QBoxLayout(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Rows listed in flexible_ are the ones applyLayout turns when the width changes. A new
    // side-by-side row must be added here too, or it stays horizontal on a phone.
    flexible_.push_back(codeType);
    codeType->addWidget(tpfField("Code", code_));
    codeType->addWidget(tpfField("Type d'organisme", typeCombo_));
    gen->addLayout(codeType);
    gen->addWidget(tpfField("Description", description_));
    main->addWidget(tpfSection("business", QString::fromUtf8("Informations générales"), gen));

    // Couverture.
    niveauCombo_ = new QComboBox;
    niveauCombo_->setObjectName("niveauCombo");
    // The lines must follow the values of the enum, starting at 0: below, the level is cast to an
    // index and the chosen index is cast back to a level. A level inserted elsewhere in this list
    // would select the wrong one.
    for (NiveauCouverture n : {NiveauCouverture::global, NiveauCouverture::famille, NiveauCouverture::categorie, NiveauCouverture::article})
        niveauCombo_->addItem(niveauCouvertureLabel(n), static_cast<int>(n));
    niveauCombo_->setCurrentIndex(static_cast<int>(niveau_));
    connect(niveauCombo_, &QComboBox::activated, this, [this](int i) {
        niveau_ = static_cast<NiveauCouverture>(i);
        redraw();
    });
    taux_ = tpfLine("tauxField", "Ex: 80");
    tauxError_ = tpfError("tauxError");
    // Keeps the coverage pill in step with each keystroke. redraw reads this field but never
    // writes to it, so the signal does not call itself again.
    connect(taux_, &QLineEdit::textChanged, this, [this] { redraw(); });
    auto* tauxBox = new QWidget;
    auto* tb = new QHBoxLayout(tauxBox);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(taux_, 1);
    tb->addWidget(new QLabel("%"));
    tauxLabel_ = new QLabel;
    tauxLabel_->setObjectName("tauxLabel");
    tauxLabel_->setStyleSheet("color: #4B5563; font-size: 12px; font-weight: 600;");
    regles_ = new QPushButton;
    regles_->setObjectName("reglesBtn");
    regles_->setIcon(AppTheme::icon("tune", QColor(0x00, 0x66, 0x99), 16));
    connect(regles_, &QPushButton::clicked, this, [this] { ouvrirRegles(); });
    reglesNote_ = new QLabel;
    reglesNote_->setObjectName("reglesNote");
    reglesNote_->setStyleSheet("color: #6B7280; font-size: 11px;");
    auto* cov = new QVBoxLayout;
    cov->addWidget(tpfField("Niveau de couverture", niveauCombo_));
    cov->addWidget(tauxLabel_);
    cov->addWidget(tauxBox);
    cov->addWidget(tauxError_);
    cov->addWidget(regles_);
    cov->addWidget(reglesNote_);
    main->addWidget(tpfSection("health_and_safety", "Couverture", cov));

    // Coordonnées.
    telephone_ = tpfLine("telephoneField", "Ex: 01 23 45 67 89");
    email_ = tpfLine("emailField", "Ex: contact@mutuelle.fr");
    adresse_ = tpfText("adresseField", "Adresse postale");
    auto* coord = new QVBoxLayout;
    auto* te = new QBoxLayout(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    flexible_.push_back(te);
    te->addWidget(tpfField(QString::fromUtf8("Téléphone"), telephone_));
    te->addWidget(tpfField("Email", email_));
    coord->addLayout(te);
    coord->addWidget(tpfField("Adresse", adresse_));
    main->addWidget(tpfSection("contact_phone", QString::fromUtf8("Coordonnées"), coord));

    convention_ = tpfLine("conventionField", QString::fromUtf8("Numéro de convention (optionnel)"));
    auto* conv = new QVBoxLayout;
    conv->addWidget(tpfField(QString::fromUtf8("Numéro de convention"), convention_));
    main->addWidget(tpfSection("description", "Convention", conv));
    main->addStretch();

    // Options and summary.
    parClientSwitch_ = new QCheckBox("Taux personnalisable par client");
    parClientSwitch_->setObjectName("parClientSwitch");
    parClientSwitch_->setToolTip("Chaque client lié peut avoir son propre taux");
    // Set before the signal is connected. A payer with this option on would otherwise trigger
    // redraw here, before the summary pills are created. The same order holds for the next switch.
    parClientSwitch_->setChecked(parClient_);
    connect(parClientSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        parClient_ = on;
        redraw();
    });
    actifSwitch_ = new QCheckBox("Actif");
    actifSwitch_->setObjectName("actifSwitch");
    actifSwitch_->setToolTip(QString::fromUtf8("Les tiers inactifs n'apparaissent pas dans les sélections"));
    actifSwitch_->setChecked(actif_);
    connect(actifSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        actif_ = on;
        redraw();
    });
    auto* opts = new QVBoxLayout;
    opts->addWidget(parClientSwitch_);
    auto* n1 = new QLabel("Chaque client lié peut avoir son propre taux");
    n1->setStyleSheet("color: #6B7280; font-size: 11px;");
    opts->addWidget(n1);
    opts->addWidget(actifSwitch_);
    auto* n2 = new QLabel(QString::fromUtf8("Les tiers inactifs n'apparaissent pas dans les sélections"));
    n2->setStyleSheet("color: #6B7280; font-size: 11px;");
    opts->addWidget(n2);
    side->addWidget(tpfSection("settings", "Options", opts));
    auto* sum = new QVBoxLayout;
    sumType_ = tpfPill("sumType");
    sumNiveau_ = tpfPill("sumNiveau");
    sumCouverture_ = tpfPill("sumCouverture");
    sumStatut_ = tpfPill("sumStatut");
    for (auto [label, pill] : {std::pair{"Type", sumType_}, std::pair{"Niveau", sumNiveau_}, std::pair{"Couverture", sumCouverture_},
                               std::pair{"Statut", sumStatut_}}) {
        auto* r = new QHBoxLayout;
        r->addWidget(new QLabel(label), 1);
        r->addWidget(pill);
        sum->addLayout(r);
    }
    side->addWidget(tpfSection("summarize", QString::fromUtf8("Résumé"), sum));
    side->addStretch();

    // The two columns are turned like the rows, which puts the side panel under the form. The
    // widths 3 and 2 are shares of the space, so 1000 free pixels split into about 600 and 400.
    flexible_.push_back(columns);
    columns->addLayout(main, 3);
    columns->addLayout(side, 2);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // A direct child of the screen and in no layout, so it can float over the form. applyLayout
    // gives it its place and shows it on a phone.
    fabSave_ = new QPushButton("Enregistrer", this);
    fabSave_->setObjectName("fabSave");
    fabSave_->setIcon(AppTheme::icon("check", Qt::white, 18));
    fabSave_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 22px; padding: 11px 18px;"
                            " font-weight: 700; } QPushButton:disabled { background: #9CA3AF; }");
    connect(fabSave_, &QPushButton::clicked, this, [this] { save(); });
    fabSave_->hide();

    if (initial_) {
        nom_->setText(tpQ(initial_->nom));
        code_->setText(tpQ(initial_->code));
        description_->setPlainText(tpQ(initial_->description.value_or("")));
        telephone_->setText(tpQ(initial_->telephone.value_or("")));
        email_->setText(tpQ(initial_->email.value_or("")));
        adresse_->setPlainText(tpQ(initial_->adresse.value_or("")));
        convention_->setText(tpQ(initial_->numeroConvention.value_or("")));
        // The stored rate is a fraction and the field holds a percentage: 0.8 is shown as 80, and
        // save divides by 100 again.
        taux_->setText(QString::number(pourcentageCouverture(initial_->couvertureDefaut)));
    } else {
        // A new payer starts at 80, which is stored as 0.8 if the user leaves it.
        taux_->setText("80");
    }
    refreshKinds();
}

void TiersPayantFormScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyLayout();
}

// On a phone the side panel goes under the form and the save button floats.
void TiersPayantFormScreen::applyLayout() {
    // Exactly one of the two save buttons is visible at a time, and both lead to save.
    const bool mobile = deviceTypeOf(this) == DeviceType::mobile;
    for (QBoxLayout* l : flexible_) l->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    saveBtn_->setVisible(!mobile);
    fabSave_->setVisible(mobile);
    if (mobile) {
        // The size has to be settled before the move, since the position is counted back from the
        // bottom right corner with a margin of 20. On a screen 400 wide, a button of 140 goes to x
        // = 400 - 140 - 20 = 240. It is raised because the scroll area covers the same place.
        fabSave_->adjustSize();
        fabSave_->move(width() - fabSave_->width() - 20, height() - fabSave_->height() - 20);
        fabSave_->raise();
    }
}

// Refills the combo from kinds_ and selects type_ again, as clear drops the selection. A kind
// missing from the list gives index -1, which shows no selection, and type_ itself is left alone.
// The combo opens only once the configured kinds have been read.
void TiersPayantFormScreen::refreshKinds() {
    typeCombo_->clear();
    for (const auto& k : kinds_) typeCombo_->addItem(tpQ(k));
    const auto it = std::find(kinds_.begin(), kinds_.end(), type_);
    typeCombo_->setCurrentIndex(it == kinds_.end() ? -1 : static_cast<int>(it - kinds_.begin()));
    typeCombo_->setEnabled(!kindsLoading_);
}

// Reads the configured kinds from the settings of the "clients" module and swaps them in. The job
// gets its own copy of the current kind and a pointer to the service, so it does not read the
// screen's members while it works.
void TiersPayantFormScreen::loadTypeOrganismes() {
    parametres::ParametresService* params = &services_.parametresService();
    QPointer<TiersPayantFormScreen> self(this);
    const std::string courant = type_;
    kindsLoad_.start(
        [params, self, courant]() -> std::function<void()> {
            // The settings are initialized only if they are not loaded yet. If they are still
            // absent afterwards, value stays empty and the list falls back to the defaults plus
            // the current kind.
            if (!params->parametresModules()) params->initialize();
            const auto modules = params->parametresModules();
            std::optional<Json> value;
            if (modules)
                for (const auto& m : modules->modules)
                    if (m.id == "clients") {
                        // The key is looked up only in an object, as the module's settings may
                        // have another JSON type. The value found is copied out, and the loop
                        // stops at the first "clients" module.
                        if (m.parametresSpecifiques.is_object())
                            if (auto it = m.parametresSpecifiques.find("typesOrganismesTiersPayant");
                                it != m.parametresSpecifiques.end())
                                value = *it;
                        break;
                    }
            auto kinds = typesOrganismeDepuisParametres(value ? &*value : nullptr, courant);
            return [self, kinds = std::move(kinds)]() mutable {
                // The page may have been closed while the settings were read.
                if (!self) return;
                self->kinds_ = std::move(kinds);
                // Both members change before refreshKinds, which reads them to fill the combo and
                // to decide whether it opens.
                self->kindsLoading_ = false;
                self->refreshKinds();
                self->redraw();
            };
        },
        [](const QString& error) {
            // The five kinds stay, the list stays closed.
            std::fprintf(stderr, "❌ TiersPayantFormScreen: types d'organisme: %s\n", error.toUtf8().constData());
        });
}

// Brings everything derived from the form's state up to date; it can be called at any time once
// buildFrame is done, and calling it twice changes nothing more. At the global level the rate is
// the coverage itself. At the other levels it is only the fallback when no rule matches, so the
// caption changes and the button and note about rules appear.
void TiersPayantFormScreen::redraw() {
    const bool global = niveau_ == NiveauCouverture::global;
    tauxLabel_->setText(global ? "Taux de couverture (%)" : QString::fromUtf8("Taux de repli si aucune règle ne correspond (%)"));
    regles_->setVisible(!global);
    reglesNote_->setVisible(!global);
    regles_->setText(initial_ ? QString::fromUtf8("Configurer les règles de couverture")
                              : QString::fromUtf8("Configurer les règles (après enregistrement)"));
    reglesNote_->setText(QString::fromUtf8("Les règles définissent quels ") + tpQ(std::string(enumName(niveau_))) +
                         QString::fromUtf8("s sont couverts et à quel taux."));
    tpfSetPill(sumType_, tpQ(type_), typeOrganismeColor(type_));
    tpfSetPill(sumNiveau_, niveauCouvertureLabel(niveau_), QColor(0x00, 0x66, 0x99));
    // Shows the text as typed, before any check: "80" gives "80%", and an empty field gives a dash
    // before the percent sign.
    tpfSetPill(sumCouverture_, (taux_->text().isEmpty() ? QString::fromUtf8("–") : taux_->text()) + "%", QColor(0x10, 0xB9, 0x81));
    tpfSetPill(sumStatut_, actif_ ? "Actif" : "Inactif", actif_ ? QColor(0x10, 0xB9, 0x81) : QColor(0x9C, 0xA3, 0xAF));
    // Both buttons are closed while a save runs; save also tests saving_ itself.
    saveBtn_->setEnabled(!saving_);
    fabSave_->setEnabled(!saving_);
}

// Checks the name and the rate and shows both errors at once, rather than stopping at the first. A
// name made of spaces counts as empty. The labels are set on each call, so an error from an
// earlier press disappears once its field is right.
bool TiersPayantFormScreen::validate() {
    bool ok = true;
    const bool nomVide = nom_->text().trimmed().isEmpty();
    nomError_->setText("Champ requis");
    nomError_->setVisible(nomVide);
    ok = ok && !nomVide;
    // A rate out of bounds says so; any other refusal gives the kit's
    // reason, whole ("132.000" is ambiguous); an empty rate is no 0 %.
    NumberRule sansBornes = rateRule();
    sansBornes.min.reset();
    sansBornes.max.reset();
    sansBornes.negative = true;
    const TypedNumber lu = readTypedNumber(taux_->text().toStdString(), sansBornes);
    QString err = QString::fromStdString(lu.error);
    if (lu.empty() || lu.error.starts_with("Nombre invalide")) err = "Nombre invalide";
    else if (lu.value && (*lu.value < 0 || *lu.value > 100)) err = "Entre 0 et 100";
    tauxError_->setText(err);
    tauxError_->setVisible(!err.isEmpty());
    return ok && err.isEmpty();
}

// Checks the form, the signed-in user and the right to create or modify, in that order, then
// builds the payer and starts the job that stores it. Nothing is written when one of these checks
// stops it, and a press during a running save is ignored.
void TiersPayantFormScreen::save() {
    if (saving_ || !validate()) return;
    const auto user = services_.userService().currentUser();
    if (!user) return;
    if (!droitTiersPayant(user, initial_ ? "modifier" : "creer")) {
        showMessage(this, refusTiersPayant(), MessageKind::failure);
        return;
    }
    // The field was validated above, so "80" becomes 80 / 100 = 0.8.
    const double fraction = pourcentageSaisiBorne(taux_->text().toStdString()) / 100;
    const std::string nom = text::trim(nom_->text().toStdString());
    const std::string code = text::trim(code_->text().toStdString());
    TiersPayant t;
    if (initial_) {
        // Starts from the copy that was opened, so what the form does not show is carried over
        // unchanged.
        t = initial_->copyWith({.actif = actif_,
                                .code = code,
                                .nom = nom,
                                .couvertureDefaut = fraction,
                                .typeOrganisme = type_,
                                .niveauCouverture = niveau_,
                                .couvertureParClient = parClient_,
                                .updatedAt = MongoSyncService::now(),
                                .updatedBy = user->id,
                                .updatedByName = user->fullName()});
    } else {
        t = TiersPayant::nouveau({.nom = nom,
                                  .code = code,
                                  .typeOrganisme = type_,
                                  .niveauCouverture = niveau_,
                                  .couvertureDefaut = fraction,
                                  .couvertureParClient = parClient_,
                                  .createdBy = user->id,
                                  .createdByName = user->fullName()});
        // The active switch is not among the values passed to nouveau, so it is applied
        // afterwards.
        t.actif = actif_;
        // The id made at the first press is kept for the next ones. A press after a failure then
        // names the same payer in the creation below; with a fresh id each time, it would be a
        // different creation and could store the payer twice.
        if (nouvelId_) t.id = *nouvelId_;
        nouvelId_ = t.id;
    }
    // An emptied text clears the stored one.
    t.description = tpfNoneIfEmpty(description_->toPlainText());
    t.telephone = tpfNoneIfEmpty(telephone_->text());
    t.email = tpfNoneIfEmpty(email_->text());
    t.adresse = tpfNoneIfEmpty(adresse_->toPlainText());
    t.numeroConvention = tpfNoneIfEmpty(convention_->text());

    // Set before the job starts, so that the buttons are closed while it runs. Each way the job
    // can end clears it again.
    saving_ = true;
    redraw();
    IsarDatabaseService* db = &services_.db();
    const bool edit = initial_.has_value();
    // Only what the form changed from the copy it opened is written.
    const Json base = edit ? initial_->toJson() : Json();
    // The job shares these two objects instead of reaching them through the screen, so they stay
    // alive if the page is closed before it ends.
    auto session = patchSession_;
    auto creation = creation_;
    QPointer<TiersPayantFormScreen> self(this);
    store_.start(
        [db, t, edit, base, session, creation, self]() mutable -> std::function<void()> {
            if (edit) {
                const auto ecrits =
                    session->appliquer(*db, {session->vers(patch_collections::kTiersPayants, t.id, base, t.toJson())});
                // When the write hands back a record, that record replaces the typed one, so
                // listeners of saved receive what was stored. Otherwise the payer as typed is
                // passed on.
                if (!ecrits.empty() && ecrits[0].is_object()) t = TiersPayant::fromJson(ecrits[0]);
            } else {
                try {
                    creation->executer({t.id}, [&] { t = creerTiersPayant(*db, t); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Stored with the first press's values: the form stays
                    // with what was typed, now editing the stored payer, and
                    // says the correction was not applied.
                    std::optional<TiersPayant> stocke;
                    // If the stored payer cannot be read from the first result, the exception goes
                    // on and ends in the plain failure path, with the form still in creation mode.
                    try {
                        stocke = TiersPayant::fromJson(e.firstResult());
                    } catch (const std::exception&) {
                        throw e;
                    }
                    return [self, stocke = *stocke, raison = QString::fromUtf8(e.what())] {
                        if (!self) return;
                        // From here the form is in editing mode with the stored payer as its base.
                        // The next press compares the typed values with that copy and writes the
                        // correction as a change. The kept id is dropped, as no creation is
                        // pending, and a new patch session starts because the base is new.
                        self->initial_ = stocke;
                        self->nouvelId_.reset();
                        self->patchSession_ = std::make_shared<RecordPatchSession>();
                        self->saving_ = false;
                        self->redraw();
                        showMessage(self, "Erreur: " + raison, MessageKind::failure);
                    };
                }
            }
            return [self, t] {
                if (!self) return;
                self->saving_ = false;
                // Announced before the page closes, so that listeners are told while the screen is
                // still there.
                emit self->saved(t);
                facturation::closePage(self);
            };
        },
        [self](const QString& error) {
            // The form stays open with what was typed, and the buttons open again. For a new payer
            // nouvelId_ is kept too, so the next press repeats the same creation.
            if (!self) return;
            self->saving_ = false;
            self->redraw();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Opens the page of coverage rules for the payer as it was opened or stored, not for unsaved
// changes in the form. A new payer has no stored record yet, so the user is asked to save first.
// After a creation that turned out to be stored already, initial_ is set and the page opens.
void TiersPayantFormScreen::ouvrirRegles() {
    if (!initial_) {
        showMessage(this, QString::fromUtf8("Enregistrez d'abord le tiers payant pour configurer les règles."), MessageKind::info,
                    std::chrono::seconds(4));
        return;
    }
    facturation::openPage(this, new CouvertureReglesScreen(*initial_, services_));
}

}  // namespace tavrin::clients
