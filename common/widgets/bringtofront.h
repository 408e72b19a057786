#pragma once

class QWidget;

namespace ravell {

// Shows a window that may be hidden or minimised, raises and activates it, and
// puts an open modal dialog above it. Without a window, only the dialog.
void BringToFront(QWidget* window);

}  // namespace ravell
