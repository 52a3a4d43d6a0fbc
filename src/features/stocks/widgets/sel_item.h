#pragma once

#include <QFrame>

#include <functional>
#include <memory>

#include "features/stocks/models/article_selectionne.h"

class QLabel;

namespace tavrin::stocks {

class QuantiteStepper;

// One picked article in the stock screen's selection panel: its name with a
// remove button, its available stock and unit cost, a quantity stepper
// bounded by the maximum, and the line's value. The quantity is written into
// the shared record itself.
class SelItem : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double)> onChanged;
        std::function<void()> onRemove;
        std::function<void(const QString&)> onError;
    };
    SelItem(std::shared_ptr<ArticleSelectionne> entry, double maximum, Callbacks callbacks, QWidget* parent = nullptr);

    // Follows a quantity changed elsewhere (a further tap on the article).
    void follow();
    const std::shared_ptr<ArticleSelectionne>& entry() const { return entry_; }
    QuantiteStepper* stepper() const { return stepper_; }

private:
    void refreshValue();
    std::shared_ptr<ArticleSelectionne> entry_;
    QuantiteStepper* stepper_;
    QLabel* value_;
};

}  // namespace tavrin::stocks
