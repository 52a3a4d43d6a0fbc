#include "features/users/screens/users_management_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "features/users/screens/screen_text.h"
#include "core/widgets/message_bar.h"
#include "features/users/screens/groups_management_screen.h"
#include "features/users/services/user_service.h"
#include "features/users/services/users_import_service.h"
#include "features/users/widgets/user_form_dialog.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {

constexpr QRgb kGroupColors[6] = {0xFF5E35B1, 0xFF006699, 0xFF00A09D, 0xFFE24670, 0xFFEA6E1B, 0xFF40A11E};
constexpr QRgb kGrey = 0xFF9E9E9E;


QLabel* statLabel(const char* name) {
    auto* l = new QLabel("0");
    l->setObjectName(name);
    l->setStyleSheet("color: white; font-size: 20px; font-weight: bold;");
    return l;
}

QString row(const QString& label, const QString& value) {
    return "<tr><td style='color:#8A8A8A; padding-right:16px'>" + label + "</td><td>" + value + "</td></tr>";
}

}  // namespace

UsersManagementScreen::UsersManagementScreen(QWidget* parent) : UsersManagementScreen(Options{}, parent) {}

UsersManagementScreen::UsersManagementScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName("UsersManagementScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("header");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QString("#header { background: %1; } #header QLabel { color: white; }")
                              .arg(QColor(AppTheme::primary).name()));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(24, 16, 24, 16);
    auto* title = new QLabel("GESTION DES UTILISATEURS");
    title->setStyleSheet("font-size: 18px; font-weight: bold; letter-spacing: 1px;");
    h->addWidget(title);
    h->addSpacing(24);
    statTotal_ = statLabel("statTotal");
    statActive_ = statLabel("statActive");
    statInactive_ = statLabel("statInactive");
    for (auto [label, text] : {std::pair{statTotal_, "Total"}, std::pair{statActive_, "Actifs"}, std::pair{statInactive_, "Inactifs"}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(label);
        box->addWidget(new QLabel(text));
        h->addLayout(box);
        h->addSpacing(16);
    }
    h->addStretch();
    for (auto [name, text] : {std::pair{"manageGroupsButton", "Gérer les groupes"}, std::pair{"importButton", "Importer"},
                              std::pair{"exportButton", "Exporter"}}) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setProperty("variant", "outlined");
        b->setStyleSheet("color: white; border-color: white;");
        h->addWidget(b);
        if (std::string_view(name) == "manageGroupsButton") connect(b, &QPushButton::clicked, this, [this] { openGroups(); });
        if (std::string_view(name) == "importButton") connect(b, &QPushButton::clicked, this, [this] { importUsers(); });
        if (std::string_view(name) == "exportButton") connect(b, &QPushButton::clicked, this, [this] { exportUsers(); });
    }
    root->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    auto* left = new QWidget;
    left->setFixedWidth(380);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher un utilisateur...");
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshList(); });
    l->addWidget(search_);
    auto* filters = new QHBoxLayout;
    const char* names[3] = {"filterAll", "filterActive", "filterInactive"};
    for (int i = 0; i < 3; ++i) {
        filterButtons_[i] = new QPushButton;
        filterButtons_[i]->setObjectName(names[i]);
        filterButtons_[i]->setCheckable(true);
        filterButtons_[i]->setProperty("variant", "outlined");
        filters->addWidget(filterButtons_[i]);
        connect(filterButtons_[i], &QPushButton::clicked, this, [this, i] { setFilterMode(static_cast<FilterMode>(i)); });
    }
    l->addLayout(filters);
    list_ = new QListWidget;
    list_->setObjectName("userList");
    list_->setSpacing(2);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectUser(item->data(Qt::UserRole).toString().toStdString()); });
    l->addWidget(list_, 1);
    empty_ = new QLabel;
    empty_->setObjectName("emptyState");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet("color: #8A8A8A;");
    l->addWidget(empty_, 1);
    body->addWidget(left);

    detailStack_ = new QStackedWidget;
    auto* prompt = new QLabel("<b>Sélectionnez un utilisateur</b><br>Choisissez un utilisateur dans la liste<br>pour voir ses détails et permissions");
    prompt->setObjectName("selectPrompt");
    prompt->setAlignment(Qt::AlignCenter);
    detailStack_->addWidget(prompt);
    auto* detail = new QWidget;
    auto* d = new QVBoxLayout(detail);
    detailHead_ = new QLabel;
    detailHead_->setObjectName("detailHead");
    d->addWidget(detailHead_);
    auto* actions = new QHBoxLayout;
    auto* edit = new QPushButton("Modifier le compte");
    edit->setObjectName("editButton");
    toggle_ = new QPushButton;
    toggle_->setObjectName("toggleStatusButton");
    toggle_->setProperty("variant", "outlined");
    auto* del = new QPushButton("Supprimer");
    del->setObjectName("deleteButton");
    del->setProperty("variant", "outlined");
    del->setStyleSheet(QString("color: %1; border-color: %1;").arg(QColor(AppTheme::failure).name()));
    actions->addWidget(edit);
    actions->addWidget(toggle_);
    actions->addWidget(del);
    actions->addStretch();
    d->addLayout(actions);
    connect(edit, &QPushButton::clicked, this, [this] { showEditUserDialog(); });
    connect(toggle_, &QPushButton::clicked, this, [this] { toggleUserStatus(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteUser(); });
    details_ = new QTextBrowser;
    details_->setObjectName("userDetails");
    d->addWidget(details_, 1);
    detailStack_->addWidget(detail);
    body->addWidget(detailStack_, 1);
    root->addLayout(body, 1);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#UsersManagementScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    // Accounts are made from the staff module, which adds its creation button here.
    reload();
}

UserService& UsersManagementScreen::users() const { return options_.users ? *options_.users : UserService::instance(); }
IsarDatabaseService& UsersManagementScreen::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

void UsersManagementScreen::reload() {
    users().initialize();
    std::optional<parametres::ParametresModules> settings;
    try {
        settings = database().getParametresModules();
    } catch (const std::exception&) {
    }
    modules_ = AppModule::getAvailableModules(settings);
    std::sort(modules_.begin(), modules_.end(),
              [](const AppModule& a, const AppModule& b) { return text::toLower(a.name) < text::toLower(b.name); });
    refreshCounters();
    refreshList();
    refreshDetail();
}

std::vector<User> UsersManagementScreen::filteredUsers() const {
    const std::string query = text::toLower(search_->text().toStdString());
    std::vector<User> out;
    for (const auto& u : users().visibleUsers()) {
        if (!query.empty()) {
            const bool hit = text::toLower(u.fullName()).find(query) != std::string::npos ||
                             text::toLower(u.username).find(query) != std::string::npos ||
                             text::toLower(u.email).find(query) != std::string::npos ||
                             text::toLower(u.groupName.value_or("")).find(query) != std::string::npos;
            if (!hit) continue;
        }
        if (filter_ == FilterMode::active && !u.isActive) continue;
        if (filter_ == FilterMode::inactive && u.isActive) continue;
        out.push_back(u);
    }
    return out;
}

void UsersManagementScreen::refreshCounters() {
    const auto visible = users().visibleUsers();
    const auto active = std::count_if(visible.begin(), visible.end(), [](const User& u) { return u.isActive; });
    const auto total = static_cast<long>(visible.size());
    statTotal_->setText(QString::number(total));
    statActive_->setText(QString::number(active));
    statInactive_->setText(QString::number(total - active));
    const long counts[3] = {total, static_cast<long>(active), total - static_cast<long>(active)};
    const char* labels[3] = {"Tous", "Actifs", "Inactifs"};
    const QRgb colors[3] = {AppTheme::primary, AppTheme::success, AppTheme::failure};
    for (int i = 0; i < 3; ++i) {
        filterButtons_[i]->setText(QString::number(counts[i]) + "\n" + labels[i]);
        const bool current = static_cast<int>(filter_) == i;
        filterButtons_[i]->setChecked(current);
        filterButtons_[i]->setStyleSheet(QString("background: white; border: %1px solid %2; color: %2; padding: 4px;")
                                             .arg(current ? 2 : 1)
                                             .arg(QColor(current ? colors[i] : kGrey).name()));
    }
}

void UsersManagementScreen::setFilterMode(FilterMode mode) {
    filter_ = mode;
    refreshCounters();
    refreshList();
}

QColor UsersManagementScreen::groupColor(const std::optional<std::string>& groupName) const {
    if (!groupName) return QColor(kGrey);
    const auto& groups = users().groups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == *groupName) return QColor(kGroupColors[i % 6]);
    return QColor(kGrey);
}

void UsersManagementScreen::refreshList() {
    const auto shown = filteredUsers();
    list_->clear();
    for (const auto& u : shown) {
        QString text = qs(u.fullName()) + (u.isAdmin ? "  [ADMIN]" : "") + "\n@" + qs(u.username);
        if (u.groupName) text += "  ·  " + qs(*u.groupName);
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, qs(u.id));
        item->setIcon(AppTheme::icon("circle", u.isActive ? QColor(AppTheme::success) : QColor(AppTheme::failure), 12));
        if (selected_ && selected_->id == u.id) item->setSelected(true);
    }
    const bool none = shown.empty();
    list_->setVisible(!none);
    empty_->setVisible(none);
    if (none)
        empty_->setText(search_->text().isEmpty() ? "Aucun utilisateur"
                                                  : "Aucun résultat\npour \"" + search_->text() + "\"");
}

void UsersManagementScreen::selectUser(const std::string& id) {
    selected_.reset();
    for (const auto& u : users().visibleUsers())
        if (u.id == id) selected_ = u;
    refreshDetail();
}

QString UsersManagementScreen::formatDateTime(const DateTime& date, const DateTime& now) {
    const auto diff = now.difference(date);
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(diff).count();
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(diff).count();
    const auto days = hours / 24;
    if (days < 1) {
        if (hours >= 1) return "Il y a " + QString::number(hours) + "h";
        if (minutes >= 1) return "Il y a " + QString::number(minutes) + " min";
        return "À l'instant";
    }
    if (days < 7) return "Il y a " + QString::number(days) + "j";
    const DateTime local = date.toLocal();
    return QString("%1/%2/%3").arg(local.day(), 2, 10, QChar('0')).arg(local.month(), 2, 10, QChar('0')).arg(local.year());
}

QString UsersManagementScreen::permissionsHtml(const User& u) const {
    const QColor color = groupColor(u.groupName);
    QString out = u.groupName ? "<p style='color:" + color.name() + "'>Groupe de permissions<br><b>" + html(*u.groupName) + "</b></p>"
                               : QString("<p>⚠ Aucun groupe assigné</p>");
    if (u.isAdmin) return out + "<p><b>Administrateur - Accès complet à tous les modules</b></p>";
    const PermissionMap resolved = users().resolvePermissions(u);
    if (resolved.empty()) return out + "<p>Aucune permission assignée</p>";
    out += QString("<p><b>") + (u.groupId ? "Permissions héritées du groupe" : "Permissions directes") + "</b></p>";
    for (const auto& m : modules_) {
        const auto* keys = resolved.find(m.code);
        if (!keys || keys->empty()) continue;
        QStringList labels;
        for (const auto& f : AppModule::getFeaturesForModule(m.code))
            if (std::find(keys->begin(), keys->end(), f.key) != keys->end()) labels << html(f.label);
        const int n = static_cast<int>(labels.size());
        out += "<p><span style='color:" + QColor(m.colorValue).name() + "'><b>" + html(m.name) + "</b></span> — " +
                QString::number(n) + " permission" + (n >= 2 ? "s" : "") + "<br><span style='color:#8A8A8A'>" +
                labels.join(", ") + "</span></p>";
    }
    return out;
}

void UsersManagementScreen::refreshDetail() {
    if (!selected_) {
        detailStack_->setCurrentIndex(0);
        return;
    }
    detailStack_->setCurrentIndex(1);
    const User& u = *selected_;
    const QColor color = groupColor(u.groupName);
    QString head = "<span style='font-size:18px'><b>" + html(u.fullName()) + "</b></span>" +
                   (u.isAdmin ? QString(" <span style='background:#006699;color:white'>&nbsp;ADMIN&nbsp;</span>") : QString()) +
                   "<br>@" + html(u.username);
    if (u.groupName) head += "<br><span style='color:" + color.name() + "'>" + html(*u.groupName) + "</span>";
    detailHead_->setText(head);
    toggle_->setText(u.isActive ? "Désactiver" : "Activer");
    toggle_->setStyleSheet(QString("color: %1; border-color: %1;").arg(QColor(u.isActive ? AppTheme::failure : AppTheme::success).name()));
    detailHead_->setMinimumHeight(detailHead_->sizeHint().height());

    const DateTime now = DateTime::now();
    QString out = "<h4>Informations personnelles</h4><table>" + row("Nom complet", html(u.fullName())) + row("Email", html(u.email));
    if (u.phone && !u.phone->empty()) out += row("Téléphone", html(*u.phone));
    out += "</table><h4>Informations du compte</h4><table>" + row("Nom d'utilisateur", html(u.username)) +
            row("Administrateur", u.isAdmin ? "Oui" : "Non") + row("Statut du compte", u.isActive ? "Actif" : "Inactif");
    if (u.groupName) out += row("Groupe", html(*u.groupName));
    out += row("Créé le", formatDateTime(u.createdAt, now));
    if (u.updatedAt) out += row("Dernière modification", formatDateTime(*u.updatedAt, now));
    if (u.lastLogin) out += row("Dernière connexion", formatDateTime(*u.lastLogin, now));
    if (u.mustChangePassword) out += row("Mot de passe", "Doit être changé à la prochaine connexion");
    out += "</table><h4>Permissions</h4>" + permissionsHtml(u);
    details_->setHtml(out);
}

// --- actions ------------------------------------------------------------------------

void UsersManagementScreen::toggleUserStatus() {
    if (!selected_) return;
    User changed = *selected_;
    changed.isActive = !changed.isActive;
    changed.updatedAt = MongoSyncService::now();
    try {
        users().updateUser(changed);
    } catch (const std::exception& e) {
        // A refused change is said, not swallowed: the display stays as it was.
        showError(this, e);
        return;
    }
    selectUser(changed.id);
    refreshCounters();
    refreshList();
    if (changed.isActive)
        showMessage(this, "Utilisateur " + qs(changed.username) + " activé", MessageKind::success);
    else
        showMessage(this, "Utilisateur " + qs(changed.username) + " désactivé", MessageKind::warning);
}

void UsersManagementScreen::deleteUser() {
    if (!selected_) return;
    const User victim = *selected_;
    bool yes = false;
    if (options_.confirmDelete) {
        yes = options_.confirmDelete(victim);
    } else {
        QMessageBox box(QMessageBox::Warning, "Supprimer l'utilisateur",
                        "Voulez-vous vraiment supprimer le compte de <b>" + html(victim.fullName()) + "</b> (@" +
                            html(victim.username) +
                            ") ?<br><br>Cette action est <b style='color:#C62828'>irréversible</b>.",
                        QMessageBox::NoButton, this);
        box.addButton("Annuler", QMessageBox::RejectRole);
        auto* del = box.addButton("Supprimer", QMessageBox::DestructiveRole);
        box.exec();
        yes = box.clickedButton() == del;
    }
    if (!yes) return;
    try {
        users().deleteUser(victim.id);
    } catch (const std::exception& e) {
        showMessage(this, "Erreur : " + QString::fromUtf8(e.what()), MessageKind::failure);
        return;
    }
    selected_.reset();
    reload();
    MessageBar::of(this)->showMessage("Utilisateur " + qs(victim.username) + " supprimé", MessageKind::failure);
}

void UsersManagementScreen::applyEdition(const Json& result) {
    if (!selected_) return;
    const User& base = *selected_;
    User::Changes c;
    c.username = result.value("username", base.username);
    const bool hasGroup = result.contains("groupId") && result["groupId"].is_string();
    if (hasGroup) {
        c.groupId = result["groupId"].get<std::string>();
        if (const auto g = users().getGroupById(*c.groupId)) c.groupName = g->name;
        else c.clearGroupName = true;
        c.directPermissions = PermissionMap{};
    } else {
        c.clearGroupId = true;
        c.clearGroupName = true;
        c.directPermissions = PermissionMap::fromJsonMember(result, "directPermissions");
    }
    if (result.contains("entrepotIds") && result["entrepotIds"].is_array())
        c.entrepotIds = textListOf(result["entrepotIds"], "entrepotIds");
    c.updatedAt = MongoSyncService::now();
    const std::string password = result.value("password", "");
    if (!password.empty()) c.passwordHash = UserService::hashPassword(password);
    const User changed = base.copyWith(c);
    try {
        users().updateUser(changed);
    } catch (const std::exception& e) {
        showError(this, e);
        return;
    }
    selectUser(changed.id);
    refreshList();
    showMessage(this, "Utilisateur " + qs(changed.username) + " modifié", MessageKind::success);
}

void UsersManagementScreen::showEditUserDialog() {
    if (!selected_) return;
    auto* dialog = new UserFormDialog(*selected_, users().groups(), modules_,
                                      [this](const Json& result) { applyEdition(result); }, this);
    dialog->setObjectName("userFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void UsersManagementScreen::importUsers() {
    std::optional<std::filesystem::path> path;
    if (options_.pickImportFile) {
        path = options_.pickImportFile();
    } else {
        const QString chosen = QFileDialog::getOpenFileName(this, "Importer des utilisateurs", {}, "Utilisateurs (*.csv *.xlsx *.xls)");
        if (!chosen.isEmpty()) path = std::filesystem::path(chosen.toStdString());
    }
    if (!path) return;
    try {
        const Json result = UsersImportService(database(), users().currentUser()).importUsersFromFile(*path);
        if (result.value("success", false)) {
            showMessage(this,
                        QString("Import réussi: %1 créés, %2 modifiés, %3 erreurs")
                            .arg(result.value("imported", 0))
                            .arg(result.value("updated", 0))
                            .arg(result.value("errors", 0)),
                        MessageKind::success, std::chrono::seconds(5));
            reload();
        } else {
            showMessage(this, qs(result.value("message", std::string("Erreur lors de l'import"))), MessageKind::failure);
        }
    } catch (const std::exception& e) {
        showMessage(this, "Erreur lors de l'import: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

void UsersManagementScreen::exportUsers() {
    std::optional<std::string> format;
    if (options_.chooseExportFormat) {
        format = options_.chooseExportFormat();
    } else {
        QMessageBox box(QMessageBox::Question, "Format d'export", "Choisissez le format d'export des utilisateurs",
                        QMessageBox::NoButton, this);
        auto* csvButton = box.addButton("CSV", QMessageBox::AcceptRole);
        auto* xlsxButton = box.addButton("XLSX", QMessageBox::AcceptRole);
        box.exec();
        if (box.clickedButton() == csvButton) format = "CSV";
        if (box.clickedButton() == xlsxButton) format = "XLSX";
    }
    if (!format) return;
    SaveFileDialog dialog = options_.saveFile;
    if (!dialog)
        dialog = [this](const SaveFileRequest& r) -> std::optional<std::filesystem::path> {
            const QString chosen = QFileDialog::getSaveFileName(this, qs(r.title), qs(r.proposedName), "*." + qs(r.extension));
            if (chosen.isEmpty()) return std::nullopt;
            return std::filesystem::path(chosen.toStdString());
        };
    try {
        UsersExportService exporter(database(), dialog);
        const auto path = *format == "CSV" ? exporter.exportUsersCSV() : exporter.exportUsersXlsx();
        if (path)
            showMessage(this, "Utilisateurs exportés avec succès: " + qs(path->string()), MessageKind::success);
    } catch (const std::exception& e) {
        showMessage(this, "Erreur lors de l'export: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

void UsersManagementScreen::openGroups() {
    auto* page = new GroupsManagementScreen({.users = options_.users, .modules = modules_});
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            page->setBackAction([stack] { stack->pop(); });
            stack->push(page);
            return;
        }
    // Outside a shell: its own window, the list reloaded when it closes.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowFlag(Qt::Window);
    page->setParent(this, Qt::Window);
    page->setBackAction([page] { page->close(); });
    connect(page, &QObject::destroyed, this, [this] { reload(); });
    page->resize(1280, 800);
    page->show();
}

}  // namespace tavrin::users
