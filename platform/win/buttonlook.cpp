// The classic look of the "Button" class's check boxes, radio buttons and group boxes, painted the same way by the
// built-in class and by the class library's buttons.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/dialog.h"

namespace win {

void DrawControlText(HDC dc, const std::u16string& text, RECT r, UINT format, bool enabled) {
  SetBkMode(dc, TRANSPARENT);
  const int n = static_cast<int>(text.size());
  if (enabled) {
    DrawTextW(dc, text.c_str(), n, &r, format);
    return;
  }
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT e{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  DrawTextW(dc, text.c_str(), n, &e, format);
  SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  DrawTextW(dc, text.c_str(), n, &r, format);
  SetTextColor(dc, old);
}

void DrawCheckButton(HDC dc, RECT rc, const std::u16string& text, const CheckButtonLook& look) {
  // The box and the caption's distance from it grow with the desktop's density, as the caption's font does.
  const int side = GetSystemMetrics(SM_CXMENUCHECK), gap = side * 4 / 13;
  const int top = rc.top + (rc.bottom - rc.top - side) / 2;
  RECT box =
      look.leftText ? RECT{rc.right - side, top, rc.right, top + side} : RECT{rc.left, top, rc.left + side, top + side};
  UINT kind = look.radio ? DFCS_BUTTONRADIO : look.check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK;
  DrawFrameControl(dc, &box, DFC_BUTTON,
                   kind | (look.check ? DFCS_CHECKED : 0) | (look.enabled ? 0 : DFCS_INACTIVE) |
                       (look.pushed ? DFCS_PUSHED : 0));
  UINT format = (look.wordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER) | (look.leftText ? DT_RIGHT : DT_LEFT);
  RECT tr = look.leftText ? RECT{rc.left, rc.top, rc.right - side - gap, rc.bottom}
                          : RECT{rc.left + side + gap, rc.top, rc.right, rc.bottom};
  DrawControlText(dc, text, tr, format, look.enabled);
  if (!look.focused) return;
  // The focus rectangle hugs the caption; without one, the box.
  RECT f{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  if (!text.empty()) {
    RECT calc = tr;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, format | DT_CALCRECT);
    const int h = calc.bottom - calc.top, w = calc.right - calc.left;
    const int y = look.wordWrap ? tr.top : rc.top + (rc.bottom - rc.top - h) / 2;
    const int x = look.leftText ? tr.right - w : tr.left;
    f = RECT{x - 1, y, x + w + 1, y + h};
  }
  IntersectRect(&f, &f, &rc);
  DrawFocusRect(dc, &f);
}

void DrawGroupBox(HDC dc, RECT rc, const std::u16string& text, HBRUSH back, bool enabled) {
  auto extent = [&](const std::u16string& s) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return r;
  };
  const int h = extent(u"Wg").bottom;
  RECT frame{rc.left, rc.top + h / 2 - 1, rc.right, rc.bottom};
  RECT light{frame.left + 1, frame.top + 1, frame.right, frame.bottom};
  FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  RECT dark{frame.left, frame.top, frame.right - 1, frame.bottom - 1};
  FrameRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
  if (text.empty()) return;
  RECT tr{rc.left + 8, rc.top, rc.left + 8 + extent(text).right, rc.top + h};
  FillRect(dc, &tr, back);
  DrawControlText(dc, text, tr, DT_LEFT | DT_SINGLELINE, enabled);
}

}  // namespace win
