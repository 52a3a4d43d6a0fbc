#pragma once

class QStackedWidget;

namespace tavrin::stocks {

// Shows page `index` of the stack at once, the page it leaves drawn over it
// and fading out over `ms`: a cross-fade that never holds the pointer (the
// fading picture lets every event through) and leaves no effect behind.
// Without a visible change of page the page is simply set.
void crossFadeStack(QStackedWidget* stack, int index, int ms);

}  // namespace tavrin::stocks
