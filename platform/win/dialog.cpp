// The dialog manager: "#32770" dialogs built from in-memory templates, modal loops with the owner disabled,
// keyboard navigation (IsDialogMessage), default buttons, and the minimal built-in Button and Static controls.
#include <cstring>
#include <optional>

#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

constexpr UINT EM_SETSEL = 0xB1;

// Reads the variable parts of a template. Templates come from the caller's memory as the platform defines them.
struct Reader {
  const BYTE* p;
  WORD Word() {
    WORD v;
    std::memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  }
  short Short() { return static_cast<short>(Word()); }
  std::u16string Sz() {
    std::u16string s;
    for (WORD c; (c = Word()) != 0;) s.push_back(static_cast<char16_t>(c));
    return s;
  }
  // A string or an ordinal (0xFFFF followed by a number).
  std::u16string SzOrOrd(WORD* ordinal) {
    *ordinal = 0;
    WORD first;
    std::memcpy(&first, p, 2);
    if (first == 0xFFFF) {
      p += 2;
      *ordinal = Word();
      return {};
    }
    return Sz();
  }
  void AlignDword(const BYTE* base) {
    auto off = static_cast<std::size_t>(p - base);
    p += (4 - off % 4) % 4;
  }
};

struct ItemSpec {
  DWORD style = 0, ex = 0, id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string cls, title;
  WORD clsAtom = 0, titleOrd = 0;
  std::vector<BYTE> data;
};

struct DialogSpec {
  DWORD style = 0, ex = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu, cls, title, face;
  WORD menuOrd = 0, clsOrd = 0, points = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::vector<ItemSpec> items;
};

DialogSpec Parse(const DLGTEMPLATE* tmpl) {
  DialogSpec s;
  const BYTE* base = reinterpret_cast<const BYTE*>(tmpl);
  Reader r{base};
  WORD count = 0;
  bool extended = false;
  {
    WORD ver, sig;
    std::memcpy(&ver, base, 2);
    std::memcpy(&sig, base + 2, 2);
    extended = ver == 1 && sig == 0xFFFF;
  }
  if (extended) {
    r.p += 4;
    r.Dword();  // help id
    s.ex = r.Dword();
    s.style = r.Dword();
  } else {
    s.style = r.Dword();
    s.ex = r.Dword();
  }
  count = r.Word();
  s.x = r.Short(), s.y = r.Short(), s.cx = r.Short(), s.cy = r.Short();
  s.menu = r.SzOrOrd(&s.menuOrd);
  s.cls = r.SzOrOrd(&s.clsOrd);
  s.title = r.Sz();
  if (s.style & DS_SETFONT) {
    s.points = r.Word();
    if (extended) {
      s.weight = r.Word();
      s.italic = *r.p++;
      s.charset = *r.p++;
    }
    s.face = r.Sz();
  }
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword(base);
    ItemSpec it;
    if (extended) {
      r.Dword();  // help id
      it.ex = r.Dword();
      it.style = r.Dword();
    } else {
      it.style = r.Dword();
      it.ex = r.Dword();
    }
    it.x = r.Short(), it.y = r.Short(), it.cx = r.Short(), it.cy = r.Short();
    it.id = extended ? r.Dword() : r.Word();
    it.cls = r.SzOrOrd(&it.clsAtom);
    it.title = r.SzOrOrd(&it.titleOrd);
    WORD extra = r.Word();
    if (extra) {
      it.data.assign(r.p, r.p + extra);
      r.p += extra;
    }
    s.items.push_back(std::move(it));
  }
  return s;
}

std::u16string ClassOfOrdinal(WORD atom) {
  switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
  }
  return u"Static";
}

HFONT DialogFont(const DialogSpec& s, bool* owned) {
  *owned = false;
  if (!(s.style & DS_SETFONT)) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf = fonts::SystemFont(fonts::SystemFontKind::Message, gdi::Ppi());
  if (s.points != 0x7FFF) {  // 0x7FFF: the message font as it is
    lf.lfHeight = -Scale(s.points, gdi::Ppi(), 72);
    if (s.weight) lf.lfWeight = s.weight;
    lf.lfItalic = s.italic;
    if (s.face != u"MS Shell Dlg" && s.face != u"MS Shell Dlg 2" && !s.face.empty()) {
      std::size_t n = std::min<std::size_t>(s.face.size(), LF_FACESIZE - 1);
      std::memcpy(lf.lfFaceName, s.face.data(), n * sizeof(WCHAR));
      lf.lfFaceName[n] = 0;
    }
  }
  *owned = true;
  return CreateFontIndirectW(&lf);
}

SIZE BaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE sz{};
  const char16_t* alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, alphabet, 52, &sz);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {std::max<LONG>(1, (sz.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

DialogData* DlgOf(HWND dlg) {
  auto* look = LookOf(dlg);
  return look ? look->dialog.get() : nullptr;
}

LRESULT DlgCode(HWND ctl, MSG* msg) {
  return ctl ? SendMessageW(ctl, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(HWND ctl) { return DlgCode(ctl, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

// The controls of a dialog in tab order, descending into WS_EX_CONTROLPARENT children.
void Controls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      if (IsWindowVisible(c) && IsWindowEnabled(c)) Controls(c, out);
    } else {
      out.push_back(c);
    }
  }
}

bool Usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }
DWORD StyleOf(HWND c) { return static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE)); }

int DefaultId(HWND dlg) {
  LRESULT r = SendMessageW(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(static_cast<DWORD>(r)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(r)) : 0;
}

// The default button look follows the focus: a focused push button shows as the default, otherwise the
// dialog's default button does.
void UpdateDefaultLook(HWND dlg, HWND focus) {
  std::vector<HWND> all;
  Controls(dlg, all);
  HWND def = IsPushButton(focus) ? focus : GetDlgItem(dlg, DefaultId(dlg));
  for (HWND c : all) {
    if (!IsPushButton(c)) continue;
    bool want = c == def;
    bool is = DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON;
    if (want != is) SendMessageW(c, BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void FocusControl(HWND dlg, HWND ctl) {
  if (!ctl) return;
  if (DlgCode(ctl, nullptr) & DLGC_HASSETSEL) SendMessageW(ctl, EM_SETSEL, 0, -1);
  SetFocus(ctl);
  UpdateDefaultLook(dlg, ctl);
}

void Command(HWND dlg, int id) {
  HWND ctl = GetDlgItem(dlg, id);
  if (ctl && !IsWindowEnabled(ctl)) {
    MessageBeep(0);
    return;
  }
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

HWND FirstTabItem(HWND dlg) {
  std::vector<HWND> all;
  Controls(dlg, all);
  for (HWND c : all)
    if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
  return nullptr;
}

// A mnemonic typed in a dialog: the control whose text carries it (a static passes to the next control).
std::u16string TextOf(HWND hwnd) {
  int len = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<std::size_t>(len), u'\0');
  if (len) GetWindowTextW(hwnd, text.data(), len + 1);
  return text;
}

// Font, text and enabling messages, which the built-in Button and Static controls answer alike.
std::optional<LRESULT> ControlFontAndText(HWND hwnd, LookState& look, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT:
      look.ctlFont = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(look.ctlFont);
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
  }
  return std::nullopt;
}

HFONT ControlFont(const LookState& look) {
  return look.ctlFont ? look.ctlFont : SystemFontHandle(fonts::SystemFontKind::Message);
}

bool DialogMnemonic(HWND dlg, WCHAR ch) {
  std::vector<HWND> all;
  Controls(dlg, all);
  WCHAR want = UpperChar(ch);
  HWND focus = GetFocus();
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == focus) start = i + 1;
  for (std::size_t k = 0; k < all.size(); ++k) {
    HWND c = all[(start + k) % all.size()];
    if (!Usable(c)) continue;
    LRESULT code = DlgCode(c, nullptr);
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX)) continue;
    if (MnemonicOf(TextOf(c)) != want) continue;
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(dlg, c, FALSE);
      FocusControl(dlg, next);
    } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      FocusControl(dlg, c);
      SendMessageW(c, BM_CLICK, 0, 0);
    } else {
      FocusControl(dlg, c);
    }
    return true;
  }
  return false;
}

HWND CreateFromSpec(HINSTANCE inst, const DialogSpec& layout, HWND owner, DLGPROC proc, LPARAM init, bool modal) {
  bool ownsFont = false;
  HFONT font = DialogFont(layout, &ownsFont);
  SIZE unit = BaseUnits(font);
  auto px = [&](int v) { return Scale(v, unit.cx, 4); };
  auto py = [&](int v) { return Scale(v, unit.cy, 8); };
  DWORD style = layout.style, ex = layout.ex;
  if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) ex |= WS_EX_CONTEXTHELP;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    ex |= WS_EX_CONTROLPARENT;
  }
  HMENU menu = nullptr;
  RECT rc{0, 0, px(layout.cx), py(layout.cy)};
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, FALSE, ex);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int x = px(layout.x) + rc.left, y = py(layout.y) + rc.top;
  if (!(style & WS_CHILD)) {
    POINT origin{0, 0};
    if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
    if (style & (DS_CENTER | DS_CENTERMOUSE)) {
      RECT area;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
      x = area.left + (area.right - area.left - w) / 2;
      y = area.top + (area.bottom - area.top - h) / 2;
    }
  }
  LPCWSTR cls =
      layout.cls.empty() ? (layout.clsOrd ? MAKEINTATOM(layout.clsOrd) : MAKEINTATOM(32770)) : layout.cls.c_str();
  HWND dlg =
      CreateWindowExW(ex, cls, layout.title.c_str(), style & ~WS_VISIBLE, x, y, w, h, owner, menu, inst, nullptr);
  if (!dlg) {
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  if (auto* look = LookOf(dlg)) {
    look->dialog = std::make_unique<DialogData>();
    for (const ItemSpec& it : layout.items)  // the template's default button is the dialog's default
      if (!look->dialog->defId && (it.clsAtom == 0x80 || EqualNoCase(it.cls, u"Button")) &&
          (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        look->dialog->defId = static_cast<int>(it.id);
    look->dialog->proc = proc;
    look->dialog->font = font;
    look->dialog->ownsFont = ownsFont;
    look->dialog->modal = modal;
  }
  SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ItemSpec& it : layout.items) {
    std::u16string cls = it.cls.empty() ? ClassOfOrdinal(it.clsAtom) : it.cls;
    LPCWSTR title = it.titleOrd ? nullptr : it.title.c_str();
    HWND c =
        CreateWindowExW(it.ex | WS_EX_NOPARENTNOTIFY, cls.c_str(), title, (it.style | WS_CHILD) & ~WS_POPUP, px(it.x),
                        py(it.y), px(it.cx), py(it.cy), dlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)),
                        inst, it.data.empty() ? nullptr : const_cast<BYTE*>(it.data.data()));
    if (!c && !(layout.style & DS_NOFAILCREATE)) {
      DestroyWindow(dlg);
      return nullptr;
    }
    if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (!IsWindow(dlg)) return nullptr;
  HWND first = FirstTabItem(dlg);
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) && IsWindow(dlg)) {
    if (auto* d = DlgOf(dlg)) d->savedFocus = first;
    if (first && (style & WS_VISIBLE)) FocusControl(dlg, first);
  } else if (IsWindow(dlg)) {
    HWND f = GetFocus();
    if (auto* d = DlgOf(dlg); d && f && IsChild(dlg, f)) d->savedFocus = f;
  }
  if (!IsWindow(dlg)) return nullptr;
  UpdateDefaultLook(dlg, GetFocus());
  if ((style & WS_VISIBLE) && !(DlgOf(dlg) && DlgOf(dlg)->ended)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  return dlg;
}

}  // namespace

DialogData::~DialogData() {
  if (ownsFont && font) DeleteObject(font);
}

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DialogData* d = DlgOf(hwnd);
  if (d && d->proc) {
    INT_PTR r = d->proc(hwnd, msg, wp, lp);
    if (!IsWindow(hwnd)) return 0;
    if (r) {
      switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_GETDLGCODE: return r;
      }
      return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
    d = DlgOf(hwnd);
  }
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      if (d && d->defId) return MAKELPARAM(static_cast<WORD>(d->defId), DC_HASDEFID);
      std::vector<HWND> all;
      Controls(hwnd, all);
      for (HWND c : all)
        if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON)
          return MAKELPARAM(static_cast<WORD>(GetDlgCtrlID(c)), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      if (d) d->defId = static_cast<int>(wp);
      UpdateDefaultLook(hwnd, GetFocus() && IsChild(hwnd, GetFocus()) ? GetFocus() : nullptr);
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
      FocusControl(hwnd, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (d && f && IsChild(hwnd, f)) d->savedFocus = f;
        return 0;
      }
      if (d) {
        HWND f = d->savedFocus && IsWindow(d->savedFocus) && IsChild(hwnd, d->savedFocus) ? d->savedFocus
                                                                                          : FirstTabItem(hwnd);
        if (f) {
          FocusControl(hwnd, f);
          return 0;
        }
      }
      break;
    case WM_SHOWWINDOW:
      if (wp && d && !GetFocus()) {
        if (HWND f = d->savedFocus ? d->savedFocus : FirstTabItem(hwnd)) d->savedFocus = f;
      }
      break;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(hwnd)));
      FillRect(reinterpret_cast<HDC>(wp), &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* look = LookOf(hwnd);
  if (!look) return 0;
  auto type = [&] { return StyleOf(hwnd) & BS_TYPEMASK; };
  auto set = [&](UINT bit, bool on) {
    UINT s = on ? (look->ctlState | bit) : (look->ctlState & ~bit);
    if (s == look->ctlState) return;
    look->ctlState = s;
    InvalidateRect(hwnd, nullptr, TRUE);
  };
  auto radio = [&] { return type() == BS_RADIOBUTTON || type() == BS_AUTORADIOBUTTON; };
  auto checkable = [&] {
    return radio() || type() == BS_CHECKBOX || type() == BS_AUTOCHECKBOX || type() == BS_3STATE ||
           type() == BS_AUTO3STATE;
  };
  auto setCheck = [&](LRESULT check) {
    UINT s = (look->ctlState & ~3u) | static_cast<UINT>(check & 3);
    if (s == look->ctlState) return;
    look->ctlState = s;
    InvalidateRect(hwnd, nullptr, TRUE);
  };
  auto click = [&] {
    // The automatic styles change their check before the parent hears of the click.
    const LRESULT check = look->ctlState & 3;
    if (type() == BS_AUTOCHECKBOX) setCheck(check ? BST_UNCHECKED : BST_CHECKED);
    if (type() == BS_AUTO3STATE) setCheck((check + 1) % 3);
    if (type() == BS_AUTORADIOBUTTON) {
      // The other radio buttons of its group (from the WS_GROUP window up to the next one) are unchecked.
      HWND first = hwnd;
      while (!(StyleOf(first) & WS_GROUP))
        if (HWND prev = GetWindow(first, GW_HWNDPREV))
          first = prev;
        else
          break;
      for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        if (h != hwnd && (SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) SendMessageW(h, BM_SETCHECK, 0, 0);
      }
      setCheck(BST_CHECKED);
    }
    HWND parent = GetParent(hwnd);
    if (parent)
      SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
  };
  if (auto r = ControlFontAndText(hwnd, *look, msg, wp, lp)) return *r;
  switch (msg) {
    case WM_GETDLGCODE:
      if (type() == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON | (type() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                            : type() == BS_PUSHBUTTON  ? DLGC_UNDEFPUSHBUTTON
                            : radio()                  ? DLGC_RADIOBUTTON
                                                       : 0);
    case WM_NCHITTEST:  // a group box lets the mouse through to what lies under it
      if (type() == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case BM_GETCHECK: return checkable() ? (look->ctlState & 3) : 0;
    case BM_SETCHECK:
      if (checkable()) setCheck(radio() ? (wp ? BST_CHECKED : BST_UNCHECKED) : static_cast<LRESULT>(wp));
      return 0;
    case WM_SETFOCUS: set(BST_FOCUS, true); return 0;
    case WM_KILLFOCUS:
      set(BST_FOCUS, false);
      set(BST_PUSHED, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      SetCapture(hwnd);
      set(BST_PUSHED, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        set(BST_PUSHED, Contains(rc, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      bool fire = look->ctlState & BST_PUSHED;
      ReleaseCapture();
      set(BST_PUSHED, false);
      if (fire) click();
      return 0;
    }
    case WM_CAPTURECHANGED: set(BST_PUSHED, false); return 0;
    case WM_KEYDOWN:
      if (wp == static_cast<WPARAM>(VK_SPACE)) set(BST_PUSHED, true);
      return 0;
    case WM_KEYUP:
      if (wp == static_cast<WPARAM>(VK_SPACE) && (look->ctlState & BST_PUSHED)) {
        set(BST_PUSHED, false);
        click();
      }
      return 0;
    case BM_CLICK: click(); return 0;
    case BM_GETSTATE: return look->ctlState;
    case BM_SETSTATE: set(BST_PUSHED, wp != 0); return 0;
    case BM_SETSTYLE: {
      auto w = Find(hwnd);
      if (!w) return 0;
      w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return PaintClient(hwnd, [&](HDC dc, RECT rc) {
        bool pushed = look->ctlState & BST_PUSHED, focused = look->ctlState & BST_FOCUS;
        if (type() == BS_OWNERDRAW) {
          UINT state =
              (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
          DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, state, hwnd, dc, rc,
                             0};
          SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
          return;
        }
        if (checkable() || type() == BS_GROUPBOX) {
          // Painted on the parent's static-control brush, like the platform's.
          HWND parent = GetParent(hwnd);
          auto brush =
              parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(hwnd)))
                     : nullptr;
          if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
          FillRect(dc, &rc, brush);
          HGDIOBJ old = SelectObject(dc, ControlFont(*look));
          SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
          const DWORD style = StyleOf(hwnd);
          if (type() == BS_GROUPBOX)
            DrawGroupBox(dc, rc, TextOf(hwnd), brush, IsWindowEnabled(hwnd));
          else
            DrawCheckButton(dc, rc, TextOf(hwnd),
                            {radio(), look->ctlState & 3, pushed, focused, IsWindowEnabled(hwnd) != FALSE,
                             (style & BS_LEFTTEXT) != 0, (style & BS_MULTILINE) != 0});
          SelectObject(dc, old);
          return;
        }
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT r = rc;
        if (type() == BS_DEFPUSHBUTTON) {
          FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
          r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        std::u16string text = TextOf(hwnd);
        HGDIOBJ old = SelectObject(dc, ControlFont(*look));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT tr = pushed ? Offset(r, 1, 1) : r;
        DrawLabel(dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        if (focused) {
          RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
          DrawFocusRect(dc, &f);
        }
      });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* look = LookOf(hwnd);
  if (!look) return 0;
  DWORD style = StyleOf(hwnd);
  if (auto r = ControlFontAndText(hwnd, *look, msg, wp, lp)) return *r;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case STM_SETICON: {
      HICON old = look->ctlIcon;
      look->ctlIcon = reinterpret_cast<HICON>(wp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(look->ctlIcon);
    case STM_SETIMAGE: {
      // Icons go where STM_SETICON puts them; bitmaps are kept for SS_BITMAP statics. The old image comes back.
      if (wp == IMAGE_ICON) return SendMessageW(hwnd, STM_SETICON, static_cast<WPARAM>(lp), 0);
      if (wp != IMAGE_BITMAP) return 0;
      HBITMAP old = look->ctlBitmap;
      look->ctlBitmap = reinterpret_cast<HBITMAP>(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      if (wp == IMAGE_ICON) return reinterpret_cast<LRESULT>(look->ctlIcon);
      return wp == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(look->ctlBitmap) : 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return PaintClient(hwnd, [&](HDC dc, RECT rc) {
        HWND parent = GetParent(hwnd);
        auto brush =
            parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd)))
                   : nullptr;
        FillRect(dc, &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        if ((style & SS_TYPEMASK) == SS_ICON) {
          if (look->ctlIcon) DrawIconEx(dc, 0, 0, look->ctlIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
        } else if ((style & SS_TYPEMASK) == SS_BITMAP) {
          BITMAP bm{};
          if (look->ctlBitmap && GetObjectW(look->ctlBitmap, sizeof(bm), &bm)) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, look->ctlBitmap);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
          }
        } else {
          std::u16string text = TextOf(hwnd);
          HGDIOBJ old = SelectObject(dc, ControlFont(*look));
          SetBkMode(dc, TRANSPARENT);
          if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
          UINT align = (style & SS_TYPEMASK) == SS_CENTER  ? DT_CENTER
                       : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT
                                                           : DT_LEFT;
          DrawLabel(dc, text, rc, align | DT_WORDBREAK | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
          SelectObject(dc, old);
        }
      });
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace win::detail

namespace win {
using namespace detail;

HWND CreateDialogIndirectParamW(HINSTANCE inst, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFromSpec(inst, Parse(tmpl), owner, proc, init, false);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  DialogSpec layout = Parse(tmpl);
  layout.style &= ~WS_VISIBLE;  // shown once set up
  HWND dlg = CreateFromSpec(inst, layout, top, proc, init, true);
  if (!dlg) return -1;
  bool disabled = top && IsWindowEnabled(top);
  if (disabled) EnableWindow(top, FALSE);
  DialogData* d = DlgOf(dlg);
  if (d && !d->ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  auto idle = [&] {  // the owner hears when the dialog waits, unless the template asks for quiet
    if (top && !(layout.style & DS_NOIDLEMSG))
      SendMessageW(top, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
  };
  RunModalLoop(
      dlg,
      [&](MSG& m) {
        DialogData* data = DlgOf(dlg);
        if (!data || data->ended) return Step::Stop;
        if (IsDialogMessageW(dlg, &m)) {
          data = DlgOf(dlg);
          return !data || data->ended ? Step::Stop : Step::Handled;
        }
        return Step::Dispatch;
      },
      idle);
  // Messages that ended the dialog may have left others dispatched afterwards; the owner comes back first so
  // that activation returns to it when the dialog goes.
  INT_PTR result = -1;
  if (DialogData* data = DlgOf(dlg)) result = data->ended ? data->result : -1;
  if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  DialogData* d = DlgOf(dlg);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  if (d->modal) {
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
    ShowWindow(dlg, SW_HIDE);
    PostMessageW(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  }
  return TRUE;
}

BOOL IsDialogMessageW(HWND dlg, MSG* msg) {
  if (!msg || !dlg || !IsWindow(dlg) || !(msg->hwnd == dlg || IsChild(dlg, msg->hwnd))) return FALSE;
  HWND ctl = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      LRESULT code = DlgCode(ctl, msg);
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (static_cast<int>(msg->wParam)) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          bool back = GetKeyState(VK_SHIFT) & 0x8000;
          FocusControl(dlg, GetNextDlgTabItem(dlg, ctl == dlg ? nullptr : ctl, back));
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
          HWND next = GetNextDlgGroupItem(dlg, ctl == dlg ? nullptr : ctl, back);
          if (next && next != ctl) FocusControl(dlg, next);
          return TRUE;
        }
        case VK_RETURN: {
          int id = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(ctl) : DefaultId(dlg);
          Command(dlg, id ? id : IDOK);
          return TRUE;
        }
        case VK_ESCAPE: Command(dlg, IDCANCEL); return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = DlgCode(ctl, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      WCHAR ch = static_cast<WCHAR>(msg->wParam);
      if (ch < u' ') return TRUE;  // Enter, Esc and Tab were handled as keys
      if (!DialogMnemonic(dlg, ch)) MessageBeep(0);
      return TRUE;
    }
    case WM_SYSCHAR:
      if (DialogMnemonic(dlg, static_cast<WCHAR>(msg->wParam))) return TRUE;
      break;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int max) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (buf && max > 0) buf[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, buf, max));
}

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wp, lp) : 0;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> all;
  Controls(dlg, all);
  int n = static_cast<int>(all.size());
  if (!n) return nullptr;
  int at = static_cast<int>(std::find(all.begin(), all.end(), ctl) - all.begin());
  if (at == n) at = previous ? 0 : n - 1;  // from outside the list: the first (or last) tab stop
  for (int k = 1; k <= n; ++k) {
    HWND c = all[static_cast<std::size_t>(((at + (previous ? -k : k)) % n + n) % n)];
    if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
  }
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> all;
  Controls(dlg, all);
  int n = static_cast<int>(all.size());
  auto it = std::find(all.begin(), all.end(), ctl);
  if (!n || it == all.end()) return ctl ? ctl : (n ? all[0] : nullptr);
  int at = static_cast<int>(it - all.begin());
  // The group runs from the item with WS_GROUP at or before ctl to the item before the next WS_GROUP.
  int first = at;
  while (first > 0 && !(StyleOf(all[static_cast<std::size_t>(first)]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < n && !(StyleOf(all[static_cast<std::size_t>(last + 1)]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int k = 1; k < size; ++k) {
    int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
    if (Usable(all[static_cast<std::size_t>(i)])) return all[static_cast<std::size_t>(i)];
  }
  return ctl;
}

BOOL MapDialogRect(HWND dlg, RECT* rc) {
  DialogData* d = DlgOf(dlg);
  if (!d || !rc) return FALSE;
  SIZE unit = BaseUnits(d->font);
  rc->left = Scale(rc->left, unit.cx, 4);
  rc->right = Scale(rc->right, unit.cx, 4);
  rc->top = Scale(rc->top, unit.cy, 8);
  rc->bottom = Scale(rc->bottom, unit.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  SIZE u = BaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return MAKELONG(static_cast<WORD>(u.cx), static_cast<WORD>(u.cy));
}

}  // namespace win
