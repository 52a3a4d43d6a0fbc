/*
 * Shows one department: a side bar with its figures, manager and positions, which act as filters,
 * and beside it the matching members as a list or a grid of cards. loadData reads staff and
 * positions through two services, its apply step stores them in staff_ and postes_, and redraw
 * rebuilds both halves from these lists plus filter_ and cardsView_. Filter and view changes skip
 * the load and go straight to redraw. After a successful write, or once a member's page is gone,
 * loadData runs again instead of patching the lists. Callbacks that may run late hold a QPointer
 * to the screen and shared pointers to the services.
 */
#include "features/personnel/screens/department_detail_screen.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/repository/lan_operation_key.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/screens/personnel_detail_screen.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_confirm_dialog.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/personnel/widgets/poste_dialog.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::personnel {

namespace {

constexpr int kDeptDetailSidebarWidth = 300;
// Used for the cell arithmetic, the column stretches and the filler row of the card grid, so the
// three stay in step when it changes.
constexpr int kDeptDetailGridColumns = 7;

// Climbs from the widget itself through its parents to the nearest PageStack. Gives null when
// there is none or when w is null, and callers then treat the page as a window of its own.
PageStack* deptDetailStackOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

// Shown over the page's stack when there is one, else as a window of its own.
void deptDetailPush(QWidget* from, QWidget* page) {
    if (PageStack* stack = deptDetailStackOf(from)) {
        stack->push(page);
        return;
    }
    // No stack owns the page on this path, so closing the window has to free it.
    page->setAttribute(Qt::WA_DeleteOnClose);
    // Takes the size of the screen it was opened from; without one, 1280 by 800.
    page->resize(from ? from->size() : QSize(1280, 800));
    page->show();
}

// Replaces whatever alpha the colour had with the given fraction, from 0 to 1. HexArgb writes
// #AARRGGBB, a form style sheets accept; the default name() would drop the alpha and give a solid
// colour.
QString deptDetailTint(QRgb c, float alpha) {
    QColor q = QColor::fromRgba(c);
    q.setAlphaF(alpha);
    return q.name(QColor::HexArgb);
}

QLabel* deptDetailIcon(const char* name, QRgb colour, int px) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(colour)));
    return l;
}

// The style is a bare property list and must be empty or end with a semicolon, because another
// property is appended to it. The object name is set only when one is given.
QLabel* deptDetailText(const QString& text, const QString& style, const QString& name = {}) {
    auto* l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return l;
}

QLabel* deptDetailChip(int n, QRgb colour, const QString& name) {
    auto* l = deptDetailText(QString::number(n),
                             QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 8px; font-size: 12px;"
                                            " font-weight: 600;")
                                 .arg(personnelCss(colour), deptDetailTint(colour, 0.12f)),
                             name);
    // deptDetailText appends its transparent background after the chip's own, and the later
    // property wins, so the tint would not show. The removed text must match the appended text
    // character for character, leading space included.
    l->setStyleSheet(l->styleSheet().remove(QStringLiteral(" background: transparent;")));
    return l;
}

// Writes the status in its own colour on a 12 % tint of the same colour. c.name() leaves out the
// alpha, so the text stays opaque while the background keeps it through HexArgb.
QLabel* deptDetailStatusPill(const std::string& statut) {
    const QColor c = personnelStatusColor(statut);
    QColor fond = c;
    fond.setAlphaF(0.12f);
    auto* l = new QLabel(QString::fromStdString(statut));
    l->setObjectName(QStringLiteral("memberStatut"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 10px; font-size: 12px;"
                                    " font-weight: 600;")
                         .arg(c.name(), fond.name(QColor::HexArgb)));
    return l;
}

// A filter item of the side bar: a click anywhere picks its filter.
class DeptDetailFilterItem : public QFrame {
public:
    // The look is fixed at construction. A change of selection therefore takes a new item, which
    // redraw provides by rebuilding the side bar. The name also serves as the selector in the
    // style sheet, so it must be a plain identifier.
    DeptDetailFilterItem(const QString& name, bool selected, std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
        // By name: a label is a frame too, and must not take the item's border.
        setStyleSheet(selected ? QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                     .arg(name, deptDetailTint(palette::accent, 0.1f), deptDetailTint(palette::accent, 0.4f))
                               : QStringLiteral("QFrame#%1 { background: transparent; border: 1px solid transparent; border-radius: 8px; }")
                                     .arg(name));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick_) onClick_();
        QFrame::mousePressEvent(e);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// The department is a copy taken at opening: reloads refresh staff_ and postes_, while the name,
// description and manager id stay as they were passed in. The staff service starts with an empty
// list and is filled by loadData.
DepartmentDetailScreen::DepartmentDetailScreen(Department department, PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      department_(std::move(department)),
      services_(services),
      departments_(std::make_unique<DepartmentService>(services_.db())),
      personnel_(std::make_unique<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    // Read once, here: a permission changed later has no effect until the screen is opened again.
    // With no current user, mayCreate_ keeps its initial value.
    if (const auto& user = services_.userService().currentUser())
        mayCreate_ = user->isAdmin || user->hasFeaturePermission("personnel", "creer_personnel");

    QVBoxLayout* racine = nullptr;
    QHBoxLayout* bh = personnelAppBar(this, "departmentDetailScreen", "deptDetailAppBar", QString(), QMargins(8, 8, 16, 8), &racine);
    auto* retour = new QToolButton;
    retour->setObjectName(QStringLiteral("deptDetailBack"));
    retour->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    retour->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    QPointer<DepartmentDetailScreen> moi(this);
    connect(retour, &QToolButton::clicked, this, [moi] {
        if (!moi) return;
        // Mirrors the two ways deptDetailPush shows a page: one inside a stack is popped, one with
        // its own window is closed.
        if (PageStack* stack = deptDetailStackOf(moi)) stack->pop();
        else moi->close();
    });
    bh->addWidget(retour);
    auto* titre = new QLabel(QString::fromStdString(department_.nom));
    titre->setObjectName(QStringLiteral("deptDetailTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bh->addWidget(titre, 1);

    page_ = new QStackedWidget;
    // The order of the two addWidget calls on page_ matters: redraw selects by index, 0 for the
    // loading page and 1 for the content.
    page_->addWidget(personnelLoadingPage(QStringLiteral("deptDetailLoading")));
    auto* contenu = new QWidget;
    auto* h = new QHBoxLayout(contenu);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    sidebar_ = new QScrollArea;
    sidebar_->setObjectName(QStringLiteral("deptDetailSidebar"));
    sidebar_->setFixedWidth(kDeptDetailSidebarWidth);
    sidebar_->setWidgetResizable(true);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setStyleSheet(QStringLiteral("QScrollArea#deptDetailSidebar { background: white; border-right: 1px solid #E5E5E5; }"));
    h->addWidget(sidebar_);

    auto* zone = new QWidget;
    auto* zv = new QVBoxLayout(zone);
    zv->setContentsMargins(16, 12, 16, 0);
    auto* tete = new QHBoxLayout;
    tete->addWidget(deptDetailIcon("people", palette::accent, 22));
    filterLabel_ = deptDetailText(QString(), QStringLiteral("font-size: 16px; font-weight: 700;"), QStringLiteral("filterLabel"));
    tete->addWidget(filterLabel_);
    // The zero is a placeholder; buildMembers writes the real count and the filter's label at each
    // redraw.
    filteredCount_ = deptDetailChip(0, palette::accent, QStringLiteral("filteredCount"));
    tete->addWidget(filteredCount_);
    tete->addStretch();
    // Builds one of the two view switches. The lambda captures by reference and is used only
    // inside the constructor; the click handler outlives it and so copies the cards flag.
    auto vueBouton = [&](const char* icon, const QString& tip, const char* name, bool cards) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(tip);
        b->setCheckable(true);
        b->setIconSize(QSize(20, 20));
        // Kept on the button so that buildMembers can draw the same icon again in another colour
        // when the active view changes.
        b->setProperty("iconName", QString::fromUtf8(icon));
        connect(b, &QToolButton::clicked, this, [this, cards] { setCardsView(cards); });
        tete->addWidget(b);
        return b;
    };
    listButton_ = vueBouton("view_list", QStringLiteral("Vue liste"), "viewList", false);
    cardsButton_ = vueBouton("grid_view", QStringLiteral("Vue cartes"), "viewCards", true);
    zv->addLayout(tete);
    membersArea_ = new QScrollArea;
    membersArea_->setObjectName(QStringLiteral("membersArea"));
    membersArea_->setWidgetResizable(true);
    membersArea_->setFrameShape(QFrame::NoFrame);
    zv->addWidget(membersArea_, 1);
    h->addWidget(zone, 1);
    page_->addWidget(contenu);
    racine->addWidget(page_, 1);

    if (mayCreate_) {
        // The button is a direct child of the screen and in no layout, so it floats over the
        // content and placeFab has to position it by hand.
        auto* fab = new QPushButton(QStringLiteral("Ajouter un membre"), this);
        fab->setObjectName(QStringLiteral("addMemberFab"));
        fab->setIcon(AppTheme::icon("person_add", Qt::white, 20));
        fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 24px; padding: 12px 20px;"
                                          " font-weight: 600; }")
                               .arg(personnelCss(palette::accent)));
        connect(fab, &QPushButton::clicked, this, [this] { showAddPersonnelDialog(); });
        fab_ = fab;
    }

    // Every reload, the refresh counter's too, shows the indicator.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    redraw();
    loadData();
}

DepartmentDetailScreen::~DepartmentDetailScreen() = default;

// Shows the indicator, reads staff and positions again, and redraws. loading_ is cleared in apply
// and nowhere else here, so both the success and the failure path must go through apply, or the
// screen stays on the indicator.
void DepartmentDetailScreen::loadData() {
    loading_ = true;
    redraw();
    // Shared with the load: it may end after the screen closed.
    auto depts = departments_;
    auto staff = personnel_;
    // Copied out so that the load works on its own values and does not reach into a screen that
    // may be gone.
    const std::int64_t id = department_.id;
    QPointer<DepartmentDetailScreen> moi(this);
    // The common end of a load. It drops the result if the screen has been destroyed, and replaces
    // both lists before redrawing, so that members and positions come from the same load.
    auto apply = [moi](std::vector<Personnel> people, std::vector<Poste> postes) {
        if (!moi) return;
        moi->staff_ = std::move(people);
        moi->postes_ = std::move(postes);
        moi->loading_ = false;
        moi->redraw();
    };
    load_->start(
        [depts, staff, id, apply]() -> std::function<void()> {
            // If this call throws, loadAll does not run, and the positions are then those the
            // service already held.
            staff->loadPersonnel();
            depts->loadAll();
            // The lists are copied into the closure here, at the end of the load, so what apply
            // receives no longer depends on the services. mutable lets the body move them out; in
            // a const closure std::move would quietly copy. The closure suits one call, as a
            // second would pass on emptied lists.
            return [apply, people = staff->personnel(), postes = depts->getPostesByDepartment(id)]() mutable {
                apply(std::move(people), std::move(postes));
            };
        },
        [moi, depts, staff, id, apply](const QString& message) {
            // A refused seeding: what the lists hold shows, with the reason.
            if (!moi) return;
            apply(staff->personnel(), depts->getPostesByDepartment(id));
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + message, MessageKind::failure);
        });
}

// staff_ holds more than this department, so membership is worked out here on each call, in the
// order of staff_. The result is a copy, which callers may keep across a reload.
std::vector<Personnel> DepartmentDetailScreen::members() const {
    std::vector<Personnel> out;
    for (const auto& p : staff_)
        if (p.departementId == department_.id) out.push_back(p);
    return out;
}

// Counts a member as without a position in two cases: no position id, or an id that is not among
// this department's positions. With postes_ holding ids 4 and 7, a member whose posteId is 9 is
// listed here, and so still appears under one of the side bar's filters.
std::vector<Personnel> DepartmentDetailScreen::membersWithoutPoste() const {
    std::vector<Personnel> out;
    for (const auto& p : members()) {
        const bool held = p.posteId && std::any_of(postes_.begin(), postes_.end(), [&](const Poste& q) { return q.id == *p.posteId; });
        if (!held) out.push_back(p);
    }
    return out;
}

// filter_ has three meanings: empty for all members, kSansPoste for those without a position, and
// otherwise a position id. kSansPoste must be tested before the id comparison, since no real
// position stands behind it.
std::vector<Personnel> DepartmentDetailScreen::filteredMembers() const {
    if (!filter_) return members();
    if (*filter_ == kSansPoste) return membersWithoutPoste();
    std::vector<Personnel> out;
    for (const auto& p : members())
        if (p.posteId == filter_) out.push_back(p);
    return out;
}

// Follows the same three cases as filteredMembers. A position id the service no longer knows gives
// a fallback text.
QString DepartmentDetailScreen::filterLabel() const {
    if (!filter_) return QStringLiteral("Tous les membres");
    if (*filter_ == kSansPoste) return QStringLiteral("Sans poste assigné");
    const auto poste = departments_->getPosteById(*filter_);
    return poste ? QString::fromStdString(poste->titre) : QStringLiteral("Poste inconnu");
}

// Searches all of staff_ and not members(), so a manager who belongs to another department is
// still found. Empty when the department names no manager or when the named person is not in the
// list.
std::optional<Personnel> DepartmentDetailScreen::manager() const {
    if (!department_.responsableId) return std::nullopt;
    for (const auto& p : staff_)
        if (p.id == *department_.responsableId) return p;
    return std::nullopt;
}

// Works on the lists already held, without a new load. An empty value shows all members.
void DepartmentDetailScreen::setFilter(std::optional<std::int64_t> filter) {
    filter_ = filter;
    redraw();
}

// Keeps the current filter; only the form in which the same members are drawn changes.
void DepartmentDetailScreen::setCardsView(bool on) {
    cardsView_ = on;
    redraw();
}

void DepartmentDetailScreen::resizeEvent(QResizeEvent* event) {
    // The base class goes first; the button is then placed from the new width and height, as no
    // layout moves it.
    QWidget::resizeEvent(event);
    placeFab();
}

void DepartmentDetailScreen::placeFab() {
    // There is no button when the user may not create staff.
    if (!fab_) return;
    fab_->adjustSize();
    // Keeps 24 px from the right and bottom edges. On a screen 1280 wide, a button 180 wide goes
    // to x = 1280 - 180 - 24 = 1076. adjustSize has to come first, since the position depends on
    // the final size.
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
}

// Brings the display in line with the current state. While loading it only switches to the
// indicator and leaves the old content unbuilt behind it; apply calls again with loading_ false,
// and both halves are then made anew.
void DepartmentDetailScreen::redraw() {
    page_->setCurrentIndex(loading_ ? 0 : 1);
    placeFab();
    if (loading_) return;
    buildSidebar();
    buildMembers();
}

// Builds the whole side bar content from scratch: description, manager, figures, then the filter
// items. Nothing is updated in place, so a new element only has to be added here.
void DepartmentDetailScreen::buildSidebar() {
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("deptDetailSidebarContent"));
    contenu->setStyleSheet(QStringLiteral("QWidget#deptDetailSidebarContent { background: white; }"));
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    if (department_.description)
        v->addWidget(deptDetailText(QString::fromStdString(*department_.description),
                                    QStringLiteral("color: %1;").arg(personnelCss(palette::texte)), QStringLiteral("deptDetailDescription")));
    if (const auto chef = manager()) {
        auto* rh = new QHBoxLayout;
        rh->addWidget(new PersonnelAvatar(chef, {.size = 18}));
        auto* rv = new QVBoxLayout;
        rv->setSpacing(0);
        rv->addWidget(deptDetailText(QStringLiteral("Responsable"), QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris))));
        rv->addWidget(deptDetailText(QString::fromStdString(chef->fullName()), QStringLiteral("font-weight: 600;"),
                                     QStringLiteral("deptDetailManager")));
        rh->addLayout(rv, 1);
        v->addLayout(rh);
    } else {
        v->addWidget(deptDetailText(QStringLiteral("Pas de responsable"),
                                    QStringLiteral("color: %1; font-style: italic;").arg(personnelCss(palette::gris)),
                                    QStringLiteral("deptDetailManager")));
    }
    // The unfiltered members, so the figures and the count of the first item do not change with
    // the chosen filter.
    const auto tous = members();
    auto* chiffres = new QHBoxLayout;
    auto chiffre = [&](const char* icon, int n, const QString& caption, const QString& name) {
        auto* f = new QHBoxLayout;
        f->addWidget(deptDetailIcon(icon, palette::accent, 18));
        f->addWidget(deptDetailText(QString::number(n), QStringLiteral("font-weight: 700;"), name));
        f->addWidget(deptDetailText(caption, QStringLiteral("color: %1;").arg(personnelCss(palette::gris))));
        chiffres->addLayout(f);
        chiffres->addStretch();
    };
    chiffre("people", static_cast<int>(tous.size()), QStringLiteral("Membres"), QStringLiteral("deptDetailMembres"));
    // Counts each entry of postes_, inactive positions included.
    chiffre("work", static_cast<int>(postes_.size()), QStringLiteral("Postes"), QStringLiteral("deptDetailPostes"));
    v->addLayout(chiffres);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    v->addWidget(trait);

    auto* entete = new QHBoxLayout;
    entete->addWidget(deptDetailText(QStringLiteral("Postes"), QStringLiteral("font-size: 15px; font-weight: 700;")), 1);
    auto* ajouter = new QToolButton;
    ajouter->setObjectName(QStringLiteral("addPoste"));
    ajouter->setToolTip(QStringLiteral("Ajouter un poste"));
    ajouter->setIcon(AppTheme::icon("add", QColor::fromRgba(palette::accent), 20));
    ajouter->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(ajouter, &QToolButton::clicked, this, [this] { showAddPosteDialog(); });
    entete->addWidget(ajouter);
    v->addLayout(entete);

    QPointer<DepartmentDetailScreen> moi(this);
    // Makes an item that sets the given filter when picked. The value is copied into the handler,
    // and the screen is held by QPointer.
    auto item = [&](const QString& name, bool selected, std::optional<std::int64_t> value) {
        return new DeptDetailFilterItem(name, selected, [moi, value] { if (moi) moi->setFilter(value); });
    };
    {
        auto* f = item(QStringLiteral("filterAll"), !filter_, std::nullopt);
        auto* h = new QHBoxLayout(f);
        h->addWidget(deptDetailIcon("people", palette::accent, 18));
        h->addWidget(deptDetailText(QStringLiteral("Tous les membres"), QStringLiteral("border: none;")), 1);
        h->addWidget(deptDetailChip(static_cast<int>(tous.size()), palette::accent, QStringLiteral("filterAllCount")));
        v->addWidget(f);
    }
    for (const auto& p : postes_) v->addWidget(buildPosteItem(p));
    const auto sans = membersWithoutPoste();
    // The item appears only while at least one member lacks a position.
    if (!sans.empty()) {
        auto* f = item(QStringLiteral("filterSansPoste"), filter_ == kSansPoste, kSansPoste);
        auto* h = new QHBoxLayout(f);
        h->addWidget(deptDetailIcon("person_off", palette::gris, 18));
        h->addWidget(deptDetailText(QStringLiteral("Sans poste assigné"), QStringLiteral("color: %1; border: none;").arg(personnelCss(palette::gris))), 1);
        h->addWidget(deptDetailChip(static_cast<int>(sans.size()), palette::gris, QStringLiteral("filterSansPosteCount")));
        v->addWidget(f);
    }
    // Takes up the spare height, so that the items stay packed at the top.
    v->addStretch();
    sidebar_->setWidget(contenu);
}

// Builds the filter item of one position: icon, title, superior, member count and menu. An
// inactive position is drawn in grey with a tag but can still be picked, edited and deleted.
QWidget* DepartmentDetailScreen::buildPosteItem(const Poste& poste) {
    QPointer<DepartmentDetailScreen> moi(this);
    const std::int64_t id = poste.id;
    auto* f = new DeptDetailFilterItem(QStringLiteral("filterPoste_%1").arg(id), filter_ == id, [moi, id] { if (moi) moi->setFilter(id); });
    const bool actif = poste.isActif();
    auto* h = new QHBoxLayout(f);
    h->addWidget(deptDetailIcon("work", actif ? palette::accent : palette::gris, 18), 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    tv->setSpacing(0);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(deptDetailText(QString::fromStdString(poste.titre),
                                    QStringLiteral("color: %1; border: none;").arg(actif ? QStringLiteral("#1F1F1F") : personnelCss(palette::gris)),
                                    QStringLiteral("posteTitre")));
    if (!actif)
        ligne->addWidget(deptDetailText(QStringLiteral("Inactif"),
                                        QStringLiteral("color: %1; border: 1px solid %1; border-radius: 4px; padding: 0 4px; font-size: 10px;")
                                            .arg(personnelCss(palette::gris)),
                                        QStringLiteral("posteInactif")));
    ligne->addStretch();
    tv->addLayout(ligne);
    if (poste.superieurPosteId)
        if (const auto sup = departments_->getPosteById(*poste.superieurPosteId))
            tv->addWidget(deptDetailText(QStringLiteral("> ") + QString::fromStdString(sup->titre),
                                         QStringLiteral("color: %1; font-size: 11px; border: none;").arg(personnelCss(palette::gris)),
                                         QStringLiteral("posteSuperieur")));
    h->addLayout(tv, 1);
    int n = 0;
    // The same comparison as in filteredMembers, so the chip shows the number of members that
    // picking this item will list.
    for (const auto& p : members())
        if (p.posteId == id) ++n;
    h->addWidget(deptDetailChip(n, actif ? palette::accent : palette::gris, QStringLiteral("posteCount")), 0, Qt::AlignVCenter);
    // The button takes its own mouse press, so opening the menu does not also pick the filter,
    // whereas a press on the plain labels goes on to the item.
    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("posteMenu"));
    menu->setIcon(AppTheme::icon("more_vert", QColor::fromRgba(palette::gris), 18));
    menu->setPopupMode(QToolButton::InstantPopup);
    menu->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    // setMenu does not take ownership; the button as parent is what deletes the menu with the
    // item.
    auto* m = new QMenu(menu);
    m->addAction(AppTheme::icon("edit", QColor::fromRgba(palette::accent), 18), QStringLiteral("Modifier"), this,
                 [moi, poste] { if (moi) moi->showEditPosteDialog(poste); });
    m->addAction(AppTheme::icon("delete", QColor::fromRgba(palette::rouge), 18), QStringLiteral("Supprimer"), this,
                 [moi, poste] { if (moi) moi->deletePoste(poste); });
    menu->setMenu(m);
    h->addWidget(menu);
    return f;
}

// Fills the right-hand side: the heading, the state of the view buttons, and one of three
// contents, which are the empty notice, the list or the grid.
void DepartmentDetailScreen::buildMembers() {
    const auto shown = filteredMembers();
    filterLabel_->setText(filterLabel());
    filteredCount_->setText(QString::number(shown.size()));
    auto look = [](QToolButton* b, bool on) {
        // The buttons are checkable and toggle themselves on a click. Setting the state here keeps
        // the active one checked when it is clicked again. setChecked does not emit clicked, so
        // this does not call setCardsView again.
        b->setChecked(on);
        b->setIcon(AppTheme::icon(b->property("iconName").toString().toStdString(),
                                  QColor::fromRgba(on ? palette::accent : palette::gris), 20));
        b->setStyleSheet(on ? QStringLiteral("QToolButton { border: none; border-radius: 6px; background: %1; }")
                                  .arg(deptDetailTint(palette::accent, 0.12f))
                            : QStringLiteral("QToolButton { border: none; }"));
    };
    look(listButton_, !cardsView_);
    look(cardsButton_, cardsView_);

    auto* contenu = new QWidget;
    if (shown.empty()) {
        auto* v = new QVBoxLayout(contenu);
        v->addStretch();
        auto* i = deptDetailIcon("people", 0xFFC8C8C8, 72);
        v->addWidget(i, 0, Qt::AlignHCenter);
        v->addWidget(deptDetailText(QStringLiteral("Aucun membre"), QStringLiteral("font-size: 16px; color: %1;").arg(personnelCss(palette::gris)),
                                    QStringLiteral("membersEmpty")),
                     0, Qt::AlignHCenter);
        v->addStretch();
    } else if (!cardsView_) {
        auto* v = new QVBoxLayout(contenu);
        // The 80 px at the bottom let the last card scroll clear of the floating add button. The
        // grid below has the same margin.
        v->setContentsMargins(0, 0, 0, 80);
        v->setSpacing(8);
        for (const auto& p : shown) v->addWidget(buildMemberCard(p));
        v->addStretch();
    } else {
        auto* g = new QGridLayout(contenu);
        g->setContentsMargins(0, 0, 0, 80);
        g->setSpacing(10);
        // Fills row by row: with 7 columns, index 9 goes to row 9 / 7 = 1 and column 9 % 7 = 2.
        for (std::size_t i = 0; i < shown.size(); ++i)
            g->addWidget(buildCompactCard(shown[i]), static_cast<int>(i) / kDeptDetailGridColumns,
                         static_cast<int>(i) % kDeptDetailGridColumns);
        // Equal stretch on all 7 columns keeps the cards the same width even when fewer than 7
        // members leave columns empty.
        for (int c = 0; c < kDeptDetailGridColumns; ++c) g->setColumnStretch(c, 1);
        // Gives the spare height to the first row after the cards, so that the rows are not pulled
        // apart. The row is the count divided by 7, rounded up: 8 members use rows 0 and 1, and (8
        // + 6) / 7 = 2 is the empty one.
        g->setRowStretch(static_cast<int>((shown.size() + kDeptDetailGridColumns - 1) / kDeptDetailGridColumns), 1);
    }
    // The scroll area takes ownership of the new content and deletes the previous one, so no
    // pointer to a card may be kept across a redraw.
    membersArea_->setWidget(contenu);
}

// The wide card of the list view. Position, email and telephone each appear only when present, so
// cards can differ in height.
QWidget* DepartmentDetailScreen::buildMemberCard(const Personnel& p) {
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new PersonnelAvatar(p, {.size = 22}));
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    v->addWidget(deptDetailText(QString::fromStdString(p.fullName()), QStringLiteral("font-weight: 700;"), QStringLiteral("memberName")));
    const QString gris = QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris));
    auto* ligne = new QHBoxLayout;
    if (p.posteId)
        if (const auto poste = departments_->getPosteById(*p.posteId)) {
            ligne->addWidget(deptDetailIcon("work", palette::gris, 14));
            ligne->addWidget(deptDetailText(QString::fromStdString(poste->titre), gris, QStringLiteral("memberPoste")));
        }
    if (!p.email.empty()) {
        ligne->addWidget(deptDetailIcon("email", palette::gris, 14));
        ligne->addWidget(deptDetailText(QString::fromStdString(p.email), gris, QStringLiteral("memberEmail")));
    }
    ligne->addStretch();
    v->addLayout(ligne);
    if (!p.telephone.empty()) {
        auto* tl = new QHBoxLayout;
        tl->addWidget(deptDetailIcon("phone", palette::gris, 14));
        tl->addWidget(deptDetailText(QString::fromStdString(p.telephone), gris, QStringLiteral("memberPhone")));
        tl->addStretch();
        v->addLayout(tl);
    }
    h->addLayout(v, 1);
    h->addWidget(deptDetailStatusPill(p.statut), 0, Qt::AlignVCenter);
    QPointer<DepartmentDetailScreen> moi(this);
    // The tap handler keeps a copy of the member, since it runs long after the reference passed in
    // has ended.
    auto* card = new LumoCard(inner, {.padding = QMargins(12, 10, 12, 10), .onTap = [moi, p] { if (moi) moi->viewPersonnel(p); }});
    card->setObjectName(QStringLiteral("memberCard_%1").arg(p.id));
    return card;
}

// The narrow card of the grid view: no contact details, but the years of service, which the list
// view does not show.
QWidget* DepartmentDetailScreen::buildCompactCard(const Personnel& p) {
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new PersonnelAvatar(p, {.size = 24}), 0, Qt::AlignHCenter);
    auto* nom = deptDetailText(QString::fromStdString(p.fullName()), QStringLiteral("font-weight: 700;"), QStringLiteral("memberName"));
    nom->setAlignment(Qt::AlignCenter);
    nom->setWordWrap(true);
    // Leaves room for two lines of the name and 2 px more: a line spacing of 17 gives 36 px. A
    // longer name is cut off, so it cannot stretch its whole row.
    nom->setMaximumHeight(nom->fontMetrics().lineSpacing() * 2 + 2);
    v->addWidget(nom);
    const QString gris = QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris));
    if (p.posteId)
        if (const auto poste = departments_->getPosteById(*p.posteId)) {
            auto* l = deptDetailText(QString::fromStdString(poste->titre), gris, QStringLiteral("memberPoste"));
            l->setAlignment(Qt::AlignCenter);
            v->addWidget(l);
        }
    if (const auto ans = p.ancienneteAnnees()) {
        // Less than one full year reads "Nouveau", 1 gives "1 an", and from 2 on the plural is
        // used, as in "2 ans". With no value, the line is left out.
        const QString texte = *ans < 1 ? QStringLiteral("Nouveau")
                                       : QString::number(*ans) + QStringLiteral(" an") + (*ans >= 2 ? QStringLiteral("s") : QString());
        auto* l = deptDetailText(texte, gris, QStringLiteral("memberAnciennete"));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    // Pushes the status pill to the bottom edge, so the pills line up across a row whatever lines
    // stand above them.
    v->addStretch();
    v->addWidget(deptDetailStatusPill(p.statut));
    QPointer<DepartmentDetailScreen> moi(this);
    auto* card = new LumoCard(inner, {.padding = QMargins(8, 10, 8, 10), .onTap = [moi, p] { if (moi) moi->viewPersonnel(p); }});
    card->setObjectName(QStringLiteral("compactCard_%1").arg(p.id));
    card->setMinimumHeight(180);
    return card;
}

// open() returns at once, so whatever the save handler needs must outlive this method; hence the
// shared pointers in its capture. The caller gets the dialog while it is still open, and it
// deletes itself on closing.
PosteDialog* DepartmentDetailScreen::showAddPosteDialog() {
    QPointer<DepartmentDetailScreen> moi(this);
    std::shared_ptr<DepartmentService> depts = departments_;  // the dialog may store after the page closed
    auto creation = std::make_shared<CreationEnAttente>();  // one identifier and key for the dialog's presses
    auto* dialog = new PosteDialog(
        std::nullopt, department_.id, postes_, [depts, creation](const Poste& p) { depts->addPoste(p, *creation); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reloads after acceptance only; a cancelled dialog has changed nothing.
    connect(dialog, &QDialog::accepted, this, [moi] { if (moi) moi->loadData(); });
    dialog->open();
    return dialog;
}

// Works like showAddPosteDialog, but opens with the existing position filled in and stores through
// modifierPoste.
PosteDialog* DepartmentDetailScreen::showEditPosteDialog(const Poste& poste) {
    QPointer<DepartmentDetailScreen> moi(this);
    std::shared_ptr<DepartmentService> depts = departments_;  // the dialog may store after the page closed
    auto action = std::make_shared<LanActionEnAttente>();  // one key for the dialog's saves
    auto* dialog = new PosteDialog(
        poste, department_.id, postes_,
        [depts, action, poste](const Poste& p) {
            // The write gets both the position as it was when the dialog opened and the edited
            // one. The operation is named after the position's id, for example "poste/12" for id
            // 12, and the shared action object is the same for each save from this dialog.
            action->executer({"poste/" + std::to_string(poste.id)}, [&] { depts->modifierPoste(poste, p); });
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [moi] { if (moi) moi->loadData(); });
    dialog->open();
    return dialog;
}

// Opens the confirmation and returns its widget; the deletion itself starts in onYes. The handler
// takes just the id, not the whole position.
QWidget* DepartmentDetailScreen::deletePoste(const Poste& poste) {
    QPointer<DepartmentDetailScreen> moi(this);
    return personnelConfirm(
        this, {.objectName = QStringLiteral("posteDeleteConfirm"),
               .title = QStringLiteral("Supprimer le poste"),
               .text = QStringLiteral("Voulez-vous supprimer le poste \"") + QString::fromStdString(poste.titre) + QStringLiteral("\" ?"),
               .cancelLabel = QStringLiteral("Annuler"),
               .okLabel = QStringLiteral("Supprimer"),
               .onYes = [moi, id = poste.id] {
                   if (!moi) return;
                   // Once the position is gone no side bar item stands for this filter, so the
                   // view goes back to all members. This happens before the write and is not
                   // undone if the write fails.
                   if (moi->filter_ == id) moi->filter_.reset();
                   personnelRunWrite(
                       moi, [depts = moi->departments_, id] { depts->deletePoste(id); },
                       [moi] {
                           if (moi) moi->loadData();
                       },
                       [moi](const QString& e) {
                           if (!moi) return;
                           // Nothing is reloaded after a failure, but the filter may have been
                           // cleared above, and the display has to follow it.
                           moi->redraw();
                           showError(moi, e);
                       });
               }});
}

// Gives the add dialog its starting values: this department, and the position currently used as
// filter. With the filter on position 5 titled "Caissier", the form starts with that title and
// posteId 5. With no filter, or with kSansPoste, the title is empty and no id is set.
Personnel DepartmentDetailScreen::preparedMember() const {
    std::optional<Poste> preset;
    if (filter_ && *filter_ != kSansPoste) preset = departments_->getPosteById(*filter_);
    Personnel p;
    p.id = 0;
    p.sexe = "Homme";
    p.nombreEnfants = 0;
    p.nombreEnfantsACharge = 0;
    // An unknown preset position gives an empty title and no position id.
    p.poste = preset ? preset->titre : std::string();
    p.posteId = preset ? std::optional<std::int64_t>(preset->id) : std::nullopt;
    p.departementId = department_.id;
    p.typeContrat = "CDI";
    p.offrePrestations = false;
    p.dureeHebdomadaire = 35;
    p.tempsPartiel = false;
    p.salaireBase = 0.0;
    p.soldeConges = 25;
    p.soldeRTT = 0;
    p.soldeRecuperations = 0;
    p.statut = "Actif";
    return p;
}

// Opens the form for a new member, filled by preparedMember. The creation object lives in the save
// handler's capture, so repeated attempts from one dialog share it, while a newly opened dialog
// gets its own.
QWidget* DepartmentDetailScreen::showAddPersonnelDialog() {
    std::shared_ptr<PersonnelService> staff = personnel_;  // the dialog may store after the page closed
    QPointer<DepartmentDetailScreen> moi(this);
    auto* dialog = new AddEditPersonnelDialog(
        preparedMember(),
        [staff, creation = std::make_shared<CreationEnAttente>()](const Personnel& p,
                                                                   const PersonnelPrepare& prepare) -> std::optional<Personnel> {
            return staff->addPersonnel(p, *creation, prepare);
        },
        {.database = &services_.db(), .users = &services_.userService()}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The write runs on the dialog's worker; the page reads the staff again once it is done.
    connect(dialog, &QDialog::finished, this, [moi] {
        if (moi) moi->loadData();
    });
    dialog->open();
    return dialog;
}

// Opens the member's own page on top of this one, in the same stack if there is one.
QWidget* DepartmentDetailScreen::viewPersonnel(const Personnel& p) {
    auto* detail = new PersonnelDetailScreen(p, services_);
    QPointer<DepartmentDetailScreen> moi(this);
    // Fires when the detail page is deleted, however it was left, so changes made there show up
    // here. With this screen as context, the connection ends if the screen goes first.
    connect(detail, &QObject::destroyed, this, [moi] { if (moi) moi->loadData(); });
    deptDetailPush(this, detail);
    return detail;
}

// Packs the creation and display of this page into a callable that needs only the calling widget
// and a department. The services are captured by value, and each call makes a new page. The
// returned pointer is for access: the stack or the window's close handling looks after the page.
DepartementsScreen::DetailOpener departmentDetailOpener(PersonnelScreenServices services) {
    return [services](QWidget* from, const Department& d) -> QWidget* {
        auto* page = new DepartmentDetailScreen(d, services);
        deptDetailPush(from, page);
        return page;
    };
}

}  // namespace tavrin::personnel
