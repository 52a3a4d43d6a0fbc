#pragma once

#include <QFrame>
#include <QString>

#include <functional>

#include "features/tpe/models/tpe_transaction.h"

class QLabel;
class QToolButton;

namespace tavrin::tpe {

// How an entry shows a status: the exact final statuses, and waiting for
// any other text.
struct TpeStatutVue {
    QString label;
    QRgb couleur;
    const char* icone;
};
TpeStatutVue tpeStatutVue(const std::string& status);
// "dd/MM/yy • HH:mm" in local time.
QString tpeDateStr(const DateTime& d);
// The description, else the reason, else nothing.
QString tpeObjet(const TpeTransaction& t);

// One transaction of the list view; only the print button acts.
class TpeTransactionRow : public QFrame {
    Q_OBJECT
public:
    TpeTransactionRow(const TpeTransaction& t, std::function<void()> onPrint, QWidget* parent = nullptr);
    QToolButton* printButton() const { return print_; }  // null without a print action
    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void applyLook();
    QRgb couleur_;
    bool hovered_ = false;
    QToolButton* print_ = nullptr;
};

// One transaction of the grid view, as a small receipt card.
class TpeTransactionBill : public QFrame {
    Q_OBJECT
public:
    TpeTransactionBill(const TpeTransaction& t, std::function<void()> onPrint, QWidget* parent = nullptr);
    QToolButton* printButton() const { return print_; }
    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyLook();
    void fitAmount();
    QRgb couleur_;
    bool hovered_ = false;
    QToolButton* print_ = nullptr;
    QLabel* montant_ = nullptr;
};

}  // namespace tavrin::tpe
