#pragma once

#include <QValidator>

class QWidget;

namespace tavrin {

// The amount inputs' filter: a typed character that would leave anything but
// digits, one "," or "." and two decimals is dropped (the text stays as it
// was). Read the text with readAmount (platform/number_format).
class AmountValidator : public QValidator {
public:
    explicit AmountValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
    // A pasted text keeps what the filter accepts from its start.
    void fixup(QString& input) const override;
};

// A form that holds money: the wheel never changes its drop-downs and spin
// boxes (a page scrolled over them would pick another account or amount
// silently); the wheel scrolls the page under them instead. Applies to the
// ones inside form at the time of the call.
void keepFormFromWheel(QWidget* form);

}  // namespace tavrin
