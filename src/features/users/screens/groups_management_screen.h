#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "features/users/screens/admin_screen_load.h"
#include "features/users/models/app_module.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;
class QScrollArea;
class QStackedWidget;

namespace tavrin {
class LanActionsParDocument;
class RefreshFollower;
}

namespace tavrin::users {

class UserService;
class AdminListView;
class StatePanel;
class CardFrame;

// The page of the permission groups: a searchable list, the selected
// group's members and rights, adding and removing members, and the group
// form to create, edit or delete a group.
class GroupsManagementScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        UserService* users = nullptr;  // null: the process-wide one
        std::vector<AppModule> modules{};
        // The confirmations and pickers; tests answer them.
        std::function<bool(const PermissionGroup&, int members)> confirmDelete{};
        std::function<bool(const User&, const PermissionGroup&)> confirmRemove{};
        std::function<std::vector<std::string>(const std::vector<User>& candidates)> chooseMembers{};
        std::function<void(QWidget* dialog)> openDialog{};
        // Ticks when other machines changed data; null: the change feed's.
        PostedValueNotifier<int>* refreshCounter = nullptr;
        // Runs the screen's reads; null: a thread per load.
        AdminLoadWorker worker{};
    };

    explicit GroupsManagementScreen(Options options, QWidget* parent = nullptr);

    void setBackAction(std::function<void()> back) { back_ = std::move(back); }
    void reload();
    // The reload a tick of the refresh counter starts: a failure says nothing.
    void silentReload();
    void selectGroup(const std::string& id);
    const std::optional<PermissionGroup>& selectedGroup() const { return selected_; }
    // A press's operation runs (its controls do nothing meanwhile).
    bool pressing() const { return press_.busy(); }
    std::vector<PermissionGroup> filteredGroups() const;
    std::vector<User> addableUsers(const PermissionGroup& group) const;

    void showCreateGroupDialog();
    void showEditGroupDialog();
    void showDeleteGroupDialog();
    void showAddMembersDialog();
    void removeMemberFromGroup(const std::string& userId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UserService& users() const;
    void load(bool silent);
    void refresh();
    void refreshDetail();
    QWidget* buildDetail(const PermissionGroup& g);
    void addMembers(const PermissionGroup& group, const std::vector<std::string>& chosen);
    void press(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError) {
        press_.run(std::move(work), std::move(onError));
    }

    Options options_;
    AdminScreenLoad load_{this, options_.worker};
    AdminScreenPress press_{this, options_.worker};
    // Each press on a group or an account keeps its key until the server took it.
    std::shared_ptr<LanActionsParDocument> actions_ = std::make_shared<LanActionsParDocument>();
    // The new group of the open form: its id is drawn at its first press and
    // kept across the presses that follow a failure.
    std::optional<PermissionGroup> draft_;
    std::function<void()> back_;
    std::optional<PermissionGroup> selected_;
    QLabel* badge_;
    QLineEdit* search_;
    AdminListView* list_;
    StatePanel* empty_;
    QStackedWidget* listStack_;
    QStackedWidget* detailStack_;
    QScrollArea* detailScroll_;
    QPushButton* create_;
    RefreshFollower* follower_;
};

// The dialog that picks the users to add to a group: a search over the
// candidates, Enter taking the first result, the chosen ones as chips.
class AddMembersDialog : public QDialog {
    Q_OBJECT
public:
    AddMembersDialog(const PermissionGroup& group, std::vector<User> candidates, QWidget* parent = nullptr);
    // The chosen user ids, in the order they were chosen.
    const std::vector<std::string>& selection() const { return selection_; }
    std::vector<User> results() const;
    void toggle(const std::string& id);

private:
    bool isSelected(const std::string& id) const;
    void enter();
    void refresh();

    std::vector<User> candidates_;
    std::vector<std::string> selection_;
    QLineEdit* search_;
    QLabel* enterHint_;
    QLabel* resultCount_;
    CardFrame* selectionBox_;
    QLabel* selectionCount_;
    QGridLayout* chips_;
    AdminListView* list_;
    QStackedWidget* listStack_;
    StatePanel* empty_;
    QPushButton* add_;
};

}  // namespace tavrin::users
