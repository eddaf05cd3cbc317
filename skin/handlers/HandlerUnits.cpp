#include "skin/engine/LibraryStartup.h"

namespace skin {

// The units of the window-handler layer, at their places in the library's order (units at the same place start in
// the order named here and stop in the reverse order).
void RegisterHandlerUnits() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterScrollBarUnit();  // the entry points first: the menu and page handlers use them
  RegisterMenuWndUnit();
  RegisterPageHandlerUnit();
}

}  // namespace skin
