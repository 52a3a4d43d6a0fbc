#pragma once

#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include "core/widgets/number_field.h"

class QLineEdit;
class QToolButton;

namespace tavrin::stocks {

// A minus button, a quantity field and a plus button, keeping a quantity
// above 0 (with its decimals: 0,5 kg, 2,5 l) and up to a maximum; the buttons
// step by 1. A step outside the bounds puts the last accepted quantity back
// and reports a message; typing outside them waits for the end of the edit,
// which reports it. The quantity itself is the holder's (a shared record).
class QuantiteStepper : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double* quantite = nullptr;  // written in place
        double maximum = std::numeric_limits<double>::infinity();
        QString minimumMessage;  // shown for a quantity of 0 or less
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
    // The quantity when the current edit began: a refused edit goes back to it.
    std::optional<double> avantSaisie_;
    NumberField* field_;
    QToolButton* minus_;
    QToolButton* plus_;
};

// A quantity as its field shows it: grouped, with its decimals (2,5).
QString wholeText(double v);

}  // namespace tavrin::stocks
