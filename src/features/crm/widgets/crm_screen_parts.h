#pragma once

#include <QString>

class QDialog;
class QLayout;

namespace tavrin::crm {

// The header row of the prospect dialogs: an icon on a tinted square, the
// title, and a close button that rejects the dialog.
QLayout* crmDialogHeader(QDialog* dialog, const char* icon, const char* tint, const char* color, const QString& title,
                         const char* closeName);

}  // namespace tavrin::crm
