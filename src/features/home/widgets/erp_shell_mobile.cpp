/*
 * Builds the narrow layout's widgets once, then drives them from a small set of state fields: the
 * open module, its screen name, title, navigation code and the search text. Drawer entries,
 * bottom-bar taps and the home view's navigation all end in switchTo() or goHome(), which write
 * that state and then call rebuildBody() and refreshAppBar() to bring the widgets in line with it.
 * The drawer floats over the layout and is refilled when it opens, from the current user and the
 * screen registry. Start-up reads and connection pings run on the worker, and their results come
 * back to the main thread guarded by alive_, which the destructor drops first.
 */
#include "features/home/widgets/erp_shell_mobile.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/synced_image_widget.h"
#include "features/home/widgets/erp_bottom_nav.h"
#include "features/home/widgets/home_views.h"
#include "features/home/widgets/shell_palette.h"
#include "features/home/widgets/shell_style.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/clock.h"

namespace tavrin::home {
namespace {

// Reads the standard string as UTF-8, so accented names and paths survive the conversion.
QString mobileText(const std::string& s) { return QString::fromStdString(s); }

// A shaded layer under the open drawer; a tap on it closes the drawer.
class DrawerScrim : public QWidget {
public:
    // The scrim sits outside the shell's layout: placeDrawer() sizes it and openDrawer() puts it
    // between the page and the drawer.
    DrawerScrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("drawerScrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Alpha 90 out of 255 is a black of about 35 %, so the page stays visible underneath.
        p.fillRect(rect(), QColor(0, 0, 0, 90));
    }
    // The base handler is not called, so the press counts as handled here and does not travel on
    // to the shell.
    void mousePressEvent(QMouseEvent*) override {
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Rows that share a section must stay next to each other, because rebuildDrawer() writes a heading
// whenever the section changes. A CRM row placed after the Ventes rows would produce a second CRM
// heading.
struct DrawerRow {
    // Empty for a row shown without a heading, directly after "Accueil".
    const char* section;
    const char* label;
    const char* icon;
    const char* access;  // the module the user must be able to open
    // The registry key of the screen to create. It is not unique in the table: "CalendrierScreen"
    // serves both crm_calendrier and planning, so a row is told apart by its code.
    const char* screenId;
    // The title once the screen is open, which may be shorter than the drawer label: "Facturation
    // & Devis" opens as "Facturation".
    const char* title;
    // Becomes the shell's current navigation code. For pos, stocks and crm_clients it is the same
    // code the bottom bar uses, so both ways in leave the same state.
    const char* code;
};

// The module entries between "Accueil" and the administration section.
constexpr DrawerRow kDrawerModules[] = {
    {"", "Analytiques", "bar_chart", "analytiques", "AnalytiquesScreen", "Analytiques", "analytiques"},
    {"CRM", "Clients", "contacts", "crm_clients", "ClientScreen", "Clients", "crm_clients"},
    {"CRM", "Tiers payants", "health_and_safety", "tiers_payants", "TiersPayantListScreen", "Tiers payants",
     "tiers_payants"},
    {"CRM", "Prospects", "person_search", "crm_prospects", "ProspectScreen", "Prospects", "crm_prospects"},
    {"CRM", "Calendrier", "calendar_today", "crm_calendrier", "CalendrierScreen", "Calendrier", "crm_calendrier"},
    {"CRM", "Opportunités", "lightbulb", "crm_leads", "LeadScreen", "Opportunités", "crm_leads"},
    {"CRM", "Campagnes", "campaign", "crm_campagnes", "MessagerieScreen", "Campagnes", "crm_campagnes"},
    {"CRM", "Tickets", "support_agent", "crm_tickets", "TicketsScreen", "Tickets", "crm_tickets"},
    {"CRM", "Tableau de bord CRM", "dashboard", "crm_dashboard", "DashboardScreen", "Tableau de bord", "crm_dashboard"},
    {"Ventes", "Point de vente", "point_of_sale", "pos", "PosScreen", "Point de vente", "pos"},
    {"Ventes", "Plan de salle", "table_restaurant", "plan_salle", "VueSalleScreen", "Plan de salle", "plan_salle"},
    {"Ventes", "Facturation & Devis", "receipt_long", "facturation_devis", "FacturationScreen", "Facturation",
     "facturation_devis"},
    {"Comptabilité & Finance", "Journaux de caisse", "menu_book", "caisse", "JournauxCaisseScreen",
     "Journaux de caisse", "caisse"},
    {"Comptabilité & Finance", "Comptabilité", "account_balance", "comptabilite", "ComptabiliteHomeScreen",
     "Comptabilité", "comptabilite"},
    {"Comptabilité & Finance", "Achats", "shopping_cart", "achat", "AchatScreen", "Achats", "achat"},
    {"Comptabilité & Finance", "Expression de besoin", "assignment", "expression_besoin", "ExpressionBesoinListScreen",
     "Expression de besoin", "expression_besoin"},
    {"Comptabilité & Finance", "Trésorerie", "account_balance_wallet", "tresorerie", "TresorerieScreen", "Trésorerie",
     "tresorerie"},
    {"Inventaire", "Catalogue", "inventory_2", "catalogue", "CatalogueScreen", "Catalogue", "catalogue"},
    {"Inventaire", "Stocks", "warehouse", "stocks", "StockScreen", "Stocks", "stocks"},
    {"Inventaire", "Fournisseurs", "local_shipping", "fournisseurs", "FournisseursScreen", "Fournisseurs",
     "fournisseurs"},
    {"Inventaire", "Entrepôt & Emplacement", "store", "entrepot_emplacement", "EntrepotsScreen",
     "Entrepôt & Emplacement", "entrepot_emplacement"},
    {"Productivité", "Planning RDV", "calendar_month", "planning", "CalendrierScreen", "Planning RDV", "planning"},
    {"Productivité", "Messagerie", "email", "messagerie", "MessagerieScreen", "Messagerie", "messagerie"},
    {"Productivité", "Chat interne", "chat_bubble", "chat_interne", "ConversationScreen", "Chat interne",
     "chat_interne"},
    {"Ressources humaines", "Personnel", "badge", "personnel", "PersonnelHubScreen", "Personnel", "personnel"},
    {"Ressources humaines", "Pointage", "fingerprint", "pointage", "PointageScreen", "Pointage", "pointage"},
    {"Paiements", "TavrinTPE", "credit_card", "tpe", "TpeScreen", "TavrinTPE", "tpe"},
};

}  // namespace

// Depends on its two arguments and the row table alone, with no shell needed. "Accueil" and
// "Paramètres" are added unconditionally, so the list is not empty even without a user or
// registered screens.
std::vector<DrawerEntry> ErpShellMobile::drawerEntries(const std::optional<users::User>& user,
                                                       const ModuleScreenRegistry& registry) {
    std::vector<DrawerEntry> out;
    out.push_back({.label = QStringLiteral("Accueil"), .icon = "home", .code = "home"});
    for (const auto& row : kDrawerModules) {
        // Both tests must pass: the user may open the module and its screen can be created. A row
        // failing either one is left out rather than shown disabled.
        if (!userCanAccessModule(user, row.access) || !registry.contains(row.screenId)) continue;
        out.push_back({.section = QString::fromUtf8(row.section),
                       .label = QString::fromUtf8(row.label),
                       .icon = row.icon,
                       .screenId = row.screenId,
                       .title = QString::fromUtf8(row.title),
                       .code = row.code});
    }
    const QString admin = QStringLiteral("Administration");
    out.push_back({.section = admin, .label = QStringLiteral("Paramètres"), .icon = "settings", .code = "parametres"});
    // Without a user this is false, and the two administration screens below stay out of the list.
    const bool isAdmin = user && user->isAdmin;
    if (isAdmin && registry.contains("UsersManagementScreen"))
        out.push_back({.section = admin,
                       .label = QStringLiteral("Utilisateurs"),
                       .icon = "manage_accounts",
                       .screenId = "UsersManagementScreen",
                       .title = QStringLiteral("Utilisateurs"),
                       .code = "utilisateurs"});
    // The registry is asked for each administration screen separately, so one can appear without
    // the other.
    if (isAdmin && registry.contains("AuditLogScreen"))
        out.push_back({.section = admin,
                       .label = QStringLiteral("Journal d'audit"),
                       .icon = "history",
                       .screenId = "AuditLogScreen",
                       .title = QStringLiteral("Journal d'audit"),
                       .code = "audit"});
    return out;
}

// The widgets must exist before rebuildBody() and refreshAppBar() run at the end, since those
// dereference them without a check. The slow reads are started in between and fill in the logo and
// photo later.
ErpShellMobile::ErpShellMobile(ShellOptions options, QWidget* parent)
    : QWidget(parent), context_(std::move(options)) {
    setObjectName(QStringLiteral("erpShellMobile"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this object, so the background does not cascade to the child widgets.
    setStyleSheet(QStringLiteral("#erpShellMobile { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildAppBar();
    body_ = new ShellContentArea(this);
    bottomNav_ = new ErpBottomNav([this](const BottomNavItem& item) { onBottomNavTap(item); }, [this] { openDrawer(); },
                                  this);
    col->addWidget(appBar_);
    col->addWidget(body_, 1);
    col->addWidget(bottomNav_);

    // The scrim and the drawer are children of the shell but are not added to the column, which
    // lets them overlap the page instead of pushing it aside.
    scrim_ = new DrawerScrim([this] { closeDrawer(); }, this);
    scrim_->hide();
    drawer_ = new QWidget(this);
    drawer_->setObjectName(QStringLiteral("drawer"));
    drawer_->setAttribute(Qt::WA_StyledBackground);
    drawer_->setStyleSheet(QStringLiteral("#drawer { background: white; }"));
    drawerLayout_ = new QVBoxLayout(drawer_);
    drawerLayout_->setContentsMargins(0, 0, 0, 0);
    drawerLayout_->setSpacing(0);
    drawer_->hide();

    // Start-up: the ping keeps the shared connection flag current on a LAN client.
    clientMode_ = context_.isClientMode();
    // On the server machine neither a ping nor a timer is started.
    if (clientMode_) {
        auto& connection = context_.connection();
        // Gives listeners a starting value before the first ping has had time to answer.
        connection.connectedNotifier().set(connection.isInitialized());
        ping();
        pingTimer_ = Clock::instance().startTimer(std::chrono::seconds(10), true, [this] { ping(); });
    }
    // The worker gets plain pointers to the services and not the shell, which may be destroyed
    // while the reads are still running.
    auto* settings = &context_.parametres();
    auto* database = &context_.database();
    // Taken here on the main thread, so the worker does not touch the current user.
    const std::optional<std::int64_t> personnelId = context_.currentUser() ? context_.currentUser()->personnelId : std::nullopt;
    // Carries the photo from the worker to the main-thread step. Both lambdas share ownership, so
    // it outlives this constructor.
    auto photo = std::make_shared<std::optional<std::string>>();
    context_.run(
        [settings, database, personnelId, photo] {
            settings->initialize();
            *photo = staffPhotoOf(*database, personnelId);
        },
        [this, settings, photo] {
            // Without general settings the logo path stays empty, and refreshAppBar() then leaves
            // the built-in logo in place.
            const auto generaux = settings->parametresGeneraux();
            logoPath_ = generaux ? mobileText(generaux->identite.logoPath) : QString();
            avatar_ = *photo;
            refreshAppBar();
            // The drawer may already be open with the initial in its header, so it is rebuilt to
            // show the photo. Without a photo nothing in it would change.
            if (avatar_) rebuildDrawer();
        },
        alive_);
    // No callback is passed: the names are wanted for the terminology only, and the shell itself
    // does nothing when they arrive.
    context_.loadModuleLabels({}, alive_);
    // A change of the decimals setting hands the home view its inputs again. While a module is
    // open, updateHomeInputs() finds no home view and returns.
    decimalsWatch_ = AppConstants::showDecimalsNotifier.addListener([this](const bool&) {
        refreshAppBar();
        updateHomeInputs();
    });
    rebuildBody();
    refreshAppBar();
}

// Callbacks on their way back capture this. Resetting alive_ expires the weak pointer given to
// run(), so their main-thread part is skipped, and the timer and the listener are released before
// the child widgets go.
ErpShellMobile::~ErpShellMobile() {
    *alive_ = false;
    alive_.reset();
    pingTimer_.reset();
    decimalsWatch_.reset();
}

// Starts at most one ping at a time for this shell. A round that comes while the previous one is
// still waiting is dropped, not queued, so a slow server does not fill the worker.
void ErpShellMobile::ping() {
    // exchange() tests and sets in one step: the first call reads false and goes on, a second call
    // during the ping reads true and returns.
    if (pingInFlight_->exchange(true)) return;
    auto* connection = &context_.connection();
    // The worker holds its own share of the flag, so it can clear it even after the shell is gone.
    auto inFlight = pingInFlight_;
    context_.run(
        [connection, inFlight] {
            connection->ping();
            inFlight->store(false);
        },
        {}, alive_);
}

// Creates two bars side by side in one row, the normal one and the search one. refreshAppBar()
// shows one and hides the other, so nothing is rebuilt when the search opens.
void ErpShellMobile::buildAppBar() {
    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("appBar"));
    appBar_->setFixedHeight(56);
    appBar_->setAttribute(Qt::WA_StyledBackground);
    appBar_->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(QColor(AppTheme::primary).name()));
    auto* stackRow = new QHBoxLayout(appBar_);
    stackRow->setContentsMargins(0, 0, 0, 0);

    // The buttons start as children of the app bar and are moved to the right parent when a layout
    // takes them.
    auto iconButton = [this](const char* name, const char* icon) {
        auto* b = new QPushButton(appBar_);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(44, 44);
        b->setIcon(AppTheme::icon(icon, QColor(Qt::white), 22));
        b->setIconSize({22, 22});
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        return b;
    };

    normalBar_ = new QWidget(appBar_);
    auto* normal = new QHBoxLayout(normalBar_);
    normal->setContentsMargins(10, 0, 6, 0);
    // The company logo when one is set, the built-in white logo otherwise
    // (and while the company's cannot be shown); a tap opens the drawer.
    logo_ = iconButton("appBarLogo", "");
    logo_->setFixedSize(36, 36);
    auto* logoLayout = new QVBoxLayout(logo_);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoImage_ = new SyncedImageWidget(logo_);
    logoImage_->setObjectName(QStringLiteral("appBarLogoImage"));
    logoImage_->setCategory("logos");
    logoImage_->setImageSize(36, 36);
    logoImage_->setFit(SyncedImageWidget::Fit::contain);
    logoImage_->setBorderRadius(6);
    // The image covers the whole button. Letting mouse events through is what makes a tap reach
    // the button and open the drawer.
    logoImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logoImage_->setPlaceholder([](QWidget* host) {
        auto* mark = new QLabel(AppTheme::iconText("business"), host);
        mark->setObjectName(QStringLiteral("builtInLogo"));
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("color: white; background: transparent;") + glyphCss(24));
        return mark;
    });
    // Starts without an image, so the placeholder mark shows until the settings have been read.
    logoImage_->setImage(std::nullopt);
    logoLayout->addWidget(logoImage_);
    connect(logo_, &QPushButton::clicked, this, [this] { openDrawer(); });
    title_ = new QLabel(normalBar_);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->setFont(AppTheme::textFont(17, QFont::DemiBold));
    title_->setStyleSheet(QStringLiteral("color: white;"));
    auto* search = iconButton("appBarSearch", "search");
    connect(search, &QPushButton::clicked, this, [this] { setSearchOpen(true); });
    normal->addWidget(logo_);
    normal->addSpacing(8);
    // The title takes the spare width, which keeps the search button at the right edge.
    normal->addWidget(title_, 1);
    normal->addWidget(search);

    searchBar_ = new QWidget(appBar_);
    auto* searchRow = new QHBoxLayout(searchBar_);
    searchRow->setContentsMargins(4, 0, 6, 0);
    auto* back = iconButton("appBarSearchBack", "arrow_back");
    connect(back, &QPushButton::clicked, this, [this] { setSearchOpen(false); });
    searchField_ = new QLineEdit(searchBar_);
    searchField_->setObjectName(QStringLiteral("appBarSearchField"));
    searchField_->setFrame(false);
    searchField_->setPlaceholderText(QStringLiteral("Rechercher un module…"));
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
    searchField_->setFont(AppTheme::textFont(15));
    searchClear_ = iconButton("appBarSearchClear", "close");
    // Typing and the clear button both pass through here, which keeps the query, the clear button
    // and the home view in step. Code that blocks the field's signals has to do this work itself.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchQuery_ = text;
        searchClear_->setVisible(!text.isEmpty());
        updateHomeInputs();
    });
    // The tap moved the focus away from the field, so it is given back for the next word to be
    // typed at once.
    connect(searchClear_, &QPushButton::clicked, this, [this] {
        searchField_->clear();
        searchField_->setFocus(Qt::OtherFocusReason);
    });
    searchRow->addWidget(back);
    searchRow->addWidget(searchField_, 1);
    searchRow->addWidget(searchClear_);
    stackRow->addWidget(normalBar_);
    stackRow->addWidget(searchBar_);
}

// Closing also drops the query, so the home view goes back to its unfiltered inputs. Opening
// leaves the query untouched.
void ErpShellMobile::setSearchOpen(bool open) {
    searchOpen_ = open;
    if (!open) {
        // With the signal blocked, textChanged does not run, so the query and the home view are
        // updated by hand, once.
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
        searchQuery_.clear();
        updateHomeInputs();
    }
    refreshAppBar();
    // The focus comes after refreshAppBar(), when the search bar is already visible.
    if (open) searchField_->setFocus(Qt::OtherFocusReason);
}

// Copies the state fields to the widgets and changes no state, so it can be called again at any
// time. Whoever changes one of those fields has to call it afterwards.
void ErpShellMobile::refreshAppBar() {
    // While a module is open the shell shows no top bar at all.
    appBar_->setVisible(!currentModule_);
    normalBar_->setVisible(!searchOpen_);
    searchBar_->setVisible(searchOpen_);
    searchClear_->setVisible(!searchQuery_.isEmpty());
    title_->setText(currentTitle_);
    logoImage_->setImage(logoPath_.isEmpty() ? std::nullopt : std::optional(logoPath_.toStdString()));
    // Runs with a module open too, because the bottom bar stays on screen when the app bar is
    // hidden.
    bottomNav_->setCurrentCode(currentNavCode_);
}

void ErpShellMobile::updateHomeInputs() {
    // The home view exists only while no module is open, so callers need not check for it first.
    if (!homeView_) return;
    homeView_->setInputs(HomeScreenInputs{
        .searchQuery = searchQuery_,
        .navigate = [this](QWidget* s, const QString& t) { switchTo(s, t, ""); },
        .quickAccessCodes = quickAccess_.codes(),
        .toggleQuickAccess =
            [this](const std::string& code) {
                // Kept in memory only, for as long as this layout lives.
                quickAccess_.toggle(code);
                // The view does not see the toggle by itself; it is handed the new list of codes
                // here.
                updateHomeInputs();
            },
        .layout = QStringLiteral("classique"),
    });
}

// Chooses the content from currentModule_ alone, so callers set or clear that field first. Both
// view pointers are cleared before the choice, so at most one of them is set afterwards.
void ErpShellMobile::rebuildBody() {
    homeView_ = nullptr;
    moduleNavigator_ = nullptr;
    QWidget* next = nullptr;
    if (currentModule_) {
        // The module becomes the first page of its own stack, which gets goHome() as its callback.
        auto* navigator = new PageStack(currentModule_, [this] { goHome(); });
        navigator->setObjectName(QStringLiteral("moduleNavigator"));
        moduleNavigator_ = navigator;
        next = navigator;
    } else {
        homeView_ = createHomeView(HomeScreenInputs{}, nullptr);
        next = homeView_;
    }
    // An empty widget stands in when no view could be made, so the body does not receive a null
    // content.
    if (!next) next = new QWidget;
    body_->setContent(next);
    // The home view was created with empty inputs; this gives it the real ones. With a module open
    // it does nothing.
    updateHomeInputs();
}

// Takes a screen that already exists; switchToScreen() is the way in from a screen name. The state
// is written completely before the widgets are refreshed, so they do not show one module's title
// with another's code.
void ErpShellMobile::switchTo(QWidget* screen, const QString& title, const std::string& code) {
    // A screen that could not be created leaves everything as it was, including an open drawer or
    // search.
    if (!screen) return;
    searchOpen_ = false;
    {
        // Blocked so that clearing the field does not update a home view that is about to be
        // replaced.
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
    }
    searchQuery_.clear();
    currentModule_ = screen;
    // Read from the widget and not passed in, so screens opened from within another screen are
    // named as well. openParametres() needs this name to come back.
    currentScreenId_ = moduleScreenIdOf(screen);
    currentTitle_ = title;
    currentNavCode_ = code;
    ++contentVersion_;
    rebuildBody();
    refreshAppBar();
    closeDrawer();
}

// Creates a new instance on each call, so a screen opened again does not keep its earlier widget.
// An unregistered name changes nothing.
void ErpShellMobile::switchToScreen(const std::string& screenId, const QString& title, const std::string& code) {
    // The payer organisations open the client directory as the drawer's "Clients" does.
    const std::string opensWith = screenId == "TiersPayantListScreen" ? "crm_clients" : "";
    // The callback lets the new screen open a further one and lives on after this call, hence the
    // copy of opensWith. From "TiersPayantListScreen" the next screen gets the code "crm_clients";
    // from other screens it gets an empty code.
    QWidget* screen = createModuleScreen(context_.registry(), screenId,
                                         [this, opensWith](QWidget* s, const QString& t) { switchTo(s, t, opensWith); });
    if (screen) switchTo(screen, title, code);
}

// Asks for the module names again, then clears the module before rebuildBody(), which would
// otherwise show it again. A search open at home is kept: its query is handed to the new home
// view. The drawer is not closed here.
void ErpShellMobile::goHome() {
    context_.loadModuleLabels({}, alive_);
    currentModule_ = nullptr;
    currentScreenId_.clear();
    currentTitle_ = QStringLiteral("Accueil");
    currentNavCode_ = "home";
    ++contentVersion_;
    rebuildBody();
    refreshAppBar();
}

// The place to return to is copied first, because switchTo() overwrites those fields. From Stocks
// the way back calls switchToScreen("StockScreen", "Stocks", "stocks"), which creates the screen
// anew. From home, both the module code and the way back stay empty.
void ErpShellMobile::openParametres() {
    const bool moduleOpen = currentModule_ != nullptr;
    const std::string screenId = currentScreenId_;
    const QString title = currentTitle_;
    const std::string navCode = currentNavCode_;
    std::optional<std::string> code;
    if (moduleOpen) code = context_.registry().settingsModuleCode(screenId);
    std::function<void()> back;
    if (moduleOpen)
        back = [this, screenId, title, navCode] { switchToScreen(screenId, title, navCode); };
    switchTo(createSettingsScreen(context_, code, std::nullopt, std::move(back)), QStringLiteral("Paramètres"),
             "parametres");
}

// The home code is handled first and needs no access check. A code that is neither home nor in the
// table below does nothing.
void ErpShellMobile::onBottomNavTap(const BottomNavItem& item) {
    const auto& user = context_.currentUser();
    if (item.code == "home") {
        goHome();
        return;
    }
    struct Target {
        const char* code;
        const char* screenId;
        const char* title;
    };
    // The titles are the bottom bar's own: pos opens as "Ventes" here and as "Point de vente" from
    // the drawer.
    static constexpr Target targets[] = {
        {"pos", "PosScreen", "Ventes"}, {"stocks", "StockScreen", "Stocks"}, {"crm_clients", "ClientScreen", "Clients"}};
    for (const auto& t : targets)
        if (item.code == t.code) {
            // A destination the user may not open does nothing.
            if (userCanAccessModule(user, t.code)) switchToScreen(t.screenId, QString::fromUtf8(t.title), t.code);
            return;
        }
}

// open() returns at once, so the answer arrives through finished. Only an accepted dialog signs
// out; a cancelled one leaves the shell as it is.
void ErpShellMobile::logout() {
    auto* dialog = makeLogoutDialog(this, false);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) context_.signOut(this);
    });
    dialog->open();
}

// Visibility in Qt includes the parents, so this is also false while the shell itself is hidden.
bool ErpShellMobile::drawerOpen() const { return drawer_->isVisible(); }

// Refilled on each opening, so a change of user, rights or photo shows without any notification.
void ErpShellMobile::openDrawer() {
    rebuildDrawer();
    placeDrawer();
    scrim_->show();
    // The order of the two raises matters: the drawer goes up last, otherwise the scrim would
    // cover it and take its taps.
    scrim_->raise();
    drawer_->show();
    drawer_->raise();
}

void ErpShellMobile::closeDrawer() {
    drawer_->hide();
    scrim_->hide();
}

void ErpShellMobile::placeDrawer() {
    scrim_->setGeometry(rect());
    // 85 % of the width, capped at 304: a 320 px window gives 272, a 400 px one would give 340 and
    // gets 304. The strip left on the right is where a tap closes the drawer.
    drawer_->setGeometry(0, 0, qMin(304, width() * 85 / 100), height());
}

void ErpShellMobile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Neither widget is in a layout, so they have to follow the window's size by hand, also while
    // hidden.
    placeDrawer();
}

// Entries without a screen name are told apart by their code. The home branch closes the drawer
// itself because goHome() does not; the other two rely on switchTo() for that.
void ErpShellMobile::runDrawerEntry(const DrawerEntry& entry) {
    if (entry.code == "home") {
        closeDrawer();
        goHome();
    } else if (entry.code == "parametres") {
        openParametres();
    } else {
        switchToScreen(entry.screenId, entry.title, entry.code);
    }
}

// Empties the drawer's layout and fills it again from top to bottom: header, scrolling entries,
// separator, logout.
void ErpShellMobile::rebuildDrawer() {
    while (auto* item = drawerLayout_->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so both are disposed of. The
        // widget's deletion waits for the event loop, in case one of its own events is still being
        // handled.
        if (auto* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& user = context_.currentUser();
    // Header: the initials' first letter on the primary band, the first name and the role.
    auto* header = new QWidget(drawer_);
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#drawerHeader { background: %1; }").arg(QColor(AppTheme::primary).name()));
    header->setFixedHeight(120);
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(16, 30, 16, 16);
    const QString name = user ? mobileText(user->firstName) : QString();
    // "marie" gives "M"; without a user or a first name the circle shows "?".
    auto* letter = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), header);
    letter->setObjectName(QStringLiteral("drawerAvatar"));
    letter->setFixedSize(48, 48);
    letter->setAlignment(Qt::AlignCenter);
    letter->setFont(AppTheme::textFont(20, QFont::Bold));
    // A radius of 24 on a 48 px square makes a full circle.
    letter->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,0.2); border-radius: 24px;"));
    QWidget* avatarBox = letter;
    if (avatar_) {
        // The photo in the circle; the letter stands in while it resolves or fails.
        auto* photo = new SyncedImageWidget(header);
        photo->setObjectName(QStringLiteral("drawerPhoto"));
        photo->setCategory("personnel");
        photo->setFixedSize(48, 48);
        photo->setImageSize(48, 48);
        photo->setFit(SyncedImageWidget::Fit::cover);
        photo->setBorderRadius(24);
        // The text is copied before the label is deleted, since the placeholder is built from it
        // later.
        const QString initial = letter->text();
        delete letter;
        photo->setPlaceholder([initial](QWidget* host) {
            auto* l = new QLabel(initial, host);
            l->setAlignment(Qt::AlignCenter);
            l->setFont(AppTheme::textFont(20, QFont::Bold));
            l->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,0.2); border-radius: 24px;"));
            return l;
        });
        photo->setImage(avatar_);
        avatarBox = photo;
    }
    auto* texts = new QVBoxLayout;
    auto* nameLabel = new QLabel(name, header);
    nameLabel->setObjectName(QStringLiteral("drawerName"));
    nameLabel->setFont(AppTheme::textFont(16, QFont::Bold));
    nameLabel->setStyleSheet(QStringLiteral("color: white;"));
    // Without a signed-in user the role shown is "Utilisateur".
    auto* role = new QLabel(user && user->isAdmin ? QStringLiteral("Administrateur") : QStringLiteral("Utilisateur"),
                            header);
    role->setObjectName(QStringLiteral("drawerRole"));
    role->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.75);"));
    texts->addWidget(nameLabel);
    texts->addWidget(role);
    headRow->addWidget(avatarBox);
    headRow->addLayout(texts, 1);
    drawerLayout_->addWidget(header);

    auto* scroll = new QScrollArea(drawer_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(thinScrollBarCss(QColor(0, 0, 0, 60)));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("drawerModules"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(0);
    // Starts empty like the section of the first entries, so "Accueil" and "Analytiques" get no
    // heading. A section whose entries were all filtered out gets none either.
    QString section;
    for (const auto& entry : drawerEntries(user, context_.registry())) {
        if (entry.section != section) {
            section = entry.section;
            if (!section.isEmpty()) {
                auto* heading = new QLabel(section.toUpper(), list);
                heading->setObjectName(QStringLiteral("drawerHeading"));
                QFont f = AppTheme::textFont(11, QFont::Bold);
                f.setPixelSize(10);
                f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
                heading->setFont(f);
                heading->setStyleSheet(QStringLiteral("color: %1; padding: 12px 16px 4px 16px;")
                                           .arg(QColor(ShellPalette::drawerHeading).name()));
                rows->addWidget(heading);
            }
        }
        // In Qt button text a single & marks a shortcut key, and labels such as "Facturation &
        // Devis" contain one, hence the conversion.
        auto* b = new QPushButton(plainButtonText(entry.label), list);
        b->setObjectName(QStringLiteral("drawerEntry"));
        b->setProperty("entryCode", mobileText(entry.code));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(AppTheme::icon(entry.icon, QColor(AppTheme::primary), 20));
        b->setIconSize({20, 20});
        b->setFont(AppTheme::textFont(14));
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none; border-radius: 0;"
                                        " background: transparent; color: #1A1A1A; }"
                                        "QPushButton:hover { background: #F3F4F6; }"));
        // The entry is captured by value, because the list being walked is a temporary that is
        // gone after the loop.
        connect(b, &QPushButton::clicked, this, [this, entry] { runDrawerEntry(entry); });
        rows->addWidget(b);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    rows->addStretch();
    scroll->setWidget(list);
    // Only the entries scroll and take the spare height, so the header and the logout row stay in
    // view.
    drawerLayout_->addWidget(scroll, 1);

    auto* line = new QFrame(drawer_);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(ShellPalette::topbarLine).name()));
    drawerLayout_->addWidget(line);
    auto* logoutRow = new QPushButton(QStringLiteral("Déconnexion"), drawer_);
    logoutRow->setObjectName(QStringLiteral("drawerLogout"));
    logoutRow->setFlat(true);
    logoutRow->setCursor(Qt::PointingHandCursor);
    logoutRow->setIcon(AppTheme::icon("logout", QColor(ShellPalette::logoutRed), 20));
    logoutRow->setMinimumHeight(48);
    logoutRow->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none; border-radius: 0;"
                                            " background: transparent; color: %1; }")
                                 .arg(QColor(ShellPalette::logoutRed).name()));
    // The drawer is closed first, so the confirmation opens over the page and a cancelled logout
    // returns there.
    connect(logoutRow, &QPushButton::clicked, this, [this] {
        closeDrawer();
        logout();
    });
    drawerLayout_->addWidget(logoutRow);
}

// The pointer clears itself when the stack is deleted, so the result is null at home.
PageStack* ErpShellMobile::moduleNavigator() const { return moduleNavigator_.data(); }

}  // namespace tavrin::home
