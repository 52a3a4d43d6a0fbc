/*
 * Holds what the shell needs around its pages: access to services, background work, sign-out,
 * creation of screens and the area that shows them. ShellContext hands out each service from its
 * options or, failing that, the shared instance. Its run method sends slow work away and drops the
 * result once the caller's alive token has expired; loadModuleLabels uses it when there is no
 * local database. Screens are tagged with their id on creation, and moduleScreenIdOf reads that
 * tag back.
 */
#include "features/home/widgets/erp_shell_common.h"

#include <QPointer>

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>


#include "core/database/isar_database_service_native.h"
#include "features/personnel/services/personnel_service.h"
#include "core/repository/dadud_service.h"
#include "core/services/app_terminology_service.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/screen_work.h"
#include "core/widgets/message_bar.h"
#include "features/home/services/module_labels_service.h"
#include "features/home/widgets/shell_palette.h"
#include "features/home/widgets/shell_style.h"
#include "features/parametres/screens/parametres_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/dispatcher.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin::home {

ShellContext::ShellContext(ShellOptions o) : options(std::move(o)) {}

// The shared instance is touched only when the options name no service, so a caller can supply its
// own. The choice is made again at each call, and the accessors below work the same way.
users::UserService& ShellContext::users() const {
    return options.users ? *options.users : users::UserService::instance();
}
parametres::ParametresService& ShellContext::parametres() const {
    return options.parametres ? *options.parametres : parametres::ParametresService::instance();
}
IsarDatabaseService& ShellContext::database() const {
    return options.database ? *options.database : IsarDatabaseService::instance();
}
DadudService& ShellContext::connection() const {
    return options.connection ? *options.connection : DadudService::instance();
}
Preferences& ShellContext::preferences() const {
    return options.preferences ? *options.preferences : plugins::preferences();
}
const ModuleScreenRegistry& ShellContext::registry() const {
    return options.registry ? *options.registry : ModuleScreenRegistry::instance();
}
const std::optional<users::User>& ShellContext::currentUser() const { return users().currentUser(); }

// True only once the database service is initialised and has no database of its own. Before
// initialisation it is false, so callers then take the local path.
bool ShellContext::isClientMode() const { return database().isInitialized() && !database().hasDatabase(); }

// alive is a token whose bool is not read: the owner keeps the shared_ptr, and its destruction is
// what cancels done. The work itself is not cancelled, so it must not rely on the shell still
// being there.
void ShellContext::run(std::function<void()> work, std::function<void()> done, const std::weak_ptr<bool>& alive) const {
    auto guarded = [alive, done = std::move(done)] {
        // A result that comes back after the shell went is dropped.
        if (alive.lock() && done) done();
    };
    // A supplied worker receives the work unwrapped; the catch below belongs to the other path
    // only.
    if (options.worker) {
        options.worker(std::move(work), std::move(guarded));
        return;
    }
    runOnScreenWorkers(
        [work = std::move(work)] {
            // The exception is swallowed and not passed on, so done cannot tell failure from
            // success. Work that may fail has to record its outcome itself, as loadModuleLabels
            // does with its optional.
            try {
                work();
            } catch (const std::exception&) {
            }
        },
        std::move(guarded));
}

// With a local database the labels are read on the spot and done is called before this returns, so
// alive is not needed. In client mode the read goes through run and done comes later, or not at
// all if the read fails.
void ShellContext::loadModuleLabels(std::function<void(const ModuleLabelMap&)> done,
                                    const std::weak_ptr<bool>& alive) const {
    // The terminology service is updated before done, so a callback that redraws the shell already
    // finds the new words.
    const auto apply = [done = std::move(done)](ModuleLabelMap labels) {
        AppTerminologyService::instance().apply(labels);
        if (done) done(labels);
    };
    // The closures capture this pointer and not the context, so the database service, not the
    // ShellContext, has to outlive the read.
    IsarDatabaseService* db = &database();
    if (!isClientMode()) {
        ModuleLabelMap labels;
        try {
            labels = lireLibellesModules(*db);
        } catch (const std::exception&) {
            // Unreadable names: the built-in ones are shown.
        }
        // After a failed local read this applies an empty map, which puts the built-in names back.
        // The client path differs: it applies nothing on failure.
        apply(std::move(labels));
        return;
    }
    // Shared by both closures: the work fills it and the completion reads it. It stays empty when
    // the read threw.
    auto read = std::make_shared<std::optional<ModuleLabelMap>>();
    run(
        [db, read] {
            try {
                *read = lireLibellesModules(*db);
            } catch (const std::exception&) {
                // No answer: the names shown stay until the next return home.
            }
        },
        [read, apply] {
            if (*read) apply(std::move(**read));
        },
        alive);
}

bool ShellContext::signOut(QWidget* context) const {
    // The journal line and the lease's release are round trips on a client
    // machine: they run on a worker while the shell says it is signing out.
    auto* press = context->findChild<BusyPress*>("signOutPress", Qt::FindDirectChildrenOnly);
    // The BusyPress is a named direct child of context, so a second call finds the same one and
    // its busy state blocks a double sign-out.
    if (!press) {
        press = new BusyPress(context);
        press->setObjectName("signOutPress");
    }
    if (press->busy()) return false;
    users::UserService* service = &users();
    // Called here, before the worker starts; only the function it returns runs there, and that may
    // be empty when nothing remote is left to do.
    auto remote = service->beginLogout();
    const auto back = options.backToLogin;
    QPointer<QWidget> guard(context);
    return press->run(
        [remote, service, back]() -> std::function<void()> {
            if (remote) remote();
            return [service, back] {
                // The session is ended before going back, so the login page does not open on a
                // user who is still signed in.
                service->endLogout();
                if (back) back();
            };
        },
        [guard, service](const QString& e) {
            // A failed remote part still ends the local session. guard is null if the widget was
            // destroyed meanwhile, and the message is then skipped.
            service->endLogout();
            if (guard) showError(guard, e);
        },
        QStringLiteral("Déconnexion en cours..."));
}

// The tag comes first because a registry id need not equal the class name. Without one, the class
// name loses its namespaces: "tavrin::home::PosScreen" gives "PosScreen". A null screen gives an
// empty string.
std::string moduleScreenIdOf(const QWidget* screen) {
    if (!screen) return {};
    const QVariant tagged = screen->property("moduleScreenId");
    if (tagged.isValid()) return tagged.toString().toStdString();
    std::string name = screen->metaObject()->className();
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

QWidget* createModuleScreen(const ModuleScreenRegistry& registry, const std::string& screenId,
                            const std::function<void(QWidget*, const QString&)>& openModule) {
    QWidget* screen = registry.create(screenId, openModule);
    // create may return null, which is passed on untagged for the caller to handle. The property
    // name must match the one moduleScreenIdOf reads.
    if (screen) screen->setProperty("moduleScreenId", QString::fromStdString(screenId));
    return screen;
}

// Builds the page directly, not through the registry, and so has to set the screen tag itself.
QWidget* createSettingsScreen(const ShellContext& context, std::optional<std::string> moduleCode,
                              std::optional<QString> initialSection, std::function<void()> onBack) {
    auto* users = &context.users();
    // A page opened over another shows its way back: the arrow of its top bar.
    const bool retour = static_cast<bool>(onBack);
    // onBack is moved from here, which is why retour was computed beforehand. isAdmin looks the
    // user up at each call, so it follows a change of user; the user service must outlive the
    // page.
    parametres::ParametresScreen::Options o{
        .initialSection = std::move(initialSection),
        .onBack = std::move(onBack),
        .backButton = retour,
        .service = &context.parametres(),
        .isAdmin = [users] { return users::UserService::isEffectiveAdmin(users->currentUser()); },
        .watchRefresh = parametres::ParametresScreen::refreshWatcher(context.options.refreshCounter),
    };
    if (moduleCode) o.moduleCode = QString::fromStdString(*moduleCode);
    auto* screen = new parametres::ParametresScreen(std::move(o));
    screen->setProperty("moduleScreenId", QStringLiteral("ParametresScreen"));
    return screen;
}

ShellContentArea::ShellContentArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contentArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Adding the widget to the layout makes this area its parent. Pass a new widget each time: the
// current one given again would be hidden and queued for deletion. Null just empties the area.
void ShellContentArea::setContent(QWidget* content) {
    if (content_) {
        // Later: the old content may be the one whose action brought us here.
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (!content) return;
    layout()->addWidget(content);
    content->show();
    // Starts at zero so the page does not flash fully visible before the first step. Effect and
    // animation both belong to content, so replacing the page in mid-fade takes them along.
    auto* fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto* anim = new QPropertyAnimation(fade, "opacity", content);
    anim->setDuration(180);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> target = content;
    connect(anim, &QPropertyAnimation::finished, content, [target] {
        // Removing the effect also deletes it, and spares the page from being drawn through an
        // offscreen image for the rest of its life.
        if (target) target->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Only builds the dialog: the caller shows it and acts on its accepted signal, as nothing here
// signs anyone out.
QDialog* makeLogoutDialog(QWidget* parent, bool desktop) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    dialog->setWindowTitle(QStringLiteral("Déconnexion"));
    dialog->setModal(true);
    // The dialog deletes itself once closed, so the caller must not delete it or use the pointer
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(12);
    if (desktop) {
        auto* icon = new QLabel(AppTheme::iconText("logout"), dialog);
        icon->setFont(AppTheme::iconFont(32));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(ShellPalette::logoutRed).name()) + glyphCss(32));
        col->addWidget(icon);
    }
    auto* title = new QLabel(QStringLiteral("Déconnexion"), dialog);
    title->setObjectName(QStringLiteral("logoutTitle"));
    title->setFont(AppTheme::textFont(17, QFont::Bold));
    title->setAlignment(desktop ? Qt::AlignCenter : Qt::AlignLeft);
    auto* text = new QLabel(desktop ? QStringLiteral("Voulez-vous vraiment vous déconnecter\nde votre session en cours ?")
                                    : QStringLiteral("Voulez-vous vraiment vous déconnecter ?"),
                            dialog);
    text->setObjectName(QStringLiteral("logoutText"));
    text->setAlignment(desktop ? Qt::AlignCenter : Qt::AlignLeft);
    col->addWidget(title);
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("logoutCancel"));
    cancel->setProperty("variant", QStringLiteral("outlined"));
    auto* confirm = new QPushButton(QStringLiteral("Se déconnecter"), dialog);
    confirm->setObjectName(QStringLiteral("logoutConfirm"));
    // Makes Enter confirm; Escape rejects, as in any QDialog.
    confirm->setDefault(true);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                          " padding: 8px 16px; }")
                               .arg(QColor(ShellPalette::logoutRed).name()));
    row->addWidget(cancel);
    row->addWidget(confirm);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

// No id, an unknown member and a missing or empty avatar all give nullopt, so a returned value is
// never an empty string.
std::optional<std::string> staffPhotoOf(IsarDatabaseService& database, std::optional<std::int64_t> personnelId) {
    if (!personnelId) return std::nullopt;
    // A throwaway service over the given database, so each call loads the staff again; loading has
    // to come before the lookup by id.
    personnel::PersonnelService staff({}, database, {});
    staff.loadPersonnel();
    const auto member = staff.getPersonnelById(*personnelId);
    if (!member || !member->avatar || member->avatar->empty()) return std::nullopt;
    return member->avatar;
}

}  // namespace tavrin::home
