#include "skin/engine/LibraryStartup.h"

// The test programs of this folder start the skin library with the units of the window-handler layer, as the
// program registers all of them before it starts the library.
namespace {
const bool registered = (skin::RegisterHandlerUnits(), true);
}  // namespace
