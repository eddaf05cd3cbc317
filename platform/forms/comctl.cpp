#include "platform/forms/comctl_internal.h"

namespace forms {
namespace comctl {

int FontHeight(win::HFONT font) {
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, FontOr(font));
  win::TEXTMETRICW tm{};
  win::GetTextMetricsW(dc, &tm);
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

int TextWidth(win::HFONT font, const String& text) {
  if (text.empty()) return 0;
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, FontOr(font));
  win::RECT r{0, 0, 0, 0};
  win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, win::DT_SINGLELINE | win::DT_CALCRECT);
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  return r.right - r.left;
}

win::LRESULT Notify(win::HWND hwnd, win::UINT code) {
  win::NMHDR h;
  h.hwndFrom = hwnd;
  h.idFrom = static_cast<win::UINT_PTR>(win::GetDlgCtrlID(hwnd));
  h.code = code;
  win::HWND parent = win::GetParent(hwnd);
  return parent ? win::SendMessageW(parent, win::WM_NOTIFY, h.idFrom, reinterpret_cast<win::LPARAM>(&h)) : 0;
}

win::WORD LoWord(win::LPARAM v) { return static_cast<win::WORD>(v & 0xFFFF); }

}  // namespace comctl

}  // namespace forms
