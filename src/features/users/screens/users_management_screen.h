#pragma once

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/screens/admin_screen_load.h"
#include "features/users/models/app_module.h"
#include "features/personnel/models/personnel.h"
#include "features/users/models/user.h"
#include "features/users/services/users_export_service.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
class LanActionsParDocument;
}

namespace tavrin {
class RefreshFollower;
}

namespace tavrin::users {

class UserService;
class AdminListView;
class StatePanel;

// The administration of user accounts: counters, a searchable list with
// status filters, and the selected account's data and effective rights,
// with its edition, status, deletion, the groups page, import and export.
class UsersManagementScreen : public QWidget, public PageStackAware {
    Q_OBJECT
public:
    enum class FilterMode { all, active, inactive };

    struct Options {
        UserService* users = nullptr;             // null: the process-wide one
        IsarDatabaseService* database = nullptr;  // null: the process-wide one
        // The platform dialogs; tests answer them.
        std::function<std::optional<std::filesystem::path>()> pickImportFile{};
        SaveFileDialog saveFile{};
        std::function<std::optional<std::string>()> chooseExportFormat{};  // "CSV", "XLSX" or none
        std::function<bool(const User&)> confirmDelete{};
        // Opens the edit form; null: the real dialog, shown modal.
        std::function<void(QWidget* dialog)> openDialog{};
        // Ticks when other machines changed data; null: the change feed's.
        PostedValueNotifier<int>* refreshCounter = nullptr;
        // Whether the site manages several warehouses; null: the settings service's.
        std::function<bool()> gestionEntrepots{};
        // Runs the screen's reads; null: a thread per load.
        AdminLoadWorker worker{};
    };

    explicit UsersManagementScreen(QWidget* parent = nullptr);
    explicit UsersManagementScreen(Options options, QWidget* parent = nullptr);

    void reload();
    void selectUser(const std::string& id);
    void setFilterMode(FilterMode mode);
    std::vector<User> filteredUsers() const;
    const std::optional<User>& selectedUser() const { return selected_; }

    void toggleUserStatus();
    void deleteUser();
    void showEditUserDialog();
    // "Nouvel utilisateur": the creation form over the staff members without
    // an account, or a warning when there is none.
    void showAddUserDialog();
    // The creation form's handler: the account under a generated password,
    // then the welcome messages on a worker, then the outcome.
    void createFromForm(const Json& result);
    // Applies the edit form's result map to the selected account.
    void applyEdition(const Json& result);
    void importUsers();
    void exportUsers();
    void openGroups();

    static QString formatDateTime(const DateTime& date, const DateTime& now);
    QColor groupColor(const std::optional<std::string>& groupName) const;

    void pageShownAgain() override { reload(); }

    // The reload a tick of the refresh counter starts: the selected
    // account is kept, in its fresh copy.
    void silentReload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Loaded;
    UserService& users() const;
    IsarDatabaseService& database() const;
    // Reads accounts, groups, module settings and active warehouses on the
    // worker; silent: a failure says nothing and the selection is refreshed.
    void load(bool silent);
    void applyLoad(Loaded loaded, bool silent);
    // The add dialog, once the staff and accounts are read.
    void openAddUserDialog(Loaded loaded);
    // A created account's welcome messages on a worker, then its outcome;
    // closeProgress ends the creation's progress dialog.
    void welcomeCreated(const User& account, const std::function<void()>& closeProgress, const QString& password);
    void refreshList();
    void refreshDetail();
    void refreshCounters();
    // The linked staff members' photos not decoded yet, decoded off the
    // main thread; the rows and the top card show initials until then.
    void loadPhotos();
    const QImage* photoOf(const std::string& userId) const;
    QWidget* buildTopCard(const User& u);
    QWidget* buildPersonalSection(const User& u);
    QWidget* buildAccountSection(const User& u);
    QWidget* buildPermissionsSection(const User& u);
    bool gestionEntrepots() const;
    void placeAddButton();

    Options options_;
    AdminScreenLoad load_{this, options_.worker};
    std::vector<AppModule> modules_;
    std::vector<stocks::Entrepot> entrepots_;
    std::vector<personnel::Personnel> staff_;
    AdminScreenLoad photoLoad_{this, options_.worker};
    AdminScreenLoad addLoad_{this, options_.worker};
    // A status change or an edit: its operation runs on the worker, and each
    // account's keeps its key until the server took it.
    AdminScreenPress press_{this, options_.worker};
    std::shared_ptr<LanActionsParDocument> actions_;
    bool addReading_ = false;
    std::unordered_map<std::string, QImage> photos_;        // staff photo text -> square picture (null: none)
    std::unordered_map<std::string, std::string> avatars_;  // user id -> linked staff photo text
    FilterMode filter_ = FilterMode::all;
    std::optional<User> selected_;
    // Accounts this screen wrote and applied to the service: a load read
    // before one of them is read again rather than applied.
    std::uint64_t accountWrites_ = 0;
    QLabel* statTotal_;
    QLabel* statActive_;
    QLabel* statInactive_;
    QLineEdit* search_;
    QPushButton* filterButtons_[3];
    AdminListView* list_;
    StatePanel* empty_;
    QStackedWidget* listStack_;
    QStackedWidget* detailStack_;
    QScrollArea* detailScroll_;
    QPushButton* toggle_ = nullptr;
    RefreshFollower* follower_;
    QPushButton* addButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin::users
