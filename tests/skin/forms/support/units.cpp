#include "skin/engine/LibraryStartup.h"

// The test programs of this folder start the skin library with the units of every layer, as the program does, but
// for the dialog hook: it would skin each window a test makes as a dialog of its own. The dialog tests register it
// themselves.
namespace {
const bool registered = [] {
  skin::RegisterControlUnits();
  skin::RegisterSkinMenusUnit();
  skin::RegisterSystemMenusUnit();
  skin::RegisterSkinProviderUnit();
  skin::RegisterProviderCommandsUnit();
  skin::RegisterFormAnimationsUnit();
  skin::RegisterBorderFormsUnit();
  skin::RegisterCtrlAdapterUnit();
  return true;
}();
}  // namespace
