/*
 * Builds the cards that present a month of clock records: an arrivals ring, a worked-hours curve
 * against the daily target, a cumulative tally with a progress bar, and a punctuality card. Small
 * helpers supply the shared card frame, labels, colours and plural endings, and ptcCount sorts
 * complete records by arrival status for both the ring and the punctuality card.
 * PointageChartsSection creates the first three cards once, in its constructor, and afterwards
 * only moves them between a stacked and a side-by-side layout. The cards are snapshots that keep
 * no reference to the records, so new data needs new widgets.
 */
#include "features/pointage/screens/pointage_detail_charts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/pointage/screens/pointage_detail_screen.h"
#include "features/pointage/screens/pointage_screen.h"

namespace tavrin::pointage {

namespace {

// Colours carry the same meaning across the cards: blue for early, green for on time or target
// met, orange for late or below target, violet for absent, grey for the target line. The values
// are 0xAARRGGBB, here all opaque.
constexpr QRgb kPtcPrimary = 0xFF006699;
constexpr QRgb kPtcVert = 0xFF0F7B0F;
constexpr QRgb kPtcBleu = 0xFF0078D4;
constexpr QRgb kPtcOrange = 0xFFD83B01;
constexpr QRgb kPtcViolet = 0xFF7B1FA2;
constexpr QRgb kPtcGris = 0xFF8A8A8A;

// French plural ending: zero and one stay singular, so 0 gives "0 jour" and 2 gives "2 jours".
QString ptcS(std::int64_t n) { return n >= 2 ? QStringLiteral("s") : QString(); }
QString ptcUn(double v) {
    return QString::fromStdString(MontantFormat{.decimals = 1}.format(v));
}
// Drops leftover seconds before dividing, so 7 h 30 min 59 s becomes 450 / 60 = 7.5. An absent or
// incomplete record gives 0, as heuresTravaillees() does.
double ptcHeures(const Pointage& p) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(p.heuresTravaillees()).count()) / 60.0;
}
// The label has no parent yet; the layout it is added to passes it on to the card. The object name
// is left unset unless one is given.
QLabel* ptcLabel(const QString& t, const QString& style, const QString& name = {}) {
    auto* l = new QLabel(t);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setStyleSheet(style);
    return l;
}
// Returns the frame and hands its layout back through v, with the title already in it, so callers
// append their content below. The name doubles as the style selector, which keeps the border and
// background on this frame and off nested frames; it must therefore be a valid style sheet
// identifier.
QFrame* ptcCard(const QString& titre, const char* name, QVBoxLayout*& v) {
    auto* f = new QFrame;
    f->setObjectName(QString::fromLatin1(name));
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; border: 1px solid #E6E6E6; }"
                                    " QLabel { border: none; }")
                         .arg(QString::fromLatin1(name)));
    v = new QVBoxLayout(f);
    v->addWidget(ptcLabel(titre, QStringLiteral("font-size: 15px; font-weight: 700;")));
    return f;
}
// Tally of complete records: e early, o on time, r late, and n all of them. The two durations add
// up the minutes gained and lost by the early and late ones.
struct PtcCounts {
    int e = 0, o = 0, r = 0;
    Duration avance{0}, retard{0};
    int n = 0;
};
// Incomplete records are skipped before any counter moves. The labels are compared as exact text,
// accents included, so they must stay identical to what pointageStatutArrivee returns; a record
// with another label would raise n alone, and the three status counts would no longer add up to n.
PtcCounts ptcCount(const std::vector<Pointage>& records, const parametres::ParametresPointage& s) {
    PtcCounts c;
    for (const auto& p : records) {
        if (!pointageEstComplet(p, s)) continue;
        ++c.n;
        const std::string st = pointageStatutArrivee(p, s);
        if (st == "En avance") {
            ++c.e;
            c.avance += pointageAvance(p, s);
        } else if (st == "À l'heure") {
            ++c.o;
        } else if (st == "En retard") {
            ++c.r;
            c.retard += p.retardAvec(s.heureDebutPrevu, s.minuteDebutPrevu);
        }
    }
    return c;
}
QLabel* ptcNoData() {
    auto* l = ptcLabel(QStringLiteral("Aucune donnée"), QStringLiteral("color: #8A8A8A;"), QStringLiteral("chartNoData"));
    l->setAlignment(Qt::AlignCenter);
    // Same height as the chart views, so the ring and curve cards keep their size when there is
    // nothing to draw.
    l->setFixedHeight(200);
    return l;
}

// Arrivals are counted from the records, but absences come from the summary, so both arguments
// must describe the same person and period for the total in the centre to make sense.
QWidget* ptcPieChart(const std::vector<Pointage>& records, const PointageResume& resume, const parametres::ParametresPointage& s) {
    QVBoxLayout* v = nullptr;
    auto* card = ptcCard(QStringLiteral("Répartition des arrivées"), "pieCard", v);
    card->setMinimumHeight(328);
    const PtcCounts c = ptcCount(records, s);
    const std::int64_t a = resume.joursAbsents;
    const std::int64_t t = c.e + c.o + c.r + a;
    if (t == 0) {
        v->addWidget(ptcNoData());
    } else {
        auto* series = new QPieSeries;
        series->setObjectName(QStringLiteral("arrivalsRing"));
        // Hole and pie sizes are both fractions of the plot area: about 0.44 against 0.9, so the
        // hole takes roughly half of the ring's outer diameter.
        series->setHoleSize(40.0 / 45.0 * 0.5);
        series->setPieSize(0.9);
        const std::pair<std::int64_t, QRgb> parts[] = {{c.e, kPtcBleu}, {c.o, kPtcVert}, {c.r, kPtcOrange}, {a, kPtcViolet}};
        for (const auto& [n, col] : parts) {
            // A zero count gets no slice, since its label "0" would otherwise be drawn on a slice
            // with no width.
            if (n <= 0) continue;
            auto* slice = series->append(QString::number(n), static_cast<double>(n));
            slice->setColor(QColor::fromRgba(col));
            slice->setBorderColor(Qt::white);
            slice->setBorderWidth(2);
            slice->setLabelVisible(true);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelColor(Qt::white);
            QFont f = slice->labelFont();
            f.setBold(true);
            slice->setLabelFont(f);
        }
        auto* chart = new QChart;
        chart->addSeries(series);
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins({0, 0, 0, 0});
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(150);
        // The view takes ownership of the chart, and the chart already owns the series, so the
        // whole tree goes away with the card.
        auto* view = new QChartView(chart);
        view->setObjectName(QStringLiteral("pieChartView"));
        view->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        view->setRenderHint(QPainter::Antialiasing);
        view->setFixedHeight(200);
        // The total is an ordinary widget laid over the view, centred by a grid layout set on the
        // view itself, and not an item of the chart.
        auto* centre = new QWidget(view);
        auto* cv = new QVBoxLayout(centre);
        auto* total = ptcLabel(QString::number(t), QStringLiteral("font-size: 22px; font-weight: 800; background: transparent;"),
                               QStringLiteral("ringTotal"));
        total->setAlignment(Qt::AlignCenter);
        cv->addWidget(total);
        auto* jours = ptcLabel(QStringLiteral("jours"), QStringLiteral("color: #8A8A8A; background: transparent;"));
        jours->setAlignment(Qt::AlignCenter);
        cv->addWidget(jours);
        // Lets mouse events fall through to the chart beneath the overlay.
        centre->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* grid = new QGridLayout(view);
        grid->addWidget(centre, 0, 0, Qt::AlignCenter);
        v->addWidget(view);
    }
    // Listed in full even when a status has no slice or the chart is replaced by the no-data
    // label. The colours must match those in parts above.
    const std::pair<QRgb, const char*> legende[] = {
        {kPtcBleu, "En avance"}, {kPtcVert, "À l'heure"}, {kPtcOrange, "En retard"}, {kPtcViolet, "Absent"}};
    for (const auto& [col, label] : legende) {
        auto* r = new QHBoxLayout;
        auto* sq = new QFrame;
        sq->setFixedSize(10, 10);
        sq->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px; border: none;").arg(QColor::fromRgba(col).name()));
        r->addWidget(sq);
        r->addWidget(ptcLabel(QString::fromUtf8(label), QStringLiteral("color: #5D5D5D;")), 1);
        v->addLayout(r);
    }
    v->addStretch(1);
    return card;
}

// Draws a smoothed curve with a filled area, a dashed target line and one dot per day, despite the
// name. The x value is the day of the month alone, so the records must belong to one month, and
// they must come in date order because the first and last points are used as the ends of the axis
// and of the target line.
QWidget* ptcBarChart(const std::vector<Pointage>& records, const parametres::ParametresPointage& s) {
    QVBoxLayout* v = nullptr;
    auto* card = ptcCard(QStringLiteral("Heures travaillées par jour"), "barCard", v);
    v->addWidget(ptcLabel(QStringLiteral("Ligne pointillée = objectif %1h/jour").arg(s.heuresJournalieresInt()),
                          QStringLiteral("color: #8A8A8A;"), QStringLiteral("barSubtitle")));
    const double P = s.heuresJournalieres();
    std::vector<QPointF> points;
    for (const auto& p : records)
        if (!p.estAbsent) points.emplace_back(p.date.toLocal().day(), ptcHeures(p));
    if (points.empty()) {
        v->addWidget(ptcNoData());
    } else {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins({0, 0, 0, 0});
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(150);
        auto* reel = new QSplineSeries;
        reel->setObjectName(QStringLiteral("hoursSeries"));
        auto* base = new QSplineSeries;
        // The baseline repeats the same x values at height 0; the area series fills the space
        // between the two curves.
        for (const auto& pt : points) {
            reel->append(pt);
            base->append(pt.x(), 0);
        }
        QPen pen(QColor::fromRgba(kPtcPrimary));
        pen.setWidthF(2.5);
        reel->setPen(pen);
        auto* aire = new QAreaSeries(reel, base);
        aire->setObjectName(QStringLiteral("hoursArea"));
        QColor fill = QColor::fromRgba(kPtcPrimary);
        fill.setAlphaF(0.08);
        aire->setBrush(fill);
        aire->setPen(pen);
        chart->addSeries(aire);
        auto* dotsOk = new QScatterSeries;
        dotsOk->setObjectName(QStringLiteral("dotsAtTarget"));
        auto* dotsBas = new QScatterSeries;
        dotsBas->setObjectName(QStringLiteral("dotsBelowTarget"));
        for (auto* d : {dotsOk, dotsBas}) {
            d->setMarkerSize(6);
            d->setBorderColor(Qt::white);
            d->setPen(QPen(Qt::white, 1.5));
        }
        dotsOk->setColor(QColor::fromRgba(kPtcVert));
        dotsBas->setColor(QColor::fromRgba(kPtcOrange));
        // Reaching the target exactly counts as met: with a target of 8, a day of 8.0 h gets a
        // green dot and one of 7.9 h an orange dot.
        for (const auto& pt : points) (pt.y() >= P ? dotsOk : dotsBas)->append(pt);
        auto* cible = new QLineSeries;
        cible->setObjectName(QStringLiteral("targetSeries"));
        cible->append(points.front().x(), P);
        cible->append(points.back().x(), P);
        QPen dash(QColor::fromRgba(kPtcGris));
        dash.setWidthF(1.5);
        // Dash lengths are expressed in pen widths, so dividing by 1.5 gives dashes of 6 pixels
        // and gaps of 4.
        dash.setDashPattern({6.0 / 1.5, 4.0 / 1.5});
        cible->setPen(dash);
        chart->addSeries(cible);
        chart->addSeries(dotsOk);
        chart->addSeries(dotsBas);
        auto* ay = new QValueAxis;
        ay->setObjectName(QStringLiteral("hoursAxis"));
        ay->setRange(0, 12);
        // Seven ticks over 0 to 12 leave six intervals, hence a label every 2 hours.
        ay->setTickCount(7);
        ay->setLabelFormat(QStringLiteral("%dh"));
        ay->setGridLineColor(QColor(0xF0, 0xF0, 0xF0));
        QPen grid(QColor(0xF0, 0xF0, 0xF0));
        grid.setWidthF(0.5);
        ay->setGridLinePen(grid);
        ay->setLineVisible(false);
        auto* ax = new QValueAxis;
        ax->setObjectName(QStringLiteral("dayAxis"));
        // With a single day the first and last x are equal; the extra day keeps the axis range
        // from being empty.
        ax->setRange(points.front().x(), std::max(points.back().x(), points.front().x() + 1));
        ax->setLabelFormat(QStringLiteral("%d"));
        // One label per whole day, never a repeated rounded one.
        ax->setTickType(QValueAxis::TicksDynamic);
        ax->setTickAnchor(points.front().x());
        // Aims at about eight intervals, rounded up to whole days. Days 1 to 31 give 30 / 8 =
        // 3.75, so a label every 4 days: 1, 5, 9 and so on. The lower limit of 1 covers a single
        // day, where the difference is 0.
        ax->setTickInterval(std::max(1.0, std::ceil((points.back().x() - points.front().x()) / 8.0)));
        ax->setGridLineVisible(false);
        ax->setLineVisible(false);
        chart->addAxis(ay, Qt::AlignLeft);
        chart->addAxis(ax, Qt::AlignBottom);
        // Runs after the series and both axes have been added to the chart, which attachAxis
        // requires. All series share the two axes, so the dots, the area and the target line stay
        // on one scale.
        for (QAbstractSeries* sr : chart->series()) {
            sr->attachAxis(ax);
            sr->attachAxis(ay);
        }
        for (auto* d : {dotsOk, dotsBas})
            QObject::connect(d, &QScatterSeries::hovered, d, [](const QPointF& pt, bool state) {
                if (state)
                    QToolTip::showText(QCursor::pos(), QStringLiteral("Jour %1\n%2h").arg(static_cast<int>(pt.x())).arg(ptcUn(pt.y())));
                else
                    QToolTip::hideText();
            });
        auto* view = new QChartView(chart);
        view->setObjectName(QStringLiteral("barChartView"));
        view->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        view->setRenderHint(QPainter::Antialiasing);
        view->setFixedHeight(200);
        v->addWidget(view);
    }
    auto* legende = new QHBoxLayout;
    auto* plein = new QFrame;
    plein->setFixedSize(20, 2);
    plein->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QColor::fromRgba(kPtcPrimary).name()));
    legende->addWidget(plein);
    legende->addWidget(ptcLabel(QStringLiteral("Heures réelles"), QStringLiteral("color: #5D5D5D;")));
    legende->addSpacing(12);
    legende->addWidget(new PointageDashedLine(QColor::fromRgba(kPtcGris)));
    legende->addWidget(ptcLabel(QStringLiteral("Objectif"), QStringLiteral("color: #5D5D5D;")));
    legende->addStretch(1);
    v->addLayout(legende);
    v->addStretch(1);
    return card;
}

// Shows totals as three tiles and a progress bar rather than a line. The expected hours count the
// daily target for each record, absent ones included, so an absence widens the gap. With a target
// of 8 and three records of 8 h, 7.5 h and absent, 15.5 h stand against 24 h: a gap of minus 8.5 h
// and a progress of 65%.
QWidget* ptcLineChart(const std::vector<Pointage>& records, const parametres::ParametresPointage& s) {
    QVBoxLayout* v = nullptr;
    auto* card = ptcCard(QStringLiteral("Cumul heures travaillées"), "cumulCard", v);
    const auto N = static_cast<std::int64_t>(records.size());
    v->addWidget(ptcLabel(QStringLiteral("Sur %1 jour%2 ce mois").arg(N).arg(ptcS(N)), QStringLiteral("color: #8A8A8A;"),
                          QStringLiteral("cumulSubtitle")));
    if (N == 0) {
        v->addWidget(ptcLabel(QStringLiteral("Aucune donnée"), QStringLiteral("color: #8A8A8A;"), QStringLiteral("chartNoData")));
        v->addStretch(1);
        return card;
    }
    const double P = s.heuresJournalieres();
    double E = 0, R = 0;
    for (const auto& p : records) {
        E += P;
        if (!p.estAbsent) R += ptcHeures(p);
    }
    // Guards the division when the daily target is zero; the progress is then shown as 0%.
    const double q = E > 0 ? R / E : 0.0;
    const bool avance = R - E >= 0;
    const QRgb etat = avance ? kPtcVert : kPtcOrange;
    auto* tuiles = new QHBoxLayout;
    auto tuile = [tuiles](const char* icon, QRgb c, const QString& label, const QString& valeur, const char* nom) {
        auto* t = new QVBoxLayout;
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon(icon, QColor::fromRgba(c), 18).pixmap(18, 18));
        t->addWidget(ic, 0, Qt::AlignCenter);
        auto* val = ptcLabel(valeur, QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(QColor::fromRgba(c).name()),
                             QString::fromLatin1(nom));
        val->setAlignment(Qt::AlignCenter);
        t->addWidget(val);
        auto* l = ptcLabel(label, QStringLiteral("color: #8A8A8A;"));
        l->setAlignment(Qt::AlignCenter);
        t->addWidget(l);
        tuiles->addLayout(t, 1);
    };
    tuile("check_circle", kPtcPrimary, QStringLiteral("Réalisé"), ptcUn(R) + QStringLiteral("h"), "cumulRealise");
    tuile("schedule", 0xFF5D5D5D, QStringLiteral("Attendu"), ptcUn(E) + QStringLiteral("h"), "cumulAttendu");
    tuile(avance ? "trending_up" : "trending_down", etat, QStringLiteral("Écart"),
          (avance ? QStringLiteral("+") : QString()) + ptcUn(R - E) + QStringLiteral("h"), "cumulEcart");
    v->addLayout(tuiles);
    auto* prog = new QHBoxLayout;
    prog->addWidget(ptcLabel(QStringLiteral("Progression"), QStringLiteral("color: #5D5D5D;")));
    prog->addStretch(1);
    // The text may go past 100%, while the bar below stops at full: 110% of the expected hours
    // shows "110%" above a bar at 1000 of 1000.
    prog->addWidget(ptcLabel(QStringLiteral("%1%").arg(std::lround(q * 100)),
                             QStringLiteral("font-weight: 700; color: %1;").arg(QColor::fromRgba(etat).name()),
                             QStringLiteral("cumulProgression")));
    v->addLayout(prog);
    auto* barre = new QProgressBar;
    barre->setObjectName(QStringLiteral("cumulBar"));
    barre->setRange(0, 1000);
    barre->setValue(static_cast<int>(std::lround(std::min(q, 1.0) * 1000)));
    barre->setTextVisible(false);
    barre->setFixedHeight(12);
    QColor c = QColor::fromRgba(etat);
    QColor c70 = c;
    c70.setAlphaF(0.7);
    // HexArgb is needed here because the plain name() leaves out the alpha, which would make both
    // ends of the gradient the same colour.
    barre->setStyleSheet(QStringLiteral("QProgressBar { background: #F0F0F0; border: none; border-radius: 6px; }"
                                        " QProgressBar::chunk { border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                        " stop:0 %1, stop:1 %2); }")
                             .arg(c.name(QColor::HexArgb), c70.name(QColor::HexArgb)));
    v->addWidget(barre);
    v->addStretch(1);
    return card;
}

}  // namespace

// Percentages and the segmented bar are based on complete records alone, so absent and incomplete
// days do not lower the punctuality figures. With no complete record the bar is left out, and the
// tiles still appear with zeros.
QWidget* pointageBuildPerformanceIndicators(const std::vector<Pointage>& records, const parametres::ParametresPointage& s) {
    QVBoxLayout* v = nullptr;
    auto* card = ptcCard(QStringLiteral("Ponctualité"), "ponctualiteCard", v);
    const PtcCounts c = ptcCount(records, s);
    // Both %2 markers are filled by the one argument, which keeps noun and participle in
    // agreement: "1 jour travaillé", "3 jours travaillés".
    v->addWidget(ptcLabel(QStringLiteral("Sur %1 jour%2 travaillé%2 ce mois").arg(c.n).arg(ptcS(c.n)),
                          QStringLiteral("color: #8A8A8A;"), QStringLiteral("ponctualiteSubtitle")));
    if (c.n >= 1) {
        auto* barre = new QWidget;
        barre->setObjectName(QStringLiteral("ponctualiteBar"));
        barre->setFixedHeight(8);
        auto* bh = new QHBoxLayout(barre);
        bh->setContentsMargins(0, 0, 0, 0);
        bh->setSpacing(0);
        const std::pair<int, QRgb> segs[] = {{c.e, kPtcBleu}, {c.o, kPtcVert}, {c.r, kPtcOrange}};
        for (const auto& [n, col] : segs) {
            if (n == 0) continue;
            auto* seg = new QFrame;
            seg->setObjectName(QStringLiteral("ponctualiteSegment"));
            seg->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; border: none;").arg(QColor::fromRgba(col).name()));
            // The count is the stretch factor, so widths follow the counts without any arithmetic:
            // 3 early, 5 on time and 2 late share the bar as 3:5:2.
            bh->addWidget(seg, n);
        }
        v->addWidget(barre);
    }
    auto* tuiles = new QHBoxLayout;
    auto tuile = [&](const char* icon, const QString& label, int count, std::optional<Duration> total, QRgb col, const char* nom) {
        auto* t = new QVBoxLayout;
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon(icon, QColor::fromRgba(col), 20).pixmap(20, 20));
        t->addWidget(ic, 0, Qt::AlignCenter);
        // Avoids dividing by zero when there is no complete record. Each share is rounded on its
        // own, so the three may miss 100: one day of each kind gives 33% three times.
        const long pct = c.n == 0 ? 0 : std::lround(100.0 * count / c.n);
        auto* p = ptcLabel(QStringLiteral("%1%").arg(pct),
                           QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(QColor::fromRgba(col).name()),
                           QString::fromLatin1(nom) + QStringLiteral("Pct"));
        p->setAlignment(Qt::AlignCenter);
        t->addWidget(p);
        t->addWidget(ptcLabel(label, QStringLiteral("color: #5D5D5D;")), 0, Qt::AlignCenter);
        t->addWidget(ptcLabel(QStringLiteral("%1 jour%2").arg(count).arg(ptcS(count)), QStringLiteral("color: #8A8A8A;"),
                              QString::fromLatin1(nom) + QStringLiteral("Count")),
                     0, Qt::AlignCenter);
        // A total under one minute is hidden, as it would read "0min". The on-time tile passes
        // nullopt and has no total line.
        if (total && *total >= std::chrono::minutes(1))
            t->addWidget(ptcLabel(QStringLiteral("Total: ") + QString::fromStdString(Pointage::formatDuration(*total)),
                                  QStringLiteral("color: #8A8A8A; font-size: 11px;"), QString::fromLatin1(nom) + QStringLiteral("Total")),
                         0, Qt::AlignCenter);
        tuiles->addLayout(t, 1);
    };
    tuile("trending_up", QStringLiteral("En avance"), c.e, c.avance, kPtcBleu, "ponctAvance");
    tuile("check_circle", QStringLiteral("À l'heure"), c.o, std::nullopt, kPtcVert, "ponctHeure");
    tuile("schedule", QStringLiteral("En retard"), c.r, c.retard, kPtcOrange, "ponctRetard");
    v->addLayout(tuiles);
    return card;
}

PointageChartsSection::PointageChartsSection(const std::vector<Pointage>& records, const PointageResume& resume,
                                             const parametres::ParametresPointage& s, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chartsSection"));
    cards_ = {ptcPieChart(records, resume, s), ptcBarChart(records, s), ptcLineChart(records, s)};
    // Parenting the cards to the section itself, not to a layout, lets layoutCards delete and
    // rebuild the layout while the cards live on. They start stacked until a resize event says
    // otherwise.
    for (auto* c : cards_) c->setParent(this);
    layoutCards(false);
}

void PointageChartsSection::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool side = sideBySideAt(e->size().width());
    // Rebuilds only when the width crosses the threshold, so ordinary resizing leaves the layout
    // untouched.
    if (side != sideBySide_) layoutCards(side);
}

void PointageChartsSection::layoutCards(bool sideBySide) {
    sideBySide_ = sideBySide;
    // The old layout has to go first, because a widget accepts no second layout while it still has
    // one. Deleting it does not delete the cards, and on the first call it is a harmless delete of
    // null.
    delete layout();
    QBoxLayout* l = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    // Equal stretch gives the cards the same share of the space, in the order in which they were
    // created.
    for (auto* c : cards_) l->addWidget(c, 1);
}

// Same 20 by 2 size as the solid sample beside it in the legend, so the two line samples match.
PointageDashedLine::PointageDashedLine(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setObjectName(QStringLiteral("dashedLegend"));
    setFixedSize(20, 2);
}

void PointageDashedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(colour_);
    pen.setWidth(2);
    p.setPen(pen);
    const int h = height();
    // Draws dashes of 4 pixels with gaps of 3. At a width of 20 they start at x = 0, 7 and 14, and
    // the last one ends at 18, inside the widget.
    for (int x = 0; x < width(); x += 7) p.drawLine(QPointF(x, h / 2.0), QPointF(x + 4, h / 2.0));
}

}  // namespace tavrin::pointage
