// The "Edit" and "RichEdit20W" window classes: single- and multi-line editing over TextBuffer, painted in the
// classic look (colours from WM_CTLCOLOREDIT/WM_CTLCOLORSTATIC, highlight for the selection, grey text when
// disabled), with the caret, mouse selection, the clipboard, the context menu, scrolling and the EM_ messages.
#include <map>
#include <memory>

#include "platform/forms/editbuf.h"
#include "platform/forms/paintmsg.h"
#include "platform/forms/stdctl_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/clipboard.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"

namespace forms {

using rtl::Char;
using rtl::String;
using namespace win;

namespace {

struct EditWnd {
  HWND hwnd = nullptr;
  TextBuffer buf;
  HFONT font = nullptr;
  Char password = 0;
  bool modified = false;
  int leftMargin = 1, rightMargin = 1;
  bool hasRect = false;
  RECT rect{};      // EM_SETRECT's formatting rectangle
  int xOffset = 0;  // pixels scrolled off the left
  int topLine = 0;  // first visible visual line
  int wantX = -1;   // x kept by Up/Down
  bool focused = false, tracking = false, layoutDirty = true;
  std::vector<VisualLine> lines;
  int lineHeight = 0;
  COLORREF richBack = CLR_INVALID_COLOR;
  bool vscroll = false, hscroll = false;  // created with bars (the bars' style comes and goes with the range)
  bool redrawHeld = false;                // WM_SETREDRAW FALSE: the bars wait until redraw is back
  String cue;                             // grey hint shown while the text is empty
  bool cueWhenFocused = false;
  static constexpr COLORREF CLR_INVALID_COLOR = 0xFFFFFFFF;
  mutable HDC measureDc = nullptr;

  explicit EditWnd(HWND h, LineBreaks b) : hwnd(h), buf(b) {}
  EditWnd(const EditWnd&) = delete;
  EditWnd& operator=(const EditWnd&) = delete;
  ~EditWnd() {
    if (measureDc) DeleteDC(measureDc);
  }
  // The memory DC the text is measured on: made at the first measure and kept with the window's state, as every
  // change to the text measures what it laid out anew.
  HDC MeasureDc() const {
    if (!measureDc) measureDc = CreateCompatibleDC(nullptr);
    return measureDc;
  }
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
  bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  // Whether the text wraps, from the style read once.
  bool Wraps(DWORD style) const { return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL) && !hscroll; }
};

// The text as shown: the password character in place of every character.
String Shown(const EditWnd& e, int start, int length) {
  if (e.password) return String(static_cast<std::size_t>(std::max(length, 0)), e.password);
  return String(e.buf.Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(length, 0))));
}

// The widths of a run of the text as shown in dc's font, up to each character (the layout's TextExtents).
void ShownExtents(const EditWnd& e, HDC dc, std::u16string_view s, std::vector<int>& out) {
  if (s.empty()) return;
  // The text itself is measured where it stands; only a password's characters are made.
  const String password = e.password ? String(s.size(), e.password) : String();
  const std::u16string_view shown = e.password ? std::u16string_view(password) : s;
  const std::size_t at = out.size();
  out.resize(at + shown.size());
  SIZE sz{};
  GetTextExtentExPointW(dc, shown.data(), static_cast<int>(shown.size()), 0, nullptr, out.data() + at, &sz);
}

// The edit's screen-compatible DC with the edit's font selected while this lives, for measuring.
class Measure {
 public:
  explicit Measure(const EditWnd& e) : dc_(e.MeasureDc()) {
    old_ = SelectObject(dc_, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~Measure() { SelectObject(dc_, old_); }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int Width(const String& s) const {
    if (s.empty()) return 0;
    SIZE sz{};
    GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
  HDC Dc() const { return dc_; }
  int Height() const {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return std::max<int>(tm.tmHeight, 1);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

RECT FormatRect(const EditWnd& e) {
  if (e.hasRect) return e.rect;
  RECT r;
  GetClientRect(e.hwnd, &r);
  r.left += e.leftMargin;
  r.right -= e.rightMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Lays the text out anew after a new width, font or style; after an edit, only the lines around what changed (a
// log that adds a line lays out that line, not the hundreds before it).
void Layout(EditWnd& e) {
  const std::optional<TextChange> change = e.buf.TakeChange();
  if (!e.layoutDirty && !change) return;
  Measure m(e);
  e.lineHeight = m.Height();
  const DWORD style = e.Style();
  if (!(style & ES_MULTILINE)) {
    e.lines = {{0, e.buf.Length()}};
  } else {
    const RECT fr = FormatRect(e);
    const int width = e.Wraps(style) ? fr.right - fr.left : 0;
    const auto extents = [&](std::u16string_view s, std::vector<int>& out) { ShownExtents(e, m.Dc(), s, out); };
    if (e.layoutDirty)
      e.lines = LayoutLines(e.buf, width, extents);
    else
      RelayoutLines(e.lines, e.buf, *change, width, extents);
  }
  e.layoutDirty = false;
}

// The visual line that holds pos: the last one starting at or before it.
int LineOf(EditWnd& e, int pos) {
  Layout(e);
  const auto after =
      std::upper_bound(e.lines.begin(), e.lines.end(), pos, [](int p, const VisualLine& l) { return p < l.start; });
  return after == e.lines.begin() ? 0 : static_cast<int>(after - e.lines.begin()) - 1;
}

int VisibleLines(EditWnd& e) {
  Layout(e);
  const RECT fr = FormatRect(e);
  return std::max(1, static_cast<int>((fr.bottom - fr.top) / e.lineHeight));
}

// A new width, formatting rectangle or font wraps the text anew, so the visual line at the top gets another number:
// the text that was at the top stays there, as far as the lines below it still fill the view (a log scrolled to its
// end, made narrow and wide again, still shows its last lines instead of an empty band below them).
void Reflow(EditWnd& e) {
  const bool known =
      !e.layoutDirty && !e.buf.HasChange() && e.topLine > 0 && e.topLine < static_cast<int>(e.lines.size());
  const int topPos = known ? e.lines[static_cast<std::size_t>(e.topLine)].start : 0;
  e.layoutDirty = true;
  if (!e.Multi() || !known) return;
  const int line = LineOf(e, topPos);  // lays the text out at the new size before the count below is read
  e.topLine = std::clamp(line, 0, std::max(0, static_cast<int>(e.lines.size()) - VisibleLines(e)));
}

// Horizontal offset of a line for centred and right-aligned text.
int AlignOffset(EditWnd& e, const Measure& m, int line) {
  const DWORD align = e.Style() & (ES_CENTER | ES_RIGHT);
  if (!align) return 0;
  const RECT fr = FormatRect(e);
  const VisualLine& l = e.lines[static_cast<std::size_t>(line)];
  const int room = (fr.right - fr.left) - m.Width(Shown(e, l.start, l.length));
  if (room <= 0) return 0;
  return align == ES_RIGHT ? room : room / 2;
}

POINT PosToPoint(EditWnd& e, int pos) {
  Layout(e);
  Measure m(e);
  const int line = LineOf(e, pos);
  const VisualLine& l = e.lines[static_cast<std::size_t>(line)];
  const RECT fr = FormatRect(e);
  const int x = m.Width(Shown(e, l.start, std::min(pos, l.start + l.length) - l.start));
  return {fr.left + AlignOffset(e, m, line) + x - e.xOffset, fr.top + (line - e.topLine) * e.lineHeight};
}

// The character position nearest to x (client pixels) on a visual line.
int PosOnLine(EditWnd& e, int line, int x) {
  Layout(e);
  Measure m(e);
  line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
  const VisualLine& l = e.lines[static_cast<std::size_t>(line)];
  const RECT fr = FormatRect(e);
  const int rel = x - fr.left - AlignOffset(e, m, line) + e.xOffset;
  int lo = 0, hi = l.length;  // first count whose width reaches rel
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (m.Width(Shown(e, l.start, mid)) < rel)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0) {
    const int before = m.Width(Shown(e, l.start, lo - 1)), after = m.Width(Shown(e, l.start, lo));
    if (rel - before < after - rel) --lo;
  }
  return l.start + lo;
}

int PosFromPoint(EditWnd& e, int x, int y) {
  Layout(e);
  const RECT fr = FormatRect(e);
  const int dy = y - static_cast<int>(fr.top);
  const int line = e.topLine + (dy < 0 ? -1 : dy / e.lineHeight);
  return PosOnLine(e, line, x);
}

void Notify(EditWnd& e, WORD code) {
  if (HWND parent = GetParent(e.hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(e.hwnd)), code),
                 reinterpret_cast<LPARAM>(e.hwnd));
}

void UpdateScrollBars(EditWnd& e) {
  // While redraw is held (a batch of lines added to a log), the bars are set once, when it is back.
  if (!e.Multi() || e.redrawHeld) return;
  if (e.vscroll) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = static_cast<int>(e.lines.size()) - 1;
    si.nPage = static_cast<UINT>(VisibleLines(e));
    si.nPos = e.topLine;
    SetScrollInfo(e.hwnd, SB_VERT, &si, TRUE);
  }
  if (e.hscroll) {
    Measure m(e);
    int widest = 0;
    for (const VisualLine& l : e.lines) widest = std::max(widest, m.Width(Shown(e, l.start, l.length)));
    const RECT fr = FormatRect(e);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = widest;
    si.nPage = static_cast<UINT>(std::max<LONG>(fr.right - fr.left, 1));
    si.nPos = e.xOffset;
    SetScrollInfo(e.hwnd, SB_HORZ, &si, TRUE);
  }
}

void PlaceCaret(EditWnd& e) {
  if (!e.focused) return;
  const POINT p = PosToPoint(e, e.buf.Caret());
  SetCaretPos(p.x, p.y);
}

void SetTopLine(EditWnd& e, int top) {
  Layout(e);
  const int maxTop = std::max(0, static_cast<int>(e.lines.size()) - VisibleLines(e));
  top = std::clamp(top, 0, maxTop);
  if (top == e.topLine) return;
  e.topLine = top;
  InvalidateRect(e.hwnd, nullptr, TRUE);
  UpdateScrollBars(e);
  PlaceCaret(e);
}

// Brings the caret into view: whole lines vertically, a third of the width at a time horizontally.
void ScrollToCaret(EditWnd& e) {
  Layout(e);
  const int line = LineOf(e, e.buf.Caret());
  const int visible = VisibleLines(e);
  if (line < e.topLine)
    e.topLine = line;
  else if (line >= e.topLine + visible)
    e.topLine = line - visible + 1;
  const DWORD style = e.Style();
  if (!e.Wraps(style) && ((style & ES_AUTOHSCROLL) || e.hscroll)) {
    Measure m(e);
    const VisualLine& l = e.lines[static_cast<std::size_t>(line)];
    const int x = m.Width(Shown(e, l.start, e.buf.Caret() - l.start));
    const RECT fr = FormatRect(e);
    const int width = std::max<int>(fr.right - fr.left, 1);
    if (x < e.xOffset)
      e.xOffset = std::max(0, x - width / 3);
    else if (x > e.xOffset + width - 1)
      e.xOffset = x - width + width / 3;
  } else {
    e.xOffset = 0;
  }
  UpdateScrollBars(e);
  PlaceCaret(e);
}

void Redraw(EditWnd& e) {
  InvalidateRect(e.hwnd, nullptr, TRUE);
  ScrollToCaret(e);
}

// After an edit: the view follows the caret, then EN_UPDATE and EN_CHANGE go to the parent.
void Changed(EditWnd& e, bool byUser) {
  if (byUser) e.modified = true;
  e.wantX = -1;
  Redraw(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

void Replace(EditWnd& e, const String& s, bool typing, bool byUser, bool undoable = true) {
  const int start = e.buf.SelStart();
  const bool ok = e.buf.ReplaceSel(s, typing, undoable);
  if (ok) Changed(e, byUser);
  // The limit cut the text short or refused it.
  const bool cut = !ok || e.buf.Caret() - start < static_cast<int>(s.size());
  if (!s.empty() && cut && e.buf.MaxLength() > 0 && e.buf.Length() >= e.buf.MaxLength()) Notify(e, EN_MAXTEXT);
}

void Copy(EditWnd& e) {
  if (e.buf.SelLength() > 0 && !e.password) SetClipboardText(e.hwnd, e.buf.SelText());
}

void Paste(EditWnd& e) {
  if (e.ReadOnly()) return;
  if (auto t = GetClipboardText(e.hwnd)) Replace(e, *t, false, true);
}

// The standard context menu, at the pointer or, from the keyboard (-1), below the caret. Each item is enabled as it
// applies and acts through the edit's own message, so a wrapper that handles the message (a mask's paste) still
// has its say.
void ContextMenu(EditWnd& e, LPARAM lp) {
  if (GetFocus() != e.hwnd) SetFocus(e.hwnd);
  POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (lp == -1) {
    RECT client{};
    GetClientRect(e.hwnd, &client);
    at = PosToPoint(e, e.buf.Caret());
    at.x = std::clamp<LONG>(at.x, client.left, client.right);
    at.y = std::clamp<LONG>(at.y + e.lineHeight, client.top, client.bottom);
    ClientToScreen(e.hwnd, &at);
  }
  const bool selected = e.buf.SelLength() > 0, writable = !e.ReadOnly(), shown = !(e.Style() & ES_PASSWORD);
  const struct {
    UINT cmd;  // the message sent; 0: a separator
    const Char* text;
    bool enabled;
  } items[] = {{WM_UNDO, u"&Отменить", writable && e.buf.CanUndo()},
               {0, nullptr, false},
               {WM_CUT, u"Вы&резать", writable && selected && shown},
               {WM_COPY, u"&Копировать", selected && shown},
               {WM_PASTE, u"Вст&авить", writable && IsClipboardFormatAvailable(CF_UNICODETEXT)},
               {WM_CLEAR, u"&Удалить", writable && selected},
               {0, nullptr, false},
               {EM_SETSEL, u"Выделить &все", e.buf.Length() > 0}};
  const HWND hwnd = e.hwnd;  // the window may go while its menu is open, and its state with it
  HMENU menu = CreatePopupMenu();
  for (const auto& i : items)
    AppendMenuW(menu, i.cmd ? MF_STRING | (i.enabled ? MF_ENABLED : MF_GRAYED) : MF_SEPARATOR, i.cmd, i.text);
  const UINT cmd =
      static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, hwnd, nullptr));
  DestroyMenu(menu);
  if (cmd && IsWindow(hwnd)) SendMessageW(hwnd, cmd, 0, cmd == EM_SETSEL ? -1 : 0);
}

// The parent chooses the colours; a disabled or read-only edit asks as a static control does. The parent's brush,
// nil when it gives none.
HBRUSH AskColors(EditWnd& e, HDC dc) {
  const bool enabled = IsWindowEnabled(e.hwnd);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(enabled && !e.ReadOnly() ? COLOR_WINDOW : COLOR_BTNFACE));
  HWND parent = GetParent(e.hwnd);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(SendMessageW(parent, enabled && !e.ReadOnly() ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                               reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)));
}

void Paint(EditWnd& e, HDC dc) {
  Layout(e);
  RECT client;
  GetClientRect(e.hwnd, &client);
  const bool enabled = IsWindowEnabled(e.hwnd);
  HFONT oldFont =
      static_cast<HFONT>(SelectObject(dc, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT)));
  HBRUSH brush = AskColors(e, dc);
  if (e.richBack != EditWnd::CLR_INVALID_COLOR) {
    SetBkColor(dc, e.richBack);
    HBRUSH b = CreateSolidBrush(e.richBack);
    FillRect(dc, &client, b);
    DeleteObject(b);
  } else {
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(enabled && !e.ReadOnly() ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const RECT fr = FormatRect(e);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  SetBkMode(dc, TRANSPARENT);
  Measure m(e);
  const bool showSel = e.buf.SelLength() > 0 && (e.focused || (e.Style() & ES_NOHIDESEL));
  const int visible = VisibleLines(e) + 1;
  for (int i = e.topLine; i < static_cast<int>(e.lines.size()) && i < e.topLine + visible; ++i) {
    const VisualLine& l = e.lines[static_cast<std::size_t>(i)];
    const int x0 = fr.left + AlignOffset(e, m, i) - e.xOffset;
    const int y = fr.top + (i - e.topLine) * e.lineHeight;
    const String s = Shown(e, l.start, l.length);
    ExtTextOutW(dc, x0, y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    if (!showSel) continue;
    const int a = std::max(e.buf.SelStart(), l.start), b = std::min(e.buf.SelEnd(), l.start + l.length);
    // The selected part of the line, and the break after it when the selection runs on.
    const bool breakSelected = e.buf.SelEnd() > l.start + l.length && e.buf.SelStart() <= l.start + l.length &&
                               i + 1 < static_cast<int>(e.lines.size());
    if (a >= b && !breakSelected) continue;
    const int xa = x0 + m.Width(Shown(e, l.start, a - l.start));
    const int xb = a < b ? x0 + m.Width(Shown(e, l.start, b - l.start)) : xa;
    RECT hr{xa, y, xb + (breakSelected ? m.Width(u" ") : 0), y + e.lineHeight};
    FillRect(dc, &hr, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (a < b) {
      const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      const String sel = Shown(e, a, b - a);
      ExtTextOutW(dc, xa, y, 0, nullptr, sel.c_str(), static_cast<UINT>(sel.size()), nullptr);
      SetTextColor(dc, old);
    }
  }
  if (e.buf.Length() == 0 && !e.cue.empty() && (!e.focused || e.cueWhenFocused)) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    ExtTextOutW(dc, fr.left, fr.top, 0, nullptr, e.cue.c_str(), static_cast<UINT>(e.cue.size()), nullptr);
  }
  RestoreDC(dc, saved);
  SelectObject(dc, oldFont);
}

// EM_FORMATRANGE: the range's lines, wrapped to the width of rc, from the line that holds its first character; a
// line that would end below rc is left for the next page.
LRESULT FormatRange(EditWnd& e, const FORMATRANGE& f, bool render) {
  const int length = e.buf.Length();
  const int first = std::clamp<int>(f.chrg.cpMin, 0, length);
  const int last = f.chrg.cpMax < 0 ? length : std::clamp<int>(f.chrg.cpMax, first, length);
  if (!f.hdc) return first;
  HDC target = f.hdcTarget ? f.hdcTarget : f.hdc;
  const int dpiX = std::max(GetDeviceCaps(target, LOGPIXELSX), 1);
  const int dpiY = std::max(GetDeviceCaps(target, LOGPIXELSY), 1);
  auto pixels = [](LONG twips, int dpi) { return static_cast<int>(static_cast<long long>(twips) * dpi / 1440); };
  const RECT r{pixels(f.rc.left, dpiX), pixels(f.rc.top, dpiY), pixels(f.rc.right, dpiX), pixels(f.rc.bottom, dpiY)};
  const int saved = SaveDC(f.hdc);
  SelectObject(f.hdc, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(f.hdc, &tm);
  const int lineHeight = std::max<int>(tm.tmHeight, 1);
  if (render) {
    AskColors(e, f.hdc);
    if (!IsWindowEnabled(e.hwnd)) SetTextColor(f.hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(f.hdc, TRANSPARENT);
  }
  const auto extents = [&](std::u16string_view s, std::vector<int>& out) { ShownExtents(e, f.hdc, s, out); };
  const std::vector<VisualLine> lines = LayoutLines(e.buf, e.Multi() ? std::max<int>(r.right - r.left, 1) : 0, extents);
  int next = first, y = r.top;
  for (std::size_t i = 0; i < lines.size() && next < last; ++i) {
    const VisualLine& l = lines[i];
    const int end = i + 1 < lines.size() ? lines[i + 1].start : length;
    if (end <= next) continue;
    if (y + lineHeight > r.bottom) break;
    const int a = std::max(l.start, next), b = std::min(l.start + l.length, last);
    if (render && b > a) {
      const String s = Shown(e, a, b - a);
      ExtTextOutW(f.hdc, r.left, y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    }
    y += lineHeight;
    next = std::min(end, last);
  }
  RestoreDC(f.hdc, saved);
  return next;
}

// Moves for the navigation keys; returns false for keys that are not moves.
bool MoveKey(EditWnd& e, int vk, bool shift, bool ctrl) {
  TextBuffer& b = e.buf;
  int to = b.Caret();
  Layout(e);
  const int line = LineOf(e, b.Caret());
  const VisualLine& l = e.lines[static_cast<std::size_t>(line)];
  auto vertical = [&](int delta) {
    if (e.wantX < 0) e.wantX = PosToPoint(e, b.Caret()).x;
    const int target = std::clamp(line + delta, 0, static_cast<int>(e.lines.size()) - 1);
    if (target < e.topLine || target >= e.topLine + VisibleLines(e)) SetTopLine(e, e.topLine + delta);
    return PosOnLine(e, target, e.wantX);
  };
  switch (vk) {
    case VK_LEFT: to = !shift && b.SelLength() ? b.SelStart() : ctrl ? b.WordLeft(to) : b.CharLeft(to); break;
    case VK_RIGHT: to = !shift && b.SelLength() ? b.SelEnd() : ctrl ? b.WordRight(to) : b.CharRight(to); break;
    case VK_UP:
      // A single-line edit takes Up and Down as Left and Right.
      if (!e.Multi()) return MoveKey(e, VK_LEFT, shift, ctrl);
      to = vertical(-1);
      break;
    case VK_DOWN:
      if (!e.Multi()) return MoveKey(e, VK_RIGHT, shift, ctrl);
      to = vertical(1);
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (!e.Multi()) return false;
      to = vertical(vk == VK_PRIOR ? -VisibleLines(e) : VisibleLines(e));
      break;
    case VK_HOME: to = ctrl || !e.Multi() ? 0 : l.start; break;
    case VK_END: to = ctrl || !e.Multi() ? b.Length() : l.start + l.length; break;
    default: return false;
  }
  const int keepX = (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT) ? e.wantX : -1;
  b.MoveTo(to, shift);
  e.wantX = keepX;
  InvalidateRect(e.hwnd, nullptr, TRUE);
  ScrollToCaret(e);
  return true;
}

void TypeChar(EditWnd& e, Char ch) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (ch) {
    case 0x01:  // Ctrl+A
      e.buf.SetSel(0, -1);
      Redraw(e);
      return;
    case 0x03: Copy(e); return;
    case 0x16: Paste(e); return;
    case 0x18:
      if (e.ReadOnly()) return;
      Copy(e);
      Replace(e, String(), false, true);
      return;
    case 0x1A:
      if (!e.ReadOnly() && e.buf.Undo()) Changed(e, true);
      return;
    case 0x08:
      if (e.ReadOnly()) return;
      if (e.buf.Backspace()) Changed(e, true);
      return;
  }
  if (ch == u'\r' || ch == u'\n') {
    if (e.Multi() && !e.ReadOnly()) Replace(e, u"\r\n", false, true);
    return;
  }
  if (ch == u'\t') {
    if (!e.Multi() || e.ReadOnly() || ctrl) return;
  } else if (ch < 0x20 || ch == 0x7F) {
    return;
  }
  if (e.ReadOnly()) return;
  const DWORD style = e.Style();
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0);
    return;
  }
  String s(1, ch);
  if (style & ES_UPPERCASE) s = rtl::AnsiUpperCase(s);
  if (style & ES_LOWERCASE) s = rtl::AnsiLowerCase(s);
  Replace(e, s, true, true);
}

using Job = Answer(EditWnd&, UINT, WPARAM, LPARAM);

// The window's own state: dialog keys, font, redraw, size, enabling, painting.
Answer WindowState(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = e.hwnd;
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (e.Multi()) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(wp);
      Reflow(e);
      if (e.focused) {
        Layout(e);
        CreateCaret(hwnd, nullptr, 1, e.lineHeight);
        ShowCaret(hwnd);
      }
      if (lp) Redraw(e);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SETREDRAW:
      e.redrawHeld = !wp;
      DefWindowProcW(hwnd, msg, wp, lp);
      UpdateScrollBars(e);
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
      Reflow(e);
      Redraw(e);
      break;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(hwnd, wp, [&](HDC dc) { Paint(e, dc); });
  }
  return std::nullopt;
}

// The text as a whole: setting and reading it, replacing the selection, the modified flag, the limit.
Answer Text(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
      e.buf.SetText(lp ? reinterpret_cast<const Char*>(lp) : u"");
      e.modified = false;
      e.topLine = 0;
      e.xOffset = 0;
      Changed(e, false);
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<Char*>(lp);
      if (!out || wp == 0) return 0;
      const std::size_t n = std::min<std::size_t>(e.buf.Text().size(), wp - 1);
      std::copy_n(e.buf.Text().data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return e.buf.Length();
    case EM_REPLACESEL:
      Replace(e, lp ? reinterpret_cast<const Char*>(lp) : u"", false, false, wp != 0);
      if (!wp) e.buf.EmptyUndo();
      return 0;
    case EM_GETMODIFY: return e.modified;
    case EM_SETMODIFY: e.modified = wp != 0; return 0;
    case EM_LIMITTEXT: e.buf.SetMaxLength(static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFE))); return 0;
    case EM_EXLIMITTEXT:
      e.buf.SetMaxLength(static_cast<int>(std::min<LPARAM>(std::max<LPARAM>(lp, 0), 0x7FFFFFFE)));
      return 0;
    case EM_GETLIMITTEXT:
      return e.buf.MaxLength() > 0 ? e.buf.MaxLength() : (e.buf.Breaks() == LineBreaks::Any ? 0x7FFFFFF0 : 0x7FFFFFFE);
    case EM_SETEVENTMASK:
    case EM_GETEVENTMASK: return 0;
  }
  return std::nullopt;
}

// The focus and the caret, keys and typed characters.
Answer Keyboard(EditWnd& e, UINT msg, WPARAM wp, LPARAM) {
  const HWND hwnd = e.hwnd;
  switch (msg) {
    case WM_SETFOCUS:
      e.focused = true;
      Layout(e);
      CreateCaret(hwnd, nullptr, 1, e.lineHeight);
      PlaceCaret(e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(e, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      e.tracking = false;
      e.buf.EndTyping();
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(e, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
      if (MoveKey(e, static_cast<int>(wp), shift, ctrl)) return 0;
      if (wp == VK_DELETE) {
        if (shift) return SendMessageW(hwnd, WM_CUT, 0, 0);
        if (!e.ReadOnly() && e.buf.DeleteForward()) Changed(e, true);
      } else if (wp == VK_INSERT) {
        if (ctrl)
          Copy(e);
        else if (shift)
          Paste(e);
      }
      return 0;
    }
    case WM_CHAR: TypeChar(e, static_cast<Char>(wp)); return 0;
  }
  return std::nullopt;
}

// Selecting with the mouse: a press, a drag, a double click on a word; the context menu.
Answer Mouse(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = e.hwnd;
  switch (msg) {
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      e.buf.MoveTo(PosFromPoint(e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), (wp & MK_SHIFT) != 0);
      e.wantX = -1;
      e.tracking = true;
      SetCapture(hwnd);
      Redraw(e);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.tracking) {
        const int pos = PosFromPoint(e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        if (pos != e.buf.Caret()) {
          e.buf.MoveTo(pos, true);
          Redraw(e);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.tracking) {
        e.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: e.tracking = false; return 0;
    case WM_LBUTTONDBLCLK: {
      // The word under the pointer.
      const std::u16string_view t = e.buf.Text();
      const auto inWord = [&](int i) { return t[static_cast<std::size_t>(i)] > u' '; };
      const int pos = PosFromPoint(e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      int start = pos, end = pos;
      while (start > 0 && inWord(start - 1)) --start;
      while (end < e.buf.Length() && inWord(end)) ++end;
      e.buf.SetSel(start, end);
      Redraw(e);
      return 0;
    }
    case WM_CONTEXTMENU: ContextMenu(e, lp); return 0;
  }
  return std::nullopt;
}

// The wheel, the scroll bars and the scrolling messages.
Answer Scrolling(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = e.hwnd;
  switch (msg) {
    case WM_MOUSEWHEEL:  // a one-line edit has nothing to scroll: its parent may
      if (!e.Multi()) return DefWindowProcW(hwnd, msg, wp, lp);
      SetTopLine(e, e.topLine - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
    case EM_SCROLL: {
      if (!e.Multi()) return 0;
      const int page = VisibleLines(e);
      int top = e.topLine;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = static_cast<int>(e.lines.size()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<SHORT>(HIWORD(wp)); break;
      }
      const int before = e.topLine;
      SetTopLine(e, top);
      if (msg == WM_VSCROLL) Notify(e, EN_VSCROLL);
      return msg == EM_SCROLL ? MAKELONG(static_cast<WORD>(e.topLine - before), TRUE) : 0;
    }
    case WM_HSCROLL: {
      const RECT fr = FormatRect(e);
      const int width = std::max<int>(fr.right - fr.left, 1);
      switch (LOWORD(wp)) {
        case SB_LINELEFT: e.xOffset -= 8; break;
        case SB_LINERIGHT: e.xOffset += 8; break;
        case SB_PAGELEFT: e.xOffset -= width; break;
        case SB_PAGERIGHT: e.xOffset += width; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: e.xOffset = static_cast<SHORT>(HIWORD(wp)); break;
      }
      e.xOffset = std::max(0, e.xOffset);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateScrollBars(e);
      PlaceCaret(e);
      Notify(e, EN_HSCROLL);
      return 0;
    }
    case EM_GETFIRSTVISIBLELINE:
      if (!e.Multi()) return PosFromPoint(e, FormatRect(e).left, 0);
      return e.topLine;
    case EM_LINESCROLL:
      if (e.Multi()) SetTopLine(e, e.topLine + static_cast<int>(lp));
      return TRUE;
    case EM_SCROLLCARET: ScrollToCaret(e); return TRUE;
  }
  return std::nullopt;
}

// The clipboard, undo and the selection.
Answer Editing(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CUT:
      if (e.ReadOnly()) return 0;
      Copy(e);
      Replace(e, String(), false, true);
      return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR:
      if (!e.ReadOnly()) Replace(e, String(), false, true);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!e.buf.Undo()) return FALSE;
      Changed(e, true);
      return TRUE;
    case EM_CANUNDO: return e.buf.CanUndo();
    case EM_EMPTYUNDOBUFFER: e.buf.EmptyUndo(); return 0;
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(e.buf.SelStart());
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e.buf.SelEnd());
      return MAKELONG(static_cast<WORD>(std::min(e.buf.SelStart(), 0xFFFF)),
                      static_cast<WORD>(std::min(e.buf.SelEnd(), 0xFFFF)));
    }
    case EM_SETSEL:
      e.buf.SetSel(static_cast<int>(static_cast<LONG_PTR>(wp)), static_cast<int>(lp));
      e.wantX = -1;
      Redraw(e);
      return 0;
    case EM_EXGETSEL:
      if (auto* r = reinterpret_cast<CHARRANGE*>(lp)) *r = {e.buf.SelStart(), e.buf.SelEnd()};
      return 0;
    case EM_EXSETSEL:
      if (auto* r = reinterpret_cast<const CHARRANGE*>(lp)) {
        e.buf.SetSel(r->cpMin, r->cpMax);
        Redraw(e);
      }
      return e.buf.SelEnd();
  }
  return std::nullopt;
}

// The lines as laid out: counting, indexing, reading them, positions and characters, printing a range.
Answer Lines(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case EM_GETLINECOUNT: Layout(e); return static_cast<LRESULT>(e.lines.size());
    case EM_LINEINDEX: {
      Layout(e);
      const int line =
          static_cast<int>(static_cast<LONG_PTR>(wp)) < 0 ? LineOf(e, e.buf.Caret()) : static_cast<int>(wp);
      return line < static_cast<int>(e.lines.size()) ? e.lines[static_cast<std::size_t>(line)].start : -1;
    }
    case EM_LINELENGTH: {
      const int pos = static_cast<int>(static_cast<LONG_PTR>(wp));
      const int line = LineOf(e, pos < 0 ? e.buf.Caret() : std::min(pos, e.buf.Length()));
      return e.lines[static_cast<std::size_t>(line)].length;
    }
    case EM_LINEFROMCHAR: {
      const int pos = static_cast<int>(static_cast<LONG_PTR>(wp));
      return LineOf(e, pos < 0 ? e.buf.Caret() : std::min(pos, e.buf.Length()));
    }
    case EM_GETLINE: {
      Layout(e);
      auto* out = reinterpret_cast<Char*>(lp);
      if (!out || wp >= e.lines.size()) return 0;
      const std::size_t room = *reinterpret_cast<const WORD*>(out);
      const VisualLine& l = e.lines[wp];
      const std::size_t n = std::min<std::size_t>(room, static_cast<std::size_t>(l.length));
      std::copy_n(e.buf.Text().data() + l.start, n, out);
      return static_cast<LRESULT>(n);
    }
    case EM_POSFROMCHAR: {
      const POINT p = PosToPoint(e, std::clamp(static_cast<int>(wp), 0, e.buf.Length()));
      return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
      const int pos = PosFromPoint(e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(LineOf(e, pos)));
    }
    case EM_FORMATRANGE:
      // This edit keeps no formatting data between calls: a release has nothing to free.
      return lp ? FormatRange(e, *reinterpret_cast<const FORMATRANGE*>(lp), wp != 0) : 0;
  }
  return std::nullopt;
}

// How the text is shown: read-only, the password character, the cue, the background, the formatting rectangle and margins.
Answer Appearance(EditWnd& e, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = e.hwnd;
  switch (msg) {
    case EM_SETREADONLY: {
      const DWORD style = e.Style();
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wp ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      e.password = static_cast<Char>(wp);
      const DWORD style = e.Style();
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wp ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      e.layoutDirty = true;
      Redraw(e);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return e.password;
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<RECT*>(lp)) *r = FormatRect(e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      e.hasRect = lp != 0;
      if (lp) e.rect = *reinterpret_cast<const RECT*>(lp);
      Reflow(e);
      if (msg == EM_SETRECT) Redraw(e);
      return 0;
    case EM_SETMARGINS:
      if (wp == EC_USEFONTINFO) {
        e.leftMargin = e.rightMargin = 1;
      } else {
        if (wp & EC_LEFTMARGIN) e.leftMargin = LOWORD(static_cast<DWORD_PTR>(lp));
        if (wp & EC_RIGHTMARGIN) e.rightMargin = HIWORD(static_cast<DWORD_PTR>(lp));
      }
      Reflow(e);
      Redraw(e);
      return 0;
    case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(e.leftMargin), static_cast<WORD>(e.rightMargin));
    case EM_SETBKGNDCOLOR: {
      const COLORREF old = e.richBack == EditWnd::CLR_INVALID_COLOR ? GetSysColor(COLOR_WINDOW) : e.richBack;
      e.richBack = wp ? EditWnd::CLR_INVALID_COLOR : static_cast<COLORREF>(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case EM_SETCUEBANNER:
      e.cue = lp ? reinterpret_cast<const Char*>(lp) : u"";
      e.cueWhenFocused = wp != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_GETCUEBANNER: {
      auto* out = reinterpret_cast<Char*>(wp);
      if (!out || lp <= 0) return FALSE;
      const std::size_t n = std::min<std::size_t>(e.cue.size(), static_cast<std::size_t>(lp) - 1);
      std::copy_n(e.cue.data(), n, out);
      out[n] = 0;
      return TRUE;
    }
  }
  return std::nullopt;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LineBreaks breaks) {
  EditWnd* ep = stdctl::StateOf<EditWnd>(hwnd);
  if (!ep) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    auto owned = std::make_unique<EditWnd>(hwnd, breaks);
    ep = owned.get();
    stdctl::States<EditWnd>()[hwnd] = std::move(owned);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    if (!(cs->style & ES_MULTILINE) && breaks == LineBreaks::CrLf) ep->buf = TextBuffer(LineBreaks::None);
    if (cs->lpszName) ep->buf.SetText(cs->lpszName);
    if (cs->style & ES_PASSWORD) ep->password = u'*';
    ep->vscroll = (cs->style & WS_VSCROLL) != 0;
    ep->hscroll = (cs->style & WS_HSCROLL) != 0;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCDESTROY) {
    if (ep->focused) DestroyCaret();
    stdctl::States<EditWnd>().erase(hwnd);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  for (Job* job : {WindowState, Text, Keyboard, Mouse, Scrolling, Editing, Lines, Appearance})
    if (Answer answer = job(*ep, msg, wp, lp)) return *answer;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

LRESULT stdctl::EditProc(HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l, LineBreaks::CrLf); }
LRESULT stdctl::RichEditProc(HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l, LineBreaks::Any); }

}  // namespace forms
