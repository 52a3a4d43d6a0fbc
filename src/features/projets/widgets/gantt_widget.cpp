/*
 * Paints a task chart on a scale of local calendar days and turns mouse positions back into tasks.
 * setData is the entry point: it stores the tasks, derives range_ from the dates and months_ from
 * range_, then sets the scroll limits. Painting and hit testing both go through xOf and barOf,
 * which work in chart pixels counted from the range's start; scroll values are subtracted when
 * drawing and added back when reading a mouse position. Clicks leave through onSelect and onEdit,
 * with a reference into tasks_.
 */
#include "features/projets/widgets/gantt_widget.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

#include "features/projets/widgets/projet_outline.h"

namespace tavrin::projets {

namespace {

// A local moment's wall-clock reading as seconds, as if the zone never
// moved its clocks: the difference of two readings counts calendar time.
std::int64_t gwWallSeconds(const DateTime& d) {
    // Reading the local fields back as UTC drops the zone's offset. In Paris, midnight on 30 March
    // 2025 to midnight on 31 March is 23 hours of elapsed time, but the two readings are 86400
    // seconds apart.
    const DateTime l = d.toLocal();
    const QDateTime wall(QDate(l.year(), l.month(), l.day()), QTime(l.hour(), l.minute(), l.second()), Qt::UTC);
    return wall.toSecsSinceEpoch();
}

// Moves a date by calendar days and keeps its local time of day, where adding 24-hour blocks would
// shift it by an hour across a clock change. The day passed on may fall outside the month: 1 March
// less 7 days asks for day -6, which DateTime::local has to carry back to 22 February.
DateTime gwAddDays(const DateTime& d, int days) {
    const DateTime l = d.toLocal();
    return DateTime::local(l.year(), l.month(), l.day() + days, l.hour(), l.minute(), l.second(), l.millisecond(),
                           l.microsecond());
}

// Indexed by month number less one; the accents are why buildMonths reads the names with fromUtf8.
const char* const kGwMonths[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                 "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

}  // namespace

int GanttWidget::localDays(const DateTime& a, const DateTime& b) {
    const std::int64_t s = gwWallSeconds(b) - gwWallSeconds(a);
    return static_cast<int>(s / 86400);  // truncated toward zero
}

// Starts from the project's dates, or from now and 30 days later where one is missing, and lets
// task dates only widen that. The margins of 7 and 14 days are added last, so they also surround a
// task that lies outside the project.
GanttWidget::Range GanttWidget::computeRange(const std::vector<Tache>& tasks, const std::optional<DateTime>& projetDebut,
                                             const std::optional<DateTime>& projetFin, const DateTime& now) {
    DateTime earliest = projetDebut ? *projetDebut : now;
    DateTime latest = projetFin ? *projetFin : gwAddDays(now, 30);
    for (const Tache& t : tasks) {
        if (t.dateDebut && t.dateDebut->isBefore(earliest)) earliest = *t.dateDebut;
        if (t.dateFin && t.dateFin->isAfter(latest)) latest = *t.dateFin;
    }
    Range r;
    r.start = gwAddDays(earliest, -7);
    r.end = gwAddDays(latest, 14);
    // The end day has a column too, hence the + 1: 13 March to 24 May is 72 days apart and makes
    // 73 columns. An end far enough before the start gives zero or less, which setData and
    // renderViewport take as nothing to draw.
    r.nbDays = localDays(r.start, r.end) + 1;
    return r;
}

// Left edge of a date's column in chart pixels, before scrolling. Hours left over after whole days
// from r.start are dropped, so the result is a multiple of kDay; it is negative for a date a day
// or more before the range.
int GanttWidget::xOf(const Range& r, const DateTime& d) { return localDays(r.start, d) * kDay; }

QDate GanttWidget::dayOfColumn(const Range& r, int i) {
    const DateTime l = gwAddDays(r.start, i).toLocal();
    return QDate(l.year(), l.month(), l.day());
}

// Walks month by month from the first of the starting month and clips the outer bands to the
// range. With 20 March to 10 May, March takes columns 0 to 11 and is 12 * 28 = 336 px wide, April
// takes 30 columns and May 10.
std::vector<GanttWidget::MonthSpan> GanttWidget::buildMonths(const Range& r) {
    std::vector<MonthSpan> out;
    const DateTime s = r.start.toLocal();
    DateTime month = DateTime::local(s.year(), s.month(), 1);
    while (month.isBefore(r.end)) {
        // In December this asks for month 13, so the walk relies on DateTime::local carrying it
        // into January of the next year.
        const DateTime next = DateTime::local(month.year(), month.month() + 1, 1);
        const DateTime lastDay = gwAddDays(next, -1).isAfter(r.end) ? r.end : gwAddDays(next, -1);
        const DateTime first = month.isBefore(r.start) ? r.start : month;
        MonthSpan span;
        span.month = month;
        span.left = xOf(r, first);
        // lastDay belongs to the band, so the width of its own column is added.
        span.width = xOf(r, lastDay) + kDay - span.left;
        span.label = QString::fromUtf8(kGwMonths[month.month() - 1]) + QLatin1Char(' ') + QString::number(month.year());
        out.push_back(span);
        month = next;
    }
    return out;
}

// Covers the columns of both dates, less 2 px on each side: a task from 20 to 22 March spans 3 *
// 28 = 84 px and gets a bar 80 px wide. With an end before the start the span is held at 4, which
// gives a width of 0 rather than a negative one.
std::optional<std::pair<int, int>> GanttWidget::barOf(const Range& r, const Tache& t) {
    if (!t.dateDebut || !t.dateFin) return std::nullopt;
    const int x = xOf(r, *t.dateDebut);
    const int span = std::max(4, xOf(r, *t.dateFin) + kDay - x);
    return std::pair{x + 2, std::max(0, span - 4)};
}

// Falls back to the accent when no status has this id, as for a task whose status was deleted.
QColor GanttWidget::statutColour(const std::vector<ProjetStatut>& statuts, const std::string& statutId) {
    for (const auto& s : statuts)
        if (s.id == statutId) return QColor::fromRgba(s.couleur);
    return kProjetsAccent;
}

QString GanttWidget::tooltipOf(const Tache& t) {
    return QString::fromStdString(t.nom) + QLatin1Char('\n') + QString::number(projetsPercent(t.pourcentageAcheve)) +
           QString::fromUtf8("% achevé");
}

GanttWidget::GanttWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("ganttWidget");
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(kRow);
    horizontalScrollBar()->setSingleStep(kDay);
    viewport()->setMouseTracking(true);
    // update is overloaded, so qOverload<> picks the form without arguments.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void GanttWidget::setData(std::vector<Tache> tasks, std::vector<ProjetStatut> statuts, std::optional<DateTime> projetDebut,
                          std::optional<DateTime> projetFin, std::string selected) {
    tasks_ = std::move(tasks);
    statuts_ = std::move(statuts);
    projetDebut_ = projetDebut;
    projetFin_ = projetFin;
    selected_ = std::move(selected);
    // Order matters from here: the months are cut from range_, and updateBars reads range_.nbDays
    // and the task count. The current time is read once per call, so a chart without project dates
    // keeps its range until the next setData.
    range_ = computeRange(tasks_, projetDebut_, projetFin_, DateTime::now());
    months_ = range_.nbDays >= 1 ? buildMonths(range_) : std::vector<MonthSpan>{};
    updateBars();
    viewport()->update();
}

// The scroll limits depend on the viewport's size, so they are worked out again on a resize.
void GanttWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateBars();
}

// The vertical limit counts the header as content because it covers the top 40 px of the viewport:
// 20 rows in a viewport 400 px high give 40 + 640 - 400 = 280, at which the last row ends at the
// bottom edge. nbDays can be negative, hence the clamp on the width.
void GanttWidget::updateBars() {
    const int width = std::max(0, range_.nbDays) * kDay;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    const int rows = static_cast<int>(tasks_.size());
    verticalScrollBar()->setRange(0, std::max(0, kHeader + rows * kRow - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(kRow, viewport()->height() - kHeader));
}

// Gives -1 in the header and below the last task. With a scroll value of 10, y = 75 gives (75 - 40
// + 10) / 32 = row 1.
int GanttWidget::rowAt(int y) const {
    if (y < kHeader) return -1;
    const int row = (y - kHeader + verticalScrollBar()->value()) / kRow;
    return row < static_cast<int>(tasks_.size()) ? row : -1;
}

void GanttWidget::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    renderViewport(p, viewport()->rect());
}

// Each row is layered from back to front: background, weekends, grid line, today's line, bar,
// milestone. The header comes after the rows because a partly scrolled row reaches up under it.
void GanttWidget::renderViewport(QPainter& p, const QRect& area) {
    p.fillRect(area, Qt::white);
    if (range_.nbDays < 1) return;
    p.setRenderHint(QPainter::Antialiasing);
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const int firstDay = std::max(0, dx / kDay);
    // Takes one column more than the one at the right edge, up to the last of the range: with dx =
    // 100 and a width of 500, columns 3 to 22 are visited.
    const int lastDay = std::min(range_.nbDays - 1, (dx + area.width()) / kDay + 1);
    const int rows = static_cast<int>(tasks_.size());
    const int firstRow = std::max(0, dy / kRow);
    const int lastRow = std::min(rows - 1, (dy + area.height() - kHeader) / kRow + 1);
    const QColor grid(0xE5, 0xE7, 0xEB);
    QColor weekend(0xE1, 0xE1, 0xE1);
    weekend.setAlphaF(0.3);
    // The local days of the columns in view, with their weekend flags.
    std::vector<std::pair<QDate, bool>> days;
    for (int i = firstDay; i <= lastDay; ++i) {
        const QDate d = dayOfColumn(range_, i);
        // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday.
        days.emplace_back(d, d.dayOfWeek() >= 6);
    }
    const DateTime today = DateTime::now().toLocal();
    // Built from today's date without the time, so the line does not move with the hour; it stands
    // in the middle of the column that xOf gives.
    const int todayX = xOf(range_, DateTime::local(today.year(), today.month(), today.day())) + kDay / 2 - dx;
    QColor todayLine(0xF4, 0x43, 0x36);
    todayLine.setAlphaF(0.3);

    for (int k = firstRow; k <= lastRow; ++k) {
        const Tache& t = tasks_[std::size_t(k)];
        const int y = kHeader + k * kRow - dy;
        QColor bg = k % 2 == 1 ? QColor(0xF9, 0xF9, 0xF9) : QColor(Qt::white);
        if (t.id == selected_) {
            bg = kProjetsAccent;
            bg.setAlphaF(0.15);
        }
        p.fillRect(QRect(area.left(), y, area.width(), kRow), bg);
        for (std::size_t i = 0; i < days.size(); ++i)
            if (days[i].second) p.fillRect(QRect((firstDay + int(i)) * kDay - dx, y, kDay, kRow), weekend);
        p.setPen(grid);
        p.drawLine(area.left(), y + kRow - 1, area.right(), y + kRow - 1);
        p.fillRect(QRect(todayX, y, 1, kRow), todayLine);
        if (const auto bar = barOf(range_, t)) {
            const QColor c = statutColour(statuts_, t.statutId);
            const QRectF box(bar->first - dx, y + 6, bar->second, 20);
            QColor fill = c, border = c, progress = c;
            fill.setAlphaF(0.2);
            border.setAlphaF(0.8);
            progress.setAlphaF(0.6);
            QPainterPath path;
            path.addRoundedRect(box, 2, 2);
            p.fillPath(path, fill);
            if (t.pourcentageAcheve > 0) {
                QPainterPath done;
                // A fraction above 1 is drawn as a full bar.
                done.addRoundedRect(QRectF(box.left(), box.top(), box.width() * std::min(1.0, t.pourcentageAcheve), box.height()), 2, 2);
                p.fillPath(done, progress);
            }
            p.setPen(QPen(border, 1));
            p.drawPath(path);
        }
        // A milestone needs only a start date, so it can appear in a row that has no bar.
        if (t.estJalon && t.dateDebut) {
            const QPointF centre(xOf(range_, *t.dateDebut) + kDay / 2.0 - dx, y + 8 + 8);
            // The 16 px square is turned by 45 degrees around the row's centre. restore undoes the
            // rotation and also the black brush, which would otherwise fill the outlines that
            // drawPath draws for later rows.
            p.save();
            p.translate(centre);
            p.rotate(45);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::black);
            p.drawRect(QRectF(-8, -8, 16, 16));
            p.restore();
        }
    }

    // The header: month band over day band, scrolling sideways with the rows.
    p.fillRect(QRect(area.left(), 0, area.width(), kHeader), QColor(0xF3, 0xF4, 0xF6));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    for (const MonthSpan& m : months_) {
        const QRect band(m.left - dx, 0, m.width, 20);
        if (band.right() < area.left() || band.left() > area.right()) continue;
        p.setPen(QColor(0x37, 0x41, 0x51));
        p.drawText(band, Qt::AlignCenter, m.label);
        p.setPen(grid);
        p.drawLine(band.right(), 0, band.right(), 20);
        p.drawLine(band.left(), 19, band.right(), 19);
    }
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const QRect cell((firstDay + int(i)) * kDay - dx, 20, kDay, 20);
        if (days[i].second) p.fillRect(cell, weekend);
        p.setPen(days[i].second ? QColor(0x8A, 0x8A, 0x8A) : QColor(0x5D, 0x5D, 0x5D));
        p.drawText(cell, Qt::AlignCenter, QString::number(days[i].first.day()));
        p.setPen(grid);
        p.drawLine(cell.right(), 20, cell.right(), kHeader);
    }
    p.setPen(grid);
    p.drawLine(area.left(), kHeader - 1, area.right(), kHeader - 1);
}

// Tests against the box that renderViewport draws: 20 px high and 6 px into the row, so yIn must
// be 6 to 25. rowAt has already turned away the header, which keeps the modulo's operand from
// being negative. The pointer leads into tasks_ and holds until setData replaces them.
const Tache* GanttWidget::barUnder(const QPoint& at) const {
    const int row = rowAt(at.y());
    if (row < 0) return nullptr;
    const Tache& t = tasks_[std::size_t(row)];
    const auto bar = barOf(range_, t);
    if (!bar) return nullptr;
    const int x = at.x() + horizontalScrollBar()->value();
    const int yIn = (at.y() - kHeader + verticalScrollBar()->value()) % kRow;
    return x >= bar->first && x < bar->first + bar->second && yIn >= 6 && yIn < 26 ? &t : nullptr;
}

// A press on a bar edits the task without selecting it; elsewhere in the row it selects.
void GanttWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (const Tache* t = barUnder(at)) {
        if (onEdit) onEdit(*t);
        return;
    }
    const int row = rowAt(at.y());
    if (row >= 0 && onSelect) onSelect(tasks_[std::size_t(row)]);
}

// Works on the whole row, so a task without a bar can be opened for editing too.
void GanttWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0 && onEdit) onEdit(tasks_[std::size_t(row)]);
}

// Tooltip events carry viewport coordinates, as barUnder expects. They are reported as handled
// even away from a bar, where a tooltip still showing is hidden.
bool GanttWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const Tache* t = barUnder(help->pos())) QToolTip::showText(help->globalPos(), tooltipOf(*t), viewport());
        else QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace tavrin::projets
