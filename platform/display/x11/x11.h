#pragma once
// The X11 display back end: one undecorated X window per top-level surface, the image presented through MIT-SHM,
// shapes, window-manager hints, input through XKB and the CLIPBOARD selection. No X header leaks from here.
#include <memory>

#include "platform/display/display.h"

namespace display {

// Connects to the X server named by `name` (nullptr: the DISPLAY variable); nullptr when none answers.
std::unique_ptr<Backend> OpenX11(const char* name = nullptr);

}  // namespace display
