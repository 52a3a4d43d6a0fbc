/*
 * Builds the CRM dashboard page once, with zeros in place, then refills the same widgets after
 * each load. A load calls the figures' source in one closure and hands back a second closure that
 * stores the result and redraws, so widgets are touched only in the second. The stacked widget
 * switches between waiting, empty and filled pages by index, and the label, bar and line lists
 * filled while building are read back by name or by position when the figures arrive. The order in
 * which pages, series and progress bars are added is therefore part of the contract between
 * building and showing. The refresh button and the first load show the waiting page, while the
 * refresh counter reloads behind the current one.
 */
#include "features/crm/dashboard/screens/dashboard_screen.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplineSeries>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "features/crm/dashboard/services/dashboard_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

namespace {

// The HexArgb form puts the alpha first, as Qt style sheets read it: #10B981 with alpha 26 gives
// "#1a10b981", about 10 % opaque.
QString crmDashTint(const QColor& c, int alpha) {
    return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb);
}

QLabel* crmDashSection(const QString& text) {
    auto* l = new QLabel(text.toUpper());
    l->setStyleSheet("font-size: 12px; font-weight: 700; color: #6B7280; letter-spacing: 1px; margin-top: 8px;");
    return l;
}

// The object name goes into the selector, so the border and rounded corners apply to the card and
// not to frames nested in it. QLabel is itself a QFrame, hence the separate rule that keeps the
// labels borderless.
QFrame* crmDashCard(const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #ECEFF3; border-radius: 12px; }"
                                    " QLabel { border: none; }")
                         .arg(QString::fromLatin1(name)));
    return f;
}

// The icon is a text glyph, so it shows correctly only with the icon font set on the next line.
// The square takes a faint tint of the same colour as the glyph.
QLabel* crmDashIcon(const char* icon, const QColor& c) {
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(20));
    i->setFixedSize(38, 38);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;").arg(crmDashTint(c, 26), c.name()));
    return i;
}

// The chart traits the dashboard shares: light horizontal grid, no frame, no legend.
QChart* crmDashChart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(Qt::white);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// The axis belongs to the chart once added, but a series follows it only after attachAxis. No
// range is set here: the bar chart fixes its own, and the line charts get theirs from the data in
// showStats.
QValueAxis* crmDashValueAxis(QChart* chart) {
    auto* y = new QValueAxis;
    y->setLabelFormat("%d");
    y->setGridLineColor(QColor(0xE5, 0xE7, 0xEB));
    y->setLineVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    return y;
}

// Labels must differ from one another, since QBarCategoryAxis drops a category it already holds,
// and the later ones would then shift to the left.
QBarCategoryAxis* crmDashCategoryAxis(QChart* chart, const QStringList& labels) {
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    return x;
}

QChartView* crmDashView(QChart* chart, int height) {
    auto* v = new QChartView(chart);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(height);
    v->setFrameShape(QFrame::NoFrame);
    return v;
}

}  // namespace

// Rounds first, then groups the digits of the absolute value, so that the minus sign does not
// count as a digit. An amount of -0.4 rounds to 0 and is shown without a sign.
QString DashboardScreen::formatCurrency(double amount) {
    const long long n = std::llround(amount);
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right so that the positions still to come are not moved by the blanks already
    // inserted. For 1234567.5 the digits are "1234568": a blank goes in at 4, then at 1, giving "1
    // 234 568". Stopping at i > 0 avoids a leading blank for "123".
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
    return (n < 0 ? QStringLiteral("-") : QString()) + digits + " " + QString::fromStdString(AppConstants::currencySymbol);
}

QString DashboardScreen::percentText(double rate) { return QString::fromStdString(MontantFormat{.decimals = 1}.format(rate)) + "%"; }

// Takes a ratio, where percentText takes a value already in percent: 0.256 gives "26%". Anything
// above 1 reads "100%" and anything below 0 reads "0%".
QString DashboardScreen::barText(double ratio) {
    return QString::number(std::clamp(ratio * 100.0, 0.0, 100.0), 'f', 0) + "%";
}

// An empty source is replaced here by the shared service, so loadStats can call source_ without
// testing it. The pages and their widget lists must exist before the first load at the end,
// because loadStats and showStats use them without null checks.
DashboardScreen::DashboardScreen(StatsSource source, PostedValueNotifier<int>* refreshCounter, QWidget* parent)
    : QWidget(parent),
      source_(source ? std::move(source) : StatsSource([] { return DashboardService::instance().getStats(); })),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("crmDashboardScreen");
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the page colour set below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#crmDashboardScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName("crmDashboardBar");
    bar->setStyleSheet("QWidget#crmDashboardBar { background: #006699; } QToolButton { border: none; }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(20, 12, 16, 12);
    auto* titres = new QVBoxLayout;
    title_ = new QLabel;
    title_->setObjectName("crmDashboardTitle");
    title_->setStyleSheet("color: white; font-size: 20px; font-weight: 700;");
    titres->addWidget(title_);
    auto* sous = new QLabel(QStringLiteral("Suivi des performances commerciales & support"));
    sous->setStyleSheet("color: rgba(255,255,255,0.8); font-size: 12px;");
    titres->addWidget(sous);
    bh->addLayout(titres, 1);
    // Two labels that only look like buttons: nothing happens on a click.
    for (const QString& t : {QStringLiteral("Année ▾"), QStringLiteral("+ Rapport")}) {
        auto* l = new QLabel(t);
        l->setObjectName("topBarButton");
        l->setStyleSheet("background: rgba(255,255,255,0.15); color: white; border-radius: 8px; padding: 6px 12px;");
        bh->addWidget(l);
    }
    auto* refresh = new QToolButton;
    refresh->setObjectName("crmDashboardRefresh");
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    // Not silent: the waiting page replaces the figures until the load ends, whether it succeeds
    // or fails.
    connect(refresh, &QToolButton::clicked, this, [this] { loadStats(false); });
    bh->addWidget(refresh);
    auto* ad = new QLabel(QStringLiteral("AD"));
    ad->setFixedSize(36, 36);
    ad->setAlignment(Qt::AlignCenter);
    ad->setStyleSheet("background: white; color: #006699; border-radius: 18px; font-weight: 700;");
    bh->addWidget(ad);
    racine->addWidget(bar);

    // The order of addWidget calls fixes the indices used elsewhere: 0 is waiting, 1 is "Aucune
    // donnée", 2 is the dashboard. A page inserted between them means changing setCurrentIndex in
    // loadStats and showStats.
    body_ = new QStackedWidget;
    auto* attente = new QWidget;
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName("crmDashboardLoading");
    // Equal minimum and maximum make Qt show a busy indicator, as the load reports no progress.
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    body_->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucune donnée"));
    vide->setObjectName("crmDashboardEmpty");
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet("font-size: 16px; color: #6B7280;");
    body_->addWidget(vide);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: #F4F6FA; border: none; }");
    // Fills values_, leadSets_, ring_, the line lists and the performance lists as a side effect,
    // so it must run once, before any call to showStats. A second call would append duplicates to
    // the lists.
    scroll->setWidget(buildDashboard());
    body_->addWidget(scroll);
    racine->addWidget(body_, 1);

    // The callbacks hold this guarded pointer rather than the bare this, so one that runs after
    // the screen is gone finds null and does nothing.
    QPointer<DashboardScreen> moi(this);
    // A silent reload leaves the current page visible and loading_ unchanged until the new figures
    // arrive.
    follower_ = new RefreshFollower(this, refreshCounter, [moi] {
        if (moi) moi->loadStats(true);
    });
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->title_->setText(QString::fromStdString(
                     AppTerminologyService::instance().plural("crm_dashboard", "Tableau de bord CRM")));
    });
    // Sets the title directly, with the same key and fallback as the listener, so that it does not
    // wait for a change of terminology.
    title_->setText(QString::fromStdString(AppTerminologyService::instance().plural("crm_dashboard", "Tableau de bord CRM")));
    loadStats(false);
}

// Defined here rather than in the header, where LatestLoad is only forward declared: unique_ptr
// needs the complete type to delete it.
DashboardScreen::~DashboardScreen() = default;

// Lays out the whole page with placeholder values and returns it without a parent; the scroll area
// takes ownership. The lambdas capture the page layout by reference and are used only during this
// call.
QWidget* DashboardScreen::buildDashboard() {
    auto* page = new QWidget;
    page->setObjectName("crmDashboardPage");
    page->setStyleSheet("QWidget#crmDashboardPage { background: #F4F6FA; }");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(12);
    // The object name is the key under which showStats finds the text, so it must match an entry
    // of its map exactly. A label whose name is missing there would stay at "0".
    const auto valueLabel = [&](const char* name, const QColor& c, int px) {
        auto* l = new QLabel("0");
        l->setObjectName(name);
        l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(px).arg(c.name()));
        values_.push_back(l);
        return l;
    };

    v->addWidget(crmDashSection(QStringLiteral("Vue d'ensemble")));
    auto* kpis = new QHBoxLayout;
    // Each call adds a card to the same row with stretch 1, so the indicators share the width
    // equally.
    const auto kpi = [&](const char* icon, const QColor& c, const QString& title, const char* name, const QString& caption) {
        auto* card = crmDashCard("kpiCard");
        auto* cv = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(crmDashIcon(icon, c));
        auto* t = new QLabel(title);
        t->setStyleSheet("color: #6B7280; font-weight: 600;");
        top->addWidget(t, 1);
        cv->addLayout(top);
        cv->addWidget(valueLabel(name, c, 22));
        auto* cap = new QLabel(caption);
        cap->setStyleSheet("color: #9CA3AF; font-size: 11px;");
        cv->addWidget(cap);
        kpis->addWidget(card, 1);
    };
    kpi("trending_up", QColor(0x10, 0xB9, 0x81), QStringLiteral("CA Prévu"), "kpiCaPrevu", QStringLiteral("Opportunités en cours"));
    kpi("payments", QColor(0x00, 0x66, 0x99), QStringLiteral("CA Gagné"), "kpiCaGagne", QStringLiteral("Leads convertis"));
    kpi("pie_chart", QColor(0x8B, 0x5C, 0xF6), QStringLiteral("Taux Conversion"), "kpiTaux",
        QStringLiteral("Performance commerciale"));
    kpi("person_add", QColor(0xF5, 0x9E, 0x0B), QStringLiteral("Nouveaux ce mois"), "kpiNouveaux",
        QStringLiteral("Prospects / Clients"));
    v->addLayout(kpis);

    // Adds a whole row to the page at once, so rows appear in the order of the calls. Each tuple
    // holds the caption, the object name used as key in showStats, the icon and the colour.
    const auto statRow = [&](const std::vector<std::tuple<QString, const char*, const char*, QColor>>& cards) {
        auto* h = new QHBoxLayout;
        for (const auto& [label, name, icon, c] : cards) {
            auto* card = crmDashCard("statCard");
            auto* ch = new QHBoxLayout(card);
            ch->addWidget(crmDashIcon(icon, c));
            auto* cv = new QVBoxLayout;
            cv->addWidget(valueLabel(name, c, 20));
            auto* l = new QLabel(label);
            l->setStyleSheet("color: #6B7280; font-size: 12px;");
            cv->addWidget(l);
            ch->addLayout(cv, 1);
            h->addWidget(card, 1);
        }
        v->addLayout(h);
    };
    // Stands in for the legend that crmDashChart hides. Colours and captions are passed by the
    // caller and not read from the series, so a change to a series colour has to be repeated in
    // its legend list.
    const auto legendRow = [](QVBoxLayout* into, const std::vector<std::pair<QColor, QString>>& items) {
        auto* h = new QHBoxLayout;
        for (const auto& [c, label] : items) {
            auto* sq = new QLabel;
            sq->setFixedSize(10, 10);
            sq->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(c.name()));
            h->addWidget(sq);
            auto* l = new QLabel(label);
            l->setStyleSheet("color: #6B7280; font-size: 11px; margin-right: 10px;");
            h->addWidget(l);
        }
        h->addStretch();
        into->addLayout(h);
    };
    // An empty legend adds no row at all, as for the ring and the performance bars. The chart gets
    // the stretch, so it takes the height the title and legend leave.
    const auto chartCard = [&](const QString& title, QWidget* chart, const std::vector<std::pair<QColor, QString>>& legend) {
        auto* card = crmDashCard("chartCard");
        auto* cv = new QVBoxLayout(card);
        auto* t = new QLabel(title);
        t->setStyleSheet("font-size: 14px; font-weight: 700; color: #1A1A1A;");
        cv->addWidget(t);
        if (!legend.empty()) legendRow(cv, legend);
        cv->addWidget(chart, 1);
        return card;
    };

    const QColor bleu(0x00, 0x66, 0x99), orange(0xF5, 0x9E, 0x0B), rouge(0xEF, 0x44, 0x44), vert(0x10, 0xB9, 0x81),
        cyan(0x06, 0xB6, 0xD4), gris(0x6B, 0x72, 0x80);
    v->addWidget(crmDashSection(QStringLiteral("Leads & Ventes")));
    statRow({{QStringLiteral("Total Leads"), "statTotalLeads", "lightbulb", gris},
             {QStringLiteral("En cours"), "statLeadsEnCours", "play_arrow", orange},
             {QStringLiteral("Gagnés"), "statLeadsGagnes", "check_circle", vert},
             {QStringLiteral("Perdus"), "statLeadsPerdus", "cancel", rouge},
             {QStringLiteral("Prospects"), "statProspects", "people", bleu}});
    auto* leadsRow = new QHBoxLayout;
    {
        auto* chart = crmDashChart();
        auto* series = new QBarSeries;
        series->setBarWidth(0.5);
        // The order won, in progress, lost is the one showStats assumes when it pairs leadSets_
        // with its counts and factors; reordering here alone would put figures under the wrong
        // label.
        for (const auto& [c, label] : std::vector<std::pair<QColor, QString>>{
                 {bleu, QStringLiteral("Gagnés")}, {orange, QStringLiteral("En cours")}, {rouge, QStringLiteral("Perdus")}}) {
            auto* set = new QBarSet(label);
            set->setColor(c);
            set->setBorderColor(c);
            // Six values, one per month label, must exist from the start because showStats
            // replaces them by index and does not append.
            for (int i = 0; i < 6; ++i) set->append(0);
            series->append(set);
            leadSets_.push_back(set);
        }
        // The series has to be in the chart, and the axes too, before attachAxis can link them.
        chart->addSeries(series);
        auto* x = crmDashCategoryAxis(chart, {"Jan", QStringLiteral("Fév"), "Mar", "Avr", "Mai", "Jun"});
        auto* y = crmDashValueAxis(chart);
        // Fixed range, unlike the line charts: showStats limits the bars to the same 0..20, so the
        // two bounds must change together.
        y->setRange(0, 20);
        series->attachAxis(x);
        series->attachAxis(y);
        leadsRow->addWidget(chartCard(QStringLiteral("Statistiques des leads"), crmDashView(chart, 240),
                                      {{bleu, QStringLiteral("Gagnés")}, {orange, QStringLiteral("En cours")},
                                       {rouge, QStringLiteral("Perdus")}}),
                            3);
    }
    {
        auto* chart = crmDashChart();
        ring_ = new QPieSeries;
        ring_->setHoleSize(0.62);
        // From the left side (Qt counts clockwise from the top).
        ring_->setPieStartAngle(270);
        // 630 is 270 plus a full turn of 360, so the ring is closed.
        ring_->setPieEndAngle(630);
        // Slice 0 is the conversion and slice 1 the remainder; showStats reaches them by these
        // positions. Starting at 0 and 100 keeps the total at 100, so a slice's value is also its
        // share of the ring.
        auto* taux = ring_->append(QStringLiteral("Conversion"), 0);
        taux->setColor(bleu);
        taux->setBorderColor(Qt::white);
        auto* reste = ring_->append(QStringLiteral("Reste"), 100);
        reste->setColor(QColor(0xE5, 0xE7, 0xEB));
        reste->setBorderColor(Qt::white);
        chart->addSeries(ring_);
        auto* view = crmDashView(chart, 240);
        auto* holder = new QWidget;
        auto* grid = new QGridLayout(holder);
        grid->setContentsMargins(0, 0, 0, 0);
        // The chart view and the centre text share cell 0,0 of the grid, which lays them over each
        // other; the text is added second and so lies on top.
        grid->addWidget(view, 0, 0);
        auto* centre = new QWidget;
        // Lets mouse events through to the chart view beneath, which the overlay would otherwise
        // cover.
        centre->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* cv = new QVBoxLayout(centre);
        ringCentre_ = new QLabel("0.0%");
        ringCentre_->setObjectName("ringCentre");
        ringCentre_->setStyleSheet("font-size: 22px; font-weight: 700; color: #006699;");
        cv->addStretch();
        cv->addWidget(ringCentre_, 0, Qt::AlignHCenter);
        auto* sub = new QLabel(QStringLiteral("Conversion"));
        sub->setStyleSheet("color: #6B7280; font-size: 11px;");
        cv->addWidget(sub, 0, Qt::AlignHCenter);
        cv->addStretch();
        grid->addWidget(centre, 0, 0);
        leadsRow->addWidget(chartCard(QStringLiteral("Taux de conversion"), holder, {}), 2);
    }
    v->addLayout(leadsRow);

    // Builds a chart with one curve per colour and appends the curves to the given list in that
    // order. The caller's colours, its legend and the indices showStats uses must therefore agree.
    // All curves of a chart share one pair of axes.
    const auto lineChart = [&](const QStringList& labels, const std::vector<QColor>& colours,
                               std::vector<QLineSeries*>& into) {
        auto* chart = crmDashChart();
        auto* x = crmDashCategoryAxis(chart, labels);
        auto* y = crmDashValueAxis(chart);
        for (const QColor& c : colours) {
            auto* line = new QSplineSeries;
            QPen pen(c);
            pen.setWidth(2);
            line->setPen(pen);
            auto* base = new QLineSeries;
            // Six points at x = 0 to 5, matching the six labels. The base stays at zero and serves
            // as the lower edge of the filled area; showStats replaces only the upper line's
            // points.
            for (int i = 0; i < 6; ++i) {
                line->append(i, 0);
                base->append(i, 0);
            }
            // The area under each line, in its colour at 7 %.
            auto* area = new QAreaSeries(line, base);
            QColor fill = c;
            fill.setAlphaF(0.07);
            area->setBrush(fill);
            area->setPen(Qt::NoPen);
            // The area is added before its line so that the line is drawn over the fill. Both need
            // the same axes, or the fill would be scaled apart from its curve.
            chart->addSeries(area);
            area->attachAxis(x);
            area->attachAxis(y);
            chart->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
            into.push_back(line);
        }
        // A category axis places category i at x = i for the line series.
        x->setRange(labels.first(), labels.last());
        return crmDashView(chart, 240);
    };

    v->addWidget(crmDashSection(QStringLiteral("Activités")));
    statRow({{QStringLiteral("Aujourd'hui"), "statAujourdhui", "today", cyan},
             {QStringLiteral("Cette semaine"), "statSemaine", "date_range", bleu},
             {QStringLiteral("En retard"), "statActivitesRetard", "schedule", rouge}});
    auto* actRow = new QHBoxLayout;
    // The blanks in "M " and "J " make them differ from the earlier "M" and "J". The category axis
    // refuses duplicates, so without them only four of the six periods would remain.
    actRow->addWidget(chartCard(QStringLiteral("Activités par période"),
                                lineChart({"J", "F", "M", "A", "M ", "J "}, {cyan, bleu, rouge}, activityLines_),
                                {{cyan, QStringLiteral("Aujourd'hui")}, {bleu, QStringLiteral("Cette semaine")},
                                 {rouge, QStringLiteral("En retard")}}),
                      3);
    {
        auto* holder = new QWidget;
        auto* hv = new QVBoxLayout(holder);
        // Same order as the ratios array in showStats, which fills perfBars_ and perfTexts_ by
        // index.
        for (const auto& [label, c] : std::vector<std::pair<QString, QColor>>{{QStringLiteral("Gagnés"), vert},
                                                                              {QStringLiteral("En cours"), orange},
                                                                              {QStringLiteral("Perdus"), rouge},
                                                                              {QStringLiteral("Prospects"), bleu}}) {
            auto* top = new QHBoxLayout;
            auto* l = new QLabel(label);
            l->setStyleSheet("color: #374151;");
            top->addWidget(l, 1);
            auto* pct = new QLabel("0%");
            pct->setObjectName(QStringLiteral("perf_") + label);
            pct->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(c.name()));
            top->addWidget(pct);
            hv->addLayout(top);
            auto* pb = new QProgressBar;
            // Steps of a tenth of a percent, finer than the text beside it: a ratio of 0.256 sets
            // the bar to 256 while the text reads "26%".
            pb->setRange(0, 1000);
            pb->setTextVisible(false);
            pb->setFixedHeight(8);
            pb->setStyleSheet(QStringLiteral("QProgressBar { background: #E5E7EB; border: none; border-radius: 4px; }"
                                             " QProgressBar::chunk { background: %1; border-radius: 4px; }")
                                  .arg(c.name()));
            hv->addWidget(pb);
            perfBars_.push_back(pb);
            perfTexts_.push_back(pct);
        }
        hv->addStretch();
        actRow->addWidget(chartCard(QStringLiteral("Performance par statut"), holder, {}), 2);
    }
    v->addLayout(actRow);

    v->addWidget(crmDashSection(QStringLiteral("Support Client")));
    // The critical count appears only in this card; the chart below draws open, resolved and
    // urgent tickets.
    statRow({{QStringLiteral("Ouverts"), "statTicketsOuverts", "support_agent", orange},
             {QStringLiteral("Résolus"), "statTicketsResolus", "check_circle", vert},
             {QStringLiteral("Urgents"), "statTicketsUrgents", "priority_high", rouge},
             {QStringLiteral("Critiques"), "statTicketsCritiques", "warning", QColor(0x99, 0x1B, 0x1B)}});
    v->addWidget(chartCard(QStringLiteral("Tickets support — évolution mensuelle"),
                           lineChart({"Jan", QStringLiteral("Fév"), "Mar", "Avr", "Mai", "Jun"}, {orange, vert, rouge},
                                     ticketLines_),
                           {{orange, QStringLiteral("Ouverts")}, {vert, QStringLiteral("Résolus")},
                            {rouge, QStringLiteral("Urgents")}}));
    v->addStretch();
    return page;
}

// Starts a load and returns without waiting for its figures. Earlier figures stay in stats_
// meanwhile, so statistics() may still give the previous set while isLoading() is true.
void DashboardScreen::loadStats(bool silent) {
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    // The closures get their own copy of the source and a guarded pointer, so fetching the figures
    // does not read the screen's members.
    StatsSource source = source_;
    QPointer<DashboardScreen> moi(this);
    load_->start(
        [source, moi]() -> std::function<void()> {
            // Runs the source outside the returned closure, which receives the finished figures by
            // value and only applies them. The source should therefore not touch widgets.
            const CrmDashboardStats s = source();
            return [moi, s] {
                if (!moi) return;
                moi->stats_ = s;
                moi->loading_ = false;
                moi->showStats();
            };
        },
        [moi](const QString& e) {
            // On failure stats_ is left as it was: showStats then returns to the last good
            // figures, or to the empty page if no load has succeeded yet. The message appears
            // after a silent load as well, since silent is not consulted here.
            if (!moi) return;
            moi->loading_ = false;
            moi->showStats();
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + e, MessageKind::failure);
        });
}

// Chooses the page from stats_ alone, and refreshes the existing widgets rather than rebuilding
// them. Called after both success and failure, so it must work with old figures and with none.
void DashboardScreen::showStats() {
    if (!stats_) {
        body_->setCurrentIndex(1);
        return;
    }
    const CrmDashboardStats& s = *stats_;
    // Keys are the object names given in buildDashboard. A new counter card needs an entry here as
    // well as its row there.
    const std::map<QString, QString> texts{
        {"kpiCaPrevu", formatCurrency(s.caPrevu)},
        {"kpiCaGagne", formatCurrency(s.caGagne)},
        {"kpiTaux", percentText(s.tauxConversion)},
        {"kpiNouveaux", QString::number(s.nouveauxProspectsMois)},
        {"statTotalLeads", QString::number(s.totalLeads)},
        {"statLeadsEnCours", QString::number(s.leadsEnCours)},
        {"statLeadsGagnes", QString::number(s.leadsGagnes)},
        {"statLeadsPerdus", QString::number(s.leadsPerdus)},
        {"statProspects", QString::number(s.totalProspects)},
        {"statAujourdhui", QString::number(s.activitesAujourdhui)},
        {"statSemaine", QString::number(s.activitesSemaine)},
        {"statActivitesRetard", QString::number(s.activitesEnRetard)},
        {"statTicketsOuverts", QString::number(s.ticketsOuverts)},
        {"statTicketsResolus", QString::number(s.ticketsResolus)},
        {"statTicketsUrgents", QString::number(s.ticketsUrgents)},
        {"statTicketsCritiques", QString::number(s.ticketsCritiques)},
    };
    for (QLabel* l : values_) {
        const auto it = texts.find(l->objectName());
        if (it != texts.end()) l->setText(it->second);
    }
    // Only the last point of a line, or the bars' sizes, come from the figures.
    const double factors[3][2] = {{0.8, 0.05}, {0.7, 0.04}, {0.9, 0.03}};
    const double counts[3] = {static_cast<double>(s.leadsGagnes), static_cast<double>(s.leadsEnCours),
                              static_cast<double>(s.leadsPerdus)};
    // Each bar is a sixth of the count times a factor that grows with the month. With 12 won
    // leads, 12 / 6 = 2: the first bar is 2 × 0.8 = 1.6 and the sixth 2 × (0.8 + 0.05 × 5) = 2.1.
    // From 150 won leads on, the first already reaches the limit of 20 and so do the others.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 6; ++i)
            leadSets_[static_cast<std::size_t>(k)]->replace(
                i, std::clamp(counts[k] / 6.0 * (factors[k][0] + factors[k][1] * i), 0.0, 20.0));
    // Limited so that neither slice is negative and both add up to 100. The centre text takes the
    // rate as received: at 130 the ring is full, yet the text shows 130.
    const double taux = std::clamp(s.tauxConversion, 0.0, 100.0);
    ring_->slices().at(0)->setValue(taux);
    ring_->slices().at(1)->setValue(100.0 - taux);
    ringCentre_->setText(percentText(s.tauxConversion));
    // Puts the figure at x = 5 after the five given points and hands over the whole list at once,
    // so the chart gets one update instead of six.
    const auto setLine = [](QLineSeries* line, const std::array<double, 5>& fixed, double last) {
        QList<QPointF> pts;
        for (int i = 0; i < 5; ++i) pts.append(QPointF(i, fixed[static_cast<std::size_t>(i)]));
        pts.append(QPointF(5, last));
        line->replace(pts);
    };
    // Indices follow the colour order passed to lineChart: today, this week, late here, and open,
    // resolved, urgent for the tickets.
    setLine(activityLines_[0], {8, 10, 12, 9, 11}, static_cast<double>(s.activitesAujourdhui));
    setLine(activityLines_[1], {30, 38, 42, 35, 47}, static_cast<double>(s.activitesSemaine));
    setLine(activityLines_[2], {3, 5, 4, 6, 7}, static_cast<double>(s.activitesEnRetard));
    setLine(ticketLines_[0], {20, 28, 32, 25, 30}, static_cast<double>(s.ticketsOuverts));
    setLine(ticketLines_[1], {45, 60, 72, 58, 80}, static_cast<double>(s.ticketsResolus));
    setLine(ticketLines_[2], {5, 7, 6, 9, 8}, static_cast<double>(s.ticketsUrgents));
    // The value axes follow the data.
    for (auto* lines : {&activityLines_, &ticketLines_}) {
        // The highest point over all lines of the chart, since they share the axis. If it is 52,
        // the range ends at ceil(57.2) + 1 = 59, which leaves room above the curve; the added 1
        // also keeps the range from being empty.
        double top = 0;
        for (QLineSeries* l : *lines)
            for (const QPointF& p : l->points()) top = std::max(top, p.y());
        // The first line is enough to find the axis, as lineChart attaches the same pair to all of
        // them. The cast passes over the category axis, whose range must stay on the labels.
        for (QAbstractAxis* a : lines->front()->attachedAxes())
            if (auto* y = qobject_cast<QValueAxis*>(a)) y->setRange(0, std::ceil(top * 1.1) + 1);
    }
    // With no leads the divisor is 1, which avoids a division by zero.
    const double d = s.totalLeads > 0 ? static_cast<double>(s.totalLeads) : 1.0;
    // Prospects are also measured against the number of leads, so their ratio can exceed 1: 50
    // prospects for 40 leads give 1.25.
    const double ratios[4] = {static_cast<double>(s.leadsGagnes) / d, static_cast<double>(s.leadsEnCours) / d,
                              static_cast<double>(s.leadsPerdus) / d, static_cast<double>(s.totalProspects) / d};
    for (std::size_t i = 0; i < 4; ++i) {
        // Limited to 0..1 before scaling, because QProgressBar ignores a value outside its range
        // and would keep the old one. The ratio 1.25 thus gives 1000, in step with the "100%" from
        // barText.
        perfBars_[i]->setValue(static_cast<int>(std::lround(std::clamp(ratios[i], 0.0, 1.0) * 1000)));
        perfTexts_[i]->setText(barText(ratios[i]));
    }
    // Comes last, so that the page is shown with all its figures in place; after a silent reload
    // of a filled page the index does not change.
    body_->setCurrentIndex(2);
}

}  // namespace tavrin::crm
