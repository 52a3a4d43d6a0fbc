/*
 * Builds the analytics lists and detail dialogs: a stock page, a searchable ranking, an article's
 * sales, one stock movement and an article's movements. The open functions pick the service, then
 * hand the widget to the nearest PageStack above the caller or show it as its own window. Loading
 * widgets show a spinner first; their load function reads the service and returns a second
 * function that stores the result and swaps the body. Models expose the stored data through roles,
 * and delegates paint rows from those roles. Several models refer to a member of their owner, so
 * that member is filled before the model is built.
 */
#include "features/analytiques/screens/parts/analytiques_dialogs.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/widgets/elided_label.h"
#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::analytiques {

namespace {

// UTF-8 bytes, so a QString must be built with fromUtf8; fromLatin1 would turn the dash into
// several wrong characters.
constexpr const char* kAdlgNone = "—";

// The std::string must hold UTF-8, which is what fromStdString decodes.
QString adlgQ(const std::string& s) { return QString::fromStdString(s); }

// French grouping (U+202F) of the rounded number, no symbol.
QString adlgGrouped(double v) { return adlgQ(MontantFormat{.decimals = 0}.format(v)); }

// A quantity as the stock screens write it: 7,5 (kg) keeps its decimals.
QString adlgQte(double v) { return QString::fromStdString(formatInput(v, 3)); }

// Replaces tokens in the pattern with local time, zero-padded to two digits. Case matters: "MM" is
// the month and "mm" the minutes. What goes in is digits, so one replacement cannot create a token
// for the next. With "dd/MM HH:mm", 5 March at 9:07 gives "05/03 09:07".
QString adlgTime(const DateTime& t, const char* pattern) {
    const DateTime l = t.toLocal();
    QString out = QString::fromLatin1(pattern);
    out.replace("dd", QStringLiteral("%1").arg(l.day(), 2, 10, QChar('0')));
    out.replace("MM", QStringLiteral("%1").arg(l.month(), 2, 10, QChar('0')));
    out.replace("yyyy", QString::number(l.year()));
    out.replace("HH", QStringLiteral("%1").arg(l.hour(), 2, 10, QChar('0')));
    out.replace("mm", QStringLiteral("%1").arg(l.minute(), 2, 10, QChar('0')));
    return out;
}

// One colour pair for both movement views, so the list and the detail dialog agree: green for an
// entry, red for an exit.
QColor adlgTypeColor(bool entree) { return entree ? colors::green : colors::red; }

// The window a dialog measures itself against: its parent's, else the screen's.
QSize adlgWindowSize(const QWidget* parent) {
    // The top-level window is measured, not the parent itself, so a dialog opened from a small
    // card still gets a share of the full window.
    if (parent) return parent->window()->size();
    // Without a parent the size is fixed: shares of 0.9 and 0.8 then give a dialog of 1152 by 640.
    return {1280, 800};
}

// Starts at the widget itself and climbs, so the nearest stack wins when stacks are nested. A null
// start skips the loop and gives null, which callers take as "no stack".
PageStack* adlgStackOf(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) return stack;
    return nullptr;
}

// Does not wait for the dialog to end on the path without a stack: open() returns at once and the
// dialog deletes itself when closed. A caller that keeps the pointer must therefore guard it.
void adlgShowDialog(QWidget* from, QDialog* dialog) {
    if (PageStack* stack = adlgStackOf(from)) {
        stack->openDialog(dialog);
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// A context without a service falls back to the shared instance. The result is a reference, so a
// service set in the context must outlive whatever is opened with it.
const AnalyticsKpiService& adlgKpi(const DetailContext& ctx) {
    return ctx.kpi ? *ctx.kpi : AnalyticsKpiService::instance();
}

// The label has no parent yet; the caller must put it in a layout, as showBody does, or it leaks.
// Word wrap lets a long error text stay within the dialog's fixed width.
QLabel* adlgCentred(const QString& text, QColor color, int px, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(TS::inter(px, 500));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors::css(color)));
    return label;
}

// The equal stretches above and below keep the ring in the middle whatever height the body gets.
// The widget is returned without a parent, for showBody to adopt.
QWidget* adlgCentredSpinner(QColor color) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("dialogSpinner"));
    auto* v = new QVBoxLayout(w);
    v->addStretch(1);
    v->addWidget(new ProgressRing(color, 32), 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}

// A list view with the lines' tap reported and the hand pointer shown.
QListView* adlgListView(const char* name, bool tappable) {
    auto* view = new QListView;
    view->setObjectName(QString::fromLatin1(name));
    // Off by default because row heights may differ; callers whose delegate returns one fixed size
    // turn it on, which spares the view from measuring every row.
    view->setUniformItemSizes(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    if (tappable) {
        // Without tracking, move events arrive only while a button is held, and the hover look
        // painted by the card and ranking delegates depends on the mouse being followed.
        view->setMouseTracking(true);
        view->viewport()->setCursor(Qt::PointingHandCursor);
    }
    return view;
}

// Leaves its own font and pen on the painter. The delegates call it between save() and restore(),
// and set their font and pen again before drawing more text.
void adlgChevron(QPainter& p, const QRect& r, QColor color) {
    p.setFont(AppTheme::iconFont(18));
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText("chevron_right"));
}

// --- every article ---------------------------------------------------------------------------

class AdlgArticlesModel : public QAbstractListModel {
public:
    // The vector is kept by reference, so it must stay alive and unchanged while the view reads
    // the model. AllArticlesListPage passes its own items_ after filling it.
    explicit AdlgArticlesModel(const std::vector<ArticleStockItem>& items, QObject* parent)
        : QAbstractListModel(parent), items_(items) {}
    // A list has no children: a valid parent must give 0, as the Qt model contract asks.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // No range check: the row is trusted to come from this model's rowCount, which holds as
        // long as the vector keeps its size.
        const auto& a = items_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return adlgQ(a.nom);
        // The second text line of the card, composed here so that the delegate has only strings to
        // elide and draw.
        if (role == Qt::UserRole)
            return QStringLiteral("Stock: ") + adlgQte(a.stockActuel) + QString::fromUtf8(" · Valeur: ") +
                   adlgQ(AppConstants::formatCurrency(a.valeurStock));
        return {};
    }

private:
    const std::vector<ArticleStockItem>& items_;
};

// A white rounded card per entry, 8 px apart: the name over the stock line,
// a chevron at the right.
class AdlgArticleCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The same height for every row, which is what allows uniform item sizes on this list.
    // Painting measures from the row rectangle, not from this width of 200.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 72}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Four pixels off the top and bottom of each 72 px row leave a card of 64 px, and 4 + 4 =
        // 8 px between neighbours.
        const QRect card = opt.rect.adjusted(0, 4, 0, -4);
        const bool hover = opt.state & QStyle::State_MouseOver;
        p->setPen(QPen(hover ? colors::alpha(colors::indigo, 0.5) : colors::slate, 1));
        p->setBrush(Qt::white);
        // The half-pixel inset centres the 1 px pen on whole pixels, so the antialiased border
        // stays sharp and inside the card.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The 48 px kept free on the right hold the chevron, whose box starts 40 px before the
        // card's right edge. The text height is 64 - 20 = 44, so the two lines get 22 each.
        const QRect text = card.adjusted(16, 10, -48, -10);
        p->setFont(TS::inter(14, 600));
        p->setPen(colors::ink);
        const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
        p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, top.width()));
        p->setFont(TS::inter(12, 400));
        p->setPen(colors::greyText);
        const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
        p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, bottom.width()));
        adlgChevron(*p, QRect(card.right() - 40, card.top(), 32, card.height()), colors::mutedSlate);
        p->restore();
    }
};

// --- the searchable ranking ------------------------------------------------------------------

constexpr int kAdlgGreenRole = Qt::UserRole + 1;
constexpr int kAdlgRankRole = Qt::UserRole + 2;
constexpr int kAdlgSubtitleRole = Qt::UserRole + 3;
constexpr int kAdlgValueRole = Qt::UserRole + 4;

// Lays a row out from both ends: the badge takes the left, the chevron and the measured value the
// right, and the label gets the width that remains. The value is drawn in full; the label and the
// subtitle are what get elided.
class AdlgRankDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // SearchableArticleList::queryChanged multiplies this same 56 to size the view. Change both
    // together, or the card will cut a row or show a gap.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 56}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect;
        if (opt.state & QStyle::State_MouseOver) p->fillRect(r, colors::alpha(colors::green, 0.05));
        // The line sits on top of each row but the first, so none is drawn along the card's outer
        // edges.
        if (index.row() > 0) {
            p->setPen(QPen(colors::slate, 1));
            p->drawLine(r.left(), r.top(), r.right(), r.top());
        }
        // The model decides which rows are green; the delegate cannot tell from the row number,
        // because a filtered list has no green rows.
        const bool green = index.data(kAdlgGreenRole).toBool();
        const QColor badgeText = green ? colors::green : colors::greyText;
        const QRectF badge(r.left() + 4, r.center().y() - 14, 28, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(green ? colors::alpha(colors::green, 0.12) : colors::tooltipSlate);
        p->drawRoundedRect(badge, 8, 8);
        p->setFont(TS::inter(12, 700));
        p->setPen(badgeText);
        // not typed: a model's rank
        p->drawText(badge, Qt::AlignCenter, QString::number(index.data(kAdlgRankRole).toInt()));

        const QString value = index.data(kAdlgValueRole).toString();
        p->setFont(TS::inter(13, 700));
        // Measured with the bold font set just above, since fontMetrics() follows the painter's
        // current font. Setting the font later would give a wrong width.
        const int valueWidth = p->fontMetrics().horizontalAdvance(value);
        const QRect valueRect(r.right() - 36 - valueWidth, r.top(), valueWidth, r.height());
        p->setPen(colors::green);
        p->drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter, value);
        adlgChevron(*p, QRect(r.right() - 30, r.top(), 26, r.height()), colors::mutedSlate);

        const QString subtitle = index.data(kAdlgSubtitleRole).toString();
        // Starts after the badge (4 + 28 px, then 12 of gap) and stops 12 px before the value. In
        // a row 400 px wide at x = 0 with a value of 60 px, the value starts at 303 and the text
        // is 303 - 12 - 44 = 247 px wide. The max() keeps a very narrow row from giving a negative
        // width.
        const QRect text(r.left() + 44, r.top() + 8, std::max(0, valueRect.left() - 12 - (r.left() + 44)), r.height() - 16);
        p->setFont(TS::inter(13, 600));
        p->setPen(colors::ink);
        // Without a subtitle the label takes the full height and is centred vertically. With one,
        // a 56 px row has 40 px of text: 22 for the label and about 18 for the subtitle.
        const QRect labelRect = subtitle.isEmpty() ? text : QRect(text.left(), text.top(), text.width(), text.height() / 2 + 2);
        p->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, labelRect.width()));
        if (!subtitle.isEmpty()) {
            p->setFont(TS::inter(11, 400));
            p->setPen(colors::greyText);
            const QRect sub(text.left(), labelRect.bottom(), text.width(), text.bottom() - labelRect.bottom());
            p->drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(subtitle, Qt::ElideRight, sub.width()));
        }
        p->restore();
    }
};

// --- the sales history ----------------------------------------------------------------------------

constexpr int kAdlgCellRole = Qt::UserRole + 10;  // + column 0..5; + 6 the motif line
// Kept clear of the cell roles, which run from + 10 to + 16.
constexpr int kAdlgDiscountRole = Qt::UserRole + 20;
// Column weights used both by the header labels and by the painted rows; sharing them is what
// keeps the heads over their cells. The order is date, seller, quantity, unit price, discount,
// total.
const int kAdlgVenteFlex[6] = {2, 2, 1, 2, 2, 2};
// Per column, true for the figures, which are aligned to the right under a head aligned the same
// way.
const bool kAdlgVenteRight[6] = {false, false, true, true, true, true};

// Splits a rectangle by weights, then trims the padding from both sides of each cell. At x = 0 and
// 400 px wide with weights 2, 2, 1, 2, 2, 2 (total 11), the first five columns take 72, 72, 36, 72
// and 72, and the last takes the 76 that remain. With 10 px of padding the first cell starts at 10
// and is 52 wide. The weights must not sum to zero.
std::vector<QRect> adlgFlexCells(const QRect& r, const int* flex, int n, int padding) {
    int total = 0;
    for (int i = 0; i < n; ++i) total += flex[i];
    std::vector<QRect> out;
    int x = r.left();
    for (int i = 0; i < n; ++i) {
        // The last column ends exactly at the right edge, so pixels lost to integer division do
        // not leave a gap. The + 1 is there because QRect::right() is the last pixel inside, not
        // the one after it.
        const int w = i + 1 == n ? r.right() + 1 - x : r.width() * flex[i] / total;
        out.emplace_back(x + padding, r.top(), std::max(0, w - 2 * padding), r.height());
        x += w;
    }
    return out;
}

// Unlike the article, movement and ranking models, this one owns its rows: the formatted cells are
// made for display and nobody else needs them.
class AdlgVentesModel : public QAbstractListModel {
public:
    AdlgVentesModel(std::vector<DetailVenteCells> rows, QObject* parent)
        : QAbstractListModel(parent), rows_(std::move(rows)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const auto& c = rows_[static_cast<std::size_t>(index.row())];
        // The cell roles follow the column order of kAdlgVenteFlex and of the header labels; the
        // delegate asks for kAdlgCellRole + c, so a reordered column must move in all of these
        // places. Role + 6 is the motif, drawn below the cells.
        switch (role) {
            case kAdlgCellRole + 0: return c.date;
            case kAdlgCellRole + 1: return c.vendeur;
            case kAdlgCellRole + 2: return c.quantite;
            case kAdlgCellRole + 3: return c.prixUnitaire;
            case kAdlgCellRole + 4: return c.remise;
            case kAdlgCellRole + 5: return c.total;
            case kAdlgCellRole + 6: return c.motif;
            case kAdlgDiscountRole: return c.discounted;
            default: return {};
        }
    }

private:
    std::vector<DetailVenteCells> rows_;
};

// One block per sale line: the six cells, the motif line under them when
// there is one, every second block on a light band, a divider between blocks.
class AdlgVenteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows with a motif are 60 px high and the others 40, so the view showing them must not be
    // given uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {200, index.data(kAdlgCellRole + 6).toString().isEmpty() ? 40 : 60};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        const QRect r = opt.rect;
        if (index.row() % 2 == 1) p->fillRect(r, colors::page);
        // The last row gets no divider, which would otherwise double up with the edge of the list.
        if (index.row() + 1 < index.model()->rowCount()) {
            p->setPen(QPen(colors::slate, 1));
            p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        const QString motif = index.data(kAdlgCellRole + 6).toString();
        // The cells keep to the first 40 px even in a 60 px row, so the figures line up the same
        // way with or without a motif.
        const QRect line(r.left(), r.top(), r.width(), 40);
        // The count of 6 and the padding of 10 must match those in AdlgVentesView::resizeEvent, or
        // the heads drift away from their cells.
        const auto cells = adlgFlexCells(line, kAdlgVenteFlex, 6, 10);
        for (int c = 0; c < 6; ++c) {
            QFont font = TS::inter(12, 400);
            QColor color = colors::ink;
            if (c == 1) {
                font = TS::inter(12, 600);
                color = colors::indigo;
            } else if (c == 4) {
                // The flag comes from the model and not from the cell's text, so the colour does
                // not depend on how the discount is written.
                const bool discounted = index.data(kAdlgDiscountRole).toBool();
                font = TS::inter(12, discounted ? 600 : 400);
                color = discounted ? colors::red : colors::mutedSlate;
            } else if (c == 5) {
                font = TS::inter(12, 700);
                color = colors::green;
            }
            p->setFont(font);
            p->setPen(color);
            const QRect& cell = cells[static_cast<std::size_t>(c)];
            p->drawText(cell, (kAdlgVenteRight[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(index.data(kAdlgCellRole + c).toString(), Qt::ElideRight,
                                                    cell.width()));
        }
        if (!motif.isEmpty()) {
            QFont f = TS::inter(11, 400);
            f.setItalic(true);
            p->setFont(f);
            p->setPen(colors::greyText);
            // Starts 4 px inside the cell band and ends at 56, which leaves 4 px under it in a 60
            // px row. The 10 px on the left match the padding of the first cell.
            const QRect m(r.left() + 10, r.top() + 36, r.width() - 20, 20);
            p->drawText(m, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(motif, Qt::ElideRight, m.width()));
        }
        p->restore();
    }
};

// The sales lines under their column heads; the heads sit in the view's top
// margin so that they share the viewport's width with the cells.
class AdlgVentesView : public QListView {
public:
    AdlgVentesView() {
        // A child of the view and not of its viewport, so the heads stay in place while the rows
        // scroll.
        head_ = new QWidget(this);
        head_->setObjectName(QStringLiteral("ventesHeader"));
        head_->setStyleSheet(QStringLiteral("#ventesHeader { background: %1; }").arg(colors::css(colors::page)));
        const char* labels[6] = {"Date", "Vendeur", "Qté", "P.U. TTC", "Remise", "Total TTC"};
        for (int c = 0; c < 6; ++c) {
            auto* l = new QLabel(QString::fromUtf8(labels[c]), head_);
            l->setFont(TS::inter(11, 700));
            l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors::css(colors::greyText)));
            l->setAlignment((kAdlgVenteRight[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            heads_.push_back(l);
        }
        // Pushes the viewport down by the header's height; without this margin the header would
        // cover the first row.
        setViewportMargins(0, kHead, 0, 0);
    }

protected:
    // In a scroll area this event reports the viewport's resize, so it also runs when the scroll
    // bar appears and takes some width. The heads are then laid out again on the narrower width,
    // as the cells are.
    void resizeEvent(QResizeEvent* e) override {
        QListView::resizeEvent(e);
        const QRect vp = viewport()->geometry();
        head_->setGeometry(vp.left(), vp.top() - kHead, vp.width(), kHead);
        // The labels are children of the header, hence cells counted from 0, 0 and not from the
        // viewport's position.
        const auto cells = adlgFlexCells(QRect(0, 0, vp.width(), kHead), kAdlgVenteFlex, 6, 10);
        for (int c = 0; c < 6; ++c) heads_[static_cast<std::size_t>(c)]->setGeometry(cells[static_cast<std::size_t>(c)]);
    }

private:
    // Used for the viewport margin, the header's height and its offset above the viewport; the
    // three have to be equal.
    static constexpr int kHead = 36;
    QWidget* head_;
    std::vector<QLabel*> heads_;
};

// --- an article's movements ------------------------------------------------------------------------

constexpr int kAdlgEntreeRole = Qt::UserRole + 30;
constexpr int kAdlgSubRole = Qt::UserRole + 31;
constexpr int kAdlgQteRole = Qt::UserRole + 32;
constexpr int kAdlgPrixRole = Qt::UserRole + 33;

// Exposes lines whose text is already formatted, so painting and scrolling do no date or number
// work.
class AdlgMouvementsModel : public QAbstractListModel {
public:
    AdlgMouvementsModel(const std::vector<ArticleMouvementLine>& lines, QObject* parent)
        : QAbstractListModel(parent), lines_(lines) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const auto& l = lines_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: return l.reference;
            case kAdlgEntreeRole: return l.entree;
            case kAdlgSubRole: return l.subtitle;
            case kAdlgQteRole: return l.quantite;
            case kAdlgPrixRole: return l.prix;
            default: return {};
        }
    }

private:
    // Refers to the dialog's lines_, which is assigned before the model is built. Assigning it
    // again while the view is shown would change rows behind the model's back, without a reset
    // signal.
    const std::vector<ArticleMouvementLine>& lines_;
};

// The right-hand block is as wide as the longer of the quantity and the price, and the reference
// and subtitle are elided to the space before it. The colour and the arrow both come from the
// direction of the movement.
class AdlgMouvementDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fixed for all rows, as ArticleMouvementsDialog relies on when it turns on uniform item
    // sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 64}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect;
        if (index.row() > 0) {
            p->setPen(QPen(colors::slate, 1));
            p->drawLine(r.left(), r.top(), r.right(), r.top());
        }
        const bool entree = index.data(kAdlgEntreeRole).toBool();
        const QColor c = adlgTypeColor(entree);
        const QRectF badge(r.left() + 4, r.center().y() - 18, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(colors::alpha(c, 0.12));
        p->drawRoundedRect(badge, 10, 10);
        p->setFont(AppTheme::iconFont(20));
        p->setPen(c);
        p->drawText(badge, Qt::AlignCenter, AppTheme::iconText(entree ? "arrow_downward" : "arrow_upward"));

        const QString qte = index.data(kAdlgQteRole).toString(), prix = index.data(kAdlgPrixRole).toString();
        // Each text is measured under the font it will be drawn with, since the metrics follow the
        // painter's current font; that is why the fonts are set here and again below. A quantity
        // of 50 px and a price of 80 px give a block 80 px wide.
        p->setFont(TS::inter(14, 700));
        const int qw = p->fontMetrics().horizontalAdvance(qte);
        p->setFont(TS::inter(11, 400));
        const int pw = prix.isEmpty() ? 0 : p->fontMetrics().horizontalAdvance(prix);
        const int rightWidth = std::max(qw, pw);
        const QRect right(r.right() - 8 - rightWidth, r.top() + 8, rightWidth, r.height() - 16);
        p->setFont(TS::inter(14, 700));
        p->setPen(c);
        // With no price the quantity takes the full height and is centred. With one, a 64 px row
        // has a 48 px block: 26 for the quantity, then the price just below the middle.
        p->drawText(prix.isEmpty() ? right : QRect(right.left(), right.top(), right.width(), right.height() / 2 + 2),
                    Qt::AlignRight | Qt::AlignVCenter, qte);
        if (!prix.isEmpty()) {
            p->setFont(TS::inter(11, 400));
            p->setPen(colors::greyText);
            p->drawText(QRect(right.left(), right.center().y() + 2, right.width(), right.height() / 2 - 2),
                        Qt::AlignRight | Qt::AlignVCenter, prix);
        }
        // The 52 px are the 4 px margin, the 36 px badge and 12 px of gap. The max() keeps the
        // width from going negative when the row is narrow or the quantity long.
        const QRect text(r.left() + 52, r.top() + 8, std::max(0, right.left() - 12 - (r.left() + 52)), r.height() - 16);
        p->setFont(TS::inter(13, 600));
        p->setPen(colors::ink);
        const QRect ref(text.left(), text.top(), text.width(), text.height() / 2 + 2);
        p->drawText(ref, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, ref.width()));
        p->setFont(TS::inter(11, 400));
        p->setPen(colors::greyText);
        const QRect sub(text.left(), ref.bottom(), text.width(), text.bottom() - ref.bottom());
        p->drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(kAdlgSubRole).toString(), Qt::ElideRight, sub.width()));
        p->restore();
    }
};

// Clicking rejects the dialog, so it closes the same way as with the Escape key. The button has no
// parent until the frame adds it to its header layout.
QToolButton* adlgCloseButton(QDialog* dialog) {
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setFont(AppTheme::iconFont(20));
    close->setText(AppTheme::iconText("close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("Fermer"));
    close->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(colors::css(colors::greyText)));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    return close;
}

}  // namespace

// The ranking's model: every item, the shown ones by position.
class AdlgRankModel : public QAbstractListModel {
public:
    // Starts with an empty query so that shown_ lists every item; before that call the model would
    // have no rows. The items are kept by reference and must outlive the model.
    AdlgRankModel(const std::vector<RankItem>& items, QObject* parent) : QAbstractListModel(parent), items_(items) {
        setQuery({});
    }
    // Rebuilds the list of visible positions inside a model reset, so an attached view drops its
    // old indexes. Both sides are put in lower case, so case is ignored, but accents and spaces
    // still count. With "Riz", "Huile" and "Riz long", the query "RIZ" gives positions 0 and 2.
    void setQuery(const QString& query) {
        beginResetModel();
        query_ = query;
        shown_.clear();
        const QString q = query.toLower();
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (q.isEmpty() || items_[i].label.toLower().contains(q)) shown_.push_back(i);
        endResetModel();
    }
    // Turns a visible row into its item through shown_: with positions 0 and 2 shown, row 1 is the
    // third item. There is no range check, so callers must pass a row below rowCount().
    const RankItem& item(int row) const { return items_[shown_[static_cast<std::size_t>(row)]]; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const RankItem& it = item(index.row());
        switch (role) {
            case Qt::DisplayRole: return it.label;
            // The rank is the place among the visible rows, so it changes with the search: an item
            // ranked 3 in the full list reads 2 if one of those before it is filtered out.
            case kAdlgRankRole: return index.row() + 1;
            // Green marks the first three of the full ranking. During a search the first rows are
            // only the first matches, so none is marked.
            case kAdlgGreenRole: return query_.isEmpty() && index.row() < 3;
            case kAdlgSubtitleRole: return it.subtitle;
            case kAdlgValueRole: return it.value;
            default: return {};
        }
    }

private:
    const std::vector<RankItem>& items_;
    QString query_;
    // Positions into items_, in the original order, so filtering copies no item and keeps the
    // ranking's order.
    std::vector<std::size_t> shown_;
};

// --- every article -------------------------------------------------------------------------------

std::vector<ArticleStockItem> allArticlesItems(const std::vector<KpiArticle>& articles,
                                               const KpiMap<std::string, std::string>& categories) {
    std::vector<ArticleStockItem> out;
    // An empty or unknown id gives no category. The map is scanned from the start for each
    // article, which costs articles times categories.
    auto categoryOf = [&](const std::string& id) -> std::optional<std::string> {
        if (id.empty()) return std::nullopt;
        for (const auto& [k, nom] : categories)
            if (k == id) return nom;
        return std::nullopt;
    };
    for (const auto& a : articles) {
        const auto categorie = categoryOf(a.categorieId);
        // Stock is valued at the purchase price, not the sale price: 4 units bought at 500 count
        // for 2000.
        const ArticleStockItem own{.categorie = categorie, .id = a.id, .nom = a.nom, .prixAchat = a.prixAchat,
                                   .prixVente = a.prixVente, .stockActuel = a.stockActuel,
                                   .valeurStock = a.stockActuel * a.prixAchat};
        // Variants that are inactive or flagged stockLieAuProduit get no line of their own; an
        // article with no others is listed as if it had none.
        std::vector<const KpiArticle::Variante*> variantes;
        for (const auto& v : a.variantes)
            if (v.actif && !v.stockLieAuProduit) variantes.push_back(&v);
        // An article with variants keeps its own line only if it holds stock itself. With two
        // listed variants, a stock of 0 gives two lines and a stock of 3 gives three.
        if (variantes.empty() || a.stockActuel > 0) out.push_back(own);
        for (const auto* v : variantes) {
            // A variant without a purchase price takes the article's, both for display and for the
            // value of its stock: 4 units at 0, with the article at 500, are worth 2000. The sale
            // price falls back in the same way.
            const double achat = v->prixAchat > 0 ? v->prixAchat : a.prixAchat;
            const std::string nom =
                a.nom + " — " + (v->varianteNom && !v->varianteNom->empty() ? *v->varianteNom : std::string("Variante"));
            out.push_back({.categorie = categorie, .id = v->id, .nom = nom, .prixAchat = achat,
                           .prixVente = v->prixVente > 0 ? v->prixVente : a.prixVente, .stockActuel = v->stockActuel,
                           .valeurStock = v->stockActuel * achat});
        }
    }
    // Highest stock value first. The sort is stable, so lines of equal value, such as those with
    // no stock, keep the order in which the articles came.
    std::stable_sort(out.begin(), out.end(),
                     [](const ArticleStockItem& x, const ArticleStockItem& y) { return x.valeurStock > y.valeurStock; });
    return out;
}

AllArticlesListPage::AllArticlesListPage(const AnalyticsKpiService& kpi, ArticleTap onArticleTap, QWidget* parent)
    : QFrame(parent), onArticleTap_(std::move(onArticleTap)), load_(std::make_unique<ventes::LatestLoad>(this)) {
    // Builds the bar, puts a spinner in the body, then starts the load. The service is used after
    // the constructor may have returned, so it must outlive the load.
    setObjectName(QStringLiteral("allArticlesListPage"));
    setStyleSheet(QStringLiteral("#allArticlesListPage { background: %1; }").arg(colors::css(colors::page)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("allArticlesBar"));
    bar->setStyleSheet(QStringLiteral("#allArticlesBar { background: %1; }").arg(colors::css(colors::indigo)));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("allArticlesBack"));
    back->setFont(AppTheme::iconFont(20));
    back->setText(AppTheme::iconText("arrow_back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    // Within a stack, the page is popped only if it is on top; otherwise a late click would remove
    // some other page. Outside a stack the page is its own window and closes itself. The search
    // starts from the parent, since the page is not a stack.
    connect(back, &QToolButton::clicked, this, [this] {
        if (PageStack* stack = adlgStackOf(parentWidget())) {
            if (stack->top() == this) stack->pop();
            return;
        }
        close();
    });
    h->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Total des Articles"));
    title->setObjectName(QStringLiteral("allArticlesTitle"));
    title->setFont(TS::inter(18, 600));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    h->addWidget(title, 1);
    v->addWidget(bar);
    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(12, 4, 12, 4);
    v->addLayout(bodyLayout_, 1);
    showBody(adlgCentredSpinner(colors::indigo));

    // The lambda captures a pointer by value; capturing the parameter by reference would leave it
    // dangling once the constructor ends.
    const AnalyticsKpiService* service = &kpi;
    load_->start(
        [this, service]() -> std::function<void()> {
            // std::function needs a callable that can be copied, so the result travels in a
            // shared_ptr: copies of the returned function share one list instead of duplicating
            // it.
            auto items = std::make_shared<std::vector<ArticleStockItem>>(
                allArticlesItems(service->articles(), service->getCategoryMap()));
            return [this, items] {
                loading_ = false;
                // Must come before the model is created, because the model keeps a reference to
                // items_ and the view may ask for rows as soon as it has the model.
                items_ = std::move(*items);
                if (items_.empty()) {
                    showBody(message_ = adlgCentred(QString::fromUtf8("Aucun article trouvé"), colors::greyText, 14,
                                                    "allArticlesMessage"));
                    return;
                }
                list_ = adlgListView("allArticlesList", true);
                list_->setModel(new AdlgArticlesModel(items_, list_));
                list_->setItemDelegate(new AdlgArticleCardDelegate(list_));
                list_->setUniformItemSizes(true);
                connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
                    // The model shows items_ in order and without a filter, so the clicked row is
                    // directly the position in items_.
                    if (index.isValid() && onArticleTap_) onArticleTap_(items_[static_cast<std::size_t>(index.row())]);
                });
                showBody(list_);
            };
        },
        [this](const QString& error) {
            // The flag is cleared on failure too, so the page does not count as loading once the
            // error is shown.
            loading_ = false;
            showBody(message_ = adlgCentred(QStringLiteral("Erreur: ") + error, colors::red, 14, "allArticlesMessage"));
        });
}

AllArticlesListPage::~AllArticlesListPage() = default;

// Replaces the body and takes ownership of the new one through the layout. The old widget is
// removed from the layout at once, but deleted later by the event loop, so it is still valid for
// code running inside one of its own signals.
void AllArticlesListPage::showBody(QWidget* body) {
    if (body_) {
        bodyLayout_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = body;
    bodyLayout_->addWidget(body_);
}

// --- the searchable ranking ---------------------------------------------------------------------

SearchableArticleList::SearchableArticleList(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("searchableArticleList"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QString::fromUtf8("Rechercher un article…"));
    search_->addAction(AppTheme::icon("search", colors::greyText, 18), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setFont(TS::inter(13, 400));
    search_->setMinimumHeight(40);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px;"
                                          " padding: 0 8px; color: %2; }")
                               .arg(colors::css(colors::slate), colors::css(colors::ink)));
    // textChanged also fires when the clear button empties the field, which brings the full list
    // back.
    connect(search_, &QLineEdit::textChanged, this, &SearchableArticleList::queryChanged);
    v->addWidget(search_);

    view_ = adlgListView("searchableArticleView", true);
    // Given the member and not the constructor's argument, which has been moved from by now. The
    // model refers to options_.items, so that list must not change while the widget lives.
    model_ = new AdlgRankModel(options_.items, view_);
    view_->setModel(model_);
    view_->setItemDelegate(new AdlgRankDelegate(view_));
    view_->setUniformItemSizes(true);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) tap(index.row());
    });
    card_ = new CardContainer(view_);
    card_->setObjectName(QStringLiteral("searchableArticleCard"));
    v->addWidget(card_);
    empty_ = emptyChart(QString::fromUtf8("Aucun article trouvé"));
    v->addWidget(empty_);
    // The model is already unfiltered; this call sets the height and picks between the card and
    // the empty message, which would otherwise both be visible.
    queryChanged({});
}

// Runs after each edit of the search text: it filters the model, then fits the view's height and
// shows either the card or the empty message, never both.
void SearchableArticleList::queryChanged(const QString& text) {
    model_->setQuery(text);
    const int n = model_->rowCount();
    // Every line at once up to ten; beyond, the list scrolls in its card.
    view_->setFixedHeight(56 * std::clamp(n, 1, 10) + 2);
    card_->setVisible(n > 0);
    empty_->setVisible(n == 0);
}

int SearchableArticleList::shownCount() const { return model_->rowCount(); }
// The row counts among the lines that pass the current search, and must be below shownCount().
QString SearchableArticleList::shownLabel(int row) const { return model_->item(row).label; }
bool SearchableArticleList::greenBadge(int row) const { return model_->index(row).data(kAdlgGreenRole).toBool(); }

// A DateRangeScope found for this widget wins over the dates in the options. It is looked up on
// each call, so a tap uses the period in force at that moment and not the one from construction.
DateTime SearchableArticleList::periodDebut() const {
    const DateRangeScope* scope = DateRangeScope::of(this);
    return scope ? scope->debut() : options_.debut;
}

DateTime SearchableArticleList::periodFin() const {
    const DateRangeScope* scope = DateRangeScope::of(this);
    return scope ? scope->fin() : options_.fin;
}

void SearchableArticleList::tap(int row) {
    // Checked before the item is read, because AdlgRankModel::item does not test its argument.
    if (row < 0 || row >= shownCount()) return;
    const RankItem& it = model_->item(row);
    // An item without an id has no sales to look up, and the opener may not be set; in both cases
    // the tap does nothing.
    if (!it.id || !options_.openSales) return;
    options_.openSales(*it.id, it.label, periodDebut(), periodFin());
}

// --- dialog frame --------------------------------------------------------------------------------

AdlgDialogFrame::AdlgDialogFrame(const std::string& icon, QColor iconColor, const QString& title,
                                 const QString& caption, double widthShare, double heightShare, QWidget* parent)
    : QDialog(parent), load_(std::make_unique<ventes::LatestLoad>(this)), widthShare_(widthShare),
      heightShare_(heightShare) {
    setModal(true);
    // Derived dialogs replace this name, after which the style rule below no longer matches; that
    // is why each of them sets its own style sheet as well.
    setObjectName(QStringLiteral("analyticsDialog"));
    setStyleSheet(QStringLiteral("#analyticsDialog { background: white; border-radius: 16px; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 20);
    v->setSpacing(12);
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    // An empty icon name gives a header without a badge, as ArticleDetailDialog uses it.
    if (!icon.empty()) {
        auto* badge = new QLabel(AppTheme::iconText(icon));
        badge->setObjectName(QStringLiteral("dialogIcon"));
        badge->setFont(AppTheme::iconFont(20));
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                                 .arg(colors::css(iconColor), colors::css(colors::alpha(iconColor, 0.12))));
        h->addWidget(badge);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* t = new ElidedLabel(title);
    TS::h2().applyTo(t);
    t->setObjectName(QStringLiteral("dialogTitle"));
    titles->addWidget(t);
    if (!caption.isEmpty()) {
        auto* c = styledLabel(caption, TS::caption());
        c->setObjectName(QStringLiteral("dialogCaption"));
        titles->addWidget(c);
    }
    h->addLayout(titles, 1);
    h->addWidget(adlgCloseButton(this), 0, Qt::AlignTop);
    v->addLayout(h);
    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    v->addLayout(bodyLayout_, 1);
    // Gives the dialog a size before anything is shown; showEvent does it again, since the window
    // may have been resized in between.
    fit();
}

AdlgDialogFrame::~AdlgDialogFrame() = default;

// Fixes the size from shares of the window. Without fitHeight_ the height is the full share; with
// it, the share is only a ceiling. For a 1280 by 800 window and shares of 0.88 and 0.8, the width
// is 1126 and the ceiling 640.
void AdlgDialogFrame::fit() {
    const QSize w = adlgWindowSize(parentWidget());
    const int width = static_cast<int>(w.width() * widthShare_);
    const int maxHeight = static_cast<int>(w.height() * heightShare_);
    if (!fitHeight_) {
        setFixedSize(width, maxHeight);
        return;
    }
    // The header, the margins and the content at its natural height.
    const QMargins m = layout()->contentsMargins();
    // Item 0 is the header layout added first by the constructor; anything inserted before it
    // would be measured in its place.
    const int header = layout()->itemAt(0)->sizeHint().height();
    // Until there is content to measure, 120 px stand in for the spinner or a message. With a
    // header of 40 px, the height is 36 of margins + 40 + 12 of spacing + 120 = 208.
    const int content = fitContent_ ? fitContent_->sizeHint().height() + 4 : 120;
    setFixedSize(width, std::min(maxHeight, m.top() + m.bottom() + header + layout()->spacing() + content));
}

void AdlgDialogFrame::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    fit();
}

// Takes ownership of the new body and frees the old one later, from the event loop. With
// fitHeight_ set it also resizes the dialog, so fitContent_ has to be set before this call for the
// new content to count.
void AdlgDialogFrame::showBody(QWidget* body) {
    if (body_) {
        bodyLayout_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = body;
    bodyLayout_->addWidget(body_);
    if (fitHeight_) fit();
}

// The colour also picks the text size: red, used for errors that can be long, gets 12 px and the
// rest 14.
void AdlgDialogFrame::showMessage(const QString& text, QColor color) {
    message_ = adlgCentred(text, color, color == colors::red ? 12 : 14, "dialogMessage");
    showBody(message_);
}

// --- the sales history -----------------------------------------------------------------------------

DetailVenteCells detailVenteCells(const DetailVenteArticle& d) {
    // Turns one sale line into ready strings, so the model and the delegate do no arithmetic. A
    // total of 1500 for 0.5 unit gives a unit price of 3000; a quantity of zero, or one that is
    // not finite, gives a dash instead of a division.
    DetailVenteCells c;
    c.date = adlgTime(d.date, "dd/MM HH:mm");
    c.vendeur = adlgQ(d.vendeur);
    c.quantite = adlgQte(d.quantiteExacte);
    // The unit price from the stored quantity: a line of less than one unit
    // still has its price.
    c.prixUnitaire = d.quantiteExacte != 0 && std::isfinite(d.quantiteExacte)
                         ? adlgQ(formatCFA(d.montantTTC / d.quantiteExacte))
                         : QString::fromUtf8(kAdlgNone);
    // A discount that is absent, zero or negative counts as none: the cell reads "-" and the
    // delegate leaves it grey.
    c.discounted = d.remise && *d.remise > 0;
    c.remise = c.discounted ? fmtPercent(*d.remise) : QStringLiteral("-");
    c.total = adlgQ(formatCFA(d.montantTTC));
    // Left empty when there is no motif or an empty one; AdlgVenteDelegate::sizeHint then keeps
    // the row at 40 px.
    if (d.motif && !d.motif->empty()) c.motif = QStringLiteral("Motif: ") + adlgQ(*d.motif);
    return c;
}

ArticleDetailDialog::ArticleDetailDialog(const AnalyticsKpiService& kpi, std::string articleId, QString articleNom,
                                         DateTime debut, DateTime fin, QWidget* parent)
    : AdlgDialogFrame({}, {}, articleNom, QStringLiteral("Historique des ventes"), 0.9, 0.8, parent) {
    // Shows the spinner, then one of three bodies: the table, a message when there are no sales,
    // or the error. The height stays at its full share of the window in all cases, because
    // fitHeight_ is not set here.
    setObjectName(QStringLiteral("articleDetailDialog"));
    setStyleSheet(QStringLiteral("#articleDetailDialog { background: white; }"));
    showBody(adlgCentredSpinner(colors::indigo));
    const AnalyticsKpiService* service = &kpi;
    load_->start(
        [this, service, articleId = std::move(articleId), debut, fin]() -> std::function<void()> {
            auto details = std::make_shared<std::vector<DetailVenteArticle>>(
                service->getDetailArticleForPeriod(articleId, debut, fin));
            return [this, details] {
                loading_ = false;
                details_ = std::move(*details);
                if (details_.empty()) {
                    showMessage(QStringLiteral("Aucune vente pour cet article"), colors::greyText);
                    return;
                }
                // All lines are formatted once here and moved into the model, which owns them;
                // details_ keeps the raw values.
                std::vector<DetailVenteCells> cells;
                cells.reserve(details_.size());
                for (const auto& d : details_) cells.push_back(detailVenteCells(d));
                auto* box = new QFrame;
                box->setObjectName(QStringLiteral("ventesBox"));
                box->setStyleSheet(QStringLiteral("#ventesBox { background: white; border: 1px solid %1; border-radius: 12px; }")
                                       .arg(colors::css(colors::slate)));
                auto* bv = new QVBoxLayout(box);
                // One pixel on each side keeps the table off the box's border, which it would
                // otherwise paint over.
                bv->setContentsMargins(1, 1, 1, 1);
                // Uniform item sizes are left off, because a row with a motif is taller than one
                // without.
                table_ = new AdlgVentesView;
                table_->setObjectName(QStringLiteral("ventesTable"));
                table_->setSelectionMode(QAbstractItemView::NoSelection);
                table_->setFocusPolicy(Qt::NoFocus);
                table_->setFrameShape(QFrame::NoFrame);
                table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
                table_->setStyleSheet(QStringLiteral("QListView { background: white; border: none; }"));
                table_->setModel(new AdlgVentesModel(std::move(cells), table_));
                table_->setItemDelegate(new AdlgVenteDelegate(table_));
                bv->addWidget(table_);
                showBody(box);
            };
        },
        [this](const QString& error) {
            loading_ = false;
            showMessage(QStringLiteral("Erreur: ") + error, colors::red);
        });
}

// --- stock movements -----------------------------------------------------------------------------------

bool mouvementIsEntree(const stocks::MouvementStock& m) { return m.type == stocks::TypeMouvement::entree; }

// The five cells follow the column order of the table in MouvementDetailDialog: article, stock
// before, quantity moved, stock after, unit price. The two lists must change together. A price of
// zero or less is shown as a dash.
AnalytiquesRows mouvementLignesRows(const stocks::MouvementStock& m) {
    AnalytiquesRows rows;
    rows.reserve(m.lignes.size());
    auto qte = [](double v) { return adlgQte(v).toStdString(); };
    for (const auto& l : m.lignes)
        rows.push_back({l.articleNom, qte(l.stockAvant), qte(l.quantite), qte(l.stockApres),
                        l.prixUnitaire > 0 ? adlgGrouped(l.prixUnitaire).toStdString() + " F" : std::string(kAdlgNone)});
    return rows;
}

// Sums up a movement from the point of view of one article: direction, reference, date, motif, and
// the quantity and price of that article's line.
ArticleMouvementLine articleMouvementLine(const stocks::MouvementStock& m, const std::string& articleId) {
    ArticleMouvementLine out;
    out.entree = mouvementIsEntree(m);
    out.reference = adlgQ(m.reference);
    out.subtitle = adlgTime(m.date, "dd/MM/yyyy") + QString::fromUtf8(" · ") +
                   (out.entree ? QString::fromUtf8("Entrée") : QStringLiteral("Sortie"));
    if (m.motif && !m.motif->empty()) out.subtitle += QString::fromUtf8(" · ") + adlgQ(*m.motif);
    // The first line with this article's id is used. If there is none, the quantities of all lines
    // are added up and the price stays empty, in which case the delegate centres the quantity.
    const auto match = std::find_if(m.lignes.begin(), m.lignes.end(),
                                    [&](const stocks::LigneMouvement& l) { return l.articleId == articleId; });
    double quantite = 0;
    if (match != m.lignes.end()) {
        quantite = match->quantite;
        if (match->prixUnitaire > 0) out.prix = adlgGrouped(match->prixUnitaire) + " FCFA";
    } else {
        for (const auto& l : m.lignes) quantite += l.quantite;
    }
    // The sign comes from the direction and not from the number, so stored quantities are expected
    // to be positive: lines of 3 and 4 going out, with no match, give a minus sign and 7.
    out.quantite = (out.entree ? "+" : "-") + adlgQte(quantite);
    return out;
}

MouvementDetailDialog::MouvementDetailDialog(const AnalyticsKpiService& kpi, std::string mouvementId, QWidget* parent)
    : AdlgDialogFrame("receipt_long", colors::teal, QString::fromUtf8("Détail du mouvement"), {}, 0.88, 0.8, parent) {
    setObjectName(QStringLiteral("mouvementDetailDialog"));
    setStyleSheet(QStringLiteral("#mouvementDetailDialog { background: white; }"));
    // Set before the first showBody, so that the spinner already gets the small height instead of
    // the full share given by the base constructor.
    fitHeight_ = true;
    showBody(adlgCentredSpinner(colors::teal));
    const AnalyticsKpiService* service = &kpi;
    // A failed read shows as a movement that is not there.
    auto missing = [this] {
        loading_ = false;
        showMessage(QStringLiteral("Mouvement introuvable"), colors::greyText);
    };
    load_->start(
        [this, service, mouvementId = std::move(mouvementId), missing]() -> std::function<void()> {
            auto m = std::make_shared<std::optional<stocks::MouvementStock>>(service->getMouvementStockById(mouvementId));
            return [this, m, missing] {
                // The optional is moved into the member first, and the widgets below are built
                // from the member, not from the shared result.
                mouvement_ = std::move(*m);
                if (!mouvement_) return missing();
                loading_ = false;
                const auto& mv = *mouvement_;
                const bool entree = mouvementIsEntree(mv);
                const QColor c = adlgTypeColor(entree);

                auto* column = new QWidget;
                column->setObjectName(QStringLiteral("mouvementColumn"));
                auto* cv = new QVBoxLayout(column);
                cv->setContentsMargins(0, 0, 0, 0);
                cv->setSpacing(0);
                auto* inner = new QWidget;
                auto* iv = new QVBoxLayout(inner);
                iv->setContentsMargins(0, 0, 0, 0);
                iv->setSpacing(6);
                auto* head = new QHBoxLayout;
                head->setSpacing(10);
                auto* badge = new QLabel(entree ? QString::fromUtf8("ENTRÉE") : QStringLiteral("SORTIE"));
                badge->setObjectName(QStringLiteral("mouvementType"));
                badge->setFont(TS::inter(11, 700));
                badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
                                         .arg(colors::css(c), colors::css(colors::alpha(c, 0.12))));
                head->addWidget(badge);
                auto* ref = styledLabel(adlgQ(mv.reference), TS::h2());
                ref->setObjectName(QStringLiteral("mouvementReference"));
                head->addWidget(ref, 1);
                iv->addLayout(head);
                // Captures by reference, which is fine because it is called just below and not
                // stored; it must not be handed to a signal.
                auto addLine = [&](const QString& text, const char* name, bool bold) {
                    auto* l = styledLabel(text, bold ? TS::body().withWeight(700) : TS::body());
                    l->setObjectName(QString::fromLatin1(name));
                    iv->addWidget(l);
                };
                addLine(adlgTime(mv.date, "dd/MM/yyyy HH:mm"), "mouvementDate", false);
                if (mv.fournisseurNom) addLine(QStringLiteral("Fournisseur : ") + adlgQ(*mv.fournisseurNom), "mouvementFournisseur", false);
                if (mv.motif) addLine(QStringLiteral("Motif : ") + adlgQ(*mv.motif), "mouvementMotif", false);
                // A total of zero or less is left out rather than shown as 0.
                if (mv.montantTTC > 0)
                    addLine(QStringLiteral("Total : ") + adlgGrouped(mv.montantTTC) + " FCFA", "mouvementTotal", true);
                cv->addWidget(new CardContainer(inner));
                cv->addSpacing(12);
                cv->addWidget(sectionTitle(QStringLiteral("Articles (%1)").arg(mv.lignes.size()),
                                           QStringLiteral("Lignes du mouvement")));
                cv->addSpacing(8);
                // The weights 4, 1, 1, 1, 2 give the article name the most room; the columns must
                // stay in the order of the cells from mouvementLignesRows.
                QWidget* table = analyticsTable({{"Article", 4, Qt::AlignLeft},
                                                 {QString::fromUtf8("Qté Avant"), 1, Qt::AlignRight},
                                                 {QString::fromUtf8("Qté Appr."), 1, Qt::AlignRight},
                                                 {QString::fromUtf8("Qté Après"), 1, Qt::AlignRight},
                                                 {"P.U.", 2, Qt::AlignRight}},
                                                mouvementLignesRows(mv), c);
                cv->addWidget(table);
                auto* scroll = new QScrollArea;
                scroll->setObjectName(QStringLiteral("mouvementScroll"));
                // Makes the column follow the width of the scroll area; when the movement has too
                // many lines for the dialog's ceiling, the column scrolls.
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
                scroll->setWidget(column);
                // The dialog's white shows through.
                scroll->viewport()->setAutoFillBackground(false);
                // Has to come after setWidget, which turns the fill on for the widget it receives;
                // set earlier, it would be undone.
                column->setAutoFillBackground(false);
                // Set before showBody, which measures it. The column is used and not the scroll
                // area, whose own size hint is limited and would make the dialog too short for a
                // long movement.
                fitContent_ = column;
                showBody(scroll);
            };
        },
        [missing](const QString&) { missing(); });
}

ArticleMouvementsDialog::ArticleMouvementsDialog(const AnalyticsKpiService& kpi, std::string articleId,
                                                 QString articleNom, QWidget* parent)
    : AdlgDialogFrame("history", colors::indigo, articleNom, {}, 0.88, 0.78, parent) {
    // Keeps the dialog at its full share of the window, with a list that scrolls inside it.
    setObjectName(QStringLiteral("articleMouvementsDialog"));
    setStyleSheet(QStringLiteral("#articleMouvementsDialog { background: white; }"));
    showBody(adlgCentredSpinner(colors::indigo));
    const AnalyticsKpiService* service = &kpi;
    load_->start(
        [this, service, articleId = std::move(articleId)]() -> std::function<void()> {
            auto lines = std::make_shared<std::vector<ArticleMouvementLine>>();
            // The texts are built in the load function, so the function that updates the widgets
            // only has to move the finished lines.
            for (const auto& m : service->getMouvementsForArticle(articleId))
                lines->push_back(articleMouvementLine(m, articleId));
            return [this, lines] {
                loading_ = false;
                // Filled before the model is created, because AdlgMouvementsModel keeps a
                // reference to it.
                lines_ = std::move(*lines);
                if (lines_.empty()) {
                    showBody(emptyChart(QStringLiteral("Aucun mouvement pour cet article")));
                    return;
                }
                // Not tappable: the rows open nothing, so they get no hand pointer.
                list_ = adlgListView("articleMouvementsList", false);
                list_->setModel(new AdlgMouvementsModel(lines_, list_));
                list_->setItemDelegate(new AdlgMouvementDelegate(list_));
                list_->setUniformItemSizes(true);
                auto* holder = new QWidget;
                auto* hv = new QVBoxLayout(holder);
                hv->setContentsMargins(12, 0, 12, 0);
                hv->addWidget(list_);
                showBody(holder);
            };
        },
        [this](const QString& error) {
            loading_ = false;
            showMessage(QStringLiteral("Erreur: ") + error, colors::red);
        });
}

// --- openers ------------------------------------------------------------------------------------------

AllArticlesListPage* openAllArticlesPage(const DetailContext& ctx, AllArticlesListPage::ArticleTap onArticleTap) {
    // Null when the caller is not inside a stack; the page is then shown as a window of its own.
    PageStack* stack = adlgStackOf(ctx.from);
    if (!onArticleTap) {
        // The callback stays with the page and may run long after this call, so it holds the stack
        // through a guarded pointer that becomes null if the stack is destroyed.
        QPointer<PageStack> guard(stack);
        onArticleTap = [guard](const ArticleStockItem& item) {
            auto* page = new ArticleDetailPage(item, colors::indigo);
            // With a live stack the detail page goes on top of the list; otherwise it opens as a
            // separate window that deletes itself on closing.
            if (guard) {
                guard->push(page);
                return;
            }
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->resize(1280, 800);
            page->show();
        };
    }
    auto* page = new AllArticlesListPage(adlgKpi(ctx), std::move(onArticleTap));
    if (stack) {
        stack->push(page);
    } else {
        // No parent owns the page here, so closing the window is what frees it; the back button
        // ends in the same close().
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->resize(1280, 800);
        page->show();
    }
    return page;
}

ArticleDetailDialog* openArticleSalesDialog(const DetailContext& ctx, const std::string& articleId,
                                            const QString& articleNom, const DateTime& debut, const DateTime& fin) {
    // The whole window is the parent, so that the dialog is centred and measured against it. The
    // stack is still searched from the calling widget, because it may lie below that window and
    // would not be found from there.
    QWidget* over = ctx.from ? ctx.from->window() : nullptr;
    auto* dialog = new ArticleDetailDialog(adlgKpi(ctx), articleId, articleNom, debut, fin, over);
    adlgShowDialog(ctx.from, dialog);
    return dialog;
}

// The returned pointer is valid only while the dialog is open when no stack took it, since it then
// deletes itself on closing.
MouvementDetailDialog* openMouvementDialog(const DetailContext& ctx, const std::string& mouvementId) {
    QWidget* over = ctx.from ? ctx.from->window() : nullptr;
    auto* dialog = new MouvementDetailDialog(adlgKpi(ctx), mouvementId, over);
    adlgShowDialog(ctx.from, dialog);
    return dialog;
}

// Works with a null origin too: the dialog then has no parent and is sized from the fixed
// fallback.
ArticleMouvementsDialog* openArticleMouvementsDialog(const DetailContext& ctx, const std::string& articleId,
                                                     const QString& articleNom) {
    QWidget* over = ctx.from ? ctx.from->window() : nullptr;
    auto* dialog = new ArticleMouvementsDialog(adlgKpi(ctx), articleId, articleNom, over);
    adlgShowDialog(ctx.from, dialog);
    return dialog;
}

void attachDetailDialogs(DetailContext& ctx) {
    // The hooks outlive the call: they keep what they need, the origin
    // widget through a guard.
    DetailContext base;
    // Only the origin and the service are copied, not the whole context, so the hooks set below do
    // not carry copies of the hooks that were there before. The service is a plain pointer and
    // must outlive them.
    base.from = ctx.from;
    base.kpi = ctx.kpi;
    QPointer<QWidget> from(ctx.from);
    // Makes a fresh context at each use. The raw origin in base is always replaced by the guard's
    // value, so a destroyed widget becomes null and the dialog opens without a parent instead of
    // using a dead pointer.
    auto at = [from, base] {
        DetailContext c = base;
        c.from = from.data();
        return c;
    };
    // Each hook holds its own copy of the context maker, so ctx can be copied or go out of scope
    // without affecting it.
    ctx.openArticleMouvements = [at](const std::string& id, const QString& nom) { openArticleMouvementsDialog(at(), id, nom); };
    ctx.openMouvement = [at](const std::string& id) { openMouvementDialog(at(), id); };
    ctx.openArticleSales = [at](const std::string& id, const QString& nom, const DateTime& debut, const DateTime& fin) {
        openArticleSalesDialog(at(), id, nom, debut, fin);
    };
}

}  // namespace tavrin::analytiques
