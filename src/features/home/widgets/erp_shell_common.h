#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/repository/posted_value_notifier.h"
#include "features/home/widgets/erp_navigation.h"
#include "features/home/widgets/erp_topbar.h"
#include "features/users/models/user.h"

class QDialog;

namespace tavrin {
class DadudService;
class IsarDatabaseService;
class ModuleScreenRegistry;
class PageStack;
class Preferences;
}  // namespace tavrin
namespace tavrin::users {
class UserService;
}
namespace tavrin::parametres {
class ParametresService;
}

namespace tavrin::home {

// Runs work away from the main thread, then done on the main thread.
using ShellWorker = std::function<void(std::function<void()> work, std::function<void()> done)>;

// What both shells work with. Null pointers mean the process-wide instances.
struct ShellOptions {
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    IsarDatabaseService* database = nullptr;
    DadudService* connection = nullptr;
    Preferences* preferences = nullptr;
    const ModuleScreenRegistry* registry = nullptr;
    StatusSources status{};
    // Empty: the screens' worker pool, done on the main thread.
    ShellWorker worker{};
    // The application's root stack (sign-in and shells, pages opened over
    // them); empty: none.
    std::function<PageStack*()> rootNavigator{};
    // Called after a confirmed logout: the root shows the sign-in again.
    std::function<void()> backToLogin{};
    // The data repository's refresh counter; null: the process-wide one.
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The services of the options, resolved.
struct ShellContext {
    explicit ShellContext(ShellOptions options);

    users::UserService& users() const;
    parametres::ParametresService& parametres() const;
    IsarDatabaseService& database() const;
    DadudService& connection() const;
    Preferences& preferences() const;
    const ModuleScreenRegistry& registry() const;
    const std::optional<users::User>& currentUser() const;
    // A LAN client machine: the database service runs without a local database.
    bool isClientMode() const;
    // Runs work on the worker; done only while `alive` still exists.
    void run(std::function<void()> work, std::function<void()> done, const std::weak_ptr<bool>& alive) const;
    // The modules' names as stored, handed to `done` and to the terminology:
    // read here at once on the server machine; on a client machine asked of
    // the server on the worker, `done` coming later (and not at all when the
    // server could not answer: the names shown stay as they are).
    void loadModuleLabels(std::function<void(const ModuleLabelMap&)> done, const std::weak_ptr<bool>& alive) const;
    // Signs out and goes back to the sign-in; false (nothing changes) when
    // the sign-out fails.
    bool signOut(QWidget* context) const;

    ShellOptions options;
};

// The screen name a module screen answers to: the name its registry entry
// gave it, else its class name without namespace.
std::string moduleScreenIdOf(const QWidget* screen);

// A new module screen from the registry, tagged with its name; null when nobody registered it.
QWidget* createModuleScreen(const ModuleScreenRegistry& registry, const std::string& screenId,
                            const std::function<void(QWidget*, const QString&)>& openModule);

// The settings screen, on the section of a module and with a way back.
QWidget* createSettingsScreen(const ShellContext& context, std::optional<std::string> moduleCode,
                              std::optional<QString> initialSection, std::function<void()> onBack);

// Shows a new content widget in place of the old one, with a 180 ms fade-in.
class ShellContentArea : public QWidget {
    Q_OBJECT
public:
    explicit ShellContentArea(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QPointer<QWidget> content_;
};

// The two logout confirmations (the desktop one has its two-line text).
QDialog* makeLogoutDialog(QWidget* parent, bool desktop);

// The staff photo of a signed-in user's member, read on a worker by both
// shells; none without a member, without a photo or when the read fails.
std::optional<std::string> staffPhotoOf(IsarDatabaseService& database, std::optional<std::int64_t> personnelId);

}  // namespace tavrin::home
