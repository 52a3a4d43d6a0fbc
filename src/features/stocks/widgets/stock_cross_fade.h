#pragma once

#include <functional>

class QStackedWidget;
class QWidget;

namespace tavrin::stocks {

// Runs `change` on what `host` shows, the picture of what it showed before
// drawn over it and fading out over `ms`: a cross-fade that never holds the
// pointer (the fading picture lets every event through) and leaves no
// effect behind. A hidden host simply changes.
void crossFade(QWidget* host, const std::function<void()>& change, int ms);

// The same for a change of page of a stack; the same page changes nothing.
void crossFadeStack(QStackedWidget* stack, int index, int ms);

}  // namespace tavrin::stocks
