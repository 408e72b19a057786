#include "earlyfonts.h"

#include <dlfcn.h>

namespace ravell {

std::thread LoadFontsEarly() {
  return std::thread([] {
    // Qt's own font library, taken from the process rather than linked: where
    // Qt finds its fonts otherwise, there is nothing to load early. Loading
    // it twice is safe; the second call finds it loaded.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"))) init();
  });
}

}  // namespace ravell
