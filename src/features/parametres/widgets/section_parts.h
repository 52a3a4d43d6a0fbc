#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

#include "features/parametres/models/parametres_modules.h"
#include "platform/json.h"

class QDialog;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace tavrin::parametres {

class ParamSwitch;
class ParametresService;

// Small pieces the settings sections and their dialogs draw alike.

// A bold caption over a block of options (14 pt in the sections, 13 in dialogs).
QLabel* sectionCaption(const QString& text, int pointSize = 14);
// A grey, wrapping explanation line.
QLabel* sectionMutedLine(const QString& text);

// The look of one button of a group where one choice is selected: selected is
// the accent colour; the rest an outlined button on the given colours.
struct ChoiceButtonLook {
    int radius;
    const char* padding;
    QRgb idleBackground;
    QRgb idleText;
    bool boldSelected = false;
};
QString choiceButtonStyle(bool selected, const ChoiceButtonLook& look);

// Empties a layout that is rebuilt; its widgets leave the tree at once (one
// may be the sender of the click being handled) and are deleted later.
void clearRebuiltLayout(QLayout* layout);

// A module's option of the given kind, or fallback when absent or of another kind.
bool moduleBoolOption(const Json& params, const char* key, bool fallback);
int moduleIntOption(const Json& params, const char* key, int fallback);

// The module the service holds under fallback's id, or fallback itself.
ParametreModule storedModule(ParametresService& service, ParametreModule fallback);

// The service's module list with the entry of that id given the section's
// description and switch, and its options as edit leaves them; none when the
// list cannot be read or holds no such entry (a fallback entry stores nothing).
std::optional<ParametresModules> modulesWithEntry(ParametresService& service, const char* id,
                                                  const QString& description, bool active,
                                                  const std::function<void(Json& options)>& edit);

// The "Activer le module" switch that opens a module's card.
ParamSwitch* moduleActiveSwitch(bool value, const QString& description, std::function<void(bool)> onChanged);

// The bold title line at the top of an add dialog.
QLabel* dialogTitle(const QString& text);
// Annuler / Ajouter at the bottom right; Enter runs Ajouter, Escape Annuler.
void addDialogButtons(QDialog* dialog, QVBoxLayout* layout, std::function<void()> onAdd);

}  // namespace tavrin::parametres
