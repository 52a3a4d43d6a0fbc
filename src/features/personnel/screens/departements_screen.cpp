/*
 * Builds the department page: three counters above two tabs, one listing the departments as cards
 * and one drawing them as a tree by parent. A load fills the two shared services, then hands the
 * staff to staff_, clears loading_ and calls redraw, which rebuilds both tabs from departments_
 * and staff_. Taps and buttons on the cards open the detail page, the edit dialog or the deletion
 * question. An accepted dialog, a destroyed detail page and a completed deletion all come back to
 * loadData, so no card is ever patched in place.
 */
#include "features/personnel/screens/departements_screen.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/repository/lan_operation_key.h"
#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/widgets/department_dialog.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_confirm_dialog.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::personnel {

namespace {

// Fixes the width of a chart card and also the length at which its description wraps, so both
// change together.
constexpr int kDeptsCardWidth = 280;
constexpr int kDeptsChildGap = 48;

// The given opacity replaces whatever alpha the stored colour has; red, green and blue stay. With
// 0.1 it gives the pale backgrounds, with 0.3 the connector strokes.
QColor deptsTint(std::uint32_t c, float alpha) {
    QColor q = QColor::fromRgba(c);
    q.setAlphaF(alpha);
    return q;
}

// Returns the number label rather than the frame, so that redraw can change the figure later. The
// frame goes into the row with stretch 1, which gives the three boxes equal shares of the width.
QLabel* deptsStat(QHBoxLayout* row, const char* icon, QRgb colour, const QString& caption, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("deptsStat"));
    // A QLabel is itself a QFrame, so a rule without the object name would also draw this border
    // around each label in the box.
    f->setStyleSheet(QStringLiteral("QFrame#deptsStat { background: white; border-radius: 10px; border: 1px solid #E5E5E5; }"));
    auto* v = new QVBoxLayout(f);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(personnelCss(colour)));
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto* n = new QLabel(QStringLiteral("0"));
    n->setObjectName(name);
    n->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700; border: none;").arg(personnelCss(colour)));
    v->addWidget(n, 0, Qt::AlignHCenter);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(personnelCss(palette::gris)));
    v->addWidget(l, 0, Qt::AlignHCenter);
    row->addWidget(f, 1);
    return n;
}

// The stretches above and below keep the icon and text in the middle of the tab. The widget has no
// parent yet; the scroll area that receives it becomes its owner.
QWidget* deptsEmpty(const char* icon, const QString& text, const char* name) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(72));
    i->setStyleSheet(QStringLiteral("color: #C8C8C8;"));
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto* t = new QLabel(text);
    t->setObjectName(name);
    t->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(personnelCss(palette::gris)));
    v->addWidget(t, 0, Qt::AlignHCenter);
    v->addStretch();
    return w;
}

// The stroke from a card down to its children: in the department's colour
// at 30 %, a dot in the full colour in the middle of the bar.
class DeptsConnector : public QWidget {
public:
    // The height matches the coordinates in paintEvent, which run from 0 to 40; changing one means
    // changing the other.
    explicit DeptsConnector(std::uint32_t colour) : colour_(colour) { setFixedHeight(40); }

protected:
    // The bar reaches 60 to each side of the centre, however many children there are, and is
    // clipped to the widget. At width 280 the centre is 140 and the bar runs from 80 to 200; at
    // width 100 it runs from 0 to 100. The vertical strokes stop at 16 and resume at 24, and the
    // dot of radius 4 around 20 fills that gap.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int cx = width() / 2;
        p.setPen(QPen(deptsTint(colour_, 0.3f), 2));
        p.drawLine(cx, 0, cx, 16);
        p.drawLine(std::max(0, cx - 60), 20, std::min(width(), cx + 60), 20);
        p.drawLine(cx, 24, cx, 40);
        // Without this the dot would get an outline in the pale stroke colour.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour_));
        p.drawEllipse(QPoint(cx, 20), 4, 4);
    }

private:
    std::uint32_t colour_;
};

}  // namespace

// The staff service starts with an empty list, and nothing is read from the database for display
// until the loadData call at the end. The widgets are all created before that call, because redraw
// writes to the labels and scroll areas without checking them for null.
DepartementsScreen::DepartementsScreen(PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      departments_(std::make_unique<DepartmentService>(services_.db())),
      personnel_(std::make_unique<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    // Filled in by personnelAppBar with the page's outer layout; the stacked widget is added to it
    // at the end, below the bar.
    QVBoxLayout* racine = nullptr;
    QHBoxLayout* bh = personnelAppBar(this, "departementsScreen", "deptsAppBar", QString(), QMargins(16, 10, 16, 10), &racine);
    auto* titre = new QLabel(QStringLiteral("Départements & Compétences"));
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bh->addWidget(titre, 1);

    page_ = new QStackedWidget;
    // The waiting page must go in first and the content second: redraw selects them by index, 0
    // while loading and 1 afterwards.
    page_->addWidget(personnelLoadingPage(QStringLiteral("deptsLoading")));
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 12, 16, 0);
    auto* stats = new QHBoxLayout;
    total_ = deptsStat(stats, "business", palette::accent, QStringLiteral("Départements"), "statDepartements");
    actifs_ = deptsStat(stats, "check_circle", palette::actif, QStringLiteral("Actifs"), "statActifs");
    employes_ = deptsStat(stats, "people", palette::orange, QStringLiteral("Employés"), "statEmployes");
    v->addLayout(stats);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("deptsTabs"));
    auto* onglet = new QWidget;
    auto* ov = new QVBoxLayout(onglet);
    ov->setContentsMargins(0, 8, 0, 0);
    auto* ob = new QHBoxLayout;
    ob->addStretch();
    auto* nouveau = new QPushButton(AppTheme::icon("add", Qt::white, 18), QStringLiteral("Nouveau département"));
    nouveau->setObjectName(QStringLiteral("newDepartment"));
    nouveau->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                               .arg(personnelCss(palette::accent)));
    connect(nouveau, &QPushButton::clicked, this, [this] { showCreateDialog(); });
    ob->addWidget(nouveau);
    ov->addLayout(ob);
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("deptsList"));
    // Lets the content follow the width of the tab, so that the cards stretch with the window.
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    ov->addWidget(list_, 1);
    tabs_->addTab(onglet, AppTheme::icon("business", QColor::fromRgba(palette::accent), 18), QStringLiteral("Départements"));
    chart_ = new QScrollArea;
    chart_->setObjectName(QStringLiteral("deptsChart"));
    chart_->setWidgetResizable(true);
    chart_->setFrameShape(QFrame::NoFrame);
    chart_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chart_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabs_->addTab(chart_, AppTheme::icon("account_tree", QColor::fromRgba(palette::accent), 18), QStringLiteral("Organigramme"));
    v->addWidget(tabs_, 1);
    page_->addWidget(contenu);
    racine->addWidget(page_, 1);

    // A refresh signalled from elsewhere reloads silently: the current cards stay on view until
    // the new data is there, instead of flashing the waiting page.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    // loading_ is still true here, so this only selects the waiting page and returns before the
    // tabs are built.
    redraw();
    loadData(false);
}

// Defined here because the header only forward-declares LatestLoad, and destroying the unique_ptr
// to it needs the complete type.
DepartementsScreen::~DepartementsScreen() = default;

// A normal load switches to the waiting page at once; a silent one leaves loading_ and the screen
// alone until the result arrives. In both cases the tabs are rebuilt only when the load ends, by
// success or by failure.
void DepartementsScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    // Shared with the load: it may end after the screen closed.
    auto depts = departments_;
    auto staff = personnel_;
    // The callbacks below hold this guarded pointer instead of the bare this, so a load that ends
    // after the screen is destroyed finds null and drops its result.
    QPointer<DepartementsScreen> moi(this);
    // The first function does the reading and touches only the services. What it returns is a
    // second function that carries the result to the widgets. The last argument handles a failure
    // and gets its message.
    load_->start(
        [depts, staff, moi]() -> std::function<void()> {
            // If reading the staff throws, loadAll is not reached and the departments keep what
            // they held before.
            staff->loadPersonnel();
            depts->loadAll();
            // The staff list is copied at the end of the read, so the screen gets that state even
            // if the service changes later. The lambda is mutable because a const capture would
            // turn the move below into a second copy.
            return [moi, people = staff->personnel()]() mutable {
                if (!moi) return;
                moi->staff_ = std::move(people);
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& message) {
            // A refused seeding: what the lists hold shows, with the reason.
            if (!moi) return;
            moi->staff_ = moi->personnel_->personnel();
            // Must be cleared on failure too, before redraw: otherwise redraw would stop at the
            // waiting page and the user could not reach the lists.
            moi->loading_ = false;
            moi->redraw();
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + message, MessageKind::failure);
        });
}

// Scans the whole staff and applies no filter on status, so inactive members count as well. Both
// callers use only the size of the result.
std::vector<Personnel> DepartementsScreen::employees(const Department& d) const {
    std::vector<Personnel> out;
    for (const auto& p : staff_)
        if (p.departementId == d.id) out.push_back(p);
    return out;
}

// Gives nothing in two cases: the department names no manager, or the named id is not in staff_.
// The cards show both the same way. The manager may be inactive or belong to another department,
// since only the id is compared.
std::optional<Personnel> DepartementsScreen::responsable(const Department& d) const {
    if (!d.responsableId) return std::nullopt;
    for (const auto& p : staff_)
        if (p.id == *d.responsableId) return p;
    return std::nullopt;
}

// The one place where loaded data reaches the widgets. While loading_ is set it only shows the
// waiting page and leaves the old tabs as they are.
void DepartementsScreen::redraw() {
    page_->setCurrentIndex(loading_ ? 0 : 1);
    if (loading_) return;
    total_->setText(QString::number(departments_->totalDepartments()));
    actifs_->setText(QString::number(departments_->activeDepartments()));
    // Counts the whole staff, including members without a department, so it can exceed the sum of
    // the counts on the cards.
    employes_->setText(QString::number(staff_.size()));
    buildList();
    buildChart();
}

void DepartementsScreen::buildList() {
    const auto all = departments_->departments();
    if (all.empty()) {
        // QScrollArea deletes its former widget when a new one is set. Each redraw therefore
        // destroys the old cards, and a pointer to a row must not be kept across a load.
        list_->setWidget(deptsEmpty("business", QStringLiteral("Aucun département"), "deptsEmpty"));
        return;
    }
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(10);
    QPointer<DepartementsScreen> moi(this);
    for (const auto& d : all) {
        auto* inner = new QWidget;
        // The id in the name makes each row findable on its own; the labels inside share the same
        // names from row to row.
        inner->setObjectName(QStringLiteral("deptRow_%1").arg(d.id));
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        auto* tuile = new QLabel(AppTheme::iconText("business"));
        tuile->setFont(AppTheme::iconFont(24));
        tuile->setFixedSize(48, 48);
        tuile->setAlignment(Qt::AlignCenter);
        // HexArgb is needed for the background: the default form of name() drops the alpha, and
        // the pale tint would come out as the full colour, hiding the icon drawn in that same
        // colour.
        tuile->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                                 .arg(deptsTint(d.couleur, 0.1f).name(QColor::HexArgb), QColor::fromRgba(d.couleur).name()));
        h->addWidget(tuile);
        auto* texte = new QVBoxLayout;
        auto* ligne = new QHBoxLayout;
        auto* nom = new QLabel(QString::fromStdString(d.nom));
        nom->setObjectName(QStringLiteral("deptNom"));
        nom->setStyleSheet(QStringLiteral("font-weight: 700;"));
        ligne->addWidget(nom);
        if (!d.isActif()) ligne->addWidget(new LumoBadge(QStringLiteral("Inactif"), {.color = QColor::fromRgba(palette::gris)}));
        ligne->addStretch();
        texte->addLayout(ligne);
        // Only an absent description is skipped here; one that is present but empty still gets its
        // label. buildChartCard skips both.
        if (d.description) {
            auto* desc = new QLabel(QString::fromStdString(*d.description));
            desc->setObjectName(QStringLiteral("deptDescription"));
            desc->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
            texte->addWidget(desc);
        }
        const auto chef = responsable(d);
        auto* resp = new QLabel(AppTheme::iconText("person") + QStringLiteral(" ") +
                                (chef ? QString::fromStdString(chef->fullName()) : QStringLiteral("Pas de responsable")));
        resp->setObjectName(QStringLiteral("deptResponsable"));
        texte->addWidget(resp);
        h->addLayout(texte, 1);
        auto* droite = new QVBoxLayout;
        auto* puce = new QLabel(QString::number(employees(d).size()) + QStringLiteral(" employé(s)"));
        puce->setObjectName(QStringLiteral("deptEmployes"));
        puce->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px;")
                                .arg(deptsTint(d.couleur, 0.1f).name(QColor::HexArgb), QColor::fromRgba(d.couleur).name()));
        droite->addWidget(puce, 0, Qt::AlignRight);
        auto* boutons = new QHBoxLayout;
        auto* modifier = new QToolButton;
        modifier->setObjectName(QStringLiteral("deptEdit"));
        modifier->setToolTip(QStringLiteral("Modifier"));
        modifier->setIcon(AppTheme::icon("edit", QColor::fromRgba(palette::accent), 18));
        // The lambda holds its own copy of the department, because the loop variable is gone by
        // the time of the click. The dialog thus starts from the record as it was when the list
        // was drawn.
        connect(modifier, &QToolButton::clicked, this, [moi, d] { if (moi) moi->showEditDialog(d); });
        auto* supprimer = new QToolButton;
        supprimer->setObjectName(QStringLiteral("deptDelete"));
        supprimer->setToolTip(QStringLiteral("Supprimer"));
        supprimer->setIcon(AppTheme::icon("delete", QColor::fromRgba(palette::rouge), 18));
        connect(supprimer, &QToolButton::clicked, this, [moi, d] { if (moi) moi->deleteDepartment(d); });
        boutons->addWidget(modifier);
        boutons->addWidget(supprimer);
        droite->addLayout(boutons);
        h->addLayout(droite);
        // The card wraps the whole row, and a tap on it opens the detail page, whereas the two
        // buttons inside have their own actions.
        v->addWidget(new LumoCard(inner, {.onTap = [moi, d] { if (moi) moi->openDetail(d); }}));
    }
    // Takes up the spare height, so that a short list stays at the top instead of being spread
    // over the tab.
    v->addStretch();
    list_->setWidget(contenu);
}

// Draws the roots one below the other, each with its whole subtree. The wording for no departments
// at all differs from the one for departments without any root.
void DepartementsScreen::buildChart() {
    if (departments_->departments().empty()) {
        chart_->setWidget(deptsEmpty("account_tree", QStringLiteral("Aucun département pour l'organigramme"), "chartEmpty"));
        return;
    }
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("chartContent"));
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(24);
    auto* banniere = new QLabel(AppTheme::iconText("corporate_fare") + QStringLiteral("  ORGANIGRAMME"));
    banniere->setObjectName(QStringLiteral("chartBanner"));
    banniere->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: 700; padding: 10px 16px; border-radius: 8px;")
                                .arg(personnelCss(palette::accent)));
    v->addWidget(banniere, 0, Qt::AlignHCenter);
    const auto tree = departments_->buildDepartmentTree();
    // The tree can be empty although departments exist: when 1 has 2 as parent and 2 has 1,
    // neither is a root. The list tab still shows both.
    if (tree.empty()) {
        auto* t = new QLabel(QStringLiteral("Aucun département racine"));
        t->setObjectName(QStringLiteral("chartNoRoot"));
        t->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
        v->addWidget(t, 0, Qt::AlignHCenter);
    }
    for (const auto& node : tree) v->addWidget(buildNode(node), 0, Qt::AlignHCenter);
    v->addStretch();
    chart_->setWidget(contenu);
}

// Calls itself for each child, so a node widget contains its card and all the nodes below it. A
// leaf has no connector and ends the recursion.
QWidget* DepartementsScreen::buildNode(const DepartmentNode& node) {
    auto* w = new QWidget;
    // All nodes share this name, so counting the widgets that bear it gives the number of
    // departments in the chart.
    w->setObjectName(QStringLiteral("chartNode"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildChartCard(node.department), 0, Qt::AlignHCenter);
    if (!node.children.empty()) {
        // Added without an alignment, so it spans the full width of the node and its centre falls
        // under the centred card. Centred like the card, it would shrink to its own size hint.
        v->addWidget(new DeptsConnector(node.department.couleur));
        auto* h = new QHBoxLayout;
        h->setSpacing(kDeptsChildGap);
        // Top alignment keeps the cards of one level at the same height when one subtree is deeper
        // than its neighbour.
        for (const auto& child : node.children) h->addWidget(buildNode(child), 0, Qt::AlignTop);
        v->addLayout(h);
    }
    return w;
}

// Stacks a coloured head, the manager and the member count. The manager and the count come from
// staff_, so the card is only as recent as the last load.
QWidget* DepartementsScreen::buildChartCard(const Department& d) {
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("chartCard_%1").arg(d.id));
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* tete = new QFrame;
    tete->setObjectName(QStringLiteral("chartHead"));
    const QColor c = QColor::fromRgba(d.couleur);
    // The gradient goes from the department's colour to a darker one, its brightness divided by
    // 1.3. The second rule turns the labels in the head white; the labels further down lie outside
    // this frame and keep their own colours.
    tete->setStyleSheet(QStringLiteral("QFrame#chartHead { border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 %1, stop:1 %2); } QLabel { color: white; background: transparent; }")
                            .arg(c.name(), c.darker(130).name()));
    auto* tv = new QVBoxLayout(tete);
    auto* nom = new QLabel(AppTheme::iconText("business") + QStringLiteral(" ") + QString::fromStdString(d.nom));
    nom->setObjectName(QStringLiteral("chartNom"));
    nom->setStyleSheet(QStringLiteral("font-weight: 700;"));
    tv->addWidget(nom);
    if (d.description && !d.description->empty()) {
        auto* desc = new QLabel;
        desc->setObjectName(QStringLiteral("chartDescription"));
        const QFontMetrics fm(desc->font());
        // Two lines at most: the second is cut with an ellipsis.
        const QString full = QString::fromStdString(*d.description);
        // 280 less 40 leaves 240 pixels for a line of the description.
        const int line = kDeptsCardWidth - 40;
        QString first = full, rest;
        // Measures ever longer prefixes until one is too wide. If the prefix of 31 characters is
        // the first beyond 240 pixels, the first line takes 30 and the rest starts at index 30,
        // even in the middle of a word. If none is too wide, rest stays empty and there is a
        // single line.
        for (int i = 1; i <= full.size(); ++i)
            if (fm.horizontalAdvance(full.left(i)) > line) {
                first = full.left(i - 1);
                rest = full.mid(i - 1);
                break;
            }
        desc->setText(rest.isEmpty() ? first : first + QStringLiteral("\n") + fm.elidedText(rest, Qt::ElideRight, line));
        tv->addWidget(desc);
    }
    v->addWidget(tete);
    const auto chef = responsable(d);
    auto* rh = new QHBoxLayout;
    // Receives the optional itself, so the avatar is also created when the department has no
    // manager.
    auto* avatar = new PersonnelAvatar(chef, {.size = 20, .backgroundColor = deptsTint(d.couleur, 0.1f), .textColor = c});
    avatar->setFixedSize(40, 40);
    rh->addWidget(avatar);
    auto* rv = new QVBoxLayout;
    auto* lib = new QLabel(QStringLiteral("Responsable"));
    lib->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris)));
    rv->addWidget(lib);
    auto* qui = new QLabel(chef ? QString::fromStdString(chef->fullName()) : QStringLiteral("Non assigné"));
    qui->setObjectName(QStringLiteral("chartResponsable"));
    qui->setStyleSheet(chef ? QStringLiteral("color: #222222; font-weight: 600;") : QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
    rv->addWidget(qui);
    // The job title exists only with a manager; without one the block ends at "Non assigné".
    if (chef) {
        auto* poste = new QLabel(QString::fromStdString(chef->poste));
        poste->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris)));
        rv->addWidget(poste);
    }
    rh->addLayout(rv, 1);
    v->addLayout(rh);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    v->addWidget(trait);
    const auto n = employees(d).size();
    auto* mh = new QHBoxLayout;
    mh->addStretch();
    auto* mi = new QLabel(AppTheme::iconText("people"));
    mi->setFont(AppTheme::iconFont(16));
    mi->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    mh->addWidget(mi);
    // French uses the singular for zero as well: "0 Membre", "1 Membre", "2 Membres".
    auto* membres = new QLabel(QString::number(n) + QStringLiteral(" ") + (n <= 1 ? QStringLiteral("Membre") : QStringLiteral("Membres")));
    membres->setObjectName(QStringLiteral("chartMembres"));
    mh->addWidget(membres);
    mh->addStretch();
    v->addLayout(mh);
    QPointer<DepartementsScreen> moi(this);
    auto* card = new LumoCard(inner, {.onTap = [moi, d] { if (moi) moi->openDetail(d); }});
    // The description was cut for this width, and equal widths keep the cards of different
    // departments in line.
    card->setFixedWidth(kDeptsCardWidth);
    return card;
}

// Returns null when no opener is set or when the opener gives no page; a tap then has no effect on
// this screen.
QWidget* DepartementsScreen::openDetail(const Department& d) {
    if (!detail_) return nullptr;
    QWidget* page = detail_(this, d);
    if (!page) return nullptr;
    QPointer<DepartementsScreen> moi(this);
    // The reload waits for the page to be destroyed, so a page that is merely hidden does not
    // trigger it. With this as the context object, Qt drops the connection once the screen is
    // gone.
    connect(page, &QObject::destroyed, this, [moi] { if (moi) moi->loadData(false); });
    return page;
}

// The dialog gets the departments and staff as they are now; a later load does not change the
// choices it was given.
DepartmentDialog* DepartementsScreen::showCreateDialog() {
    QPointer<DepartementsScreen> moi(this);
    // The save function holds the department service itself and not the screen, so it does not
    // depend on the screen's members.
    auto* dialog = new DepartmentDialog(std::nullopt, departments_->departments(), staff_,
                                        // One identifier and key for the dialog's presses, until one goes through.
                                        [depts = departments_, creation = std::make_shared<CreationEnAttente>()](
                                            const Department& d) { depts->addDepartment(d, *creation); },
                                        this);
    // The dialog deletes itself on closing, so the returned pointer is valid only until then; a
    // caller that needs it longer should hold a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [moi] { if (moi) moi->loadData(false); });
    // open() returns at once, with the dialog still on view. The result arrives later through
    // accepted, and a cancelled dialog causes no reload.
    dialog->open();
    return dialog;
}

// Passing the record puts the dialog in change mode. The save gives the service both the record as
// it was at opening and the changed one.
DepartmentDialog* DepartementsScreen::showEditDialog(const Department& d) {
    QPointer<DepartementsScreen> moi(this);
    // The save is run under a name built from the id, such as "department/2" for department 2. The
    // inner lambda refers to the changed record by reference, so it has to run before the save
    // function returns.
    auto* dialog = new DepartmentDialog(d, departments_->departments(), staff_,
                                        [depts = departments_, action = std::make_shared<LanActionEnAttente>(), d](const Department& changed) {
                                            // One key for the dialog's saves, until one goes through.
                                            action->executer({"department/" + std::to_string(d.id)},
                                                             [&] { depts->modifierDepartment(d, changed); });
                                        },
                                        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [moi] { if (moi) moi->loadData(false); });
    dialog->open();
    return dialog;
}

// Only asks the question and returns its widget; nothing is written until the user answers yes.
QWidget* DepartementsScreen::deleteDepartment(const Department& d) {
    QPointer<DepartementsScreen> moi(this);
    return personnelConfirm(
        this, {.objectName = QStringLiteral("deptDeleteConfirm"),
               .title = QStringLiteral("Supprimer le département"),
               .text = QStringLiteral("Voulez-vous supprimer le département \"") + QString::fromStdString(d.nom) + QStringLiteral("\" ?"),
               .cancelLabel = QStringLiteral("Annuler"),
               .okLabel = QStringLiteral("Supprimer"),
               .onYes = [moi, d] {
                   if (!moi) return;
                   // The journal and the user are fetched here, at the confirmation, so that the
                   // write below works on its own captures and never reads the screen.
                   JournalOperationService* journal = &moi->services_.journalService();
                   const std::string userId = AuditService::currentUserId(), userName = AuditService::currentUserName();
                   personnelRunWrite(
                       moi,
                       [depts = moi->departments_, journal, d, userId, userName] {
                           // The journal entry comes first: if it throws, the deletion is not
                           // reached and the department stays. The name comes from the copied
                           // record, so it does not depend on the row still being there.
                           journal->logDelete("departments", std::to_string(d.id), userId, userName, d.nom);
                           depts->deleteDepartment(d.id);
                       },
                       [moi] {
                           if (moi) moi->loadData(false);
                       },
                       [moi](const QString& e) {
                           // A refused deletion shows its reason and does not reload, so the cards
                           // stay as they were.
                           if (moi) showError(moi, e);
                       });
               }});
}

}  // namespace tavrin::personnel
