/*
 * Builds the desktop shell widget tree and keeps it in step with navigation state, user rights,
 * settings and the server connection. Navigation methods change the current module fields, then
 * call rebuildContent, which replaces the page in the content area, and refresh, which hands newly
 * built inputs and callbacks to the side bar, top bar, home view and blocking layer. Those
 * callbacks lead back into the same navigation methods, so state flows one way, from the shell to
 * its bars. Slow work goes through the context's run with a shared alive flag, and its completion
 * callback updates the shell.
 */
#include "features/home/widgets/erp_layout.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/responsive/device_type.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/progress_ring.h"
#include "features/home/widgets/erp_sidebar.h"
#include "features/home/widgets/erp_topbar.h"
#include "features/home/widgets/home_views.h"
#include "features/home/widgets/shell_palette.h"
#include "features/home/widgets/shell_style.h"
#include "features/home/widgets/home_cards.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/clock.h"

namespace tavrin::home {
namespace {

QString shellText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- blocking layer and loading screen ------------------------------------------------

BlockingOverlay::BlockingOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("blockingOverlay"));
    // Mouse events the layer does not accept would otherwise travel on to its parent, the shell.
    // This attribute ends them here.
    setAttribute(Qt::WA_NoMousePropagation);
    // Focus can be taken by click as well as Tab, so a click on the layer does not leave the
    // keyboard with the screen beneath.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("overlayCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#overlayCard { background: white; border-radius: 16px; }"));
    card->setFixedWidth(360);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(28, 28, 28, 28);
    inner->setSpacing(10);
    auto* icon = new QLabel(AppTheme::iconText("cloud_off"), card);
    icon->setFont(AppTheme::iconFont(44));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(ShellPalette::statusRed).name()) + glyphCss(44));
    auto* title = new QLabel(QStringLiteral("Connexion perdue"), card);
    title->setObjectName(QStringLiteral("overlayTitle"));
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("Le serveur ERP est inaccessible.\nVérifiez votre connexion réseau"), card);
    text->setObjectName(QStringLiteral("overlayText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(ShellPalette::greyIcon).name()));
    inner->addWidget(icon);
    inner->addWidget(title);
    inner->addWidget(text);
    col->addWidget(card);
    // A child that is not explicitly hidden appears together with its parent. The layer must start
    // hidden, and updateOverlay alone decides when it shows.
    hide();
}

// Fills the whole widget with translucent black before the card, a child widget, paints over it.
// The alpha is int(255 * 0.55) = int(140.25) = 140, so the shell stays faintly visible.
void BlockingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.55)));
}

ErpLoadingScreen::ErpLoadingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("erpLoadingScreen"));
    // A QWidget subclass does not draw a style sheet background by itself; this attribute makes it
    // do so. The object name selector in the sheet keeps the colour from spreading to the progress
    // ring.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#erpLoadingScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new ProgressRing(QColor(AppTheme::primary), 36, this), 0, Qt::AlignCenter);
}

// --- shell ------------------------------------------------------------------------------

ErpShell::ErpShell(ShellOptions options, QWidget* parent) : QWidget(parent), context_(std::move(options)) {
    setObjectName(QStringLiteral("erpShell"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#erpShell { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    stack_ = new QStackedLayout(this);
    loading_ = new ErpLoadingScreen(this);
    main_ = new QWidget(this);
    stack_->addWidget(loading_);
    stack_->addWidget(main_);

    // The row holds the side column at a fixed width and the right part with stretch 1, so
    // whatever width the side column gives up or takes goes to or comes from the content.
    auto* row = new QHBoxLayout(main_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebarColumn_ = new QWidget(main_);
    sidebarColumn_->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn_->setFixedWidth(kCollapsedWidth);
    auto* sideLayout = new QVBoxLayout(sidebarColumn_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sidebar_ = new ErpSidebar(sidebarColumn_);
    sideLayout->addWidget(sidebar_);
    sidebarAnimation_ = new QVariantAnimation(this);
    sidebarAnimation_->setDuration(260);
    sidebarAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step sets a new fixed width, which makes the row lay itself out again. The
    // side bar therefore pushes the content and does not slide over it.
    connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this,
            // not typed: an animation's value
            [this](const QVariant& v) { sidebarColumn_->setFixedWidth(v.toInt()); });

    auto* right = new QWidget(main_);
    auto* rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 0, 0, 0);
    rightCol->setSpacing(0);
    topbar_ = new ErpTopbar(context_.options.status, right);
    content_ = new ShellContentArea(right);
    rightCol->addWidget(topbar_);
    rightCol->addWidget(content_, 1);
    row->addWidget(sidebarColumn_);
    row->addWidget(right, 1);

    // Created after the stack's pages and kept out of the layout, so that it can cover all of
    // them. Its geometry is set by hand in updateOverlay and resizeEvent.
    overlay_ = new BlockingOverlay(this);
    qApp->installEventFilter(this);
    // Must stay last: start runs rebuildContent and refresh, which use the stack, both bars, the
    // content area, the animation and the overlay without null checks.
    start();
}

// Sets the shared flag to false first, so that work still holding a copy of alive_ can see that
// the shell is gone. The event filter and the subscriptions follow, because their callbacks use
// this and must not run while the members are being destroyed.
ErpShell::~ErpShell() {
    *alive_ = false;
    alive_.reset();
    qApp->removeEventFilter(this);
    pingTimer_.reset();
    connectionWatch_.reset();
    decimalsWatch_.reset();
}

// Brings the shell up in its loading state. The first rebuildContent places an empty widget, since
// loaded_ is still false; the real home appears when the callback in loadAvatar sets loaded_ and
// rebuilds. The ping starts before the watch is set up, and the closing refresh applies the
// overlay state in any case.
void ErpShell::start() {
    if (isClientMode()) startPing();
    connectionWatch_ = context_.connection().connectedNotifier().listen([this](const bool&) { updateOverlay(); });
    quickAccess_ = QuickAccessCodes::load(context_.preferences());
    loadModuleLabels();
    decimalsWatch_ = AppConstants::showDecimalsNotifier.addListener([this](const bool&) { refresh(); });
    loadAvatar();
    rebuildContent();
    refresh();
}

// Loads the settings and the staff photo together, then ends the loading screen. The job captures
// plain pointers and a shared holder for the photo, not the shell, so it touches no widget or
// shell member; the second function copies the results into the shell. Without a signed-in user,
// personnelId is empty and is passed on as such.
void ErpShell::loadAvatar() {
    auto* settings = &context_.parametres();
    auto* database = &context_.database();
    const auto& user = context_.currentUser();
    const std::optional<std::int64_t> personnelId = user ? user->personnelId : std::nullopt;
    auto photo = std::make_shared<std::optional<std::string>>();
    context_.run([settings, database, personnelId, photo] {
                     settings->initialize();
                     *photo = staffPhotoOf(*database, personnelId);
                 },
                 [this, settings, photo] {
                     const auto generaux = settings->parametresGeneraux();
                     logoPath_ = generaux ? shellText(generaux->identite.logoPath) : QString();
                     avatar_ = *photo;
                     loaded_ = true;
                     // The layout name is known now.
                     rebuildContent();
                     refresh();
                     // Waits for the next turn of the event loop, so the layout changes made by
                     // refresh are in place before the focus moves. On the dashboard home the top
                     // bar is hidden and the focus is left alone. With this as context, the call
                     // is dropped if the shell is destroyed first.
                     QTimer::singleShot(0, this, [this] {
                         if (topbar_->isVisible()) topbar_->searchBar()->field()->setFocus(Qt::OtherFocusReason);
                     });
                 },
                 alive_);
}

void ErpShell::loadModuleLabels() {
    context_.loadModuleLabels(
        [this](const ModuleLabelMap& labels) {
            // Equal labels end here, so the reload done on each goHome does not rebuild the page
            // for nothing. Labels that arrive before the first load are only stored; the rebuild
            // at the end of loadAvatar picks them up.
            if (labels == moduleLabels_) return;
            moduleLabels_ = labels;
            // Answered later on a client machine: the side bar and home show them now.
            if (loaded_) {
                rebuildContent();
                refresh();
            }
        },
        alive_);
}

void ErpShell::startPing() {
    auto& connection = context_.connection();
    // Seeds the flag with what is known now, so the overlay has a definite state before the first
    // ping has answered.
    connection.connectedNotifier().set(connection.isInitialized());
    ping();
    pingTimer_ = Clock::instance().startTimer(kPingPeriod, true, [this] { ping(); });
}

// Asks the server in the background. exchange returns the previous value, so a second call made
// while a ping is running sees true and leaves. The job holds its own reference to the flag and
// can clear it even after the shell is gone.
void ErpShell::ping() {
    // A ping ends within its own time-out; one at a time all the same.
    if (pingInFlight_->exchange(true)) return;
    auto* connection = &context_.connection();
    auto inFlight = pingInFlight_;
    context_.run(
        [connection, inFlight] {
            connection->ping();  // publishes the connection flag itself
            inFlight->store(false);
        },
        {}, alive_);
}

// Shows or hides the blocking layer from the current mode and connection flag. Outside client mode
// block is always false. It runs on every refresh as well as on connection changes, so it has to
// be harmless when nothing changed; the position and stacking are simply applied again.
void ErpShell::updateOverlay() {
    const bool block = isClientMode() && !context_.connection().connectedNotifier().value();
    const bool was = overlay_->isVisible();
    overlay_->setGeometry(rect());
    overlay_->setVisible(block);
    if (block) {
        overlay_->raise();
        overlay_->setFocus(Qt::OtherFocusReason);
    } else if (overlay_->hasFocus()) {
        // The focus the layer held goes back to the screen under it: its
        // keys and clicks are the cashier's again at once.
        overlay_->clearFocus();
        if (content_) {
            if (content_->focusPolicy() == Qt::NoFocus) content_->setFocusPolicy(Qt::ClickFocus);
            content_->setFocus(Qt::OtherFocusReason);
        }
    }
    // While the server is away it is asked every second, so that the layer
    // leaves as soon as it answers; then every kPingPeriod again.
    if (block != was && pingTimer_.active()) {
        constexpr std::chrono::seconds kPingWhileAway{1};
        pingTimer_ = Clock::instance().startTimer(block ? Duration(kPingWhileAway) : Duration(kPingPeriod), true,
                                                  [this] { ping(); });
    }
}

QString ErpShell::layoutName() const {
    const auto generaux = context_.parametres().parametresGeneraux();
    return generaux ? shellText(generaux->interfaceUI.layoutAccueil) : QStringLiteral("classique");
}

QString ErpShell::companyName() const {
    const auto generaux = context_.parametres().parametresGeneraux();
    return generaux ? shellText(generaux->identite.raisonSociale) : QString();
}

// An open module always wins over the layout setting: with "dashboard" configured and a module
// open this is false, so refresh shows the side column again.
bool ErpShell::isDashboardHome() const { return !currentModule_ && layoutName() == QStringLiteral("dashboard"); }

// Needs a signed-in user who is an admin or has the module right, and also a registered screen, so
// that the entry is not offered when nothing could open.
bool ErpShell::showUtilisateurs() const {
    const auto& user = context_.currentUser();
    return user && (user->isAdmin || user->hasAccessToModule("utilisateurs")) &&
           context_.registry().contains("UsersManagementScreen");
}

bool ErpShell::showAudit() const {
    const auto& user = context_.currentUser();
    return user && user->isAdmin && context_.registry().contains("AuditLogScreen");
}

std::vector<SideCategory> ErpShell::filteredSideCategories() const {
    return home::filteredSideCategories(context_.currentUser(), context_.parametres().parametresModules(),
                                        moduleLabels_, context_.registry());
}

std::vector<ModuleItem> ErpShell::quickAccessItems() const {
    return home::quickAccessItems(filteredSideCategories(), quickAccess_.codes());
}

// Makes the given screen the current module; a null screen changes nothing. The side bar state is
// remembered and the bar collapsed. Example: from a home with the bar open at 230, the module
// starts with it at 62, and goHome copies the remembered true back, giving 230 again.
void ErpShell::switchTo(QWidget* screen, const QString& title) {
    if (!screen) return;
    homeSidebarExpanded_ = sidebarExpanded_;
    sidebarExpanded_ = false;
    // Held through a QPointer, so it reads as null once the screen is deleted, and the shell then
    // counts as being at home.
    currentModule_ = screen;
    currentScreenId_ = moduleScreenIdOf(screen);
    currentTitle_ = title;
    searchQuery_.clear();
    // The search field shown when the user comes back home starts empty.
    topbar_->searchBar()->reset();
    ++contentVersion_;
    rebuildContent();
    refresh();
}

void ErpShell::switchToScreen(const std::string& screenId, const QString& title) {
    // The side bar lists the floor plan whatever its switch: switched off,
    // it says where to switch it on instead of opening.
    if (screenId == "VueSalleScreen") {
        const auto g = context_.parametres().parametresGeneraux();
        if (!g || !g->clients.gestionTables) {
            explainDisabledModule(this, "plan_salle");
            return;
        }
    }
    // The screen receives a callback to switchTo, so it can open another module in its own place.
    // A null result, for a name that is not registered, leaves the current page as it is.
    QWidget* screen = createModuleScreen(context_.registry(), screenId,
                                         [this](QWidget* s, const QString& t) { switchTo(s, t); });
    if (screen) switchTo(screen, title);
}

// Returns to the home page with the side bar as it was remembered there. The module labels are
// requested again; if the answer differs, it triggers a second rebuild later.
void ErpShell::goHome() {
    loadModuleLabels();
    currentModule_ = nullptr;
    currentScreenId_.clear();
    currentTitle_ = QStringLiteral("Accueil");
    sidebarExpanded_ = homeSidebarExpanded_;
    ++contentVersion_;
    rebuildContent();
    refresh();
    QTimer::singleShot(0, this, [this] {
        if (topbar_->isVisible()) topbar_->searchBar()->field()->setFocus(Qt::OtherFocusReason);
    });
}

// The way back from the settings. It builds a new screen from the id, because the earlier widget
// was replaced when the settings opened, and falls back to the home when that id cannot be built.
// Unlike switchTo, it leaves the side bar state and the search text untouched.
void ErpShell::restoreModuleBody(const std::string& screenId, const QString& title) {
    QWidget* screen = createModuleScreen(context_.registry(), screenId,
                                         [this](QWidget* s, const QString& t) { switchTo(s, t); });
    if (!screen) {
        goHome();
        return;
    }
    currentModule_ = screen;
    currentScreenId_ = screenId;
    currentTitle_ = title;
    ++contentVersion_;
    rebuildContent();
    refresh();
}

void ErpShell::openSettingsWith(std::optional<QString> section, bool withModuleCode) {
    // The id and title are copied before switchTo overwrites them with those of the settings
    // screen. The back function keeps these copies and so knows which module to reopen.
    const bool moduleOpen = currentModule_ != nullptr;
    const std::string screenId = currentScreenId_;
    const QString title = currentTitle_;
    std::optional<std::string> code;
    if (withModuleCode && moduleOpen) code = context_.registry().settingsModuleCode(screenId);
    std::function<void()> back;
    if (moduleOpen) back = [this, screenId, title] { restoreModuleBody(screenId, title); };
    // Opened from the home (the dashboard's gear among others): back to the home.
    else back = [this] { goHome(); };
    switchTo(createSettingsScreen(context_, code, std::move(section), std::move(back)), QStringLiteral("Paramètres"));
}

void ErpShell::openParametres() { openSettingsWith(std::nullopt, true); }

void ErpShell::openSyncParams() { openSettingsWith(QStringLiteral("synchronisation"), false); }

void ErpShell::toggleQuickAccess(const std::string& code) {
    // The list in memory changes first and refresh runs even when saving fails, so the side bar
    // and the home always follow the user's click.
    quickAccess_.toggle(code);
    try {
        quickAccess_.save(context_.preferences());
    } catch (const std::exception&) {
        // Kept for this session; the next toggle tries to save again.
    }
    refresh();
}

namespace {

// The dimmed window behind the logout question.
class ShellBarrier : public QWidget {
public:
    explicit ShellBarrier(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("logoutBarrier"));
        setGeometry(parent->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The alpha is int(255 * 0.35) = 89, lighter than the 140 of the blocking layer.
        p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.35)));
    }
};

}  // namespace

void ErpShell::logout() {
    // The barrier comes first so that the dialog opens above it. finished is emitted on acceptance
    // and on rejection alike, so the barrier goes away in both cases, while signing out needs
    // acceptance. open returns at once; the answer arrives through the signal.
    auto* barrier = new ShellBarrier(this);
    auto* dialog = makeLogoutDialog(this, true);
    connect(dialog, &QDialog::finished, this, [this, barrier](int result) {
        barrier->deleteLater();
        if (result == QDialog::Accepted) context_.signOut(this);
    });
    dialog->open();
}

// Climbs from the focused widget through its parents, because the focus may sit on an inner part
// of an editor. Read-only fields and combo boxes without text entry do not count, so Esc keeps its
// navigation role there.
bool ErpShell::hasEditableTextFocus() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly()) return true;
        if (auto* text = qobject_cast<QTextEdit*>(w); text && !text->isReadOnly()) return true;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) return true;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w); spin && !spin->isReadOnly()) return true;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) return true;
    }
    return false;
}

// An open dialog on the root stack can always be closed. Otherwise the top page must be something
// other than the shell or a page containing it; popping that one would remove the shell itself.
bool ErpShell::rootCanGoBack(PageStack* root) const {
    if (root->topDialog()) return true;
    if (!root->canGoBack()) return false;
    // The page that holds this shell is not a page to close.
    QWidget* top = root->top();
    return top && top != this && !top->isAncestorOf(this);
}

// The order of the tests is the priority of Esc: text entry and the PosScreen keep the key, then
// the root stack closes its top, then screens that read Esc get it, then the module's inner pages
// step back, and only at the end does the module give way to the home. Example: a module with one
// inner page open needs two presses to reach the home. False lets the key travel on to its target.
bool ErpShell::handleKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    if (hasEditableTextFocus()) return false;
    if (event->key() != Qt::Key_Escape) return false;
    if (!currentModule_ || currentScreenId_ == "PosScreen") return false;
    if (context_.options.rootNavigator)
        if (PageStack* root = context_.options.rootNavigator(); root && rootCanGoBack(root)) {
            root->pop();
            return true;
        }
    // The settings (and any screen registered as reading Esc) handle it themselves.
    if (currentScreenId_ == "ParametresScreen" || context_.registry().handlesEscape(currentScreenId_)) return false;
    if (moduleNavigator_ && moduleNavigator_->canGoBack()) {
        moduleNavigator_->pop();
        return true;
    }
    goHome();
    return true;
}

bool ErpShell::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, the filter sees events for every object, so the cheap tests
    // come first. isWidgetType also makes the static_cast below valid. A dialog is a window of its
    // own, so its keys fail the window test and reach it unchanged.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // Only keys of this shell's window, and none while the blocking layer is up.
        if (isVisible() && target->window() == window() && !overlay_->isVisible())
            return handleKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void ErpShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    // Only crossing the tablet width changes what the bars show.
    const bool tablet = isTablet(this);
    if (tablet != lastTablet_) {
        lastTablet_ = tablet;
        refresh();
    }
}

namespace {

// The callbacks hold the bare shell pointer, so these inputs must not be used after the shell is
// gone.
HomeScreenInputs makeHomeInputs(ErpShell* shell, const QString& search, const QuickAccessCodes& codes,
                                const QString& layout) {
    return HomeScreenInputs{
        .searchQuery = search,
        .navigate = [shell](QWidget* s, const QString& t) { shell->switchTo(s, t); },
        .quickAccessCodes = codes.codes(),
        .toggleQuickAccess = [shell](const std::string& code) { shell->toggleQuickAccess(code); },
        .layout = layout,
    };
}

}  // namespace

// Pushes current state into whichever home view exists. rebuildContent creates at most one of the
// two, and with a module open both pointers are null, so the call does nothing.
void ErpShell::updateHomeInputs() {
    if (homeView_) homeView_->setInputs(makeHomeInputs(this, searchQuery_, quickAccess_, layoutName()));
    if (dashboardView_) {
        const auto& user = context_.currentUser();
        DashboardHomeInputs inputs{
            .navigate = [this](QWidget* s, const QString& t) { switchTo(s, t); },
            .logoPath = logoPath_,
            .companyName = companyName(),
            .userId = user ? std::optional(user->id) : std::nullopt,
            .avatar = avatar_,
            .initials = user ? shellText(user->initials()) : QStringLiteral("U"),
            .firstName = user ? shellText(user->firstName) : QString(),
            .groupName = user ? shellText(user->groupName.value_or("")) : QString(),
            .logout = [this] { logout(); },
            .openParametres = [this] { openParametres(); },
        };
        // The callback stays empty for users without the right, which is how the dashboard is told
        // that there is nothing to open.
        if (showUtilisateurs())
            inputs.openUtilisateurs = [this] { switchToScreen("UsersManagementScreen", QStringLiteral("Utilisateurs")); };
        dashboardView_->setInputs(inputs);
    }
}

// Chooses the page from the state: the open module in a new page stack, else the home in the
// configured layout once loaded, else an empty widget. The three view pointers are cleared first,
// so that none still refers to the page about to be replaced.
void ErpShell::rebuildContent() {
    homeView_ = nullptr;
    dashboardView_ = nullptr;
    moduleNavigator_ = nullptr;
    QWidget* next = nullptr;
    if (currentModule_) {
        auto* navigator = new PageStack(currentModule_, [this] { goHome(); });
        navigator->setObjectName(QStringLiteral("moduleNavigator"));
        moduleNavigator_ = navigator;
        next = navigator;
    } else if (loaded_) {
        if (isDashboardHome()) {
            // The dashboard is created with empty inputs and receives the real ones from
            // updateHomeInputs at the end of this method.
            DashboardHomeInputs none;
            dashboardView_ = createDashboardHomeView(none, nullptr);
            next = dashboardView_;
        } else {
            homeView_ = createHomeView(makeHomeInputs(this, searchQuery_, quickAccess_, layoutName()), nullptr);
            next = homeView_;
        }
    }
    if (!next) next = new QWidget;  // no home page installed yet: the home area stays empty
    content_->setContent(next);
    updateHomeInputs();
}

// Recomputes everything around the page from the current state but does not replace the page; a
// change of module or layout also needs rebuildContent, called before it. On tablet width the side
// bar is shown collapsed whatever sidebarExpanded_ says, and the stored value returns when the
// window widens.
void ErpShell::refresh() {
    stack_->setCurrentWidget(loaded_ ? main_ : static_cast<QWidget*>(loading_));
    const bool tablet = isTablet(this);
    const bool dashboard = isDashboardHome();
    const auto& user = context_.currentUser();

    SidebarInputs side{
        .expanded = !tablet && sidebarExpanded_,
        .companyName = companyName(),
        .quickAccessItems = quickAccessItems(),
        .categories = filteredSideCategories(),
        .onToggle =
            [this, tablet] {
                // tablet is the value from when this refresh ran. That is enough, because
                // resizeEvent calls refresh when the width class changes, which installs a new
                // callback.
                if (tablet) return;
                sidebarExpanded_ = !sidebarExpanded_;
                // Only a toggle made at home becomes the remembered state. One made inside a
                // module lasts until the user leaves it.
                if (!currentModule_) homeSidebarExpanded_ = sidebarExpanded_;
                refresh();
            },
        .onHome = [this] { goHome(); },
        .onSettings = [this] { openParametres(); },
        .onNavigate = [this](const std::string& id, const QString& t) { switchToScreen(id, t); },
        .showUsers = showUtilisateurs(),
        .showAudit = showAudit(),
    };
    if (context_.registry().contains("AnalytiquesScreen") && userCanAccessModule(context_.currentUser(), "analytiques"))
        side.onAnalytics = [this] {
            // The right is checked again at the click, since the current user may have changed
            // after this callback was installed.
            if (userCanAccessModule(context_.currentUser(), "analytiques"))
                switchToScreen("AnalytiquesScreen", QStringLiteral("Analytiques"));
        };
    const int target = side.expanded ? kExpandedWidth : kCollapsedWidth;
    sidebar_->setInputs(std::move(side));
    sidebarColumn_->setVisible(!dashboard);
    // not typed: an animation's value
    if (sidebarColumn_->width() != target && sidebarAnimation_->endValue().toInt() != target) {
        sidebarAnimation_->stop();
        if (isVisible()) {
            sidebarAnimation_->setStartValue(sidebarColumn_->width());
            sidebarAnimation_->setEndValue(target);
            sidebarAnimation_->start();
        } else {
            sidebarAnimation_->setEndValue(target);
            sidebarColumn_->setFixedWidth(target);
        }
    }

    const bool showTopbar = !currentModule_ && !dashboard;
    topbar_->setVisible(showTopbar);
    topbar_->setInputs(TopbarInputs{
        .userId = user ? std::optional(user->id) : std::nullopt,
        .initials = user ? shellText(user->initials()) : QStringLiteral("U"),
        .userName = user ? shellText(user->firstName) : QString(),
        .groupName = user ? shellText(user->groupName.value_or("")) : QString(),
        .avatar = avatar_,
        .logoPath = logoPath_,
        .companyName = companyName(),
        .onSearch = currentModule_ ? std::function<void(const QString&)>()
                                   : [this](const QString& text) {
                                         // Typing updates only the home view. A full refresh per
                                         // letter would rebuild the inputs of both bars for no
                                         // gain.
                                         searchQuery_ = text;
                                         updateHomeInputs();
                                     },
        .onLogout = [this] { logout(); },
        .clientMode = isClientMode(),
        .onOpenSyncSettings = [this] { openSyncParams(); },
    });
    updateHomeInputs();
    updateOverlay();
}

PageStack* ErpShell::moduleNavigator() const { return moduleNavigator_.data(); }

}  // namespace tavrin::home
