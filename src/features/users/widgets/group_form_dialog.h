#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/users/models/app_module.h"
#include "features/users/models/permission_group.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::users {

class PermissionEditor;

// The form of a permission group: name, description and the features it
// grants, module by module. The save action stores; when it throws, the
// form stays open with the error shown.
class GroupFormDialog : public QDialog {
    Q_OBJECT
public:
    // Starts the save; done runs on the main thread with "" once it is
    // stored (the dialog closes) or the failure's message (the form stays
    // open with what was typed).
    using SaveDone = std::function<void(const QString& error)>;
    using SaveAction = std::function<void(const std::string& name, const std::string& description,
                                          const PermissionMap& permissions, SaveDone done)>;
    GroupFormDialog(std::optional<PermissionGroup> group, std::vector<AppModule> modules, SaveAction save,
                    QWidget* parent = nullptr);

    PermissionEditor* editor() const { return editor_; }
    // Validates and saves; true when the dialog closed (a save that
    // answers at once).
    bool submit();

private:
    SaveAction save_;
    bool saving_ = false;
    QLineEdit* name_;
    QPlainTextEdit* description_;
    QLabel* nameError_;
    PermissionEditor* editor_;
};

}  // namespace tavrin::users
