#include "features/tresorerie/screens/tresorerie_charts.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"

namespace tavrin::tresorerie {

namespace {

const QColor kTchTitre(0x1A2740);
const QColor kTchGris(0x757575);
const QColor kTchVide(0xE0E0E0);
const QColor kTchGrille(0xEEEEEE);
const QColor kTchJours(0x9E9E9E);
const QColor kTchVert(0x4CAF50);
const QColor kTchRouge(0xF44336);
// Below this span a section's share would not fit inside it.
constexpr double kTchLabelMinDegres = 12;

// A chart on its white card: no frame, no margins, no background of its
// own, no animation (a reload must not replay one), no legend (the
// dashboard draws its own under each chart).
QChart* tchChartNu(QChartView* view) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->hide();
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return chart;
}

QColor tchTeinte(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Points sampled along the smooth curve through the day values, one day
// apart. The curve is a monotone cubic: between two days it stays between
// their values, so it never dips under zero nor swings above the maximum,
// and the area under it is the area under the drawn line.
constexpr int kTchEchantillons = 16;
QList<QPointF> tchCourbe(const std::vector<double>& y) {
    const std::size_t n = y.size();
    QList<QPointF> pts;
    if (n == 0) return pts;
    if (n == 1) {
        pts.append(QPointF(0, y[0]));
        return pts;
    }
    std::vector<double> d(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) d[k] = y[k + 1] - y[k];
    std::vector<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] > 0 ? (d[k - 1] + d[k]) / 2 : 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k];
        const double b = m[k + 1] / d[k];
        if (a < 0) m[k] = 0;
        if (b < 0) m[k + 1] = 0;
        const double r = a * a + b * b;
        if (r > 9) {
            const double t = 3 / std::sqrt(r);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    for (std::size_t k = 0; k + 1 < n; ++k)
        for (int i = 0; i < kTchEchantillons; ++i) {
            const double t = static_cast<double>(i) / kTchEchantillons;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * m[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
                             (t3 - t2) * m[k + 1];
            pts.append(QPointF(static_cast<double>(k) + t, v));
        }
    pts.append(QPointF(static_cast<double>(n - 1), y[n - 1]));
    return pts;
}

}  // namespace

// --- donut ------------------------------------------------------------------------

DonutChart::DonutChart(int trou, int anneau, QWidget* parent) : QChartView(parent), trou_(trou), anneau_(anneau) {
    QChart* c = tchChartNu(this);
    series_ = new QPieSeries;
    series_->setObjectName(QStringLiteral("donutSeries"));
    c->addSeries(series_);

    centre_ = new QGraphicsSimpleTextItem(c);
    centre_->setFont(AppTheme::textFont(15, QFont::Bold));
    centre_->setBrush(kTchTitre);
    centre_->setZValue(10);
    sousCentre_ = new QGraphicsSimpleTextItem(c);
    sousCentre_->setFont(AppTheme::textFont(11));
    sousCentre_->setBrush(kTchGris);
    sousCentre_->setZValue(10);
    connect(c, &QChart::plotAreaChanged, this, [this] { placer(); });
    setMinimumSize(sizeHint());
}

QString DonutChart::centre() const { return centre_->text(); }
QString DonutChart::sousCentre() const { return sousCentre_->text(); }

void DonutChart::setData(std::vector<Section> sections, QString centre, QString sousCentre) {
    sections_ = std::move(sections);
    double total = 0;
    int pleines = 0;
    for (const auto& s : sections_) {
        total += std::max(s.valeur, 0.0);
        if (s.valeur > 0) ++pleines;
    }
    // Nothing to share out: equal grey sections keep the ring's shape.
    const bool vide = total <= 0;
    ecarts_ = vide ? sections_.size() > 1 : pleines > 1;
    series_->clear();
    for (const auto& s : sections_) {
        const double valeur = vide ? 1.0 : std::max(s.valeur, 0.0);
        auto* slice = series_->append(s.libelle, valeur);
        slice->setColor(vide ? kTchVide : s.couleur);
        // The gap is a border in the card's white on each side of a
        // section; a lone section, or one of no value, draws none.
        if (ecarts_ && valeur > 0) {
            slice->setBorderColor(Qt::white);
            slice->setBorderWidth(kEcart);
        } else {
            slice->setPen(Qt::NoPen);
        }
        slice->setLabelColor(Qt::white);
        slice->setLabelFont(AppTheme::textFont(11, QFont::Bold));
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
    }
    const double somme = vide ? static_cast<double>(sections_.size()) : total;
    for (QPieSlice* slice : series_->slices())
        slice->setLabelVisible(somme > 0 && 360.0 * slice->value() / somme - (ecarts_ ? 1 : 0) * kEcart > kTchLabelMinDegres);
    centre_->setText(centre);
    sousCentre_->setText(sousCentre);
    placer();
}

void DonutChart::placer() {
    const QRectF zone = chart()->plotArea();
    const double rMax = std::min(zone.width(), zone.height()) / 2;
    if (rMax > 0) {
        // The pie's sizes are shares of the largest circle the plot area
        // holds; they are set so that the radii stay those asked for. The
        // white gap border covers half its width over each edge: the ring
        // is widened by as much, so that its visible edges keep their place.
        const double bord = ecarts_ ? kEcart / 2.0 : 0;
        const double exterieur = trou_ + anneau_ + bord;
        const double echelle = std::min(1.0, rMax / exterieur);
        series_->setPieSize(exterieur * echelle / rMax);
        series_->setHoleSize(std::max(0.0, trou_ - bord) * echelle / rMax);
    }
    const QPointF milieu = zone.center();
    const QRectF a = centre_->boundingRect();
    const QRectF b = sousCentre_->boundingRect();
    const double haut = milieu.y() - (a.height() + b.height()) / 2;
    centre_->setPos(milieu.x() - a.width() / 2, haut);
    sousCentre_->setPos(milieu.x() - b.width() / 2, haut + a.height());
}

// --- seven-day evolution -------------------------------------------------------------

EvolutionChart::EvolutionChart(QWidget* parent) : QChartView(parent) {
    QChart* c = tchChartNu(this);
    // No side margins: the day axis already runs half a day past both ends.
    // The bottom margin holds the day labels.
    c->setMargins(QMargins(0, 8, 0, 22));
    viewport()->setMouseTracking(true);
    setMinimumHeight(180);

    // One category per day: day x stands at x, and the axis runs half a day
    // beyond the first and last day so that their labels have room. The axis
    // would cut its labels to an eighth of its width, less its padding
    // ("09/..." in a card of 250): the labels are our own, whole, centred
    // under their day.
    axeJours_ = new QBarCategoryAxis;
    axeJours_->setObjectName(QStringLiteral("dayAxis"));
    axeJours_->setLineVisible(false);
    axeJours_->setGridLineVisible(false);
    axeJours_->setLabelsVisible(false);
    c->addAxis(axeJours_, Qt::AlignBottom);
    for (auto*& e : etiquettes_) {
        e = new QGraphicsSimpleTextItem(c);
        e->setFont(AppTheme::textFont(11));
        e->setBrush(kTchJours);
        e->setZValue(10);
    }
    connect(c, &QChart::plotAreaChanged, this, [this] { placerEtiquettes(); });

    // Grid lines every quarter of the maximum, no labels.
    axeValeurs_ = new QValueAxis;
    axeValeurs_->setObjectName(QStringLiteral("valueAxis"));
    axeValeurs_->setTickType(QValueAxis::TicksDynamic);
    axeValeurs_->setTickAnchor(0);
    axeValeurs_->setRange(0, 1);
    axeValeurs_->setTickInterval(0.25);
    axeValeurs_->setLabelsVisible(false);
    axeValeurs_->setLineVisible(false);
    axeValeurs_->setGridLinePen(QPen(kTchGrille, 1));
    c->addAxis(axeValeurs_, Qt::AlignLeft);

    const auto courbe = [&](const QColor& couleur, const char* nom, QLineSeries*& ligne, QAreaSeries*& aire,
                            QScatterSeries*& points) {
        // The area under the curve, in the curve's colour at 8 %.
        aire = new QAreaSeries(new QLineSeries, new QLineSeries);
        aire->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Area"));
        aire->setBrush(tchTeinte(couleur, 0.08));
        aire->setPen(Qt::NoPen);
        c->addSeries(aire);
        ligne = new QLineSeries;
        ligne->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Line"));
        QPen pen(couleur);
        pen.setWidthF(2.5);
        ligne->setPen(pen);
        c->addSeries(ligne);
        // Dots of radius 3 with a white border of 1.5.
        points = new QScatterSeries;
        points->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Points"));
        points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        points->setMarkerSize(6);
        points->setColor(couleur);
        points->setPen(QPen(Qt::white, 1.5));
        c->addSeries(points);
    };
    courbe(kTchVert, "entrees", entreesLigne_, entreesAire_, entreesPoints_);
    courbe(kTchRouge, "sorties", sortiesLigne_, sortiesAire_, sortiesPoints_);
    for (QAbstractSeries* s : c->series()) {
        s->attachAxis(axeJours_);
        s->attachAxis(axeValeurs_);
    }
}

void EvolutionChart::setData(std::vector<double> entrees, std::vector<double> sorties, QStringList jours) {
    entrees_ = std::move(entrees);
    sorties_ = std::move(sorties);
    jours_ = std::move(jours);

    axeJours_->clear();
    axeJours_->append(jours_.mid(0, 7));
    for (int x = 0; x < 7; ++x) etiquettes_[static_cast<std::size_t>(x)]->setText(x < jours_.size() ? jours_[x] : QString());

    const double max = maximum();
    // An empty chart is not shown; its range stays valid all the same.
    const double haut = max > 0 ? 1.2 * max : 1.0;
    const double pas = max > 0 ? max / 4 : 0.25;
    // Range and step change in the order that never asks the axis for more
    // than a handful of grid lines on the way.
    if (pas > axeValeurs_->tickInterval()) {
        axeValeurs_->setTickInterval(pas);
        axeValeurs_->setRange(0, haut);
    } else {
        axeValeurs_->setRange(0, haut);
        axeValeurs_->setTickInterval(pas);
    }

    const auto remplir = [](const std::vector<double>& vals, QLineSeries* ligne, QAreaSeries* aire, QScatterSeries* points) {
        const std::vector<double> jours(vals.begin(), vals.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(vals.size(), 7)));
        QList<QPointF> pts;
        for (std::size_t x = 0; x < jours.size(); ++x) pts.append(QPointF(static_cast<double>(x), jours[x]));
        points->replace(pts);
        const QList<QPointF> courbe = tchCourbe(jours);
        QList<QPointF> base;
        for (const QPointF& p : courbe) base.append(QPointF(p.x(), 0));
        ligne->replace(courbe);
        aire->upperSeries()->replace(courbe);
        aire->lowerSeries()->replace(base);
    };
    remplir(entrees_, entreesLigne_, entreesAire_, entreesPoints_);
    remplir(sorties_, sortiesLigne_, sortiesAire_, sortiesPoints_);
    placerEtiquettes();
}

void EvolutionChart::placerEtiquettes() {
    const QRectF zone = chart()->plotArea();
    for (int x = 0; x < 7; ++x) {
        QGraphicsSimpleTextItem* e = etiquettes_[static_cast<std::size_t>(x)];
        const double centre = chart()->mapToPosition(QPointF(x, 0), entreesLigne_).x();
        e->setPos(centre - e->boundingRect().width() / 2, zone.bottom() + 6);
    }
}

QStringList EvolutionChart::etiquettesJours() const {
    QStringList t;
    for (const auto* e : etiquettes_)
        if (e->isVisible() && !e->text().isEmpty()) t << e->text();
    return t;
}

QRectF EvolutionChart::etiquette(int x) const {
    if (x < 0 || x >= 7) return {};
    const auto* e = etiquettes_[static_cast<std::size_t>(x)];
    return e->mapRectToScene(e->boundingRect());
}

double EvolutionChart::maximum() const {
    double m = 0;
    for (double v : entrees_) m = std::max(m, v);
    for (double v : sorties_) m = std::max(m, v);
    return m;
}

QStringList EvolutionChart::tooltip(int x) const {
    if (x < 0 || x >= static_cast<int>(entrees_.size()) || x >= static_cast<int>(sorties_.size())) return {};
    return {QStringLiteral("Entree: ") + tsMontantDevise(entrees_[static_cast<std::size_t>(x)]),
            QStringLiteral("Sortie: ") + tsMontantDevise(sorties_[static_cast<std::size_t>(x)])};
}

int EvolutionChart::jourSous(QPoint viewportPos) const {
    const QPointF dansChart = chart()->mapFromScene(mapToScene(viewportPos));
    if (!chart()->plotArea().adjusted(-8, -8, 8, 8).contains(dansChart)) return -1;
    const double x = chart()->mapToValue(dansChart, entreesLigne_).x();
    const int jour = static_cast<int>(std::lround(x));
    return jour >= 0 && jour < static_cast<int>(entrees_.size()) ? jour : -1;
}

bool EvolutionChart::viewportEvent(QEvent* e) {
    // The day nearest the pointer answers with both of its values.
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const QStringList t = maximum() > 0 ? tooltip(jourSous(h->pos())) : QStringList();
        if (!t.isEmpty()) QToolTip::showText(h->globalPos(), t.join(QLatin1Char('\n')), viewport());
        else QToolTip::hideText();
        return true;
    }
    return QChartView::viewportEvent(e);
}

}  // namespace tavrin::tresorerie
