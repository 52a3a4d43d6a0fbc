/*
 * Builds the detail tables and the page that hosts them, all following one selected period. The
 * page owns a DateRangeScope; a loading table finds it by walking up its parents when first shown,
 * then reloads whenever the scope signals a change. Loaded rows are moved into a model owned by
 * its view, and a replaced body or section is taken out of its layout and deleted later. When the
 * user picks a period, the page updates its own dates first, rebuilds its sections if it has a
 * builder, and only then informs the scope.
 */
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"

namespace tavrin::analytiques {

// Keeps the column order. Only the horizontal alignment is decided here; the model adds the
// vertical centring when a view asks for it.
std::vector<TableCol> tableColumns(const std::vector<DetailColumn>& columns) {
    std::vector<TableCol> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back({.label = c.label, .flex = c.flex, .align = c.alignRight ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}

namespace {

DateTime tblNow() { return DateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMicrosecondsUtc(), false); }

// Converts to local time before reading the day, so the label shows the user's calendar day. The
// year keeps two digits: 7 March 2024 gives 07/03/24.
QString tblShortDay(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QStringLiteral("%1/%2/%3")
        .arg(l.day(), 2, 10, QChar('0'))
        .arg(l.month(), 2, 10, QChar('0'))
        .arg(l.year() % 100, 2, 10, QChar('0'));
}

// The calendar day in local time, the same conversion as tblShortDay, so the period picker opens
// on the days the chip displays.
QDate tblDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return {l.year(), l.month(), l.day()};
}

// Columns share the width in proportion to their flex, the last one taking
// what rounding leaves.
class TblView : public QTableView {
public:
    explicit TblView(std::vector<int> flex) : flex_(std::move(flex)) {}

protected:
    // Runs on every resize, so the columns always refill the viewport. With flex 2, 1, 1 and a
    // width of 401, integer division gives 200 and 100, and the last column takes the remaining
    // 101.
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        // The floor of 1 keeps the division below valid when the flex values add up to zero or the
        // list is empty.
        const int total = std::max(1, std::accumulate(flex_.begin(), flex_.end(), 0));
        const int width = viewport()->width();
        int used = 0;
        for (std::size_t i = 0; i < flex_.size(); ++i) {
            const int w = i + 1 == flex_.size() ? width - used : width * flex_[i] / total;
            setColumnWidth(static_cast<int>(i), std::max(0, w));
            used += w;
        }
    }

private:
    std::vector<int> flex_;
};

// Returns the heading and hands back its subtitle label through captionLabel, so a caller can
// change the caption later without rebuilding the heading. The label is looked up by object name,
// which ties this function to the name sectionTitle gives it.
QWidget* tblHeading(const QString& title, const QString& caption, QLabel** captionLabel) {
    auto* w = sectionTitle(title, caption);
    *captionLabel = w->findChild<QLabel*>(QStringLiteral("sectionSubtitle"));
    return w;
}

}  // namespace

// --- model -----------------------------------------------------------------------------

AnalyticsTableModel::AnalyticsTableModel(std::vector<TableCol> columns, AnalytiquesRows rows, QColor color,
                                         QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(std::move(rows)), color_(color) {}

AnalyticsTableModel::~AnalyticsTableModel() {
    // A year of rows is hundreds of thousands of allocations: they are
    // released on a worker, so that closing the page does not stall the screen.
    if (rows_.size() > 10000) {
        // The rows are moved, not copied, into a shared pointer, which keeps the closure copyable
        // whatever the size of the table. Up to and including 10000 rows, the ordinary member
        // destruction does the work instead.
        auto rows = std::make_shared<AnalytiquesRows>(std::move(rows_));
        QThreadPool::globalInstance()->start([rows]() mutable { rows.reset(); });
    }
}

int AnalyticsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children here: the model is a flat table, so
    // only the invisible root reports rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AnalyticsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The index has to come from this model, since its row is used directly as a position in rows_.
// Colour and font are the same for every cell; only text and alignment vary.
QVariant AnalyticsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto c = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // A row may hold fewer cells than there are columns; the absent ones show as empty
            // text.
            return c < row.size() ? QString::fromStdString(row[c]) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(columns_[c].align | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return colors::greyText;
        case Qt::FontRole:
            return TS::inter(11, 500);
        default:
            return {};
    }
}

QVariant AnalyticsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column headers are served. Row headers and sections outside the column list get an
    // empty value.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const auto& col = columns_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return col.label;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.align | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return color_;
        case Qt::FontRole:
            return TS::inter(11, 700);
        default:
            return {};
    }
}

// Takes over the rows and returns either a table or, when there are none, a placeholder widget.
// Callers must therefore not assume that the result is a QTableView. Without onRowTap the table
// has no hover colour, hand cursor or click handling.
QWidget* analyticsTable(const std::vector<TableCol>& columns, AnalytiquesRows rows, QColor color, RowTap onRowTap) {
    if (rows.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    std::vector<int> flex;
    // A flex of zero or less counts as 1, so no column is given a zero share of the width.
    for (const auto& c : columns) flex.push_back(std::max(1, c.flex));
    auto* view = new TblView(flex);
    view->setObjectName(QStringLiteral("analyticsTable"));
    // The view is the model's parent, so both are destroyed together and the click handler below
    // can hold a plain pointer to the model.
    auto* model = new AnalyticsTableModel(columns, std::move(rows), color, view);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setShowGrid(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row's height is fixed before the rows arrive: a year of sales is
    // then laid out without measuring each of them.
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(32);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    // A long table scrolls inside its box rather than stretching the page.
    const int shown = std::min(model->rowCount(), 12);
    view->setMinimumHeight(36 + 32 * shown + 2);
    view->setMaximumHeight(36 + 32 * std::min(model->rowCount(), 15) + 2);
    const QString hover = onRowTap ? QStringLiteral("QTableView::item:hover { background: %1; }")
                                         .arg(colors::css(colors::alpha(color, 0.06)))
                                   : QString();
    view->setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: %1;"
                                       " border: 1px solid %2; border-radius: 12px; }"
                                       "QHeaderView::section { background: %3; border: none; padding: 8px 10px; }"
                                       "QTableView::item { padding: 0 10px; border: none; }")
                            .arg(colors::css(colors::alpha(colors::page, 0.55)), colors::css(colors::slate),
                                 colors::css(colors::alpha(color, 0.09))) +
                        hover);
    view->setModel(model);
    if (onRowTap) {
        view->setMouseTracking(true);
        view->viewport()->setCursor(Qt::PointingHandCursor);
        // No sorting or filtering proxy sits between view and model, so the clicked row number is
        // directly the position in rows(). The handler receives the whole row, whichever cell was
        // clicked.
        QObject::connect(view, &QTableView::clicked, view, [model, onRowTap](const QModelIndex& index) {
            if (index.isValid()) onRowTap(model->rows()[static_cast<std::size_t>(index.row())]);
        });
    }
    return view;
}

// The plural starts at two: "0 entrée", "1 entrée", "2 entrées".
QString entriesCaption(std::size_t count) {
    return QStringLiteral("%1 entrée%2").arg(count).arg(count > 1 ? QStringLiteral("s") : QString());
}

// --- scope -----------------------------------------------------------------------------

DateRangeScope::DateRangeScope(DateTime debut, DateTime fin, QObject* parent)
    : QObject(parent), debut_(debut), fin_(fin) {
    // This name is the key that of() searches for; changing one without the other would leave
    // tables without a scope.
    setObjectName(QStringLiteral("dateRangeScope"));
}

void DateRangeScope::set(const DateTime& debut, const DateTime& fin) {
    // Setting the same period again stays silent, which spares the listeners a needless reload.
    if (debut == debut_ && fin == fin_) return;
    // Both ends are stored before the signal goes out, because listeners read debut() and fin()
    // from the scope and must not see a half-updated period.
    debut_ = debut;
    fin_ = fin;
    emit changed();
}

// Climbs from the widget's parent and returns the scope of the nearest ancestor that has one as a
// direct child. A scope nested deeper in a sibling branch is not picked up. The result is null for
// a null widget or when no ancestor carries a scope.
DateRangeScope* DateRangeScope::of(const QWidget* widget) {
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* s = w->findChild<DateRangeScope*>(QStringLiteral("dateRangeScope"), Qt::FindDirectChildrenOnly))
            return s;
    return nullptr;
}

// --- loading table ---------------------------------------------------------------------

AsyncDetailTable::AsyncDetailTable(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), load_(std::make_unique<ventes::LatestLoad>(this)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // The caption label is kept in caption_, since each load rewrites it: first the loading text,
    // then the number of entries.
    v->addWidget(tblHeading(options_.title, QString::fromUtf8("Chargement…"), &caption_));
    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    v->addLayout(bodyLayout_);
}

AsyncDetailTable::~AsyncDetailTable() = default;

// A start fixed in the options wins over the page's scope; with neither, the period starts 30 days
// before now. The end is resolved separately, so one end can be fixed while the other follows the
// scope.
DateTime AsyncDetailTable::resolvedDebut() const {
    if (options_.debut) return *options_.debut;
    if (scope_) return scope_->debut();
    return tblNow() - std::chrono::hours(24 * 30);
}

DateTime AsyncDetailTable::resolvedFin() const {
    if (options_.fin) return *options_.fin;
    if (scope_) return scope_->fin();
    return tblNow();
}

// Null while the body is the spinner or the error label, so callers have to check it before use.
QTableView* AsyncDetailTable::view() const { return qobject_cast<QTableView*>(body_); }

void AsyncDetailTable::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    attach();
}

// The first showing finds the page's scope (the table is placed before it
// shows) and starts the first load.
void AsyncDetailTable::attach() {
    // Show events come back each time the widget is shown again; the flag limits the scope lookup,
    // the connection and the first load to a single run. A table moved under another scope
    // afterwards keeps the first one.
    if (attached_) return;
    attached_ = true;
    scope_ = DateRangeScope::of(this);
    if (scope_) connect(scope_, &DateRangeScope::changed, this, &AsyncDetailTable::scopeChanged);
    reload();
}

void AsyncDetailTable::scopeChanged() {
    if (!scope_) return;
    // Compares with the period noted when the last load began, not when it finished, so a load
    // already under way for these dates is not started again.
    if (loadedDebut_ == scope_->debut() && loadedFin_ == scope_->fin()) return;
    reload();
}

// Notes the requested period, shows the spinner, then starts the load. Each call replaces the
// current body, so the previous table disappears as soon as a new period is requested.
void AsyncDetailTable::reload() {
    // Stays empty when neither the options nor a scope give a date: the period then depends on the
    // clock and has no fixed value to compare with.
    loadedDebut_ = options_.debut ? options_.debut : scope_ ? std::optional(scope_->debut()) : std::nullopt;
    loadedFin_ = options_.fin ? options_.fin : scope_ ? std::optional(scope_->fin()) : std::nullopt;
    ++loadsStarted_;
    loading_ = true;
    caption_->setText(QString::fromUtf8("Chargement…"));
    auto* spinner = new ProgressRing(options_.color, 28);
    showBody(spinner);
    // The dates are resolved once here and captured by value, like the loader, so a later change
    // of scope cannot alter the period of a load already started.
    const DateTime debut = resolvedDebut(), fin = resolvedFin();
    auto loader = options_.loader;
    load_->start(
        [this, loader, debut, fin]() -> std::function<void()> {
            // The first closure only fetches the rows; the one it returns makes all the widget
            // changes. The shared pointer lets that second closure be stored in a std::function
            // without copying the table.
            auto rows = std::make_shared<AnalytiquesRows>(loader(debut, fin));
            return [this, rows] {
                loading_ = false;
                // The count must be read before the next statement, which moves the rows out and
                // leaves nothing reliable to count.
                caption_->setText(entriesCaption(rows->size()));
                showBody(analyticsTable(options_.columns, std::move(*rows), options_.color, options_.onRowTap));
            };
        },
        [this](const QString& error) {
            loading_ = false;
            // A failed load replaces the loading text with "0 entrée", and the message takes the
            // place of the table.
            caption_->setText(entriesCaption(0));
            auto* text = new QLabel(QStringLiteral("Erreur : ") + error);
            text->setObjectName(QStringLiteral("detailTableError"));
            text->setWordWrap(true);
            text->setFont(TS::inter(12, 500));
            text->setStyleSheet(QStringLiteral("color: #F43F5E;"));
            showBody(text);
        });
}

// Swaps the single widget below the heading and passes ownership of the new one to the layout's
// parent. The old one leaves the layout at once but is deleted only when control returns to the
// event loop, so code still running inside it can finish. The body must not be null.
void AsyncDetailTable::showBody(QWidget* body) {
    if (body_) {
        bodyLayout_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = body;
    bodyLayout_->addWidget(body_);
}

StaticDetailTable::StaticDetailTable(const QString& title, const std::vector<TableCol>& columns, AnalytiquesRows rows,
                                     QColor color, QWidget* parent)
    : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    QLabel* caption = nullptr;
    // The rows are counted before the next line moves them into the table. The caption label
    // handed back is not kept, as this text never changes.
    v->addWidget(tblHeading(title, entriesCaption(rows.size()), &caption));
    v->addWidget(analyticsTable(columns, std::move(rows), color));
}

// --- page ------------------------------------------------------------------------------

AnalyticsDetailPage::AnalyticsDetailPage(Options options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), debut_(options_.debut), fin_(options_.fin) {
    setObjectName(QStringLiteral("analyticsDetailPage"));
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#analyticsDetailPage { background: %1; }").arg(colors::css(colors::page)));
    // Being a direct child of the page is what lets DateRangeScope::of find it from any table
    // placed inside.
    scope_ = new DateRangeScope(debut_, fin_, this);
    const QColor color = options_.color;

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("detailHeader"));
    bar->setStyleSheet(QStringLiteral("#detailHeader { background: white; border-bottom: 1px solid %1; }")
                           .arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("detailBack"));
    back->setFont(AppTheme::iconFont(20));
    back->setText(AppTheme::iconText("arrow_back"));
    back->setFixedSize(36, 36);
    back->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px; background: white; }")
                            .arg(colors::css(colors::slate)));
    connect(back, &QToolButton::clicked, this, &AnalyticsDetailPage::close);
    h->addWidget(back);
    if (options_.icon) {
        auto* badge = new QLabel(AppTheme::iconText(*options_.icon));
        badge->setFont(AppTheme::iconFont(20));
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                                 .arg(colors::css(color), colors::css(colors::alpha(color, 0.12))));
        h->addWidget(badge);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = styledLabel(options_.title, TS::h1());
    title->setObjectName(QStringLiteral("detailTitle"));
    auto* subtitle = styledLabel(options_.subtitle, TS::caption());
    subtitle->setObjectName(QStringLiteral("detailSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    h->addLayout(titles, 1);
    chip_ = new QToolButton;
    chip_->setObjectName(QStringLiteral("detailPeriodChip"));
    chip_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    chip_->setCursor(Qt::PointingHandCursor);
    chip_->setFont(TS::inter(12, 600));
    chip_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 10px; padding: 6px 12px; }")
                             .arg(colors::css(color), colors::css(colors::alpha(color, 0.10))));
    chip_->setText(QString::fromUtf8("\U0001F4C5 ") + periodStr());
    connect(chip_, &QToolButton::clicked, this, &AnalyticsDetailPage::pickPeriod);
    h->addWidget(chip_);
    if (options_.valueText) {
        pill_ = new QLabel(*options_.valueText);
        pill_->setObjectName(QStringLiteral("detailValuePill"));
        pill_->setFont(TS::inter(14, 700));
        pill_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 14px; padding: 6px 14px;")
                                 .arg(colors::css(color), colors::css(colors::alpha(color, 0.10))));
        h->addWidget(pill_);
    }
    v->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("detailBody"));
    body->setStyleSheet(QStringLiteral("#detailBody { background: %1; }").arg(colors::css(colors::page)));
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(0);
    // This stretch stays the last item of the column: it pushes the sections to the top, and
    // buildSections inserts in front of it.
    column_->addStretch(1);
    scroll->setWidget(body);
    v->addWidget(scroll, 1);
    buildSections();
}

QString AnalyticsDetailPage::periodStr() const {
    return tblShortDay(debut_) + QString::fromUtf8(" → ") + tblShortDay(fin_);
}

// Fills the column for the current debut_ and fin_. With a builder, every call discards the
// previous sections and creates new ones; without it, the fixed sections are placed once and later
// calls leave them alone.
void AnalyticsDetailPage::buildSections() {
    std::vector<QWidget*> sections;
    if (options_.sectionsBuilder) {
        for (QWidget* w : built_) {
            column_->removeWidget(w);
            w->deleteLater();
        }
        sections = options_.sectionsBuilder(debut_, fin_);
    } else if (built_.empty()) {
        sections = options_.sections;
    } else {
        return;  // fixed sections stay; their tables follow the scope
    }
    built_ = sections;
    // The last position belongs to the stretch, so count() - 1 is the place just before it. It is
    // recomputed for each widget: with only the stretch present the first section goes to 0, the
    // next to 1, which keeps their order.
    for (QWidget* w : sections) column_->insertWidget(column_->count() - 1, w);
}

// Lets the user choose a new period and applies it to the chip, the sections and the scope. A
// cancelled choice changes nothing.
void AnalyticsDetailPage::pickPeriod() {
    const QDate first(2020, 1, 1), last(2030, 1, 1);
    DateRangePicker::Options o{.firstDate = first, .lastDate = last};
    // A period outside the selectable days is brought within them.
    QDate a = std::clamp(tblDate(debut_), first, last), b = std::clamp(tblDate(fin_), first, last);
    // Keeps the initial range in order when the end lies before the start: from 10 March to 3
    // March, both become 10 March.
    if (b < a) b = a;
    o.initial = DateRange{a, b};
    o.accent = options_.color;
    // The page may be destroyed while the picker is open. The guarded pointer then turns null, and
    // the check after the pick returns before any member is touched.
    QPointer<AnalyticsDetailPage> self(this);
    const auto picked = DateRangePicker::pick(this, o);
    if (!self || !picked) return;
    const QDate s = picked->start, e = picked->end;
    debut_ = DateTime::local(s.year(), s.month(), s.day());
    // The end is set to the last second of its day, so picking a single day covers that day
    // instead of an empty interval.
    fin_ = DateTime::local(e.year(), e.month(), e.day(), 23, 59, 59);
    chip_->setText(QString::fromUtf8("\U0001F4C5 ") + periodStr());
    buildSections();
    // Has to follow the assignments above, as it passes on the new dates. Its signal is what makes
    // fixed sections reload, since buildSections leaves them in place.
    scope_->set(debut_, fin_);
}

// Looks for the nearest PageStack above the page and leaves through it. Inside a stack the page is
// popped only when it is on top and not the sole page; otherwise the request is ignored, and the
// widget is not closed either.
void AnalyticsDetailPage::close() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            if (stack->depth() > 1 && stack->top() == this) stack->pop();
            return;
        }
    // Reached only outside a stack. The qualified name matters: a plain close() would call this
    // same method again without end.
    QWidget::close();
}

void AnalyticsDetailPage::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        e->accept();
        return;
    }
    QFrame::keyPressEvent(e);
}

void AnalyticsDetailPage::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    // Key presses go to the focused widget, so taking the focus on each showing lets Escape close
    // the page without a click first.
    setFocus(Qt::OtherFocusReason);
}

// The search for a stack starts at the given widget itself, so passing the stack directly works
// too. With a null widget or no stack above it, the page opens as a window of its own.
AnalyticsDetailPage* AnalyticsDetailPage::open(QWidget* from, Options options) {
    auto* page = new AnalyticsDetailPage(std::move(options));
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->push(page);
            return page;
        }
    // A standalone page has no parent to delete it, so closing the window must. The returned
    // pointer is therefore invalid some time after the close.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1280, 800);
    page->show();
    return page;
}

}  // namespace tavrin::analytiques
