#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/refresh_follower.h"
#include "platform/subscription.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin::users {

// The pieces the users, groups and audit screens share: the header band
// with its counters, the card list of the left pane, the centred prompts
// and empty states, the titled section cards of the detail pane, and the
// silent reload on the repository's refresh counter.

// The primary-coloured band across the top of an administration screen:
// a leading widget slot, an icon and a title, counters (value over label)
// and the actions at its right.
class AdminHeader : public QWidget {
    Q_OBJECT
public:
    AdminHeader(const char* icon, const QString& title, QWidget* parent = nullptr);
    // A counter: its icon, the value label (named objectName, returned) and its caption.
    QLabel* addStat(const char* objectName, const char* icon, const QString& caption);
    void addStretch();
    void addWidget(QWidget* w);
    void insertLeading(QWidget* w);
    // An outlined white button of the band.
    QPushButton* addButton(const char* objectName, const char* icon, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Buttons show their icon alone (their text as a tip) when the band is
    // too narrow for the title and every caption: the title keeps its text.
    void fitButtons();

    QHBoxLayout* row_;
    struct BandButton {
        QPushButton* button;
        QString text;
        int textWidth;  // what the text adds to the icon alone
    };
    QList<BandButton> buttons_;
    bool compact_ = false;
};

// A centred icon over one or two lines of grey text: the empty states and
// the "select an item" prompts. The text label carries the objectName.
class StatePanel : public QWidget {
    Q_OBJECT
public:
    StatePanel(const char* objectName, QWidget* parent = nullptr);
    void setContent(const char* icon, const QString& title, const QString& subtitle = {});
    QString text() const;

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* text_;  // both lines, hidden; what tests and screen readers read
};

// A white rounded card, painted; its content laid out inside.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(QWidget* parent = nullptr, int padding = 16);
    QVBoxLayout* body() const { return body_; }
    void setAccent(QColor tint, QColor border) { tint_ = tint, border_ = border, update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* body_;
    QColor tint_;
    QColor border_;
};

// A titled section card of a detail pane: an icon in a tinted square and
// the title, a divider, then its rows.
class SectionCard : public CardFrame {
    Q_OBJECT
public:
    SectionCard(const char* icon, const QString& title, QColor color, QWidget* parent = nullptr);
    // A row: icon, the label in small grey text and the value below it.
    QLabel* addRow(const char* icon, const QString& label, const QString& value);
};

// The style of an icon label: the icon font at that size, in that colour.
QString iconStyle(QColor color, int pixelSize);
// The look of a drop-down of these screens: a light frame, drawn in the
// accent colour while it filters, and the theme's arrow.
QString comboStyle(bool active);
// An icon of the icon font as a label.
QLabel* iconLabel(const char* icon, QColor color, int pixelSize);
// A label with a pixel-sized font of the theme.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal, QColor color = {});
// A child layout's widgets and sub-layouts removed and deleted.
void clearLayout(QLayout* layout);

// One row of a card list: its id, whether it is a band (a group heading,
// not selectable), and what its painter needs.
struct AdminRow {
    QString id;
    bool band = false;
    std::vector<QString> texts;
    std::vector<QColor> colors;
    std::vector<bool> flags;
};

class AdminListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<AdminRow> rows);
    const AdminRow& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int indexOf(const QString& id) const;

private:
    std::vector<AdminRow> rows_;
};

// The card list of a left pane: a list view over an AdminListModel whose
// rows the screen paints. The view paints the card, its hover and the
// selected row's tint and left bar; the painter paints the content.
class AdminListView : public QListView {
    Q_OBJECT
public:
    struct Look {
        int rowHeight = 72;
        int bandHeight = 34;
        // Paints the content of a row inside rect.
        std::function<void(QPainter&, const QRect&, const AdminRow&, bool selected)> paint;
        // A named zone of a row under a point ("" for none), e.g. a chip.
        std::function<QString(const QRect& rowRect, const AdminRow&, const QPoint&)> hit{};
        std::function<QString(const AdminRow&)> tooltip{};
    };
    AdminListView(Look look, QWidget* parent = nullptr);

    AdminListModel* rows() const { return model_; }
    // Replaces the rows, keeping the scroll position.
    void setRows(std::vector<AdminRow> rows);
    void setSelectedId(const QString& id);
    QString selectedId() const { return selectedId_; }
    // The visible rectangle of a row, for tests that click a part of it.
    QRect rowRect(const QString& id) const;
    const Look& look() const { return look_; }

signals:
    void rowClicked(const QString& id);
    void zoneClicked(const QString& id, const QString& zone);
    void rowDoubleClicked(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Enter or Space on the current row chooses it, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    Look look_;
    AdminListModel* model_;
    QString selectedId_;
};

// Plural helpers of the French counters.
inline QString plural(int n, const QString& word, const QString& suffix = "s") { return word + (n >= 2 ? suffix : ""); }

}  // namespace tavrin::users
