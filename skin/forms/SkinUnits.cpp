#include "skin/engine/LibraryStartup.h"

namespace skin {

// Every unit of the library: the form layer's own after those of the layers below.
void RegisterSkinUnits() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterControlUnits();
  RegisterSkinMenusUnit();
  RegisterSystemMenusUnit();
  RegisterDialogsUnit();
  RegisterSkinProviderUnit();
  RegisterProviderCommandsUnit();
  RegisterFormAnimationsUnit();
  RegisterBorderFormsUnit();
  RegisterCtrlAdapterUnit();
}

}  // namespace skin
