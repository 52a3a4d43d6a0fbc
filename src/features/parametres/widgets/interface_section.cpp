/*
 * Builds the interface settings page, with clickable tiles that paint a miniature of a home
 * layout. The section copies the stored values into its own fields; a tile, the theme list or a
 * switch changes a field, calls redraw and then sauvegarder, which writes for administrators and
 * returns early for others. A tile does not select itself: it reports its key, and redraw marks
 * the tile whose key equals layoutAccueil_. The visibility card keeps no local copy: its switches
 * send the change to the service in the background and are then reset from what the service
 * reports.
 */
#include "features/parametres/widgets/interface_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/models/home_categories.h"
#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
// key is the value saved as layoutAccueil and also picks the miniature; title and description are
// display text.
struct InterfaceLayoutChoice {
    const char* key;
    const char* title;
    const char* description;
};
// The order here is the order of the tiles on the page. Changing a key would leave settings saved
// under the old one without a selected tile, since redraw compares the strings exactly.
constexpr InterfaceLayoutChoice kInterfaceLayouts[] = {
    {"classique", "Classique", "Métriques + grille de modules"},
    {"dashboard", "Tableau de bord", "KPIs + accès rapide en vedette"},
    {"compact", "Compact", "Accès rapide + listes horizontales"},
};

// The fixed miniature of a layout: white blocks on a light grey ground.
void interfacePaintPreview(QPainter& p, const QRectF& box, const QString& key) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(AppTheme::pageBackground));
    p.drawRoundedRect(box, 8, 8);
    const QColor block = QColor::fromRgb(AppTheme::surface);
    QColor accent = QColor::fromRgb(AppTheme::primary);
    accent.setAlpha(90);
    // Draws one line of blocks that share the width in proportion to their weights, with 4 between
    // blocks and 8 at either side. In a box 224 wide, {2, 1, 1} leaves 224 - 16 - 8 = 200, so the
    // blocks are 100, 50 and 50 wide. weights must not be empty and must have a sum above zero,
    // because the sum is a divisor. The default tinted of -1 matches no index and leaves the whole
    // line untinted.
    auto row = [&](qreal top, qreal h, const std::vector<qreal>& weights, int tinted = -1) {
        qreal total = 0;
        for (qreal w : weights) total += w;
        const qreal gap = 4, inner = box.width() - 16 - gap * (weights.size() - 1);
        qreal x = box.left() + 8;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const qreal w = inner * weights[i] / total;
            p.setBrush(static_cast<int>(i) == tinted ? accent : block);
            p.drawRoundedRect(QRectF(x, top, w, h), 3, 3);
            x += w + gap;
        }
    };
    // The vertical offsets below are fixed for a box 80 high. The last "classique" line ends at t
    // + 46 + 18, which is 72 from the top of the box and leaves the same margin of 8 as above.
    const qreal t = box.top() + 8;
    if (key == "classique") {
        row(t, 18, {1, 1, 1});
        row(t + 24, 18, {1, 1, 1, 1, 1});
        row(t + 46, 18, {1, 1, 1, 1, 1});
    } else if (key == "dashboard") {
        row(t, 16, {1, 1, 1, 1});
        row(t + 22, 22, {2, 1, 1}, 0);
        row(t + 50, 14, {1});
    } else {
        // Also the fallback for a key that matches neither name above.
        row(t, 12, {1, 1, 1, 1, 1});
        // Three groups, 18 apart, each a thin heading bar over a line of blocks. The last one
        // starts its blocks at t + 58 and ends at t + 67, or 75 from the top, still inside the 80.
        for (int g = 0; g < 3; ++g) {
            p.setBrush(QColor::fromRgb(AppTheme::hint));
            p.drawRoundedRect(QRectF(box.left() + 8, t + 17 + g * 18, 30, 3), 1.5, 1.5);
            row(t + 22 + g * 18, 9, {1, 1, 1, 1});
        }
    }
}
}  // namespace

InterfaceLayoutTile::InterfaceLayoutTile(const QString& key, const QString& title, const QString& description,
                                         std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent), key_(key), onTap_(std::move(onTap)) {
    setObjectName("layoutTile_" + key);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(150);
    auto* layout = new QVBoxLayout(this);
    // The top margin of 100 keeps the labels clear of the miniature, which paintEvent draws from
    // 11 to 91. Changing the height of one means changing the other.
    layout->setContentsMargins(12, 100, 12, 10);
    layout->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setFont(AppTheme::textFont(14, QFont::Bold));
    auto* d = new QLabel(description, this);
    d->setFont(AppTheme::textFont(11));
    d->setWordWrap(true);
    d->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    layout->addWidget(title_);
    layout->addWidget(d);
}

void InterfaceLayoutTile::setSelected(bool selected) {
    selected_ = selected;
    // The old mark is removed before a new one is added, because redraw calls this repeatedly and
    // the marks would otherwise pile up in the title.
    title_->setText(title_->text().remove(QStringLiteral(" ✓")) + (selected ? QStringLiteral(" ✓") : QString()));
    title_->setStyleSheet(selected ? QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::primary).name())
                                   : QString());
    update();
}

void InterfaceLayoutTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the border: a pen 2 wide is centred on the outline and
    // reaches 1 beyond it, just to the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor bg = QColor::fromRgb(AppTheme::surface);
    QColor border = QColor::fromRgb(AppTheme::fieldBorder);
    qreal width = 1;
    // Selection comes before hover, so a selected tile looks the same with or without the pointer
    // over it.
    if (selected_) {
        bg = QColor::fromRgb(AppTheme::primary);
        bg.setAlpha(18);
        border = QColor::fromRgb(AppTheme::primary);
        width = 2;
    } else if (hovered_) {
        border = QColor::fromRgb(AppTheme::primary).lighter(170);
    }
    p.setPen(QPen(border, width));
    p.setBrush(bg);
    p.drawRoundedRect(box, 12, 12);
    // The miniature follows the tile's width but keeps a fixed height of 80, which the offsets in
    // interfacePaintPreview rely on.
    interfacePaintPreview(p, QRectF(box.left() + 10, box.top() + 10, box.width() - 20, 80), key_);
}

// Acts on release and only inside the tile, so dragging the pointer off before letting go cancels
// the click. The tile's own look changes later, when its owner calls setSelected.
void InterfaceLayoutTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_(key_);
}

// The flag alone changes nothing on screen; paintEvent reads it, hence the update call here and in
// leaveEvent.
void InterfaceLayoutTile::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void InterfaceLayoutTile::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

InterfaceSection::InterfaceSection(ParametresService& service, bool admin, QWidget* parent)
    : ParametresSection(parent), service_(service), admin_(admin) {
    const auto g = service_.parametresGeneraux();
    // With no stored settings, a default InterfaceUtilisateur supplies the values. The section's
    // fields are overwritten either way, so the initial values in the class declaration do not
    // reach the widgets.
    const InterfaceUtilisateur ui = g ? g->interfaceUI : InterfaceUtilisateur{};
    themeSelected_ = QString::fromStdString(ui.themeEcranAccueil);
    choixPrestataires_ = ui.choixPrestatairesVentes;
    affichageDecimales_ = ui.affichageDecimales;
    affichageMarges_ = ui.affichageMarges;
    multiDevises_ = ui.multiDevises;
    layoutAccueil_ = QString::fromStdString(ui.layoutAccueil);

    column()->addWidget(
        new SectionHeader("Interface Utilisateur", "Personnalisation de l'affichage et du comportement"));

    auto* layoutCard = addCard("Mise en page de l'accueil", "dashboard_customize", "layoutCard");
    auto* hint = new QLabel("Choisissez le style d'affichage de votre écran principal");
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    layoutCard->addWidget(hint);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    for (const auto& l : kInterfaceLayouts) {
        // Layout, redraw, save: redraw moves the mark from the old tile to the new one by
        // comparing every tile's key. Clicking the tile that is already selected saves again.
        auto* tile = new InterfaceLayoutTile(l.key, l.title, l.description, [this](const QString& key) {
            layoutAccueil_ = key;
            redraw();
            sauvegarder();
        });
        tiles_.push_back(tile);
        tiles->addWidget(tile, 1);
    }
    layoutCard->addLayout(tiles);

    auto* affichage = addCard("Affichage", "visibility", "affichageCard");
    theme_ = new ParamDropdown({.label = "Thème écran d'accueil",
                                .value = themeSelected_,
                                .choices = {"Clair", "Sombre", "Auto"},
                                .onChanged = [this](const QString& v) {
                                    themeSelected_ = v;
                                    redraw();
                                    sauvegarder();
                                }});
    affichage->addWidget(theme_);
    decimales_ = new ParamTextInput({.label = "Nombre de décimales",
                                     .value = QString::number(affichageDecimales_),
                                     .onChanged =
                                         [this](const QString& t) {
                                             // Text that does not parse as an integer leaves the
                                             // last good number in place, and that number is what
                                             // the commit saves. After "3" and then "3x", if the
                                             // latter is rejected, 3 is saved.
                                             if (auto n = parseSettingsInteger(t)) affichageDecimales_ = *n;
                                         },
                                     .onCommit = [this] { sauvegarder(); },
                                     .keyboard = ParamTextInput::Keyboard::number});
    decimales_->setObjectName("affichageDecimales");
    affichage->addWidget(decimales_);

    auto* options = addCard("Options", "tune", "optionsCard");
    // The pointer to member lets one callback serve three fields of this class. It is captured by
    // value because the switch outlives this constructor call, while the outer lambda may use
    // references since it is used only here.
    auto makeSwitch = [&](const QString& label, bool value, bool InterfaceSection::*field) {
        auto* s = new ParamSwitch({.label = label, .value = value, .onChanged = [this, field](bool v) {
                                       this->*field = v;
                                       redraw();
                                       sauvegarder();
                                   }});
        options->addWidget(s);
        return s;
    };
    prestataires_ = makeSwitch("Choix prestataires sur ventes", choixPrestataires_, &InterfaceSection::choixPrestataires_);
    addDivider(options);
    marges_ = makeSwitch("Affichage marges", affichageMarges_, &InterfaceSection::affichageMarges_);
    addDivider(options);
    devises_ = makeSwitch("Multi-devises", multiDevises_, &InterfaceSection::multiDevises_);
    // Matches the early return in sauvegarder: other users' edits would not be stored.
    if (!admin) {
        // The home's layout and theme are the shop's: every user opens the same home.
        reserverAuxAdministrateurs(layoutCard, std::vector<QWidget*>(tiles_.begin(), tiles_.end()));
        reserverAuxAdministrateurs(affichage, {theme_, decimales_});
        reserverAuxAdministrateurs(options, {prestataires_, marges_, devises_});
    }

    if (admin) buildVisibilityCard();
    redraw();
}

// Brings the widgets back to the section's fields, so it needs all of them to have been created. A
// layoutAccueil_ that matches no tile leaves every tile unselected. The decimals input is set from
// the number held, not from the text last typed.
void InterfaceSection::redraw() {
    for (auto* t : tiles_) t->setSelected(t->key() == layoutAccueil_);
    theme_->setValue(themeSelected_);
    decimales_->setValue(QString::number(affichageDecimales_));
    prestataires_->setValue(choixPrestataires_);
    marges_->setValue(affichageMarges_);
    devises_->setValue(multiDevises_);
}

void InterfaceSection::sauvegarder() {
    InterfaceUtilisateur ui{
        .themeEcranAccueil = themeSelected_.toStdString(),
        .choixPrestatairesVentes = choixPrestataires_,
        .affichageDecimales = affichageDecimales_,
        .affichageMarges = affichageMarges_,
        .multiDevises = multiDevises_,
        .layoutAccueil = layoutAccueil_.toStdString(),
    };
    // Every value of this section applies to every user: an administrator's.
    if (!admin_) return;
    // Replaces the interface part alone; the callback leaves the other general settings in g as it
    // receives them.
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.interfaceUI = ui; });
}

// --- hidden home categories and module codes -----------------------------------------------

void InterfaceSection::buildVisibilityCard() {
    auto* card = addCard("Catégories et modules affichés", "visibility_off", "visibilityCard");
    auto* hint = new QLabel("Masquez les catégories ou les modules de l'accueil et de la navigation");
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    card->addWidget(hint);
    // The background jobs capture this pointer instead of the section, so they use no member or
    // widget. The service must outlive a running job.
    ParametresService* svc = &service_;
    bool first = true;
    for (const HomeCategory& category : homeCategories()) {
        if (!first) addDivider(card);
        first = false;
        // A category has two names: name is the label, while hiddenName is what the service's
        // hidden list holds. The length is passed explicitly because a string_view need not end in
        // a zero byte.
        const QString hidden = QString::fromUtf8(category.hiddenName.data(), static_cast<int>(category.hiddenName.size()));
        auto* cs = new ParamSwitch(
            {.label = QString::fromUtf8(category.name.data(), static_cast<int>(category.name.size())),
             .onChanged = [this, svc, hidden](bool shown) {
                 // The switch says "shown" but the service is told "hidden", hence the negation:
                 // switching off gives shown = false and sends true.
                 runInBackground([svc, hidden, shown] { svc->toggleCategoryVisibility(hidden.toStdString(), !shown); },
                                 [this] { redrawVisibility(); },
                                 [this](const QString& e) {
                                     showSaveError(e);
                                     // Resets the switches from the service after a failure too,
                                     // so that they do not keep showing a change that was not
                                     // stored.
                                     redrawVisibility();
                                 });
             }});
        cs->setObjectName("category_" + hidden);
        card->addWidget(cs);
        categorySwitches_.emplace_back(hidden, cs);
        for (std::string_view code : category.moduleCodes) {
            const QString c = QString::fromUtf8(code.data(), static_cast<int>(code.size()));
            // Same course as the category switch, with the module code as both label and key. c is
            // a QString copy, so the callback does not depend on the string_view it came from.
            auto* ms = new ParamSwitch({.label = c, .onChanged = [this, svc, c](bool shown) {
                                            runInBackground(
                                                [svc, c, shown] { svc->toggleModuleCodeVisibility(c.toStdString(), !shown); },
                                                [this] { redrawVisibility(); },
                                                [this](const QString& e) {
                                                    showSaveError(e);
                                                    redrawVisibility();
                                                });
                                        }});
            ms->setObjectName("module_" + c);
            ms->setContentsMargins(28, 0, 0, 0);
            card->addWidget(ms);
            codeSwitches_.emplace_back(c, ms);
        }
    }
    // The switches above are created without a value; this call gives them their first state.
    redrawVisibility();
}

// Sets all switches, not just the one clicked, from the service's current lists. A name in a
// hidden list turns its switch off. With no module settings at all, everything counts as shown.
void InterfaceSection::redrawVisibility() {
    const auto modules = service_.parametresModules();
    auto has = [](const std::vector<std::string>& list, const QString& v) {
        return std::find(list.begin(), list.end(), v.toStdString()) != list.end();
    };
    for (auto& [name, s] : categorySwitches_) s->setValue(!(modules && has(modules->hiddenCategories, name)));
    for (auto& [code, s] : codeSwitches_) s->setValue(!(modules && has(modules->hiddenModuleCodes, code)));
}

}  // namespace tavrin::parametres
