#pragma once

#include <functional>

class QWidget;

namespace ravell {

// Calls `call` once from the event loop after the window's next paint has
// reached the screen, so that work which blocks the event loop starts with
// the window already drawn. A window never drawn (minimised, never mapped)
// must not hold the work back for ever: after `at_most_ms` it is called
// anyway. Never called once the window is gone.
void CallAfterNextPaint(QWidget* window, std::function<void()> call, int at_most_ms = 100);

}  // namespace ravell
