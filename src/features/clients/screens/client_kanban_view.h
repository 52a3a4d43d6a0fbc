#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"

class QMimeData;
class QTimer;

namespace tavrin::clients {

class ClientScreen;

inline constexpr const char* kKanbanMime = "application/x-tavrin-client-id";

// One column of the board: the clients without group first, then one per group.
struct KanbanColumn {
    std::string id;  // kSansGroupe or the group's id
    std::string nom;
    std::string icon;
    QColor colour;
    std::optional<std::string> groupeId;  // where a drop on it puts the client
    std::vector<const Client*> clients;
};

// The columns from the whole client list, in its order: a client whose group
// is not loaded lands in none; a search text keeps the clients whose name or
// code holds it, case ignored.
std::vector<KanbanColumn> kanbanColumns(const std::vector<Client>& clients, const std::vector<Groupe>& groupes,
                                        const std::string& searchQuery);

// The board, painted: columns side by side scrolled sideways, each with its
// own vertical offset; cards dragged onto another column change the client's group.
class ClientKanbanView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMargin = 20;
    static constexpr int kColumnWidth = 320;
    static constexpr int kColumnGap = 16;
    static constexpr int kHeaderHeight = 56;
    static constexpr int kCardGap = 12;

    explicit ClientKanbanView(ClientScreen* screen, QWidget* parent = nullptr);
    void setColumns(std::vector<KanbanColumn> columns);
    const std::vector<KanbanColumn>& columns() const { return columns_; }

    // Geometry in viewport coordinates (tests press and drop there).
    QRect columnRect(int column) const;
    QRect headerRect(int column) const;
    QRect cardRect(int column, int row) const;
    QRect menuButtonRect(int column, int row) const;
    int cardHeight() const;
    // The column under a viewport point, or -1.
    int columnAt(const QPoint& pos) const;
    // The column a dragged card hovers as an acceptable drop, or -1.
    int hoverColumn() const { return hover_; }
    // Whether the column would take the client.
    bool accepts(int column, const Client& c) const;
    // Whether a card may be dragged now (the edit right, outside selection mode).
    bool canDrag() const;
    QMenu* lastMenu() const { return lastMenu_; }
    // The image a drag of the card shows.
    QPixmap dragPixmap(const Client& c, const QColor& colour) const;

    // A right click on a group column's header, for the group dialog.
    std::function<void(const Groupe&)> onGroupeHeader;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void paintColumn(QPainter& p, int i) const;
    void paintCard(QPainter& p, const QRectF& r, const Client& c, const QColor& colour) const;
    const Client* draggedClient(const QMimeData* mime) const;
    std::pair<int, int> cardAt(const QPoint& pos) const;
    void openMenu(const Client& c, const QPoint& at);
    void updateScrollRange();
    int columnContentHeight(int column) const;
    void startDrag();

    ClientScreen* screen_;
    std::vector<KanbanColumn> columns_;
    std::vector<int> offsets_;  // vertical offset of each column's cards
    int hover_ = -1;
    std::string draggingId_;
    QTimer* pressTimer_;
    std::optional<Client> pressed_;
    QColor pressedColour_;
    QPoint pressPos_;
    QPoint grabOffset_;
    bool longPressed_ = false;
    QPointer<QMenu> lastMenu_;
};

}  // namespace tavrin::clients
