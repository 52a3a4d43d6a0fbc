#pragma once
// The blocks the analytics pages are made of (page body, section heading,
// KPI grid and tiles, chart and general cards) and the controls of the
// screen's frame (header, period and export menus, filter panel, tab strip,
// loading view). Every one shows what it is given and reports choices
// through the callbacks it is given.

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/progress_ring.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

class QLabel;
class QMenu;
class QTabBar;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace tavrin::analytiques {

// A block of a page that is made the first time it is scrolled into view:
// until then an empty placeholder of the block's height, so that the page's
// extent is the same before and after. The height given must be the one the
// block takes.
class DeferredBlock : public QWidget {
    Q_OBJECT
public:
    DeferredBlock(int height, std::function<QWidget*()> make, QWidget* parent = nullptr);
    bool built() const { return block_ != nullptr; }
    QWidget* block() const { return block_; }  // null until built
    void build();

private:
    std::function<QWidget*()> make_;
    QWidget* block_ = nullptr;
};

// One tab page: a vertically scrolling column with margins of 20, each block
// stretched to the full width. Deferred blocks inside it are made when the
// view first shows any part of them.
class TabScaffold : public QScrollArea {
    Q_OBJECT
public:
    explicit TabScaffold(const std::vector<QWidget*>& children = {}, QWidget* parent = nullptr);
    void add(QWidget* child);
    QWidget* body() const { return body_; }
    // The deferred blocks not made yet, in page order.
    std::vector<DeferredBlock*> pendingBlocks() const;
    // Makes the pending blocks the view shows now.
    void buildShownBlocks();
    // Makes every pending block, for a reader of the whole page.
    void buildAllBlocks();

protected:
    void showEvent(QShowEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

private:
    QWidget* body_;
    QVBoxLayout* column_;
    std::vector<QPointer<DeferredBlock>> pending_;
};

QWidget* sectionTitle(const QString& title, const QString& subtitle);
// A titled block of a page: the section title over the block, kept at the top.
QWidget* titledSection(const QString& title, const QString& subtitle, QWidget* block);
// Two blocks side by side, top-aligned, sharing the width by the given parts.
QWidget* sideBySide(QWidget* left, int leftPart, QWidget* right, int rightPart);

// A white rounded card that reacts to the pointer when it has a tap action:
// hand cursor, a light fill, a coloured border and a badge, blended in over
// 150 ms.
class HoverCard : public QFrame {
    Q_OBJECT
public:
    enum class Badge { none, expand, chevron, arrow };
    HoverCard(std::function<void()> onTap, Badge badge, QColor accent, QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }
    bool tappable() const { return bool(onTap_); }
    double hoverBlend() const { return blend_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // A chart view takes the clicks made on it: with a tap action, a click
    // on any chart inside the card opens it as a click on the card does.
    void tapThroughCharts(QWidget* content);

    std::function<void()> onTap_;
    Badge badge_;
    QColor accent_;
    bool hovered_ = false;
    double blend_ = 0;
    QVariantAnimation* anim_;

private:
    void animateTo(double target);
};

// A chart in a card of fixed height; the expand badge only with a tap action.
class ChartCard : public HoverCard {
    Q_OBJECT
public:
    ChartCard(QWidget* child, int height, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

private:
    QWidget* child_;
};

// Any content in a card that takes the content's height.
class CardContainer : public HoverCard {
    Q_OBJECT
public:
    explicit CardContainer(QWidget* child, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    static constexpr int kMargin = 16;  // around the content, but on the badge's side when it has one

private:
    QWidget* child_;
};

class KpiCard : public HoverCard {
    Q_OBJECT
public:
    // The trend badge a tile draws: green when positive, else red.
    struct TrendBadge {
        QString text;
        QColor color;
    };
    KpiCard(KpiData data, std::function<void()> onTap, QWidget* parent = nullptr);
    const KpiData& data() const { return data_; }
    const TrendBadge* badge() const { return badge_ ? &*badge_ : nullptr; }  // null without a trend
    // The arrow invites a tap: a tile without one (a detail page's header) has none.
    bool showsArrow() const { return tappable(); }
    // The marker bar under the label and its fixed fill.
    QRectF trackRect() const;
    QRectF fillRect() const;
    static constexpr double kBarFill = 0.65;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int labelHeight(int width) const;

    KpiData data_;
    std::optional<TrendBadge> badge_;
    mutable int cachedWidth_ = -1;
    mutable int cachedLabelH_ = 0;
};

// Tiles in 4 columns above 900, 3 above 600, else 2; 12 between tiles and rows.
class KpiGrid : public QWidget {
    Q_OBJECT
public:
    KpiGrid(std::vector<KpiData> kpis, std::function<void(const KpiData&)> onTap, QWidget* parent = nullptr);
    static int columnsFor(double width);
    static double tileWidthFor(double width);
    std::vector<KpiCard*> cards() const { return cards_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int place(int width, bool apply) const;
    std::vector<KpiCard*> cards_;
};

// --- frame controls -------------------------------------------------------------------

// The header: back arrow, title, period menu, filter toggle, export menu and refresh.
class AnalyticsHeader : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onBack;
        std::function<void(PeriodType)> onPeriodChanged;
        std::function<void()> onRefresh;
        std::function<void(const QString&)> onExport;
        std::function<void()> onToggleFilters;
    };
    AnalyticsHeader(Callbacks callbacks, QWidget* parent = nullptr);
    void setState(const QString& periodLabel, PeriodType period, bool isLoading, int activeFilters);

    QToolButton* periodButton() const { return period_; }
    QToolButton* filterButton() const { return filter_; }
    QLabel* filterBadge() const { return badge_; }
    QToolButton* exportButton() const { return export_; }
    QToolButton* refreshButton() const { return refresh_; }
    QWidget* refreshSpinner() const { return spinner_; }
    // The period menu as it would open now (entries in order, current bold).
    QMenu* buildPeriodMenu();
    QMenu* buildExportMenu();

private:
    Callbacks cb_;
    PeriodType period_type_ = PeriodType::mois;
    QToolButton* period_;
    QToolButton* filter_;
    QLabel* badge_;
    QToolButton* export_;
    QToolButton* refresh_;
    QWidget* spinner_;
};

// One filter chooser: a pill showing the value (cut to 11 characters and
// "…" past 12) or the label.
class FilterDropdown : public QToolButton {
    Q_OBJECT
public:
    FilterDropdown(QString label, std::string icon, std::optional<std::string> value, std::vector<std::string> options,
                   std::function<void(std::optional<std::string>)> onChanged, QWidget* parent = nullptr);
    static QString shownText(const QString& label, const std::optional<std::string>& value);
    QMenu* buildMenu();

private:
    QString label_;
    std::optional<std::string> value_;
    std::vector<std::string> options_;
    std::function<void(std::optional<std::string>)> onChanged_;
};

class FilterPanel : public QFrame {
    Q_OBJECT
public:
    FilterPanel(const FilterState& filters, const FilterChoices& choices, std::function<void(FilterState)> onChanged,
                std::function<void()> onReset, QWidget* parent = nullptr);
    std::vector<FilterDropdown*> dropdowns() const { return dropdowns_; }
    QToolButton* resetButton() const { return reset_; }  // null without a filter set

private:
    std::vector<FilterDropdown*> dropdowns_;
    QToolButton* reset_ = nullptr;
};

struct AnalyticsTab {
    QString label;
    std::string icon;
    QColor color;
};
const std::vector<AnalyticsTab>& analyticsTabs();

// The twelve tabs, scrollable sideways; the selected tab's icon in its colour.
class TabStrip : public QFrame {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    QTabBar* bar() const { return bar_; }
    void refreshIcons();

private:
    QTabBar* bar_;
};

// A spinner over "Chargement des données…".
QWidget* loadingOverlay();

}  // namespace tavrin::analytiques
