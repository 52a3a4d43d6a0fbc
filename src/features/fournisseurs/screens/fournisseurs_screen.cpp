/*
 * Builds the supplier directory and keeps it in step with the stored data. The constructor makes
 * the widgets once; after that each change goes into a state field (filter, category, sort,
 * search, view, loaded lists) and a rebuild function redraws from those fields. loadData reads
 * suppliers, categories, statistics and logos off the main thread and hands back a function that
 * puts them into the fields. Writes go through press_ under a key made of the supplier and the
 * action, so that a press repeated after a lost answer counts as the same action. Functions that
 * outlive the call hold the screen by QPointer and do nothing once it is gone.
 */
#include "features/fournisseurs/screens/fournisseurs_screen.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/fournisseurs/screens/fournisseur_form_screen.h"
#include "features/fournisseurs/screens/fournisseurs_sidebar.h"
#include "features/fournisseurs/screens/fournisseurs_views.h"
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::fournisseurs {

// A service given by the caller wins over the shared instance, which lets a screen work on another
// post than the process's own. The pointer is not owned and must outlive the screen.
FournisseurService& FournisseursScreenServices::fournisseurService() const {
    return fournisseurs ? *fournisseurs : FournisseurService::instance();
}
CategorieFournisseurService& FournisseursScreenServices::categorieService() const {
    return categories ? *categories : CategorieFournisseurService::instance();
}
PostedValueNotifier<int>& FournisseursScreenServices::refresh() const {
    return refreshCounter ? *refreshCounter : DataRepositoryFeed::instance().refreshCounter();
}
AppTerminologyService& FournisseursScreenServices::terms() const {
    return terminology ? *terminology : AppTerminologyService::instance();
}

namespace {

const QColor kDirAccent(0x00, 0x66, 0x99);

// The button has no parent yet; the layout it is added to gives it one.
QToolButton* dirToolButton(const char* name, const char* icon, const QString& tip, QColor c = QColor(0x37, 0x41, 0x51)) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(AppTheme::icon(icon, c, 20));
    b->setToolTip(tip);
    return b;
}

// Makes one figure of the statistics bar and hands its two labels back through value and label, so
// that the caller can change them later. The figure reads "0" until the first load. The icons
// share the name "statIcon", by which rebuildHeader finds them to change their size.
QWidget* dirStat(const char* icon, QLabel*& value, QLabel*& label, const QString& text, QColor c) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 2, 8, 2);
    auto* ic = new QLabel(AppTheme::iconText(icon));
    ic->setObjectName("statIcon");
    ic->setFont(AppTheme::iconFont(20));
    ic->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    h->addWidget(ic);
    value = new QLabel("0");
    value->setObjectName(QStringLiteral("statValue_") + QString::fromUtf8(icon));
    value->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(c.name()));
    h->addWidget(value);
    label = new QLabel(text);
    label->setStyleSheet("color: #6B7280;");
    h->addWidget(label);
    return w;
}

// Climbs from the parent of w to the nearest PageStack. Gives null when there is none above it or
// when w itself is null.
PageStack* dirPile(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

// A page over the directory: on the shell's page stack, else a window of its own.
void dirPousser(QWidget* from, QWidget* page) {
    if (PageStack* s = dirPile(from)) {
        s->push(page);
        return;
    }
    // Outside a page stack the page is a window without a parent, so nothing else would delete it:
    // it deletes itself when closed. It takes the size of the window it came from.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(from->window()->size());
    page->show();
}

}  // namespace

// Creates the widgets, connects them, then starts the first load. The texts that depend on the
// terminology, the data or the width are left empty here, because rebuild() fills them.
FournisseursScreen::FournisseursScreen(FournisseursScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), load_(new ventes::LatestLoad(this)), press_(new BusyPress(this)) {
    setObjectName("fournisseursScreen");
    auto* racine = new QVBoxLayout(this);
    // Keeps the layout from forcing its minimum size on the screen, which can then be made
    // narrower than its content asks for.
    racine->setSizeConstraint(QLayout::SetNoConstraint);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    setStyleSheet("QWidget#fournisseursScreen { background: #F4F6FA; }");

    // Both headers have their own search field and both report to setSearchText, which copies the
    // text to the other, so a search survives a change between the narrow and the wide header.
    auto recherche = [this](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setClearButtonEnabled(true);  // shown only while there is text
        e->addAction(AppTheme::icon("search", QColor(0x9C, 0xA3, 0xAF), 18), QLineEdit::LeadingPosition);
        e->setStyleSheet("QLineEdit { background: white; border: 1px solid #E5E7EB; border-radius: 8px; padding: 6px; }");
        connect(e, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchText(t); });
        return e;
    };
    auto titre = [](const char* name) {
        auto* l = new QLabel;
        l->setObjectName(name);
        l->setStyleSheet("font-size: 20px; font-weight: 700; color: #111827;");
        return l;
    };
    auto icone = [] {
        auto* l = new QLabel(AppTheme::iconText("business"));
        l->setFont(AppTheme::iconFont(26));
        l->setStyleSheet("color: #006699;");
        return l;
    };
    // Mobile header.
    headerMobile_ = new QWidget;
    auto* hm = new QVBoxLayout(headerMobile_);
    hm->setContentsMargins(12, 10, 12, 4);
    auto* hmHaut = new QHBoxLayout;
    hmHaut->addWidget(icone());
    titleMobile_ = titre("titleMobile");
    hmHaut->addWidget(titleMobile_, 1);
    auto* rafraichirM = dirToolButton("refreshMobile", "refresh", QStringLiteral("Actualiser"));
    connect(rafraichirM, &QToolButton::clicked, this, [this] { loadData(false); });
    hmHaut->addWidget(rafraichirM);
    hm->addLayout(hmHaut);
    searchMobile_ = recherche("searchMobile");
    hm->addWidget(searchMobile_);
    racine->addWidget(headerMobile_);
    // Desktop header.
    headerDesktop_ = new QWidget;
    auto* hd = new QHBoxLayout(headerDesktop_);
    hd->setContentsMargins(16, 12, 16, 4);
    hd->addWidget(icone());
    titleDesktop_ = titre("titleDesktop");
    hd->addWidget(titleDesktop_);
    hd->addStretch();
    searchDesktop_ = recherche("searchDesktop");
    searchDesktop_->setMinimumWidth(180);
    searchDesktop_->setMaximumWidth(320);
    searchDesktop_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hd->addWidget(searchDesktop_, 1);
    auto* rafraichirD = dirToolButton("refreshDesktop", "refresh", QStringLiteral("Actualiser"));
    connect(rafraichirD, &QToolButton::clicked, this, [this] { loadData(false); });
    hd->addWidget(rafraichirD);
    racine->addWidget(headerDesktop_);
    // Statistics.
    statsBar_ = new QFrame;
    statsBar_->setObjectName("statsBar");
    statsBar_->setStyleSheet("QFrame#statsBar { background: white; border: 1px solid #E5E7EB; border-radius: 10px; }");
    auto* sb = new QHBoxLayout(statsBar_);
    sb->setContentsMargins(6, 4, 6, 4);
    // dirStat wants a place for each caption, but only the one of the purchases is kept, since
    // rebuildHeader shortens it on a narrow screen. The others are dropped into this variable.
    QLabel* ignore = nullptr;
    sb->addWidget(dirStat("business", statTotal_, ignore, QStringLiteral("Total"), kDirAccent));
    auto regle = [] {
        auto* r = new QFrame;
        r->setFrameShape(QFrame::VLine);
        r->setStyleSheet("color: #E5E7EB;");
        return r;
    };
    sb->addWidget(regle());
    sb->addWidget(dirStat("check_circle", statActifs_, ignore, QStringLiteral("Actifs"), QColor(0x66, 0xBB, 0x6A)));
    sb->addWidget(regle());
    sb->addWidget(dirStat("payments", statAchats_, statAchatsLabel_, QStringLiteral("Total Achats"), QColor(0xEF, 0x6C, 0x00)));
    sb->addStretch();
    auto* statsHolder = new QWidget;
    auto* shl = new QHBoxLayout(statsHolder);
    shl->setContentsMargins(12, 4, 12, 4);
    shl->addWidget(statsBar_);
    racine->addWidget(statsHolder);
    // Quick filters (mobile).
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setObjectName("chipsScroll");
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(46);
    // Kept under a more general type than it has; rebuildChips casts it back to QScrollArea, so
    // nothing else may be assigned to it.
    chipsBar_ = chipsScroll;
    racine->addWidget(chipsBar_);

    // Content: progress or sidebar + main content.
    content_ = new QStackedWidget;
    auto* attente = new QWidget;
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName("loadingIndicator");
    // An empty range makes the bar run without a percentage, as the length of a load is not known.
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    content_->addWidget(attente);
    auto* corps = new QWidget;
    auto* ch = new QHBoxLayout(corps);
    ch->setContentsMargins(0, 8, 0, 0);
    ch->setSpacing(0);
    sidebar_ = new FournisseursSidebar(this);
    ch->addWidget(sidebar_);
    auto* principal = new QFrame;
    principal->setObjectName("mainContent");
    principal->setStyleSheet("QFrame#mainContent { background: white; border-top-left-radius: 14px; }");
    auto* pv = new QVBoxLayout(principal);
    pv->setContentsMargins(12, 10, 12, 0);
    auto* ligne = new QHBoxLayout;
    countLabel_ = new QLabel;
    countLabel_->setObjectName("countLabel");
    countLabel_->setStyleSheet("font-weight: 600; color: #374151;");
    ligne->addWidget(countLabel_);
    ligne->addStretch();
    sortButton_ = new QToolButton;
    sortButton_->setObjectName("sortButton");
    sortButton_->setToolTip(QStringLiteral("Trier par"));
    sortButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    sortButton_->setStyleSheet("QToolButton { border: 1px solid #E5E7EB; border-radius: 8px; padding: 4px 8px; }"
                               "QToolButton::menu-indicator { image: none; }");
    auto* menuTri = new QMenu(sortButton_);
    menuTri->setObjectName("sortMenu");
    // The menu is filled again each time it opens, so the arrow and the bold entry follow the sort
    // in force without anyone having to update them.
    connect(menuTri, &QMenu::aboutToShow, this, [this, menuTri] {
        menuTri->clear();
        const std::pair<FournisseurSort, const char*> entrees[] = {
            {FournisseurSort::nom, "Nom"}, {FournisseurSort::date, "Date de création"}, {FournisseurSort::achats, "Total achats"}};
        for (const auto& [s, t] : entrees) {
            const bool courant = s == sort_;
            auto* a = menuTri->addAction(
                AppTheme::icon(courant ? (ascending_ ? "arrow_upward" : "arrow_downward") : "sort",
                               courant ? kDirAccent : QColor(0x6B, 0x72, 0x80), 18),
                QString::fromUtf8(t));
            if (courant) {
                QFont f = a->font();
                f.setBold(true);
                a->setFont(f);
            }
            const FournisseurSort cle = s;
            connect(a, &QAction::triggered, this, [this, cle] { chooseSort(cle); });
        }
    });
    sortButton_->setMenu(menuTri);
    ligne->addWidget(sortButton_);
    // The order has to follow the values of FournisseurVue, because rebuildMainContent checks the
    // button whose index equals the current view's value. nomsVues runs in step with it.
    const std::pair<FournisseurVue, const char*> vues[] = {
        {FournisseurVue::grille, "grid_view"}, {FournisseurVue::liste, "view_list"}, {FournisseurVue::kanban, "view_kanban"}};
    const char* nomsVues[] = {"vue_grille", "vue_liste", "vue_kanban"};
    int iv = 0;
    for (const auto& [v, ic] : vues) {
        auto* b = dirToolButton(nomsVues[iv++], ic, {});
        b->setCheckable(true);
        const FournisseurVue cible = v;
        connect(b, &QToolButton::clicked, this, [this, cible] { setVue(cible); });
        ligne->addWidget(b);
        vueButtons_.push_back(b);
    }
    pv->addLayout(ligne);
    // Two pages here as well: the empty state is added first and gets index 0, the views get index
    // 1, and rebuildMainContent relies on that.
    mainStack_ = new QStackedWidget;
    emptyState_ = new QWidget;
    emptyState_->setObjectName("emptyState");
    auto* ev = new QVBoxLayout(emptyState_);
    ev->addStretch();
    auto* eIcone = new QLabel(AppTheme::iconText("business"));
    eIcone->setFont(AppTheme::iconFont(64));
    eIcone->setStyleSheet("color: #D1D5DB;");
    ev->addWidget(eIcone, 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setStyleSheet("font-size: 17px; font-weight: 600;");
    ev->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    auto* eTexte = new QLabel(QStringLiteral("Ajoutez votre premier fournisseur"));
    eTexte->setStyleSheet("color: #6B7280;");
    ev->addWidget(eTexte, 0, Qt::AlignHCenter);
    emptyAdd_ = new QPushButton(QStringLiteral("Ajouter un fournisseur"));
    emptyAdd_->setObjectName("emptyAdd");
    connect(emptyAdd_, &QPushButton::clicked, this, [this] { navigateToForm(std::nullopt); });
    ev->addWidget(emptyAdd_, 0, Qt::AlignHCenter);
    ev->addStretch();
    mainStack_->addWidget(emptyState_);
    // The views only draw and report. What a click does and whether a supplier has a menu are
    // decided here, so the rights stay in one place: without the right to modify or delete,
    // menuEntries is empty and aUnMenu answers false.
    views_ = new FournisseursViews(FournisseursViewsActions{
        .ouvrir = [this](const Fournisseur& f) { navigateToHistorique(f); },
        .menu = [this](const Fournisseur& f, const QPoint& at) { openMenu(f, at); },
        .aUnMenu = [this](const Fournisseur& f) { return !menuEntries(f).empty(); },
        .menuCategorie = [this](const CategorieFournisseurModel& c, const QPoint& at) { openCategorieMenu(c, at); },
        .ajouterCategorie = [this] { showAddCategorieDialog(); },
    });
    mainStack_->addWidget(views_);
    pv->addWidget(mainStack_, 1);
    ch->addWidget(principal, 1);
    content_->addWidget(corps);
    racine->addWidget(content_, 1);

    // Not in any layout, so that it can float over the content; rebuild() places it in the corner
    // each time.
    fab_ = new QPushButton(this);
    fab_->setObjectName("fab");
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 24px; padding: 12px 20px;"
                        " font-weight: 600; }");
    connect(fab_, &QPushButton::clicked, this, [this] { navigateToForm(std::nullopt); });

    fadeEffect_ = nullptr;
    fadeController_ = new QVariantAnimation(this);
    fadeController_->setDuration(600);
    fadeController_->setStartValue(0.0);
    fadeController_->setEndValue(1.0);
    // A curve that starts fast and slows down towards the end. The control points are (0, 0) and
    // (0.58, 1), and the segment must end at (1, 1) for the fade to reach full opacity.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    fadeController_->setEasingCurve(easeOut);
    connect(fadeController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // not typed: an animation's value
        if (fadeEffect_) fadeEffect_->setOpacity(v.toDouble());
    });
    // Taking the effect off the views also deletes it, so the pointer has to be cleared with it;
    // otherwise the next fade's first value could be written to an object that is gone.
    connect(fadeController_, &QVariantAnimation::finished, this, [this] {
        views_->setGraphicsEffect(nullptr);
        fadeEffect_ = nullptr;
    });

    QPointer<FournisseursScreen> moi(this);
    // An announced refresh reloads quietly, without the progress bar, and only while the screen is
    // visible.
    refresh_ = services_.refresh().listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // A change of terminology needs no new data, only the texts drawn again.
    terms_ = services_.terms().changeCounter().addListener([moi](const int&) {
        if (moi && moi->isVisible()) moi->rebuild();
    });
    loadPermissions();
    // This rebuilds the screen at once to show the progress bar, so it must come after the widgets
    // are created, and after the rights are read, for the add buttons to be right from the start.
    loadData(false);
    // A supplier changed by its service reloads with the progress bar, and does so even while the
    // screen is hidden, unlike the refresh above. The same goes for the categories below.
    fournisseurChanges_ = FournisseurService::fournisseurChangeNotifier().addListener([moi](const std::int64_t&) {
        if (moi) moi->loadData(false);
    });
    categorieChanges_ = CategorieFournisseurService::categorieChangeNotifier().addListener([moi](const std::int64_t&) {
        if (moi) moi->loadData(false);
    });
    rebuild();
}

FournisseursScreen::~FournisseursScreen() = default;

// Takes the user from the injected acteur when there is one, otherwise the current user of the
// process. Without a user the three flags keep their initial values. They decide which buttons and
// menu entries appear.
void FournisseursScreen::loadPermissions() {
    const auto user = services_.acteur ? services_.acteur() : users::UserService::instance().currentUser();
    if (!user) return;
    peutCreer_ = user->hasFeaturePermission("fournisseurs", "creer");
    peutModifier_ = user->hasFeaturePermission("fournisseurs", "modifier");
    peutSupprimer_ = user->hasFeaturePermission("fournisseurs", "supprimer");
}

// A silent load leaves the present content on screen until the new data is in, and fails without a
// word. A load that is not silent shows the progress bar, fades the result in and reports an
// error.
void FournisseursScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        rebuild();
    }
    // The services are looked up before the work starts, so the part that runs off the main thread
    // uses these two pointers and none of the screen's members.
    FournisseurService* fs = &services_.fournisseurService();
    CategorieFournisseurService* cs = &services_.categorieService();
    QPointer<FournisseursScreen> moi(this);
    load_->start(
        [fs, cs, moi, silent]() -> std::function<void()> {
            auto fournisseurs = fs->getFournisseurs();
            auto categories = cs->getCategories();
            auto stats = fs->getStats();
            // Logos are read here, off the main thread, for the painted cards.
            auto logos = std::make_shared<std::map<std::string, QImage>>();
            for (const auto& f : fournisseurs) {
                if (!f.logo || f.logo->empty()) continue;
                // The guard is around a single logo: one that cannot be fetched or found costs its
                // own picture and not the whole load.
                try {
                    // A web address and a local path are resolved in different ways, but both end
                    // as a file path, or as nothing when there is no picture to load.
                    const auto chemin = ImageSyncService::isWebUrl(f.logo)
                                            ? ImageSyncService::instance().resolveUrl("fournisseurs", *f.logo)
                                            : ImageSyncService::instance().resolveImage("fournisseurs", *f.logo);
                    // QImage may be used outside the main thread, which QPixmap does not allow in
                    // general. Expanding keeps the proportions and covers the 72 by 72 square, so
                    // a logo of 300 by 150 becomes 144 by 72, and the longer side sticks out.
                    QImage img;
                    if (chemin && img.load(QString::fromStdString(chemin->string())))
                        (*logos)[f.id] = img.scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                } catch (const std::exception&) {
                    // No picture: the initials stand in.
                }
            }
            // The lambda is mutable because it moves the lists out of its captures into the
            // screen; it is meant to be run once.
            return [moi, silent, fournisseurs = std::move(fournisseurs), categories = std::move(categories),
                    stats = std::move(stats), logos]() mutable {
                if (!moi) return;
                moi->fournisseurs_ = std::move(fournisseurs);
                moi->categories_ = std::move(categories);
                moi->stats_ = std::move(stats);
                moi->logos_ = logos;
                // Only a load that raised loading_ lowers it again and starts the fade. A quiet
                // one changes the content in place.
                if (!silent) {
                    moi->loading_ = false;
                    moi->restartFade();
                }
                moi->rebuild();
            };
        },
        [moi, silent](const QString& erreur) {
            // After a failure the lists keep their earlier content, and rebuild() shows them again
            // in place of the progress bar.
            if (!moi) return;
            if (!silent) {
                moi->showSnackBar(QStringLiteral("Erreur de chargement: ") + erreur, true);
                moi->loading_ = false;
            }
            moi->rebuild();
        });
}

// A hidden screen gets no fade. Otherwise a running animation is stopped first, which does not
// send finished, and a new effect at opacity 0 takes the place of any former one before the
// animation starts again from the beginning.
void FournisseursScreen::restartFade() {
    if (!isVisible()) return;
    fadeController_->stop();
    fadeEffect_ = new QGraphicsOpacityEffect(views_);
    fadeEffect_->setOpacity(0.0);
    views_->setGraphicsEffect(fadeEffect_);
    fadeController_->start();
}

// A count that is missing or is not a number reads as 0, so the header can be drawn before the
// first load. The total of purchases does not pass here, because it is read as a double in
// rebuildHeader.
std::int64_t FournisseursScreen::stat(const char* key) const {
    auto it = stats_.find(key);
    if (it == stats_.end() || !it->is_number()) return 0;
    return it->get<std::int64_t>();
}

QString FournisseursScreen::termeSingulierMinuscule() const {
    return QString::fromStdString(services_.terms().singularLower("fournisseurs", "fournisseur"));
}
QString FournisseursScreen::termePluriel() const {
    return QString::fromStdString(services_.terms().plural("fournisseurs", "Fournisseurs"));
}

// Counts what passes the filters, not everything loaded. French uses the singular for none as for
// one: "0 fournisseur", "1 fournisseur", "2 fournisseurs".
QString FournisseursScreen::countText() const {
    const auto n = filteredFournisseurs().size();
    return QString::number(n) + " " + (n < 2 ? termeSingulierMinuscule() : termePluriel().toLower());
}

// The abbreviating format takes over at exactly 1000; 999 still goes through the plain amount
// format.
QString FournisseursScreen::formatNumber(double x) {
    if (x >= 1000) return QString::fromStdString(AppConstants::formatAbrege(x));
    return QString::fromStdString(AppConstants::montantFormat().format(x));
}

// Applies status, category and search together, then sorts. A supplier has to pass all three, but
// for the search a match in one field is enough. The result is a set of copies, so the loaded list
// keeps its order.
std::vector<Fournisseur> FournisseursScreen::filteredFournisseurs() const {
    std::vector<Fournisseur> out;
    const QString q = search_.toLower();
    // Both sides are lowered, q once and the field at each call. The phone number is compared as
    // stored, since case means nothing for digits.
    auto contient = [&q](const std::string& t) { return QString::fromStdString(t).toLower().contains(q); };
    for (const auto& f : fournisseurs_) {
        if (filter_ == FournisseurFilter::actifs && !f.actif) continue;
        if (filter_ == FournisseurFilter::inactifs && f.actif) continue;
        if (selectedCategorie_ && f.categorieId != *selectedCategorie_) continue;
        if (!q.isEmpty()) {
            const bool ok = contient(f.nom) || contient(f.code) || (f.contact && contient(*f.contact)) ||
                            (f.telephone1 && QString::fromStdString(*f.telephone1).contains(q)) ||
                            (f.email && contient(*f.email)) || (f.ville && contient(*f.ville));
            if (!ok) continue;
        }
        out.push_back(f);
    }
    // Says whether a comes strictly before b in ascending order. It gives false for equal values,
    // as the sort requires.
    auto avant = [this](const Fournisseur& a, const Fournisseur& b) {
        switch (sort_) {
        case FournisseurSort::nom:
            // UTF-16 code units, no collation: accented letters after "z".
            return QString::fromStdString(a.nom).toLower() < QString::fromStdString(b.nom).toLower();
        case FournisseurSort::date: return a.createdAt < b.createdAt;
        case FournisseurSort::achats: return a.totalAchats < b.totalAchats;
        }
        return false;
    };
    // Descending order swaps the arguments rather than negating the answer: a negated one would
    // call two equal suppliers each before the other, which a sort does not allow. As the sort is
    // stable, equal suppliers keep their loaded order in both directions.
    std::stable_sort(out.begin(), out.end(), [&](const Fournisseur& a, const Fournisseur& b) {
        return ascending_ ? avant(a, b) : avant(b, a);
    });
    return out;
}

void FournisseursScreen::setSearchText(const QString& text) {
    // Stops a text that is already in force from rebuilding the list a second time.
    if (search_ == text) return;
    search_ = text;
    // The field being typed in already holds the text and is skipped, because setText would send
    // its cursor to the end. The other one is filled with its signals blocked, so it does not
    // report the change back here.
    for (QLineEdit* e : {searchMobile_, searchDesktop_})
        if (e->text() != text) {
            QSignalBlocker b(e);
            e->setText(text);
        }
    // The header, the chips and the sidebar do not depend on the search, so only the list is
    // redrawn at each letter typed.
    rebuildMainContent();
}

void FournisseursScreen::setFilter(FournisseurFilter f) {
    filter_ = f;
    rebuild();
}

// Without an id the suppliers of all categories show. The status filter is left as it is, so the
// two combine.
void FournisseursScreen::selectCategorie(std::optional<std::string> id) {
    selectedCategorie_ = std::move(id);
    rebuild();
}

// Choosing the present key turns the direction round and choosing another starts it ascending.
// From names ascending, "Nom" gives names descending, and "Date de création" then gives the oldest
// first.
void FournisseursScreen::chooseSort(FournisseurSort s) {
    if (s == sort_) {
        ascending_ = !ascending_;
    } else {
        sort_ = s;
        ascending_ = true;
    }
    rebuildMainContent();
}

void FournisseursScreen::setVue(FournisseurVue v) {
    vue_ = v;
    rebuildMainContent();
}

void FournisseursScreen::setSidebarCollapsed(bool collapsed) {
    sidebarCollapsed_ = collapsed;
    sidebar_->animateTo(collapsed);
    sidebar_->refresh();
}

// Both the choice between the narrow and the wide layout and the place of the floating button
// depend on the size, so everything is worked out again.
void FournisseursScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

// Redraws the whole screen from its fields without loading anything, so it can be called after any
// change of state.
void FournisseursScreen::rebuild() {
    rebuildHeader();
    rebuildChips();
    content_->setCurrentIndex(loading_ ? 0 : 1);
    sidebar_->setVisible(!isMobile(this));
    sidebar_->refresh();
    rebuildMainContent();
    fab_->setVisible(peutCreer_);
    fab_->setText(QStringLiteral("Nouveau ") + termeSingulierMinuscule());
    // The button takes its new size before it is placed, since its place is counted from its own
    // width and height. On a screen of 400 by 700, a button of 160 by 44 goes to (220, 636), 20
    // pixels from both edges.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
    // The button shares its parent with the content and would be covered by it if it were not
    // brought to the front.
    fab_->raise();
}

// Sets the texts of both headers, the hidden one too, so that it is ready when the width changes.
// The terms are asked for each time and thus follow a change of terminology.
void FournisseursScreen::rebuildHeader() {
    const bool mobile = isMobile(this);
    headerMobile_->setVisible(mobile);
    headerDesktop_->setVisible(!mobile);
    titleMobile_->setText(termePluriel());
    titleDesktop_->setText(termePluriel());
    const QString hint = QStringLiteral("Rechercher un ") + termeSingulierMinuscule() + "...";
    searchMobile_->setPlaceholderText(hint);
    searchDesktop_->setPlaceholderText(hint);
    statTotal_->setText(QString::number(stat("total")));
    statActifs_->setText(QString::number(stat("actifs")));
    double achats = 0;
    if (auto it = stats_.find("totalAchats"); it != stats_.end() && it->is_number()) achats = it->get<double>();
    statAchats_->setText(formatNumber(achats) + " " + QString::fromStdString(AppConstants::currencySymbol));
    // Narrower than the limit between mobile and desktop has no say here: the caption and the
    // icons shrink by this screen's own width, under 480 pixels.
    const bool etroit = width() < 480;
    statAchatsLabel_->setText(etroit ? QStringLiteral("Achats") : QStringLiteral("Total Achats"));
    for (QLabel* l : statsBar_->findChildren<QLabel*>("statIcon")) l->setFont(AppTheme::iconFont(etroit ? 16 : 20));
}

// Makes the row of chips anew from the filter, the category and the statistics, so no chip keeps a
// state of its own. On a wide screen it stops after hiding the bar, where the sidebar is shown
// instead.
void FournisseursScreen::rebuildChips() {
    chipsBar_->setVisible(isMobile(this));
    if (!isMobile(this)) return;
    auto* area = static_cast<QScrollArea*>(chipsBar_);
    auto* rangee = new QWidget;
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(12, 4, 12, 4);
    // One chip. The dot stands before the text when point is given and the count after it when
    // compte is given, as in "● Actifs  12". Only the presence of point counts here, since its
    // colour is not used.
    auto chip = [&](const QString& name, const QString& texte, std::optional<std::int64_t> compte, std::optional<QColor> point,
                    bool choisi, std::function<void()> tap) {
        auto* b = new QPushButton;
        b->setObjectName(name);
        QString t = (point ? QStringLiteral("● ") : QString()) + texte;
        if (compte) t += QStringLiteral("  ") + QString::number(*compte);
        b->setText(t);
        b->setProperty("selected", choisi);
        b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 15px; padding: 5px 12px; border: 1px solid %1; background: %2; color: %3; }")
                             .arg(choisi ? "#006699" : "#E5E7EB", choisi ? "#006699" : "white", choisi ? "white" : "#374151"));
        connect(b, &QPushButton::clicked, this, std::move(tap));
        h->addWidget(b);
    };
    // Clears the category along with the status, in one go and with one rebuild, and so reads as
    // chosen only when neither of them narrows the list.
    chip("chip_tous", "Tous", stat("total"), std::nullopt, filter_ == FournisseurFilter::tous && !selectedCategorie_, [this] {
        filter_ = FournisseurFilter::tous;
        selectedCategorie_.reset();
        rebuild();
    });
    chip("chip_actifs", "Actifs", stat("actifs"), QColor(0x4C, 0xAF, 0x50), filter_ == FournisseurFilter::actifs,
         [this] { setFilter(FournisseurFilter::actifs); });
    chip("chip_inactifs", "Inactifs", stat("inactifs"), QColor(0x9E, 0x9E, 0x9E), filter_ == FournisseurFilter::inactifs,
         [this] { setFilter(FournisseurFilter::inactifs); });
    if (!categories_.empty()) {
        auto* sep = new QFrame;
        sep->setFrameShape(QFrame::VLine);
        h->addWidget(sep);
        for (const auto& c : categories_) {
            // The id is copied for the click, because a reload replaces categories_ while the chip
            // can still be on screen.
            const std::string id = c.id;
            chip(QString::fromStdString("chip_cat_" + c.id), QString::fromStdString(c.nom), std::nullopt, couleurCategorie(c),
                 selectedCategorie_ && *selectedCategorie_ == c.id, [this, id] {
                     // A tap on the chosen category lets go of it, so the row needs no separate
                     // way to leave a category.
                     if (selectedCategorie_ && *selectedCategorie_ == id)
                         selectCategorie(std::nullopt);
                     else
                         selectCategorie(id);
                 });
        }
    }
    h->addStretch();
    area->setWidget(rangee);
}

void FournisseursScreen::rebuildMainContent() {
    const auto filtres = filteredFournisseurs();
    const bool mobile = isMobile(this);
    countLabel_->setText(countText());
    // Indexed by the value of sort_, so the order must be that of FournisseurSort.
    const char* libelles[] = {"Nom", "Date", "Achats"};
    sortButton_->setText(mobile ? QString() : QString::fromUtf8(libelles[static_cast<int>(sort_)]));
    sortButton_->setIcon(AppTheme::icon(ascending_ ? "arrow_upward" : "arrow_downward", kDirAccent, 16));
    // Done for all the buttons at each pass, because a click switches a checkable button by
    // itself: a click on the view already shown would otherwise leave it unchecked.
    for (std::size_t i = 0; i < vueButtons_.size(); ++i) vueButtons_[i]->setChecked(static_cast<int>(i) == static_cast<int>(vue_));
    emptyTitle_->setText(QStringLiteral("Aucun ") + termeSingulierMinuscule());
    emptyAdd_->setVisible(peutCreer_);
    views_->setData(filtres, categories_, logos_, mobile, termeSingulierMinuscule());
    views_->setVue(vue_);
    // The empty page stands in for the grid and the list when nothing is left to show, whether
    // there is no supplier at all or the search matches none. The kanban stays even then.
    mainStack_->setCurrentIndex(filtres.empty() && vue_ != FournisseurVue::kanban ? 0 : 1);
}

// The entries depend on the user's rights, and the key, not the label, tells handleAction what to
// do. "toggle" is one key with two labels, according to the supplier's present state.
std::vector<std::pair<QString, QString>> FournisseursScreen::menuEntries(const Fournisseur& f) const {
    std::vector<std::pair<QString, QString>> out;
    if (peutModifier_) {
        out.emplace_back(QStringLiteral("Modifier"), QStringLiteral("edit"));
        out.emplace_back(f.actif ? QStringLiteral("Désactiver") : QStringLiteral("Activer"), QStringLiteral("toggle"));
    }
    if (peutSupprimer_) out.emplace_back(QStringLiteral("Supprimer"), QStringLiteral("delete"));
    return out;
}

void FournisseursScreen::openMenu(const Fournisseur& f, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName("fournisseurMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [label, key] : menuEntries(f)) {
        const char* icon = key == "edit" ? "edit" : key == "toggle" ? (f.actif ? "block" : "check_circle") : "delete";
        auto* a = menu->addAction(AppTheme::icon(icon, key == "delete" ? QColor(0xE5, 0x39, 0x35) : QColor(0x37, 0x41, 0x51), 18),
                                  label);
        // popup() returns at once and the choice comes later, so the action holds its own copies
        // of the key and of the supplier as the menu showed it.
        const QString k = key;
        connect(a, &QAction::triggered, this, [this, k, f] { handleAction(k, f); });
    }
    menu->popup(globalPos);
}

void FournisseursScreen::handleAction(const QString& key, const Fournisseur& f) {
    if (key == "edit") {
        navigateToForm(f);
    } else if (key == "toggle") {
        FournisseurService* service = &services_.fournisseurService();
        // Taken along by the work itself, which then does not have to go through the screen to
        // reach it.
        auto actions = actifActions_;
        const std::string id = f.id;
        // The state the menu offered, not a flip of whatever is stored: a
        // press again after a lost answer keeps the key and asks the same.
        const bool actif = !f.actif;
        QPointer<FournisseursScreen> moi(this);
        press_->run(
            [service, actions, id, actif, moi]() -> std::function<void()> {
                // The state asked for is part of the key, "f1:desactiver" for instance, so
                // switching the supplier on again later is another action and not a repeat of this
                // one.
                actions->executer(id + (actif ? ":activer" : ":desactiver"), {},
                                  [&] { service->definirActif(id, actif); });
                return [moi, actif] {
                    if (moi)
                        moi->showSnackBar(actif ? QStringLiteral("Fournisseur activé")
                                                : QStringLiteral("Fournisseur désactivé"));
                };
            },
            [moi](const QString& e) {
                if (moi) moi->showSnackBar(QStringLiteral("Erreur: ") + e, true);
            },
            QStringLiteral("Enregistrement en cours..."));
    } else if (key == "delete") {
        showDeleteDialog(f);
    }
}

// open() does not block: it shows the dialog and returns, and the deletion starts from accepted,
// which the confirming button sends. Cancelling ends in rejected, to which nothing is connected,
// and the dialog deletes itself in both cases.
void FournisseursScreen::showDeleteDialog(const Fournisseur& f) {
    auto* d = new QDialog(this);
    d->setObjectName("deleteFournisseurDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Supprimer ?"));
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("Supprimer ?"));
    t->setStyleSheet("font-size: 18px; font-weight: 600;");
    v->addWidget(t);
    auto* texte = new QLabel(QStringLiteral("Voulez-vous vraiment supprimer ") + QString::fromStdString(f.nom) + " ?");
    texte->setObjectName("deleteText");
    texte->setWordWrap(true);
    v->addWidget(texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("deleteCancel");
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"));
    supprimer->setObjectName("deleteConfirm");
    supprimer->setStyleSheet("QPushButton { color: white; background: #E53935; border-radius: 6px; padding: 6px 14px; }");
    h->addWidget(annuler);
    h->addWidget(supprimer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    // Only the id is needed once the user has confirmed, so the rest of the supplier is not
    // carried along.
    const std::string id = f.id;
    QPointer<FournisseursScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi, id] {
        if (!moi) return;
        FournisseurService* service = &moi->services_.fournisseurService();
        auto actions = moi->actifActions_;
        moi->press_->run(
            [service, actions, id, moi]() -> std::function<void()> {
                // Shares its record of actions with the activation above; the ending ":supprimer"
                // keeps the two kinds of key apart.
                actions->executer(id + ":supprimer", {}, [&] { service->deleteFournisseur(id); });
                return [moi] {
                    if (moi) moi->showSnackBar(QStringLiteral("Fournisseur supprimé"));
                };
            },
            [moi](const QString& e) {
                if (moi) moi->showSnackBar(QStringLiteral("Erreur: ") + e, true);
            },
            QStringLiteral("Suppression en cours..."));
    });
    d->open();
}

// Without a supplier the form creates one, otherwise it edits the one given. It gets the same
// services as the directory, so both work on the same post.
void FournisseursScreen::navigateToForm(const std::optional<Fournisseur>& f) {
    auto* form = new FournisseurFormScreen(f, services_);
    const bool nouveau = !f;
    QPointer<FournisseursScreen> moi(this);
    // The form calls this just before it closes, so the message is shown on the directory, which
    // stays. Whether it was a creation is noted beforehand, since the saved supplier does not
    // tell.
    form->onSaved = [moi, nouveau](const Fournisseur&) {
        if (moi)
            moi->showSnackBar(nouveau ? QStringLiteral("Fournisseur créé avec succès")
                                      : QStringLiteral("Fournisseur modifié avec succès"));
    };
    dirPousser(this, form);
}

void FournisseursScreen::navigateToHistorique(const Fournisseur& f) {
    dirPousser(this, new HistoriqueFournisseurScreen(f, HistoriqueFournisseurServices{.refreshCounter = services_.refreshCounter}));
}

void FournisseursScreen::showSnackBar(const QString& text, bool isError) {
    showMessage(this, text, isError ? MessageKind::failure : MessageKind::success);
}

}  // namespace tavrin::fournisseurs
