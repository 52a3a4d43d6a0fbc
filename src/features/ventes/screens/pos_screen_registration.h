#pragma once

class QWidget;

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::ventes::pos {

// "PosScreen", the counter, in the shells; it reads Esc itself.
void registerPosScreens(ModuleScreenRegistry& registry);

// Leaves the counter once the event loop is back, through the nearest page
// stack that shows it: back to the page below, or, as the stack's first
// page, through the stack's exit (the shell goes home). Nothing when no
// stack holds it or another page covers it.
void quitterComptoir(QWidget* comptoir);

}  // namespace tavrin::ventes::pos
