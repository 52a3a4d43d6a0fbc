/*
 * Edits a double owned by the caller, through two buttons and a text field. Both routes end in
 * set(), which writes the caller's value, records it in last_, refreshes the buttons and then
 * calls onChanged. Typing commits each acceptable keystroke at once, so avantSaisie_ remembers the
 * quantity from before the edit and editingFinished can undo the partial ones. The pointer in
 * Options must be non-null and outlive the widget, since the constructor and the later steps
 * dereference it.
 */
#include "features/stocks/widgets/quantite_stepper.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <cmath>

#include "features/stocks/widgets/stock_palette.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

// Infinity gets its own sign because it is the default maximum and has no decimals to format.
QString wholeText(double v) {
    if (std::isinf(v)) return QStringLiteral("∞");
    // The decimals the quantity has (2,5 kg), as every quantity field shows it.
    return QString::fromStdString(formatInput(v, NumberField::quantity().decimals));
}

QuantiteStepper::QuantiteStepper(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), last_(*o_.quantite) {
    setObjectName("quantiteStepper");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    minus_ = new QToolButton;
    minus_->setObjectName("minusBtn");
    minus_->setText("−");
    plus_ = new QToolButton;
    plus_->setObjectName("plusBtn");
    plus_->setText("+");
    field_ = new NumberField(NumberField::quantity());
    field_->setText(wholeText(*o_.quantite));
    field_->setMessageShownElsewhere();
    field_->setObjectName("quantiteField");
    field_->setFixedSize(52, 28);
    field_->setAlignment(Qt::AlignCenter);
    for (QToolButton* b : {minus_, plus_}) {
        b->setFixedSize(28, 28);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString("QToolButton { color: %1; font-weight: 700; border: none; }"
                                 " QToolButton:disabled { color: %2; }")
                             .arg(stock_palette::css(stock_palette::accent), stock_palette::css(stock_palette::lightGrey)));
    }
    h->addWidget(minus_);
    h->addWidget(field_);
    h->addWidget(plus_);
    connect(minus_, &QToolButton::clicked, this, [this] { set(*o_.quantite - 1); });
    connect(plus_, &QToolButton::clicked, this, [this] { set(*o_.quantite + 1); });
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Only the first key of an edit stores the starting quantity. With 5 in the field, a
        // maximum of 10 and "12" typed over it, "1" is written as 1, "12" is skipped as too large,
        // and the end of the edit puts 5 back.
        if (!avantSaisie_) avantSaisie_ = last_;
        const auto v = readTypedNumber(t.toStdString(), field_->rule()).value;
        if (v && *v > 0 && *v <= o_.maximum) set(*v, true);
    });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        // A text refused at the end of the edit brings back the quantity from
        // before it: never the "1" its first key read ("132.000", "1 250 000").
        const auto rendre = [this] {
            if (avantSaisie_ && *avantSaisie_ != last_) set(*avantSaisie_);
            field_->setText(wholeText(last_));
        };
        const QString refus = field_->error();
        if (!refus.isEmpty()) {
            // What the field cannot read is said, and the last quantity comes back.
            rendre();
            // Cleared before clearFocus(), as losing the focus can emit editingFinished again and
            // that pass must not find an edit left to undo.
            avantSaisie_.reset();
            if (o_.onError) o_.onError(refus);
            field_->clearFocus();
            return;
        }
        const double v = field_->value().value_or(last_);
        if (!(v > 0 && v <= o_.maximum)) {
            rendre();
            if (o_.messageOnSubmit && o_.onError)
                o_.onError(v > o_.maximum ? "Stock insuffisant (max: " + wholeText(o_.maximum) + ")" : o_.minimumMessage);
        }
        avantSaisie_.reset();
        field_->clearFocus();
    });
    refreshButtons();
}

void QuantiteStepper::set(double x, bool fromInput) {
    // Any quantity above 0: 0,5 kg leaves the stock as 2 pieces do.
    if (x > 0 && x <= o_.maximum) {
        *o_.quantite = x;
        // Typed text is left alone so that the caret and a half-written decimal stay as they are.
        // setText() does not emit textEdited, so a step cannot loop back here.
        if (!fromInput) field_->setText(wholeText(x));
        last_ = x;
        refreshButtons();
        if (o_.onChanged) o_.onChanged(x);
        return;
    }
    if (fromInput) return;
    field_->setText(wholeText(last_));
    if (o_.onError)
        o_.onError(x > o_.maximum ? "Stock insuffisant (max: " + wholeText(o_.maximum) + ")" : o_.minimumMessage);
}

void QuantiteStepper::follow() {
    if (*o_.quantite != last_ && !field_->hasFocus()) {
        last_ = *o_.quantite;
        field_->setText(wholeText(last_));
    }
    refreshButtons();
}

void QuantiteStepper::refreshButtons() {
    // A step down from 1 would give 0, which set() refuses, so minus stops at 1; from 1,5 it still
    // reaches 0,5.
    minus_->setEnabled(*o_.quantite > 1);
    plus_->setEnabled(*o_.quantite < o_.maximum);
}

}  // namespace tavrin::stocks
