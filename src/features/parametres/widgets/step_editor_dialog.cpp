/*
 * Builds the dialog that creates or changes one order step, along with the header, pickers, chips
 * and frame it is made of. The pickers and chips keep no decision of their own: a click is
 * reported to the dialog, which changes its own members and then calls redraw to push the new
 * state back into the widgets. The frame calls onPrimary when the main button is clicked, and the
 * step editor then assembles a StepCommande, stores it as the result and accepts. Cancelling
 * rejects the dialog without producing a result.
 */
#include "features/parametres/widgets/step_editor_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/parametres/widgets/parametres_palette.h"

namespace tavrin::parametres {

namespace {

// The position in this table matters: StepIconPicker creates its cells in this order and later
// matches cell i with entry i. The name is what a step stores, while the tooltip is only
// displayed.
constexpr StepIconChoice kStepIcons[] = {
    {"edit_note", "Brouillon"},         {"check_circle", "Validé"},        {"inventory_2", "Inventaire"},
    {"done_all", "Terminé"},            {"local_shipping", "Livraison"},   {"receipt_long", "Facture"},
    {"restaurant", "Restaurant"},       {"room_service", "Room service"},  {"payment", "Paiement"},
    {"point_of_sale", "Caisse"},        {"schedule", "Planifié"},          {"star", "Étoile"},
    {"shopping_bag", "Sac"},            {"delivery_dining", "Livraison rapide"}, {"thumb_up", "Approuvé"},
    {"verified", "Vérifié"},            {"hourglass", "En attente"},       {"build", "En préparation"},
    {"flag", "Marqué"},                 {"bolt", "Urgent"},                {"notifications", "Notification"},
    {"circle", "Cercle"},               {"handshake", "Accord"},           {"priority_high", "Priorité"},
    {"cancel", "Annulé"},
};

// StepColorPicker depends on this order in the same way, matching swatch i with colour i.
constexpr const char* kStepColors[] = {"#9E9E9E", "#F44336", "#FF9800", "#FFC107", "#4CAF50", "#27AE60", "#2196F3",
                                       "#3498DB", "#9C27B0", "#E91E63", "#00BCD4", "#009688", "#795548", "#607D8B"};

QString stepGlyph(const std::string& icone) {
    return AppTheme::iconText(StepCommande::iconDataFromName(icone));
}

// One round swatch; the chosen one carries a tick and a glow.
class StepSwatch : public QAbstractButton {
public:
    StepSwatch(const QString& couleur, QWidget* parent) : QAbstractButton(parent), couleur_(couleur) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        // A click must not change the look by itself. The mark moves only through setMarked, once
        // the owner has taken the new colour.
        setCheckable(false);
    }
    void setMarked(bool m) {
        marked_ = m;
        // The property lets code outside this file read the mark, since it cannot name this
        // file-local class.
        setProperty("marked", m);
        update();
    }
    bool marked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = parametresStoredColor(couleur_.toStdString());
        if (marked_) {
            QColor glow = c;
            // An alpha of 90 out of 255 is about 35 % opacity, so the glow is a paler ring of the
            // same colour around the disc.
            glow.setAlpha(90);
            p.setBrush(glow);
            p.setPen(Qt::NoPen);
            p.drawEllipse(rect());
        }
        p.setBrush(c);
        p.setPen(marked_ ? QPen(Qt::white, 2) : Qt::NoPen);
        // The inset of 4 px on each side makes a 26 px disc in the 34 px button and leaves the
        // room in which the glow shows.
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
        if (marked_) {
            p.setPen(Qt::white);
            p.setFont(AppTheme::iconFont(16));
            p.drawText(rect(), Qt::AlignCenter, AppTheme::iconText("check"));
        }
    }

private:
    QString couleur_;
    bool marked_ = false;
};

}  // namespace

// For example, "Prêt à servir" at 1700000000000 gives "pr_t___servir_1700000000000": ê, à and the
// two spaces each become one underscore. An empty name gives just "_" and the time. Two names that
// differ only in replaced characters are told apart by the time alone.
std::string parametresEntryId(const QString& name, std::int64_t epochMs) {
    const QString lower = name.toLower();
    std::string id;
    // The extra 16 characters hold the separator and a 13-digit millisecond time without another
    // allocation.
    id.reserve(static_cast<std::size_t>(lower.size()) + 16);
    // The loop goes by UTF-16 unit, so a character outside the basic plane, such as an emoji,
    // gives two underscores.
    for (const QChar unit : lower) {
        const char16_t c = unit.unicode();
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        id.push_back(keep ? static_cast<char>(c) : '_');
    }
    id += '_';
    id += std::to_string(epochMs);
    return id;
}

// The span points at a table with static storage, so callers may keep it for as long as the
// program runs.
std::span<const StepIconChoice> stepIconChoices() { return kStepIcons; }
std::span<const char* const> stepColorPalette() { return kStepColors; }

// --- header ------------------------------------------------------------------------------

StepDialogHeader::StepDialogHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 12);
    icon_ = new QLabel;
    icon_->setObjectName("headerIcon");
    icon_->setFixedSize(40, 40);
    icon_->setAlignment(Qt::AlignCenter);
    parametresIconFont(icon_, 24);
    title_ = new QLabel;
    title_->setObjectName("headerTitle");
    title_->setFont(AppTheme::textFont(17, QFont::Bold));
    row->addWidget(icon_);
    row->addWidget(title_, 1);
}

// The stylesheet has the colour written into it, so it is rebuilt on each call; changing the glyph
// alone would leave the previous colour.
void StepDialogHeader::set(const QString& title, const std::string& icone, const std::string& couleur) {
    title_->setText(title);
    const QColor c = parametresStoredColor(couleur);
    icon_->setText(stepGlyph(icone));
    parametresIconFont(icon_, 24, 
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; }").arg(c.name(), parametresRgba(c, 38)));
}

QString StepDialogHeader::title() const { return title_->text(); }
QString StepDialogHeader::iconGlyph() const { return icon_->text(); }

// --- colour palette ----------------------------------------------------------------------

StepColorPicker::StepColorPicker(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int i = 0;
    for (const char* couleur : kStepColors) {
        auto* swatch = new StepSwatch(QString::fromLatin1(couleur), this);
        swatch->setObjectName(QStringLiteral("swatch_%1").arg(QString::fromLatin1(couleur)));
        // Capturing the bare pointer is enough, because it points to a string literal that
        // outlives the picker. The signal only reports the choice; the mark changes when the owner
        // calls setCurrent.
        connect(swatch, &QAbstractButton::clicked, this, [this, couleur] { emit picked(QString::fromLatin1(couleur)); });
        // Ten swatches fill a row, so the 14 colours take two rows; index 12 lands in row 1,
        // column 2.
        grid->addWidget(swatch, i / 10, i % 10);
        swatches_.push_back(swatch);
        ++i;
    }
}

// Ignores letter case, so a stored "#2196f3" still marks the swatch "#2196F3". A colour that is
// not in the palette leaves every swatch unmarked.
void StepColorPicker::setCurrent(const std::string& couleur) {
    for (std::size_t i = 0; i < swatches_.size(); ++i)
        static_cast<StepSwatch*>(swatches_[i])->setMarked(QString::fromLatin1(kStepColors[i]).compare(
                                                              QString::fromStdString(couleur), Qt::CaseInsensitive) == 0);
}

// --- icon picker -------------------------------------------------------------------------

StepIconPicker::StepIconPicker(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(110);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    int i = 0;
    for (const auto& choice : kStepIcons) {
        auto* cell = new QToolButton;
        // A string_view promises no terminating null, so the length is passed along with the
        // pointer.
        const QString name = QString::fromLatin1(choice.name.data(), static_cast<int>(choice.name.size()));
        cell->setObjectName("icon_" + name);
        cell->setToolTip(QString::fromUtf8(choice.tooltip));
        cell->setText(AppTheme::iconText(StepCommande::iconDataFromName(choice.name)));
        parametresIconFont(cell, 20);
        cell->setFixedSize(40, 40);
        cell->setCursor(Qt::PointingHandCursor);
        // The name is captured by value because the loop variable is gone by the time of a click.
        // It is the icon's name that is emitted, not its glyph.
        connect(cell, &QToolButton::clicked, this, [this, name] { emit picked(name); });
        // With eight cells per row the 25 icons take four rows; the last, index 24, is alone in
        // row 3.
        grid->addWidget(cell, i / 8, i % 8);
        cells_.push_back(cell);
        ++i;
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

// Needs the colour as well as the icon, because the current cell is drawn in the step's colour; a
// change of either calls for a new pass. Names must match exactly, and an unknown name highlights
// no cell.
void StepIconPicker::setCurrent(const std::string& icone, const std::string& couleur) {
    const QColor c = parametresStoredColor(couleur);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const bool current = kStepIcons[i].name == icone;
        cells_[i]->setProperty("current", current);
        parametresIconFont(cells_[i], 20, current ? QStringLiteral("QToolButton { color: %1; background: %2; border: 1.5px solid %1; "
                                                          "border-radius: 8px; }")
                                               .arg(c.name(), parametresRgba(c, 38))
                                         : QStringLiteral("QToolButton { color: %1; background: transparent; border: 1px "
                                                          "solid transparent; border-radius: 8px; }")
                                               .arg(QColor::fromRgb(palette::grey).name()));
    }
}

// --- option chip -------------------------------------------------------------------------

StepPermChip::StepPermChip(const QString& label, std::string_view glyph, QWidget* parent)
    : QAbstractButton(parent), label_(label), glyph_(AppTheme::iconText(glyph)) {
    setCursor(Qt::PointingHandCursor);
    // Expanding horizontally lets chips placed side by side share the width of the dialog.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent draws label_ and not this text, which gives the button a name for Qt's
    // accessibility support.
    setText(label);
}

// Emits no signal, so the dialog can call it from redraw without setting off another change.
void StepPermChip::setValue(bool on) {
    on_ = on;
    update();
}

// The 80 px cover what paintEvent takes beside the label: 12 + 28 on the left and 26 + 12 on the
// right make 78, with 2 to spare.
QSize StepPermChip::sizeHint() const {
    return {QFontMetrics(AppTheme::textFont(13)).horizontalAdvance(label_) + 80, 40};
}

void StepPermChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = on_ ? QColor::fromRgb(AppTheme::primary) : QColor::fromRgb(palette::grey);
    QPainterPath path;
    // The 1 px inset keeps the border inside the widget: a pen of 1.5 px reaches 0.75 px beyond
    // the path and would be cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    QColor tint = accent;
    tint.setAlpha(28);
    // An opaque base comes first, since the tint laid over it when the chip is on has an alpha of
    // only 28 out of 255.
    p.fillPath(path, on_ ? QColor::fromRgb(AppTheme::surface) : QColor::fromRgb(AppTheme::pageBackground));
    if (on_) p.fillPath(path, tint);
    p.setPen(QPen(on_ ? accent : QColor::fromRgb(AppTheme::fieldBorder), on_ ? 1.5 : 1));
    p.drawPath(path);
    const QRect inner = rect().adjusted(12, 0, -12, 0);
    p.setPen(accent);
    p.setFont(AppTheme::iconFont(18));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, glyph_);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
               AppTheme::iconText(on_ ? "check_circle" : "radio_button_unchecked"));
    p.setFont(AppTheme::textFont(13, on_ ? QFont::DemiBold : QFont::Normal));
    p.setPen(on_ ? accent : QColor::fromRgb(AppTheme::onSurface));
    // The label runs between the two glyphs, from 40 px after the left edge to 38 px before the
    // right one.
    p.drawText(inner.adjusted(28, 0, -26, 0), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// --- dialog frame ------------------------------------------------------------------------

StepDialogFrame::StepDialogFrame(int width, double maxHeightShare, const QString& primaryLabel, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setFixedWidth(width);
    // The screen of the parent is preferred, so the height limit fits the monitor the user is
    // working on. With a share of 0.85 and 1000 px available, the dialog can grow to 850 px;
    // without a screen no limit is set.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) setMaximumHeight(static_cast<int>(screen->availableGeometry().height() * maxHeightShare));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new StepDialogHeader;
    outer->addWidget(header_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(20, 4, 20, 12);
    content_->setSpacing(8);
    scroll->setWidget(body);
    // The stretch gives spare height to the scroll area, so the header and footer stay in view
    // while a long content scrolls.
    outer->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 10, 20, 16);
    footer->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* primary = new QPushButton(primaryLabel);
    primary->setObjectName("primaryButton");
    // As the default button it also answers the Enter key, for instance from the name field.
    primary->setDefault(true);
    // onPrimary is pure virtual here. The lambda calls it at the time of the click, when the
    // derived dialog is fully built and its override is in place.
    connect(primary, &QPushButton::clicked, this, [this] { onPrimary(); });
    footer->addWidget(cancel);
    footer->addWidget(primary);
    outer->addLayout(footer);
}

QLabel* StepDialogFrame::sectionLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(AppTheme::textFont(13, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1; margin-top: 6px;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    return label;
}

// The pickers' handlers keep references to couleur and icone, so both strings must live as long as
// the dialog; StepEditorDialog passes its own members. changed is copied into each handler and is
// not called here, so it may use widgets that the caller creates afterwards. Edits to the name do
// not run it: the caller reads the returned field when it needs the text.
QLineEdit* StepDialogFrame::addNameAndLook(const QString& name, const QString& caption, const char* objectName,
                                           StepColorPicker*& colors, StepIconPicker*& icons, std::string& couleur,
                                           std::string& icone, std::function<void()> changed) {
    auto* nom = new QLineEdit(name);
    nom->setObjectName(objectName);
    nom->setPlaceholderText(caption);
    content()->addWidget(sectionLabel(caption));
    content()->addWidget(nom);
    content()->addWidget(sectionLabel("Couleur"));
    colors = new StepColorPicker;
    content()->addWidget(colors);
    connect(colors, &StepColorPicker::picked, this, [&couleur, changed](const QString& c) {
        couleur = c.toStdString();
        changed();
    });
    content()->addWidget(sectionLabel("Icône"));
    icons = new StepIconPicker;
    content()->addWidget(icons);
    connect(icons, &StepIconPicker::picked, this, [&icone, changed](const QString& i) {
        icone = i.toStdString();
        changed();
    });
    return nom;
}

// Uses the clock given to setClock, or the system time when none was set. It is read at each call,
// so setClock may follow construction.
std::int64_t StepDialogFrame::nowMs() const {
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

// --- step editor -------------------------------------------------------------------------

StepEditorDialog::StepEditorDialog(const StepCommande* step, std::vector<ZoneImpression> zones, std::size_t stepCount,
                                   QWidget* parent)
    : StepDialogFrame(500, 0.85, step ? "Enregistrer" : "Ajouter", parent), zones_(std::move(zones)),
      stepCount_(stepCount) {
    // The step is copied, so the caller's pointer is not needed once the constructor is done.
    // Whether edited_ holds a value is also what later tells a change from a creation.
    if (step) edited_ = *step;
    couleur_ = step ? step->couleur : "#2196F3";
    icone_ = step ? step->icone : "circle";
    peutImprimer_ = step && step->peutImprimer;
    peutEncaisser_ = step && step->peutEncaisser;
    auto_ = step && step->impressionAuChangement;
    // Drops repeated zone identifiers and keeps their order: a, b, a becomes a, b. The checkbox
    // handler erases a single entry, so a repeated one would leave the zone targeted after it was
    // unticked. Identifiers without a matching zone stay in the list and are saved again.
    if (step)
        for (const auto& id : step->zonesImpressionIds)
            if (std::find(targeted_.begin(), targeted_.end(), id) == targeted_.end()) targeted_.push_back(id);

    // couleur_ and icone_ already hold their starting values here, and redraw is only called on a
    // pick, after the chips and zone boxes exist.
    nom_ = addNameAndLook(step ? QString::fromStdString(step->libelle) : QString(), "Nom du step", "nomStep", colors_,
                          icons_, couleur_, icone_, [this] { redraw(); });
    content()->addWidget(sectionLabel("Actions autorisées"));
    auto* perms = new QHBoxLayout;
    imprimer_ = new StepPermChip("Imprimer bon", "print");
    imprimer_->setObjectName("chip_peutImprimer");
    encaisser_ = new StepPermChip("Encaisser", "point_of_sale");
    encaisser_->setObjectName("chip_peutEncaisser");
    perms->addWidget(imprimer_);
    perms->addWidget(encaisser_);
    content()->addLayout(perms);
    content()->addWidget(sectionLabel("Impression automatique à l'entrée"));
    autoChip_ = new StepPermChip("Imprimer automatiquement à l'entrée dans ce step", "print");
    autoChip_->setObjectName("chip_impressionAuChangement");
    content()->addWidget(autoChip_);
    // Chips do not toggle themselves. Each of these three handlers flips the member, and redraw
    // then shows it, so the member stays the one source of the value.
    connect(imprimer_, &QAbstractButton::clicked, this, [this] {
        peutImprimer_ = !peutImprimer_;
        redraw();
    });
    connect(encaisser_, &QAbstractButton::clicked, this, [this] {
        peutEncaisser_ = !peutEncaisser_;
        redraw();
    });
    connect(autoChip_, &QAbstractButton::clicked, this, [this] {
        auto_ = !auto_;
        redraw();
    });

    zonesBlock_ = new QWidget;
    zonesBlock_->setObjectName("zonesBlock");
    auto* zl = new QVBoxLayout(zonesBlock_);
    zl->setContentsMargins(0, 0, 0, 0);
    zl->addWidget(sectionLabel("Zones ciblées (vide = toutes)"));
    for (const auto& zone : zones_) {
        auto* box = new QCheckBox(QString::fromStdString(zone.nom));
        box->setObjectName(QString::fromStdString("zone_" + zone.id));
        zl->addWidget(box);
        zoneBoxes_.emplace_back(box, zone.id);
        // The identifier is copied into the handler, which finds its entry by value because
        // positions in targeted_ shift as zones are added and removed.
        connect(box, &QCheckBox::toggled, this, [this, id = zone.id](bool on) {
            const auto it = std::find(targeted_.begin(), targeted_.end(), id);
            if (on && it == targeted_.end()) targeted_.push_back(id);
            if (!on && it != targeted_.end()) targeted_.erase(it);
        });
    }
    content()->addWidget(zonesBlock_);
    content()->addStretch();
    // Has to come last, since redraw reaches every widget created above.
    redraw();
}

// Copies the dialog's whole state into its widgets, except for the name, which lives only in its
// field and would otherwise lose what the user typed.
void StepEditorDialog::redraw() {
    header()->set(edited_ ? "Modifier le step" : "Nouveau step", icone_, couleur_);
    colors_->setCurrent(couleur_);
    icons_->setCurrent(icone_, couleur_);
    imprimer_->setValue(peutImprimer_);
    encaisser_->setValue(peutEncaisser_);
    autoChip_->setValue(auto_);
    // Hiding the block does not clear targeted_: switching automatic printing off and on again
    // brings back the same zones, and they are stored even while it is off.
    zonesBlock_->setVisible(auto_ && !zones_.empty());
    for (auto& [box, id] : zoneBoxes_) {
        // Without the blocker, setChecked would emit toggled and run the handler that edits
        // targeted_; showing the state must not write to it.
        const QSignalBlocker block(box);
        box->setChecked(std::find(targeted_.begin(), targeted_.end(), id) != targeted_.end());
    }
}

void StepEditorDialog::onPrimary() {
    const QString name = nom_->text().trimmed();
    if (name.isEmpty()) return;  // refused silently; the dialog stays open
    StepCommande s;
    // An existing step keeps its identifier even when it is renamed, so references to it still
    // hold. Only a new step gets one made from its name and the clock.
    s.id = edited_ ? edited_->id : parametresEntryId(name, nowMs());
    s.libelle = name.toStdString();
    s.couleur = couleur_;
    s.icone = icone_;
    s.peutImprimer = peutImprimer_;
    s.peutEncaisser = peutEncaisser_;
    s.impressionAuChangement = auto_;
    s.zonesImpressionIds = targeted_;
    // The dialog has no control for the workflows, order, active flag and built-in flag, so an
    // edited step carries them over; otherwise saving would reset them.
    s.zoneWorkflows = edited_ ? edited_->zoneWorkflows : std::vector<ZoneWorkflowConfig>{};
    // A new step goes by the count it was given: with 4 steps in the list its order is 4.
    s.ordre = edited_ ? edited_->ordre : static_cast<std::int64_t>(stepCount_);
    s.actif = edited_ ? edited_->actif : true;
    s.estBuiltin = edited_ && edited_->estBuiltin;
    // Stored before accept(), so a slot connected to the accepted signal already finds the result.
    result_ = std::move(s);
    accept();
}

}  // namespace tavrin::parametres
