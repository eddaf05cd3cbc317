#include "skin/engine/LibraryStartup.h"

// The test programs of this folder start the skin library with the units of the skinned-control layer and those
// below it, as the program registers all of them before it starts the library.
namespace {
const bool registered = (skin::RegisterControlUnits(), true);
}  // namespace
