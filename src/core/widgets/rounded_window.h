#pragma once

class QWidget;

namespace tavrin {

enum class RoundedCorners { all, top };

// Rounds the corners of a frameless top-level window (popup, dialog, sheet)
// by cutting its shape to the rounded rectangle, kept in step with its size.
// A see-through window background would need a compositor: without one its
// corners come out black. Clears that attribute if it was set; whatever the
// window paints inside the shape is unchanged.
void roundWindowCorners(QWidget* window, int radius, RoundedCorners corners = RoundedCorners::all);

}  // namespace tavrin
