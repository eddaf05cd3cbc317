// The desktop composition query.
#include "platform/win/dwmapi.h"

#include "platform/display/display.h"

namespace win {

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return static_cast<HRESULT>(0x80070057u);  // E_INVALIDARG
  *enabled = display::Current().CompositionEnabled() ? TRUE : FALSE;
  return 0;
}

}  // namespace win
