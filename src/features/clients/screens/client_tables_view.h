#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/table_salle.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace tavrin::clients {

// A table's shape on an area of the given size: filled with the accent at
// 18 % and outlined with it at 50 %, 2 wide, on the same geometry.
struct TableShapePainter {
    FormeTable forme = FormeTable::carre;

    static QPainterPath path(FormeTable forme, QSizeF size);
    void paint(QPainter& p, QSizeF size) const;
    bool shouldRepaint(const TableShapePainter& previous) const { return previous.forme != forme; }
};

// "0 table", "1 table", "2 tables".
std::string tablesCountText(std::size_t n);
// The distinct rooms of the tables, tables without one left out, in
// character-code order.
std::vector<std::string> tableRoomNames(const std::vector<TableSalle>& tables);
// Every room while the text is empty, else those holding it, case ignored,
// in the given order.
std::vector<std::string> tableRoomSuggestions(const std::vector<std::string>& salles, const std::string& text);

// A small square button: the icon in its colour over a 10 % tint of it.
class TableActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 28;
    TableActionButton(const char* icon, QColor colour, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }
    // The same look on any painter, for the cards that are painted whole.
    static void paint(QPainter& p, const QRectF& r, const char* icon, QColor colour, bool hovered);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const char* icon_;
    QColor colour_;
};

// The painted cards of the tables, flowing left to right in rows.
class TablesCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 160;
    static constexpr int kCardHeight = 192;
    static constexpr int kBand = 100;
    static constexpr int kGap = 16;

    explicit TablesCanvas(QWidget* parent = nullptr);
    void setTables(std::vector<TableSalle> tables);
    const std::vector<TableSalle>& tables() const { return tables_; }

    QRect cardRect(std::size_t i) const;
    QRect editRect(std::size_t i) const;
    QRect deleteRect(std::size_t i) const;
    // The area the table's shape is drawn on, 70 by 70 in the band's middle.
    QRectF shapeRect(std::size_t i) const;

    std::function<void(const TableSalle&)> onEdit;
    std::function<void(const TableSalle&)> onDelete;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int columns() const;
    void fitHeight();

    std::vector<TableSalle> tables_;
    QRect hovered_;
};

// The tables view of the directory: its header with the count and "Ajouter",
// then the loading indicator, the empty state or the cards.
class ClientTablesView : public QWidget {
    Q_OBJECT
public:
    explicit ClientTablesView(QWidget* parent = nullptr);
    void setTables(const std::vector<TableSalle>& tables, bool loading);
    TablesCanvas* canvas() const { return canvas_; }

    std::function<void()> onAdd;
    std::function<void(const TableSalle&)> onEdit;
    std::function<void(const TableSalle&)> onDelete;

private:
    QLabel* count_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* loading_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TablesCanvas* canvas_ = nullptr;
};

// The form of a new table or of one to edit: name, room with suggestions
// from the known rooms, and shape. It stores nothing: its result is the
// table to store.
class TableFormDialog : public QDialog {
    Q_OBJECT
public:
    TableFormDialog(std::optional<TableSalle> table, std::vector<std::string> salles, QWidget* parent = nullptr);
    const std::optional<TableSalle>& result() const { return result_; }
    FormeTable forme() const { return forme_; }
    void chooseForme(FormeTable f);
    // Does nothing while the trimmed name is empty.
    void save();
    std::vector<std::string> shownSuggestions() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSuggestions();

    std::optional<TableSalle> table_;
    std::vector<std::string> salles_;
    FormeTable forme_ = FormeTable::carre;
    std::optional<TableSalle> result_;
    QLineEdit* nom_ = nullptr;
    QLineEdit* salle_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    std::vector<QWidget*> tiles_;
};

}  // namespace tavrin::clients
