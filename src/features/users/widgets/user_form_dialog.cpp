/*
 * Shows a new account's initial password and provides the form that creates or edits an account.
 * Both constructors store their data and call build(), where creating_ decides which fields exist:
 * a staff search when creating, a password field when editing. Choosing a staff member proposes a
 * username, and choosing a group hides the permission editor. submit() validates, gathers the
 * fields into one Json object, passes it to onSubmit_ and closes the dialog. The location section
 * stays hidden until setLocations() fills it, and its ticks are kept in selectedEntrepotIds_,
 * which submit() reads.
 */
#include "features/users/widgets/user_form_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "features/users/widgets/admin_panes.h"
#include "features/users/widgets/permission_editor.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {
// Starts hidden, so it takes no room until submit() has something to report. It has no parent yet;
// the layout it is added to gives it one.
QLabel* errorLabel(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #C62828;");
    l->hide();
    return l;
}
}  // namespace

// Returns without waiting for the user when no open function is given, as QDialog::open() does not
// block. A caller that passes one decides how the dialog is shown. The dialog deletes itself on
// closing, so the returned pointer must not be kept beyond that.
QDialog* showInitialPassword(QWidget* parent, const QString& username, const QString& password,
                             const std::function<void(QWidget*)>& open) {
    auto* d = new QDialog(parent);
    d->setObjectName("initialPasswordDialog");
    d->setWindowTitle("Mot de passe initial");
    d->setModal(true);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(10);
    auto* head = textLabel("Compte « " + username + " » créé. Son mot de passe initial :", 14, QFont::DemiBold,
                           QColor(AppTheme::onSurface));
    head->setWordWrap(true);
    v->addWidget(head);
    auto* shown = textLabel(password, 22, QFont::Bold, QColor(AppTheme::primary));
    shown->setObjectName("initialPassword");
    // Makes the password selectable by mouse or keyboard so it can be copied; a plain label would
    // not allow it.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setAlignment(Qt::AlignCenter);
    v->addWidget(shown);
    auto* note = textLabel("Il ne sera plus affiché : notez-le et remettez-le à son titulaire, "
                           "qui en choisira un autre à sa première connexion.",
                           12, QFont::Normal, QColor(AppTheme::mutedText));
    note->setWordWrap(true);
    v->addWidget(note);
    auto* ok = new QPushButton("J'ai noté le mot de passe");
    ok->setObjectName("initialPasswordDone");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(ok);
    d->setFixedWidth(440);
    if (open)
        open(d);
    else
        d->open();
    return d;
}

// Edits an existing account. The modules are not stored: build() sorts its own copy and hands it
// to the editor.
UserFormDialog::UserFormDialog(User user, std::vector<PermissionGroup> groups, std::vector<AppModule> modules,
                               SubmitAction onSubmit, QWidget* parent)
    : QDialog(parent), user_(std::move(user)), groups_(std::move(groups)), onSubmit_(std::move(onSubmit)) {
    build(std::move(modules));
}

// Creates an account for one of the given staff members. creating_ is set in the initialiser list
// because build() already branches on it.
UserFormDialog::UserFormDialog(std::vector<personnel::Personnel> personnels, std::vector<PermissionGroup> groups,
                               std::vector<AppModule> modules, SubmitAction onSubmit, QWidget* parent)
    : QDialog(parent),
      creating_(true),
      personnels_(std::move(personnels)),
      groups_(std::move(groups)),
      onSubmit_(std::move(onSubmit)) {
    build(std::move(modules));
}

// Builds the form from top to bottom, then loads the account's group or direct permissions. It
// must run once per dialog, after the members are initialised.
void UserFormDialog::build(std::vector<AppModule> modules) {
    setWindowTitle(creating_ ? "Nouvel utilisateur" : "Modifier l'utilisateur");
    setModal(true);
    setFixedWidth(700);
    resize(700, 760);
    setMaximumHeight(800);
    // The editor lays out its cards in the order it receives, so the sort comes before it is
    // created. Comparing in lower case puts "stocks" before "Ventes", where a plain comparison
    // would put capitals first.
    std::sort(modules.begin(), modules.end(), [](const AppModule& a, const AppModule& b) {
        return text::toLower(a.name) < text::toLower(b.name);
    });
    auto* outer = formDialogColumn(this);
    QHBoxLayout* tb = addFormTitleBar(outer, creating_ ? "person_add" : "edit", windowTitle(), QMargins(20, 12, 12, 12));
    auto* close = new QToolButton;
    close->setObjectName("closeButton");
    close->setIcon(AppTheme::icon("close", Qt::white));
    close->setAutoRaise(true);
    // Rejecting closes the form without calling onSubmit_.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    tb->addWidget(close);

    auto* layout = addFormBody(outer);

    if (creating_) {
        layout->addWidget(textLabel("Selectionner un personnel *", 12, QFont::DemiBold, QColor(0xFF444444)));
        personnelSearch_ = new QLineEdit;
        personnelSearch_->setObjectName("personnelSearch");
        personnelSearch_->setPlaceholderText("Rechercher par nom, prenom, email ou poste...");
        personnelSearch_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
        // The offers: every staff member while the field is empty, those a
        // typed text finds in their name, first name, e-mail or job
        // otherwise; each with its initials, its name and "poste - email".
        personnelOffers_ = new QListWidget;
        personnelOffers_->setObjectName("personnelOffers");
        personnelOffers_->setMaximumHeight(250);
        personnelOffers_->setIconSize(QSize(32, 32));
        personnelOffers_->setStyleSheet("QListWidget { border: 1px solid #E0E0E0; border-radius: 6px; }"
                                        " QListWidget::item { padding: 4px; }");
        connect(personnelOffers_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // not typed: a list item's own permission
            const auto i = item->data(Qt::UserRole).toULongLong();
            // The item carries an index into personnels_, not its row: after filtering, row 0 may
            // well be entry 7. The bound check keeps a stray value from reading past the list.
            if (i < personnels_.size()) choosePersonnel(personnels_[i]);
        });
        // textEdited fires for typing and not for setText(). choosePersonnel() writes the full
        // name into this field; with textChanged that would run the filter again and could bring
        // the list back just after it was hidden.
        connect(personnelSearch_, &QLineEdit::textEdited, this, [this](const QString& t) { filterPersonnels(t); });
        layout->addWidget(personnelSearch_);
        layout->addWidget(personnelOffers_);
        // Fills the list at once with the whole staff, before anything is typed.
        filterPersonnels({});
        personnelError_ = errorLabel("personnelError");
        layout->addWidget(personnelError_);
        auto* box = new CardFrame(nullptr, 10);
        box->setObjectName("selectedPersonnelBox");
        box->setAccent(QColor(0xFFEAF6EC), QColor(0xFFBFE3C6));
        auto* head = new QHBoxLayout;
        head->addWidget(iconLabel("check_circle", QColor(0xFF0F7B0F), 18));
        head->addWidget(textLabel("Personnel selectionne", 13, QFont::Bold, QColor(0xFF0F7B0F)), 1);
        box->body()->addLayout(head);
        selectedText_ = textLabel({}, 13, QFont::Normal, QColor(0xFF444444));
        selectedText_->setObjectName("selectedPersonnel");
        box->body()->addWidget(selectedText_);
        selectedBox_ = box;
        // Stays hidden until choosePersonnel() has someone to show.
        selectedBox_->hide();
        layout->addWidget(box);
        layout->addSpacing(6);
    } else {
        QString info = "Nom: " + QString::fromStdString(user_.fullName()) + "\nEmail: " + QString::fromStdString(user_.email);
        // The phone is optional and may also be present but empty; in both cases the row is left
        // out.
        if (user_.phone && !user_.phone->empty()) info += "\nTelephone: " + QString::fromStdString(*user_.phone);
        auto* infoBox = new CardFrame(nullptr, 10);
        infoBox->setObjectName("personnelInfoBox");
        infoBox->setAccent(QColor(0xFFF5F6F8), QColor(0xFFE3E6EA));
        auto* infoHead = new QHBoxLayout;
        infoHead->addWidget(iconLabel("badge", QColor(AppTheme::mutedText), 18));
        infoHead->addWidget(textLabel("Informations du personnel", 13, QFont::Bold, QColor(AppTheme::onSurface)), 1);
        infoBox->body()->addLayout(infoHead);
        auto* infoText = textLabel(info, 13, QFont::Normal, QColor(0xFF444444));
        infoText->setObjectName("personnelInfo");
        infoBox->body()->addWidget(infoText);
        layout->addWidget(infoBox);
        layout->addSpacing(6);
    }
    layout->addWidget(textLabel("Nom d'utilisateur *", 12, QFont::DemiBold, QColor(0xFF444444)));
    username_ = new QLineEdit(QString::fromStdString(user_.username));
    username_->setObjectName("usernameController");
    username_->addAction(AppTheme::icon("person", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    layout->addWidget(username_);
    if (creating_) {
        auto* help = textLabel("Auto-genere au format p.nom, modifiable", 11, QFont::Normal, QColor(AppTheme::mutedText));
        help->setObjectName("usernameHelp");
        layout->addWidget(help);
    }
    usernameError_ = errorLabel("usernameError");
    layout->addWidget(usernameError_);

    if (!creating_) {
        layout->addWidget(textLabel("Nouveau mot de passe (laisser vide pour conserver)", 12, QFont::DemiBold, QColor(0xFF444444)));
        password_ = new QLineEdit;
        password_->setObjectName("passwordController");
        password_->setEchoMode(QLineEdit::Password);
        password_->addAction(AppTheme::icon("lock", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
        auto* eye = password_->addAction(AppTheme::icon("visibility", QColor(AppTheme::mutedText)), QLineEdit::TrailingPosition);
        // Switches between hidden and readable text on each click; the text itself is not
        // affected.
        connect(eye, &QAction::triggered, this, [this] {
            password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        });
        layout->addWidget(password_);
        passwordError_ = errorLabel("passwordError");
        layout->addWidget(passwordError_);
    }
    layout->addWidget(textLabel("Groupe de droits", 12, QFont::DemiBold, QColor(0xFF444444)));
    group_ = new QComboBox;
    group_->setObjectName("groupSelector");
    group_->setStyleSheet(comboStyle(false));
    // The empty id stands for "no group": groupChanged() and submit() both test for it. This is
    // also why a group with an empty id must not enter the list, where it would read as this
    // entry.
    group_->addItem("Aucun - permissions manuelles", QString());
    for (const auto& g : groups_) {
        // A group without id or name cannot be chosen for anything.
        if (g.id.empty() || text::trim(g.name).empty()) continue;
        group_->addItem(QString::fromStdString(g.name), QString::fromStdString(g.id));
    }
    layout->addWidget(group_);
    inheritedNote_ = textLabel("Les permissions sont heritees du groupe. Pour modifier les permissions, editez le groupe.", 13,
                               QFont::Normal, QColor(AppTheme::primary));
    inheritedNote_->setObjectName("inheritedNote");
    inheritedNote_->setWordWrap(true);
    // setStyleSheet() replaces the whole sheet, so the box's rules are appended to what the label
    // already has.
    inheritedNote_->setStyleSheet(inheritedNote_->styleSheet() +
                                  " background: #EAF3F8; border: 1px solid #CFE3EE; border-radius: 8px; padding: 10px;");
    layout->addWidget(inheritedNote_);
    // The list is copied here, not moved, because the direct permissions are looked up by it
    // further down.
    editor_ = new PermissionEditor(modules, nullptr, PermissionEditor::Flavour::account);
    layout->addWidget(editor_);
    // Starts from the locations the account already has, so setLocations() can tick them and
    // submit() sends them back even if that section is never filled.
    selectedEntrepotIds_ = user_.entrepotIds;
    locations_ = new QWidget;
    locations_->setObjectName("locationSelector");
    // Passing the widget to the constructor installs the layout, which setLocations() later
    // fetches through locations_->layout().
    new QVBoxLayout(locations_);
    locations_->layout()->setContentsMargins(0, 8, 0, 0);
    locations_->hide();
    layout->addWidget(locations_);
    layout->addStretch(1);

    // Three cases follow. An id found in groups_ is looked up in the selector; an account without
    // a group gets its direct permissions loaded; an id that matches no group leaves the selector
    // on its first entry and the editor empty.
    const bool knownGroup = user_.groupId && std::any_of(groups_.begin(), groups_.end(), [&](const PermissionGroup& g) {
                                return g.id == *user_.groupId;
                            });
    if (knownGroup) {
        group_->setCurrentIndex(group_->findData(QString::fromStdString(*user_.groupId)));
    } else if (!user_.groupId) {
        // Keeps the offered modules that have at least one key. Empty lists are dropped because
        // setPermissions() enables each code it is given, and permissions() would then add a
        // default feature to it.
        PermissionMap own;
        for (const auto& m : modules)
            if (const auto* keys = user_.directPermissions.find(m.code); keys && !keys->empty()) own.set(m.code, *keys);
        editor_->setPermissions(own);
    }
    // Called directly to set the first visibility, as the handler is connected only afterwards and
    // does not see the initial selection.
    groupChanged();
    // A change of group empties the editor, so going from a group back to the first entry starts
    // from no permissions instead of earlier ticks.
    connect(group_, &QComboBox::currentIndexChanged, this, [this] {
        editor_->clear();
        groupChanged();
    });

    addFormFooter(this, outer, creating_ ? "Creer" : "Modifier", [this] { submit(); });
}

// Shows either the note or the editor: with a group chosen, permissions cannot be edited here and
// submit() does not read them.
void UserFormDialog::groupChanged() {
    const bool hasGroup = !group_->currentData().toString().isEmpty();
    inheritedNote_->setVisible(hasGroup);
    editor_->setVisible(!hasGroup);
}

QString UserFormDialog::initialesPersonnel(const personnel::Personnel& p) {
    // The avatar's initials of the names as they read (a leading blank is no
    // initial); none for a member without any, where the avatar shows "?".
    personnel::Personnel noms;
    noms.prenom = text::trim(p.prenom);
    noms.nom = text::trim(p.nom);
    if (noms.prenom.empty() && noms.nom.empty()) return {};
    return personnel::PersonnelAvatar::initials(noms).toUpper();
}

// Rebuilds the list from personnels_ for the given text, trimmed and in lower case. The fields are
// searched one at a time, so "dup" finds a name containing it, while a first name and surname
// typed together match only if a single field holds both. It does not touch selectedPersonnel_:
// typing again after a choice keeps that choice.
void UserFormDialog::filterPersonnels(const QString& text) {
    // The list exists only when an account is being created.
    if (!personnelOffers_) return;
    const QString q = text.trimmed().toLower();
    personnelOffers_->clear();
    for (std::size_t i = 0; i < personnels_.size(); ++i) {
        const auto& p = personnels_[i];
        const auto trouve = [&](const std::string& champ) { return QString::fromStdString(champ).toLower().contains(q); };
        if (!q.isEmpty() && !trouve(p.nom) && !trouve(p.prenom) && !trouve(p.email) && !trouve(p.poste)) continue;
        const QString initiales = initialesPersonnel(p);
        QPixmap rond(32, 32);
        rond.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is made into an icon, as a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&rond);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xE3, 0xF2, 0xFA));
            painter.drawEllipse(0, 0, 32, 32);
            painter.setPen(QColor(AppTheme::primary));
            painter.setFont(AppTheme::textFont(12, QFont::Bold));
            painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, initiales);
        }
        auto* item = new QListWidgetItem(QIcon(rond), QString::fromStdString(p.prenom + " " + p.nom).trimmed() + "\n" +
                                                          QString::fromStdString(p.poste + " - " + p.email));
        // The position in the full list, which the click handler uses to find the person whatever
        // the filter has left out.
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
        // Keeps the initials as text too, since they cannot be read back from the painted icon.
        item->setData(Qt::UserRole + 1, initiales);
        personnelOffers_->addItem(item);
    }
    // Hides the empty frame when nothing matches, and shows the list again as soon as something
    // does.
    personnelOffers_->setVisible(personnelOffers_->count() > 0);
}

// Records the choice, replaces the search text with the name, swaps the list for the summary box
// and proposes a username. Choosing someone else runs it all again and overwrites the username,
// including one typed by hand. The null checks cover the widgets that exist only when creating.
void UserFormDialog::choosePersonnel(const personnel::Personnel& p) {
    selectedPersonnel_ = p;
    if (personnelSearch_) personnelSearch_->setText(QString::fromStdString(p.prenom + " " + p.nom).trimmed());
    if (personnelOffers_) personnelOffers_->hide();
    if (personnelError_) personnelError_->hide();
    QString rows = "Nom: " + QString::fromStdString(p.fullName()) + "\nEmail: " + QString::fromStdString(p.email) +
                   "\nPoste: " + QString::fromStdString(p.poste);
    if (!p.telephone.empty()) rows += "\nTelephone: " + QString::fromStdString(p.telephone);
    if (selectedText_) selectedText_->setText(rows);
    if (selectedBox_) selectedBox_->show();
    const QString prenom = QString::fromStdString(p.prenom);
    // The first letter is cut from the QString, not from the UTF-8 string, where an accented
    // letter takes more than one byte and would be split.
    const std::string first = prenom.isEmpty() ? std::string() : text::toLower(prenom.left(1).toStdString());
    std::string last = text::toLower(p.nom);
    // Removes the spaces inside the surname and nothing else: first name "Ana" with surname "Le
    // Roy" gives "a.leroy", while a hyphen stays. An empty first name leaves the dot in front, as
    // in ".leroy".
    std::erase(last, ' ');
    username_->setText(QString::fromStdString(first + "." + last));
}

// Runs every check before returning, so the user sees the errors together and not one after
// another. Returns false with the dialog open when a check fails, true once the data is handed
// over and the dialog accepted.
bool UserFormDialog::submit() {
    if (creating_ && !selectedPersonnel_) {
        // This message goes away when choosePersonnel() runs.
        personnelError_->setText("Veuillez selectionner un personnel");
        personnelError_->show();
    }
    const QString name = username_->text();
    // The text is set even for a valid name, as visibility is decided separately: an empty name
    // says it is required, "ab" says three characters are needed, and "abc" hides the label.
    usernameError_->setText(name.isEmpty() ? "Le nom d'utilisateur est requis" : "Minimum 3 caracteres");
    const bool badName = name.size() < 3;
    usernameError_->setVisible(badName);
    const QString password = password_ ? password_->text() : QString();
    // An empty password is accepted, since it means the current one is kept; when creating there
    // is no field and it is empty too. Otherwise five characters are refused and six pass.
    const bool badPassword = !password.isEmpty() && password.size() < 6;
    if (passwordError_) {
        passwordError_->setText("Minimum 6 caracteres");
        passwordError_->setVisible(badPassword);
    }
    if (badName || badPassword || (creating_ && !selectedPersonnel_)) return false;

    const QString groupId = group_->currentData().toString();
    Json entrepots = Json::array();
    for (const auto& id : selectedEntrepotIds_) entrepots.push_back(id);
    // The username goes out without its surrounding blanks. Without a group, groupId is sent as an
    // explicit null and not left out.
    Json result{{"username", text::trim(name.toStdString())},
                {"groupId", groupId.isEmpty() ? Json(nullptr) : Json(groupId.toStdString())},
                {"isAdmin", false},
                {"isNewUser", creating_},
                {"entrepotIds", entrepots}};
    // Present only without a group; with one, the key is missing altogether, since the rights come
    // from the group.
    if (groupId.isEmpty()) result["directPermissions"] = editor_->permissions().toJson();
    // The two modes differ in one key: a new account names its staff member, an edited one carries
    // the password field, empty when it is to stay unchanged.
    if (creating_)
        result["personnelId"] = selectedPersonnel_->id;
    else
        result["password"] = password.toStdString();
    // The handler runs while the dialog is still open, and accept() follows without waiting for
    // any outcome.
    onSubmit_(result);
    accept();
    return true;
}

// Rebuilds the location section and may be called again with another list. The ticks come from
// selectedEntrepotIds_, so choices made before a rebuild survive it. With gestionEntrepots false
// the section is emptied and hidden, but the selected ids are kept.
void UserFormDialog::setLocations(std::vector<stocks::Entrepot> entrepots, bool gestionEntrepots) {
    auto* v = static_cast<QVBoxLayout*>(locations_->layout());
    clearLayout(v);
    // Reset here because the two early returns below leave the section without a badge.
    locationBadge_ = nullptr;
    locations_->setVisible(gestionEntrepots);
    if (!gestionEntrepots) return;
    // The section is shown without any location to offer: a message takes the place of the list.
    if (entrepots.empty()) {
        auto* box = new CardFrame(nullptr, 10);
        box->setObjectName("noLocation");
        box->setAccent(QColor(0xFFF5F6F8), QColor(0xFFE3E6EA));
        auto* row = new QHBoxLayout;
        row->addWidget(iconLabel("location_off", QColor(AppTheme::mutedText), 20));
        auto* text = textLabel("Aucun emplacement disponible. Créez d'abord des emplacements dans le module Stocks.", 13,
                               QFont::Normal, QColor(AppTheme::mutedText));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        box->body()->addLayout(row);
        v->addWidget(box);
        return;
    }
    auto* head = new QHBoxLayout;
    head->addWidget(textLabel("Emplacements accessibles", 15, QFont::Bold, QColor(AppTheme::onSurface)));
    locationBadge_ = textLabel({}, 12, QFont::Bold, QColor(AppTheme::primary));
    locationBadge_->setObjectName("locationBadge");
    locationBadge_->setStyleSheet(locationBadge_->styleSheet() + " background: #E6F0F6; border-radius: 10px; padding: 2px 10px;");
    head->addWidget(locationBadge_);
    head->addStretch(1);
    v->addLayout(head);
    v->addWidget(textLabel("Sélectionnez les emplacements depuis lesquels cet utilisateur peut travailler.", 12, QFont::Normal,
                           QColor(AppTheme::mutedText)));
    // Taken by value for the handlers, which outlive the entrepots parameter.
    const int offered = static_cast<int>(entrepots.size());
    for (const auto& e : entrepots) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        auto* check = new QCheckBox;
        check->setObjectName(QString::fromStdString("location:" + e.id));
        // Ticked before the handler is connected, so restoring the state does not count as a
        // change to the selection.
        check->setChecked(std::find(selectedEntrepotIds_.begin(), selectedEntrepotIds_.end(), e.id) != selectedEntrepotIds_.end());
        h->addWidget(check);
        const bool pos = e.type == stocks::TypeEmplacement::pointVente;
        h->addWidget(iconLabel(pos ? "storefront" : "warehouse", QColor(AppTheme::primary), 20));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(QString::fromStdString(e.nom), 13, QFont::DemiBold, QColor(AppTheme::onSurface)));
        texts->addWidget(textLabel(pos ? "Point de vente" : "Entrepôt", 11, QFont::Normal, QColor(AppTheme::mutedText)));
        h->addLayout(texts, 1);
        const std::string id = e.id;
        // Keeps selectedEntrepotIds_ in step with the box. Looking the id up first prevents a
        // second entry on ticking and an invalid erase on unticking. New ids are added at the end,
        // so the order is that of the clicks.
        connect(check, &QCheckBox::toggled, this, [this, id, offered](bool on) {
            auto it = std::find(selectedEntrepotIds_.begin(), selectedEntrepotIds_.end(), id);
            if (on && it == selectedEntrepotIds_.end()) selectedEntrepotIds_.push_back(id);
            if (!on && it != selectedEntrepotIds_.end()) selectedEntrepotIds_.erase(it);
            locationBadge_->setText(QString("%1/%2").arg(selectedEntrepotIds_.size()).arg(offered));
        });
        v->addWidget(row);
    }
    // Writes the first count, since no handler ran while the boxes were being ticked: two ids
    // selected with five locations offered reads "2/5".
    locationBadge_->setText(QString("%1/%2").arg(selectedEntrepotIds_.size()).arg(offered));
}

}  // namespace tavrin::users
