#include "skin/engine/LibraryStartup.h"

namespace skin {

// The units of the skinned-control layer, after those of the window handlers it builds on.
void RegisterControlUnits() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterHandlerUnits();
  RegisterMaskEditUnit();
  RegisterPanelUnit();
  RegisterPopupControllerUnit();
  RegisterShellControlsUnit();
  RegisterLabelUnit();
  RegisterButtonUnit();
  RegisterAlphaHintsUnit();
}

}  // namespace skin
