/*
 * Shows the staff directory as a grid, a list or a kanban board, with search, filters, counters
 * and add, edit, view and delete actions. loadData fills the shared personnel_ service and
 * departments_; applyFilters then copies the matching members into shown_, and redraw updates the
 * page and rebuilds the view for the current mode. Forms and the delete dialog write through
 * personnel_, then refill the filter boxes and apply the filters again. Callbacks that can run
 * late hold a QPointer to the screen and check it before touching any widget. The helpers at the
 * top hold the filtering and grouping rules and need no widget.
 */
#include "features/personnel/screens/personnel_list_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

#include "core/repository/lan_operation_key.h"
#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/screens/personnel_detail_screen.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_card.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/text.h"

namespace tavrin::personnel {

// An injected service wins; a null pointer falls back to the process-wide instance. The same rule
// holds for the users and the journal below, so a caller can replace one service and leave the
// others alone.
IsarDatabaseService& PersonnelScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
users::UserService& PersonnelScreenServices::userService() const { return users ? *users : users::UserService::instance(); }
JournalOperationService& PersonnelScreenServices::journalService() const {
    return journal ? *journal : JournalOperationService::instance();
}
// Both functions keep the raw pointer u, so the user service must outlive the PersonnelService
// that receives them. They query it when called, not here: the actor is whoever is signed in at
// that moment.
PersonnelService::Accounts PersonnelScreenServices::accounts() const {
    users::UserService* u = &userService();
    return {.actor = [u] { return u->signedInUser(); },
            .deactivate = [u](std::int64_t id) { u->deactivateUserForPersonnel(id); }};
}

// The search runs first in the service, then the filters narrow its result; a member must pass
// each filter that is set. The order of the service's list is kept.
std::vector<Personnel> personnelFiltered(const PersonnelService& service, const std::string& search,
                                         const PersonnelFilters& filters) {
    std::vector<Personnel> list = search.empty() ? service.personnel() : service.searchPersonnel(search);
    std::vector<Personnel> out;
    // The wanted poste is folded once, outside the loop. A filter that is unset or holds an empty
    // text leaves this empty, and the poste test is then skipped.
    const std::string poste = filters.poste ? text::foldCase(*filters.poste) : std::string();
    for (auto& p : list) {
        if (filters.statut && p.statut != *filters.statut) continue;
        // Both sides are optionals, so a member without a department differs from any chosen id
        // and is left out.
        if (filters.departementId && p.departementId != filters.departementId) continue;
        // This is a substring test on the folded texts, not an equality: a filter of "chef" also
        // keeps "chef de rang".
        if (!poste.empty() && text::foldCase(p.poste).find(poste) == std::string::npos) continue;
        // Moving is fine here because list is a local copy that is not read again.
        out.push_back(std::move(p));
    }
    return out;
}

// The limits are inclusive: 1200 gives 3 columns, 1199 and 700 give 2, 699 gives 1. buildGridView
// and fitGrid must both use this function, since fitGrid compares its result with the stored count
// to decide on a rebuild.
int personnelGridColumns(int width) { return width >= 1200 ? 3 : width >= 700 ? 2 : 1; }

// Builds columns from the members shown, so a department with nobody in the current result gets no
// column. Columns follow ascending department id, because std::map iterates in key order, and
// members keep the order of shown. The members without a department come last, and that column
// exists only when it has someone in it.
std::vector<PersonnelBoardColumn> personnelBoardColumns(const std::vector<Personnel>& shown,
                                                        const std::vector<Department>& departments) {
    std::map<std::int64_t, PersonnelBoardColumn> byId;
    PersonnelBoardColumn none;
    for (const auto& p : shown) {
        if (!p.departementId) {
            none.members.push_back(p);
            continue;
        }
        auto& col = byId[*p.departementId];
        // The id is kept even if no department matches it below; department then stays empty while
        // departementId is set.
        col.departementId = p.departementId;
        col.members.push_back(p);
    }
    std::vector<PersonnelBoardColumn> out;
    for (auto& [id, col] : byId) {
        for (const auto& d : departments)
            if (d.id == id) col.department = d;
        out.push_back(std::move(col));
    }
    if (!none.members.empty()) out.push_back(std::move(none));
    return out;
}

// The set removes duplicates and sorts by plain string comparison. Postes that differ in case
// alone remain separate entries, even though the filter itself ignores case through foldCase.
std::vector<std::string> personnelPostes(const std::vector<Personnel>& all) {
    std::set<std::string> s;
    for (const auto& p : all) s.insert(p.poste);
    return {s.begin(), s.end()};
}

namespace {

// Item data of the "all" entry in the status and department boxes. A department id turned to text
// is a number, so it cannot equal this marker.
const QString kPersListTous = QStringLiteral("__tous__");

// Adds one counter chip to the row and returns its number label, not the chip, so that redraw can
// change the figure later. The label belongs to the frame and must not be deleted by the caller.
QLabel* persListChip(QHBoxLayout* row, const char* icon, QRgb colour, const QString& caption, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("figureChip"));
    QColor tint = QColor::fromRgba(colour);
    tint.setAlphaF(0.1f);
    // The name in the selector matters: QLabel derives from QFrame, so a bare QFrame rule would
    // also paint the labels inside the chip. HexArgb keeps the alpha of the tint, which the plain
    // name() would drop.
    f->setStyleSheet(QStringLiteral("QFrame#figureChip { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(6);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(16));
    i->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(colour)));
    h->addWidget(i);
    auto* n = new QLabel(QStringLiteral("0"));
    n->setObjectName(name);
    n->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(personnelCss(colour)));
    h->addWidget(n);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(colour)));
    h->addWidget(l);
    row->addWidget(f);
    return n;
}

// An empty optional gives the grey italic text; a department gives its colour dot and name. Both
// labels share the object name rowDepartment, so a lookup by name works in either case.
QWidget* persListDeptLabel(const std::optional<Department>& d) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    if (!d) {
        auto* l = new QLabel(QStringLiteral("Non assigné"));
        l->setObjectName(QStringLiteral("rowDepartment"));
        l->setStyleSheet(QStringLiteral("color: %1; font-style: italic;").arg(personnelCss(palette::gris)));
        h->addWidget(l);
    } else {
        auto* dot = new QLabel;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(QColor::fromRgba(d->couleur).name()));
        h->addWidget(dot);
        auto* l = new QLabel(QString::fromStdString(d->nom));
        l->setObjectName(QStringLiteral("rowDepartment"));
        // Ignored makes the layout disregard the width of the text, so a long department name is
        // cut at the column edge instead of widening the row.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(l, 1);
    }
    return w;
}

// Text label for rows and cards. Its Ignored horizontal policy lets the stretch factors of the
// layout decide the width, which keeps columns aligned from row to row whatever the length of the
// text.
QLabel* persListText(const std::string& t, const char* name, const QString& style = {}) {
    auto* l = new QLabel(QString::fromStdString(t));
    l->setObjectName(name);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// Climbs from w itself through its parents and returns the nearest PageStack, or null when the
// screen is not inside one; viewPersonnel then opens a separate window.
PageStack* persListStackOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

}  // namespace

// The two services are built from services_, and members are initialised in the order the class
// declares them, so services_ must be declared before both. The personnel service starts with an
// empty list; the loadData call at the end fills it.
PersonnelScreen::PersonnelScreen(PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      personnel_(std::make_shared<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      departementsService_(std::make_shared<DepartmentService>(services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    QVBoxLayout* racine = nullptr;
    QHBoxLayout* bh = personnelAppBar(
        this, "personnelScreen", "personnelAppBar",
        QStringLiteral("QToolButton { color: white; border: none; background: transparent; padding: 4px 8px; }"),
        QMargins(16, 10, 16, 10), &racine);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("personnelTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bh->addWidget(title_, 1);
    clearAction_ = new QToolButton;
    clearAction_->setObjectName(QStringLiteral("clearFiltersAction"));
    clearAction_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    clearAction_->setIcon(AppTheme::icon("clear", Qt::white, 18));
    clearAction_->setText(QStringLiteral("Effacer filtres"));
    connect(clearAction_, &QToolButton::clicked, this, [this] { clearFilters(); });
    bh->addWidget(clearAction_);
    bh->addWidget(personnelRefreshAction(this, [this] { loadData(false); }));

    // Page 0 is the progress page and page 1 the directory; redraw selects them by these numbers,
    // so the order of the two addWidget calls counts.
    page_ = new QStackedWidget;
    page_->addWidget(personnelLoadingPage(QStringLiteral("personnelLoading")));

    auto* annuaire = new QWidget;
    auto* v = new QVBoxLayout(annuaire);
    v->setContentsMargins(16, 12, 16, 0);
    v->setSpacing(10);
    searchField_ = new LumoTextField({.hint = QStringLiteral("Rechercher par nom, prénom ou email..."),
                                      .prefixIcon = "search",
                                      .onChanged = [this](const QString& t) {
                                          search_ = t.toStdString();
                                          applyFilters();
                                      }});
    searchField_->setObjectName(QStringLiteral("searchController"));
    v->addWidget(searchField_);
    auto* filtres = new QHBoxLayout;
    auto boite = [&](const char* name) {
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        filtres->addWidget(c, 1);
        return c;
    };
    statusBox_ = boite("statusFilter");
    departmentBox_ = boite("departmentFilter");
    posteBox_ = boite("posteFilter");
    statusBox_->setPlaceholderText(QStringLiteral("Statut"));
    departmentBox_->setPlaceholderText(QStringLiteral("Département"));
    posteBox_->setPlaceholderText(QStringLiteral("Poste"));
    // activated fires for a choice made by the user, not for setCurrentIndex. The setters and
    // fillFilterLists can therefore move the index without coming back here.
    connect(statusBox_, &QComboBox::activated, this, [this](int) {
        const QString v = statusBox_->currentData().toString();
        setStatusFilter(v == kPersListTous ? std::nullopt : std::optional<std::string>(v.toStdString()));
    });
    connect(departmentBox_, &QComboBox::activated, this, [this](int) {
        const QVariant v = departmentBox_->currentData();
        // not typed: a list item's own id
        setDepartmentFilter(v.toString() == kPersListTous ? std::nullopt : std::optional<std::int64_t>(v.toLongLong()));
    });
    connect(posteBox_, &QComboBox::activated, this, [this](int i) {
        // The "all" entry is recognised by its position, because this box lists texts taken from
        // the data and its first item carries no marker.
        setPosteFilter(i == 0 ? std::nullopt : std::optional<std::string>(posteBox_->itemData(i).toString().toStdString()));
    });
    v->addLayout(filtres);

    auto* chiffres = new QHBoxLayout;
    total_ = persListChip(chiffres, "people", palette::accent, QStringLiteral("Total"), "figureTotal");
    actifs_ = persListChip(chiffres, "check_circle", palette::actif, QStringLiteral("Actifs"), "figureActifs");
    inactifs_ = persListChip(chiffres, "cancel", palette::gris, QStringLiteral("Inactifs"), "figureInactifs");
    chiffres->addStretch();
    results_ = new QLabel;
    results_->setObjectName(QStringLiteral("resultCount"));
    results_->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
    chiffres->addWidget(results_);
    // The position in this table is cast to PersonnelViewMode, so its order must match the
    // enumerators. redraw compares the current mode with the same index to highlight a button.
    const std::pair<const char*, const char*> modes[] = {{"grid_view", "Grille"}, {"view_list", "Liste"}, {"view_kanban", "Kanban"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("viewMode_") + QString::fromUtf8(modes[i].second));
        b->setToolTip(QString::fromUtf8(modes[i].second));
        // Kept on the button because redraw builds the icon again in another colour whenever the
        // mode may have changed.
        b->setProperty("iconName", modes[i].first);
        connect(b, &QToolButton::clicked, this, [this, i] { setViewMode(static_cast<PersonnelViewMode>(i)); });
        modeButtons_.push_back(b);
        chiffres->addWidget(b);
    }
    v->addLayout(chiffres);

    // rebuildViews selects these pages by number: 0 is the empty message, then 1 grid, 2 list and
    // 3 kanban. The zone calls below must stay in that order.
    body_ = new QStackedWidget;
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    auto* vi = new QLabel(AppTheme::iconText("people"));
    vi->setFont(AppTheme::iconFont(72));
    vi->setStyleSheet(QStringLiteral("color: #C8C8C8;"));
    vv->addWidget(vi, 0, Qt::AlignHCenter);
    emptyText_ = new QLabel;
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyText_->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(personnelCss(palette::gris)));
    vv->addWidget(emptyText_, 0, Qt::AlignHCenter);
    emptyClear_ = new QPushButton(QStringLiteral("Effacer les filtres"));
    emptyClear_->setObjectName(QStringLiteral("emptyClearFilters"));
    connect(emptyClear_, &QPushButton::clicked, this, [this] { clearFilters(); });
    vv->addWidget(emptyClear_, 0, Qt::AlignHCenter);
    vv->addStretch();
    body_->addWidget(vide);
    auto zone = [&](const char* name) {
        auto* a = new QScrollArea;
        a->setObjectName(name);
        a->setWidgetResizable(true);
        a->setFrameShape(QFrame::NoFrame);
        a->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        body_->addWidget(a);
        return a;
    };
    gridArea_ = zone("gridView");
    // The viewport is watched rather than the screen, since its width is the one the cards are
    // sized from and it also changes when a scroll bar appears. eventFilter passes these resizes
    // to fitGrid.
    gridArea_->viewport()->installEventFilter(this);
    listArea_ = zone("listView");
    boardArea_ = zone("kanbanView");
    v->addWidget(body_, 1);
    page_->addWidget(annuaire);
    racine->addWidget(page_, 1);

    // The button is a direct child of the screen and sits in no layout, so that it floats over the
    // list. placeFab has to position it after a change of size or text.
    fab_ = new QPushButton(this);
    fab_->setObjectName(QStringLiteral("addPersonnelFab"));
    fab_->setIcon(AppTheme::icon("person_add", Qt::white, 20));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 24px; padding: 12px 20px;"
                                       " font-weight: 600; }")
                            .arg(personnelCss(palette::accent)));
    connect(fab_, &QPushButton::clicked, this, [this] { showAddDialog(); });

    // A change of the refresh counter reloads silently: the list on screen stays in place until
    // the new one is ready.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    QPointer<PersonnelScreen> moi(this);
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->redrawTerms();
    });
    // Order matters from here on. redraw reads the permission flags, and redrawTerms and redraw
    // use widgets created above, so none of these calls can move up. loadData comes last because
    // it calls redraw itself.
    loadPermissions();
    redrawTerms();
    redraw();
    loadData(false);
}

// load_ is a unique_ptr, and destroying it needs the complete type.
PersonnelScreen::~PersonnelScreen() = default;

// An administrator gets the three rights; another user gets those granted one by one. Without a
// current user the flags keep the values they had. They are read when views are built, so a change
// of rights would need a redraw to show.
void PersonnelScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    if (!user) return;
    const bool admin = user->isAdmin;
    mayCreate_ = admin || user->hasFeaturePermission("personnel", "creer_personnel");
    mayEdit_ = admin || user->hasFeaturePermission("personnel", "modifier_personnel");
    mayDelete_ = admin || user->hasFeaturePermission("personnel", "supprimer_personnel");
}

// Works in two steps: the function given to start uses the two services and no widget, and the
// function it returns applies the result to the screen. A silent load leaves loading_ alone, so it
// does not switch to the progress page.
void PersonnelScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    // Shared with the load: it may end after the screen closed.
    auto staff = personnel_;
    auto depts = departementsService_;
    QPointer<PersonnelScreen> moi(this);
    load_->start([staff, depts, moi, silent]() -> std::function<void()> {
        staff->loadPersonnel();
        // Throws only when the default departments cannot be stored: then
        // nothing is applied and the progress stays until a new load.
        depts->loadDepartments();
        // Copied out of the service, so the apply step works on its own list and does not depend
        // on depts. The lambda below is mutable because a captured value could not be moved from
        // otherwise.
        auto departments = depts->departments();
        return [moi, silent, departments = std::move(departments)]() mutable {
            if (!moi) return;
            moi->departments_ = std::move(departments);
            if (!silent) moi->loading_ = false;
            // The search and filters the fields still show apply to the new list.
            moi->fillFilterLists();
            // Runs after departments_ is set and loading_ is cleared: rebuildViews does nothing
            // while loading_ is true, and the views look up department names in departments_.
            moi->applyFilters();
        };
    });
}

// Refills the three boxes from departments_ and the loaded staff, then selects the entries
// matching filters_. Clearing a box loses its selection, hence the search by data afterwards. With
// no filter the index is -1, which shows the placeholder rather than the "all" entry.
void PersonnelScreen::fillFilterLists() {
    fillingLists_ = true;
    statusBox_->clear();
    statusBox_->addItem(QStringLiteral("Tous les statuts"), kPersListTous);
    for (const char* s : {"Actif", "Inactif"}) statusBox_->addItem(QString::fromUtf8(s), QString::fromUtf8(s));
    statusBox_->setCurrentIndex(filters_.statut ? statusBox_->findData(QString::fromStdString(*filters_.statut)) : -1);

    departmentBox_->clear();
    departmentBox_->addItem(QStringLiteral("Tous les départements"), kPersListTous);
    // Stored as qlonglong, the same type used for the findData lookups here and in
    // setDepartmentFilter, and read back with toLongLong.
    for (const auto& d : departments_) departmentBox_->addItem(QString::fromStdString(d.nom), QVariant::fromValue<qlonglong>(d.id));
    departmentBox_->setCurrentIndex(
        filters_.departementId ? departmentBox_->findData(QVariant::fromValue<qlonglong>(*filters_.departementId)) : -1);

    posteBox_->clear();
    posteBox_->addItem(QStringLiteral("Tous les postes"));
    int current = -1;
    for (const auto& p : personnelPostes(personnel_->personnel())) {
        posteBox_->addItem(QString::fromStdString(p), QString::fromStdString(p));
        // The item was just appended, so its index is count() - 1; the "all" entry at 0 shifts the
        // postes by one.
        if (filters_.poste && *filters_.poste == p) current = posteBox_->count() - 1;
    }
    posteBox_->setCurrentIndex(current);
    fillingLists_ = false;
}

// The field is written only when its text differs, so a call with the text already typed does not
// disturb it. search_ is set here in any case, and the result does not rely on the field reporting
// its change.
void PersonnelScreen::setSearch(const QString& text) {
    if (searchField_->text() != text) searchField_->setText(text);
    search_ = text.toStdString();
    applyFilters();
}

// An empty value means no filter and selects entry 0, "Tous les statuts". filters_ is updated
// before applyFilters, which reads it to compute shown_. The department and poste setters follow
// the same steps.
void PersonnelScreen::setStatusFilter(std::optional<std::string> statut) {
    filters_.statut = std::move(statut);
    statusBox_->setCurrentIndex(filters_.statut ? statusBox_->findData(QString::fromStdString(*filters_.statut)) : 0);
    applyFilters();
}

void PersonnelScreen::setDepartmentFilter(std::optional<std::int64_t> id) {
    filters_.departementId = id;
    departmentBox_->setCurrentIndex(id ? departmentBox_->findData(QVariant::fromValue<qlonglong>(*id)) : 0);
    applyFilters();
}

void PersonnelScreen::setPosteFilter(std::optional<std::string> poste) {
    filters_.poste = std::move(poste);
    posteBox_->setCurrentIndex(filters_.poste ? posteBox_->findData(QString::fromStdString(*filters_.poste)) : 0);
    applyFilters();
}

// search_ and filters_ are reset before the field is emptied, so if the field reports the change,
// its callback already filters with cleared criteria. The boxes go back to their placeholders with
// -1, unlike the setters, which select the "all" entry.
void PersonnelScreen::clearFilters() {
    search_.clear();
    filters_ = {};
    searchField_->setText(QString());
    statusBox_->setCurrentIndex(-1);
    departmentBox_->setCurrentIndex(-1);
    posteBox_->setCurrentIndex(-1);
    // With no search and no filter the result is the whole list, so the filtering pass is skipped.
    shown_ = personnel_->personnel();
    redraw();
}

// shown_ is a copy, not a view of the service's list. Any change to personnel_, search_ or
// filters_ has to be followed by this call to appear on screen.
void PersonnelScreen::applyFilters() {
    shown_ = personnelFiltered(*personnel_, search_, filters_);
    redraw();
}

void PersonnelScreen::setViewMode(PersonnelViewMode mode) {
    viewMode_ = mode;
    redraw();
}

// Applies the configured words for staff to the title, the empty message and the add button. It
// runs once at construction and again when the terminology counter changes.
void PersonnelScreen::redrawTerms() {
    auto& terms = AppTerminologyService::instance();
    const QString singulier = QString::fromStdString(terms.singularLower("personnel", "employé"));
    title_->setText(QString::fromStdString(terms.plural("personnel", "Personnel")));
    emptyText_->setText(QStringLiteral("Aucun ") + singulier + QStringLiteral(" trouvé"));
    fab_->setText(QStringLiteral("Nouvel ") + singulier);
    // The new text may change the width of the button, which is anchored by its right edge.
    placeFab();
}

// Brings the widgets in line with the state: page, counters, mode buttons, rights and views. The
// three chips count the whole staff, while the result label counts shown_; with 40 members and 5
// matches they read 40 and 5.
void PersonnelScreen::redraw() {
    page_->setCurrentIndex(loading_ ? 0 : 1);
    clearAction_->setVisible(filters_.active());
    total_->setText(QString::number(personnel_->personnel().size()));
    actifs_->setText(QString::number(personnel_->activeCount()));
    inactifs_->setText(QString::number(personnel_->inactiveCount()));
    results_->setText(QString::number(shown_.size()) + QStringLiteral(" résultat(s)"));
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
        const bool on = static_cast<std::size_t>(viewMode_) == i;
        QColor tint = QColor::fromRgba(palette::accent);
        tint.setAlphaF(0.12f);
        modeButtons_[i]->setIcon(AppTheme::icon(modeButtons_[i]->property("iconName").toString().toStdString(),
                                                on ? QColor::fromRgba(palette::accent) : QColor::fromRgba(palette::gris), 20));
        modeButtons_[i]->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border-radius: 6px; border: none; }")
                                                .arg(tint.name(QColor::HexArgb))
                                          : QStringLiteral("QToolButton { background: transparent; border: none; }"));
    }
    emptyClear_->setVisible(filters_.active());
    fab_->setVisible(mayCreate_);
    rebuildViews();
    placeFab();
}

// Builds the view of the current mode alone. The other two keep their earlier contents until
// setViewMode selects them, and are rebuilt then. Nothing is built while loading, since the
// progress page covers the views.
void PersonnelScreen::rebuildViews() {
    if (loading_) return;
    if (shown_.empty()) {
        body_->setCurrentIndex(0);
        return;
    }
    switch (viewMode_) {
        case PersonnelViewMode::grid: buildGridView(); body_->setCurrentIndex(1); break;
        case PersonnelViewMode::list: buildListView(); body_->setCurrentIndex(2); break;
        case PersonnelViewMode::kanban: buildKanbanView(); body_->setCurrentIndex(3); break;
    }
}

// Returns a copy, or nothing when the member has no department or the id is not among those
// loaded; persListDeptLabel shows both cases the same way.
std::optional<Department> PersonnelScreen::getDepartment(const std::optional<std::int64_t>& id) const {
    if (!id) return std::nullopt;
    for (const auto& d : departments_)
        if (d.id == *id) return d;
    return std::nullopt;
}

// Replaces the whole grid with new cards. The viewport may not have its final width at this point;
// the resize that follows reaches fitGrid, which corrects the heights or the column count.
void PersonnelScreen::buildGridView() {
    const int width = gridArea_->viewport()->width();
    gridColumns_ = personnelGridColumns(width);
    auto* contenu = new QWidget;
    auto* grille = new QGridLayout(contenu);
    grille->setContentsMargins(0, 0, 0, 16);
    grille->setHorizontalSpacing(16);
    grille->setVerticalSpacing(16);
    // The gaps between columns are taken off first. For a width of 1200: 3 columns, (1200 - 32) /
    // 3 = 389 wide, and 389 / 1.15 gives a height of 338. The lower bound of 1 covers a viewport
    // narrower than its gaps.
    const int cellWidth = std::max(1, (width - 16 * (gridColumns_ - 1)) / gridColumns_);
    const int cellHeight = static_cast<int>(cellWidth / 1.15);
    QPointer<PersonnelScreen> moi(this);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        // The actions hold their own copy of the member, because shown_ may be replaced while the
        // card exists.
        const Personnel p = shown_[i];
        PersonnelCard::Actions actions{.onView = [moi, p] { if (moi) moi->viewPersonnel(p); }};
        // Without the right, the action is left empty. The same flags decide which entries the row
        // menu of the list gets.
        if (mayEdit_) actions.onEdit = [moi, p] { if (moi) moi->showEditDialog(p); };
        if (mayDelete_) actions.onDelete = [moi, id = p.id] { if (moi) moi->deletePersonnel(id); };
        auto* card = new PersonnelCard(p, static_cast<int>(i) + 1, std::move(actions));
        card->setFixedHeight(cellHeight);
        grille->addWidget(card, static_cast<int>(i) / gridColumns_, static_cast<int>(i) % gridColumns_);
    }
    for (int c = 0; c < gridColumns_; ++c) grille->setColumnStretch(c, 1);
    // Gives the spare height to the first row below the cards, so that short results stay at the
    // top. With 7 cards in 3 columns, (7 + 2) / 3 = 3, and rows 0 to 2 hold the cards.
    grille->setRowStretch(static_cast<int>((shown_.size() + gridColumns_ - 1) / gridColumns_), 1);
    // The scroll area takes ownership of the new content and deletes the previous one, cards
    // included.
    gridArea_->setWidget(contenu);
}

// Builds one clickable card per member in shown_. Name, department, email and phone share the
// width as 3:2:2:1, which works because their labels ignore their own text width.
void PersonnelScreen::buildListView() {
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(8);
    QPointer<PersonnelScreen> moi(this);
    for (const auto& p : shown_) {
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("personnelRow"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new PersonnelAvatar(p, {.size = 20, .square = true}));
        auto* nom = new QVBoxLayout;
        nom->setSpacing(0);
        nom->addWidget(persListText(p.fullName(), "rowName", QStringLiteral("font-weight: 600;")));
        nom->addWidget(persListText(p.poste, "rowPoste", QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris))));
        h->addLayout(nom, 3);
        h->addWidget(persListDeptLabel(getDepartment(p.departementId)), 2);
        h->addWidget(persListText(p.email, "rowEmail"), 2);
        h->addWidget(persListText(p.telephone, "rowPhone"), 1);
        auto* badge = new LumoBadge(QString::fromStdString(p.statut), {.color = personnelStatusColor(p.statut)});
        badge->setObjectName(QStringLiteral("rowStatus"));
        h->addWidget(badge);
        auto* menu = new QToolButton;
        menu->setObjectName(QStringLiteral("rowMenu"));
        menu->setIcon(AppTheme::icon("more_vert", QColor::fromRgba(palette::gris), 20));
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setAutoRaise(true);
        // Parented to the button because setMenu does not take ownership; the menu then goes away
        // with its row.
        auto* m = new QMenu(menu);
        m->addAction(AppTheme::icon("visibility", QColor::fromRgba(palette::bleu), 18), QStringLiteral("Voir"), this,
                     [moi, p] { if (moi) moi->viewPersonnel(p); });
        if (mayEdit_)
            m->addAction(AppTheme::icon("edit", QColor::fromRgba(palette::accent), 18), QStringLiteral("Modifier"), this,
                         [moi, p] { if (moi) moi->showEditDialog(p); });
        if (mayDelete_)
            m->addAction(AppTheme::icon("delete", QColor::fromRgba(palette::rouge), 18), QStringLiteral("Supprimer"), this,
                         [moi, id = p.id] { if (moi) moi->deletePersonnel(id); });
        menu->setMenu(m);
        h->addWidget(menu);
        auto* carte = new LumoCard(ligne, {.padding = QMargins(12, 8, 12, 8), .onTap = [moi, p] { if (moi) moi->viewPersonnel(p); }});
        v->addWidget(carte);
    }
    v->addStretch();
    listArea_->setWidget(contenu);
}

// Builds one column of fixed width per group from personnelBoardColumns. The outer area scrolls
// sideways across columns, and each column has its own scroll area for its members, so its header
// stays visible.
void PersonnelScreen::buildKanbanView() {
    auto* contenu = new QWidget;
    auto* h = new QHBoxLayout(contenu);
    h->setContentsMargins(0, 0, 0, 16);
    h->setSpacing(16);
    QPointer<PersonnelScreen> moi(this);
    for (const auto& col : personnelBoardColumns(shown_, departments_)) {
        auto* colonne = new QFrame;
        colonne->setObjectName(QStringLiteral("kanbanColumn"));
        colonne->setFixedWidth(320);
        colonne->setStyleSheet(QStringLiteral("QFrame#kanbanColumn { background: #ECEFF3; border-radius: 10px; }"));
        auto* cv = new QVBoxLayout(colonne);
        cv->setContentsMargins(10, 10, 10, 10);
        auto* entete = new QHBoxLayout;
        // Colours the title and the count, and the dot when there is a department; grey stands in
        // when the column has none.
        const QColor c = col.department ? QColor::fromRgba(col.department->couleur) : QColor::fromRgba(palette::gris);
        if (col.department) {
            auto* dot = new QLabel;
            dot->setFixedSize(12, 12);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(c.name()));
            entete->addWidget(dot);
        }
        auto* titre = new QLabel(col.department ? QString::fromStdString(col.department->nom) : QStringLiteral("Non assigné"));
        titre->setObjectName(QStringLiteral("kanbanTitle"));
        titre->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.name()));
        entete->addWidget(titre, 1);
        QColor tint = c;
        tint.setAlphaF(0.15f);
        auto* nombre = new QLabel(QString::number(col.members.size()));
        nombre->setObjectName(QStringLiteral("kanbanCount"));
        nombre->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 8px;")
                                  .arg(tint.name(QColor::HexArgb), c.name()));
        entete->addWidget(nombre);
        cv->addLayout(entete);
        auto* pile = new QWidget;
        auto* pv = new QVBoxLayout(pile);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(8);
        for (const auto& p : col.members) {
            auto* carte = new QWidget;
            auto* kv = new QVBoxLayout(carte);
            kv->setContentsMargins(0, 0, 0, 0);
            auto* haut = new QHBoxLayout;
            haut->addWidget(new PersonnelAvatar(p, {.size = 18, .square = true}));
            auto* noms = new QVBoxLayout;
            noms->setSpacing(0);
            noms->addWidget(persListText(p.fullName(), "kanbanName", QStringLiteral("font-weight: 600;")));
            noms->addWidget(persListText(p.poste, "kanbanPoste", QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris))));
            haut->addLayout(noms, 1);
            haut->addWidget(new LumoBadge(QString::fromStdString(p.statut), {.color = personnelStatusColor(p.statut)}));
            kv->addLayout(haut);
            kv->addWidget(persListText(p.email, "kanbanEmail", QStringLiteral("font-size: 12px;")));
            if (!p.telephone.empty()) kv->addWidget(persListText(p.telephone, "kanbanPhone", QStringLiteral("font-size: 12px;")));
            // p is captured by value: the columns are a temporary that is gone once the loop ends,
            // long before a click.
            pv->addWidget(new LumoCard(carte, {.padding = QMargins(10, 10, 10, 10), .onTap = [moi, p] { if (moi) moi->viewPersonnel(p); }}));
        }
        pv->addStretch();
        auto* defile = new QScrollArea;
        defile->setWidgetResizable(true);
        defile->setFrameShape(QFrame::NoFrame);
        defile->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        defile->setWidget(pile);
        cv->addWidget(defile, 1);
        h->addWidget(colonne);
    }
    h->addStretch();
    boardArea_->setWidget(contenu);
}

// Opens the add form when p is empty, the edit form otherwise. open() returns at once, so the
// returned dialog is still on screen; it deletes itself on closing, and a caller must not keep the
// pointer beyond that.
QWidget* PersonnelScreen::openForm(std::optional<Personnel> p, PersonnelSaveAction onSave) {
    auto* dialog = new AddEditPersonnelDialog(std::move(p), std::move(onSave),
                                              {.database = &services_.db(), .users = &services_.userService()}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PersonnelScreen> moi(this);
    // Whatever the outcome, the list shows the search and filters again.
    connect(dialog, &QDialog::finished, this, [moi] {
        if (moi) {
            // The boxes are refilled first because a save may have brought in a poste that was not
            // listed. Both calls read the list held by personnel_, without a new load.
            moi->fillFilterLists();
            moi->applyFilters();
        }
    });
    dialog->open();
    return dialog;
}

// The pending creation is made once per opening and shared by the copies of the callback. A second
// press in the same form reuses it, while opening the form again starts a new one.
QWidget* PersonnelScreen::showAddDialog() {
    auto staff = personnel_;  // the form may store after the screen closed
    auto creation = std::make_shared<CreationEnAttente>();  // one identifier and key for the form's presses
    return openForm(std::nullopt,
                    [staff, creation](const Personnel& p, const PersonnelPrepare& prepare) -> std::optional<Personnel> {
                        return staff->addPersonnel(p, *creation, prepare);
                    });
}

// base keeps the member as it was when the form opened, and modifierPersonnel receives it together
// with the changed one. The key names the record: for id 42 it is "personnel/42". The empty return
// means no stored member is handed back to the form.
QWidget* PersonnelScreen::showEditDialog(const Personnel& p) {
    auto staff = personnel_;  // the form may store after the screen closed
    auto action = std::make_shared<LanActionEnAttente>();  // one key for the form's saves
    return openForm(p, [staff, action, base = p](const Personnel& changed, const PersonnelPrepare&) -> std::optional<Personnel> {
        action->executer({"personnel/" + std::to_string(base.id)}, [&] { staff->modifierPersonnel(base, changed); });
        return std::nullopt;
    });
}

// Inside a PageStack the detail is pushed as a page. Otherwise it has no parent and becomes a
// window of its own, the size of this screen, so WA_DeleteOnClose is what frees it.
QWidget* PersonnelScreen::viewPersonnel(const Personnel& p) {
    auto* detail = new PersonnelDetailScreen(p, services_);
    if (PageStack* stack = persListStackOf(this)) {
        stack->push(detail);
    } else {
        detail->setAttribute(Qt::WA_DeleteOnClose);
        detail->resize(size());
        detail->show();
    }
    return detail;
}

// Returns the confirmation dialog at once; nothing is deleted until its button is clicked. The
// dialog closes on Cancel or after a successful write.
QWidget* PersonnelScreen::deletePersonnel(std::int64_t id) {
    auto* confirmation = new QDialog(this);
    confirmation->setObjectName(QStringLiteral("deleteConfirm"));
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    auto* v = new QVBoxLayout(confirmation);
    auto* t = new QLabel(QStringLiteral("Confirmer la suppression"));
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    v->addWidget(t);
    v->addWidget(new QLabel(QStringLiteral("Êtes-vous sûr de vouloir supprimer cet employé ?")));
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("deleteCancel"));
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"));
    supprimer->setObjectName(QStringLiteral("deleteOk"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                                 .arg(personnelCss(palette::rouge)));
    h->addWidget(annuler);
    h->addWidget(supprimer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, confirmation, &QDialog::reject);
    QPointer<PersonnelScreen> moi(this);
    QPointer<QDialog> dlg(confirmation);
    connect(supprimer, &QPushButton::clicked, this, [moi, dlg, id] {
        if (!moi || !dlg) return;
        // Looked up at the click, not when the dialog opened, so a reload in between is taken into
        // account. A member the current filters hide is not in shown_, and the write then asks the
        // service by id.
        std::optional<Personnel> victime;
        for (const auto& p : moi->shown_)
            if (p.id == id) victime = p;
        JournalOperationService* journal = &moi->services_.journalService();
        // Read here, before the write is handed over, so the journal entry names the user who
        // clicked.
        const std::string userId = AuditService::currentUserId(), userName = AuditService::currentUserName();
        // The write holds its own share of the personnel service and copies of the values it
        // needs, and does not touch the screen. The two callbacks after it check their pointers,
        // as the screen or the dialog may be gone by then.
        personnelRunWrite(
            dlg.data(),
            [staff = moi->personnel_, journal, victime, id, userId, userName]() mutable {
                if (!victime) victime = staff->getPersonnelById(id);
                // A member a reload removed meanwhile has nothing left to delete.
                if (!victime) return;
                // The journal comes first: if logDelete throws, deletePersonnel is not reached and
                // the member stays.
                journal->logDelete("personnels", std::to_string(id), userId, userName, victime->nom);
                staff->deletePersonnel(id);
            },
            [moi, dlg] {
                if (moi) {
                    moi->fillFilterLists();
                    moi->applyFilters();
                }
                if (dlg) dlg->accept();
            },
            // The dialog stays, so the user sees the refusal and may retry.
            [dlg](const QString& e) {
                if (dlg) showError(dlg, e);
            });
    });
    confirmation->open();
    return confirmation;
}

void PersonnelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// Watches the grid's viewport and lets the event continue: returning the base result, rather than
// true, means the viewport still handles its own resize.
bool PersonnelScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && gridArea_ && watched == gridArea_->viewport()) fitGrid();
    return QWidget::eventFilter(watched, event);
}

// Follows a change of width at the least cost: cards are rebuilt only when the column count
// changes, for example from 1200 to 1199. It leaves at once when the grid is not the view in use,
// as buildGridView will measure the width when it is.
void PersonnelScreen::fitGrid() {
    if (loading_ || viewMode_ != PersonnelViewMode::grid || shown_.empty()) return;
    const int width = gridArea_->viewport()->width();
    if (personnelGridColumns(width) != gridColumns_) {
        buildGridView();
        return;
    }
    // Same columns: the cells keep their ratio by height alone.
    const int cellHeight = static_cast<int>(std::max(1, (width - 16 * (gridColumns_ - 1)) / gridColumns_) / 1.15);
    if (QWidget* grid = gridArea_->widget())
        for (auto* card : grid->findChildren<PersonnelCard*>(QString(), Qt::FindDirectChildrenOnly))
            card->setFixedHeight(cellHeight);
}

// adjustSize must come first, since the position is computed from the button's own size. It then
// sits 24 pixels from the right and bottom edges, and raise keeps it above the pages.
void PersonnelScreen::placeFab() {
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
}

}  // namespace tavrin::personnel
