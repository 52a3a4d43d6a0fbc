/*
 * Shows the settings screen: an app bar above a stack that holds either a loading view or a
 * sidebar with one section. Every refresh goes through reload, which initialises the service and
 * then calls applyLoad to rebuild the menu, pick a position and show the matching section. The
 * selection is a position in menu_, and showSection turns it into a key to decide whether the
 * current section widget can stay. While the screen is visible it also listens to a refresh
 * counter, whose changes trigger silent reloads.
 */
#include "features/parametres/screens/parametres_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "core/repository/data_repository_feed.h"
#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

const std::vector<std::string>& ParametresScreen::nonAdminKeys() {
    static const std::vector<std::string> keys{"interface", "securite", "messagerie", "synchronisation", "apropos"};
    return keys;
}

// Most codes equal their section key; "pos", "commandes_rdv" and "donnees_export" lead to
// "ventes", "commandes" and "donnees". An unknown code is returned unchanged, and chooseSection
// then simply finds no row if no section has that key.
std::string ParametresScreen::sectionKeyForModuleCode(const std::string& code) {
    static const std::map<std::string, std::string> table{
        {"clients", "clients"},       {"ventes", "ventes"},
        {"stocks", "stocks"},         {"catalogue", "catalogue"},
        {"pos", "ventes"},            {"commandes_rdv", "commandes"},
        {"restaurant", "restaurant"}, {"impression", "impression"},
        {"materiel", "materiel"},     {"securite", "securite"},
        {"numerotation", "numerotation"}, {"donnees_export", "donnees"},
        {"taux_change", "taux_change"}, {"messagerie", "messagerie"},
        {"pointage", "pointage"},     {"comptabilite", "comptabilite"},
    };
    const auto it = table.find(code);
    return it == table.end() ? code : it->second;
}

// Filters by role first, then updates the active flag from the stored modules. An inactive
// module's row stays in the menu, only flagged. A row keeps its preset flag when it has no module
// id, when no module settings exist, or when its id is not among them.
std::vector<SectionRow> ParametresScreen::visibleMenu(bool admin, const ParametresService& service) {
    const auto modules = service.parametresModules();
    std::vector<SectionRow> menu;
    // Taken by value, because the flag is changed below and the shared row table must stay as it
    // is.
    for (SectionRow row : parametresSectionRows()) {
        if (!admin && std::find(nonAdminKeys().begin(), nonAdminKeys().end(), row.key) == nonAdminKeys().end())
            continue;
        if (!row.moduleId.empty() && modules) {
            for (const auto& m : modules->modules)
                if (m.id == row.moduleId) {
                    row.active = m.active;
                    break;
                }
        }
        menu.push_back(std::move(row));
    }
    return menu;
}

ParametresScreen::ParametresScreen(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("parametresScreen");
    // Lets the screen itself hold keyboard focus, which it needs to receive Escape.
    setFocusPolicy(Qt::StrongFocus);
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector below keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#parametresScreen { background: %1; }")
                      .arg(QColor::fromRgb(AppTheme::pageBackground).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setProperty("appBar", true);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 0, 12, 0);
    // The button needs both the option and a callback to run; Escape works with the callback
    // alone.
    if (options_.backButton && options_.onBack) {
        barLayout->setContentsMargins(8, 0, 12, 0);
        auto* back = new QToolButton(bar);
        back->setObjectName("backButton");
        back->setToolTip("Retour");
        back->setIcon(AppTheme::icon("arrow_back", QColor::fromRgb(AppTheme::onSurface), 22));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [this] {
            if (options_.onBack) options_.onBack();
        });
        barLayout->addWidget(back);
    }
    auto* title = new QLabel("Paramètres", bar);
    title->setProperty("appBarTitle", true);
    title->setFont(AppTheme::textFont(20, QFont::Bold));
    barLayout->addWidget(title, 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName("refreshButton");
    refresh->setToolTip("Actualiser");
    refresh->setIcon(AppTheme::icon("refresh", QColor::fromRgb(AppTheme::onSurface), 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { reload(false); });
    barLayout->addWidget(refresh);
    layout->addWidget(bar);

    // The loading view is added first and the body second, which makes them pages 0 and 1, the
    // indexes that reload and applyLoad switch to.
    stack_ = new QStackedWidget(this);
    auto* loadingView = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loadingView);
    loadingLayout->addStretch();
    auto* ring = new QProgressBar(loadingView);
    // An equal minimum and maximum of 0 makes Qt draw a busy indicator instead of a percentage.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    loadingLayout->addWidget(ring, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel("Chargement des paramètres...", loadingView);
    loadingText->setObjectName("loadingText");
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    stack_->addWidget(loadingView);

    auto* body = new QWidget(stack_);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    sidebar_ = new ParametresSidebar([this](int p) { select(p); }, body);
    bodyLayout->addWidget(sidebar_);
    auto* area = new QWidget(body);
    area->setObjectName("sectionArea");
    sectionArea_ = new QVBoxLayout(area);
    sectionArea_->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(area, 1);
    stack_->addWidget(body);
    layout->addWidget(stack_, 1);

    // Comes last because reload and applyLoad use the stack, the sidebar and the section area
    // built above.
    reload(false);
}

ParametresScreen::~ParametresScreen() = default;

// The counter is looked up when the watcher is called, not when it is made; null selects the
// shared feed. A counter passed in must outlive the subscription. The new value is dropped, as
// listeners only need to know that something changed.
std::function<Subscription(std::function<void()>)> ParametresScreen::refreshWatcher(PostedValueNotifier<int>* counter) {
    return [counter](std::function<void()> onChange) {
        PostedValueNotifier<int>& watched = counter ? *counter : DataRepositoryFeed::instance().refreshCounter();
        return watched.listen([onChange = std::move(onChange)](const int&) { onChange(); });
    };
}

ParametresService& ParametresScreen::service() const {
    return options_.service ? *options_.service : ParametresService::instance();
}

// Gives an empty key when the position lies outside the menu, for instance position 7 in a menu of
// five rows; showSection then shows no section.
std::string ParametresScreen::selectedKey() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(menu_.size())) return {};
    return menu_[static_cast<std::size_t>(selected_)].key;
}

// A silent reload leaves the current page visible while the work runs; otherwise the loading view
// covers it until applyLoad.
void ParametresScreen::reload(bool silent) {
    if (!silent) {
        loading_ = true;
        stack_->setCurrentIndex(0);
    }
    // Numbers this load so that older ones can be recognised: if load 5 starts while 4 is running,
    // the result of 4 is dropped when it arrives.
    const std::uint64_t generation = ++generation_;
    ParametresService* svc = &service();
    QPointer<ParametresScreen> self(this);
    // The work captures the service pointer and not the screen, so the service has to outlive it.
    // The completion ignores its two result arguments, so the loading view is left whatever they
    // report.
    runParametresWork(
        this, [svc] { svc->initialize(); },
        [self, generation](bool, const QString&) {
            // Only the newest load is applied.
            if (self && generation == self->generation_) self->applyLoad();
        });
}

// The order matters: the menu must exist before a position is looked up in it, and the position
// must be set before the sidebar and the section use it.
void ParametresScreen::applyLoad() {
    const bool admin = options_.isAdmin && options_.isAdmin();
    menu_ = visibleMenu(admin, service());
    chooseSection();
    loading_ = false;
    stack_->setCurrentIndex(1);
    sidebar_->setMenu(menu_, selected_);
    showSection();
}

// A non-empty initial section takes precedence, and the module code is then not consulted even if
// that section is not in the menu. A key that is not found leaves selected_ as it was.
void ParametresScreen::chooseSection() {
    auto positionOf = [this](const std::string& key) -> std::optional<int> {
        for (int i = 0; i < static_cast<int>(menu_.size()); ++i)
            if (menu_[static_cast<std::size_t>(i)].key == key) return i;
        return std::nullopt;
    };
    if (options_.initialSection && !options_.initialSection->isEmpty()) {
        if (auto p = positionOf(options_.initialSection->toStdString())) selected_ = *p;
        return;
    }
    if (options_.moduleCode && !options_.moduleCode->isEmpty()) {
        if (auto p = positionOf(sectionKeyForModuleCode(options_.moduleCode->toStdString()))) selected_ = *p;
    }
}

void ParametresScreen::select(int position) {
    selected_ = position;
    sidebar_->setMenu(menu_, selected_);
    showSection();
}

void ParametresScreen::showSection() {
    const std::string key = selectedKey();
    if (section_ && key == sectionKey_) return;  // a section that stays shown keeps its state
    // The old section is hidden at once because deleteLater destroys it only when control returns
    // to the event loop; until then it would share the layout with the new one.
    if (section_) {
        section_->hide();
        section_->deleteLater();
        section_ = nullptr;
    }
    // Recorded before the early returns. If the factory gives no widget, section_ stays null, so a
    // later call with the same key tries again.
    sectionKey_ = key;
    if (key.empty()) return;
    // The role is asked for again with each new section; without an isAdmin callback the user
    // counts as a non-admin.
    const bool admin = options_.isAdmin && options_.isAdmin();
    section_ = options_.createSection ? options_.createSection(key, service(), admin)
                                      : createParametresSection(key, service(), admin);
    if (!section_) return;
    section_->setObjectName(QString::fromStdString("section_" + key));
    sectionArea_->addWidget(section_);
}

// Escape is accepted even without a back callback, so it never travels on to the parent widget.
void ParametresScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (options_.onBack) options_.onBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ParametresScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus();
    // The active check prevents a second subscription when a show event arrives without a hide in
    // between.
    if (options_.watchRefresh && !refresh_.active()) {
        QPointer<ParametresScreen> self(this);
        refresh_ = options_.watchRefresh([self] {
            if (!self) return;
            // Queued so that the reload runs from the event loop and not inside the counter's
            // notification. The pointer is checked again because the screen may be gone by then.
            QMetaObject::invokeMethod(self, [self] { if (self) self->reload(true); }, Qt::QueuedConnection);
        });
    }
}

void ParametresScreen::hideEvent(QHideEvent* event) {
    // Ends the subscription so that a hidden screen starts no reloads; showEvent subscribes anew.
    refresh_.reset();
    QWidget::hideEvent(event);
}

}  // namespace tavrin::parametres
