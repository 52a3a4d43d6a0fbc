/*
 * Paints an outline of tasks as a table and reports clicks on it. setOutline replaces the data,
 * resets the scroll limits and asks for a repaint; painting and hit testing then read outline_ and
 * the current scroll values. The widget does not change the outline itself: selecting, editing and
 * expanding go out through callbacks, and a new state shows once the owner calls setOutline again.
 * The arrow's position is worked out in both arrowRect and paintEvent, so the two have to change
 * together.
 */
#include "features/projets/widgets/project_task_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "core/theme/app_theme.h"

namespace tavrin::projets {

namespace {

// One column's header title in UTF-8, its width in pixels and whether its text is centred.
struct PtsColumn {
    const char* title;
    int width;
    bool centred;
};

// The order is the column number used by cellText and by the name column's special case in
// paintEvent. The widths add up to 855, which must stay equal to kWidth, since the scroll range
// and the row backgrounds use that constant.
constexpr PtsColumn kPtsColumns[] = {{"id", 35, true},        {"i", 30, true},          {"Nom de la tâche", 250, false},
                                     {"Durée", 70, false},    {"Début", 90, false},     {"Fin", 90, false},
                                     {"Prédécesseurs", 100, false}, {"Ressources", 120, false}, {"% achevé", 70, false}};

// Sum of the widths before the column, unscrolled: column 2 starts at 35 + 30 = 65.
int ptsColumnLeft(int column) {
    int x = 0;
    for (int i = 0; i < column; ++i) x += kPtsColumns[i].width;
    return x;
}

}  // namespace

ProjectTaskSheet::ProjectTaskSheet(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("projectTaskSheet");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kRow);
    viewport()->setMouseTracking(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// The limits are set before the repaint because a shorter outline can lower the scroll value that
// the painting reads.
void ProjectTaskSheet::setOutline(ProjetOutlineView outline) {
    outline_ = std::move(outline);
    updateBars();
    viewport()->update();
}

void ProjectTaskSheet::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateBars();
}

// Adds the header to the rows because it hides the top of the viewport: 20 rows at a height of 400
// give a maximum of 40 + 640 - 400 = 280. The page step leaves the header out, so a page is the
// height in which rows show, but at least one row.
void ProjectTaskSheet::updateBars() {
    const int rows = static_cast<int>(outline_.tasks.size());
    verticalScrollBar()->setRange(0, std::max(0, kHeader + rows * kRow - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(kRow, viewport()->height() - kHeader));
    horizontalScrollBar()->setRange(0, std::max(0, kWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// The row must exist, as it indexes the tasks unchecked; a column outside 0 to 8 gives an empty
// text. Missing dates also give an empty text.
QString ProjectTaskSheet::cellText(int row, int column) const {
    const Tache& t = outline_.tasks[std::size_t(row)];
    switch (column) {
    case 0: return QString::number(projetsShortId(t.id));
    case 1: return QString::number(row + 1);
    case 2: return QString::fromStdString(t.nom);
    case 3: return QString::number(t.duree()) + QStringLiteral(" j");
    case 4: return t.dateDebut ? projetsSheetDate(*t.dateDebut) : QString();
    case 5: return t.dateFin ? projetsSheetDate(*t.dateFin) : QString();
    case 6: {
        QStringList ids;
        for (const auto& id : t.predecesseurIds) ids << QString::fromStdString(id);
        return ids.join(QLatin1Char(','));
    }
    case 7: return projetsResources(t, outline_.staff);
    case 8: return QString::number(projetsPercent(t.pourcentageAcheve)) + QStringLiteral("%");
    }
    return {};
}

// The selection wins over the stripes. Stripes count from 1, so the first row is the grey one.
QColor ProjectTaskSheet::rowColour(int row) const {
    if (outline_.tasks[std::size_t(row)].id == outline_.selected) {
        QColor c = kProjetsAccent;
        c.setAlphaF(0.15);
        return c;
    }
    return (row + 1) % 2 == 1 ? QColor(0xF9, 0xF9, 0xF9) : QColor(Qt::white);
}

// Follows the layout of the name column in paintEvent: 16 px of indent per level, then 4 px. An
// unscrolled first row at depth 1 gives x = 65 + 16 + 4 = 85 and y = 40 + 7 = 47; the 7 px above
// and below centre the 18 px box in the 32 px row. It is computed for tasks without children too,
// so callers check hasSubTasks.
QRect ProjectTaskSheet::arrowRect(int row) const {
    const int depth = outline_.depthOf(outline_.tasks[std::size_t(row)].id);
    const int x = ptsColumnLeft(2) + 16 * depth + 4 - horizontalScrollBar()->value();
    const int y = kHeader + row * kRow - verticalScrollBar()->value();
    return QRect(x, y + 7, 18, 18);
}

// The header and the space below the last task give -1, so callers can index the tasks with any
// other result.
int ProjectTaskSheet::rowAt(int y) const {
    if (y < kHeader) return -1;
    const int row = (y - kHeader + verticalScrollBar()->value()) / kRow;
    return row < static_cast<int>(outline_.tasks.size()) ? row : -1;
}

// dx is the negated scroll value and is added to positions, while dy is the scroll value itself
// and is subtracted.
void ProjectTaskSheet::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const int dx = -horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const int rows = static_cast<int>(outline_.tasks.size());
    const QColor grid(0xE5, 0xE7, 0xEB);
    QFont base = font();
    base.setPixelSize(12);
    QFont bold = base;
    bold.setBold(true);
    // Only the rows in view are drawn.
    const int first = std::max(0, dy / kRow);
    // Goes one row past the one at the bottom edge, limited to the last task. An empty outline
    // gives -1, so the loop does not run and only the header is drawn.
    const int last = std::min(rows - 1, (dy + viewport()->height() - kHeader) / kRow + 1);
    for (int r = first; r <= last; ++r) {
        const Tache& t = outline_.tasks[std::size_t(r)];
        const int y = kHeader + r * kRow - dy;
        p.fillRect(QRect(dx, y, kWidth, kRow), rowColour(r));
        p.setPen(grid);
        p.drawLine(dx, y + kRow - 1, dx + kWidth, y + kRow - 1);
        for (int c = 0; c < 9; ++c) {
            const QRect cell(dx + ptsColumnLeft(c), y, kPtsColumns[c].width, kRow);
            p.setPen(grid);
            p.drawLine(cell.right(), y, cell.right(), y + kRow);
            if (c == 2) {
                const bool parent = outline_.hasSubTasks(t.id);
                // Has to agree with arrowRect, or clicks would miss the arrow as drawn.
                int x = cell.left() + 16 * outline_.depthOf(t.id) + 4;
                if (parent) {
                    p.setFont(AppTheme::iconFont(18));
                    p.setPen(QColor(0x5D, 0x5D, 0x5D));
                    p.drawText(QRect(x, y, 18, kRow), Qt::AlignCenter,
                               AppTheme::iconText(outline_.expanded.count(t.id) ? "expand_more" : "chevron_right"));
                }
                // The arrow's space is kept when there is no arrow, so names at the same depth
                // line up.
                x += 18;
                p.setFont(AppTheme::iconFont(16));
                p.setPen(t.estJalon ? QColor(0xFF, 0xA0, 0x00) : kProjetsAccent);
                p.drawText(QRect(x, y, 18, kRow), Qt::AlignCenter,
                           AppTheme::iconText(t.estJalon ? "diamond" : parent ? "folder" : "assignment"));
                x += 22;
                p.setFont(parent ? bold : base);
                p.setPen(QColor(0x1F, 0x29, 0x37));
                // What the indent and icons leave of the cell, less 8 px: at depth 0 the text
                // starts 44 px into the column and has 197 px before it is elided. Parents are
                // measured with the bold font they are drawn in.
                const QRect text(x, y, cell.right() - x - 8, kRow);
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(p.font()).elidedText(cellText(r, c), Qt::ElideRight, text.width()));
                continue;
            }
            p.setFont(base);
            p.setPen(QColor(0x37, 0x41, 0x51));
            const QRect text = cell.adjusted(8, 0, -8, 0);
            p.drawText(text, (kPtsColumns[c].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                       QFontMetrics(base).elidedText(cellText(r, c), Qt::ElideRight, text.width()));
        }
    }
    // The header stays on top while the rows scroll under it.
    p.fillRect(QRect(0, 0, viewport()->width(), kHeader), QColor(0xF3, 0xF4, 0xF6));
    // The titles use the same dx as the cells, so they move sideways with their columns.
    p.setFont(bold);
    for (int c = 0; c < 9; ++c) {
        const QRect cell(dx + ptsColumnLeft(c), 0, kPtsColumns[c].width, kHeader);
        p.setPen(QColor(0x37, 0x41, 0x51));
        p.drawText(cell.adjusted(8, 0, -8, 0), (kPtsColumns[c].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                   QString::fromUtf8(kPtsColumns[c].title));
        p.setPen(grid);
        p.drawLine(cell.right(), 0, cell.right(), kHeader);
    }
    p.drawLine(0, kHeader - 1, viewport()->width(), kHeader - 1);
}

// A press on a parent's arrow toggles it and does not select the row. On a task without children
// the same spot selects, since no arrow is drawn there.
void ProjectTaskSheet::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0) return;
    const Tache& t = outline_.tasks[std::size_t(row)];
    if (outline_.hasSubTasks(t.id) && arrowRect(row).contains(event->position().toPoint())) {
        if (onToggle) onToggle(t);
        return;
    }
    if (onSelect) onSelect(t);
}

void ProjectTaskSheet::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0 && onEdit) onEdit(outline_.tasks[std::size_t(row)]);
}

}  // namespace tavrin::projets
