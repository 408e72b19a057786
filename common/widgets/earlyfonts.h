#pragma once

#include <thread>

namespace ravell {

// Loads the font configuration on a thread of its own, to be called before
// the application object is made: that takes milliseconds, which then pass
// beside the display connection instead of delaying the window's first text.
// Join the thread before the first widget is made.
std::thread LoadFontsEarly();

}  // namespace ravell
