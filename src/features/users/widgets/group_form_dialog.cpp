#include "features/users/widgets/group_form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/message_bar.h"
#include "features/users/widgets/permission_editor.h"
#include "platform/text.h"

namespace tavrin::users {

GroupFormDialog::GroupFormDialog(std::optional<PermissionGroup> group, std::vector<AppModule> modules, SaveAction save,
                                 QWidget* parent)
    : QDialog(parent), save_(std::move(save)) {
    setWindowTitle(group ? "Modifier le groupe" : "Nouveau groupe");
    setModal(true);
    resize(720, 720);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(group ? "Modifier le groupe" : "Nouveau groupe");
    title->setObjectName("title");
    title->setProperty("appBarTitle", true);
    layout->addWidget(title);
    layout->addWidget(new QLabel("Nom du groupe *"));
    name_ = new QLineEdit;
    name_->setObjectName("nameController");
    name_->setPlaceholderText("Ex: Administrateurs");
    layout->addWidget(name_);
    nameError_ = new QLabel("Le nom est requis");
    nameError_->setObjectName("nameError");
    nameError_->setStyleSheet("color: #C62828;");
    nameError_->hide();
    layout->addWidget(nameError_);
    layout->addWidget(new QLabel("Description"));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionController");
    description_->setPlaceholderText("Décrivez le rôle de ce groupe (optionnel)");
    description_->setFixedHeight(70);
    layout->addWidget(description_);
    editor_ = new PermissionEditor(std::move(modules));
    layout->addWidget(editor_, 1);
    if (group) {
        name_->setText(QString::fromStdString(group->name));
        description_->setPlainText(QString::fromStdString(group->description));
        editor_->setPermissions(group->permissions);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(group ? "Modifier" : "Créer");
    ok->setObjectName("submitButton");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { submit(); });
}

bool GroupFormDialog::submit() {
    const std::string name = text::trim(name_->text().toStdString());
    nameError_->setVisible(name.empty());
    if (name.empty()) return false;
    try {
        save_(name, text::trim(description_->toPlainText().toStdString()), editor_->permissions());
    } catch (const std::exception& e) {
        // The form stays open with what was typed.
        showError(this, e);
        return false;
    }
    accept();
    return true;
}

}  // namespace tavrin::users
