#pragma once
// The header of every WM_NOTIFY notification, shared by the text-input and common control classes.
#include "platform/rtl/wintypes.h"

namespace win {
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
}  // namespace win
