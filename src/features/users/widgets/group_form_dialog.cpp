/*
 * Shows a modal form for a permission group and passes the entered values to a save callback.
 * Whether a group is given decides between editing and creating, which changes the labels and the
 * initial values. submit() checks the name, starts the save and hands over a completion function;
 * that function closes the dialog on success or leaves it open with an error. The callback may
 * complete at once or after submit() has returned.
 */
#include "features/users/widgets/group_form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "core/widgets/message_bar.h"
#include "core/theme/app_theme.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "features/users/widgets/admin_panes.h"
#include "features/users/widgets/permission_editor.h"
#include "platform/text.h"

namespace tavrin::users {

// The group is used just to fill the fields and is not stored. The save callback receives name,
// description and permissions without an id, so the caller's callback has to know which group is
// being edited.
GroupFormDialog::GroupFormDialog(std::optional<PermissionGroup> group, std::vector<AppModule> modules, SaveAction save,
                                 QWidget* parent)
    : QDialog(parent), save_(std::move(save)) {
    setWindowTitle(group ? "Modifier le groupe" : "Nouveau groupe");
    setModal(true);
    setFixedSize(760, 760);
    auto* outer = formDialogColumn(this);
    addFormTitleBar(outer, "folder", group ? "Modifier le groupe" : "Nouveau groupe", QMargins(20, 14, 20, 14));

    auto* layout = addFormBody(outer);

    layout->addWidget(textLabel("Nom du groupe *", 12, QFont::DemiBold, QColor(0xFF444444)));
    name_ = new QLineEdit;
    name_->setObjectName("nameController");
    name_->setPlaceholderText("Ex: Administrateurs");
    layout->addWidget(name_);
    nameError_ = new QLabel("Le nom est requis");
    nameError_->setObjectName("nameError");
    nameError_->setStyleSheet("color: #C62828;");
    nameError_->hide();
    layout->addWidget(nameError_);
    layout->addWidget(textLabel("Description", 12, QFont::DemiBold, QColor(0xFF444444)));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionController");
    description_->setPlaceholderText("Décrivez le rôle de ce groupe (optionnel)");
    description_->setFixedHeight(72);
    layout->addWidget(description_);
    layout->addSpacing(8);
    editor_ = new PermissionEditor(std::move(modules));
    layout->addWidget(editor_);
    layout->addStretch(1);
    if (group) {
        name_->setText(QString::fromStdString(group->name));
        description_->setPlainText(QString::fromStdString(group->description));
        // The editor must already have its modules here, which is why the fields are filled after
        // the whole form is built.
        editor_->setPermissions(group->permissions);
    }
    addFormFooter(this, outer, group ? "Modifier" : "Créer", [this] { submit(); });
}

// Returns true only if the save succeeded before this call ended. False covers an empty name, a
// save already running, a failure and a save still pending.
bool GroupFormDialog::submit() {
    const std::string name = text::trim(name_->text().toStdString());
    // Updated at each attempt, so the message disappears once a name is entered. A name that is
    // empty after trimming stops here, before saving_ is set.
    nameError_->setVisible(name.empty());
    if (name.empty()) return false;
    if (saving_) return false;
    saving_ = true;
    // Shared, because the completion function can outlive this call and still write to the flag.
    // The QPointer covers the other case: if the dialog is destroyed before completion, the
    // function does nothing.
    auto closed = std::make_shared<bool>(false);
    QPointer<GroupFormDialog> self(this);
    // Touches widgets, so the callback must run it on the GUI thread. It also has to be run in the
    // end, because saving_ blocks further attempts until then.
    const SaveDone done = [self, closed](const QString& error) {
        if (!self) return;
        self->saving_ = false;
        if (!error.isEmpty()) {
            // The form stays open with what was typed.
            showError(self, error);
            return;
        }
        *closed = true;
        self->accept();
    };
    try {
        save_(name, text::trim(description_->toPlainText().toStdString()), editor_->permissions(), done);
    } catch (const std::exception& e) {
        // An exception thrown by the callback takes the same path as a reported error, so saving_
        // is cleared and the user can try again.
        done(QString::fromUtf8(e.what()));
    }
    return *closed;
}

}  // namespace tavrin::users
