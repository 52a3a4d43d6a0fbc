#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "features/users/models/app_module.h"
#include "features/users/models/permission_group.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/models/user.h"
#include "platform/json.h"

class QCheckBox;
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
    // The locations the account may work from: shown only where the site
    // manages several warehouses. Ids chosen earlier but no longer offered
    // stay chosen and counted.
    void setLocations(std::vector<stocks::Entrepot> entrepots, bool gestionEntrepots);
    const std::vector<std::string>& selectedEntrepotIds() const { return selectedEntrepotIds_; }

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
    std::vector<std::string> selectedEntrepotIds_;
    QWidget* locations_;
    QLabel* locationBadge_ = nullptr;
};

}  // namespace tavrin::users
