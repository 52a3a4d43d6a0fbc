#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "features/users/models/app_module.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"
#include "platform/json.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tavrin::users {

class PermissionEditor;

// The form of an account: user name, an optional new password, the group
// or the direct permissions. It stores nothing: the result map goes to the
// callback, and the dialog closes after it returned. (New accounts are
// made from the staff module, which brings its own candidates.)
class UserFormDialog : public QDialog {
    Q_OBJECT
public:
    using SubmitAction = std::function<void(const Json& result)>;
    UserFormDialog(User user, std::vector<PermissionGroup> groups, std::vector<AppModule> modules, SubmitAction onSubmit,
                   QWidget* parent = nullptr);

    PermissionEditor* editor() const { return editor_; }
    bool submit();

private:
    void groupChanged();

    User user_;
    std::vector<PermissionGroup> groups_;
    SubmitAction onSubmit_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLabel* usernameError_;
    QLabel* passwordError_;
    QComboBox* group_;
    QLabel* inheritedNote_;
    PermissionEditor* editor_;
};

}  // namespace tavrin::users
