#include "features/users/screens/groups_management_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/users/screens/screen_text.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/group_form_dialog.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {
QString plural(int n, const char* word, const char* suffix = "s") { return QString(word) + (n >= 2 ? suffix : ""); }
}  // namespace

GroupsManagementScreen::GroupsManagementScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName("GroupsManagementScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("header");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QString("#header { background: %1; } #header QLabel, #header QPushButton { color: white; }")
                              .arg(QColor(AppTheme::primary).name()));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 24, 12);
    auto* back = new QPushButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] {
        if (back_) back_();
    });
    h->addWidget(back);
    auto* title = new QLabel("GROUPES DE PERMISSIONS");
    title->setStyleSheet("font-size: 18px; font-weight: bold; letter-spacing: 1px;");
    h->addWidget(title);
    h->addStretch();
    badge_ = new QLabel;
    badge_->setObjectName("groupCountBadge");
    h->addWidget(badge_);
    root->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    auto* left = new QWidget;
    left->setFixedWidth(360);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher un groupe...");
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    l->addWidget(search_);
    list_ = new QListWidget;
    list_->setObjectName("groupList");
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectGroup(item->data(Qt::UserRole).toString().toStdString()); });
    l->addWidget(list_, 1);
    empty_ = new QLabel;
    empty_->setObjectName("emptyState");
    empty_->setAlignment(Qt::AlignCenter);
    l->addWidget(empty_, 1);
    auto* create = new QPushButton("Nouveau groupe");
    create->setObjectName("createGroupButton");
    create->setIcon(AppTheme::icon("add", Qt::white));
    connect(create, &QPushButton::clicked, this, [this] { showCreateGroupDialog(); });
    l->addWidget(create);
    body->addWidget(left);

    detailStack_ = new QStackedWidget;
    auto* prompt = new QLabel("<b>Sélectionnez un groupe</b><br>Choisissez un groupe dans la liste pour voir ses détails");
    prompt->setObjectName("selectPrompt");
    prompt->setAlignment(Qt::AlignCenter);
    detailStack_->addWidget(prompt);
    auto* detail = new QWidget;
    auto* d = new QVBoxLayout(detail);
    auto* titleRow = new QHBoxLayout;
    detailHead_ = new QLabel;
    detailHead_->setObjectName("detailHead");
    titleRow->addWidget(detailHead_, 1);
    auto* edit = new QPushButton;
    edit->setObjectName("editGroupButton");
    edit->setIcon(AppTheme::icon("edit", QColor(AppTheme::primary)));
    edit->setToolTip("Modifier le groupe");
    edit->setProperty("variant", "text");
    auto* del = new QPushButton;
    del->setObjectName("deleteGroupButton");
    del->setIcon(AppTheme::icon("delete", QColor(AppTheme::failure)));
    del->setToolTip("Supprimer le groupe");
    del->setProperty("variant", "text");
    titleRow->addWidget(edit);
    titleRow->addWidget(del);
    connect(edit, &QPushButton::clicked, this, [this] { showEditGroupDialog(); });
    connect(del, &QPushButton::clicked, this, [this] { showDeleteGroupDialog(); });
    d->addLayout(titleRow);
    figures_ = new QLabel;
    figures_->setObjectName("figures");
    d->addWidget(figures_);
    auto* membersHead = new QHBoxLayout;
    membersHead->addWidget(new QLabel("<b>Utilisateurs membres</b>"));
    membersHead->addStretch();
    auto* add = new QPushButton("Ajouter un membre");
    add->setObjectName("addMemberButton");
    add->setIcon(AppTheme::icon("person_add", QColor(AppTheme::primary)));
    add->setProperty("variant", "outlined");
    connect(add, &QPushButton::clicked, this, [this] { showAddMembersDialog(); });
    membersHead->addWidget(add);
    d->addLayout(membersHead);
    members_ = new QWidget;
    members_->setObjectName("members");
    membersLayout_ = new QVBoxLayout(members_);
    membersLayout_->setContentsMargins(0, 0, 0, 0);
    d->addWidget(members_);
    d->addWidget(new QLabel("<b>Permissions</b>"));
    permissions_ = new QTextBrowser;
    permissions_->setObjectName("groupPermissions");
    d->addWidget(permissions_, 1);
    detailStack_->addWidget(detail);
    body->addWidget(detailStack_, 1);
    root->addLayout(body, 1);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#GroupsManagementScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    reload();
}

UserService& GroupsManagementScreen::users() const { return options_.users ? *options_.users : UserService::instance(); }

void GroupsManagementScreen::reload() {
    users().initialize();
    if (selected_) {
        const auto fresh = users().getGroupById(selected_->id);
        selected_ = fresh;
    }
    refresh();
}

std::vector<PermissionGroup> GroupsManagementScreen::filteredGroups() const {
    const std::string query = text::toLower(search_->text().toStdString());
    std::vector<PermissionGroup> out;
    for (const auto& g : users().groups())
        if (query.empty() || text::toLower(g.name).find(query) != std::string::npos ||
            text::toLower(g.description).find(query) != std::string::npos)
            out.push_back(g);
    return out;
}

std::vector<User> GroupsManagementScreen::addableUsers(const PermissionGroup& group) const {
    std::vector<User> out;
    for (const auto& u : users().users())
        if (u.groupId != group.id && !u.isAdmin) out.push_back(u);
    return out;
}

void GroupsManagementScreen::refresh() {
    badge_->setText(QString::number(users().groups().size()) + " groupes");
    const auto shown = filteredGroups();
    list_->clear();
    for (const auto& g : shown) {
        const int members = static_cast<int>(users().getUsersByGroup(g.id).size());
        auto* item = new QListWidgetItem(qs(g.name) + "  (" + QString::number(members) + ")\n" + qs(g.description), list_);
        item->setData(Qt::UserRole, qs(g.id));
        item->setIcon(AppTheme::icon("folder", QColor(AppTheme::primary)));
        if (selected_ && selected_->id == g.id) item->setSelected(true);
    }
    list_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    if (shown.empty())
        empty_->setText(search_->text().isEmpty() ? "Aucun groupe" : "Aucun résultat\npour \"" + search_->text() + "\"");
    refreshDetail();
}

void GroupsManagementScreen::selectGroup(const std::string& id) {
    selected_ = users().getGroupById(id);
    refresh();
}

void GroupsManagementScreen::refreshDetail() {
    if (!selected_) {
        detailStack_->setCurrentIndex(0);
        return;
    }
    detailStack_->setCurrentIndex(1);
    const PermissionGroup& g = *selected_;
    detailHead_->setText("<span style='font-size:18px'><b>" + html(g.name) + "</b></span><br>" + html(g.description));
    const auto members = users().getUsersByGroup(g.id);
    int keys = 0;
    for (const auto& [code, list] : g.permissions) keys += static_cast<int>(list.size());
    figures_->setText(QString("<table><tr><td align=center style='padding:0 24px'><b>%1</b><br>Utilisateurs</td>"
                              "<td align=center style='padding:0 24px'><b>%2</b><br>Modules actifs</td>"
                              "<td align=center style='padding:0 24px'><b>%3</b><br>Permissions</td></tr></table>")
                          .arg(members.size())
                          .arg(g.permissions.size())
                          .arg(keys));
    figures_->setMinimumHeight(figures_->sizeHint().height());
    detailHead_->setMinimumHeight(detailHead_->sizeHint().height());
    while (auto* item = membersLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (members.empty()) {
        auto* none = new QLabel("Aucun utilisateur dans ce groupe");
        none->setObjectName("noMembers");
        membersLayout_->addWidget(none);
    }
    for (const auto& u : members) {
        auto* chip = new QPushButton(qs(u.initials()) + "  " + qs(u.fullName()) + "  ✕");
        chip->setObjectName(qs("member:" + u.id));
        chip->setProperty("variant", "outlined");
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        const std::string id = u.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { removeMemberFromGroup(id); });
        membersLayout_->addWidget(chip);
    }
    members_->setMinimumHeight(membersLayout_->sizeHint().height());
    QString out;
    for (const auto& m : options_.modules) {
        const auto* granted = g.permissions.find(m.code);
        if (!granted || granted->empty()) continue;
        QStringList labels;
        for (const auto& f : AppModule::getFeaturesForModule(m.code))
            if (std::find(granted->begin(), granted->end(), f.key) != granted->end()) labels << html(f.label);
        const int k = static_cast<int>(labels.size());
        out += "<p><span style='color:" + QColor(m.colorValue).name() + "'><b>" + html(m.name) + "</b></span> — " +
                QString::number(k) + plural(k, " permission") + "<br><span style='color:#8A8A8A'>" + labels.join(", ") +
                "</span></p>";
    }
    permissions_->setHtml(out);
}

// --- actions ------------------------------------------------------------------------

void GroupsManagementScreen::showCreateGroupDialog() {
    auto* dialog = new GroupFormDialog(
        std::nullopt, options_.modules,
        [this](const std::string& name, const std::string& description, const PermissionMap& permissions) {
            users().createGroup(name, description, permissions);
            refresh();
        },
        this);
    dialog->setObjectName("groupFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void GroupsManagementScreen::showEditGroupDialog() {
    if (!selected_) return;
    const PermissionGroup group = *selected_;
    auto* dialog = new GroupFormDialog(
        group, options_.modules,
        [this, group](const std::string& name, const std::string& description, const PermissionMap& permissions) {
            users().updateGroup(group.copyWith({.name = name, .description = description, .permissions = permissions}));
            if (selected_ && selected_->id == group.id) selected_ = users().getGroupById(group.id);
            refresh();
        },
        this);
    dialog->setObjectName("groupFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void GroupsManagementScreen::showDeleteGroupDialog() {
    if (!selected_) return;
    const PermissionGroup group = *selected_;
    const int n = static_cast<int>(users().getUsersByGroup(group.id).size());
    bool yes = false;
    if (options_.confirmDelete) {
        yes = options_.confirmDelete(group, n);
    } else {
        QString text = "Etes-vous sur de vouloir supprimer le groupe \"" + qs(group.name) + "\" ?";
        QMessageBox box(QMessageBox::Warning, "Supprimer le groupe", text, QMessageBox::NoButton, this);
        QAbstractButton* del = nullptr;
        if (n > 0) {
            box.setInformativeText("Suppression impossible : " + QString::number(n) + plural(n, " utilisateur") +
                                   plural(n, " utilise", "nt") + " encore ce groupe.");
            box.addButton("Fermer", QMessageBox::RejectRole);
        } else {
            box.addButton("Annuler", QMessageBox::RejectRole);
            del = box.addButton("Supprimer", QMessageBox::DestructiveRole);
        }
        box.exec();
        yes = del && box.clickedButton() == del;
    }
    if (!yes || n > 0) return;
    try {
        users().deleteGroup(group.id);
    } catch (const std::exception& e) {
        showMessage(this, QString::fromUtf8(e.what()), MessageKind::failure);
        return;
    }
    if (selected_ && selected_->id == group.id) selected_.reset();
    refresh();
}

void GroupsManagementScreen::removeMemberFromGroup(const std::string& userId) {
    if (!selected_) return;
    const PermissionGroup group = *selected_;
    std::optional<User> member;
    for (const auto& u : users().users())
        if (u.id == userId) member = u;
    if (!member) return;
    bool yes = false;
    if (options_.confirmRemove) {
        yes = options_.confirmRemove(*member, group);
    } else {
        QMessageBox box(QMessageBox::Question, "Retirer du groupe",
                        "Voulez-vous retirer " + qs(member->fullName()) + " du groupe \"" + qs(group.name) +
                            "\" ?\n\nL'utilisateur perdra toutes les permissions associées à ce groupe.",
                        QMessageBox::NoButton, this);
        box.addButton("Annuler", QMessageBox::RejectRole);
        auto* remove = box.addButton("Retirer", QMessageBox::AcceptRole);
        box.exec();
        yes = box.clickedButton() == remove;
    }
    if (!yes) return;
    try {
        users().updateUser(member->copyWith({.clearGroupId = true, .clearGroupName = true}));
    } catch (const std::exception& e) {
        showError(this, e);
        return;
    }
    refresh();
    showMessage(this, qs(member->fullName()) + " retiré du groupe", MessageKind::success);
}

void GroupsManagementScreen::showAddMembersDialog() {
    if (!selected_) return;
    const PermissionGroup group = *selected_;
    const auto candidates = addableUsers(group);
    if (candidates.empty()) {
        showMessage(this, "Aucun utilisateur disponible à ajouter", MessageKind::warning, std::chrono::seconds(4));
        return;
    }
    std::vector<std::string> chosen;
    if (options_.chooseMembers) {
        chosen = options_.chooseMembers(candidates);
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle("Ajouter des membres à \"" + qs(group.name) + "\"");
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel("Saisissez ou sélectionnez les utilisateurs à ajouter :"));
        auto* filter = new QLineEdit;
        filter->setPlaceholderText("Rechercher par nom, adresse mail, numéro...");
        layout->addWidget(filter);
        auto* list = new QListWidget;
        for (const auto& u : candidates) {
            auto* item = new QListWidgetItem(qs(u.fullName()) + "\n" + qs(u.email), list);
            item->setData(Qt::UserRole, qs(u.id));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        layout->addWidget(list);
        connect(filter, &QLineEdit::textChanged, &dialog, [list](const QString& t) {
            for (int i = 0; i < list->count(); ++i) list->item(i)->setHidden(!list->item(i)->text().contains(t, Qt::CaseInsensitive));
        });
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
        auto* add = buttons->addButton("Ajouter (0)", QDialogButtonBox::AcceptRole);
        add->setEnabled(false);
        connect(list, &QListWidget::itemChanged, &dialog, [list, add] {
            int n = 0;
            for (int i = 0; i < list->count(); ++i) n += list->item(i)->checkState() == Qt::Checked;
            add->setText(QString("Ajouter (%1)").arg(n));
            add->setEnabled(n > 0);
        });
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted) return;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) chosen.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    }
    if (chosen.empty()) return;
    int added = 0;
    try {
        for (const auto& id : chosen) {
            for (const auto& u : users().users()) {
                if (u.id != id) continue;
                User moved = u;
                moved.groupId = group.id;
                moved.groupName = group.name;
                users().updateUser(moved);
                ++added;
                break;
            }
        }
    } catch (const std::exception& e) {
        refresh();
        showError(this, e);
        return;
    }
    selected_ = users().getGroupById(group.id);
    refresh();
    showMessage(this, QString::number(added) + plural(added, " utilisateur") + plural(added, " ajouté") + " au groupe",
                MessageKind::success);
}

}  // namespace tavrin::users
