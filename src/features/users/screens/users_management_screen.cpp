/*
 * Shows the account administration page: a searchable, filterable list on the left, and on the
 * right the details of the selected account with its edit, status and delete buttons. Reads run on
 * workers that fill a shared result; the main thread then hands it to UserService, and the
 * counters, list and detail pane are redrawn from what that service holds. Changes run on a worker
 * too and come back as a closure that updates the service first and the widgets after. Each
 * applied change also raises accountWrites_, so a read that started earlier is recognised as
 * outdated instead of overwriting newer accounts. Import, export and the groups page hang off the
 * header buttons.
 */
#include "features/users/screens/users_management_screen.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/image_sync_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/users/screens/screen_text.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/screen_work.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/screens/groups_management_screen.h"
#include "features/personnel/services/personnel_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/users/services/initial_password.h"
#include "features/users/services/user_service.h"
#include "platform/dispatcher.h"
#include "features/users/services/users_import_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "features/users/widgets/admin_panes.h"
#include "features/users/widgets/permission_cards.h"
#include "features/users/widgets/user_form_dialog.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {

// Colours are given out by a group's position in the service's list, not stored with the group.
// The size goes with the modulo in groupColor: change one and the other has to follow.
constexpr QRgb kGroupColors[6] = {0xFF5E35B1, 0xFF006699, 0xFF00A09D, 0xFFE24670, 0xFFEA6E1B, 0xFF40A11E};
// Serves two cases: the letters of an inactive account, and an account whose group is absent or
// not found by name.
constexpr QRgb kGrey = 0xFF9E9E9E;

// The initials avatar: a circle of the group colour at 10 %, the letters
// in that colour (grey for an inactive account), and the status dot.
// A linked staff member's photo, when decoded, takes the circle's place.
void paintAvatar(QPainter& p, const QRectF& r, const QString& initials, QColor color, bool active,
                 const QImage* photo = nullptr) {
    // The list calls this with its own painter, so pen, brush, font and hints are put back before
    // returning; otherwise the rest of the row would be drawn with the avatar's settings.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (photo && !photo->isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(r);
        // This inner pair confines the circular clip to the photo. The status dot sits in the
        // corner of the square, partly outside the circle, and would be cut off if the clip were
        // still in force. IntersectClip keeps whatever clip the caller had already set.
        p.save();
        p.setClipPath(circle, Qt::IntersectClip);
        p.drawImage(r, *photo);
        p.restore();
    } else {
        // One colour drives both the letters and the pale disc behind them, so an inactive account
        // turns grey as a whole. A photo keeps its own colours, and there the dot alone tells the
        // state.
        const QColor ink = active ? color : QColor(kGrey);
        QColor tint = ink;
        tint.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(r);
        p.setPen(ink);
        // The letters scale with the circle: 48 pixels in a list row give 17 (48 x 0.36 = 17.28,
        // truncated), while the 70 pixels left inside the 72 pixel widget give 25.
        p.setFont(AppTheme::textFont(static_cast<int>(r.height() * 0.36), QFont::Bold));
        p.drawText(r, Qt::AlignCenter, initials);
    }
    // The dot is 28 % of the height, about 13 pixels on a 48 pixel avatar, and touches the right
    // and bottom edges of the square. Its white outline separates it from the photo or disc
    // underneath.
    const qreal d = r.height() * 0.28;
    const QRectF dot(r.right() - d, r.bottom() - d, d, d);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(active ? AppTheme::success : AppTheme::failure));
    p.drawEllipse(dot);
    p.restore();
}

// The avatar as a widget of its own, for the detail card. It keeps copies of what it draws, so it
// doesn't depend on the selected account or the photo cache after construction; a changed account
// or a newly decoded photo needs a new widget.
class AvatarWidget : public QWidget {
public:
    AvatarWidget(QString initials, QColor color, bool active, int size, QImage photo = {})
        : initials_(std::move(initials)), color_(color), active_(active), photo_(std::move(photo)) {
        setFixedSize(size, size);
        // Reads the member, because the parameter of nearly the same name has just been moved
        // from. The property lets code outside see whether a photo is in use without looking at
        // pixels.
        setProperty("hasPhoto", !photo_.isNull());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The one pixel margin leaves room for the dot's outline: a pen 2 wide is centred on the
        // edge and so reaches one pixel beyond the avatar's square.
        paintAvatar(p, QRectF(rect()).adjusted(1, 1, -1, -1), initials_, color_, active_, &photo_);
    }

private:
    QString initials_;
    QColor color_;
    bool active_;
    QImage photo_;
};

// Reads a staff photo the way the synced pictures resolve it (web address,
// managed file name of the staff category, or a local path) and crops it to
// a square for the circles; a missing or undecodable one gives a null image.
QImage decodeStaffPhoto(const std::string& text) {
    constexpr int kSide = 144;  // twice the largest circle, for sharp high-density screens
    constexpr std::uintmax_t kMaxBytes = 20u * 1024 * 1024;
    QImage img;
    // Fetching and path handling can throw. The exception is turned into a null image here so that
    // one bad picture doesn't stop loadPhotos from decoding the rest of its batch.
    try {
        std::optional<std::filesystem::path> file;
        std::optional<std::string> bytes;
        // The order of the tests matters: a text that is neither a web address nor a managed name
        // falls through to being taken as a path. For a web address, a file found by resolveUrl is
        // preferred, and the image is fetched into memory if there is none.
        if (ImageSyncService::isWebUrl(text)) {
            file = ImageSyncService::instance().resolveUrl("personnel", text);
            if (!file) bytes = ImageSyncService::instance().fetchWebImage(text);
        } else if (ImageSyncService::isManagedFilename(text)) {
            file = ImageSyncService::instance().resolveImage("personnel", text);
        } else {
            file = std::filesystem::path(text);
        }
        // With an error code these calls report trouble through their results instead of throwing.
        // A missing file is simply not a regular file, and a size that can't be read comes back as
        // the largest possible number, which is over the limit and refuses the file as well.
        std::error_code error;
        // A regular file of a sane size only: a device or a pipe named by a
        // record would never end its read.
        if (file && std::filesystem::is_regular_file(*file, error) && std::filesystem::file_size(*file, error) <= kMaxBytes)
            img.load(QString::fromStdString(file->string()));
        else if (bytes)
            img.loadFromData(QByteArray::fromStdString(*bytes));
    } catch (const std::exception&) {
        return {};
    }
    if (img.isNull()) return {};
    // Scaling by expanding brings the shorter side to 144 and lets the longer one overflow, then
    // the copy takes the middle. A 300 x 200 picture becomes 216 x 144 and is cut from x = 36, so
    // it is cropped evenly and never stretched.
    img = img.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return img.copy((img.width() - kSide) / 2, (img.height() - kSide) / 2, kSide, kSide);
}

// Builds the detail card's buttons in two looks. The outlined one has 7 pixels of vertical padding
// plus a 1 pixel border, the filled one 8 pixels and no border, so both end up equally high side
// by side. The caller connects the click and adds the button to a layout, which gives it a parent.
QPushButton* actionButton(const char* name, const char* icon, const QString& text, QColor color, bool filled) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, filled ? QColor(Qt::white) : color, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(filled ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 8px 14px;"
                                      " font-weight: 600; }").arg(color.name())
                            : QString("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 6px;"
                                      " padding: 7px 14px; font-weight: 600; }").arg(color.name()));
    return b;
}

}  // namespace

UsersManagementScreen::UsersManagementScreen(QWidget* parent) : UsersManagementScreen(Options{}, parent) {}

// Services and dialogs left out of the options are replaced at the place where they are used. The
// operation registry is held through a shared pointer because workers take a copy of it: it has to
// stay alive if the screen is destroyed while a write is still running.
UsersManagementScreen::UsersManagementScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), actions_(std::make_shared<LanActionsParDocument>()) {
    setObjectName("UsersManagementScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new AdminHeader("manage_accounts", "GESTION DES UTILISATEURS");
    // The three labels are kept because refreshCounters fills them after each load or status
    // change; until the first load is applied they carry no figures from here.
    statTotal_ = header->addStat("statTotal", "people", "Total");
    statActive_ = header->addStat("statActive", "check_circle", "Actifs");
    statInactive_ = header->addStat("statInactive", "block", "Inactifs");
    header->addStretch();
    connect(header->addButton("manageGroupsButton", "folder", "Gérer les groupes"), &QPushButton::clicked, this,
            [this] { openGroups(); });
    connect(header->addButton("importButton", "upload", "Importer"), &QPushButton::clicked, this, [this] { importUsers(); });
    connect(header->addButton("exportButton", "download", "Exporter"), &QPushButton::clicked, this, [this] { exportUsers(); });
    root->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    auto* left = new CardFrame(nullptr, 10);
    left->setFixedWidth(380);
    auto* l = left->body();
    search_ = adminSearchField("Rechercher un utilisateur...");
    // Typing filters the accounts already held by the service, so a keystroke costs no database or
    // network read.
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshList(); });
    l->addWidget(search_);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    // The position in this array is cast to FilterMode in the click handler, and refreshCounters
    // indexes its counts, labels and colours the same way. All of them must stay in the order of
    // the enum.
    const char* names[3] = {"filterAll", "filterActive", "filterInactive"};
    for (int i = 0; i < 3; ++i) {
        filterButtons_[i] = new QPushButton;
        filterButtons_[i]->setObjectName(names[i]);
        filterButtons_[i]->setCheckable(true);
        filterButtons_[i]->setCursor(Qt::PointingHandCursor);
        filterButtons_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        filters->addWidget(filterButtons_[i], 1);
        connect(filterButtons_[i], &QPushButton::clicked, this, [this, i] { setFilterMode(static_cast<FilterMode>(i)); });
    }
    l->addLayout(filters);

    AdminListView::Look look;
    // The height fits three text lines: with a group, the content starts 8 pixels down and its
    // last line ends at 8 + 38 + 18 = 64.
    look.rowHeight = 68;
    look.paint = [this](QPainter& p, const QRect& r, const AdminRow& row, bool selected) {
        // texts: initials, full name, "@user", group name; colors: group; flags: active, admin, has group
        const QColor group = row.colors[0];
        // The photo is looked up at each paint, which is a search in two maps and no decoding.
        // That is why a repaint is enough to show a picture that arrived later; until then the
        // null pointer makes the initials appear.
        paintAvatar(p, QRectF(r.left(), r.center().y() - 24, 48, 48), row.texts[0], group, row.flags[0],
                    photoOf(row.id.toStdString()));
        const int x = r.left() + 60;
        // A selected row gives up 24 pixels on the right, since the chevron is drawn in the last
        // 22 and a long name would otherwise run under it.
        const int right = r.right() - (selected ? 24 : 4);
        p.setFont(AppTheme::textFont(14, QFont::DemiBold));
        QFontMetrics fm(p.font());
        // The width of the ADMIN badge plus its gap, 44 + 8. It is taken off before the name is
        // shortened, so a long name gets its ellipsis early enough for the badge to follow it.
        const int adminWidth = row.flags[1] ? 52 : 0;
        const QString name = fm.elidedText(row.texts[1], Qt::ElideRight, right - x - adminWidth);
        // Without a group there are two text lines instead of three, so they start lower: 15
        // pixels above and, after 20 + 18 pixels of text, 15 below in a 68 pixel row.
        const int nameTop = r.top() + (row.flags[2] ? 8 : 15);
        p.setPen(QColor(AppTheme::onSurface));
        p.drawText(QRect(x, nameTop, right - x, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (row.flags[1]) {
            // Placed from the width of the shortened name, not the full one. The metrics object
            // was made from the name's font and keeps those measures, even though the painter's
            // font changes further down.
            const QRectF badge(x + fm.horizontalAdvance(name) + 8, nameTop + 2, 44, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(AppTheme::primary));
            p.drawRoundedRect(badge, 4, 4);
            p.setPen(Qt::white);
            p.setFont(AppTheme::textFont(10, QFont::Bold));
            p.drawText(badge, Qt::AlignCenter, "ADMIN");
        }
        p.setFont(AppTheme::textFont(12));
        p.setPen(QColor(AppTheme::mutedText));
        p.drawText(QRect(x, nameTop + 20, right - x, 18), Qt::AlignLeft | Qt::AlignVCenter, row.texts[2]);
        if (row.flags[2]) {
            p.setFont(AppTheme::iconFont(14));
            p.setPen(group);
            p.drawText(QRect(x, nameTop + 38, 16, 18), Qt::AlignCenter, AppTheme::iconText("folder"));
            p.setFont(AppTheme::textFont(12, QFont::Medium));
            p.drawText(QRect(x + 20, nameTop + 38, right - x - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, row.texts[3]);
        }
        if (selected) {
            p.setFont(AppTheme::iconFont(22));
            p.setPen(QColor(AppTheme::primary));
            p.drawText(QRect(r.right() - 22, r.top(), 22, r.height()), Qt::AlignCenter, AppTheme::iconText("chevron_right"));
        }
    };
    list_ = new AdminListView(look);
    list_->setObjectName("userList");
    connect(list_, &AdminListView::rowClicked, this, [this](const QString& id) { selectUser(id.toStdString()); });
    empty_ = new StatePanel("emptyState");
    // In this stack page 0 is the list and page 1 the empty state; refreshList switches by these
    // numbers.
    listStack_ = adminListStack(list_, empty_);
    l->addWidget(listStack_, 1);
    body->addWidget(left);

    auto* prompt = new StatePanel("selectPrompt");
    prompt->setContent("person", "Sélectionnez un utilisateur",
                       "Choisissez un utilisateur dans la liste\npour voir ses détails et permissions");
    detailScroll_ = adminDetailScroll("userDetails");
    // Page 0 is the prompt and page 1 the scrolled details, the indexes refreshDetail relies on.
    detailStack_ = adminDetailStack(prompt, detailScroll_);
    body->addWidget(detailStack_, 1);
    root->addLayout(body, 1);
    // A QWidget subclass doesn't draw a style sheet background without this attribute. The rule
    // below names the object so that the background isn't inherited by the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#UsersManagementScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    // Given the screen as parent but put in no layout, so it floats over the content;
    // placeAddButton computes its place whenever the screen is resized.
    addButton_ = new QPushButton(AppTheme::icon("person_add", Qt::white, 20), "Nouvel utilisateur", this);
    addButton_->setObjectName("addUserButton");
    addButton_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 24px; padding: 12px 20px;"
                                      " font-weight: 600; }")
                                  .arg(QColor(AppTheme::primary).name()));
    connect(addButton_, &QPushButton::clicked, this, [this] { showAddUserDialog(); });
    // Comes after all the widgets exist, because applying a load writes to the labels, the list
    // and the detail pane. The follower then repeats the read on ticks, with load errors kept
    // quiet.
    reload();
    follower_ = new RefreshFollower(this, options_.refreshCounter, [this] { silentReload(); });
}

// An injected service wins over the shared instance. Workers don't call this: they get the pointer
// it yielded on the main thread, which spares them from touching the screen.
UserService& UsersManagementScreen::users() const { return options_.users ? *options_.users : UserService::instance(); }
IsarDatabaseService& UsersManagementScreen::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

// Carries one read from the worker to the main thread. The worker fills it and the finishing
// callback takes it over afterwards, so no lock is needed. When error is set, the other fields may
// be empty or partly filled and are not applied.
struct UsersManagementScreen::Loaded {
    UserService::Data data;
    std::optional<parametres::ParametresModules> settings;
    // An empty optional and an empty list mean different things: the first is a failed read and
    // leaves the warehouses on screen as they were, the second is a successful read that replaces
    // them with none.
    std::optional<std::vector<stocks::Entrepot>> entrepots;
    std::vector<personnel::Personnel> staff;
    std::optional<std::string> error;
    bool stale = false;  // read before an account created here was applied
};

void UsersManagementScreen::reload() { load(false); }

void UsersManagementScreen::silentReload() { load(true); }

// Shared by the first load, the reloads after a change and the ticks; silent decides nothing but
// whether a failure is shown to the user.
void UsersManagementScreen::load(bool silent) {
    // The reads may cross the LAN: they run on the worker and touch no
    // cache; the service takes what they read on the main thread.
    auto loaded = std::make_shared<Loaded>();
    // Both pointers are taken here, on the main thread, so the worker's function needs no access
    // to the screen. The const pointer also limits it to reading operations of the service.
    const UserService* service = &users();
    IsarDatabaseService* db = &database();
    // The finishing callback captures the write count while the read is being started. If it was 3
    // then and an applied change has made it 4 by the end, the result is dropped and a new read
    // begins with the same silence setting.
    load_.start(
        [loaded, service, db] {
            // The accounts are indispensable, so their failure ends the read with an error.
            // Settings and warehouses each have their own try block: losing one of them costs
            // neither the other nor the accounts.
            try {
                loaded->data = service->fetchData();
            } catch (const std::exception& e) {
                loaded->error = e.what();
                return;
            }
            // Without settings the modules are the default catalogue;
            // without warehouses the last ones read stay.
            try {
                loaded->settings = db->getParametresModules();
            } catch (const std::exception&) {
            }
            try {
                loaded->entrepots = db->getEntrepotsActifs();
            } catch (const std::exception&) {
            }
            // The linked staff members, for their rows in the details.
            personnel::PersonnelService staff({}, *db, {});
            loaded->staff = staff.loadPersonnel();
        },
        [this, loaded, silent, writes = accountWrites_] {
            // Read before an account this screen created was applied: its
            // list lacks that account, and would take it out of the cache.
            if (writes != accountWrites_) return load(silent);
            applyLoad(std::move(*loaded), silent);
        });
}

// The order matters. The service receives the accounts first because the avatars, the selection
// and the group colours are all derived from it; the three refreshes come last, when everything
// they draw has been replaced.
void UsersManagementScreen::applyLoad(Loaded loaded, bool silent) {
    if (loaded.error) {
        // What is shown stays until a load succeeds; a tick says nothing.
        if (!silent) showError(this, QString::fromUtf8(loaded.error->c_str()));
        return;
    }
    try {
        users().applyData(std::move(loaded.data));
    } catch (const std::exception& e) {
        // A refused first-start seed: the accounts read are shown all the same.
        if (!silent) showError(this, e);
    }
    modules_ = AppModule::getAvailableModules(loaded.settings);
    // Sorted by lower-cased name, so capitals don't split the order. The permission cards follow
    // this order, and the user forms and the groups page receive the same list.
    std::sort(modules_.begin(), modules_.end(),
              [](const AppModule& a, const AppModule& b) { return text::toLower(a.name) < text::toLower(b.name); });
    if (loaded.entrepots) entrepots_ = std::move(*loaded.entrepots);
    staff_ = std::move(loaded.staff);
    // Rebuilt from nothing, so an account that lost its staff link or photo falls back to
    // initials. The decoded pictures live in photos_ under the avatar text, not the account, and
    // an unchanged photo therefore isn't decoded again.
    avatars_.clear();
    for (const auto& u : users().visibleUsers()) {
        if (!u.personnelId) continue;
        for (const auto& member : staff_)
            if (member.id == *u.personnelId && member.avatar && !member.avatar->empty()) avatars_[u.id] = *member.avatar;
    }
    // Starts in the background; the refreshes below don't wait for it and draw initials for
    // pictures still on their way.
    loadPhotos();
    // After any load the selected account shows what is stored (the pane's
    // buttons act on it); one deleted elsewhere leaves the pane.
    if (selected_) {
        // selected_ is a copy and not a reference into the service, so new data doesn't reach it
        // by itself. It is looked up again by id, and stays empty if the id is no longer among the
        // visible accounts.
        std::optional<User> fresh;
        for (const auto& u : users().visibleUsers())
            if (u.id == selected_->id) fresh = u;
        selected_ = fresh;
    }
    refreshCounters();
    refreshList();
    refreshDetail();
}

// The search and the status filter both have to accept an account. The search looks for the text
// anywhere in the full name, user name, email or group name, with both sides lower-cased: "COMP"
// finds a member of "Comptabilité". An empty search accepts everyone.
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

// The figures describe all visible accounts and ignore the search text: with 12 accounts of which
// 9 are active, the buttons read 12, 9 and 3 whatever has been typed. The style is renewed here
// too, since it depends on the current filter.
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
        // A click flips a checkable button by itself, so pressing the current filter again would
        // leave it unchecked. Setting the state from filter_ restores it, and setChecked doesn't
        // emit clicked, so the handler isn't called again.
        filterButtons_[i]->setChecked(current);
        QColor tint = QColor(colors[i]);
        // The transparency survives in the style sheet because the colour is written in its ARGB
        // form below; the plain form would drop it and paint the button in the full colour.
        tint.setAlphaF(current ? 0.10 : 0.0);
        filterButtons_[i]->setStyleSheet(
            QString("QPushButton { background: %1; border: %2px solid %3; border-radius: 8px; color: %4; padding: 6px;"
                    " font-weight: 600; }")
                .arg(current ? tint.name(QColor::HexArgb) : QString("white"))
                .arg(current ? 2 : 1)
                .arg(QColor(current ? colors[i] : AppTheme::fieldBorder).name())
                .arg(QColor(i == 0 && !current ? AppTheme::onSurface : colors[i]).name()));
    }
}

// The selection is left alone: the details stay on screen even when the new filter hides that
// account from the list. The counters are refreshed for the button styles, as their numbers don't
// depend on the filter.
void UsersManagementScreen::setFilterMode(FilterMode mode) {
    filter_ = mode;
    refreshCounters();
    refreshList();
}

// Finds the group by name and takes the colour of its position. The eighth group has index 7, and
// 7 % 6 = 1 gives it the second colour, the same as the second group. A reordered group list
// therefore changes the colours.
QColor UsersManagementScreen::groupColor(const std::optional<std::string>& groupName) const {
    if (!groupName) return QColor(kGrey);
    const auto& groups = users().groups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == *groupName) return QColor(kGroupColors[i % 6]);
    return QColor(kGrey);
}

// Turns the filtered accounts into rows. The order of texts, colours and flags is a contract with
// the paint function set up in the constructor, which reads them by index; a value added in the
// middle would shift the others.
void UsersManagementScreen::refreshList() {
    const auto shown = filteredUsers();
    std::vector<AdminRow> rows;
    rows.reserve(shown.size());
    for (const auto& u : shown)
        rows.push_back(AdminRow{.id = qs(u.id),
                                .texts = {qs(u.initials()), qs(u.fullName()), "@" + qs(u.username), qs(u.groupName.value_or(""))},
                                .colors = {groupColor(u.groupName)},
                                .flags = {u.isActive, u.isAdmin, u.groupName.has_value()}});
    list_->setRows(std::move(rows));
    // The selection is given again after the rows were replaced. Its id may belong to an account
    // the filter has left out, in which case none of the new rows carries it.
    list_->setSelectedId(selected_ ? qs(selected_->id) : QString());
    listStack_->setCurrentIndex(shown.empty() ? 1 : 0);
    if (shown.empty()) {
        // Tells the two kinds of emptiness apart by the search field alone: with a text, the
        // message quotes it; without one, the general message appears, also when it is the status
        // filter that matched nobody.
        if (search_->text().isEmpty()) empty_->setContent("people", "Aucun utilisateur");
        else empty_->setContent("search_off", "Aucun résultat", "pour \"" + search_->text() + "\"");
    }
}

// Collects the avatar texts that have no entry in photos_ yet, each once even if several accounts
// share it. A failed decode is stored as a null image and counts as an entry, so it isn't tried
// again at every tick.
void UsersManagementScreen::loadPhotos() {
    auto missing = std::make_shared<std::vector<std::string>>();
    for (const auto& [id, text] : avatars_)
        if (!photos_.contains(text) && std::find(missing->begin(), missing->end(), text) == missing->end())
            missing->push_back(text);
    if (missing->empty()) return;
    auto decoded = std::make_shared<std::vector<QImage>>();
    // The worker fills a list of its own, in the order of the missing texts, and the pictures
    // enter photos_ in the finishing callback. The map is read while painting, so it must not
    // change from another thread.
    photoLoad_.start(
        [missing, decoded] {
            for (const auto& text : *missing) decoded->push_back(decodeStaffPhoto(text));
        },
        [this, missing, decoded] {
            // Pairs text and picture by position. The second bound covers a list that came back
            // shorter than the request.
            for (std::size_t i = 0; i < missing->size() && i < decoded->size(); ++i)
                photos_[(*missing)[i]] = std::move((*decoded)[i]);
            // The two places need different treatment: list rows look their photo up when painted
            // and need a repaint, while the avatar in the details holds its own copy and has to be
            // rebuilt.
            list_->viewport()->update();
            refreshDetail();
        });
}

// Null stands for three cases that look the same on screen: no avatar on record, not decoded yet,
// or decoding failed. The pointer leads into the cache, so callers use it at once or copy the
// image, as buildTopCard does.
const QImage* UsersManagementScreen::photoOf(const std::string& userId) const {
    const auto avatar = avatars_.find(userId);
    if (avatar == avatars_.end()) return nullptr;
    const auto photo = photos_.find(avatar->second);
    return photo == photos_.end() || photo->second.isNull() ? nullptr : &photo->second;
}

// Takes a new copy from the service, so after a change the service must be updated before this is
// called. An id that isn't among the visible accounts clears the selection and brings the prompt
// back.
void UsersManagementScreen::selectUser(const std::string& id) {
    selected_.reset();
    for (const auto& u : users().visibleUsers())
        if (u.id == id) selected_ = u;
    list_->setSelectedId(selected_ ? qs(selected_->id) : QString());
    refreshDetail();
}

// Recent moments are given as an age, rounded down: 90 minutes read "1h", 47 hours "1j". From 7
// days on the date is printed. A moment slightly in the future gives a negative difference, passes
// below all the thresholds and reads "À l'instant".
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
    // The age is computed on the original moments; local time matters for the printed date alone,
    // where the day can differ from the stored one around midnight. Day and month are padded to
    // two digits.
    const DateTime local = date.toLocal();
    return QString("%1/%2/%3").arg(local.day(), 2, 10, QChar('0')).arg(local.month(), 2, 10, QChar('0')).arg(local.year());
}

// Builds the card with the name, group and buttons. The button handlers carry no account: they act
// on selected_ at the moment of the click, which is why each change of the selection must rebuild
// the pane.
QWidget* UsersManagementScreen::buildTopCard(const User& u) {
    auto* card = new CardFrame;
    card->setObjectName("userTopCard");
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    const QColor color = groupColor(u.groupName);
    const QImage* photo = photoOf(u.id);
    // Passes the image by value, so the widget isn't tied to the cache entry; QImage shares its
    // pixels, which makes this cheap.
    auto* avatar = new AvatarWidget(qs(u.initials()), color, u.isActive, 72, photo ? *photo : QImage());
    avatar->setObjectName("userAvatar");
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = textLabel(qs(u.fullName()), 20, QFont::Bold, QColor(AppTheme::onSurface));
    name->setObjectName("detailName");
    nameRow->addWidget(name);
    if (u.isAdmin) {
        auto* admin = new LumoBadge("ADMIN", {.color = QColor(AppTheme::primary), .icon = "admin_panel_settings"});
        admin->setObjectName("adminBadge");
        nameRow->addWidget(admin);
    }
    nameRow->addStretch(1);
    v->addLayout(nameRow);
    v->addWidget(textLabel("@" + qs(u.username), 13, QFont::Normal, QColor(AppTheme::mutedText)));
    if (u.groupName) {
        auto* g = new QHBoxLayout;
        g->setSpacing(6);
        g->addWidget(iconLabel("folder", color, 16));
        auto* gl = textLabel(qs(*u.groupName), 13, QFont::DemiBold, color);
        gl->setObjectName("detailGroup");
        g->addWidget(gl);
        g->addStretch(1);
        v->addLayout(g);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* edit = actionButton("editButton", "edit", "Modifier le compte", QColor(AppTheme::primary), true);
    // The button offers the opposite of the current state. Its pointer is kept in toggle_ and is
    // valid for this card alone; refreshDetail clears it before the card is replaced.
    toggle_ = u.isActive ? actionButton("toggleStatusButton", "block", "Désactiver", QColor(AppTheme::failure), false)
                         : actionButton("toggleStatusButton", "check_circle", "Activer", QColor(AppTheme::success), false);
    auto* del = actionButton("deleteButton", "delete", "Supprimer", QColor(AppTheme::failure), false);
    connect(edit, &QPushButton::clicked, this, [this] { showEditUserDialog(); });
    connect(toggle_, &QPushButton::clicked, this, [this] { toggleUserStatus(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteUser(); });
    actions->addWidget(edit);
    actions->addWidget(toggle_);
    actions->addWidget(del);
    actions->addStretch(1);
    v->addSpacing(6);
    v->addLayout(actions);
    row->addLayout(v, 1);
    card->body()->addLayout(row);
    return card;
}

// Mixes account data with the linked staff record. An account without a link, or whose record
// isn't in the last staff read, simply lacks the job, contract and work phone rows.
QWidget* UsersManagementScreen::buildPersonalSection(const User& u) {
    auto* s = new SectionCard("person", "Informations personnelles", QColor(AppTheme::primary));
    s->setObjectName("personalSection");
    s->addRow("badge", "Nom complet", qs(u.fullName()));
    s->addRow("email", "Email", qs(u.email));
    if (u.phone && !u.phone->empty()) s->addRow("phone", "Téléphone", qs(*u.phone));
    const auto member = std::find_if(staff_.begin(), staff_.end(),
                                     [&](const personnel::Personnel& p) { return u.personnelId && p.id == *u.personnelId; });
    if (member != staff_.end()) {
        s->addRow("work", "Poste", qs(member->poste));
        if (!member->sexe.empty()) s->addRow("wc", "Sexe", qs(member->sexe));
        if (!member->typeContrat.empty()) s->addRow("description", "Type de contrat", qs(member->typeContrat));
        // The work number is left out when it equals the account's own phone, which already has
        // its row above. An account without a phone compares as empty, so the work number is
        // shown.
        if (!member->telephone.empty() && member->telephone != u.phone.value_or(""))
            s->addRow("phone_in_talk", "Tél. professionnel", qs(member->telephone));
    }
    return s;
}

QWidget* UsersManagementScreen::buildAccountSection(const User& u) {
    auto* s = new SectionCard("manage_accounts", "Informations du compte", QColor(0xFF00A09D));
    s->setObjectName("accountSection");
    // Taken once so that the ages in this section are measured against the same moment.
    const DateTime now = DateTime::now();
    s->addRow("person", "Nom d'utilisateur", qs(u.username));
    s->addRow("admin_panel_settings", "Administrateur", u.isAdmin ? "Oui" : "Non");
    s->addRow(u.isActive ? "check_circle" : "block", "Statut du compte", u.isActive ? "Actif" : "Inactif");
    if (u.groupName) s->addRow("folder", "Groupe", qs(*u.groupName));
    s->addRow("schedule", "Créé le", formatDateTime(u.createdAt, now));
    if (u.updatedAt) s->addRow("update", "Dernière modification", formatDateTime(*u.updatedAt, now));
    if (u.lastLogin) s->addRow("login", "Dernière connexion", formatDateTime(*u.lastLogin, now));
    if (u.mustChangePassword) s->addRow("key", "Mot de passe", "Doit être changé à la prochaine connexion");
    return s;
}

// The group box comes first for everyone, then one of three endings: a single line for an
// administrator, a note when there are no rights at all, or one card per module that has some.
QWidget* UsersManagementScreen::buildPermissionsSection(const User& u) {
    auto* s = new SectionCard("security", "Permissions", QColor(0xFF5E35B1));
    s->setObjectName("permissionsSection");
    const QColor color = groupColor(u.groupName);
    auto* box = new CardFrame(nullptr, 10);
    box->setObjectName("groupBox");
    // Without a group the box takes the warning colour instead of the grey that groupColor would
    // return, as the missing group is something to notice.
    QColor tint = u.groupName ? color : QColor(AppTheme::warning);
    QColor ground = tint;
    ground.setAlphaF(0.08);
    box->setAccent(ground, tint.lighter(150));
    auto* row = new QHBoxLayout;
    if (u.groupName) {
        row->addWidget(iconLabel("folder", color, 22));
        auto* v = new QVBoxLayout;
        v->setSpacing(0);
        v->addWidget(textLabel("Groupe de permissions", 11, QFont::Normal, color));
        v->addWidget(textLabel(qs(*u.groupName), 15, QFont::Bold, color));
        row->addLayout(v, 1);
    } else {
        row->addWidget(iconLabel("warning", QColor(AppTheme::warning), 22));
        row->addWidget(textLabel("Aucun groupe assigné", 14, QFont::DemiBold, QColor(AppTheme::warning)), 1);
    }
    box->body()->addLayout(row);
    s->body()->addWidget(box);

    // Returns before the rights are resolved: an administrator has access to every module, and a
    // list of cards would suggest a limit.
    if (u.isAdmin) {
        auto* admin = textLabel("Administrateur - Accès complet à tous les modules", 14, QFont::Bold, QColor(AppTheme::primary));
        admin->setObjectName("adminLine");
        s->body()->addWidget(admin);
        return s;
    }
    const PermissionMap resolved = users().resolvePermissions(u);
    if (resolved.empty()) {
        auto* none = new QHBoxLayout;
        none->addWidget(iconLabel("block", QColor(AppTheme::mutedText), 20));
        auto* t = textLabel("Aucune permission assignée", 14, QFont::Normal, QColor(AppTheme::mutedText));
        t->setObjectName("noPermissions");
        none->addWidget(t, 1);
        s->body()->addLayout(none);
        return s;
    }
    s->body()->addWidget(textLabel(u.groupId ? "Permissions héritées du groupe" : "Permissions directes", 13, QFont::DemiBold,
                                   QColor(AppTheme::onSurface)));
    // Goes through the sorted module list and not through the resolved rights. That fixes the
    // order of the cards, and rights stored for a module outside the current catalogue produce no
    // card.
    for (const auto& m : modules_) {
        const auto* keys = resolved.find(m.code);
        if (!keys || keys->empty()) continue;
        s->body()->addWidget(new ModulePermissionCard(m, *keys));
    }
    return s;
}

// Rebuilds the whole pane from selected_ instead of updating widgets one by one. toggle_ is
// cleared first because its button belongs to the content about to be replaced.
void UsersManagementScreen::refreshDetail() {
    toggle_ = nullptr;
    if (!selected_) {
        detailStack_->setCurrentIndex(0);
        replaceAdminDetail(detailScroll_, nullptr);
        return;
    }
    detailStack_->setCurrentIndex(1);
    const User& u = *selected_;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(12);
    v->addWidget(buildTopCard(u));
    v->addWidget(buildPersonalSection(u));
    v->addWidget(buildAccountSection(u));
    v->addWidget(buildPermissionsSection(u));
    v->addStretch(1);
    replaceAdminDetail(detailScroll_, content);
}

// --- actions ------------------------------------------------------------------------

void UsersManagementScreen::toggleUserStatus() {
    if (!selected_) return;
    // The state the button showed is the one asked for: pressed again, or
    // after a change made elsewhere, the account simply ends in it.
    const bool activer = !selected_->isActive;
    // Id, service and registry are copied before the worker starts, since the selection can change
    // or disappear while the write is under way.
    const std::string id = selected_->id;
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    press_.run(
        [this, service, actions, id, activer]() -> std::function<void()> {
            User changed;
            // The operation is named by its kind and the account, with the wanted state as its
            // content. Two accounts thus never share an operation, nor do a status change and an
            // edit of the same account.
            actions->executer("statut:" + id, activer ? "1" : "0",
                              [&] { changed = service->fetchChangerStatutCompte(id, activer); });
            return [this, changed] {
                // The order is needed: selectUser copies the account from the service, so the
                // stored version has to be there first. Raising the count makes a list read that
                // is still running start over instead of bringing the former status back.
                users().applyStoredAccount(changed);
                ++accountWrites_;
                selectUser(changed.id);
                refreshCounters();
                refreshList();
                if (changed.isActive)
                    showMessage(this, "Utilisateur " + qs(changed.username) + " activé", MessageKind::success);
                else
                    showMessage(this, "Utilisateur " + qs(changed.username) + " désactivé", MessageKind::warning);
            };
        },
        // A refused change is said, not swallowed: the display stays as it was.
        [this](const QString& error) { showError(this, error); });
}

void UsersManagementScreen::deleteUser() {
    if (!selected_) return;
    // A copy, because the confirmation box runs its own event loop, in which a tick may refresh or
    // clear the selection. What gets deleted is the account named in the question.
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
        del->setIcon(AppTheme::icon("delete", Qt::white, 18));
        del->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 7px 14px;"
                                   " font-weight: 600; }").arg(QColor(AppTheme::failure).name()));
        box.exec();
        // Consent means exactly the delete button. Escape or closing the box counts as the cancel
        // button, so both leave the account in place.
        yes = box.clickedButton() == del;
    }
    if (!yes) return;
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    const std::string id = victim.id;
    const QString name = qs(victim.username);
    press_.run(
        [this, service, actions, id, name]() -> std::function<void()> {
            User deleted;
            actions->executer("suppression:" + id, {}, [&] { deleted = service->fetchDeleteUser(id); });
            return [this, deleted, name] {
                // The count goes up before reload starts, so this reload carries the new number
                // and is accepted, while one begun before the deletion is not. The selection is
                // emptied in between, and the pane returns to its prompt when the reload is
                // applied.
                users().applyDeletedUser(deleted);
                ++accountWrites_;
                selected_.reset();
                reload();
                MessageBar::of(this)->showMessage("Utilisateur " + name + " supprimé", MessageKind::failure);
            };
        },
        [this](const QString& error) { showMessage(this, "Erreur : " + error, MessageKind::failure); });
}

// Called with the form's values once it is confirmed. It compares them with the selected account
// and collects the differences in an AccountEdit, which is also the content under which the
// operation is registered.
void UsersManagementScreen::applyEdition(const Json& result) {
    if (!selected_) return;
    // Only what the form changed from the account it opened with travels:
    // the rest stays as stored, even if this copy is older.
    const User& base = *selected_;
    AccountEdit edit;
    // A missing key falls back to the present name and so counts as unchanged.
    if (const std::string name = result.value("username", base.username); name != base.username) edit.username = name;
    // A group id that is absent or null both read as "no group"; a string names the group.
    const bool hasGroup = result.contains("groupId") && result["groupId"].is_string();
    const std::optional<std::string> group =
        hasGroup ? std::optional<std::string>(result["groupId"].get<std::string>()) : std::nullopt;
    if (group != base.groupId) edit.groupId = group;
    // A group member takes its rights from the group only: its own go.
    const PermissionMap own = group ? PermissionMap{} : PermissionMap::fromJsonMember(result, "directPermissions");
    // For a group member the compared map is empty. Someone who had direct rights and joins a
    // group therefore sends the emptied map along with the new group.
    if (own != base.directPermissions) edit.directPermissions = own;
    // Without a list in the result the stored warehouses are not touched, whereas an empty list
    // differs from a filled one and clears it.
    if (result.contains("entrepotIds") && result["entrepotIds"].is_array()) {
        auto entrepots = textListOf(result["entrepotIds"], "entrepotIds");
        if (entrepots != base.entrepotIds) edit.entrepotIds = std::move(entrepots);
    }
    // An empty password field means that the password is to stay, so it never becomes part of the
    // edit.
    if (const std::string password = result.value("password", ""); !password.empty()) edit.password = password;
    const auto shown = [this](const User& changed) {
        selectUser(changed.id);
        refreshList();
        showMessage(this, "Utilisateur " + qs(changed.username) + " modifié", MessageKind::success);
    };
    if (edit.empty()) return shown(base);
    UserService* service = &users();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    const std::string id = base.id;
    press_.run(
        [this, service, actions, id, edit, shown]() -> std::function<void()> {
            User changed;
            // A press again after a failure, even corrected, is the same edit.
            actions->executer("compte:" + id, edit.toJson().dump(),
                              [&] { changed = service->fetchModifierCompte(id, edit); });
            return [this, changed, shown] {
                users().applyStoredAccount(changed);
                ++accountWrites_;
                shown(changed);
            };
        },
        [this](const QString& error) { showError(this, error); });
}

// Tells whether the forms show the warehouse selector. The injected answer comes first, then the
// general settings, which have to be initialised before they are read; settings that don't exist
// yet count as no.
bool UsersManagementScreen::gestionEntrepots() const {
    try {
        if (options_.gestionEntrepots) return options_.gestionEntrepots();
        auto& settings = parametres::ParametresService::instance();
        settings.initialize();
        const auto general = settings.parametresGeneraux();
        return general && general->stocks.gestionEntrepots;
    } catch (const std::exception&) {
        return false;  // the selector stays hidden; the chosen ids are still handed over
    }
}

void UsersManagementScreen::showEditUserDialog() {
    if (!selected_) return;
    auto* dialog = new UserFormDialog(*selected_, users().groups(), modules_,
                                      [this](const Json& result) { applyEdition(result); }, this);
    dialog->setObjectName("userFormDialog");
    // The dialog is opened without blocking and outlives this function, so it deletes itself when
    // closed. The locations are set before it opens, or goes to the hook that takes the place of
    // open().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLocations(entrepots_, gestionEntrepots());
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

void UsersManagementScreen::showAddUserDialog() {
    // The staff and the accounts are read through the server on a client
    // machine: on the worker, a second press meanwhile doing nothing.
    if (addReading_) return;
    // Set until the finishing callback runs, whether the read succeeded or not, so a failure
    // doesn't leave the button without effect.
    addReading_ = true;
    showMessage(this, "Chargement du personnel...", MessageKind::info, std::chrono::seconds(30));
    auto loaded = std::make_shared<Loaded>();
    const UserService* service = &users();
    IsarDatabaseService* db = &database();
    // Unlike in load, accounts and staff share one try block: the form needs both, the accounts to
    // know who is already linked and the staff to offer the others, so either failure ends in an
    // error.
    addLoad_.start(
        [loaded, service, db] {
            try {
                loaded->data = service->fetchData();
                personnel::PersonnelService staff({}, *db, {});
                loaded->staff = staff.loadPersonnel();
            } catch (const std::exception& e) {
                loaded->error = e.what();
            }
        },
        [this, loaded, writes = accountWrites_] {
            addReading_ = false;
            // The accounts read before a creation applied since stay unapplied.
            loaded->stale = writes != accountWrites_;
            openAddUserDialog(std::move(*loaded));
        });
}

// Applies the accounts just read before computing who is still without one, so that a person
// linked on another machine isn't offered here. Stale data is skipped, and a refusal to apply is
// shown while the form goes on with the accounts already held.
void UsersManagementScreen::openAddUserDialog(Loaded loaded) {
    if (loaded.error) return showError(this, QString::fromUtf8(loaded.error->c_str()));
    // Takes away the loading message, which would otherwise stay for its 30 seconds.
    if (MessageBar* bar = MessageBar::of(this)) bar->dismiss();
    try {
        if (!loaded.stale) users().applyData(std::move(loaded.data));
    } catch (const std::exception& e) {
        showError(this, e);
    }
    const auto& personnel = loaded.staff;
    // A staff member can have one account, so those already linked drop out: with staff 1, 2 and 3
    // and an account for 2, the form offers 1 and 3.
    const auto linked = users().linkedPersonnelIds();
    std::vector<personnel::Personnel> candidates;
    for (const auto& p : personnel)
        if (!linked.count(p.id)) candidates.push_back(p);
    // Nobody to offer has two causes with different remedies: there is no staff at all, or
    // everyone has an account. The second message lists who is linked to which account, and falls
    // back to the number when the staff record isn't in the list.
    if (candidates.empty()) {
        QString text;
        if (personnel.empty()) {
            text = "Aucun personnel trouvé dans le système. Créez d'abord un personnel.";
        } else {
            QStringList lines;
            for (const auto& u : users().users()) {
                if (!u.personnelId) continue;
                const auto member = std::find_if(personnel.begin(), personnel.end(),
                                                 [&](const personnel::Personnel& p) { return p.id == *u.personnelId; });
                lines << "\"" + qs(u.username) + "\" → " +
                             (member != personnel.end() ? qs(member->fullName()) : "ID " + QString::number(*u.personnelId));
            }
            text = "Tous les personnels ont déjà un compte utilisateur :\n" + lines.join("\n");
        }
        showMessage(this, text, MessageKind::warning, std::chrono::seconds(6));
        return;
    }
    auto* dialog = new UserFormDialog(std::move(candidates), users().groups(), modules_,
                                      [this](const Json& result) { createFromForm(result); }, this);
    dialog->setObjectName("userFormDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLocations(entrepots_, gestionEntrepots());
    if (options_.openDialog) options_.openDialog(dialog);
    else dialog->open();
}

// Runs in three stages: checks and preparation here, the write on a worker, then the outcome
// through one of two closures. The progress dialog stays open until the welcome messages have been
// sent or the creation has failed.
void UsersManagementScreen::createFromForm(const Json& result) {
    BusyPress* press = BusyPress::of(this);
    // A creation still on its way: a second one waits for its outcome.
    if (press->busy()) return;
    // The rights and the accounts held here are checked at once; the staff
    // read and the account's write may cross the LAN, so they run on a worker.
    auto pending = std::make_shared<UserService::PendingAccount>();
    UserService::NewAccount account;
    bool refused = false;
    try {
        // The password is generated here and not taken from the form. A missing staff id makes
        // at() throw, which ends in the refusal below like any other invalid value.
        account = UserService::NewAccount{.password = generateInitialPassword(),
                                          .personnelId = result.at("personnelId").get<std::int64_t>(),
                                          .username = result.value("username", std::string())};
        if (result.contains("groupId") && result["groupId"].is_string()) account.groupId = result["groupId"].get<std::string>();
        if (result.contains("directPermissions")) account.directPermissions = PermissionMap::fromJsonMember(result, "directPermissions");
        account.isAdmin = result.value("isAdmin", false);
        if (result.contains("entrepotIds") && result["entrepotIds"].is_array())
            account.entrepotIds = textListOf(result["entrepotIds"], "entrepotIds");
        *pending = users().prepareCreateUser(account);
    } catch (const std::exception& e) {
        // A flag instead of a return inside the catch block, because the copies of the password
        // still have to be overwritten on this path too.
        refused = true;
        showError(this, e);
    }
    // Besides the account's hash, one copy waits to be shown once to the one
    // who made the account; it is wiped once shown or the creation failed.
    auto shownOnce = std::make_shared<std::string>(account.password);
    // Assigning the same number of zero characters fits the existing buffer and overwrites it in
    // place; clear() would set the length to zero and leave the characters in memory.
    account.password.assign(account.password.size(), '\0');
    if (refused) {
        shownOnce->assign(shownOnce->size(), '\0');
        return;
    }
    auto* progress = new QDialog(this);
    progress->setObjectName("creationProgress");
    progress->setModal(true);
    progress->setFixedWidth(300);
    // The filter swallows Escape and close events, so the dialog can't be dismissed while the
    // account is being created. closeProgress removes it and deletes the dialog directly.
    progress->installEventFilter(this);
    auto* v = new QVBoxLayout(progress);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    v->addWidget(bar);
    v->addWidget(new QLabel("Création en cours..."));
    progress->show();
    // The dialog is a child of the screen and goes with it. The guarded pointer turns null in that
    // case, and closeProgress then has nothing to do.
    QPointer<QDialog> shownProgress(progress);
    const auto closeProgress = [shownProgress] {
        if (!shownProgress) return;
        shownProgress->removeEventFilter(shownProgress->parent());
        shownProgress->deleteLater();
    };
    UserService* service = &users();
    // The screen can be closed while the write is running. The closure still gives the new account
    // to the service, but skips the count, the messages and the refresh once this pointer is null.
    QPointer<UsersManagementScreen> moi(this);
    const auto wipeShown = [shownOnce] { shownOnce->assign(shownOnce->size(), '\0'); };
    press->run(
        [service, pending, moi, closeProgress, shownOnce, wipeShown]() -> std::function<void()> {
            // Overwrites the password of the pending account when the worker's function is left,
            // through its return as well as through an exception from fetchCreateUser.
            struct CreationPasswordWipe {
                std::string& text;
                ~CreationPasswordWipe() { text.assign(text.size(), '\0'); }
            } wipe{pending->account.password};
            const User created = service->fetchCreateUser(*pending);
            return [service, created, moi, closeProgress, shownOnce, wipeShown] {
                service->applyCreatedUser(created);
                // Outdates list reads that began before this creation, both the regular load and
                // the one that precedes the add form.
                if (moi) ++moi->accountWrites_;
                if (moi) moi->welcomeCreated(created, closeProgress, QString::fromStdString(*shownOnce));
                else closeProgress();
                // Comes last because welcomeCreated receives its text converted from this copy;
                // wiped earlier, the password shown would be nothing but zero characters.
                wipeShown();
            };
        },
        [moi, closeProgress, wipeShown](const QString& e) {
            wipeShown();
            closeProgress();
            if (moi) showError(moi, e);
        },
        {}, {addButton_});
}

// Shows the initial password, then sends the welcome messages on a worker and reports which
// channels worked. The progress dialog is closed at the end of that second step, not when the
// account is stored.
void UsersManagementScreen::welcomeCreated(const User& account, const std::function<void()>& closeProgress,
                                           const QString& password) {
    // The welcome messages carry the user name only: the password reaches
    // its holder through the one who made the account.
    if (!password.isEmpty()) showInitialPassword(this, qs(account.username), password, options_.openDialog);
    const std::string username = account.username;
    // The account is named from the staff record the worker read.
    personnel::Personnel member;
    member.email = account.email;
    member.prenom = account.firstName;
    member.nom = account.lastName;
    member.telephone = account.phone.value_or(std::string());
    const personnel::PersonnelWelcomeSenders senders = personnel::personnelWelcomeSenders();
    // The final callback holds a plain pointer to the screen. The weak pointer lets it notice that
    // the screen is gone and return before using any member; the dialog, a child of the screen,
    // needs no closing then.
    std::weak_ptr<bool> alive = alive_;
    // Written by the sending step and read by the final one, which runs after it, so the two never
    // use the list at the same time.
    auto channels = std::make_shared<QStringList>();
    const auto done = [this, alive, channels, username, closeProgress] {
        if (alive.expired()) return;
        closeProgress();
        refreshCounters();
        refreshList();
        if (channels->isEmpty()) {
            // Nobody told the new user anything: the password shown above
            // has to reach them another way.
            showMessage(this,
                        "Utilisateur " + qs(username) +
                            " créé, mais aucune notification n'a été envoyée (ni e-mail ni WhatsApp).\n"
                            "Communiquez-lui son mot de passe vous-même.",
                        MessageKind::failure, std::chrono::seconds(10));
            return;
        }
        showMessage(this, "Utilisateur " + qs(username) + " créé.\nNotifications: " + channels->join(", "),
                    MessageKind::success, std::chrono::seconds(5));
    };
    const auto send = [senders, member, username, channels] {
        // Each channel needs an address, a configured sender and a success answer before it is
        // listed. They are independent: a failed email doesn't keep the WhatsApp message from
        // being tried.
        if (!member.email.empty() && senders.email && senders.email(member.email, member.prenom, member.nom, username).success)
            *channels << "Email";
        if (!member.telephone.empty() && senders.whatsapp &&
            senders.whatsapp(member.prenom, member.nom, member.telephone, username).success)
            *channels << "WhatsApp";
    };
    // An injected runner receives the same two functions and takes over the duty of running them
    // in this order.
    if (options_.worker) {
        options_.worker(send, done);
    } else {
        runOnScreenWorkers(send, done);
    }
}

void UsersManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

// Keeps the button 24 pixels from the right and bottom edges: on a 1280 x 800 screen a button of
// 180 x 44 goes to 1076, 732. The early return covers a resize that arrives before the button
// exists.
void UsersManagementScreen::placeAddButton() {
    if (!addButton_) return;
    // No layout manages this button, so it has to be brought to its natural size before that size
    // is used, and raised above the other widgets.
    addButton_->adjustSize();
    addButton_->move(width() - addButton_->width() - 24, height() - addButton_->height() - 24);
    addButton_->raise();
}

void UsersManagementScreen::importUsers() {
    std::optional<std::filesystem::path> path;
    if (options_.pickImportFile) {
        path = options_.pickImportFile();
    } else {
        const QString chosen = QFileDialog::getOpenFileName(this, "Importer des utilisateurs", {}, "Utilisateurs (*.csv *.xlsx *.xls)");
        // A cancelled file dialog returns an empty string, which leaves the path unset and ends
        // the import without a message.
        if (!chosen.isEmpty()) path = std::filesystem::path(chosen.toStdString());
    }
    if (!path) return;
    // The import reads and writes many rows: it runs on a worker behind a
    // blocking dialog, and its outcome is shown once it returned.
    auto* progress = new QDialog(this);
    progress->setObjectName("importProgress");
    progress->setModal(true);
    progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress->setFixedWidth(320);
    auto* pv = new QVBoxLayout(progress);
    pv->setContentsMargins(24, 22, 24, 22);
    auto* bar = new QProgressBar;
    // An empty range makes the bar run without a percentage, as the number of rows isn't known
    // here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    pv->addWidget(bar);
    auto* note = textLabel("Import en cours…\nCeci peut prendre quelques instants.", 13, QFont::Normal, QColor(AppTheme::onSurface));
    note->setAlignment(Qt::AlignCenter);
    pv->addWidget(note);
    // Escape must not close it either.
    progress->installEventFilter(this);
    // open() returns at once, unlike exec(), so the code below can go on to start the worker.
    progress->open();

    // Belongs to the worker until it ends, then to the finished handler. The shared pointer keeps
    // it alive even if the screen is closed in between.
    struct Outcome {
        Json result;
        std::optional<std::string> error;
    };
    auto outcome = std::make_shared<Outcome>();
    IsarDatabaseService* db = &database();
    // The signed-in user is read on the main thread and copied into the worker, so the import
    // doesn't query the service from another thread.
    const auto signedIn = users().currentUser();
    // The registry inside the worker is static and so lasts as long as the program, unlike
    // actions_, which belongs to a screen. The file's path is the key: choosing the same file
    // again after leaving and reopening the page still meets the earlier run.
    QThread* worker = QThread::create([outcome, db, signedIn, file = *path] {
        // One import of a file per action: pressed again after an answer
        // that never came, it keeps its key and meets the first run.
        static LanActionsParDocument imports;
        try {
            imports.executer(file.string(), {}, [&] {
                outcome->result = UsersImportService(*db, signedIn).importUsersFromFile(file);
            });
        } catch (const std::exception& e) {
            // An exception that left the thread's function would end the whole program, so it is
            // stored as text and shown by the handler.
            outcome->error = e.what();
        }
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With the screen as context the handler runs on its thread, where widgets may be used, and
    // isn't called if the screen has been destroyed.
    connect(worker, &QThread::finished, this, [this, progress, outcome] {
        // The filter has to go first, otherwise it would swallow the close event sent by the next
        // call and the dialog would stay.
        progress->removeEventFilter(this);
        progress->close();
        progress->deleteLater();
        if (outcome->error) {
            showMessage(this, "Erreur lors de l'import: " + QString::fromUtf8(outcome->error->c_str()), MessageKind::failure);
            return;
        }
        const Json& result = outcome->result;
        // A result without the success flag counts as failed, and its message is shown if there is
        // one.
        if (result.value("success", false)) {
            showMessage(this,
                        QString("Import réussi: %1 créés, %2 modifiés, %3 erreurs")
                            .arg(result.value("imported", 0))
                            .arg(result.value("updated", 0))
                            .arg(result.value("errors", 0)),
                        MessageKind::success, std::chrono::seconds(5));
            // The import writes through the database and not through UserService, whose accounts
            // are outdated until this read is applied.
            reload();
        } else {
            showMessage(this, qs(result.value("message", std::string("Erreur lors de l'import"))), MessageKind::failure);
        }
    });
    worker->start();
}

// Recognises the dialogs by object name, so the names given to the two progress dialogs are part
// of how this works: renaming one would make it closable. Their own code removes this filter
// before taking them down.
bool UsersManagementScreen::eventFilter(QObject* watched, QEvent* event) {
    // The import's progress dialog ignores Escape and the close button.
    if ((watched->objectName() == "importProgress" || watched->objectName() == "creationProgress") &&
        (event->type() == QEvent::Close ||
         (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape))) {
        // Ignoring the event tells Qt that the window refuses to close, and returning true keeps
        // it from reaching the dialog, which would react to Escape by closing.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
        // Closing the box in another way matches neither button and leaves the format unset, so
        // nothing is exported.
        if (box.clickedButton() == csvButton) format = "CSV";
        if (box.clickedButton() == xlsxButton) format = "XLSX";
    }
    if (!format) return;
    // A copy that travels into the closures; when the option is empty, it is replaced by a
    // function that opens the usual save dialog and returns no path on cancel.
    SaveFileDialog dialog = options_.saveFile;
    if (!dialog)
        dialog = [this](const SaveFileRequest& r) -> std::optional<std::filesystem::path> {
            const QString chosen = QFileDialog::getSaveFileName(this, qs(r.title), qs(r.proposedName), "*." + qs(r.extension));
            if (chosen.isEmpty()) return std::nullopt;
            return std::filesystem::path(chosen.toStdString());
        };
    // The accounts are read on a worker (a LAN round trip on a client
    // machine); the file is chosen and written back here.
    BusyPress* press = BusyPress::of(this);
    // A press while another operation of this kind is running does nothing, rather than queue a
    // second save dialog.
    if (press->busy()) return;
    IsarDatabaseService* db = &database();
    QPointer<UsersManagementScreen> moi(this);
    press->run(
        [db, moi, dialog, csvForm = *format == "CSV"]() -> std::function<void()> {
            std::vector<User> accounts;
            try {
                accounts = db->getUsers();
            } catch (const std::exception& e) {
                // Wrapped so that the message names the chosen format; it is thrown on the worker
                // and reaches the user through the failure function below.
                throw UsersExportError(std::string("Erreur lors de l'export ") + (csvForm ? "CSV" : "XLSX") + ": " +
                                       e.what());
            }
            return [moi, dialog, csvForm, accounts = std::move(accounts)] {
                // Must come before anything else here: the fallback save dialog holds a plain
                // pointer to the screen and can't be called once the screen is gone.
                if (!moi) return;
                try {
                    UsersExportService exporter(accounts, dialog);
                    const auto path = csvForm ? exporter.exportUsersCSV() : exporter.exportUsersXlsx();
                    // No path means that no file was written because the choice was cancelled,
                    // which needs no message.
                    if (path)
                        showMessage(moi, "Utilisateurs exportés avec succès: " + qs(path->string()),
                                    MessageKind::success);
                } catch (const std::exception& e) {
                    showMessage(moi, "Erreur lors de l'export: " + QString::fromUtf8(e.what()), MessageKind::failure);
                }
            };
        },
        [moi](const QString& e) {
            if (moi) showMessage(moi, "Erreur lors de l'export: " + e, MessageKind::failure);
        });
}

// Looks for a page stack among the ancestors and pushes the groups page there, with a back action
// that pops it. Without such a stack the page becomes a window whose back action closes it.
void UsersManagementScreen::openGroups() {
    auto* page = new GroupsManagementScreen(
        {.users = options_.users, .modules = modules_, .refreshCounter = options_.refreshCounter, .worker = options_.worker});
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            page->setBackAction([stack] { stack->pop(); });
            stack->push(page);
            return;
        }
    // Outside a shell: its own window, the list reloaded when it closes.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowFlag(Qt::Window);
    // Gives the page to the screen as its owner. The window flag is passed again because setting a
    // parent replaces the flags, and the page would otherwise be embedded in the screen.
    page->setParent(this, Qt::Window);
    page->setBackAction([page] { page->close(); });
    // Deletion on close triggers this, so the list, group names and colours are read again after
    // the groups may have changed.
    connect(page, &QObject::destroyed, this, [this] { reload(); });
    page->resize(1280, 800);
    page->show();
}

}  // namespace tavrin::users
