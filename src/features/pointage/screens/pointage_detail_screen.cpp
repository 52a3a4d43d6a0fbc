/*
 * Shows one staff member's clock-in month as a page of cards, charts and record rows. Data takes
 * one path: loadData() runs the service reads in a job, the closure that job returns stores
 * settings and department, refreshData() derives the sorted records and the monthly summary, and
 * rebuild() creates the widgets from that state. A month step enters at refreshData(), so it
 * starts no load, while a refresh tick enters at loadData(). The build methods only read members,
 * which therefore have to be set before rebuild() runs.
 */
#include "features/pointage/screens/pointage_detail_screen.h"
#include "features/pointage/screens/pointage_detail_charts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/parametres/services/parametres_service.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/pointage/services/pointage_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::pointage {

namespace {

// Written as alpha, red, green, blue. QColor::fromRgba() honours the alpha byte, so FF keeps icons
// and badges opaque, and ptdCss() loses nothing although name() drops the alpha.
constexpr QRgb kPtdPrimary = 0xFF006699;
constexpr QRgb kPtdVert = 0xFF0F7B0F;
constexpr QRgb kPtdBleu = 0xFF0078D4;
constexpr QRgb kPtdOrange = 0xFFD83B01;
constexpr QRgb kPtdViolet = 0xFF7B1FA2;
constexpr QRgb kPtdGris = 0xFF8A8A8A;

QString ptdQ(const std::string& s) { return QString::fromStdString(s); }
QString ptdCss(QRgb c) { return QColor::fromRgba(c).name(); }
// French plural: 0 and 1 stay singular, so the absence card reads "0 jour", "1 jour", then "2
// jours".
QString ptdS(std::int64_t n) { return n >= 2 ? QStringLiteral("s") : QString(); }

// Compares with the exact French status text, accents and apostrophe included. A status worded
// differently, or one not listed such as "Incomplet", falls through to the question mark icon.
const char* ptdStatutIcon(const std::string& statut) {
    if (statut == "En avance") return "trending_up";
    if (statut == "À l'heure") return "check_circle";
    if (statut == "En retard") return "schedule";
    if (statut == "Absent") return "cancel";
    return "help";
}

// The label is created without a parent, so the caller has to put it into a layout, which gives it
// its owner. The object name is how the tests find a label; leave it out when nothing looks the
// label up.
QLabel* ptdLabel(const QString& text, const QString& style, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(style);
    return l;
}

QLabel* ptdIcon(const char* icon, QRgb c, int px = 16) {
    auto* l = new QLabel;
    l->setPixmap(AppTheme::icon(icon, QColor::fromRgba(c), px).pixmap(px, px));
    return l;
}

}  // namespace

// The break punches count only when modePointage is 4; in other modes arrival and departure are
// enough. In four-punch mode a day with a break start but no return is incomplete, and so stays
// out of the divisor of the average in buildSummaryStats().
bool pointageEstComplet(const Pointage& p, const parametres::ParametresPointage& s) {
    if (p.estAbsent || !p.heureArrivee || !p.heureDepart) return false;
    return s.modePointage != 4 || (p.heureSortiePause && p.heureRetourPause);
}

// Arriving at 07:40 for a planned 08:00 gives 20 minutes; arriving at 08:20 gives minus 20,
// returned as zero. A record without arrival also gives zero, so zero doesn't tell whether the
// member came.
Duration pointageAvance(const Pointage& p, const parametres::ParametresPointage& s) {
    if (!p.heureArrivee) return Duration{0};
    // Converted to local time first because the planned start is a wall-clock hour: year, month
    // and day have to come from the same zone, or an arrival near midnight could be compared with
    // the wrong day.
    const DateTime a = p.heureArrivee->toLocal();
    const DateTime prevu = DateTime::local(a.year(), a.month(), a.day(), static_cast<int>(s.heureDebutPrevu),
                                           static_cast<int>(s.minuteDebutPrevu));
    const Duration d = prevu.difference(a);
    return d.count() > 0 ? d : Duration{0};
}

// services_ is declared before service_ and departments_ in the class, and both need
// services_.db(). Members are initialised in declaration order, so moving services_ below them
// would read it before it exists.
PointageDetailScreen::PointageDetailScreen(personnel::Personnel personnel, int mois, int annee,
                                           PointageScreenServices services, QWidget* parent)
    : QWidget(parent),
      personnel_(std::move(personnel)),
      services_(services),
      service_(std::make_shared<PointageService>(std::vector<Pointage>{}, services_.db())),
      departments_(std::make_shared<personnel::DepartmentService>(services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      mois_(mois),
      annee_(annee) {
    setObjectName(QStringLiteral("pointageDetailScreen"));
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the page colour set below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#pointageDetailScreen { background: #F4F6FA; }"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new QFrame;
    barre->setObjectName(QStringLiteral("pointageDetailAppBar"));
    barre->setStyleSheet(QStringLiteral("QFrame#pointageDetailAppBar { background: %1; } QLabel { color: white; }"
                                        " QToolButton { border: none; background: transparent; }")
                             .arg(ptdCss(kPtdPrimary)));
    auto* bh = new QHBoxLayout(barre);
    bh->setContentsMargins(8, 8, 16, 8);
    auto* retour = new QToolButton;
    retour->setObjectName(QStringLiteral("pointageDetailBack"));
    retour->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    QPointer<PointageDetailScreen> moi(this);
    // Climbs from the screen through its parents to the nearest PageStack and pops it. With no
    // stack above, as when the screen is a window of its own, it closes the widget instead. The
    // return after pop() matters: the loop must not go on reading parents of a page that has just
    // been taken off.
    connect(retour, &QToolButton::clicked, this, [moi] {
        if (!moi) return;
        for (QWidget* p = moi; p; p = p->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(p)) {
                stack->pop();
                return;
            }
        moi->close();
    });
    bh->addWidget(retour);
    bh->addWidget(ptdLabel(QStringLiteral("Pointage - ") + ptdQ(personnel_.fullName()),
                           QStringLiteral("font-size: 18px; font-weight: 700;"), "pointageDetailTitle"),
                  1);
    racine->addWidget(barre);
    body_ = new QStackedWidget;
    // The waiting page has to be added first: loadData() shows it by its index, 0.
    body_->addWidget(pointagePageAttente("pointageDetailLoading"));
    racine->addWidget(body_, 1);

    // Created after body_, because the callback runs loadData(), which uses body_ at once. The
    // direct call below does the first load without waiting for a refresh tick.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    loadData();
}

// Defined here rather than in the header because std::unique_ptr needs the complete LatestLoad
// type at the point where it destroys it.
PointageDetailScreen::~PointageDetailScreen() = default;

// Works in two stages. The lambda given to start() reads through the services and touches no
// widget; it returns a second lambda that writes the results to the screen. Keep widget access out
// of the first stage, since the screen may be gone while that one is still running.
void PointageDetailScreen::loadData() {
    loading_ = true;
    body_->setCurrentIndex(0);
    // The job holds its own shared pointers and a copy of the department id, so it never reaches
    // through this. The settings service goes in as a plain pointer and has to outlive the job.
    std::shared_ptr<PointageService> records = service_;
    std::shared_ptr<personnel::DepartmentService> depts = departments_;
    parametres::ParametresService* settings = &services_.parametresService();
    const auto deptId = personnel_.departementId;
    QPointer<PointageDetailScreen> moi(this);
    load_->start([records, depts, settings, deptId, moi]() -> std::function<void()> {
        records->loadPointages();
        // Only the departments are optional. An exception from the records or the settings leaves
        // the job before it returns a closure, so nothing is applied to the screen.
        try {
            depts->loadDepartments();
        } catch (const std::exception&) {
            // Without departments the department line is left out.
        }
        settings->chargerParametres();
        const auto generaux = settings->parametresGeneraux();
        // With no general settings stored, the default time-clock settings apply, so the rest of
        // the screen needs no test for missing settings.
        const auto s = generaux ? generaux->pointage : parametres::ParametresPointage::defaut();
        auto dept = deptId ? depts->getDepartmentById(*deptId) : std::nullopt;
        return [moi, s, dept]() {
            // The screen can be destroyed between the start of the load and this call; the
            // QPointer is then null and the results are dropped.
            if (!moi) return;
            // Settings and department go in before refreshData(), which passes the settings to the
            // monthly summary and then builds the header from both.
            moi->settings_ = s;
            moi->department_ = dept;
            moi->refreshData();
        };
    });
}

// Needs service_ already loaded and settings_ already set. It is shared by the end of a load and
// by the month steps, so the records, the summary and the widgets always change together.
void PointageDetailScreen::refreshData() {
    records_ = service_->getPointagesForMonth(personnel_.id, mois_, annee_);
    // The rows and charts read the records in this order. The stable sort leaves records with
    // equal dates in the order the service gave them.
    std::stable_sort(records_.begin(), records_.end(), [](const Pointage& a, const Pointage& b) { return a.date < b.date; });
    // The planned hours come from the settings, so the overtime total follows the configured day:
    // with 08:00 to 16:00 planned, less one hour, it counts from 7 hours.
    resume_ = service_->getResumeMensuel(personnel_.id, mois_, annee_,
                                         {.heureDebutPrevu = settings_.heureDebutPrevu,
                                          .minuteDebutPrevu = settings_.minuteDebutPrevu,
                                          .heuresJournalieres = settings_.heuresJournalieres(),
                                          .modePointage = settings_.modePointage});
    loading_ = false;
    rebuild();
}

void PointageDetailScreen::nextMonth() {
    // Month and year are updated in place and together, so that a step across the turn of the year
    // changes both.
    pointageMoisSuivant(mois_, annee_);
    refreshData();
}

void PointageDetailScreen::previousMonth() {
    pointageMoisPrecedent(mois_, annee_);
    refreshData();
}

// Nothing is updated in place: a new widget tree is built from the current members and replaces
// the old one. Widget pointers obtained before a rebuild must therefore not be kept.
void PointageDetailScreen::rebuild() {
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Header and month selector sit outside the scroll area, so they stay visible while the cards
    // and records scroll.
    v->addWidget(buildPersonnelHeader());
    v->addWidget(buildMonthSelector());
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pointageDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* colonne = new QWidget;
    auto* cv = new QVBoxLayout(colonne);
    cv->setContentsMargins(16, 8, 16, 16);
    cv->setSpacing(16);
    cv->addWidget(buildSummaryStats());
    cv->addWidget(pointageBuildPerformanceIndicators(records_, settings_));
    cv->addWidget(new PointageChartsSection(records_, resume_, settings_));
    cv->addWidget(buildPointagesList());
    cv->addStretch(1);
    scroll->setWidget(colonne);
    v->addWidget(scroll, 1);
    // content_ tracks the page on display, so the helper gets it along with the stack and the new
    // page. The swap comes last, once the new page is fully built.
    pointageRemplacerContenu(body_, content_, contenu);
}

QWidget* PointageDetailScreen::buildPersonnelHeader() {
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("detailHeader"));
    // The selector names the object because QLabel derives from QFrame: a plain QFrame rule would
    // draw the border around the labels inside as well. The summary and record cards do the same.
    carte->setStyleSheet(QStringLiteral("QFrame#detailHeader { background: white; border-bottom: 1px solid #E6E6E6; }"));
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(16, 12, 16, 12);
    h->addWidget(new personnel::PersonnelAvatar(personnel_, {.size = 32}));
    auto* mv = new QVBoxLayout;
    mv->addWidget(ptdLabel(ptdQ(personnel_.fullName()), QStringLiteral("font-size: 17px; font-weight: 700;"), "headerName"));
    auto ligne = [mv](const char* icon, const QString& t, const char* nom) {
        auto* r = new QHBoxLayout;
        r->addWidget(ptdIcon(icon, kPtdGris));
        r->addWidget(ptdLabel(t, QStringLiteral("color: #5D5D5D;"), nom), 1);
        mv->addLayout(r);
    };
    ligne("work", ptdQ(personnel_.poste), "headerPoste");
    // Absent when the member has no department id, when the id isn't found or when the departments
    // could not be read; the header is then one line shorter.
    if (department_) ligne("business", ptdQ(department_->nom), "headerDepartment");
    h->addLayout(mv, 1);
    auto* dv = new QVBoxLayout;
    auto* contrat = new LumoBadge(ptdQ(personnel_.typeContrat), {.color = QColor::fromRgba(kPtdPrimary)});
    contrat->setObjectName(QStringLiteral("headerContrat"));
    dv->addWidget(contrat, 0, Qt::AlignRight);
    dv->addWidget(ptdLabel(ptdQ(settings_.debutFormate()) + QStringLiteral(" - ") + ptdQ(settings_.finFormate()),
                           QStringLiteral("color: #8A8A8A; font-size: 11px;"), "headerHoraires"),
                  0, Qt::AlignRight);
    h->addLayout(dv);
    return carte;
}

QWidget* PointageDetailScreen::buildMonthSelector() {
    return pointageSelecteurMois(this, QStringLiteral("detail"), mois_, annee_, [this] { previousMonth(); },
                                 [this] { nextMonth(); });
}

// Mixes two sources: days and hours come from resume_, while the number of complete records is
// counted here with pointageEstComplet(). The average divides by that count, not by the days
// present.
QWidget* PointageDetailScreen::buildSummaryStats() {
    const std::int64_t W = resume_.joursPresents;
    const std::int64_t A = resume_.joursAbsents;
    const std::int64_t n = std::count_if(records_.begin(), records_.end(),
                                         [this](const Pointage& p) { return pointageEstComplet(p, settings_); });
    const std::int64_t minutes = std::chrono::duration_cast<std::chrono::minutes>(resume_.heuresTravaillees).count();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto carte = [h](const char* icon, const QString& label, const QString& valeur, const QString& detail, QRgb c,
                     const char* nom) {
        auto* f = new QFrame;
        f->setObjectName(QStringLiteral("summaryCard"));
        f->setStyleSheet(QStringLiteral("QFrame#summaryCard { background: white; border-radius: 8px; border: 1px solid #E6E6E6; }"));
        auto* v = new QVBoxLayout(f);
        auto* t = new QHBoxLayout;
        t->addWidget(ptdIcon(icon, c, 18));
        t->addWidget(ptdLabel(label, QStringLiteral("color: #8A8A8A;")), 1);
        v->addLayout(t);
        v->addWidget(ptdLabel(valeur, QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ptdCss(c)),
                              nom));
        // The joined name is a temporary that lives until the end of this full expression;
        // ptdLabel() copies it into a QString before that, so the pointer is never used
        // afterwards.
        v->addWidget(ptdLabel(detail, QStringLiteral("color: #8A8A8A; font-size: 11px;"),
                              (std::string(nom) + "Detail").c_str()));
        h->addWidget(f, 1);
    };
    // Three days present and two absent give 100 * 3 / 5 = 60%. A month without either would
    // divide by zero and shows 0% instead.
    const double taux = W + A == 0 ? 0.0 : 100.0 * static_cast<double>(W) / static_cast<double>(W + A);
    carte("event_available", QStringLiteral("Jours travaillés"), QStringLiteral("%1 / %2 jours").arg(W).arg(W + A),
          QStringLiteral("Taux de présence : %1%").arg(std::lround(taux)), kPtdVert, "cardJours");
    // The second placeholder occurs twice in the long sentence and one arg() call fills both, so
    // noun and participle agree: "2 jours manqués".
    carte("event_busy", QStringLiteral("Absences"), QStringLiteral("%1 jour%2").arg(A).arg(ptdS(A)),
          A == 0 ? QStringLiteral("Aucune absence ce mois")
                 : QStringLiteral("%1 jour%2 manqué%2 ce mois").arg(A).arg(ptdS(A)),
          kPtdViolet, "cardAbsences");
    // Minutes per complete record, turned into hours: 870 minutes over 2 records is 435, or 7.25
    // hours, shown as "7,3". Without a complete record the average is 0.
    const std::string moyenne = MontantFormat{.decimals = 1}.format(
        n == 0 ? 0.0 : static_cast<double>(minutes) / static_cast<double>(n) / 60.0);
    carte("schedule", QStringLiteral("Heures totales"), ptdQ(Pointage::formatDuration(resume_.heuresTravaillees)),
          QStringLiteral("Moyenne : %1h par jour").arg(QString::fromStdString(moyenne)), kPtdPrimary, "cardHeures");
    // Overtime below one whole minute gets the "none" wording, in line with a value that is shown
    // in minutes.
    carte("more_time", QStringLiteral("Heures supplémentaires"), ptdQ(Pointage::formatDuration(resume_.heuresSupp)),
          resume_.heuresSupp >= std::chrono::minutes(1) ? QStringLiteral("Cumulées sur le mois en cours")
                                                        : QStringLiteral("Aucune heure supp. ce mois"),
          kPtdBleu, "cardSupp");
    return w;
}

QWidget* PointageDetailScreen::buildPointagesList() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // An empty month shows just the message: the list title is added only when rows follow it.
    if (records_.empty()) {
        auto* vide = ptdLabel(QStringLiteral("Aucun pointage ce mois"), QStringLiteral("color: #8A8A8A; padding: 24px;"),
                              "recordsEmpty");
        vide->setAlignment(Qt::AlignCenter);
        v->addWidget(vide);
        return w;
    }
    v->addWidget(ptdLabel(QStringLiteral("Détail des pointages"), QStringLiteral("font-size: 16px; font-weight: 700;"),
                          "recordsTitle"));
    for (const auto& p : records_) v->addWidget(buildPointageListItem(p));
    return w;
}

// The status is worked out once and drives the colour, the icon, the badge and the choice of extra
// labels. Absent records get a short row with the reason; the others get a line of punches and a
// line of status details.
QWidget* PointageDetailScreen::buildPointageListItem(const Pointage& p) {
    const std::string statut = pointageStatutArrivee(p, settings_);
    const QColor couleur = pointageStatutColor(statut);
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("recordItem"));
    carte->setStyleSheet(QStringLiteral("QFrame#recordItem { background: white; border-radius: 8px; border: 1px solid #EDEDED; }"
                                        " QLabel { border: none; }"));
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(0, 0, 12, 0);
    h->addWidget(pointageBandeStatut(couleur));
    auto* jour = new QWidget;
    jour->setFixedWidth(60);
    auto* jv = new QVBoxLayout(jour);
    // Day number and weekday both come from the local date, so they can't name different days.
    const DateTime d = p.date.toLocal();
    auto* num = ptdLabel(QString::number(d.day()), QStringLiteral("font-size: 20px; font-weight: 700;"), "recordDay");
    num->setAlignment(Qt::AlignCenter);
    jv->addWidget(num);
    auto* wd = ptdLabel(pointageJourAbrege(d), QStringLiteral("color: #8A8A8A;"), "recordWeekday");
    wd->setAlignment(Qt::AlignCenter);
    jv->addWidget(wd);
    h->addWidget(jour);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::VLine);
    regle->setStyleSheet(QStringLiteral("color: #EDEDED;"));
    h->addWidget(regle);
    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(8, 8, 0, 8);
    if (p.estAbsent) {
        auto* r = new QHBoxLayout;
        r->addWidget(ptdIcon(ptdStatutIcon(statut), kPtdViolet, 18));
        auto* b = new LumoBadge(QStringLiteral("Absent"), {.color = QColor::fromRgba(kPtdViolet)});
        b->setObjectName(QStringLiteral("recordStatus"));
        r->addWidget(b);
        // A missing reason and an empty one are treated alike: the stretch takes the label's place
        // and keeps the badge on the left.
        if (p.motifAbsence && !p.motifAbsence->empty()) {
            auto* motif = ptdLabel(ptdQ(*p.motifAbsence), QStringLiteral("color: #5D5D5D;"), "recordMotif");
            // Long reasons are cut with an ellipsis at 360 pixels to keep the row from widening.
            // The tooltip takes the text from the record, because the label now holds the
            // shortened one.
            motif->setText(motif->fontMetrics().elidedText(motif->text(), Qt::ElideRight, 360));
            motif->setToolTip(ptdQ(*p.motifAbsence));
            r->addWidget(motif, 1);
        } else {
            r->addStretch(1);
        }
        contenu->addLayout(r);
    } else {
        const bool quatre = settings_.modePointage == 4;
        auto* l1 = new QHBoxLayout;
        l1->setSpacing(6);
        l1->addWidget(ptdIcon("login", kPtdVert));
        l1->addWidget(ptdLabel(QStringLiteral("Entrée: ") + ptdQ(Pointage::formatTime(p.heureArrivee)), QString(), "recordEntree"));
        if (quatre) {
            // A missing break punch still gets its label, greyed and with "--:--" as the time, so
            // that the gap is visible in the row.
            auto punch = [l1](const char* libelle, const std::optional<DateTime>& t, const char* nom) {
                l1->addWidget(ptdLabel(QString::fromUtf8(libelle) + ptdQ(Pointage::formatTime(t)),
                                       t ? QString() : QStringLiteral("color: #8A8A8A;"), nom));
            };
            punch("Sortie Pause: ", p.heureSortiePause, "recordSortiePause");
            punch("Retour Pause: ", p.heureRetourPause, "recordRetourPause");
        }
        l1->addWidget(ptdIcon("logout", kPtdOrange));
        l1->addWidget(ptdLabel(QStringLiteral("Sortie: ") + ptdQ(Pointage::formatTime(p.heureDepart)), QString(), "recordSortie"));
        l1->addStretch(1);
        // The break length needs both punches; with one missing the label is left out rather than
        // shown as zero.
        if (quatre && p.heureSortiePause && p.heureRetourPause)
            l1->addWidget(ptdLabel(QStringLiteral("Pause: ") + ptdQ(Pointage::formatDuration(p.pauseReelle())),
                                   QStringLiteral("color: #E67E00;"), "recordPause"));
        l1->addWidget(ptdIcon("timer", kPtdGris));
        l1->addWidget(ptdLabel(QStringLiteral("Durée: ") + ptdQ(Pointage::formatDuration(p.heuresTravaillees())),
                               QStringLiteral("font-weight: 700;"), "recordDuree"));
        contenu->addLayout(l1);
        auto* l2 = new QHBoxLayout;
        l2->setSpacing(8);
        l2->addWidget(ptdIcon(ptdStatutIcon(statut), couleur.rgba()));
        auto* b = new LumoBadge(ptdQ(statut), {.color = couleur});
        b->setObjectName(QStringLiteral("recordStatus"));
        l2->addWidget(b);
        // Shown for the late status only. An arrival at 08:04 for 08:00 is within a tolerance of 5
        // minutes, so its row says "À l'heure" and gives no delay, while 08:20 gives "Retard:
        // 20min".
        if (statut == "En retard")
            l2->addWidget(ptdLabel(QStringLiteral("Retard: ") + ptdQ(Pointage::formatDuration(p.retardAvec(
                                                                   settings_.heureDebutPrevu, settings_.minuteDebutPrevu))),
                                   QStringLiteral("color: %1;").arg(ptdCss(kPtdOrange)), "recordRetard"));
        if (statut == "En avance")
            l2->addWidget(ptdLabel(QStringLiteral("Avance: ") + ptdQ(Pointage::formatDuration(pointageAvance(p, settings_))),
                                   QStringLiteral("color: %1;").arg(ptdCss(kPtdBleu)), "recordAvance"));
        // The record's own overtime takes no settings, unlike the month card. With a planned day
        // of 7 hours, 7 h 30 worked adds 30 minutes to the card and no label here.
        if (p.aHeuresSupp())
            l2->addWidget(ptdLabel(QStringLiteral("H. supp: ") + ptdQ(Pointage::formatDuration(p.heuresSupplementaires())),
                                   QStringLiteral("color: %1;").arg(ptdCss(kPtdBleu)), "recordSupp"));
        l2->addStretch(1);
        // Placed after the stretch, so the edit mark stays at the right edge whatever labels
        // precede it. Absent records don't reach this branch and show no mark.
        if (p.estModifie) {
            auto* mark = ptdIcon("edit", kPtdGris, 14);
            mark->setObjectName(QStringLiteral("recordEdited"));
            mark->setToolTip(QStringLiteral("Modifié"));
            l2->addWidget(mark);
        }
        contenu->addLayout(l2);
    }
    h->addLayout(contenu, 1);
    return carte;
}

}  // namespace tavrin::pointage
