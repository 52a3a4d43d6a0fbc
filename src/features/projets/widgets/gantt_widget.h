#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <optional>
#include <vector>

#include "features/projets/models/projet_statut.h"
#include "features/projets/models/tache.h"

namespace tavrin::projets {

// The right side of the planning view: one 32 px row per visible task on a
// scale of 28 px days under a 40 px header of month and day bands, painted
// for the rows and days in view only. It scrolls sideways on its own and
// shares its vertical value with the task sheet.
class GanttWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kDay = 28;
    static constexpr int kRow = 32;
    static constexpr int kHeader = 40;

    // The range of the chart. Days are counted on the local calendar, so a
    // change to or from summer time neither repeats nor drops a column.
    struct Range {
        DateTime start;
        DateTime end;
        int nbDays = 0;
    };
    struct MonthSpan {
        DateTime month;
        int left = 0;
        int width = 0;
        QString label;
    };

    static Range computeRange(const std::vector<Tache>& tasks, const std::optional<DateTime>& projetDebut,
                              const std::optional<DateTime>& projetFin, const DateTime& now);
    // Whole local days from a to b, truncated toward zero.
    static int localDays(const DateTime& a, const DateTime& b);
    static int xOf(const Range& r, const DateTime& d);
    static std::vector<MonthSpan> buildMonths(const Range& r);
    // The local day shown by column i.
    static QDate dayOfColumn(const Range& r, int i);
    // A task's bar (left edge and width in chart pixels), when it has both dates.
    static std::optional<std::pair<int, int>> barOf(const Range& r, const Tache& t);
    static QColor statutColour(const std::vector<ProjetStatut>& statuts, const std::string& statutId);
    static QString tooltipOf(const Tache& t);

    explicit GanttWidget(QWidget* parent = nullptr);
    void setData(std::vector<Tache> tasks, std::vector<ProjetStatut> statuts, std::optional<DateTime> projetDebut,
                 std::optional<DateTime> projetFin, std::string selected);
    const Range& range() const { return range_; }
    int rowAt(int y) const;
    // Paints what the viewport shows into an image of that size (the benchmark's path).
    void renderViewport(QPainter& p, const QRect& area);

    std::function<void(const Tache&)> onSelect;
    std::function<void(const Tache&)> onEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateBars();
    const Tache* barUnder(const QPoint& at) const;

    std::vector<Tache> tasks_;
    std::vector<ProjetStatut> statuts_;
    std::optional<DateTime> projetDebut_;
    std::optional<DateTime> projetFin_;
    std::string selected_;
    Range range_;
    std::vector<MonthSpan> months_;
};

}  // namespace tavrin::projets
