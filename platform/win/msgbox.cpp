// Message boxes: a "#32770" dialog from a template made here, with icon, word-wrapped text and the buttons of the
// MB_ type in the classic look; modal over its owner, keyboard-operable, with a beep for the icon kinds.
#include <cstring>

#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

// The box's measures at 96 pixels per inch; a denser screen gets them as much larger (Measures).
constexpr int kMargin = 11, kButtonW = 75, kButtonH = 23, kGap = 6, kIconTextGap = 11;
constexpr int kTextId = 0xFFFF, kIconId = 20;

struct Measures {
  int margin, buttonW, buttonH, gap, iconTextGap, icon;
};
Measures AtScreenDensity() {
  const int ppi = gdi::Ppi();
  auto at = [ppi](int px) { return gdi::AtPpi(px, ppi); };
  return {at(kMargin), at(kButtonW), at(kButtonH), at(kGap), at(kIconTextGap), GetSystemMetrics(SM_CXICON)};
}

std::function<int(const MessageBoxRequest&)>& BoxHook() {
  static auto* h = new std::function<int(const MessageBoxRequest&)>;
  return *h;
}

struct Button {
  int id;
  const char16_t* text;
};

// The captions of the workstation's language, as the platform's own boxes show them there.
std::vector<Button> ButtonsOf(UINT style) {
  std::vector<Button> b;
  switch (style & MB_TYPEMASK) {
    case MB_OK: b = {{IDOK, u"ОК"}}; break;
    case MB_OKCANCEL: b = {{IDOK, u"ОК"}, {IDCANCEL, u"Отмена"}}; break;
    case MB_ABORTRETRYIGNORE:
      b = {{IDABORT, u"&Прервать"}, {IDRETRY, u"П&овторить"}, {IDIGNORE, u"Пр&опустить"}};
      break;
    case MB_YESNOCANCEL: b = {{IDYES, u"&Да"}, {IDNO, u"&Нет"}, {IDCANCEL, u"Отмена"}}; break;
    case MB_YESNO: b = {{IDYES, u"&Да"}, {IDNO, u"&Нет"}}; break;
    case MB_RETRYCANCEL: b = {{IDRETRY, u"П&овторить"}, {IDCANCEL, u"Отмена"}}; break;
    case MB_CANCELTRYCONTINUE:
      b = {{IDCANCEL, u"Отмена"}, {IDTRYAGAIN, u"&Повторить"}, {IDCONTINUE, u"&Продолжить"}};
      break;
    default: return {};
  }
  if (style & MB_HELP) b.push_back({IDHELP, u"Справка"});
  return b;
}

LPCWSTR IconOf(const MSGBOXPARAMSW& p) {
  if (p.dwStyle & MB_USERICON) return p.lpszIcon;
  switch (p.dwStyle & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
  }
  return nullptr;
}

struct Box {
  MSGBOXPARAMSW params;
  std::u16string text;
  std::vector<Button> buttons;
};

bool HasButton(const Box& b, int id) {
  return std::any_of(b.buttons.begin(), b.buttons.end(), [&](const Button& x) { return x.id == id; });
}

void Layout(HWND dlg, Box& box) {
  const Measures m = AtScreenDensity();
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  int maxText = std::max(200, GetSystemMetrics(SM_CXSCREEN) / 3);
  RECT tr{0, 0, maxText, 0};
  const UINT fmt = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  if (box.text.empty())
    tr.bottom = 0;
  else
    DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &tr, fmt | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  LPCWSTR iconId = IconOf(box.params);
  HICON icon = iconId ? LoadIconW(nullptr, iconId) : nullptr;
  int textLeft = m.margin + (icon ? m.icon + m.iconTextGap : 0);
  int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
  int bodyH = std::max(textH, icon ? m.icon : 0);
  int buttonsW = static_cast<int>(box.buttons.size()) * (m.buttonW + m.gap) - m.gap;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)),
              exStyle = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int frameW = frame.right - frame.left;
  std::u16string caption(static_cast<std::size_t>(GetWindowTextLengthW(dlg)), u'\0');
  caption.resize(static_cast<std::size_t>(GetWindowTextW(dlg, caption.data(), static_cast<int>(caption.size()) + 1)));
  int clientW = std::max(
      {textLeft + textW + m.margin, buttonsW + 2 * m.margin, MessageBoxCaptionWidth(caption, style, exStyle) - frameW});
  int clientH = m.margin + bodyH + m.margin + m.buttonH + m.margin;
  if (icon) {
    HWND s = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, m.margin, m.margin, m.icon, m.icon,
                             dlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kIconId)), nullptr, nullptr);
    SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  int textTop = m.margin + (bodyH - textH) / 2;
  HWND t = CreateWindowExW(0, u"Static", box.text.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                           textLeft, textTop, textW, textH, dlg,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)), nullptr, nullptr);
  SendMessageW(t, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  std::size_t def = (box.params.dwStyle & MB_DEFMASK) >> 8;
  if (def >= box.buttons.size()) def = 0;
  int x = (clientW - buttonsW) / 2, y = clientH - m.margin - m.buttonH;
  HWND defButton = nullptr;
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    DWORD style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExW(0, u"Button", box.buttons[i].text, style, x, y, m.buttonW, m.buttonH, dlg,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(box.buttons[i].id)), nullptr, nullptr);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (i == def) defButton = b;
    x += m.buttonW + m.gap;
  }
  // The window around the client area, centred on the owner (or the work area).
  int w = clientW + frameW, h = clientH + frame.bottom - frame.top;
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  HWND owner = box.params.hwndOwner;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
  SetWindowPos(dlg, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
               w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!HasButton(box, IDCANCEL) && (box.params.dwStyle & MB_TYPEMASK) != MB_OK)
    EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(box.buttons[def].id), 0);
  SetFocus(defButton);
}

INT_PTR BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(lp);
      SetPropW(dlg, u"MessageBox", box);
      Layout(dlg, *box);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto* box = static_cast<Box*>(GetPropW(dlg, u"MessageBox"));
      if (!box) return FALSE;
      int id = LOWORD(static_cast<DWORD>(wp));
      if (id == IDHELP) {
        if (box->params.lpfnMsgBoxCallback) {
          HELPINFO info;
          info.iCtrlId = IDHELP;
          info.hItemHandle = GetDlgItem(dlg, IDHELP);
          info.dwContextId = box->params.dwContextHelpId;
          GetCursorPos(&info.MousePos);
          box->params.lpfnMsgBoxCallback(&info);
        }
        return TRUE;
      }
      if (id == IDCANCEL && !HasButton(*box, IDCANCEL)) {
        // Esc or the close box: a lone OK answers OK; boxes without Cancel ignore it.
        if ((box->params.dwStyle & MB_TYPEMASK) == MB_OK) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (HasButton(*box, id)) EndDialog(dlg, id);
      return TRUE;
    }
    case WM_DESTROY: RemovePropW(dlg, u"MessageBox"); return FALSE;
  }
  return FALSE;
}

// A template with no items: the box lays its controls out in pixels once it knows its font.
std::vector<WORD> Template(const MSGBOXPARAMSW& p, const std::u16string& caption) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(static_cast<WORD>(v & 0xFFFF));
    t.push_back(static_cast<WORD>(v >> 16));
  };
  auto sz = [&](const std::u16string& s) {
    for (char16_t c : s) t.push_back(static_cast<WORD>(c));
    t.push_back(0);
  };
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_NOIDLEMSG);
  dword((p.dwStyle & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  t.push_back(0);                              // no items
  for (int i = 0; i < 4; ++i) t.push_back(0);  // x, y, cx, cy: set by the layout
  t.push_back(0);                              // no menu
  t.push_back(0);                              // the dialog class
  sz(caption);
  t.push_back(0x7FFF);  // the message font
  sz(u"MS Shell Dlg");
  return t;
}

}  // namespace
}  // namespace win::detail

namespace win {
using namespace detail;

void SetMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook) { BoxHook() = std::move(hook); }

int MessageBoxIndirectW(const MSGBOXPARAMSW* params) {
  if (!params || (params->hwndOwner && !IsWindow(params->hwndOwner))) {
    SetLastError(params ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  Box box;
  box.params = *params;
  box.text = params->lpszText ? params->lpszText : u"";
  box.buttons = ButtonsOf(params->dwStyle);
  if (box.buttons.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string caption = params->lpszCaption ? params->lpszCaption : u"Ошибка";
  if (UINT icon = params->dwStyle & MB_ICONMASK; icon && !(params->dwStyle & MB_USERICON)) MessageBeep(icon);
  if (BoxHook()) {
    if (int answer = BoxHook()(MessageBoxRequest{params->hwndOwner, box.text, caption, params->dwStyle})) return answer;
  }
  std::vector<WORD> tmpl = Template(*params, caption);
  INT_PTR r = DialogBoxIndirectParamW(params->hInstance, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()),
                                      params->hwndOwner, BoxProc, reinterpret_cast<LPARAM>(&box));
  return r < 0 ? 0 : static_cast<int>(r);
}

int MessageBoxCaptionWidth(const std::u16string& caption, DWORD style, DWORD exStyle) {
  const bool tool = exStyle & WS_EX_TOOLWINDOW;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old =
      SelectObject(dc, SystemFontHandle(tool ? fonts::SystemFontKind::SmallCaption : fonts::SystemFontKind::Caption));
  SIZE ext{};
  if (!caption.empty()) GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ext);
  SelectObject(dc, old);
  DeleteDC(dc);
  int buttons = 0;
  if (style & WS_SYSMENU) {
    buttons = 1;
    if (!tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)))
      buttons += 2;
    else if (exStyle & WS_EX_CONTEXTHELP)
      buttons += 1;
  }
  RECT rc{0, 0,
          ext.cx + 2 * AtScreenDensity().margin + GetSystemMetrics(SM_CXSMICON) +
              buttons * GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE),
          0};
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  return std::min(static_cast<int>(rc.right - rc.left), GetSystemMetrics(SM_CXSCREEN) * 2 / 3);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MSGBOXPARAMSW p;
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  return MessageBoxIndirectW(&p);
}

}  // namespace win
