#include "core/widgets/amount_validator.h"

#include "platform/number_format.h"

namespace tavrin {

QValidator::State AmountValidator::validate(QString& input, int&) const {
    return isAmountInputText(input.toStdString()) ? Acceptable : Invalid;
}

void AmountValidator::fixup(QString& input) const {
    input = QString::fromStdString(keepAmountPrefix(input.toStdString()));
}

}  // namespace tavrin
