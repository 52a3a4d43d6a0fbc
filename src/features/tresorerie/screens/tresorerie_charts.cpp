#include "features/tresorerie/screens/tresorerie_charts.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/app_theme.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"

namespace tavrin::tresorerie {

DonutChart::DonutChart(int trou, int anneau, QWidget* parent) : QWidget(parent), trou_(trou), anneau_(anneau) {
    setMinimumSize(sizeHint());
}

void DonutChart::setData(std::vector<Section> sections, QString centre, QString sousCentre) {
    sections_ = std::move(sections);
    centre_ = std::move(centre);
    sousCentre_ = std::move(sousCentre);
    update();
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect().center();

    const double rMid = trou_ + anneau_ / 2.0;
    double total = 0;
    for (const auto& s : sections_) total += s.valeur;
    const bool vide = total <= 0;
    const double gapDeg = sections_.size() > 1 ? 3.0 * 180.0 / (std::numbers::pi * rMid) : 0;
    double angle = 90;
    QPen pen;
    pen.setWidthF(anneau_);
    pen.setCapStyle(Qt::FlatCap);
    const QRectF arc(c.x() - rMid, c.y() - rMid, 2 * rMid, 2 * rMid);
    for (const auto& s : sections_) {
        const double span = vide ? 360.0 / sections_.size() : 360.0 * s.valeur / total;
        if (span <= 0) continue;
        pen.setColor(vide ? QColor(0xE0E0E0) : s.couleur);
        p.setPen(pen);
        const double visible = std::max(0.0, span - gapDeg);
        p.drawArc(arc, static_cast<int>((angle - gapDeg / 2) * 16), static_cast<int>(-visible * 16));
        // The share, in white in the middle of its section.
        const double milieu = (angle - gapDeg / 2 - visible / 2) * std::numbers::pi / 180.0;
        const QPointF lp(c.x() + rMid * std::cos(milieu), c.y() - rMid * std::sin(milieu));
        p.setPen(Qt::white);
        p.setFont(AppTheme::textFont(11, QFont::Bold));
        if (visible > 12) p.drawText(QRectF(lp.x() - 22, lp.y() - 9, 44, 18), Qt::AlignCenter, s.libelle);
        angle -= span;
    }
    p.setPen(QColor(0x1A2740));
    p.setFont(AppTheme::textFont(15, QFont::Bold));
    p.drawText(QRectF(c.x() - trou_, c.y() - 18, 2 * trou_, 20), Qt::AlignCenter, centre_);
    p.setPen(QColor(0x757575));
    p.setFont(AppTheme::textFont(11));
    p.drawText(QRectF(c.x() - trou_, c.y() + 2, 2 * trou_, 16), Qt::AlignCenter, sousCentre_);

}

EvolutionChart::EvolutionChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumHeight(180);
}

void EvolutionChart::setData(std::vector<double> entrees, std::vector<double> sorties, QStringList jours) {
    entrees_ = std::move(entrees);
    sorties_ = std::move(sorties);
    jours_ = std::move(jours);
    update();
}

double EvolutionChart::maximum() const {
    double m = 0;
    for (double v : entrees_) m = std::max(m, v);
    for (double v : sorties_) m = std::max(m, v);
    return m;
}

QRectF EvolutionChart::zone() const { return QRectF(12, 8, width() - 24, height() - 32); }

QPointF EvolutionChart::point(int x, double v) const {
    const QRectF z = zone();
    const double yMax = 1.2 * maximum();
    return QPointF(z.left() + z.width() * x / 6.0, z.bottom() - (yMax > 0 ? z.height() * v / yMax : 0));
}

QStringList EvolutionChart::tooltip(int x) const {
    if (x < 0 || x >= static_cast<int>(entrees_.size())) return {};
    return {QStringLiteral("Entree: ") + tsMontantDevise(entrees_[static_cast<std::size_t>(x)]),
            QStringLiteral("Sortie: ") + tsMontantDevise(sorties_[static_cast<std::size_t>(x)])};
}

void EvolutionChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double max = maximum();
    if (max <= 0) return;
    const QRectF z = zone();
    p.setPen(QPen(QColor(0xEEEEEE), 1));
    for (double v = max / 4; v <= 1.2 * max + 1e-9; v += max / 4) {
        const double y = point(0, v).y();
        p.drawLine(QPointF(z.left(), y), QPointF(z.right(), y));
    }
    p.setPen(QColor(0x9E9E9E));
    p.setFont(AppTheme::textFont(11));
    for (int x = 0; x < jours_.size() && x < 7; ++x) {
        const QPointF pt = point(x, 0);
        p.drawText(QRectF(pt.x() - 24, z.bottom() + 6, 48, 16), Qt::AlignCenter, jours_[x]);
    }
    const auto courbe = [&](const std::vector<double>& vals, const QColor& c) {
        if (vals.empty()) return;
        QPainterPath ligne(point(0, vals[0]));
        for (int x = 1; x < static_cast<int>(vals.size()); ++x) {
            const QPointF a = point(x - 1, vals[static_cast<std::size_t>(x - 1)]);
            const QPointF b = point(x, vals[static_cast<std::size_t>(x)]);
            const double dx = (b.x() - a.x()) / 2;
            ligne.cubicTo(QPointF(a.x() + dx, a.y()), QPointF(b.x() - dx, b.y()), b);
        }
        QPainterPath aire = ligne;
        aire.lineTo(point(static_cast<int>(vals.size()) - 1, 0));
        aire.lineTo(point(0, 0));
        aire.closeSubpath();
        QColor fond = c;
        fond.setAlphaF(0.08);
        p.fillPath(aire, fond);
        p.setPen(QPen(c, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ligne);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(c);
        for (int x = 0; x < static_cast<int>(vals.size()); ++x) p.drawEllipse(point(x, vals[static_cast<std::size_t>(x)]), 3, 3);
    };
    courbe(entrees_, QColor(0x4CAF50));
    courbe(sorties_, QColor(0xF44336));
}

bool EvolutionChart::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const QRectF z = zone();
        const int x = static_cast<int>(std::lround((h->pos().x() - z.left()) / (z.width() / 6.0)));
        const QStringList t = tooltip(x);
        if (maximum() > 0 && !t.isEmpty()) QToolTip::showText(h->globalPos(), t.join(QLatin1Char('\n')), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace tavrin::tresorerie
