#include "features/users/widgets/group_form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/message_bar.h"
#include "core/theme/app_theme.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "features/users/widgets/permission_editor.h"
#include "platform/text.h"

namespace tavrin::users {

GroupFormDialog::GroupFormDialog(std::optional<PermissionGroup> group, std::vector<AppModule> modules, SaveAction save,
                                 QWidget* parent)
    : QDialog(parent), save_(std::move(save)) {
    setWindowTitle(group ? "Modifier le groupe" : "Nouveau groupe");
    setModal(true);
    setFixedSize(760, 760);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* titleBar = new QWidget;
    titleBar->setObjectName("titleBar");
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setStyleSheet(QString("#titleBar { background: %1; }").arg(QColor(AppTheme::primary).name()));
    auto* tb = new QHBoxLayout(titleBar);
    tb->setContentsMargins(20, 14, 20, 14);
    tb->addWidget(iconLabel("folder", Qt::white, 22));
    auto* title = textLabel(group ? "Modifier le groupe" : "Nouveau groupe", 17, QFont::Bold, Qt::white);
    title->setObjectName("title");
    tb->addWidget(title, 1);
    outer->addWidget(titleBar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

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
        editor_->setPermissions(group->permissions);
    }
    auto* footer = new QWidget;
    footer->setObjectName("footer");
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet("#footer { background: #FAFBFC; border-top: 1px solid #EBEBEB; }");
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(20, 10, 20, 10);
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(group ? "Modifier" : "Créer");
    ok->setObjectName("submitButton");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    outer->addWidget(footer);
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
