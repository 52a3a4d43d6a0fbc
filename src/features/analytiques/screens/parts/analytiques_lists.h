#pragma once
// The analytics pages' rankings, funnel, gauges, alert rows and cards,
// banner, cash variance list, supplier tile and article page.

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

namespace tavrin::analytiques {

// A bar filled from the left over a fraction of its width, with a
// horizontal gradient and an optional track under it.
class FillBar : public QWidget {
    Q_OBJECT
public:
    FillBar(double fraction, int height, QColor from, QColor to, std::optional<QColor> track = std::nullopt,
            QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double fraction_;
    QColor from_, to_;
    std::optional<QColor> track_;
};

struct FunnelStage {
    QString label;
    std::int64_t count = 0;
    QColor color;
};
struct Gauge {
    QString label;
    double percentage = 0;
    QColor color;
};

// A ranking painted by one widget: per row the rank badge (tinted for the
// first three), the label over its subtitle, and the value on the right.
// Rows with a tap action react to the pointer and to clicks.
class RankList : public QWidget {
    Q_OBJECT
public:
    RankList(std::vector<RankItem> items, QColor color, std::function<void(std::size_t row)> onTap,
             std::vector<bool> tappable, QWidget* parent = nullptr);
    std::size_t rowCount() const { return items_.size(); }
    const RankItem& item(std::size_t row) const { return items_[row]; }
    bool tinted(std::size_t row) const { return row < 3; }
    bool tappable(std::size_t row) const { return row < tappable_.size() && tappable_[row]; }
    // Where a row sits in the widget.
    QRect rowRect(std::size_t row) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kBadge = 26;
    static constexpr int kGap = 10;
    static constexpr int kValueMax = 100;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    struct RowLines {
        int label = 0, subtitle = 0, row = 0;
    };
    void measureRows();
    int rowHeight(std::size_t row) const;
    int rowAt(QPoint p) const;
    std::vector<RowLines> lines_;
    std::vector<RankItem> items_;
    QColor color_;
    std::function<void(std::size_t)> onTap_;
    std::vector<bool> tappable_;
    QFont badgeFont_, labelFont_, subtitleFont_, valueFont_;
    QColor labelColor_, subtitleColor_;
};

// Rows shown: the first maxItems when a full-list title is set and there
// are more, else all. Only rows with an id react to taps. The list is a
// RankList in a card.
QWidget* rankList(const std::vector<RankItem>& items, QColor color, std::optional<QString> fullListTitle, int maxItems,
                  std::function<void(const QString& label, const std::optional<std::string>& id)> onItemTap = {});
QWidget* funnelWidget(const std::vector<FunnelStage>& stages, TapAction onTap = {});
QWidget* conversionGauges(const std::vector<Gauge>& gauges, TapAction onTap = {});
QWidget* alertRow(const std::string& icon, const QString& label, const QString& value, QColor color);
QWidget* stockAlertCard(std::int64_t outOfStockCount, std::int64_t lowStockCount, double stockValue,
                        ValueFormatter formatter, TapAction onTap = {});
QWidget* alertBanner(const QString& message, QColor color);
QWidget* ecartCaisseList(const KpiMap<std::string, double>& variancesByAgent, TapAction onTap = {});
QWidget* caisseAnalysisCard(double averageVariance, std::int64_t sessionCount, const QString& averageOpeningTime,
                            const QString& averageClosingTime, ValueFormatter formatter, TapAction onTap = {});

// The cashiers a variance list shows: largest magnitude first, at most 8.
std::vector<std::pair<std::string, double>> ecartRowsKept(const KpiMap<std::string, double>& variances);
// "+2.0%", "-7.5%", "+0.0%".
QString ecartText(double percentage);
// "Dernier appro: 12/03/2026 · 4 appros", or "Jamais" for the date.
QString fournisseurSupplyLine(const std::optional<DateTime>& lastSupply, std::int64_t supplyCount);
// (sale − purchase) / purchase × 100 when the purchase price is above 0, else 0.
double articleMarginRate(double prixAchat, double prixVente);

class FournisseurListTile : public QFrame {
    Q_OBJECT
public:
    struct Fields {
        QString name;
        std::optional<DateTime> lastSupply;
        double amount = 0;
        std::int64_t supplyCount = 0;
        bool active = false;
        bool showStatus = false;
        QColor color;
        TapAction onTap;
    };
    explicit FournisseurListTile(Fields f, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TapAction onTap_;
};

QWidget* detailRow(const QString& label, const QString& value);

// The article's figures as a full page over the screen; its back arrow closes it.
class ArticleDetailPage : public QWidget {
    Q_OBJECT
public:
    ArticleDetailPage(const ArticleStockItem& article, QColor color, QWidget* parent = nullptr);
    // The value of a line by its label; empty when there is none.
    QString valueOf(const QString& label) const;
};

}  // namespace tavrin::analytiques
