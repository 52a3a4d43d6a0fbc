#pragma once

#include <QString>

class QDialog;

namespace tavrin {

// A form whose action the server had stored with the values of a first press
// whose answer was lost, met again with corrected values: the action is done,
// so the form closes as done (its page reads what is stored again, showing
// the first values), and the page tells the user, with reason, that the
// correction he made meanwhile was not applied.
void closeFormAppliedOtherwise(QDialog* form, const QString& reason);

}  // namespace tavrin
