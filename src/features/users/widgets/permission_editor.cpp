/*
 * Keeps the edited permissions in two maps keyed by module code, enabled_ and granted_, and treats
 * the cards' widgets as a mirror of them. A click reaches a handler, which calls one of the
 * setters or toggles; these change the maps and end in refresh(), which writes the maps back into
 * the widgets and emits changed(). The refreshing_ flag keeps that write-back from being taken for
 * clicks. permissions() reads the maps and not the widgets. build() has to run before the first
 * refresh(), which relies on cards_ and toggleAll_.
 */
#include "features/users/widgets/permission_editor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/users/screens/screen_text.h"
#include "features/users/widgets/admin_list_scaffold.h"

namespace tavrin::users {

namespace {

// A card head that reports a click anywhere on it.
class ClickableHead : public QWidget {
public:
    // The check box and the button placed in the head handle their own mouse events, so a click on
    // them does not run onClick as well.
    explicit ClickableHead(std::function<void()> onClick) : onClick_(std::move(onClick)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Acts on release and tests the position, so a press that is dragged off the head before
    // release does nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// The changed() sent by this first refresh() reaches nobody, as no one can have connected yet; an
// owner reads the starting state through the accessors.
PermissionEditor::PermissionEditor(std::vector<AppModule> modules, QWidget* parent, Flavour flavour)
    : QWidget(parent), modules_(std::move(modules)), flavour_(flavour) {
    build();
    refresh();
}

// Creates the widgets without any state; colours, ticks and visibility come from refresh(). Cards
// are appended in the order of modules_, and refresh() pairs the two lists by index, so neither
// may be reordered or shortened on its own later.
void PermissionEditor::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(textLabel(flavour_ == Flavour::group ? "Permissions" : "Permissions directes", 15, QFont::Bold,
                              QColor(AppTheme::onSurface)));
    head->addStretch();
    toggleAll_ = new QPushButton;
    toggleAll_->setObjectName("toggleAllModules");
    toggleAll_->setProperty("variant", "text");
    toggleAll_->setCursor(Qt::PointingHandCursor);
    head->addWidget(toggleAll_);
    layout->addLayout(head);
    connect(toggleAll_, &QPushButton::clicked, this, [this] {
        if (flavour_ == Flavour::group) toggleAllModules();
        else toggleSelectAll();
    });
    for (const auto& m : modules_) {
        Card c{.code = m.code};
        auto* frame = new CardFrame(nullptr, 8);
        frame->setObjectName(qs("moduleCard:" + m.code));
        c.frame = frame;
        // The handlers below capture this copy by value, as they run long after the loop variable
        // is gone.
        const std::string code = m.code;
        auto* headRow = new ClickableHead([this, code] { toggleModule(code); });
        auto* h = new QHBoxLayout(headRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        c.check = new QCheckBox;
        c.check->setObjectName(qs("moduleCheck:" + m.code));
        // setChecked() in refresh() also emits toggled. Without the guard, loading a module that
        // grants a out of a, b, c would tick its head, call setModuleEnabled() and widen the grant
        // to a, b, c.
        connect(c.check, &QCheckBox::toggled, this, [this, code](bool on) {
            if (!refreshing_) setModuleEnabled(code, on);
        });
        h->addWidget(c.check);
        c.icon = iconLabel(m.icon.empty() ? "apps" : m.icon.c_str(), QColor(AppTheme::hint), 22);
        h->addWidget(c.icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        c.name = textLabel(qs(m.name), 14, QFont::DemiBold);
        texts->addWidget(c.name);
        c.description = textLabel(qs(m.description), 11, QFont::Normal, QColor(AppTheme::mutedText));
        // A module's long description wraps: on one line it held the card
        // wider than the dialog and cut its third column of features.
        c.description->setWordWrap(true);
        c.description->setVisible(flavour_ == Flavour::group && !m.description.empty());
        texts->addWidget(c.description);
        h->addLayout(texts, 1);
        c.all = new QPushButton;
        c.all->setObjectName(qs("moduleAll:" + m.code));
        c.all->setCursor(Qt::PointingHandCursor);
        // In the group form the button changes the features and leaves the module enabled; in the
        // account form it also switches the module on or off.
        connect(c.all, &QPushButton::clicked, this, [this, code] {
            if (flavour_ == Flavour::group) toggleAllFeaturesForModule(code);
            else toggleSelectAllForModule(code);
        });
        h->addWidget(c.all);
        frame->body()->addWidget(headRow);
        c.features = new QWidget;
        auto* grid = new QGridLayout(c.features);
        grid->setContentsMargins(0, 4, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(6);
        int i = 0;
        for (const auto& f : AppModule::getFeaturesForModule(m.code)) {
            auto* tile = new QWidget;
            tile->setObjectName("featureTile");
            tile->setAttribute(Qt::WA_StyledBackground);
            tile->setStyleSheet("#featureTile { background: #F7F9FB; border: 1px solid #EDF0F3; border-radius: 8px; }");
            tile->setMinimumWidth(170);
            auto* t = new QHBoxLayout(tile);
            t->setContentsMargins(6, 4, 8, 4);
            t->setSpacing(6);
            auto* box = new QCheckBox;
            box->setObjectName(qs("feature:" + m.code + ":" + f.key));
            const std::string key = f.key;
            // Same guard as on the head's check: ticks written by refresh() must not come back as
            // edits.
            connect(box, &QCheckBox::toggled, this, [this, code, key](bool on) {
                if (!refreshing_) setFeature(code, key, on);
            });
            t->addWidget(box, 0, Qt::AlignTop);
            t->addWidget(iconLabel(f.icon.empty() ? "check_circle" : f.icon.c_str(), QColor::fromRgba(m.colorValue), 16), 0, Qt::AlignTop);
            auto* tv = new QVBoxLayout;
            tv->setSpacing(0);
            // The label wraps like its description: three columns must fit
            // the dialog whatever the features' names.
            auto* nom = textLabel(qs(f.label), 12, QFont::DemiBold, QColor(AppTheme::onSurface));
            nom->setObjectName("featureLabel");
            nom->setWordWrap(true);
            tv->addWidget(nom);
            auto* d = textLabel(qs(f.description), 10, QFont::Normal, QColor(AppTheme::mutedText));
            d->setWordWrap(true);
            tv->addWidget(d);
            t->addLayout(tv, 1);
            // Three tiles to a row: the fifth (i = 4) goes to row 1, column 1.
            grid->addWidget(tile, i / 3, i % 3);
            // Remembers which key a box stands for, so refresh() can tick it without parsing
            // object names.
            c.tiles.emplace_back(f.key, box);
            ++i;
        }
        frame->body()->addWidget(c.features);
        layout->addWidget(frame);
        // Copies the pointers and not the widgets, which belong to their Qt parents.
        cards_.push_back(c);
    }
}

std::vector<std::string> PermissionEditor::catalogueKeys(const std::string& code) {
    std::vector<std::string> keys;
    for (const auto& f : AppModule::getFeaturesForModule(code)) keys.push_back(f.key);
    return keys;
}

// Returns a copy, empty for a code without an entry, and does not create the entry as operator[]
// would.
std::vector<std::string> PermissionEditor::grantedKeys(const std::string& code) const {
    const auto it = granted_.find(code);
    return it == granted_.end() ? std::vector<std::string>{} : it->second;
}

// Replaces the whole state: both maps are emptied first, so a module absent from the argument ends
// up disabled. A code that has no card is stored too, but permissions() walks modules_ and leaves
// it out.
void PermissionEditor::setPermissions(const PermissionMap& permissions) {
    enabled_.clear();
    granted_.clear();
    for (const auto& [code, keys] : permissions) {
        enabled_[code] = true;
        granted_[code] = keys;
    }
    refresh();
}

void PermissionEditor::clear() { setPermissions({}); }

// Replaces the module's grants in both directions. Switching a module off and on again therefore
// yields its whole catalogue, not the selection it had before.
void PermissionEditor::setModuleEnabled(const std::string& code, bool enabled) {
    enabled_[code] = enabled;
    granted_[code] = enabled ? catalogueKeys(code) : std::vector<std::string>{};
    refresh();
}

// Leaves enabled_ alone: unticking the last feature keeps the module enabled with an empty list,
// which permissions() then fills in. New keys go to the end, so the list follows the order of the
// clicks and not the catalogue's.
void PermissionEditor::setFeature(const std::string& code, const std::string& key, bool granted) {
    auto& list = granted_[code];
    const auto it = std::find(list.begin(), list.end(), key);
    if (granted && it == list.end()) list.push_back(key);
    if (!granted && it != list.end()) list.erase(it);
    refresh();
}

// Looks at the enabled flags alone, whatever features are granted. True when there are no modules,
// unlike allSelected().
bool PermissionEditor::allModulesEnabled() const {
    return std::all_of(modules_.begin(), modules_.end(), [&](const AppModule& m) { return moduleEnabled(m.code); });
}

// Asks whether the catalogue is contained in the grants, so extra granted keys do not matter and
// an empty catalogue counts as full. The enabled flag is not consulted.
bool PermissionEditor::moduleFullyChecked(const std::string& code) const {
    const auto granted = grantedKeys(code);
    for (const auto& k : catalogueKeys(code))
        if (std::find(granted.begin(), granted.end(), k) == granted.end()) return false;
    return true;
}

// The state is read once before the loop, because the loop changes what allModulesEnabled() would
// answer. With two of three modules enabled, the first call enables the three with their whole
// catalogues, partial grants included; the next call empties and disables them.
void PermissionEditor::toggleAllModules() {
    const bool all = allModulesEnabled();
    for (const auto& m : modules_) {
        enabled_[m.code] = !all;
        granted_[m.code] = all ? std::vector<std::string>{} : catalogueKeys(m.code);
    }
    refresh();
}

// Does not touch enabled_, so a module emptied here stays enabled and its tiles stay visible.
void PermissionEditor::toggleAllFeaturesForModule(const std::string& code) {
    granted_[code] = moduleFullyChecked(code) ? std::vector<std::string>{} : catalogueKeys(code);
    refresh();
}

void PermissionEditor::toggleModule(const std::string& code) { setModuleEnabled(code, !moduleEnabled(code)); }

bool PermissionEditor::allSelected() const {
    if (modules_.empty()) return false;
    return std::all_of(modules_.begin(), modules_.end(),
                       [&](const AppModule& m) { return moduleEnabled(m.code) && moduleFullyChecked(m.code); });
}

// Differs from toggleAllModules() when the modules are enabled but one lacks a feature: this call
// completes the grants, where the other would clear them.
void PermissionEditor::toggleSelectAll() {
    const bool target = !allSelected();
    for (const auto& m : modules_) {
        enabled_[m.code] = target;
        granted_[m.code] = target ? catalogueKeys(m.code) : std::vector<std::string>{};
    }
    refresh();
}

// The fullness is taken before granted_ is overwritten, as both assignments depend on the old
// state.
void PermissionEditor::toggleSelectAllForModule(const std::string& code) {
    const bool full = moduleFullyChecked(code);
    enabled_[code] = !full;
    granted_[code] = full ? std::vector<std::string>{} : catalogueKeys(code);
    refresh();
}

// Builds a new map from the modules that are enabled; keys still stored for a disabled module are
// not returned. The fallback is applied to the result alone, so the boxes on screen stay unticked.
PermissionMap PermissionEditor::permissions() const {
    PermissionMap out;
    for (const auto& m : modules_) {
        if (!moduleEnabled(m.code)) continue;
        std::vector<std::string> keys = grantedKeys(m.code);
        if (keys.empty()) {
            const auto catalogue = catalogueKeys(m.code);
            const bool hasConsulter = std::find(catalogue.begin(), catalogue.end(), "consulter") != catalogue.end();
            // The || binds tighter than the ?:, so front() is reached only with a non-empty
            // catalogue. With nothing granted, a catalogue of a, b gives a; one that holds
            // "consulter" anywhere, or an empty one, gives "consulter".
            keys = {hasConsulter || catalogue.empty() ? std::string("consulter") : catalogue.front()};
        }
        out.set(m.code, std::move(keys));
    }
    return out;
}

// Redraws every card from the maps, whatever was changed, so the setters need not know which
// widgets they affect. It emits changed() on each call, even when the state is the same as before.
void PermissionEditor::refresh() {
    refreshing_ = true;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Card& c = cards_[i];
        const AppModule& m = modules_[i];
        const bool on = moduleEnabled(c.code);
        const bool full = moduleFullyChecked(c.code);
        c.check->setChecked(on);
        const QColor ink = on ? QColor::fromRgba(m.colorValue) : QColor(AppTheme::hint);
        c.icon->setStyleSheet(iconStyle(ink, 22));
        c.name->setStyleSheet(QString("font-size: 14px; font-weight: bold; color: %1;")
                                  .arg(QColor(on ? AppTheme::onSurface : AppTheme::mutedText).name()));
        // A disabled module shows its head without the select-all button, and its features are
        // hidden further down.
        c.all->setVisible(on);
        if (flavour_ == Flavour::group) {
            c.all->setText("Tout");
            c.all->setIcon(AppTheme::icon(full ? "check_box" : "check_box_outline_blank", QColor(AppTheme::primary), 18));
            c.all->setStyleSheet("QPushButton { border: none; background: transparent; color: #006699; font-weight: 600; }");
        } else {
            c.all->setText(full ? "Tout décocher" : "Tout cocher");
            c.all->setStyleSheet(QString("QPushButton { border: 1px solid %1; border-radius: 10px; padding: 2px 10px; background: white;"
                                         " color: %1; font-size: 11px; font-weight: 600; }")
                                     .arg(QColor(full ? AppTheme::failure : AppTheme::primary).name()));
        }
        c.features->setVisible(on);
        const auto granted = grantedKeys(c.code);
        for (auto& [key, box] : c.tiles) box->setChecked(std::find(granted.begin(), granted.end(), key) != granted.end());
    }
    // The head button's label follows the same test that its click uses in this flavour, so it
    // announces what the click will do.
    if (flavour_ == Flavour::group) {
        const bool all = allModulesEnabled();
        toggleAll_->setText(all ? "Tout désélectionner" : "Tout sélectionner");
        toggleAll_->setIcon(AppTheme::icon(all ? "check_box" : "check_box_outline_blank", QColor(AppTheme::primary), 18));
        toggleAll_->setStyleSheet({});
    } else {
        const bool all = allSelected();
        toggleAll_->setText(all ? "Tout décocher" : "Tout cocher");
        toggleAll_->setIcon({});
        toggleAll_->setStyleSheet(all ? QString("color: %1;").arg(QColor(AppTheme::failure).name()) : QString());
    }
    // Lowered before changed() goes out, so a slot that ticks a box in response is treated as an
    // edit and not ignored.
    refreshing_ = false;
    emit changed();
}

}  // namespace tavrin::users
