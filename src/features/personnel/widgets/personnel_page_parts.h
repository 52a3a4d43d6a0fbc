#pragma once

#include <QMargins>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/personnel/models/personnel.h"

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tavrin::personnel {

// The page the staff screens show while their first load runs: an endless
// progress bar, 200 px at most, in the middle. The bar carries objectName.
QWidget* personnelLoadingPage(const QString& objectName);

// A staff page on the module's background, its root column without margins,
// and the accent app bar at its top (its labels white; barCss adds the rules
// of the bar's own buttons). The bar's row is returned, the root through root.
QHBoxLayout* personnelAppBar(QWidget* page, const char* pageName, const char* barName, const QString& barCss, QMargins margins,
                             QVBoxLayout** root);

// The app bar's white "Rafraîchir" button ("refreshAction").
QToolButton* personnelRefreshAction(QWidget* context, std::function<void()> onClick);

// The head of a staff card: the member's avatar, then the name (or "Employé
// inconnu") in bold over the position in grey, named <prefix>Name and
// <prefix>Poste. The caller adds what stands at its right.
QHBoxLayout* personnelCardHead(const std::optional<Personnel>& member, const QString& prefix);

// The head of the staff settings' edit dialogs: modal, named, titled and
// sized, the title repeated in bold at the top. Returns the dialog's column.
QVBoxLayout* personnelDialogHead(QDialog* dialog, const char* objectName, const QString& title, QSize size);

// A caption over a one-line field, and a caption over a two-line text.
QLineEdit* personnelDialogLine(QVBoxLayout* v, const QString& caption, const char* objectName);
QPlainTextEdit* personnelDialogText(QVBoxLayout* v, const QString& caption, const char* objectName);

// A caption over the choice of none or one record: noneLabel first, then the
// items (id, name); a pick writes the id, or none, into *chosen.
QComboBox* personnelDialogIdChoice(QVBoxLayout* v, const QString& caption, const char* objectName, const QString& noneLabel,
                                   const std::vector<std::pair<std::int64_t, QString>>& items,
                                   std::optional<std::int64_t>* chosen);
// Shows that id (none: the first line); an id not offered shows nothing.
void personnelDialogSelectId(QComboBox* box, std::optional<std::int64_t> id);

// Runs write (which must own what it uses) on the dialog's worker: the
// dialog is accepted when it succeeds, shows "Erreur: …" with the refusal on
// its error line and stays open otherwise; when the server answers that the
// action went through with its first press's values, it closes as done and
// its page says the correction was not applied (closeFormAppliedOtherwise).
void personnelDialogSave(QDialog* dialog, QLabel* error, std::function<void()> write);
// Runs write on page's worker (a second press meanwhile does nothing); done
// or failed follow on the main thread, dropped when the page is gone.
void personnelRunWrite(QWidget* page, std::function<void()> write, std::function<void()> done,
                       std::function<void(const QString&)> failed);

}  // namespace tavrin::personnel
