#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QString>

#include <string>
#include <vector>

namespace tavrin::ventes {

// A run of text on a card line.
struct CardSegment {
    QString text;
    QColor color = QColor(0x1A, 0x1A, 0x1A);
    bool bold = false;
    int pixelSize = 13;
    bool strike = false;
    bool italic = false;
    bool badge = false;  // drawn on a light tint of its colour
    std::string icon{};  // Material icon name drawn before the text, in its colour
};

// One line of a card: runs from the left edge and runs ending at the right edge.
struct CardLine {
    std::vector<CardSegment> left;
    std::vector<CardSegment> right;
};

struct Card {
    std::vector<CardLine> lines;
    QColor border = QColor(0xE5, 0xE5, 0xE5);
    QColor bar = Qt::transparent;  // a narrow bar at the left edge
    bool chevron = false;
    qreal borderWidth = 1.2;
    // A thin bar under the lines, filled to that share (0..1); none when negative.
    double progress = -1;
    QColor progressColor = QColor(0x00, 0x66, 0x99);
};

// The model of painted cards: lists that can grow long show their records
// this way rather than one widget per record.
class CardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCards(std::vector<Card> cards);
    const Card& card(int row) const { return cards_[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(cards_.size()); }
    // The display role: every run of the card, lines joined by " | "; the
    // tooltip role the same runs, one card line a line.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Card> cards_;
};

class CardList : public QListView {
    Q_OBJECT
public:
    explicit CardList(QWidget* parent = nullptr);
    void setCards(std::vector<Card> cards);
    int count() const { return model_->rowCount(); }
    QString cardText(int row) const;
    const Card& card(int row) const { return model_->card(row); }
    // What a tap on a card does, as a user's click would.
    void activate(int row) { emit cardClicked(row); }

signals:
    void cardClicked(int row);

private:
    CardListModel* model_;
};

}  // namespace tavrin::ventes
