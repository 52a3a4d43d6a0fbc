#pragma once

#include <QLineEdit>
#include <QPointer>

#include <optional>

#include "platform/number_format.h"

class QLabel;

namespace tavrin {

// The one field where a user types an amount, a price, a rate, a quantity
// or a duration. It reads the text as readTypedNumber does (the French way:
// "1 250 000", "1 250 000,50", "2,5", "1250000"), under the rule of what it
// holds (its decimals, its sign, its bounds), and shows a number the French
// way, rounded by the same rule. A text it refuses is never read as 0 or as
// a shorter number: value() is then none, and check() shows the reason at
// the field (a red frame and the sentence under it) for the form to stop.
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    // The rules of the usual quantities.
    static NumberRule money() { return moneyRule(); }
    static NumberRule signedMoney() {
        NumberRule r = moneyRule();
        r.negative = true;
        return r;
    }
    static NumberRule percent() { return rateRule(); }
    // A quantity in any unit: pieces and kilograms alike keep three decimals.
    static NumberRule quantity() { return quantityRule(); }
    static NumberRule hours() { return {.decimals = 2}; }
    static NumberRule count() { return countRule(); }

    explicit NumberField(NumberRule rule = money(), QWidget* parent = nullptr);
    NumberField(std::optional<double> start, NumberRule rule, QWidget* parent = nullptr);

    const NumberRule& rule() const { return rule_; }
    void setRule(const NumberRule& rule);
    // An empty field is refused with this sentence ("Saisissez le montant");
    // without it, an empty field reads as no value and passes check().
    void setRequired(const QString& whenEmpty);

    // What the text reads as under the field's rule.
    TypedNumber reading() const;
    // The number typed; none when the text is empty or refused.
    std::optional<double> value() const;
    double valueOr(double whenEmpty) const { return value().value_or(whenEmpty); }
    // Why the text is refused, in French; empty when it reads.
    QString error() const;
    // Whether the text reads (an empty one too, unless required), showing
    // or clearing the reason at the field.
    bool check();
    // The text a value shows in a field of this rule (cents in full for money).
    static QString textOf(std::optional<double> v, const NumberRule& rule);
    // Shows v the French way, rounded to the field's decimals; none empties it.
    void setValue(std::optional<double> v);
    // The form's own label for this field's messages, in place of the one
    // the field adds under itself.
    void setMessageLabel(QLabel* label);
    // The widget around the field shows its messages: the field only marks
    // itself refused.
    void setMessageShownElsewhere() { elsewhere_ = true; }
    // The sentence shown at the field now; empty when none.
    QString shownMessage() const;

private:
    void showMessage(const QString& message);
    // Shown once and hidden now (or torn down): no label is added to its layout.
    bool beingHidden() const;

    NumberRule rule_;
    QString whenEmpty_;
    QPointer<QLabel> message_;
    bool ownLabel_ = false;
    bool elsewhere_ = false;
};

}  // namespace tavrin
