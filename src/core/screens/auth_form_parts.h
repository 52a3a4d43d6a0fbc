#pragma once

#include <QRgb>
#include <QString>

#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QLineEdit;

namespace tavrin {

class SyncedImageWidget;

// Pieces the sign-in and password screens draw their form from.

// The card at the top of the form: the company's logo (a placeholder icon
// until an image is set) and its name ("companyName") over a subtitle.
struct AuthHeaderCard {
    QFrame* frame;
    SyncedImageWidget* logo;
    QLabel* companyName;
};
AuthHeaderCard authHeaderCard(const QString& subtitle, std::string_view placeholderIcon);
// The company's name in capitals on the header card, hidden while it is empty.
void authShowCompanyName(QLabel* label, const std::string& name);

// A tinted message box in one colour: its icon and a wrapping text (handed
// back through text); hidden until there is a message.
QFrame* authMessageBox(const char* objectName, QRgb colour, std::string_view icon, QLabel** text);

// A tall text field with its leading icon; greyWhenDisabled adds the look of
// a field the screen switches off.
QLineEdit* authTextField(const char* objectName, const QString& hint, std::string_view icon, bool greyWhenDisabled);

}  // namespace tavrin
