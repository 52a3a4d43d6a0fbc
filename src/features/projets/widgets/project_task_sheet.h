#pragma once

#include <QAbstractScrollArea>

#include <functional>

#include "features/projets/widgets/projet_outline.h"

namespace tavrin::projets {

// The left side of the planning view: one 32 px row of nine columns per
// visible task under a 40 px header, painted, so that a long outline stays
// one widget. 855 px of columns scroll sideways inside their panel; the
// vertical scroll value is the one the chart beside it uses.
class ProjectTaskSheet : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeader = 40;
    static constexpr int kRow = 32;
    static constexpr int kWidth = 855;

    explicit ProjectTaskSheet(QWidget* parent = nullptr);
    void setOutline(ProjetOutlineView outline);
    const ProjetOutlineView& outline() const { return outline_; }

    // The text of one cell (row from 0, column from 0), as drawn.
    QString cellText(int row, int column) const;
    // The row's background as drawn.
    QColor rowColour(int row) const;
    // Where a row's expand arrow sits, in viewport coordinates.
    QRect arrowRect(int row) const;
    int rowAt(int y) const;

    std::function<void(const Tache&)> onSelect;
    std::function<void(const Tache&)> onEdit;
    std::function<void(const Tache&)> onToggle;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateBars();

    ProjetOutlineView outline_;
};

}  // namespace tavrin::projets
