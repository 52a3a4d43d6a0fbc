/*
 * Shows one month of attendance as a calendar or as a table of active members, with month totals
 * above and a side panel for a chosen day. loadData() fetches records, members and settings
 * through load_, and the closure it hands back stores the result in the screen and calls
 * rebuild(). User actions follow one pattern: change the state (month, mode, selected day, search
 * text), then call rebuild(), which makes a new content page from that state and swaps it in.
 * Typing in the search field is the exception and refreshes just the list in the panel. The app
 * bar and the loading page stay outside this cycle.
 */
#include "features/pointage/screens/pointage_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/parametres/services/parametres_service.h"
#include "features/personnel/services/personnel_service.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/pointage/screens/pointage_detail_screen.h"
#include "features/pointage/screens/pointage_import_screen.h"
#include "features/pointage/services/pointage_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::pointage {

namespace {

// Colours are written as 0xAARRGGBB, opaque here; ptsCssA() supplies transparency where a tint is
// wanted. The same colour carries the same meaning across the screen: orange for lateness, violet
// for absence, blue for overtime or early arrival.
constexpr QRgb kPtsPrimary = 0xFF006699;
constexpr QRgb kPtsVert = 0xFF0F7B0F;
constexpr QRgb kPtsBleu = 0xFF0078D4;
constexpr QRgb kPtsOrange = 0xFFD83B01;
constexpr QRgb kPtsViolet = 0xFF7B1FA2;
constexpr QRgb kPtsGris = 0xFF8A8A8A;

QString ptsQ(const std::string& s) { return QString::fromStdString(s); }
QString ptsCss(QRgb c) { return QColor::fromRgba(c).name(); }
// Keeps the red, green and blue of c and replaces its alpha with the argument, which runs from 0
// to 1 as style sheets expect, unlike the 0 to 255 of QRgb.
QString ptsCssA(QRgb c, double alpha) {
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

// Linear mix per channel, with t from 0 to 1. The added 0.5 turns the cast's truncation into
// rounding. Going from #E0E0E0 to the primary colour at t = 0.5, red gives 224 - 112 + 0.5 =
// 112.5, cut to 112, and the whole mix is #70A3BD.
QColor ptsMix(QRgb from, QRgb to, double t) {
    const QColor a = QColor::fromRgba(from), b = QColor::fromRgba(to);
    auto m = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// A view button at `t` between inactive (0) and active (1): the primary tint
// grows to 12 %, the light border turns primary and 1.5 px, the grey text
// primary and semi-bold.
QString ptsToggleStyle(double t) {
    // Border width and font weight have no useful in-between values, so they switch at the halfway
    // point while the colours glide. At t = 0.5 the button already has the 1.5 px border and
    // weight 600, but its fill is at 6 %.
    const bool fort = t >= 0.5;
    return QStringLiteral("QPushButton { background: %1; border: %2px solid %3; color: %4; font-weight: %5;"
                          " border-radius: 6px; padding: 6px 12px; }")
        .arg(ptsCssA(kPtsPrimary, 0.12 * t), fort ? QStringLiteral("1.5") : QStringLiteral("1"),
             ptsMix(0xFFE0E0E0, kPtsPrimary, t).name(), ptsMix(kPtsGris, kPtsPrimary, t).name(),
             fort ? QStringLiteral("600") : QStringLiteral("400"));
}

// Climbs from w itself through its parents and returns the nearest enclosing stack. nullptr means
// the screen is not hosted in one, and the callers then open their page as a separate window.
PageStack* ptsStackOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

// mois counts from 1. Leap years follow the Gregorian rule: 2024 and 2000 give 29 days for
// February, 1900 gives 28.
int ptsDaysInMonth(int mois, int annee) {
    static const int kJours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return mois == 2 && bissextile ? 29 : kJours[(mois - 1) % 12];
}

// A missing key counts as zero, so callers need not know which figures the service filled in for
// the day.
std::int64_t ptsFigure(const std::map<std::string, std::int64_t>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

// A null pointer in the struct means "use the application-wide instance", so a caller sets just
// the services it wants to replace. The two accessors below work the same way.
IsarDatabaseService& PointageScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
users::UserService& PointageScreenServices::userService() const { return users ? *users : users::UserService::instance(); }
parametres::ParametresService& PointageScreenServices::parametresService() const {
    return parametres ? *parametres : parametres::ParametresService::instance();
}

// Adding 12 before the modulo keeps the index in range one step outside the year too: 0 gives
// Décembre and 13 gives Janvier.
QString pointageMoisNom(int mois) {
    static const char* const kMois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                        "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    return QString::fromUtf8(kMois[(mois - 1 + 12) % 12]);
}

// weekday() counts from 1 for Monday to 7 for Sunday, hence the shift by one into the table.
QString pointageJourAbrege(const DateTime& d) {
    static const char* const kJours[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
    return QString::fromUtf8(kJours[(d.weekday() - 1) % 7]);
}

// The day is padded to two digits so that the labels line up: 15 January 2024 gives "lun. 15
// janv.", and the 5th of a month is written 05.
QString pointageJourMois(const DateTime& d) {
    static const char* const kMois[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                        "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    return pointageJourAbrege(d) + QStringLiteral(" %1 ").arg(d.day(), 2, 10, QChar('0')) +
           QString::fromUtf8(kMois[(d.month() - 1) % 12]);
}

// The order of the checks matters. Absence comes first because an absent member has no times to
// judge; missing punches come next because the comparison below dereferences the arrival time.
// What remains is a complete day, rated against the planned start.
std::string pointageStatutArrivee(const Pointage& p, const parametres::ParametresPointage& s) {
    if (p.estAbsent) return "Absent";
    // In this mode the day also needs both ends of the break to count as complete. In the others
    // the arrival and the departure are enough, which is what the next check asks.
    if (s.modePointage == 4 && (!p.heureArrivee || !p.heureSortiePause || !p.heureRetourPause || !p.heureDepart))
        return "Incomplet";
    if (!p.heureArrivee || !p.heureDepart) return "Incomplet";
    // The planned start is placed on the arrival's own local calendar day, so the arrival has to
    // be converted to local time before its year, month and day are read.
    const DateTime a = p.heureArrivee->toLocal();
    const DateTime prevu = DateTime::local(a.year(), a.month(), a.day(), static_cast<int>(s.heureDebutPrevu),
                                           static_cast<int>(s.minuteDebutPrevu));
    // The count is in microseconds, so this yields whole minutes, negative when early. With a
    // start at 08:00 and a tolerance of 10, an arrival at 08:10:59 gives 10 and is on time, 08:11
    // gives 11 and is late, 07:49 gives -11 and is early. Both limits belong to "À l'heure".
    const std::int64_t d = a.difference(prevu).count() / 60'000'000;  // truncated toward zero
    if (d > s.toleranceMinutes) return "En retard";
    if (d < -s.toleranceMinutes) return "En avance";
    return "À l'heure";
}

// Matches the exact texts returned by pointageStatutArrivee(), so a label changed there has to be
// changed here as well. "Incomplet" has no line of its own and takes the grey at the end, as does
// any unknown text.
QColor pointageStatutColor(const std::string& statut) {
    if (statut == "En avance") return QColor::fromRgba(kPtsBleu);
    if (statut == "À l'heure") return QColor::fromRgba(kPtsVert);
    if (statut == "En retard") return QColor::fromRgba(kPtsOrange);
    if (statut == "Absent") return QColor::fromRgba(kPtsViolet);
    return QColor::fromRgba(kPtsGris);
}

QString pointageHeuresDecimal(double heures) {
    return QString::fromStdString(MontantFormat{.decimals = 1}.format(heures)) + "h";
}

// Changes both arguments in place, so December 2024 becomes January 2025. Expects mois between 1
// and 12.
void pointageMoisSuivant(int& mois, int& annee) {
    if (mois == 12) {
        mois = 1;
        ++annee;
    } else {
        ++mois;
    }
}

void pointageMoisPrecedent(int& mois, int& annee) {
    if (mois == 1) {
        mois = 12;
        --annee;
    } else {
        --mois;
    }
}

// Relies on loadingPage() containing a progress bar named loadingIndicator. The bar is renamed so
// that the waiting pages of different screens can be told apart by object name.
QWidget* pointagePageAttente(const char* barName) {
    QWidget* page = loadingPage();
    page->findChild<QProgressBar*>(QStringLiteral("loadingIndicator"))->setObjectName(QString::fromLatin1(barName));
    return page;
}

// Builds the row with the two arrows and the month's name. prefix starts the three object names,
// for instance pointagePrevMonth and pointageMonthLabel. The handlers are connected with page as
// context, so they are dropped when page is destroyed, even if the row itself were to outlive it.
QWidget* pointageSelecteurMois(QWidget* page, const QString& prefix, int mois, int annee, std::function<void()> previous,
                               std::function<void()> next) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 8, 16, 8);
    auto* prec = new QToolButton;
    prec->setObjectName(prefix + "PrevMonth");
    prec->setIcon(AppTheme::icon("chevron_left", QColor::fromRgba(kPtsPrimary), 24));
    QObject::connect(prec, &QToolButton::clicked, page, std::move(previous));
    auto* suiv = new QToolButton;
    suiv->setObjectName(prefix + "NextMonth");
    suiv->setIcon(AppTheme::icon("chevron_right", QColor::fromRgba(kPtsPrimary), 24));
    QObject::connect(suiv, &QToolButton::clicked, page, std::move(next));
    auto* libelle = new QLabel(pointageMoisNom(mois) + QStringLiteral(" %1").arg(annee));
    libelle->setObjectName(prefix + "MonthLabel");
    libelle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    h->addStretch(1);
    h->addWidget(prec);
    h->addWidget(libelle);
    h->addWidget(suiv);
    h->addStretch(1);
    return w;
}

// Swaps the page shown in body and updates the caller's pointer through the reference.
// removeWidget() does not delete the page, so that is done here. Works for the first call too,
// when content is still null.
void pointageRemplacerContenu(QStackedWidget* body, QWidget*& content, QWidget* nouveau) {
    if (content) {
        body->removeWidget(content);
        // Detaching the page at once keeps findChild() on the screen from finding its widgets
        // before they are gone. The deletion itself is deferred because the call often comes from
        // a click on a button inside this very page, which must survive until its signal has
        // returned.
        content->setParent(nullptr);
        content->deleteLater();
    }
    content = nouveau;
    body->addWidget(content);
    body->setCurrentWidget(content);
}

QWidget* pointageBandeStatut(const QColor& couleur) {
    auto* bande = new QFrame;
    bande->setFixedWidth(4);
    bande->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(couleur.name()));
    return bande;
}

// service_ and staff_ are built from services_.db(), so services_ has to be initialised before
// them. Both start empty; the loadData(false) at the end fills them, and needs body_ to hold its
// loading page by then.
PointageScreen::PointageScreen(PointageScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      service_(std::make_shared<PointageService>(std::vector<Pointage>{}, services_.db())),
      staff_(std::make_shared<personnel::PersonnelService>(std::vector<personnel::Personnel>{}, services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName(QStringLiteral("pointageScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#pointageScreen { background: #F4F6FA; }"));
    const DateTime today = DateTime::now();
    mois_ = today.month();
    annee_ = today.year();

    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    body_ = new QStackedWidget;
    // The loading page goes in first and stays at index 0, which is the index loadData() switches
    // to. Content pages are appended after it.
    body_->addWidget(pointagePageAttente("pointageLoading"));

    // A change announced through the shared counter reloads silently: the current page stays up
    // until the new data replaces it, instead of flashing the loading page.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    // The listener may be called after the screen is gone, so it goes through a QPointer. A hidden
    // screen ignores the change; its next rebuild() reads the terms again anyway.
    QPointer<PointageScreen> moi(this);
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi && moi->isVisible()) moi->rebuild();
    });
    loadPermissions();
    appBar_ = buildAppBar();
    root_->addWidget(appBar_);
    root_->addWidget(body_, 1);
    loadData(false);
}

// Defined here, where LatestLoad is a complete type, because the unique_ptr needs that to delete
// it.
PointageScreen::~PointageScreen() = default;

// Without a signed-in user importing is refused. An administrator passes without holding the
// specific permission. The result is just one of the conditions rebuild() checks before it shows
// the import button.
void PointageScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    importAllowed_ = user && (user->isAdmin || user->hasFeaturePermission("pointage", "importer"));
}

// With silent false the loading page covers the content, and loading_ makes rebuild() stop early
// until the data has arrived. With silent true the old content remains usable in the meantime.
void PointageScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    // The task holds its own shares of both services, so they stay alive if the screen is closed
    // during the load. The settings service is held by plain pointer and therefore has to outlive
    // the load.
    std::shared_ptr<PointageService> records = service_;
    std::shared_ptr<personnel::PersonnelService> staff = staff_;
    parametres::ParametresService* settings = &services_.parametresService();
    QPointer<PointageScreen> moi(this);
    // Work is split in two. This lambda talks to the services and touches no member of the screen;
    // the closure it returns writes the result into the screen, after checking through moi that
    // the screen still exists.
    load_->start([records, staff, settings, moi]() -> std::function<void()> {
        records->loadPointages();
        auto membres = staff->loadPersonnel();
        settings->chargerParametres();
        const auto generaux = settings->parametresGeneraux();
        // When there are no general settings, the default attendance settings stand in, so
        // settings_ holds usable values after any completed load.
        const auto s = generaux ? generaux->pointage : parametres::ParametresPointage::defaut();
        std::vector<personnel::Personnel> actifs;
        // Members with another status are left out here. They get no row in the table, and their
        // records appear in the day panel under "Inconnu" because getPersonnel() cannot find them.
        for (auto& m : membres)
            if (m.statut == "Actif") actifs.push_back(std::move(m));
        // mutable is needed for the move out of the captured list; in a const closure the
        // std::move below would quietly copy.
        return [moi, actifs = std::move(actifs), s]() mutable {
            if (!moi) return;
            moi->actifs_ = std::move(actifs);
            moi->settings_ = s;
            moi->loading_ = false;
            moi->rebuild();
        };
    });
}

// Looks through the active members loaded last and returns a copy, which the caller may keep
// across a reload. An inactive or unknown id gives nullopt.
std::optional<personnel::Personnel> PointageScreen::getPersonnel(std::int64_t id) const {
    for (const auto& p : actifs_)
        if (p.id == id) return p;
    return std::nullopt;
}

// Works as a toggle: choosing the day already open closes the panel, and another day moves the
// panel there with an empty search. Comparing year, month and day ignores any time of day in the
// two values. Closing here can leave search_ as it is, since opening a day clears it.
void PointageScreen::selectDate(const DateTime& day) {
    if (selected_ && selected_->year() == day.year() && selected_->month() == day.month() &&
        selected_->day() == day.day()) {
        selected_.reset();
    } else {
        selected_ = day;
        search_.clear();
    }
    rebuild();
}

void PointageScreen::closeSidebar() {
    selected_.reset();
    search_.clear();
    rebuild();
}

// The selected day belongs to the month being left, so the panel closes. Nothing is loaded again:
// the figures for the new month are computed from the records service_ already holds.
// previousMonth() does the same.
void PointageScreen::nextMonth() {
    pointageMoisSuivant(mois_, annee_);
    selected_.reset();
    rebuild();
}

void PointageScreen::previousMonth() {
    pointageMoisPrecedent(mois_, annee_);
    selected_.reset();
    rebuild();
}

// The comparison has to come before calendar_ is overwritten. toggleChanged_ asks
// buildViewToggleBar() for one animated change and stays false for a click on the active mode.
// Such a click still needs the rebuild, because a checkable button unchecks itself when clicked
// and the new bar restores the right state. The table has no day panel, so leaving the calendar
// drops the selection.
void PointageScreen::setCalendarMode(bool calendar) {
    toggleChanged_ = calendar_ != calendar && isVisible();
    calendar_ = calendar;
    if (!calendar) selected_.reset();
    rebuild();
}

// Refreshes the list alone. A full rebuild() would replace the search field while the user is
// typing in it and take away its focus and cursor.
void PointageScreen::setSearch(const QString& text) {
    search_ = text;
    rebuildSidebarList();
}

QWidget* PointageScreen::openImport() {
    // The wizard receives the services already resolved, so it works on the same database, user
    // service and refresh counter as this screen.
    auto* wizard = new PointageImportScreen(
        {.database = &services_.db(), .users = &services_.userService(), .refreshCounter = services_.refreshCounter});
    QPointer<PointageScreen> moi(this);
    // The wizard can outlive this screen, hence the guarded pointer. Data is loaded again just
    // when the wizard reports that a reload is due.
    wizard->onFinished = [moi](bool reload) {
        if (moi && reload) moi->loadData(false);
    };
    if (PageStack* stack = ptsStackOf(this)) {
        stack->push(wizard);
    } else {
        // As a window of its own the wizard has no parent to delete it, so it deletes itself when
        // closed. navigateToDetail() uses the same arrangement.
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->resize(size());
        wizard->show();
    }
    return wizard;
}

// Closes the day panel first, so the user returns to a plain month. p usually refers to the copy
// held by a panel row's click handler; rebuild() discards that row through a deferred deletion, so
// p remains valid until this method returns.
QWidget* PointageScreen::navigateToDetail(const personnel::Personnel& p) {
    selected_.reset();
    search_.clear();
    rebuild();
    // With this hook set, the member and month are reported to it and no detail screen is created,
    // so the caller gets nullptr.
    if (onOpenDetailForTests) {
        onOpenDetailForTests(p, mois_, annee_);
        return nullptr;
    }
    auto* detail = new PointageDetailScreen(p, mois_, annee_, services_);
    if (PageStack* stack = ptsStackOf(this)) {
        stack->push(detail);
    } else {
        detail->setAttribute(Qt::WA_DeleteOnClose);
        detail->resize(size());
        detail->show();
    }
    return detail;
}

// The bar is built once and kept. rebuild() later finds its title and import button by object
// name, so those names have to match the ones used there.
QWidget* PointageScreen::buildAppBar() {
    auto* barre = new QFrame;
    barre->setObjectName(QStringLiteral("pointageAppBar"));
    barre->setStyleSheet(QStringLiteral("QFrame#pointageAppBar { background: %1; } QLabel { color: white; }"
                                        " QToolButton { border: none; background: transparent; }")
                             .arg(ptsCss(kPtsPrimary)));
    auto* h = new QHBoxLayout(barre);
    h->setContentsMargins(16, 8, 16, 8);
    auto* titre = new QLabel(ptsQ(AppTerminologyService::instance().plural("pointage", "Pointage")));
    titre->setObjectName(QStringLiteral("pointageTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    h->addWidget(titre, 1);
    auto* importer = new QToolButton;
    importer->setObjectName(QStringLiteral("pointageImport"));
    importer->setIcon(AppTheme::icon("upload", Qt::white, 22));
    importer->setToolTip(QStringLiteral("Importer (badgeuse)"));
    // Hidden until rebuild() has been able to check the loaded settings, as the import option is
    // not known before.
    importer->setVisible(false);
    connect(importer, &QToolButton::clicked, this, [this] { openImport(); });
    h->addWidget(importer);
    auto* actualiser = new QToolButton;
    actualiser->setObjectName(QStringLiteral("pointageRefresh"));
    actualiser->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(false); });
    h->addWidget(actualiser);
    return barre;
}

// Recreates the whole page below the app bar from the current state. The title and the import
// button are updated before the loading check, so a change of terms reaches the title during a
// load too.
void PointageScreen::rebuild() {
    if (auto* titre = findChild<QLabel*>(QStringLiteral("pointageTitle")))
        titre->setText(ptsQ(AppTerminologyService::instance().plural("pointage", "Pointage")));
    if (auto* imp = findChild<QToolButton*>(QStringLiteral("pointageImport")))
        imp->setVisible(!loading_ && settings_.importBadgeuse && importAllowed_);
    if (loading_) return;
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildMonthSelector());
    v->addWidget(buildStatsBar());
    auto ligne = [] {
        auto* f = new QFrame;
        f->setFrameShape(QFrame::HLine);
        f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        return f;
    };
    v->addWidget(ligne());
    v->addWidget(buildViewToggleBar());
    v->addWidget(ligne());
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(0);
    // The layout it points to belongs to the page about to be replaced. If the panel stays closed,
    // the null value makes rebuildSidebarList() return instead of writing into a discarded list;
    // otherwise buildSidebar() sets it again.
    sidebarList_ = nullptr;
    // Whether a panel was open is read from the old page itself, before it is replaced at the end.
    // Selecting another day finds the old panel, so the new one appears without a slide.
    QWidget* ancienPanneau = content_ ? content_->findChild<QFrame*>(QStringLiteral("pointageSidebar")) : nullptr;
    const bool panneau = calendar_ && selected_;
    if (ancienPanneau && !panneau && isVisible()) {
        // The panel's picture slides out where it stood, while the state it
        // showed is already gone.
        auto* fantome = new QLabel;
        fantome->setObjectName(QStringLiteral("pointageSidebarClosing"));
        // The picture has to be taken now, while the old panel is still in place. The label then
        // shrinks from the panel's width to nothing in 220 ms and removes itself, giving its space
        // to the calendar or table beside it.
        fantome->setPixmap(ancienPanneau->grab());
        fantome->setAlignment(Qt::AlignRight | Qt::AlignTop);
        fantome->setMinimumWidth(0);
        rangee->addWidget(fantome);
        auto* anim = new QPropertyAnimation(fantome, "maximumWidth", fantome);
        anim->setDuration(220);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        anim->setStartValue(ancienPanneau->width());
        anim->setEndValue(0);
        connect(anim, &QPropertyAnimation::finished, fantome, [fantome] {
            fantome->hide();
            fantome->deleteLater();
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (panneau) {
        rangee->addWidget(buildSidebar(/*animate=*/ancienPanneau == nullptr));
        auto* sep = new QFrame;
        sep->setFrameShape(QFrame::VLine);
        sep->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        rangee->addWidget(sep);
    }
    rangee->addWidget(calendar_ ? buildCalendarView() : buildTableView(), 1);
    v->addLayout(rangee, 1);
    // Done last, because the steps above still read the old page through content_ and
    // ancienPanneau.
    pointageRemplacerContenu(body_, content_, contenu);
}

QWidget* PointageScreen::buildMonthSelector() {
    return pointageSelecteurMois(this, QStringLiteral("pointage"), mois_, annee_, [this] { previousMonth(); },
                                 [this] { nextMonth(); });
}

// Totals cover the displayed month and come from service_, so they follow the arrows without a new
// load.
QWidget* PointageScreen::buildStatsBar() {
    const StatistiquesMois st = service_->getStatistiquesMois(mois_, annee_);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(12);
    // nom becomes the object name of the figure, and nom plus "Label" that of its caption, for
    // instance statRetards and statRetardsLabel. The cards share the width equally through their
    // stretch of 1.
    auto carte = [h](const char* icon, const QString& valeur, const QString& label, QRgb couleur, const char* nom) {
        auto* f = new QFrame;
        f->setObjectName(QStringLiteral("statCard"));
        f->setStyleSheet(QStringLiteral("QFrame#statCard { background: white; border-radius: 8px; border: 1px solid #E6E6E6; }"));
        auto* v = new QVBoxLayout(f);
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon(icon, QColor::fromRgba(couleur), 22).pixmap(22, 22));
        v->addWidget(ic, 0, Qt::AlignCenter);
        auto* val = new QLabel(valeur);
        val->setObjectName(QString::fromLatin1(nom));
        val->setAlignment(Qt::AlignCenter);
        val->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ptsCss(couleur)));
        v->addWidget(val);
        auto* lab = new QLabel(label);
        lab->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Label"));
        lab->setAlignment(Qt::AlignCenter);
        lab->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
        v->addWidget(lab);
        h->addWidget(f, 1);
    };
    carte("fact_check", QString::number(st.totalPointages),
          ptsQ(AppTerminologyService::instance().plural("pointage", "Pointages")), kPtsPrimary, "statPointages");
    carte("person_off", QString::number(st.totalAbsences), QStringLiteral("Absences"), kPtsViolet, "statAbsences");
    carte("schedule", QString::number(st.totalRetards), QStringLiteral("Retards"), kPtsOrange, "statRetards");
    // Dividing by 60.0 keeps the fraction: 90 minutes are 1.5 hours, where an integer division
    // would leave 1.
    carte("more_time", pointageHeuresDecimal(static_cast<double>(st.totalMinutesSupp) / 60.0),
          QStringLiteral("Heures Supp."), kPtsBleu, "statHeuresSupp");
    return w;
}

QWidget* PointageScreen::buildViewToggleBar() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 6, 16, 6);
    h->addStretch(1);
    // Pairs each button with whether its mode is the current one, so the animation below can drive
    // the two in opposite directions.
    std::vector<std::pair<QPushButton*, bool>> boutons;
    auto bouton = [this, h, &boutons](const char* nom, const char* icon, const QString& texte, bool calendrier) {
        const bool actif = calendar_ == calendrier;
        auto* b = new QPushButton(texte);
        b->setObjectName(QString::fromLatin1(nom));
        b->setCheckable(true);
        b->setChecked(actif);
        b->setIcon(AppTheme::icon(icon, QColor::fromRgba(actif ? kPtsPrimary : kPtsGris), 18));
        b->setStyleSheet(ptsToggleStyle(actif ? 1.0 : 0.0));
        connect(b, &QPushButton::clicked, this, [this, calendrier] { setCalendarMode(calendrier); });
        h->addWidget(b);
        boutons.emplace_back(b, actif);
    };
    bouton("viewCalendar", "calendar_month", QStringLiteral("Calendrier"), true);
    bouton("viewTable", "list", QStringLiteral("Tableau"), false);
    // Consumed here, so the next rebuild for another reason, such as a change of month, draws the
    // bar without animating.
    if (toggleChanged_) {
        // The tint passes from the old mode's button to the new one's.
        toggleChanged_ = false;
        auto* anim = new QVariantAnimation(w);
        anim->setObjectName(QStringLiteral("viewToggleAnimation"));
        anim->setDuration(160);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // The bar is new and already shows the final state, so the buttons are first put back to
        // the opposite look. The animation then carries the active one from 0 to 1 and the other
        // from 1 to 0.
        for (auto& [b, actif] : boutons) b->setStyleSheet(ptsToggleStyle(actif ? 0.0 : 1.0));
        // The list is captured by value because the local one ends with this method. The buttons
        // and the animation belong to w, so replacing the bar midway ends the animation together
        // with the buttons it styles.
        connect(anim, &QVariantAnimation::valueChanged, w, [boutons](const QVariant& v) {
            // not typed: an animation's value
            const double t = v.toDouble();
            for (const auto& [b, actif] : boutons) b->setStyleSheet(ptsToggleStyle(actif ? t : 1.0 - t));
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return w;
}

// Lays the month out in weeks starting on Monday. Row 0 holds the headings, and cell number
// cellule goes to row 1 + cellule / 7, column cellule % 7.
QWidget* PointageScreen::buildCalendarView() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pointageCalendar"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QWidget;
    auto* oh = new QHBoxLayout(outer);
    auto* grille = new QWidget;
    grille->setObjectName(QStringLiteral("calendarGrid"));
    grille->setMaximumWidth(760);
    auto* g = new QGridLayout(grille);
    g->setSpacing(4);
    static const char* const kEntetes[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    for (int c = 0; c < 7; ++c) {
        auto* l = new QLabel(QString::fromLatin1(kEntetes[c]));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: #5D5D5D; font-weight: 600;"));
        g->addWidget(l, 0, c);
        g->setColumnStretch(c, 1);
    }
    const DateTime premier = DateTime::local(annee_, mois_, 1);
    const int w = premier.weekday();
    const int n = ptsDaysInMonth(mois_, annee_);
    const DateTime today = DateTime::now();
    int cellule = 0;
    // Adds a blank cell and moves the counter on, so it serves both before the 1st and after the
    // last day. February 2024 starts on a Thursday: three blanks, 29 days, then three more blanks
    // complete the fifth row at 35 cells.
    auto vide = [&] {
        auto* e = new QWidget;
        e->setObjectName(QStringLiteral("emptyCell"));
        e->setMinimumHeight(64);
        g->addWidget(e, 1 + cellule / 7, cellule % 7);
        ++cellule;
    };
    // Runs weekday - 1 times: not at all when the month starts on a Monday, six times when it
    // starts on a Sunday.
    for (int i = 1; i < w; ++i) vide();
    for (int jour = 1; jour <= n; ++jour) {
        const DateTime d = DateTime::local(annee_, mois_, jour);
        const bool weekend = d.weekday() >= 6;
        const bool choisi = selected_ && selected_->year() == annee_ && selected_->month() == mois_ && selected_->day() == jour;
        const bool aujourdhui = today.year() == annee_ && today.month() == mois_ && today.day() == jour;
        auto* b = new QPushButton;
        b->setObjectName(QStringLiteral("day_%1").arg(jour));
        b->setMinimumHeight(64);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setProperty("selected", choisi);
        // Selection outranks today, so a cell does not carry both marks. The colours below follow
        // the same order.
        b->setProperty("today", aujourdhui && !choisi);
        QString fond = QStringLiteral("white");
        QString bord = QStringLiteral("1px solid #F0F0F0");
        QString couleur = QStringLiteral("#1F1F1F");
        // The weekend look comes first and hides the frame for today. Further down such a cell is
        // also disabled, and gets neither badges nor a click handler.
        if (weekend) {
            fond = QStringLiteral("#F3F3F3");
            couleur = ptsCss(kPtsGris);
        } else if (choisi) {
            fond = ptsCssA(kPtsPrimary, 0.15);
            bord = QStringLiteral("2px solid %1").arg(ptsCss(kPtsPrimary));
            couleur = ptsCss(kPtsPrimary);
        } else if (aujourdhui) {
            fond = ptsCssA(kPtsPrimary, 0.07);
            bord = QStringLiteral("2px solid %1").arg(ptsCssA(kPtsPrimary, 0.5));
        }
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 6px; }").arg(fond, bord));
        auto* bv = new QVBoxLayout(b);
        bv->setContentsMargins(4, 4, 4, 4);
        bv->setSpacing(2);
        auto* num = new QLabel(QString::number(jour));
        num->setObjectName(QStringLiteral("dayNumber"));
        num->setAlignment(Qt::AlignCenter);
        num->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; background: transparent; border: none;").arg(couleur));
        bv->addWidget(num);
        if (weekend) {
            b->setEnabled(false);
        } else {
            // A day without any record stays bare, while one with records shows its number present
            // even when that is 0. The absence badge appears from one absence up.
            if (!service_->getPointagesForDate(d).empty()) {
                const auto st = service_->getStatistiquesJour(d);
                auto* badges = new QHBoxLayout;
                badges->setSpacing(3);
                badges->addStretch(1);
                auto mini = [badges](const char* nom, const QString& texte, QRgb c) {
                    auto* l = new QLabel(texte);
                    l->setObjectName(QString::fromLatin1(nom));
                    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 0 4px;"
                                                    " font-size: 11px; font-weight: 600; border: none;")
                                         .arg(ptsCssA(c, 0.15), ptsCss(c)));
                    badges->addWidget(l);
                };
                mini("dayPresents", QStringLiteral("✓ %1").arg(ptsFigure(st, "presents")), kPtsVert);
                if (const auto a = ptsFigure(st, "absents"); a > 0)
                    mini("dayAbsents", QStringLiteral("✗ %1").arg(a), kPtsViolet);
                badges->addStretch(1);
                bv->addLayout(badges);
            }
            // d is captured by value, since it changes with each turn of the loop and the click
            // comes long after.
            connect(b, &QPushButton::clicked, this, [this, d] { selectDate(d); });
        }
        bv->addStretch(1);
        g->addWidget(b, 1 + cellule / 7, cellule % 7);
        ++cellule;
    }
    while (cellule % 7 != 0) vide();
    oh->addStretch(0);
    oh->addWidget(grille, 1);
    oh->addStretch(0);
    scroll->setWidget(outer);
    return scroll;
}

// One row per active member, in the order of actifs_, with the month's summary computed by
// service_ for each. The table is read-only.
QWidget* PointageScreen::buildTableView() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 12, 16, 12);
    auto* table = new QTableWidget(static_cast<int>(actifs_.size()), 6);
    table->setObjectName(QStringLiteral("pointageTable"));
    table->setMaximumWidth(900);
    table->setHorizontalHeaderLabels({QStringLiteral("Employé"), QStringLiteral("Présences"), QStringLiteral("Absences"),
                                      QStringLiteral("Retards"), QStringLiteral("H. Travaillées"), QStringLiteral("H. Supp.")});
    table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #F3F3F3; font-weight: 600; }"));
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QColor normal = palette().color(QPalette::Text);
    // Lateness and overtime are coloured from one full minute. A total of 45 seconds keeps the
    // normal text colour.
    const auto uneMinute = std::chrono::minutes(1);
    for (int r = 0; r < static_cast<int>(actifs_.size()); ++r) {
        const auto& p = actifs_[static_cast<std::size_t>(r)];
        const PointageResume res = service_->getResumeMensuel(p.id, mois_, annee_);
        auto* cell = new QWidget;
        auto* ch = new QHBoxLayout(cell);
        ch->setContentsMargins(6, 2, 6, 2);
        ch->addWidget(new personnel::PersonnelAvatar(p, {.size = 16}));
        ch->addWidget(new QLabel(ptsQ(p.fullName())), 1);
        table->setCellWidget(r, 0, cell);
        // The avatar and name on screen come from the cell widget above. This item gives the cell
        // its text as well, so code reading the table finds the name; being transparent, it does
        // not show a second time behind the widget.
        auto* nom = new QTableWidgetItem(ptsQ(p.fullName()));
        nom->setForeground(Qt::transparent);
        table->setItem(r, 0, nom);
        auto put = [&](int c, const QString& t, QColor col) {
            auto* it = new QTableWidgetItem(t);
            it->setTextAlignment(Qt::AlignCenter);
            it->setForeground(col);
            table->setItem(r, c, it);
        };
        put(1, QString::number(res.joursPresents), QColor::fromRgba(kPtsVert));
        put(2, QString::number(res.joursAbsents), res.joursAbsents >= 1 ? QColor::fromRgba(kPtsViolet) : normal);
        put(3, ptsQ(Pointage::formatDuration(res.retardTotal)),
            res.retardTotal >= uneMinute ? QColor::fromRgba(kPtsOrange) : normal);
        put(4, ptsQ(Pointage::formatDuration(res.heuresTravaillees)), normal);
        put(5, ptsQ(Pointage::formatDuration(res.heuresSupp)), res.heuresSupp >= uneMinute ? QColor::fromRgba(kPtsBleu) : normal);
        table->setRowHeight(r, 44);
    }
    h->addStretch(0);
    h->addWidget(table, 1);
    h->addStretch(0);
    return w;
}

// Requires selected_ to be set, as it is dereferenced at once; rebuild() checks this before
// calling. The animate flag tells a panel that is just appearing from one that moves to another
// day.
QWidget* PointageScreen::buildSidebar(bool animate) {
    auto* panneau = new QFrame;
    panneau->setObjectName(QStringLiteral("pointageSidebar"));
    panneau->setFixedWidth(320);
    panneau->setStyleSheet(QStringLiteral("QFrame#pointageSidebar { background: white; }"));
    auto* v = new QVBoxLayout(panneau);
    v->setContentsMargins(12, 12, 12, 12);
    auto* tete = new QHBoxLayout;
    auto* tv = new QVBoxLayout;
    auto* jour = new QLabel(pointageJourMois(*selected_));
    jour->setObjectName(QStringLiteral("sidebarDay"));
    jour->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    tv->addWidget(jour);
    // Counts the day's records regardless of the search text, so this figure can exceed the number
    // of rows listed. The plural s starts at 2, as French writes "0 pointage" and "1 pointage".
    const std::size_t k = service_->getPointagesForDate(*selected_).size();
    auto* compte = new QLabel(QStringLiteral("%1 pointage%2").arg(k).arg(k >= 2 ? QStringLiteral("s") : QString()));
    compte->setObjectName(QStringLiteral("sidebarCount"));
    compte->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    tv->addWidget(compte);
    tete->addLayout(tv, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("sidebarClose"));
    fermer->setIcon(AppTheme::icon("close", QColor::fromRgba(kPtsGris), 20));
    fermer->setToolTip(QStringLiteral("Fermer"));
    connect(fermer, &QToolButton::clicked, this, [this] { closeSidebar(); });
    tete->addWidget(fermer, 0, Qt::AlignTop);
    v->addLayout(tete);
    // Starts with the current search text, so a silent reload does not lose what was typed. The
    // text is set before the signal is connected, and so does not trigger setSearch() during
    // construction.
    auto* recherche = new QLineEdit(search_);
    recherche->setObjectName(QStringLiteral("sidebarSearch"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    connect(recherche, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    v->addWidget(recherche);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* liste = new QWidget;
    sidebarList_ = new QVBoxLayout(liste);
    sidebarList_->setContentsMargins(0, 0, 0, 0);
    sidebarList_->setSpacing(6);
    scroll->setWidget(liste);
    v->addWidget(scroll, 1);
    // Has to come after sidebarList_ has been pointed at the new layout, since that is where the
    // rows go.
    rebuildSidebarList();
    // The panel slides in over a short moment when it appears; moving to
    // another day keeps it in place.
    if (animate) {
        auto* anim = new QPropertyAnimation(panneau, "maximumWidth", panneau);
        anim->setDuration(220);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        anim->setStartValue(0);
        anim->setEndValue(320);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return panneau;
}

// Refills the list for the selected day and the current search text. Called when the panel is
// built and on each change of the search text; without an open panel it does nothing.
void PointageScreen::rebuildSidebarList() {
    if (!sidebarList_ || !selected_) return;
    // Empties the layout from the front. takeAt() hands over the layout item, which must be
    // deleted here, but the widget in it is separate and needs its own removal. The closing
    // stretch is an item without a widget, hence the check.
    while (QLayoutItem* item = sidebarList_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const QString filtre = search_.toLower();
    std::vector<Pointage> jour = service_->getPointagesForDate(*selected_);
    int montres = 0;
    for (const auto& p : jour) {
        const auto membre = getPersonnel(p.personnelId);
        // Both sides are lowercased and compared as substrings of the name or the poste, so "MAR"
        // keeps "Omar". A record whose member is not among the active ones has no name to search
        // and drops out as soon as a filter is typed.
        if (!filtre.isEmpty()) {
            if (!membre) continue;
            if (!ptsQ(membre->fullName()).toLower().contains(filtre) && !ptsQ(membre->poste).toLower().contains(filtre))
                continue;
        }
        ++montres;
        const std::string statut = getStatutArrivee(p);
        const QColor couleur = pointageStatutColor(statut);
        auto* item = new QPushButton;
        item->setObjectName(QStringLiteral("sidebarItem"));
        item->setProperty("personnelId", static_cast<qlonglong>(p.personnelId));
        // Without a known member there is no detail screen to open, so the row is shown but
        // disabled, and further down it gets neither chevron nor click handler.
        item->setEnabled(membre.has_value());
        item->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #EDEDED; border-radius: 8px;"
                                           " text-align: left; }"));
        item->setMinimumHeight(58);
        auto* h = new QHBoxLayout(item);
        h->setContentsMargins(0, 4, 8, 4);
        h->addWidget(pointageBandeStatut(couleur));
        h->addWidget(new personnel::PersonnelAvatar(membre, {.size = 18}));
        auto* tv = new QVBoxLayout;
        auto* nom = new QLabel(membre ? ptsQ(membre->fullName()) : QStringLiteral("Inconnu"));
        nom->setObjectName(QStringLiteral("sidebarName"));
        nom->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
        tv->addWidget(nom);
        auto* heures = new QLabel(ptsQ(Pointage::formatTime(p.heureArrivee)) + QStringLiteral(" – ") +
                                  ptsQ(Pointage::formatTime(p.heureDepart)));
        heures->setObjectName(QStringLiteral("sidebarTimes"));
        heures->setStyleSheet(QStringLiteral("color: #5D5D5D; border: none;"));
        tv->addWidget(heures);
        h->addLayout(tv, 1);
        auto* dv = new QVBoxLayout;
        auto* badge = new LumoBadge(ptsQ(statut), {.color = couleur});
        badge->setObjectName(QStringLiteral("sidebarStatus"));
        dv->addWidget(badge, 0, Qt::AlignRight);
        if (membre) {
            auto* chevron = new QLabel;
            chevron->setPixmap(AppTheme::icon("chevron_right", QColor::fromRgba(kPtsGris), 16).pixmap(16, 16));
            chevron->setStyleSheet(QStringLiteral("border: none;"));
            dv->addWidget(chevron, 0, Qt::AlignRight);
            // The handler needs its own copy, because membre ends with this turn of the loop and
            // actifs_ may be replaced by a reload before the click.
            const personnel::Personnel m = *membre;
            connect(item, &QPushButton::clicked, this, [this, m] { navigateToDetail(m); });
        }
        h->addLayout(dv);
        sidebarList_->addWidget(item);
    }
    // Tells apart a search that matched nothing from a day that has no records.
    if (montres == 0) {
        auto* vide = new QLabel(!search_.isEmpty()
                                    ? QStringLiteral("Aucun résultat")
                                    : QStringLiteral("Aucun ") +
                                          ptsQ(AppTerminologyService::instance().singularLower("pointage", "pointage")) +
                                          QStringLiteral(" ce jour"));
        vide->setObjectName(QStringLiteral("sidebarEmpty"));
        vide->setAlignment(Qt::AlignCenter);
        vide->setStyleSheet(QStringLiteral("color: #8A8A8A; padding: 24px;"));
        sidebarList_->addWidget(vide);
    }
    // Takes up the free height so that a few rows stay together at the top instead of spreading
    // over the panel.
    sidebarList_->addStretch(1);
}

}  // namespace tavrin::pointage
