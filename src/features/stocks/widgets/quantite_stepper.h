#pragma once

#include <QWidget>

#include <functional>
#include <limits>
#include "core/widgets/number_field.h"

class QLineEdit;
class QToolButton;

namespace tavrin::stocks {

// A minus button, a digits-only quantity field and a plus button, keeping a
// quantity between 1 and a maximum. A step outside the bounds puts the last
// accepted quantity back and reports a message; typing outside them is
// ignored silently. The quantity itself is the holder's (a shared record).
class QuantiteStepper : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double* quantite = nullptr;  // written in place
        double maximum = std::numeric_limits<double>::infinity();
        QString minimumMessage;  // shown for a step below 1
        bool messageOnSubmit = false;  // a submitted value out of bounds is reported too
        std::function<void(double)> onChanged{};
        std::function<void(const QString&)> onError{};
    };
    explicit QuantiteStepper(Options options, QWidget* parent = nullptr);

    // Applies x, or refuses it; fromInput: x comes from typing.
    void set(double x, bool fromInput = false);
    // Shows the holder's quantity when it changed elsewhere (not while typing).
    void follow();
    NumberField* field() const { return field_; }
    QToolButton* minus() const { return minus_; }
    QToolButton* plus() const { return plus_; }

private:
    void refreshButtons();
    Options o_;
    double last_;
    NumberField* field_;
    QToolButton* minus_;
    QToolButton* plus_;
};

// The whole part of a quantity, truncated toward zero, in plain digits.
QString wholeText(double v);

}  // namespace tavrin::stocks
