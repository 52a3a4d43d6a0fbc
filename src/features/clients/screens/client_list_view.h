#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/widgets/client_card.h"

class QTimer;

namespace tavrin::clients {

class ClientScreen;

// The list and grid view; the narrow list keeps room under its last card.
class ClientView : public QListView {
public:
    using QListView::setViewportMargins;
};

// The clients shown, in the visible order, for the list and the grid.
class ClientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ClientListModel(QObject* parent) : QAbstractListModel(parent) {}
    void reset(std::vector<const Client*> rows);
    void refreshAll();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const Client* clientAt(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[row] : nullptr; }

private:
    std::vector<const Client*> rows_;
};

// Paints a client as a wide row, a narrow card row or a grid card, and turns
// taps and long presses on the view into the directory's actions.
class ClientItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kWideRowHeight = 56;
    static constexpr int kNarrowRowHeight = 76;  // a 68 card and an 8 gap
    static constexpr int kGridGap = 16;
    static constexpr int kGridMargin = 20;

    ClientItemDelegate(ClientScreen* screen, QListView* view);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the parts of an item lie, in view coordinates (tests press them).
    QRect itemRect(int row) const;
    QRectF cardRect(const QRect& itemRect) const;
    QRectF messageButtonRect(const QRect& itemRect) const;
    QRectF deleteButtonRect(const QRect& itemRect) const;
    QRectF checkboxRect(const QRect& itemRect) const;
    // The card a grid item paints, with the directory's actions wired.
    ClientCard cardFor(const Client& c, int position) const;
    // The card menu last opened (tests choose its entries).
    QMenu* lastMenu() const { return lastMenu_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The tooltip of the wide row's message and delete buttons under pos
    // (view coordinates); empty elsewhere.
    QString toolTipAt(const QModelIndex& index, const QPoint& pos) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintWideRow(QPainter& p, const QRect& r, const Client& c, bool hovered) const;
    void paintNarrowRow(QPainter& p, const QRect& r, const Client& c) const;
    void paintField(QPainter& p, const QRectF& r, const Client& c, const std::string& key) const;
    void paintAvatar(QPainter& p, const QRectF& r, const Client& c) const;
    void tapAt(const QModelIndex& index, const QPoint& pos);

    ClientScreen* screen_;
    QListView* view_;
    QTimer* pressTimer_;
    QPersistentModelIndex pressed_;
    bool longPressed_ = false;
    QPointer<QMenu> lastMenu_;
};

}  // namespace tavrin::clients
