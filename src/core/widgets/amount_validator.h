#pragma once

class QWidget;

namespace tavrin {

// A form that holds money: the wheel never changes its drop-downs and spin
// boxes (a page scrolled over them would pick another account or amount
// silently); the wheel scrolls the page under them instead. Applies to the
// ones inside form at the time of the call.
void keepFormFromWheel(QWidget* form);

}  // namespace tavrin
