#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QColor>
#include <QDialog>
#include <QListView>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "features/catalogue/models/promotion.h"
#include "platform/date_time.h"

class QLabel;

namespace tavrin::catalogue {

// What one promotion card shows, worked out against one instant of the
// device clock.
struct PromotionCardLook {
    QString badge;      // "-13%", "-2500"
    QString badgeUnit;  // "CFA" under a fixed amount, else empty
    QString statusText;
    QColor statusColor;
    std::string statusIcon;
    QString remaining;
    double progress = 0;  // 0..1
    QString articles;     // "1 article", "3 articles"
    QString clients;      // "Tous les clients", "2 groupes"
    bool toutClient = true;
    QString debut, fin;   // dd/MM/yyyy
    QString auteur;       // "Par " + creator
};
PromotionCardLook promotionCardLook(const Promotion& p, const DateTime& now);
// Each part on its own, for the card and its tests.
QString promotionRemainingText(const Promotion& p, const DateTime& now);
double promotionTimeProgress(const Promotion& p, const DateTime& now);
QString promotionDayText(const DateTime& t);

// The painted cards of one tab: one row per promotion, with its footer of
// actions for users who may manage promotions.
class PromotionCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;
    void setPromotions(std::vector<Promotion> list);
    void relayout() {
        beginResetModel();
        endResetModel();
    }
    const Promotion& promotion(int row) const { return list_[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(list_.size()); }
    // The display role: every text of the card, joined by " | ".
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Promotion> list_;
};

// The list of one tab. The zones of a card's footer are its action buttons
// ("toggle", "edit", "delete"); each keeps a hover look while the pointer is on it.
class PromotionCardList : public QListView {
    Q_OBJECT
public:
    explicit PromotionCardList(QWidget* parent = nullptr);
    void setPromotions(std::vector<Promotion> list);
    void setManage(bool manage);
    bool manage() const { return manage_; }
    PromotionCardModel* cards() const { return model_; }
    int count() const { return model_->rowCount(); }
    QString cardText(int row) const;
    // The rectangle of a footer button of a card (empty without the footer).
    QRect zoneRect(int row, const QString& zone) const;
    QString zoneAt(const QPoint& viewportPos, int* row = nullptr) const;
    int hoveredRow() const { return hoveredRow_; }
    QString hoveredZone() const { return hoveredZone_; }
    // What a press of a footer button does, as a user's click would.
    void press(int row, const QString& zone);

signals:
    void toggleRequested(const catalogue::Promotion& p);
    void editRequested(const catalogue::Promotion& p);
    void deleteRequested(const catalogue::Promotion& p);

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // On the current card: Space switches it, Enter edits it, Delete deletes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    PromotionCardModel* model_;
    bool manage_ = false;
    int hoveredRow_ = -1;
    QString hoveredZone_;
};

// The red button of the delete confirmation: lighter while hovered, darker
// while pressed (pressed wins).
class PromotionDeleteButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PromotionDeleteButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QColor background() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

// Asks before a promotion goes: accepted only by its "Supprimer" button.
class PromotionDeleteConfirmDialog : public QDialog {
    Q_OBJECT
public:
    PromotionDeleteConfirmDialog(const QString& nom, QWidget* parent = nullptr);
};

// One figure of the statistics bar: icon, number over label, in a tint of its colour.
class PromotionMiniStat : public QWidget {
    Q_OBJECT
public:
    PromotionMiniStat(const char* objectName, const QString& label, QColor color, const char* icon,
                      QWidget* parent = nullptr);
    void setValue(int n);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    QLabel* value_;
};

// What a tab shows without a promotion, by the tab's key.
class PromotionEmptyState : public QWidget {
    Q_OBJECT
public:
    PromotionEmptyState(const QString& key, QWidget* parent = nullptr);
    QString title() const;
    QString line() const;

private:
    QLabel* title_;
    QLabel* line_;
};

}  // namespace tavrin::catalogue
