/*
 * Builds one line for a picked article around a record shared with the caller. The stepper writes
 * the quantity straight into that record, then its callback recomputes the line's value and passes
 * the new quantity on. Changes made outside reach the display through follow(). The remove button
 * only calls the caller back; taking the line away is left to that callback.
 */
#include "features/stocks/widgets/sel_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "features/stocks/widgets/quantite_stepper.h"
#include "features/stocks/widgets/stock_palette.h"

namespace tavrin::stocks {

namespace {
QString selItemMoney(double v) { return fmtNum(v) + " " + QString::fromStdString(AppConstants::currencySymbol); }
}  // namespace

SelItem::SelItem(std::shared_ptr<ArticleSelectionne> entry, double maximum, Callbacks callbacks, QWidget* parent)
    : QFrame(parent), entry_(std::move(entry)) {
    setObjectName("selItem");
    setStyleSheet(QString("#selItem { background: %1; border-radius: 8px; }").arg(stock_palette::css(stock_palette::tintedBackground)));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(entry_->nom));
    nom->setObjectName("selItemNom");
    nom->setStyleSheet("font-weight: 600;");
    nom->setMinimumWidth(40);
    auto* remove = new QToolButton;
    remove->setObjectName("selItemRemove");
    remove->setText("✕");
    remove->setAutoRaise(true);
    top->addWidget(nom, 1);
    top->addWidget(remove);
    v->addLayout(top);
    auto* dispo = new QLabel("Stock dispo: " + wholeText(entry_->stockDisponible) + " · " + selItemMoney(entry_->prixAchat));
    dispo->setObjectName("selItemDispo");
    dispo->setStyleSheet(QString("color: %1; font-size: 11px;").arg(stock_palette::css(stock_palette::greyText)));
    v->addWidget(dispo);
    auto* bottom = new QHBoxLayout;
    // The stepper keeps the address of the quantity inside the record, and entry_ holds the shared
    // pointer so that this address stays valid. The stepper's constructor does not call onChanged,
    // so refreshValue() cannot run before value_ is created below.
    stepper_ = new QuantiteStepper({.quantite = &entry_->quantite,
                                    .maximum = maximum,
                                    .minimumMessage = QString::fromUtf8("La quantité doit être supérieure à 0"),
                                    .onChanged =
                                        [this, cb = callbacks.onChanged](double q) {
                                            refreshValue();
                                            if (cb) cb(q);
                                        },
                                    .onError = callbacks.onError});
    value_ = new QLabel;
    value_->setObjectName("selItemValue");
    value_->setStyleSheet(QString("color: %1; font-weight: 600;").arg(stock_palette::css(stock_palette::accent)));
    bottom->addWidget(stepper_);
    bottom->addStretch(1);
    bottom->addWidget(value_);
    v->addLayout(bottom);
    connect(remove, &QToolButton::clicked, this, [cb = callbacks.onRemove] {
        if (cb) cb();
    });
    refreshValue();
}

// A field being typed in keeps its text, while the line's value is recomputed from the record in
// any case.
void SelItem::follow() {
    stepper_->follow();
    refreshValue();
}

// Reads the record rather than the stepper's text: a quantity of 2,5 at a cost of 400 gives 1000,
// followed by the currency symbol.
void SelItem::refreshValue() { value_->setText(selItemMoney(entry_->quantite * entry_->prixAchat)); }

}  // namespace tavrin::stocks
