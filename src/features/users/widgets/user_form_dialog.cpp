#include "features/users/widgets/user_form_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/users/widgets/permission_editor.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {
QLabel* errorLabel(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #C62828;");
    l->hide();
    return l;
}
}  // namespace

UserFormDialog::UserFormDialog(User user, std::vector<PermissionGroup> groups, std::vector<AppModule> modules,
                               SubmitAction onSubmit, QWidget* parent)
    : QDialog(parent), user_(std::move(user)), groups_(std::move(groups)), onSubmit_(std::move(onSubmit)) {
    setWindowTitle("Modifier l'utilisateur");
    setModal(true);
    resize(700, 760);
    std::sort(modules.begin(), modules.end(), [](const AppModule& a, const AppModule& b) {
        return text::toLower(a.name) < text::toLower(b.name);
    });
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Modifier l'utilisateur");
    title->setProperty("appBarTitle", true);
    layout->addWidget(title);

    QString info = "<b>Informations du personnel</b><br>Nom: " + QString::fromStdString(user_.fullName()).toHtmlEscaped() +
                   "<br>Email: " + QString::fromStdString(user_.email).toHtmlEscaped();
    if (user_.phone && !user_.phone->empty())
        info += "<br>Telephone: " + QString::fromStdString(*user_.phone).toHtmlEscaped();
    auto* infoBox = new QLabel(info);
    infoBox->setObjectName("personnelInfo");
    infoBox->setStyleSheet("background: #F5F5F5; padding: 8px; border-radius: 6px;");
    layout->addWidget(infoBox);

    layout->addWidget(new QLabel("Nom d'utilisateur *"));
    username_ = new QLineEdit(QString::fromStdString(user_.username));
    username_->setObjectName("usernameController");
    layout->addWidget(username_);
    usernameError_ = errorLabel("usernameError");
    layout->addWidget(usernameError_);

    layout->addWidget(new QLabel("Nouveau mot de passe (laisser vide pour conserver)"));
    password_ = new QLineEdit;
    password_->setObjectName("passwordController");
    password_->setEchoMode(QLineEdit::Password);
    auto* eye = password_->addAction(AppTheme::icon("visibility", QColor(AppTheme::mutedText)), QLineEdit::TrailingPosition);
    connect(eye, &QAction::triggered, this, [this] {
        password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    layout->addWidget(password_);
    passwordError_ = errorLabel("passwordError");
    layout->addWidget(passwordError_);

    layout->addWidget(new QLabel("Groupe de droits"));
    group_ = new QComboBox;
    group_->setObjectName("groupSelector");
    group_->addItem("Aucun - permissions manuelles", QString());
    for (const auto& g : groups_) group_->addItem(QString::fromStdString(g.name), QString::fromStdString(g.id));
    layout->addWidget(group_);
    inheritedNote_ = new QLabel(
        "Les permissions sont heritees du groupe. Pour modifier les permissions, editez le groupe dans la gestion des groupes.");
    inheritedNote_->setWordWrap(true);
    layout->addWidget(inheritedNote_);
    editor_ = new PermissionEditor(modules);
    layout->addWidget(editor_, 1);

    const bool knownGroup = user_.groupId && std::any_of(groups_.begin(), groups_.end(), [&](const PermissionGroup& g) {
                                return g.id == *user_.groupId;
                            });
    if (knownGroup) {
        group_->setCurrentIndex(group_->findData(QString::fromStdString(*user_.groupId)));
    } else if (!user_.groupId) {
        PermissionMap own;
        for (const auto& m : modules)
            if (const auto* keys = user_.directPermissions.find(m.code); keys && !keys->empty()) own.set(m.code, *keys);
        editor_->setPermissions(own);
    }
    groupChanged();
    connect(group_, &QComboBox::currentIndexChanged, this, [this] {
        editor_->clear();
        groupChanged();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton("Modifier");
    ok->setObjectName("submitButton");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { submit(); });
}

void UserFormDialog::groupChanged() {
    const bool hasGroup = !group_->currentData().toString().isEmpty();
    inheritedNote_->setVisible(hasGroup);
    editor_->setVisible(!hasGroup);
}

bool UserFormDialog::submit() {
    const QString name = username_->text();
    usernameError_->setText(name.isEmpty() ? "Le nom d'utilisateur est requis" : "Minimum 3 caracteres");
    const bool badName = name.size() < 3;
    usernameError_->setVisible(badName);
    const QString password = password_->text();
    passwordError_->setText("Minimum 6 caracteres");
    const bool badPassword = !password.isEmpty() && password.size() < 6;
    passwordError_->setVisible(badPassword);
    if (badName || badPassword) return false;

    const QString groupId = group_->currentData().toString();
    Json entrepots = Json::array();
    for (const auto& id : user_.entrepotIds) entrepots.push_back(id);
    Json result{{"username", text::trim(name.toStdString())},
                {"groupId", groupId.isEmpty() ? Json(nullptr) : Json(groupId.toStdString())},
                {"isAdmin", false},
                {"isNewUser", false},
                {"entrepotIds", entrepots}};
    if (groupId.isEmpty()) result["directPermissions"] = editor_->permissions().toJson();
    result["password"] = password.toStdString();
    onSubmit_(result);
    accept();
    return true;
}

}  // namespace tavrin::users
