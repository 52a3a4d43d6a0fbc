#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/page_stack.h"
#include "features/users/models/app_module.h"
#include "features/users/models/user.h"
#include "features/users/services/users_export_service.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::users {

class UserService;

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
    // Applies the edit form's result map to the selected account.
    void applyEdition(const Json& result);
    void importUsers();
    void exportUsers();
    void openGroups();

    static QString formatDateTime(const DateTime& date, const DateTime& now);
    QColor groupColor(const std::optional<std::string>& groupName) const;

    void pageShownAgain() override { reload(); }

private:
    UserService& users() const;
    IsarDatabaseService& database() const;
    void refreshList();
    void refreshDetail();
    void refreshCounters();
    QString permissionsHtml(const User& u) const;

    Options options_;
    std::vector<AppModule> modules_;
    FilterMode filter_ = FilterMode::all;
    std::optional<User> selected_;
    QLabel* statTotal_;
    QLabel* statActive_;
    QLabel* statInactive_;
    QLineEdit* search_;
    QPushButton* filterButtons_[3];
    QListWidget* list_;
    QLabel* empty_;
    QStackedWidget* detailStack_;
    QLabel* detailHead_;
    QPushButton* toggle_;
    QTextBrowser* details_;
};

}  // namespace tavrin::users
