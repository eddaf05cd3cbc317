// A small window on whichever display is chosen (X11 when DISPLAY is set): coloured child windows that change
// colour when clicked, a line that shows typed text (Ctrl+C copies it, Ctrl+V pastes), and Esc or closing to quit.
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/clipboard.h"
#include "platform/win/winuser.h"

using namespace win;

namespace {

std::u16string gTyped = u"Наберите текст: ";
HWND gLine = nullptr;
const COLORREF kColours[] = {RGB(40, 90, 200), RGB(200, 60, 50), RGB(30, 150, 70), RGB(230, 180, 20)};

void Copy(HWND h) {
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (gTyped.size() + 1) * 2);
  std::memcpy(GlobalLock(mem), gTyped.c_str(), (gTyped.size() + 1) * 2);
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
}

void Paste(HWND h) {
  if (!OpenClipboard(h)) return;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    gTyped += static_cast<const char16_t*>(GlobalLock(mem));
    GlobalUnlock(mem);
  }
  CloseClipboard();
}

LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  bool child = GetWindowLongW(h, GWL_STYLE) & WS_CHILD;
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      if (h == gLine) {
        TextOutW(dc, 4, 4, gTyped.c_str(), static_cast<int>(gTyped.size()));
      } else if (child) {
        HBRUSH b = CreateSolidBrush(kColours[GetWindowLongW(h, GWLP_USERDATA) % 4]);
        FillRect(dc, &r, b);
        DeleteObject(b);
        TextOutW(dc, 6, 6, u"Щёлкните", 8);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (child && h != gLine) {
        SetWindowLongW(h, GWLP_USERDATA, GetWindowLongW(h, GWLP_USERDATA) + 1);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_CHAR:
      if (wp == 0x1B)
        DestroyWindow(GetAncestor(h, GA_ROOT));
      else if (wp == 0x03)
        Copy(h);
      else if (wp == 0x16)
        Paste(h);
      else if (wp == 0x08 && !gTyped.empty())
        gTyped.pop_back();
      else if (wp >= 0x20)
        gTyped += static_cast<char16_t>(wp);
      InvalidateRect(gLine, nullptr, TRUE);
      return 0;
    case WM_DESTROY:
      if (!child) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace

int main() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  wc.lpszClassName = u"DisplayDemo";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, u"DisplayDemo", u"ЛТР40: display demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 520,
                             300, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) {
    HWND c = CreateWindowExW(0, u"DisplayDemo", u"", WS_CHILD | WS_VISIBLE, 10 + i * 125, 10, 115, 150, top, nullptr,
                             nullptr, nullptr);
    SetWindowLongW(c, GWLP_USERDATA, i);
  }
  gLine = CreateWindowExW(0, u"DisplayDemo", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 175, 490, 30, top, nullptr,
                          nullptr, nullptr);
  SetFocus(top);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
