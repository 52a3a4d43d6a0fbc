/*
 * Shows the permission groups as a searchable list with a detail pane, and lets an administrator
 * create, edit and delete groups and move accounts in and out of them. Reads go through load and
 * writes through press: the work runs on the worker, and what follows it puts the stored result
 * into the user service and calls refresh on the main thread. refresh redraws list and detail from
 * the service and from selected_, so those must be updated first. The add-members dialog only
 * gathers ids; the screen stores them once it is accepted.
 */
#include "features/users/screens/groups_management_screen.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "features/users/screens/screen_text.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "features/users/widgets/admin_panes.h"
#include "features/users/widgets/group_form_dialog.h"
#include "features/users/widgets/permission_cards.h"
#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {

// The object name goes on the number's label, not on the card, so looking the name up gives the
// value shown. The card is made without a parent and is adopted by the layout it is added to.
QWidget* figure(const char* name, const char* icon, const QString& caption, int value, QColor color) {
    auto* card = new CardFrame(nullptr, 10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, color, 26));
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    auto* n = textLabel(QString::number(value), 22, QFont::Bold, color);
    n->setObjectName(name);
    v->addWidget(n);
    v->addWidget(textLabel(caption, 12, QFont::Normal, QColor(AppTheme::mutedText)));
    row->addLayout(v, 1);
    card->body()->addLayout(row);
    return card;
}

// A member chip: initials avatar, full name and the close button that
// starts the removal.
QWidget* memberChip(const User& u, QObject* context, std::function<void()> remove) {
    auto* chip = new QWidget;
    chip->setObjectName(qs("member:" + u.id));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setProperty("chip", true);
    // The selector matches the chip property set above, so the border and rounded background stay
    // off the labels and the button inside, which a rule on plain QWidget would reach as well.
    chip->setStyleSheet("QWidget[chip=\"true\"] { background: #EEF4F8; border: 1px solid #D5E3EC; border-radius: 16px; }");
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(4, 3, 6, 3);
    h->setSpacing(6);
    auto* avatar = textLabel(qs(u.initials()), 11, QFont::Bold, Qt::white);
    avatar->setFixedSize(24, 24);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(avatar->styleSheet() + QString(" background: %1; border-radius: 12px;").arg(QColor(AppTheme::primary).name()));
    h->addWidget(avatar);
    h->addWidget(textLabel(qs(u.fullName()), 13, QFont::Medium, QColor(AppTheme::onSurface)));
    auto* close = new QToolButton;
    close->setObjectName(qs("remove:" + u.id));
    close->setIcon(AppTheme::icon("close", QColor(AppTheme::mutedText), 16));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // The context bounds the connection: remove holds a pointer to the screen or dialog that
    // passed itself in, and it can no longer be called once that object is destroyed.
    QObject::connect(close, &QToolButton::clicked, context, std::move(remove));
    h->addWidget(close);
    // Maximum keeps a chip from growing past its content when the grid cell is wider than a short
    // name needs.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

}  // namespace

GroupsManagementScreen::GroupsManagementScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName("GroupsManagementScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new AdminHeader(nullptr, "GROUPES DE PERMISSIONS");
    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // back_ is read at the click and not here, so a callback set after construction still counts;
    // with none set the button does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (back_) back_();
    });
    header->insertLeading(back);
    header->addStretch();
    badge_ = textLabel({}, 13, QFont::DemiBold, Qt::white);
    badge_->setObjectName("groupCountBadge");
    // setStyleSheet replaces the whole sheet, so the label's own one is repeated in front of the
    // badge's additions; without it the earlier styling would be lost.
    badge_->setStyleSheet(badge_->styleSheet() + " background: rgba(255,255,255,38); border-radius: 12px; padding: 4px 12px;");
    auto* badgeBox = new QWidget;
    auto* bb = new QHBoxLayout(badgeBox);
    bb->setContentsMargins(0, 0, 0, 0);
    bb->setSpacing(6);
    bb->addWidget(iconLabel("folder", Qt::white, 18));
    bb->addWidget(badge_);
    header->addWidget(badgeBox);
    root->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    auto* left = new CardFrame(nullptr, 10);
    left->setFixedWidth(360);
    auto* l = left->body();
    search_ = adminSearchField("Rechercher un groupe...");
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    l->addWidget(search_);

    AdminListView::Look look;
    look.rowHeight = 70;
    // The painter captures nothing and sees only the row it is handed, so the positions in texts
    // must follow the order in which refresh fills them. The vertical offsets of the texts are
    // fixed pixels from the top of r, so a change of rowHeight calls for a look at them too.
    look.paint = [](QPainter& p, const QRect& r, const AdminRow& row, bool selected) {
        // texts: name, description, member count
        const QRectF avatar(r.left(), r.center().y() - 22, 44, 44);
        QColor tint = QColor(AppTheme::primary);
        tint.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(avatar, 10, 10);
        p.setFont(AppTheme::iconFont(24));
        p.setPen(QColor(AppTheme::primary));
        p.drawText(avatar, Qt::AlignCenter, AppTheme::iconText("folder"));
        // A selected row gives up 26 pixels on the right for the chevron drawn last, which takes
        // 24; the count badge moves left by the difference between 26 and 4, and the texts get
        // narrower with it.
        const int right = r.right() - (selected ? 26 : 4);
        p.setFont(AppTheme::textFont(12, QFont::Bold));
        const QString count = row.texts[2];
        // The badge grows with its number but not below 26 pixels: a count 8 pixels wide would
        // give 22 and gets 26, one 20 pixels wide gets 34.
        const int bw = std::max(26, QFontMetrics(p.font()).horizontalAdvance(count) + 14);
        const QRectF badge(right - bw, r.center().y() - 11, bw, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(AppTheme::primary));
        p.drawRoundedRect(badge, 11, 11);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, count);
        const int x = r.left() + 56;
        // Texts end 8 pixels before the badge. With r from 0 to 300, not selected, and a 26 pixel
        // badge, the badge starts at 270 and w is 270 - 8 - 56 = 206.
        const int w = static_cast<int>(badge.left()) - 8 - x;
        p.setFont(AppTheme::textFont(14, QFont::DemiBold));
        p.setPen(QColor(AppTheme::onSurface));
        p.drawText(QRect(x, r.top() + 9, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(row.texts[0], Qt::ElideRight, w));
        p.setFont(AppTheme::textFont(11));
        p.setPen(QColor(AppTheme::mutedText));
        // Two lines at most, the second cut with an ellipsis.
        const QFontMetrics fm(p.font());
        QString first = row.texts[1], second;
        if (fm.horizontalAdvance(first) > w) {
            // Characters are dropped until the prefix fits, then the cut moves back to the last
            // space in it. If 14 characters of "Gestion des stocks" fit, the prefix is "Gestion
            // des st", the space is at 11, and the lines become "Gestion des" and "stocks". A
            // first word too long for the line has no such space and is cut inside the word.
            int cut = first.size();
            while (cut > 0 && fm.horizontalAdvance(first.left(cut)) > w) --cut;
            const int space = first.left(cut).lastIndexOf(' ');
            if (space > 0) cut = space;
            second = fm.elidedText(first.mid(cut).trimmed(), Qt::ElideRight, w);
            first = first.left(cut);
        }
        p.drawText(QRect(x, r.top() + 30, w, 16), Qt::AlignLeft | Qt::AlignVCenter, first);
        if (!second.isEmpty()) p.drawText(QRect(x, r.top() + 45, w, 16), Qt::AlignLeft | Qt::AlignVCenter, second);
        if (selected) {
            p.setFont(AppTheme::iconFont(22));
            p.setPen(QColor(AppTheme::primary));
            p.drawText(QRect(r.right() - 24, r.top(), 24, r.height()), Qt::AlignCenter, AppTheme::iconText("chevron_right"));
        }
    };
    list_ = new AdminListView(look);
    list_->setObjectName("groupList");
    connect(list_, &AdminListView::rowClicked, this, [this](const QString& id) { selectGroup(id.toStdString()); });
    empty_ = new StatePanel("emptyState");
    // Page 0 of this stack is the list and page 1 the empty panel; refresh chooses between them by
    // these numbers.
    listStack_ = adminListStack(list_, empty_);
    l->addWidget(listStack_, 1);
    body->addWidget(left);

    auto* prompt = new StatePanel("selectPrompt");
    prompt->setContent("folder", "Sélectionnez un groupe", "Choisissez un groupe dans la liste pour voir ses détails");
    detailScroll_ = adminDetailScroll("groupDetail");
    // Page 0 is the prompt and page 1 the scrolled detail, the order refreshDetail counts on.
    detailStack_ = adminDetailStack(prompt, detailScroll_);
    body->addWidget(detailStack_, 1);
    root->addLayout(body, 1);

    // Made a direct child of the screen and put in no layout, so that it floats over the detail
    // pane; resizeEvent gives it its place.
    create_ = new QPushButton("Nouveau groupe", this);
    create_->setObjectName("createGroupButton");
    create_->setIcon(AppTheme::icon("add", Qt::white));
    create_->setCursor(Qt::PointingHandCursor);
    create_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 24px; padding: 0 22px;"
                                   " font-size: 14px; font-weight: 600; }")
                               .arg(QColor(AppTheme::primary).name()));
    create_->setFixedHeight(48);
    // resizeEvent reads the button's width to place it, so the size has to be settled here, after
    // the text, icon and style that decide it.
    create_->adjustSize();
    connect(create_, &QPushButton::clicked, this, [this] { showCreateGroupDialog(); });
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#GroupsManagementScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    // Comes after every widget is built: a worker that runs inline calls the load's second half,
    // and with it refresh, before this call returns, and refresh touches the badge, the search
    // field, the list and the detail.
    reload();
    // Given silentReload and not reload, so a read that fails on this path opens no message over
    // whatever the user is doing.
    follower_ = new RefreshFollower(this, options_.refreshCounter, [this] { silentReload(); });
}

void GroupsManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 28 pixels from the right edge and 24 from the bottom. In a screen of 1000
    // by 700, a button of 180 by 48 lands at 792, 628.
    create_->move(width() - create_->width() - 28, height() - create_->height() - 24);
    // The cards share the same parent and could otherwise be stacked above the button and cover
    // it.
    create_->raise();
}

// The service given in the options wins over the shared instance. Every read and write of this
// screen goes through here, so both halves of an operation meet the same service.
UserService& GroupsManagementScreen::users() const { return options_.users ? *options_.users : UserService::instance(); }

void GroupsManagementScreen::reload() { load(false); }

void GroupsManagementScreen::silentReload() { load(true); }

// silent changes only whether failures are shown; the selection and the lists are refreshed either
// way. Loads may overlap: load_ applies the latest one and drops the results of those before it.
void GroupsManagementScreen::load(bool silent) {
    // The reads may cross the LAN: they run on the worker; the service
    // takes what they read on the main thread.
    struct Loaded {
        UserService::Data data;
        std::optional<std::string> error;
    };
    auto loaded = std::make_shared<Loaded>();
    // Resolved on the main thread, so that the reading half needs nothing of the screen itself: it
    // holds only the service and the shared result.
    const UserService* service = &users();
    load_.start(
        [loaded, service] {
            // The exception is kept as text for the second half. One that left the function of a
            // thread would end the program, since nothing above it there could catch it.
            try {
                loaded->data = service->fetchData();
            } catch (const std::exception& e) {
                loaded->error = e.what();
            }
        },
        [this, loaded, silent] {
            if (loaded->error) {
                // The lists show what the service already held.
                if (!silent) showError(this, QString::fromUtf8(loaded->error->c_str()));
            } else {
                // Applying can fail too. It is caught here so that the selection and the refresh
                // below still run and the screen keeps matching what the service holds.
                try {
                    users().applyData(std::move(loaded->data));
                } catch (const std::exception& e) {
                    if (!silent) showError(this, e);
                }
            }
            // The selection is looked up again by id after new data came in, since the detail is
            // built from selected_ and would otherwise go on showing the group as it was before
            // the load. It must come before refresh.
            if (selected_) selected_ = users().getGroupById(selected_->id);
            refresh();
        });
}

// A group matches when its name or its description contains the query, with both sides lowered
// first: "VENTE" finds "Ventes". An empty query keeps every group. The order is that of the
// service, and the result holds copies, so it outlives a later change there.
std::vector<PermissionGroup> GroupsManagementScreen::filteredGroups() const {
    const std::string query = text::toLower(search_->text().toStdString());
    std::vector<PermissionGroup> out;
    for (const auto& g : users().groups())
        if (query.empty() || text::toLower(g.name).find(query) != std::string::npos ||
            text::toLower(g.description).find(query) != std::string::npos)
            out.push_back(g);
    return out;
}

// Leaves out administrators and those already in the group. An account of another group stays in:
// it has a single groupId, so adding it here moves it out of its former group.
std::vector<User> GroupsManagementScreen::addableUsers(const PermissionGroup& group) const {
    std::vector<User> out;
    for (const auto& u : users().users())
        if (u.groupId != group.id && !u.isAdmin) out.push_back(u);
    return out;
}

// Redraws everything from the service and selected_ and reads nothing over the LAN, so it is cheap
// enough to run at each change of the search text. Callers put their changes into the service and
// selected_ first.
void GroupsManagementScreen::refresh() {
    // Counts all groups held, not those the search leaves: with 8 groups and 2 matches the badge
    // still speaks of 8.
    badge_->setText(QString::fromStdString(text::countNoun(static_cast<long long>(users().groups().size()), "groupe")));
    const auto shown = filteredGroups();
    std::vector<AdminRow> rows;
    // The three texts are name, description and member count, in the order the painter indexes
    // them. The count is taken from the service anew for each row, so it follows members added or
    // removed.
    for (const auto& g : shown)
        rows.push_back(AdminRow{.id = qs(g.id),
                                .texts = {qs(g.name), qs(g.description),
                                          QString::number(users().getUsersByGroup(g.id).size())}});
    list_->setRows(std::move(rows));
    // An empty id stands for no selection. A selected group that the search hides keeps its detail
    // on the right, because selected_ is not touched by the filter.
    list_->setSelectedId(selected_ ? qs(selected_->id) : QString());
    listStack_->setCurrentIndex(shown.empty() ? 1 : 0);
    // Two cases end in no rows: no text typed, which means there are no groups at all, and a text
    // that matches none, which is repeated in the message.
    if (shown.empty()) {
        if (search_->text().isEmpty()) empty_->setContent("folder", "Aucun groupe");
        else empty_->setContent("folder", "Aucun résultat", "pour \"" + search_->text() + "\"");
    }
    refreshDetail();
}

void GroupsManagementScreen::selectGroup(const std::string& id) {
    // Fetched by id from the service, as the list hands over only the id of the clicked row.
    selected_ = users().getGroupById(id);
    refresh();
}

// Builds the whole detail anew for one group and returns it without a parent; refreshDetail passes
// it on to the scroll area. The buttons capture only the screen and work on selected_ as it is
// when clicked, so nothing here keeps a reference to g after the return.
QWidget* GroupsManagementScreen::buildDetail(const PermissionGroup& g) {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(14);

    auto* titleCard = new CardFrame;
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(iconLabel("folder", QColor(AppTheme::primary), 36), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = textLabel(qs(g.name), 20, QFont::Bold, QColor(AppTheme::onSurface));
    name->setObjectName("detailName");
    texts->addWidget(name);
    auto* description = textLabel(qs(g.description), 13, QFont::Normal, QColor(AppTheme::mutedText));
    description->setWordWrap(true);
    texts->addWidget(description);
    titleRow->addLayout(texts, 1);
    auto* edit = new QToolButton;
    edit->setObjectName("editGroupButton");
    edit->setIcon(AppTheme::icon("edit", QColor(AppTheme::primary)));
    edit->setToolTip("Modifier le groupe");
    edit->setAutoRaise(true);
    auto* del = new QToolButton;
    del->setObjectName("deleteGroupButton");
    del->setIcon(AppTheme::icon("delete", QColor(AppTheme::failure)));
    del->setToolTip("Supprimer le groupe");
    del->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] { showEditGroupDialog(); });
    connect(del, &QToolButton::clicked, this, [this] { showDeleteGroupDialog(); });
    titleRow->addWidget(edit, 0, Qt::AlignTop);
    titleRow->addWidget(del, 0, Qt::AlignTop);
    titleCard->body()->addLayout(titleRow);
    v->addWidget(titleCard);

    const auto members = users().getUsersByGroup(g.id);
    // Adds up the keys of all modules: 3 keys in one module and 2 in another make 5 permissions,
    // next to 2 modules.
    int keys = 0;
    for (const auto& [code, list] : g.permissions) keys += static_cast<int>(list.size());
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(figure("figureMembers", "people", "Utilisateurs", static_cast<int>(members.size()), QColor(AppTheme::primary)));
    figures->addWidget(figure("figureModules", "apps", "Modules actifs", static_cast<int>(g.permissions.size()), QColor(0xFF00A09D)));
    figures->addWidget(figure("figurePermissions", "verified_user", "Permissions", keys, QColor(0xFF5E35B1)));
    v->addLayout(figures);

    auto* membersCard = new CardFrame;
    auto* membersHead = new QHBoxLayout;
    membersHead->addWidget(textLabel("Utilisateurs membres", 15, QFont::Bold, QColor(AppTheme::onSurface)));
    membersHead->addStretch(1);
    auto* add = new QPushButton("Ajouter un membre");
    add->setObjectName("addMemberButton");
    add->setIcon(AppTheme::icon("person_add", QColor(AppTheme::primary), 18));
    add->setProperty("variant", "outlined");
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { showAddMembersDialog(); });
    membersHead->addWidget(add);
    membersCard->body()->addLayout(membersHead);
    if (members.empty()) {
        auto* none = textLabel("Aucun utilisateur dans ce groupe", 13, QFont::Normal, QColor(AppTheme::mutedText));
        none->setObjectName("noMembers");
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(none->styleSheet() + " background: #F7F9FB; border: 1px dashed #D9DEE3; border-radius: 8px; padding: 14px;");
        membersCard->body()->addWidget(none);
    } else {
        auto* chips = new QGridLayout;
        chips->setHorizontalSpacing(8);
        chips->setVerticalSpacing(8);
        int i = 0;
        for (const auto& u : members) {
            // The id is copied into the chip's callback because members is local and gone by the
            // time anyone clicks.
            const std::string id = u.id;
            // Fills rows of three from the left: the fifth chip has i = 4 and goes to row 1,
            // column 1.
            chips->addWidget(memberChip(u, this, [this, id] { removeMemberFromGroup(id); }), i / 3, i % 3, Qt::AlignLeft);
            ++i;
        }
        // Column 3 holds no chip and takes the spare width, which keeps the three columns before
        // it packed to the left.
        chips->setColumnStretch(3, 1);
        membersCard->body()->addLayout(chips);
    }
    v->addWidget(membersCard);

    auto* permissions = new CardFrame;
    permissions->setObjectName("groupPermissions");
    permissions->body()->addWidget(textLabel("Permissions", 15, QFont::Bold, QColor(AppTheme::onSurface)));
    // Cards follow the order of the modules in the options, not that of the permission map. A
    // module for which the group holds no key gets no card.
    for (const auto& m : options_.modules) {
        const auto* granted = g.permissions.find(m.code);
        if (!granted || granted->empty()) continue;
        permissions->body()->addWidget(new ModulePermissionCard(m, *granted));
    }
    v->addWidget(permissions);
    v->addStretch(1);
    v->addSpacing(64);  // room under the floating button
    return content;
}

void GroupsManagementScreen::refreshDetail() {
    detailStack_->setCurrentIndex(selected_ ? 1 : 0);
    // With no selection a null detail is passed, so the widgets built for the former group are not
    // kept behind the prompt.
    replaceAdminDetail(detailScroll_, selected_ ? buildDetail(*selected_) : nullptr);
}

// --- actions ------------------------------------------------------------------------

void GroupsManagementScreen::showCreateGroupDialog() {
    // A new form is a new group: its id is drawn at its first press.
    draft_.reset();
    auto* dialog = new GroupFormDialog(
        std::nullopt, options_.modules,
        [this](const std::string& name, const std::string& description, const PermissionMap& permissions,
               GroupFormDialog::SaveDone done) {
            // A press after a failure, even corrected, is the same creation.
            if (!draft_) draft_ = UserService::groupDraft(name, description, permissions);
            draft_->name = name;
            draft_->description = description;
            draft_->permissions = permissions;
            // The worker gets its own copy: draft_ belongs to the main thread and may be changed
            // or reset there while the operation runs.
            const PermissionGroup draft = *draft_;
            UserService* service = &users();
            // The shared pointer is copied so that the actions stay alive for as long as the work
            // holds them, whatever happens to the screen's own member.
            std::shared_ptr<LanActionsParDocument> actions = actions_;
            press(
                [this, service, actions, draft, done]() -> std::function<void()> {
                    PermissionGroup stored;
                    try {
                        // The key is made from the draft's id, which stays the same over the
                        // retries of one form, so a retry goes out under the key of the first
                        // press even when the name passed beside it was corrected in between.
                        actions->executer("creation:" + draft.id, draft.name,
                                          [&] { stored = service->fetchCreateGroup(draft); });
                    } catch (const LanOperationAppliedOtherwise& e) {
                        // Made by an earlier press whose answer was lost, with
                        // the name first typed: the list shows that group, and
                        // the form stays with the reason and what was typed.
                        const Json* premier = json::find(e.firstResult(), "groupe");
                        // Without a readable group in the first result there is nothing to put in
                        // the list, so the exception goes on as an ordinary failure and draft_
                        // keeps its id for the next press.
                        if (!premier || !premier->is_object()) throw;
                        return [this, premier = PermissionGroup::fromJson(*premier), done,
                                raison = QString::fromUtf8(e.what())] {
                            users().applyStoredGroup(premier);
                            // That id now belongs to a stored group. The form stays open, and its
                            // next press must draw a new id or it would be taken for the same
                            // creation again.
                            draft_.reset();
                            refresh();
                            done(raison);
                        };
                    }
                    return [this, stored, done] {
                        // The group enters the service before refresh, which lists what the
                        // service holds. done comes last and gets an empty text, the sign of
                        // success here, where the branch above passes a reason.
                        users().applyStoredGroup(stored);
                        draft_.reset();
                        refresh();
                        done({});
                    };
                },
                done);
        },
        this);
    dialog->setObjectName("groupFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The hook takes the place of opening the dialog. open() returns at once, so the callbacks
    // above run long after this method has ended and hold what they need by value.
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void GroupsManagementScreen::showEditGroupDialog() {
    if (!selected_) return;
    // A copy of the group the form starts from. The selection may change or be reloaded while the
    // form is open, and the comparison below must be made with what the form was filled with.
    const PermissionGroup group = *selected_;
    auto* dialog = new GroupFormDialog(
        group, options_.modules,
        [this, group](const std::string& name, const std::string& description, const PermissionMap& permissions,
                      GroupFormDialog::SaveDone done) {
            // Only what the form changed from the group it opened.
            GroupEdit edit;
            if (name != group.name) edit.name = name;
            if (description != group.description) edit.description = description;
            if (permissions != group.permissions) edit.permissions = permissions;
            UserService* service = &users();
            std::shared_ptr<LanActionsParDocument> actions = actions_;
            press(
                [this, service, actions, group, edit, done]() -> std::function<void()> {
                    GroupChange change;
                    // The key names the group and the text beside it is the edit as JSON, so two
                    // different edits of one group share the key but differ in that text.
                    actions->executer("groupe:" + group.id, edit.toJson().dump(),
                                      [&] { change = service->fetchModifierGroupe(group.id, edit); });
                    return [this, change, done] {
                        users().applyGroupChange(change);
                        // Another group may have been selected while the work ran. Then the
                        // selection is left as it is, and only the list takes up the change.
                        if (selected_ && selected_->id == change.group.id)
                            selected_ = users().getGroupById(change.group.id);
                        refresh();
                        done({});
                    };
                },
                done);
        },
        this);
    dialog->setObjectName("groupFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void GroupsManagementScreen::showDeleteGroupDialog() {
    if (!selected_) return;
    // Copied because the confirmation runs an event loop of its own, in which a reload can replace
    // or clear selected_ before the answer comes.
    const PermissionGroup group = *selected_;
    const int n = static_cast<int>(users().getUsersByGroup(group.id).size());
    bool yes = false;
    if (options_.confirmDelete) {
        yes = options_.confirmDelete(group, n);
    } else {
        QString text = "Etes-vous sur de vouloir supprimer le groupe \"" + qs(group.name) + "\" ?";
        QMessageBox box(QMessageBox::Warning, "Supprimer le groupe", text, QMessageBox::NoButton, this);
        QAbstractButton* del = nullptr;
        // With members left, the box explains the refusal and offers only a way to close it. del
        // then stays null, which makes yes false below.
        if (n > 0) {
            box.setInformativeText("Suppression impossible : " + QString::number(n) + plural(n, " utilisateur") +
                                   plural(n, " utilise", "nt") + " encore ce groupe.");
            box.addButton("Fermer", QMessageBox::RejectRole);
        } else {
            box.addButton("Annuler", QMessageBox::RejectRole);
            del = box.addButton("Supprimer", QMessageBox::DestructiveRole);
            del->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                       " padding: 7px 14px; font-weight: 600; }").arg(QColor(AppTheme::failure).name()));
        }
        box.exec();
        yes = del && box.clickedButton() == del;
    }
    // The member count is tested again here for the confirmation hook, which may answer yes for a
    // group that still has members.
    if (!yes || n > 0) return;
    // The server deletes it only while no account as stored belongs to it.
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    const std::string id = group.id;
    press(
        [this, service, actions, id]() -> std::function<void()> {
            actions->executer("suppression:" + id, {}, [&] { service->fetchDeleteGroup(id); });
            return [this, id] {
                users().applyDeletedGroup(id);
                // Cleared before refresh, or the detail of the deleted group would be built once
                // more. It is cleared only if that group is still the selected one, as the user
                // may have moved on meanwhile.
                if (selected_ && selected_->id == id) selected_.reset();
                refresh();
            };
        },
        [this](const QString& error) { showMessage(this, error, MessageKind::failure); });
}

void GroupsManagementScreen::removeMemberFromGroup(const std::string& userId) {
    if (!selected_) return;
    const PermissionGroup group = *selected_;
    // Looked up for its name and copied, so that it outlives a reload during the confirmation. An
    // id the service does not hold ends the method without a message.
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
        remove->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                      " padding: 7px 14px; font-weight: 600; }").arg(QColor(AppTheme::warning).name()));
        box.exec();
        // Anything but the remove button, closing the box included, counts as no.
        yes = box.clickedButton() == remove;
    }
    if (!yes) return;
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    // Taken now for the closing message, which is shown after the account has been stored without
    // its group.
    const QString name = qs(member->fullName());
    press(
        [this, service, actions, userId, name]() -> std::function<void()> {
            User stored;
            // The same kind of key as in addMembers, one for each account. There the text beside
            // it is the group's id; here it is empty, as the account goes to no group.
            actions->executer("membre:" + userId, {}, [&] {
                // An empty optional as the group takes the account out, where addMembers passes
                // one holding a group id. No other field is named, so the edit is about the group
                // alone.
                stored = service->fetchModifierCompte(userId, AccountEdit{.groupId = std::optional<std::string>{}});
            });
            return [this, stored, name] {
                users().applyStoredAccount(stored);
                refresh();
                showMessage(this, name + " retiré du groupe", MessageKind::success);
            };
        },
        [this](const QString& error) { showError(this, error); });
}

void GroupsManagementScreen::showAddMembersDialog() {
    if (!selected_) return;
    // The group is fixed at the opening: the members chosen go to it even if another one is
    // selected by the time the dialog is accepted.
    const PermissionGroup group = *selected_;
    const auto candidates = addableUsers(group);
    if (candidates.empty()) {
        showMessage(this, "Aucun utilisateur disponible à ajouter", MessageKind::warning, std::chrono::seconds(4));
        return;
    }
    // The hook returns its choice at once and replaces the dialog. An empty choice is let through,
    // since addMembers returns on it.
    if (options_.chooseMembers) {
        addMembers(group, options_.chooseMembers(candidates));
        return;
    }
    auto* dialog = new AddMembersDialog(group, candidates, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The selection is read on acceptance. WA_DeleteOnClose only schedules the deletion, so the
    // dialog still exists while this runs; a cancelled dialog never gets here.
    connect(dialog, &QDialog::accepted, this, [this, dialog, group] { addMembers(group, dialog->selection()); });
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void GroupsManagementScreen::addMembers(const PermissionGroup& group, const std::vector<std::string>& chosen) {
    // Keeps the chosen ids that the service still holds, in the order chosen. If a, b and c were
    // ticked and a reload dropped b while the dialog was open, a and c go on; if none is left,
    // nothing is started.
    std::vector<std::string> known;
    for (const auto& id : chosen)
        for (const auto& u : users().users())
            if (u.id == id) {
                known.push_back(id);
                break;
            }
    if (known.empty()) return;
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    const std::string groupId = group.id;
    press(
        [this, service, actions, known, groupId]() -> std::function<void()> {
            // Each account is an action of its own: those stored before a
            // failure keep their new group, and a press again skips none.
            std::vector<User> stored;
            std::optional<QString> error;
            try {
                for (const auto& id : known)
                    actions->executer("membre:" + id, groupId, [&] {
                        stored.push_back(
                            service->fetchModifierCompte(id, AccountEdit{.groupId = std::optional<std::string>(groupId)}));
                    });
            } catch (const std::exception& e) {
                // Caught here and not left to press, because what was stored before the failure
                // must still reach the screen. With three accounts and a failure on the second,
                // stored holds the first, the third is not tried, and the part below applies one
                // account and shows the error.
                error = QString::fromUtf8(e.what());
            }
            return [this, stored, error, groupId] {
                // Runs before the error is looked at, so that the list and the counts show the
                // accounts that did change group.
                for (const auto& u : stored) users().applyStoredAccount(u);
                if (selected_ && selected_->id == groupId) selected_ = users().getGroupById(groupId);
                refresh();
                if (error) {
                    showError(this, *error);
                    return;
                }
                const int added = static_cast<int>(stored.size());
                showMessage(this,
                            QString::number(added) + plural(added, " utilisateur") + plural(added, " ajouté") +
                                " au groupe",
                            MessageKind::success);
            };
        },
        [this](const QString& error) { showError(this, error); });
}

// --- the add-members dialog ----------------------------------------------------------------

AddMembersDialog::AddMembersDialog(const PermissionGroup& group, std::vector<User> candidates, QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)) {
    // The dialog works on the candidates it was given and stores nothing itself. Its state is the
    // search text and selection_, and refresh derives all that is shown from these two, so the
    // widgets are only created here and filled by the last call.
    setObjectName("addMembersDialog");
    setWindowTitle("Ajouter des membres à \"" + qs(group.name) + "\"");
    setModal(true);
    resize(560, 620);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(10);
    v->addWidget(textLabel("Ajouter des membres à \"" + qs(group.name) + "\"", 17, QFont::Bold, QColor(AppTheme::onSurface)));
    v->addWidget(textLabel("Saisissez ou sélectionnez les utilisateurs à ajouter :", 13, QFont::Normal, QColor(AppTheme::mutedText)));
    search_ = new QLineEdit;
    search_->setObjectName("memberSearch");
    search_->setPlaceholderText("Rechercher par nom, adresse mail, numéro...");
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_, 1);
    enterHint_ = textLabel("↵ Entrée", 11, QFont::DemiBold, QColor(AppTheme::mutedText));
    enterHint_->setObjectName("enterHint");
    searchRow->addWidget(enterHint_);
    v->addLayout(searchRow);
    resultCount_ = textLabel({}, 12, QFont::Normal, QColor(AppTheme::mutedText));
    resultCount_->setObjectName("resultCount");
    v->addWidget(resultCount_);

    selectionBox_ = new CardFrame(nullptr, 8);
    selectionBox_->setAccent(QColor(0xFFEEF5FA), QColor(0xFFCFE3EE));
    selectionCount_ = textLabel({}, 12, QFont::Bold, QColor(AppTheme::primary));
    selectionCount_->setObjectName("selectionCount");
    selectionBox_->body()->addWidget(selectionCount_);
    // Left empty here; refresh clears and refills it with one chip for each chosen account.
    chips_ = new QGridLayout;
    chips_->setHorizontalSpacing(6);
    chips_->setVerticalSpacing(6);
    selectionBox_->body()->addLayout(chips_);
    v->addWidget(selectionBox_);

    AdminListView::Look look;
    look.rowHeight = 58;
    // As in the group list, the positions follow the row built in refresh: four texts, and one
    // flag telling whether the account is chosen. The selected argument is ignored, because
    // several accounts can be ticked at once and the tick comes from flags.
    look.paint = [](QPainter& p, const QRect& r, const AdminRow& row, bool) {
        // texts: initials, full name, e-mail, phone; flags: ticked
        const QRectF box(r.left(), r.center().y() - 9, 18, 18);
        p.setPen(QPen(row.flags[0] ? QColor(AppTheme::primary) : QColor(0xFFB0B7BF), 1.5));
        p.setBrush(row.flags[0] ? QColor(AppTheme::primary) : QColor(Qt::white));
        p.drawRoundedRect(box, 4, 4);
        if (row.flags[0]) {
            p.setFont(AppTheme::iconFont(16));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, AppTheme::iconText("check"));
        }
        const QRectF avatar(r.left() + 28, r.center().y() - 18, 36, 36);
        QColor tint = QColor(AppTheme::primary);
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(avatar);
        p.setPen(QColor(AppTheme::primary));
        p.setFont(AppTheme::textFont(12, QFont::Bold));
        p.drawText(avatar, Qt::AlignCenter, row.texts[0]);
        const int x = r.left() + 76;
        p.setFont(AppTheme::textFont(13, QFont::DemiBold));
        p.setPen(QColor(AppTheme::onSurface));
        p.drawText(QRect(x, r.top() + 6, r.right() - x, 18), Qt::AlignLeft | Qt::AlignVCenter, row.texts[1]);
        p.setFont(AppTheme::textFont(11));
        p.setPen(QColor(AppTheme::mutedText));
        // The dot separates e-mail and phone, so it is left out along with an empty phone.
        const QString second = row.texts[3].isEmpty() ? row.texts[2] : row.texts[2] + "  ·  " + row.texts[3];
        p.drawText(QRect(x, r.top() + 25, r.right() - x, 16), Qt::AlignLeft | Qt::AlignVCenter, second);
    };
    list_ = new AdminListView(look);
    list_->setObjectName("candidateList");
    connect(list_, &AdminListView::rowClicked, this, [this](const QString& id) { toggle(id.toStdString()); });
    empty_ = new StatePanel("noCandidate");
    listStack_ = adminListStack(list_, empty_);
    v->addWidget(listStack_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    // Created without a text: the label carries the number chosen, which refresh writes, and it
    // also decides whether the button is enabled.
    add_ = new QPushButton;
    add_->setObjectName("addButton");
    buttons->addWidget(cancel);
    buttons->addWidget(add_);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &QDialog::accept);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { enter(); });
    search_->setFocus();
    // Needs every widget above, and sets the first state: all candidates listed, the count and the
    // selection box hidden, the add button disabled.
    refresh();
}

// Looks for the typed text, without regard to case, in full name, username, e-mail and phone. One
// match is enough, a missing phone is skipped, and an empty text lets all candidates through in
// their given order.
std::vector<User> AddMembersDialog::results() const {
    const std::string q = text::toLower(search_->text().toStdString());
    std::vector<User> out;
    for (const auto& u : candidates_)
        if (q.empty() || text::toLower(u.fullName()).find(q) != std::string::npos ||
            text::toLower(u.username).find(q) != std::string::npos || text::toLower(u.email).find(q) != std::string::npos ||
            (u.phone && text::toLower(*u.phone).find(q) != std::string::npos))
            out.push_back(u);
    return out;
}

bool AddMembersDialog::isSelected(const std::string& id) const {
    return std::find(selection_.begin(), selection_.end(), id) != selection_.end();
}

// Serves both the rows and the close buttons of the chips: a chosen id is taken out, another is
// added at the end. selection_ therefore keeps the order of choosing and holds an id once.
void AddMembersDialog::toggle(const std::string& id) {
    if (isSelected(id)) std::erase(selection_, id);
    else selection_.push_back(id);
    refresh();
}

void AddMembersDialog::enter() {
    const auto found = results();
    // Takes the first result shown. If that one is already chosen nothing changes, whereas toggle
    // would take it out again.
    if (found.empty() || isSelected(found.front().id)) return;
    selection_.push_back(found.front().id);
    search_->clear();  // refreshes
}

// Rebuilds rows, chips, counts and button from the search text and selection_. Choosing and
// searching are independent: an account stays chosen, with its chip, when a new search hides its
// row.
void AddMembersDialog::refresh() {
    const auto found = results();
    const bool searching = !search_->text().isEmpty();
    const int n = static_cast<int>(found.size());
    // The hint needs both a typed text and a result, since there must be a first result to pick.
    enterHint_->setVisible(searching && n > 0);
    resultCount_->setVisible(searching);
    resultCount_->setText(QString::number(n) + plural(n, " résultat") + plural(n, " trouvé"));
    std::vector<AdminRow> rows;
    for (const auto& u : found)
        rows.push_back(AdminRow{.id = qs(u.id),
                                .texts = {qs(u.initials()), qs(u.fullName()), qs(u.email), qs(u.phone.value_or(""))},
                                .flags = {isSelected(u.id)}});
    list_->setRows(std::move(rows));
    listStack_->setCurrentIndex(found.empty() ? 1 : 0);
    if (found.empty()) {
        if (searching) empty_->setContent("search_off", "Aucun utilisateur trouvé");
        else empty_->setContent("search", "Commencez à taper pour rechercher");
    }
    const int k = static_cast<int>(selection_.size());
    selectionBox_->setVisible(k > 0);
    selectionCount_->setText(QString::number(k) + plural(k, " sélectionné"));
    // The old chips go first; the loop below starts again at row 0, column 0 and would lay the new
    // ones over them.
    clearLayout(chips_);
    int i = 0;
    // The outer loop runs over the ids, so the chips appear in the order of choosing and not in
    // that of the candidates.
    for (const auto& id : selection_) {
        for (const auto& u : candidates_) {
            if (u.id != id) continue;
            // The callback holds a copy of the id. A reference would point into selection_, from
            // which toggle erases that very element.
            chips_->addWidget(memberChip(u, this, [this, id] { toggle(id); }), i / 3, i % 3, Qt::AlignLeft);
            ++i;
        }
    }
    add_->setText(QString("Ajouter (%1)").arg(k));
    // With nothing chosen the button is disabled, so a click on it hands over at least one id.
    add_->setEnabled(k > 0);
}

}  // namespace tavrin::users
