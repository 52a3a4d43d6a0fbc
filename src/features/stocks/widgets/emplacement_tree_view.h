#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QMimeData>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/stock_emplacement.h"

namespace tavrin::stocks {

// What a dragged stock row carries: enough to find the row again at the drop.
struct StockDragData {
    static constexpr const char* kMimeType = "application/x-tavrin-stock-emplacement";
    std::string articleId;
    std::optional<std::string> varianteId;
    std::string sourceEmplacementId;
    double quantite = 0;

    QMimeData* toMime() const;
    static std::optional<StockDragData> fromMime(const QMimeData* mime);
};

// One drawn line of the location tree: a location, a stock row under a
// shown leaf, or the "Ajouter un article" button of a shown leaf.
struct EmplacementTreeLine {
    enum class Kind { emplacement, row, addButton };
    Kind kind = Kind::emplacement;
    int depth = 0;
    Emplacement emplacement;  // the line's location (the row's or button's own for the other kinds)
    bool open = false;
    bool shownLeaf = false;
    // The branch's stock by unit ("12,5 kg · 70 pcs"), empty when none:
    // kilograms and pieces are never added together.
    QString total;
    StockEmplacement row;
    QString label;
    bool alert = false;
    bool hasDestinations = false;
};

class EmplacementTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setLines(std::vector<EmplacementTreeLine> lines);
    const std::vector<EmplacementTreeLine>& lines() const { return lines_; }
    const EmplacementTreeLine& at(int row) const { return lines_[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The line of a location, -1 when it is not drawn.
    int rowOf(const std::string& emplacementId) const;

    // Drag feedback, painted by the delegate.
    std::string dragHoverId;
    bool dragHoverAccepts = false;
    std::string draggedRowId;

private:
    std::vector<EmplacementTreeLine> lines_;
};

// The painted location tree: a tap on a location line toggles it, a row's
// two icons ask for a transfer or a removal, rows drag onto location lines.
class EmplacementTreeView : public QListView {
    Q_OBJECT
public:
    enum class Hit { none, line, transfer, remove, addButton, quickCreate, addChild, edit, remove_emplacement };
    explicit EmplacementTreeView(EmplacementTreeModel* model, QWidget* parent = nullptr);
    EmplacementTreeModel* treeModel() const { return model_; }
    // Where a control of a line lies, in viewport coordinates.
    QRect hitRect(int row, Hit hit) const;
    Hit hitAt(const QPoint& pos, int* row) const;
    // The tooltip of a control ("" for none).
    static QString tooltipOf(Hit hit);

    // The drag and drop steps, also reached directly by tests.
    std::function<void(int row, Hit hit)> onTap;
    std::function<bool(const std::string& emplacementId, const StockDragData&)> onDragOver;
    std::function<void()> onDragLeave;
    std::function<void(const std::string& emplacementId, const StockDragData&)> onDrop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void startRowDrag(int row, const QPoint& grab);
    EmplacementTreeModel* model_;
    QPoint pressPos_;
    int pressRow_ = -1;
    bool dragging_ = false;
};

// "x 12" for a whole quantity, "x 2.5" otherwise (one decimal).
QString quantiteTag(double quantite);

}  // namespace tavrin::stocks
