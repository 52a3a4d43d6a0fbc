#pragma once

class QWidget;

namespace tavrin::parametres {

// Fades a section in from transparent over ms (ease out); the opacity
// effect is removed when done, so the section paints as usual afterwards.
void startSectionFadeIn(QWidget* section, int ms = 600);

}  // namespace tavrin::parametres
