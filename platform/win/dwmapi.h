#pragma once
// The desktop composition query: true while a compositing manager runs, so layered windows show translucent.
#include "platform/rtl/wintypes.h"

namespace win {

using HRESULT = LONG;
HRESULT DwmIsCompositionEnabled(BOOL* enabled);

}  // namespace win
