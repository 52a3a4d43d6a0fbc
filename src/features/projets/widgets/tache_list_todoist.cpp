/*
 * Shows a project's tasks as painted rows in one QListView, or a centred message when there are
 * none. The widget owns the single copy of the outline; the model and the delegate hold references
 * to it, so setOutline replaces the data, resets the model and then picks the page. The model
 * gives the row count, while the delegate reads the tasks straight from the outline to paint them
 * and to turn mouse events into the widget's callbacks. Painting, hit-testing and checkRect share
 * one geometry function, so the circle drawn is the circle clicked.
 */
#include "features/projets/widgets/tache_list_todoist.h"

#include <QAbstractListModel>
#include <QDate>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin::projets {

namespace {
constexpr int kTltRow = 56;
constexpr int kTltIndent = 24;

// Each depth level moves the 22-pixel square 24 pixels to the right. At depth 2, in a row starting
// at (0, 56), it sits at x = 14 + 48 = 62 and y = 66.
QRect tltCheck(const QRect& row, int depth) { return QRect(row.left() + 14 + kTltIndent * depth, row.top() + 10, 22, 22); }
}  // namespace

// Kept outside the unnamed namespace because the header forward-declares this class for the
// widget's model_ pointer.
class TodoistModel : public QAbstractListModel {
public:
    explicit TodoistModel(const ProjetOutlineView& o, QObject* parent) : QAbstractListModel(parent), outline_(o) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(outline_.tasks.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) return QString::fromStdString(outline_.tasks[std::size_t(index.row())].nom);
        return {};
    }
    // The rows live in the widget's outline, so there is nothing to copy here: the pair of calls
    // makes the view drop what it knew and ask for the row count again.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    const ProjetOutlineView& outline_;
};

namespace {

class TltDelegate : public QStyledItemDelegate {
public:
    TltDelegate(TacheListTodoist* list, const ProjetOutlineView& o) : QStyledItemDelegate(list), list_(list), outline_(o) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, kTltRow}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Tache& t = outline_.tasks[std::size_t(index.row())];
        const int depth = outline_.depthOf(t.id);
        const bool done = t.pourcentageAcheve >= 1.0;
        const QRect r = option.rect;
        // The view uses one painter for its rows, so the font, pen and brush set here would leak
        // into the next row without the matching restore.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor bg = Qt::white;
        if (t.id == outline_.selected) {
            bg = kProjetsAccent;
            bg.setAlphaF(0.05);
        }
        p->fillRect(r, bg);
        p->setPen(QColor(0xE5, 0xE7, 0xEB));
        // The separator starts at a fixed 50 pixels whatever the depth, so the lines stay aligned
        // between parent and child tasks.
        p->drawLine(r.left() + 50, r.bottom(), r.right(), r.bottom());
        const QRect check = tltCheck(r, depth);
        if (done) {
            p->setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 2));
            p->setBrush(QColor(0xE0, 0xE0, 0xE0));
            // A 2-pixel pen spills one pixel outside its shape; shrinking the square by one on
            // each side keeps the ring inside the clickable area.
            p->drawEllipse(check.adjusted(1, 1, -1, -1));
            p->setFont(AppTheme::iconFont(16));
            p->setPen(QColor(0x61, 0x61, 0x61));
            p->drawText(check, Qt::AlignCenter, AppTheme::iconText("check"));
        } else {
            p->setPen(QPen(TacheListTodoist::ringColour(t.priorite), 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(check.adjusted(1, 1, -1, -1));
        }
        const int x = check.right() + 12;
        QFont f = option.font;
        f.setPixelSize(14);
        f.setStrikeOut(done);
        p->setFont(f);
        p->setPen(done ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x1F, 0x29, 0x37));
        // The last 40 pixels are left out of the text's width because the critical flag is drawn
        // there, from 34 pixels before the right edge.
        p->drawText(QRect(x, r.top() + 6, r.right() - x - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(t.nom));
        // The detail line: due day, then resources.
        QFont small = option.font;
        small.setPixelSize(12);
        // Running left edge of the detail line. With x = 47 and a due text 30 pixels wide, the
        // person icon lands at 47 + 18 + 30 + 12 = 107; without a due date it starts at 47.
        int dx = x;
        // Read once per row, so the colour and the wording of the due day agree even when midnight
        // passes during painting.
        const QDate today = QDate::currentDate();
        if (t.dateFin) {
            const QColor c = TacheListTodoist::dueColour(*t.dateFin, today);
            p->setPen(c);
            p->setFont(AppTheme::iconFont(13));
            p->drawText(QRect(dx, r.top() + 30, 16, 18), Qt::AlignCenter, AppTheme::iconText("calendar_today"));
            dx += 18;
            p->setFont(small);
            const QString due = TacheListTodoist::dueText(*t.dateFin, today);
            p->drawText(QRect(dx, r.top() + 30, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, due);
            dx += QFontMetrics(small).horizontalAdvance(due) + 12;
        }
        if (!t.assigneIds.empty()) {
            p->setPen(QColor(0x6B, 0x72, 0x80));
            p->setFont(AppTheme::iconFont(13));
            p->drawText(QRect(dx, r.top() + 30, 16, 18), Qt::AlignCenter, AppTheme::iconText("person"));
            dx += 18;
            p->setFont(small);
            p->drawText(QRect(dx, r.top() + 30, r.right() - dx - 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        projetsResources(t, outline_.staff));
        }
        if (t.priorite == PrioriteTache::critique) {
            p->setFont(AppTheme::iconFont(18));
            p->setPen(QColor(0xF4, 0x43, 0x36));
            p->drawText(QRect(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter, AppTheme::iconText("flag"));
        }
        p->restore();
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const Tache& t = outline_.tasks[std::size_t(index.row())];
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (tltCheck(option.rect, outline_.depthOf(t.id)).contains(at)) {
                // The callback receives a reference into outline_.tasks, which a call to
                // setOutline would replace, so t is not read again after any of these callbacks.
                if (list_->onComplete) list_->onComplete(t);
                return true;
            }
            if (list_->onSelect) list_->onSelect(t);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (list_->onEdit) list_->onEdit(t);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    TacheListTodoist* list_;
    const ProjetOutlineView& outline_;
};

}  // namespace

TacheListTodoist::TacheListTodoist(QWidget* parent) : QWidget(parent) {
    setObjectName("tacheListTodoist");
    stack_ = new QStackedLayout(this);
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* a = new QLabel(QString::fromUtf8("Aucune tâche dans ce projet."));
    a->setObjectName("emptyLine1");
    a->setAlignment(Qt::AlignCenter);
    a->setStyleSheet("color: #6B7280; font-size: 15px;");
    ev->addWidget(a);
    auto* b = new QLabel(QStringLiteral("Ajoutez-en une pour commencer."));
    b->setAlignment(Qt::AlignCenter);
    b->setStyleSheet("color: #9CA3AF;");
    ev->addWidget(b);
    ev->addStretch();
    stack_->addWidget(empty);
    list_ = new QListView;
    list_->setObjectName("todoList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    // The highlighted row comes from outline_.selected in paint, not from the view's own
    // selection, which is therefore switched off.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet("QListView { background: white; }");
    model_ = new TodoistModel(outline_, this);
    list_->setModel(model_);
    list_->setItemDelegate(new TltDelegate(this, outline_));
    stack_->addWidget(list_);
}

TacheListTodoist::~TacheListTodoist() = default;

void TacheListTodoist::setOutline(ProjetOutlineView outline) {
    outline_ = std::move(outline);
    model_->reset();
    // Page numbers follow the order of the addWidget calls in the constructor: 0 is the message, 1
    // the list.
    stack_->setCurrentIndex(outline_.tasks.empty() ? 0 : 1);
}

QRect TacheListTodoist::checkRect(int row) const {
    const QRect r = list_->visualRect(model_->index(row));
    return tltCheck(r, outline_.depthOf(outline_.tasks[std::size_t(row)].id));
}

QString TacheListTodoist::dueText(const DateTime& due, const QDate& today) {
    // The day is compared in local time, since a moment late in the evening in UTC can already
    // belong to the next local day.
    const DateTime l = due.toLocal();
    if (QDate(l.year(), l.month(), l.day()) == today) return QStringLiteral("Aujourd'hui");
    return QString::number(l.day()) + QLatin1Char('/') + QString::number(l.month());
}

QColor TacheListTodoist::dueColour(const DateTime& due, const QDate& today) {
    const DateTime l = due.toLocal();
    const QDate day(l.year(), l.month(), l.day());
    if (day < today) return QColor(0xF4, 0x43, 0x36);
    if (day == today) return QColor(0xFF, 0x98, 0x00);
    return QColor(0x4C, 0xAF, 0x50);
}

QColor TacheListTodoist::ringColour(PrioriteTache p) {
    switch (p) {
    case PrioriteTache::faible: return QColor(0x9E, 0x9E, 0x9E);
    case PrioriteTache::normale: return kProjetsAccent;
    case PrioriteTache::haute: return QColor(0xFF, 0x98, 0x00);
    case PrioriteTache::critique: return QColor(0xF4, 0x43, 0x36);
    }
    return kProjetsAccent;
}

}  // namespace tavrin::projets
