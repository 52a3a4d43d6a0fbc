#pragma once

#include <QFrame>

#include <functional>
#include <memory>

#include "features/stocks/models/article_selectionne.h"

class QLabel;

namespace tavrin::stocks {

class QuantiteStepper;

// One line of the movement validation list: the quantity control (bounded by
// the available stock for an exit, unbounded for an entry), the article, its
// current and new stock, the amount and a delete button. The record is the
// holder's: its quantity is changed in place.
class ArticleRowWidget : public QFrame {
    Q_OBJECT
public:
    ArticleRowWidget(std::shared_ptr<ArticleSelectionne> article, bool isEntree, bool mobile,
                     std::function<void()> onChanged, std::function<void(const QString&)> onError,
                     std::function<void()> onDelete, QWidget* parent = nullptr);

    void updateQuantity(double value, bool fromInput = false);
    double maxQty() const;
    QuantiteStepper* stepper() const { return stepper_; }

private:
    void refresh();
    std::shared_ptr<ArticleSelectionne> article_;
    bool isEntree_;
    std::function<void()> onChanged_;
    QuantiteStepper* stepper_;
    QLabel* nouveau_;
    QLabel* montant_;
};

// An amount in the amount format, a blank and the currency symbol.
QString stockMontantText(double v);

}  // namespace tavrin::stocks
