/*
 * Shows the CRM calendar: counters, a month view with activity dots, the cards of the selected
 * day, and the dialogs that add or edit an activity. A reload asks the service for activities and
 * statistics and stores them in members, and redraw derives the view from those members. Picking a
 * day changes the selection and redraws without a new load. Reloads start from the constructor,
 * the refresh button, an accepted dialog or the shared refresh counter; the last two leave the
 * current page up instead of showing the progress bar. Opened for a lead, the screen also shows
 * that lead's form once.
 */
#include "features/crm/screens/calendrier_screen.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/crm/leads/screens/lead_screen_support.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/widgets/activite_form_dialog.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

namespace {

// The calendar day is taken in local time: in Paris, 23:10 UTC on 9 March belongs to 10 March. The
// list and the dots both go through here, so they agree on the day.
QDate calDateOf(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
QColor calColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// A string_view need not end in a null character, so the length is passed along.
QString calUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The background is the text colour at alpha 36 of 255, about 14 %. HexArgb is needed there,
// because plain name() leaves the alpha out.
QString calBadgeStyle(const QColor& c) {
    return QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px;"
                          " font-weight: 600;")
        .arg(QColor(c.red(), c.green(), c.blue(), 36).name(QColor::HexArgb), c.name());
}

// One activity of the day panel; a tap runs the screen's action.
class CalendrierCard : public QFrame {
public:
    // Everything shown is read from the activity once, here; the card keeps only the action. A
    // change reaches the screen when rebuildDayList makes new cards.
    CalendrierCard(const Activite& a, std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setObjectName("activiteCard");
        setCursor(Qt::PointingHandCursor);
        const QColor c = calColor(typeActiviteColor(a.type));
        // The selector names the object because QLabel derives from QFrame: a bare QFrame rule
        // would give each label the border too.
        setStyleSheet(QStringLiteral("QFrame#activiteCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                     " QLabel { background: transparent; }")
                          .arg(QColor(c.red(), c.green(), c.blue(), 20).name(QColor::HexArgb),
                               QColor(c.red(), c.green(), c.blue(), 110).name(QColor::HexArgb)));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(6);
        auto* l1 = new QHBoxLayout;
        auto* icone = new QLabel(AppTheme::iconText(typeActiviteIcon(a.type)));
        icone->setFont(AppTheme::iconFont(18));
        icone->setFixedSize(30, 30);
        icone->setAlignment(Qt::AlignCenter);
        icone->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                                 .arg(QColor(c.red(), c.green(), c.blue(), 40).name(QColor::HexArgb), c.name()));
        l1->addWidget(icone);
        auto* titre = new QLabel;
        titre->setObjectName("activiteCardTitle");
        titre->setStyleSheet("font-weight: 600; font-size: 14px;");
        // Cut to 220 pixels so that a long title does not widen the card; the tooltip holds the
        // whole text.
        titre->setText(titre->fontMetrics().elidedText(QString::fromStdString(a.titre), Qt::ElideRight, 220));
        titre->setToolTip(QString::fromStdString(a.titre));
        l1->addWidget(titre, 1);
        auto* prio = new QLabel(calUtf8(prioriteActiviteLabel(a.priorite)));
        prio->setStyleSheet(calBadgeStyle(calColor(prioriteActiviteColor(a.priorite))));
        l1->addWidget(prio);
        v->addLayout(l1);
        auto* heures = new QLabel(AppTheme::iconText("schedule") + " ");
        heures->setObjectName("activiteCardTimes");
        // No date is shown, so an activity from 22:00 to 02:00 the next day reads "22:00 - 02:00",
        // with "4h" beside it.
        heures->setText(CalendrierScreen::formatTime(a.dateDebut) + " - " + CalendrierScreen::formatTime(a.dateFin) +
                        QStringLiteral("   ⏱ ") + QString::fromStdString(a.dureeFormatee()));
        heures->setStyleSheet("color: #4B5563;");
        v->addWidget(heures);
        // The first name present wins: contact, then client, then prospect. The three operands are
        // lvalues of one type, so this binds to a member of the activity and copies nothing.
        const auto& personne = a.contactNom ? a.contactNom : (a.clientNom ? a.clientNom : a.prospectNom);
        if (personne) {
            auto* p = new QLabel(QStringLiteral("👤 ") + QString::fromStdString(*personne));
            p->setObjectName("activiteCardPerson");
            p->setStyleSheet("color: #4B5563;");
            v->addWidget(p);
        }
        if (a.lieu) {
            auto* p = new QLabel(QStringLiteral("📍 ") + QString::fromStdString(*a.lieu));
            p->setStyleSheet("color: #4B5563;");
            v->addWidget(p);
        }
        auto* l4 = new QHBoxLayout;
        auto* statut = new QLabel(calUtf8(statutActiviteLabel(a.statut)));
        statut->setObjectName("activiteCardStatus");
        statut->setStyleSheet(calBadgeStyle(calColor(statutActiviteColor(a.statut))));
        l4->addWidget(statut);
        // Judged by the clock at the time the card is built; the badge does not appear by itself
        // when the end passes.
        if (a.estEnRetard()) {
            auto* retard = new QLabel(QStringLiteral("⚠ En retard"));
            retard->setObjectName("activiteCardLate");
            retard->setStyleSheet(calBadgeStyle(QColor(0xEF, 0x44, 0x44)));
            l4->addWidget(retard);
        }
        l4->addStretch();
        v->addLayout(l4);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release, and only if the pointer is still over the card, so a press can be
        // called off by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// The month control with up to three green dots under a day that has
// activities, and a press held on a day reported as a long press.
class CalendrierMonthView : public QCalendarWidget {
public:
    // Gives the number of dots for a day. paintCell draws as many as it is told; the limit of
    // three is kept by the function the screen supplies.
    std::function<int(const QDate&)> markers;
    std::function<void(const QDate&)> onLongPress;

    CalendrierMonthView() {
        setObjectName("calendrierMonth");
        setLocale(QLocale(QLocale::French, QLocale::France));
        setFirstDayOfWeek(Qt::Monday);
        setDateRange(QDate(2020, 1, 1), QDate(2030, 12, 31));
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        setGridVisible(false);
        // Single shot, so one press held for half a second is reported once, however long it
        // lasts.
        hold_.setSingleShot(true);
        hold_.setInterval(500);
        QObject::connect(&hold_, &QTimer::timeout, [this] {
            if (onLongPress) onLongPress(selectedDate());
        });
        // Mouse events on the days arrive at the viewport of the table inside the control, not at
        // the calendar widget, so the filter has to sit there.
        if (auto* view = findChild<QTableView*>()) view->viewport()->installEventFilter(this);
        // The rows to hide depend on both the page and the selected day, so either change works
        // them out again.
        QObject::connect(this, &QCalendarWidget::currentPageChanged, [this](int, int) { showWeeks(); });
        QObject::connect(this, &QCalendarWidget::selectionChanged, [this] { showWeeks(); });
    }

    // How many weeks the control shows around the selected day: 6 (the whole
    // month page), 2 or 1.
    void setWeeksShown(int weeks) {
        weeks_ = weeks;
        showWeeks();
    }
    int weeksShown() const { return weeks_; }
    // The first day of each week row the control shows, top to bottom.
    QList<QDate> shownWeekStarts() const {
        QList<QDate> out;
        auto* view = findChild<QTableView*>();
        if (!view) return out;
        // Row 0 of the table holds the day names; the six weeks are rows 1 to 6, which is why the
        // date offset uses row - 1.
        for (int row = 1; row <= 6; ++row)
            if (!view->isRowHidden(row)) out.push_back(firstDayOfPage().addDays((row - 1) * 7));
        return out;
    }

private:
    // The day the page's first row starts with: the month's first day goes
    // in the first row, unless it is the week's first day, when a week of the
    // month before comes first.
    QDate firstDayOfPage() const {
        const QDate first(yearShown(), monthShown(), 1);
        // Days from the start of the week to the first of the month; adding 7 keeps the remainder
        // from going negative. March 2024 starts on a Friday: (5 - 1 + 7) % 7 = 4, so the page
        // begins on 26 February. April 2024 starts on a Monday: 0 becomes 7, so it begins on 25
        // March. This must match the layout QCalendarWidget uses, or the wrong weeks would be
        // hidden.
        int offset = (first.dayOfWeek() - static_cast<int>(firstDayOfWeek()) + 7) % 7;
        if (offset < 1) offset += 7;
        return first.addDays(-offset);
    }
    void showWeeks() {
        auto* view = findChild<QTableView*>();
        if (!view) return;
        // Stays at the first week when the selected day is not on the page shown, as after turning
        // to another month.
        int row = 1;
        const qint64 days = firstDayOfPage().daysTo(selectedDate());
        // The page holds 6 x 7 = 42 days. On the March 2024 page, which begins on 26 February, the
        // 20th is 23 days in: 23 / 7 = 3, so row 4.
        if (days >= 0 && days < 42) row = 1 + static_cast<int>(days / 7);
        int from = 1, to = 6;
        if (weeks_ == 1) from = to = row;
        if (weeks_ == 2) {
            // From the last row the pair moves up to rows 5 and 6, since there is no row 7.
            from = row == 6 ? 5 : row;
            to = from + 1;
        }
        // Sets each row both ways, so weeks hidden by an earlier format or page come back.
        for (int r = 1; r <= 6; ++r) view->setRowHidden(r, r < from || r > to);
    }
    int weeks_ = 6;

public:

protected:
    void paintCell(QPainter* p, const QRect& rect, QDate date) const override {
        const bool selected = date == selectedDate();
        const bool today = date == QDate::currentDate();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The cell is painted entirely here, without the base class, so the background has to be
        // cleared first.
        p->fillRect(rect, Qt::white);
        // At most 36 pixels, and 10 less than the smaller side of the cell. The circle is then
        // moved up by 3 to leave room for the dots.
        const int d = std::min(36, std::min(rect.width(), rect.height()) - 10);
        const QRect cercle(rect.center().x() - d / 2, rect.center().y() - d / 2 - 3, d, d);
        if (selected) {
            p->setBrush(QColor(0x00, 0x66, 0x99));
            p->setPen(Qt::NoPen);
            p->drawEllipse(cercle);
        } else if (today) {
            p->setBrush(QColor(0x00, 0x66, 0x99, 50));
            p->setPen(Qt::NoPen);
            p->drawEllipse(cercle);
        }
        const bool autreMois = date.month() != monthShown();
        const bool weekend = date.dayOfWeek() >= 6;
        // The order of the tests sets the priority: white on the selected circle, then grey for
        // another month, then red for a weekend. A Sunday of the next month is therefore grey.
        p->setPen(selected ? Qt::white : (autreMois ? QColor(0xC0, 0xC0, 0xC0) : (weekend ? QColor(0xC6, 0x28, 0x28) : QColor(0x1A, 0x1A, 0x1A))));
        p->drawText(cercle, Qt::AlignCenter, QString::number(date.day()));
        const int n = markers ? markers(date) : 0;
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x10, 0xB9, 0x81));
        // Dots are 6 wide with gaps of 3, hence the step of 9 below. Three dots take 3 x 6 + 2 x 3
        // = 24 pixels and start 12 left of the centre. With none, the width is negative but the
        // loop does not run.
        const int w = n * 6 + (n - 1) * 3;
        for (int i = 0; i < n; ++i) p->drawEllipse(QRect(rect.center().x() - w / 2 + i * 9, rect.bottom() - 8, 6, 6));
        p->restore();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // Moving or letting go before the timer fires cancels the long press.
        if (e->type() == QEvent::MouseButtonPress) hold_.start();
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseMove) hold_.stop();
        // QCalendarWidget filters events of its own children as well, so the call is passed on and
        // nothing is swallowed here.
        return QCalendarWidget::eventFilter(o, e);
    }

private:
    QTimer hold_;
};

CalendrierScreen::CalendrierScreen(CalendrierServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("calendrierScreen");
    // A caller may supply its own services; what it leaves null falls back to the shared
    // instances. This must come before loadPermissions and reload, which use both.
    if (!services_.activites) services_.activites = &ActiviteService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    selected_ = QDate::currentDate();
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#calendrierScreen { background: #F4F6FA; }");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* entete = new QFrame;
    entete->setObjectName("calendrierHeader");
    entete->setStyleSheet("QFrame#calendrierHeader { background: #006699; } QLabel { color: white; }"
                          "QPushButton { color: white; border: 1px solid rgba(255,255,255,0.6); border-radius: 6px;"
                          " padding: 4px 10px; background: transparent; }");
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(16, 12, 16, 12);
    auto* icone = new QLabel(AppTheme::iconText("calendar_today"));
    icone->setFont(AppTheme::iconFont(24));
    eh->addWidget(icone);
    title_ = new QLabel;
    title_->setObjectName("calendrierTitle");
    title_->setStyleSheet("font-size: 20px; font-weight: 700;");
    eh->addWidget(title_, 1);
    auto* aujourdhui = new QPushButton(QStringLiteral("Aujourd'hui"));
    aujourdhui->setObjectName("calendrierToday");
    connect(aujourdhui, &QPushButton::clicked, this, [this] { selectDay(QDate::currentDate()); });
    eh->addWidget(aujourdhui);
    auto* actualiser = new QPushButton(AppTheme::iconText("refresh"));
    actualiser->setObjectName("calendrierRefresh");
    actualiser->setFont(AppTheme::iconFont(20));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    connect(actualiser, &QPushButton::clicked, this, [this] { reload(); });
    eh->addWidget(actualiser);
    racine->addWidget(entete);

    // The order of the pages matters: redraw picks 0 for the progress bar and 1 for the content.
    body_ = new QStackedWidget;
    auto* attente = new QWidget;
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName("calendrierLoading");
    // An empty range makes Qt show a busy bar without a percentage.
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    body_->addWidget(attente);

    auto* contenu = new QWidget;
    auto* cv = new QVBoxLayout(contenu);
    cv->setContentsMargins(16, 12, 16, 12);
    cv->setSpacing(12);
    auto* compteurs = new QHBoxLayout;
    // Builds one counter tile and returns the label of its value, which redraw or rebuildDayList
    // fills in later. It captures locals by reference, so it must not be kept beyond the
    // constructor.
    auto compteur = [&](const QString& libelle, const char* nom, const char* couleur) {
        auto* f = new QFrame;
        f->setObjectName("calendrierCounter");
        f->setStyleSheet("QFrame#calendrierCounter { background: white; border-radius: 10px; }");
        auto* v = new QVBoxLayout(f);
        auto* l = new QLabel(libelle);
        l->setStyleSheet("color: #6B7280; font-size: 12px;");
        v->addWidget(l);
        auto* n = new QLabel("0");
        n->setObjectName(nom);
        n->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;").arg(couleur));
        v->addWidget(n);
        compteurs->addWidget(f);
        return n;
    };
    // The first three values come from the service's statistics; the fourth is counted from the
    // list of the selected day.
    totalValue_ = compteur(QStringLiteral("Total activités"), "counterTotal", "#006699");
    todayValue_ = compteur(QStringLiteral("Aujourd'hui"), "counterToday", "#10B981");
    lateValue_ = compteur(QStringLiteral("En retard"), "counterLate", "#EF4444");
    dayValue_ = compteur(QStringLiteral("Jour sélectionné"), "counterDay", "#8B5CF6");
    cv->addLayout(compteurs);

    auto* cote = new QHBoxLayout;
    auto* calCadre = new QFrame;
    calCadre->setObjectName("calendrierFrame");
    calCadre->setStyleSheet("QFrame#calendrierFrame { background: white; border-radius: 10px; }");
    auto* calV = new QVBoxLayout(calCadre);
    auto* fmt = new QHBoxLayout;
    fmt->addStretch();
    formatButton_ = new QPushButton(QStringLiteral("Month"));
    formatButton_->setObjectName("calendrierFormat");
    // The button's text is itself the state: Month, 2 weeks, Week, then Month again, with 6, 2, 1
    // and 6 weeks shown. Changing one of these texts means changing the comparisons too.
    connect(formatButton_, &QPushButton::clicked, this, [this] {
        const QString t = formatButton_->text();
        const bool mois = t == "Month", deux = t == "2 weeks";
        formatButton_->setText(mois ? QStringLiteral("2 weeks") : (deux ? QStringLiteral("Week") : QStringLiteral("Month")));
        calendar_->setWeeksShown(mois ? 2 : (deux ? 1 : 6));
    });
    fmt->addWidget(formatButton_);
    calV->addLayout(fmt);
    calendar_ = new CalendrierMonthView;
    // A function, not a copy of the counts: the dots are worked out on painting, so new activities
    // need just a repaint.
    calendar_->markers = [this](const QDate& d) { return markersFor(d); };
    calendar_->onLongPress = [this](const QDate& d) { longPressDay(d); };
    // clicked comes from the mouse alone, so the setSelectedDate call in selectDay does not lead
    // back here.
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) { selectDay(d); });
    calV->addWidget(calendar_, 1);
    cote->addWidget(calCadre, 3);

    auto* panneau = new QFrame;
    panneau->setObjectName("calendrierDayPanel");
    panneau->setStyleSheet("QFrame#calendrierDayPanel { background: white; border-radius: 10px; }");
    auto* pv = new QVBoxLayout(panneau);
    auto* ph = new QHBoxLayout;
    dayHeading_ = new QLabel;
    dayHeading_->setObjectName("dayHeading");
    dayHeading_->setStyleSheet("font-size: 16px; font-weight: 700;");
    ph->addWidget(dayHeading_, 1);
    dayBadge_ = new QLabel("0");
    dayBadge_->setObjectName("dayBadge");
    dayBadge_->setStyleSheet("background: #006699; color: white; border-radius: 9px; padding: 2px 8px;");
    ph->addWidget(dayBadge_);
    pv->addLayout(ph);
    // Page 0 is the empty message and page 1 the list; rebuildDayList picks between them by these
    // numbers.
    dayBody_ = new QStackedWidget;
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    auto* vi = new QLabel(AppTheme::iconText("event_busy"));
    vi->setFont(AppTheme::iconFont(48));
    vi->setStyleSheet("color: #C0C0C0;");
    vv->addWidget(vi, 0, Qt::AlignHCenter);
    auto* vt = new QLabel(QStringLiteral("Aucune activité ce jour"));
    vt->setObjectName("dayEmpty");
    vt->setStyleSheet("color: #8A8A8A;");
    vv->addWidget(vt, 0, Qt::AlignHCenter);
    vv->addStretch();
    dayBody_->addWidget(vide);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("dayList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cartes = new QWidget;
    dayCards_ = new QVBoxLayout(cartes);
    dayCards_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item: cards are inserted ahead of it, and clearing the list
    // stops when it alone is left.
    dayCards_->addStretch();
    scroll->setWidget(cartes);
    dayBody_->addWidget(scroll);
    pv->addWidget(dayBody_, 1);
    cote->addWidget(panneau, 2);
    cv->addLayout(cote, 1);
    body_->addWidget(contenu);
    racine->addWidget(body_, 1);

    // Made a direct child of the screen and put in no layout, so that it floats over the content;
    // placeFab gives it its position.
    fab_ = new QPushButton(AppTheme::icon("add", Qt::white, 20), QStringLiteral("Nouvelle activité"), this);
    fab_->setObjectName("calendrierFab");
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 24px; padding: 12px 20px;"
                        " font-weight: 600; }");
    connect(fab_, &QPushButton::clicked, this, [this] { showAjouterActiviteDialog(); });

    PostedValueNotifier<int>& compteurRefresh =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // Both listeners hold a guarded pointer, so a notification that arrives after the screen is
    // gone does nothing.
    QPointer<CalendrierScreen> moi(this);
    // A refresh signal is ignored while the screen is hidden.
    refresh_ = compteurRefresh.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->reload(true);
    });
    // New terminology affects wording, not data, so a redraw is enough.
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->redraw();
    });
    // The rights come first, because redraw uses them to decide whether the add button shows.
    loadPermissions();
    redraw();
    reload();
}

CalendrierScreen::CalendrierScreen(CalendrierServices services, CalendrierLeadParams lead, QWidget* parent)
    : CalendrierScreen(services, parent) {
    // The first load is still on its way: it finds the lead set.
    lead_ = std::move(lead);
}

CalendrierScreen::~CalendrierScreen() = default;

// Keeps the answers in two flags, so drawing and taps test a bool. They hold the rights of the
// user at the time of the call.
void CalendrierScreen::loadPermissions() {
    const auto& user = services_.users->currentUser();
    mayCreate_ = crmUserHolds(user, crmRightCreerRdv());
    mayModify_ = crmUserHolds(user, crmRightModifierRdv());
}

void CalendrierScreen::reload(bool silent) {
    // A silent reload leaves the current content in view until the new data replaces it.
    if (!silent) {
        loading_ = true;
        redraw();
    }
    ActiviteService* service = services_.activites;
    QPointer<CalendrierScreen> moi(this);
    // The work is in two steps: the outer function talks to the service and touches no member of
    // the screen, then the function it returns writes the members and redraws. Keep new service
    // calls in the first step and widget access in the second.
    load_->start(
        [service, moi]() -> std::function<void()> {
            service->initialize();
            auto liste = service->getActivites();
            auto stats = service->getStatistiques();
            // mutable is needed for the moves inside: without it the captured list would be const
            // and would be copied.
            return [moi, liste = std::move(liste), stats = std::move(stats)]() mutable {
                if (!moi) return;
                // Looks a statistic up by name; one that is absent counts as 0.
                auto valeur = [&](const char* cle) {
                    for (const auto& [k, v] : stats)
                        if (k == cle) return v;
                    return 0;
                };
                moi->activites_ = std::move(liste);
                moi->total_ = valeur("total");
                moi->aujourdhui_ = valeur("aujourdhui");
                moi->enRetard_ = valeur("enRetard");
                moi->loading_ = false;
                moi->redraw();
                // Opened for a lead: its form once, after the first load; refreshes only reload.
                if (moi->lead_ && !moi->leadFormShown_) {
                    // Set before the form opens, so another load that ends while the dialog is up
                    // does not open a second one.
                    moi->leadFormShown_ = true;
                    // The form runs its own event loop, so it is put off until this callback has
                    // returned.
                    QTimer::singleShot(0, moi, [moi] {
                        if (moi) moi->showAddActivityDialogForLead();
                    });
                }
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // Activities and counters from the last good load stay as they were; only the progress
            // bar is taken away and the message shown.
            moi->loading_ = false;
            moi->redraw();
            showError(moi, erreur);
        });
}

std::vector<Activite> CalendrierScreen::activitesForDay(const QDate& day) const {
    std::vector<Activite> out;
    // Past days list nothing, even if activities were loaded for them. markersFor applies the same
    // rule, so a day without a list shows no dots either.
    if (day < QDate::currentDate()) return out;
    for (const auto& a : activites_)
        if (calDateOf(a.dateDebut) == day) out.push_back(a);
    // Activities with the same start keep the order in which the service gave them.
    std::stable_sort(out.begin(), out.end(), [](const Activite& x, const Activite& y) { return x.dateDebut < y.dateDebut; });
    return out;
}

int CalendrierScreen::markersFor(const QDate& day) const {
    if (day < QDate::currentDate()) return 0;
    int n = 0;
    // The count goes up only on a matching day and stops at 3, so a day with five activities gives
    // 3.
    for (const auto& a : activites_)
        if (calDateOf(a.dateDebut) == day && ++n == 3) break;
    return n;
}

// Today is not passed, and neither is an invalid date.
bool CalendrierScreen::isSelectedDatePassed() const { return selected_.isValid() && selected_ < QDate::currentDate(); }

QString CalendrierScreen::formatSelectedDate() const {
    // An invalid date has month 0, which would index before the table below.
    if (!selected_.isValid()) return {};
    static const char* const mois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                       "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    // Months count from 1 and the table from 0. With today at 10 March 2024, the 11th gives
    // "Demain, 11 Mars" and the 25th "25 Mars 2024": the year appears when no relative word
    // applies.
    const QString jm = QString::number(selected_.day()) + " " + QString::fromUtf8(mois[selected_.month() - 1]);
    const QDate today = QDate::currentDate();
    if (selected_ == today) return QStringLiteral("Aujourd'hui, ") + jm;
    if (selected_ == today.addDays(1)) return QStringLiteral("Demain, ") + jm;
    if (selected_ == today.addDays(-1)) return QStringLiteral("Hier, ") + jm;
    return jm + " " + QString::number(selected_.year());
}

QString CalendrierScreen::formatTime(const DateTime& t) {
    const DateTime l = t.toLocal();
    // Both parts are padded to two digits, so 9:05 reads "09:05".
    return QString::number(l.hour()).rightJustified(2, '0') + ":" + QString::number(l.minute()).rightJustified(2, '0');
}

QList<QDate> CalendrierScreen::shownWeekStarts() const { return calendar_->shownWeekStarts(); }

void CalendrierScreen::selectDay(const QDate& day) {
    selected_ = day;
    // After a click the control already has the day. From the today button it does not, and
    // setting it also turns the page to that month and recomputes the visible weeks.
    if (calendar_->selectedDate() != day) calendar_->setSelectedDate(day);
    redraw();
}

// Brings the whole view in line with the members and loads nothing, so it can be called after any
// change of state.
void CalendrierScreen::redraw() {
    title_->setText(QString::fromStdString(AppTerminologyService::instance().plural("crm_calendrier", "Calendrier")));
    body_->setCurrentIndex(loading_ ? 0 : 1);
    totalValue_->setText(QString::number(total_));
    todayValue_->setText(QString::number(aujourdhui_));
    lateValue_->setText(QString::number(enRetard_));
    rebuildDayList();
    calendar_->update();
    // The days are painted on the viewport of the inner table, so that is asked to repaint too;
    // this is when the dots are read again.
    if (auto* view = calendar_->findChild<QTableView*>()) view->viewport()->update();
    // Adding is offered only with the right to create and for a day that is not past.
    fab_->setVisible(mayCreate_ && !isSelectedDatePassed());
    placeFab();
}

void CalendrierScreen::rebuildDayList() {
    const auto jour = activitesForDay(selected_);
    dayHeading_->setText(formatSelectedDate());
    dayBadge_->setText(QString::number(jour.size()));
    dayValue_->setText(QString::number(jour.size()));
    while (dayCards_->count() > 1) {
        QLayoutItem* item = dayCards_->takeAt(0);
        // takeAt only takes the item out of the layout. The card is a widget of its own and is
        // deleted through the event loop, while the layout item is not a QObject and is deleted by
        // hand.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    int i = 0;
    for (const auto& a : jour)
        dayCards_->insertWidget(i++, new CalendrierCard(a, [this, a] { showActiviteDetails(a); }));
    dayBody_->setCurrentIndex(jour.empty() ? 0 : 1);
}

void CalendrierScreen::longPressDay(const QDate& day) {
    // The right is tested here because a long press does not go through the add button, which is
    // hidden from users without it.
    if (!mayCreate_) return;
    showAjouterActiviteDialog(day);
}

void CalendrierScreen::showAjouterActiviteDialog(std::optional<QDate> datePreselection) {
    // Without a given day the form starts on the selected one, at local midnight.
    const QDate d = datePreselection.value_or(selected_);
    ActiviteFormDialog dialog({.dateInitiale = DateTime::local(d.year(), d.month(), d.day())}, services_.activites, this);
    // exec runs its own event loop, in which the screen may go away; hence the test ahead of the
    // reload.
    QPointer<CalendrierScreen> moi(this);
    if (dialog.exec() == QDialog::Accepted && moi) reload(true);
}

void CalendrierScreen::showAddActivityDialogForLead() {
    if (!lead_) return;
    const QDate d = selected_;
    ActiviteFormDialog dialog({.dateInitiale = DateTime::local(d.year(), d.month(), d.day()),
                               .leadId = lead_->leadId,
                               .leadTitre = lead_->leadTitre,
                               .leadOptions = lead_->leadOptions},
                              services_.activites, this);
    QPointer<CalendrierScreen> moi(this);
    if (dialog.exec() != QDialog::Accepted || !moi) return;  // cancelled: the calendar stays
    reload(true);
    // The callback may itself close the screen, so moi is tested once more before the page is
    // closed.
    if (lead_->onActiviteAjoutee) lead_->onActiviteAjoutee();
    if (moi) leadClosePage(this);
}

void CalendrierScreen::showActiviteDetails(const Activite& a) {
    // Tested before the right to modify, so a tap on a finished activity is explained to everyone.
    // On other activities, a tap without the right does nothing.
    if (a.statut == StatutActivite::termine) {
        showMessage(this, QStringLiteral("Les activités terminées ne peuvent pas être modifiées"), MessageKind::warning,
                    std::chrono::seconds(2));
        return;
    }
    if (!mayModify_) return;
    ActiviteFormDialog dialog({.activite = a}, services_.activites, this);
    QPointer<CalendrierScreen> moi(this);
    if (dialog.exec() == QDialog::Accepted && moi) reload(true);
}

void CalendrierScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the button, so each resize has to put it back in its corner.
    placeFab();
}

void CalendrierScreen::placeFab() {
    // The size must be settled first, as the position depends on it. In a screen of 1000 x 700, a
    // button of 180 x 44 goes to 796, 632, which leaves 24 pixels on both sides.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    // Keeps the button above the pages, which share the same parent.
    fab_->raise();
}

}  // namespace tavrin::crm
