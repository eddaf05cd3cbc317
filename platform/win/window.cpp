// Window classes, the window tree, creation and destruction, window data, properties and text.
#include <cstring>
#include <unistd.h>

#include <unordered_map>

#include "platform/display/display.h"

#include "platform/rtl/charcase.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct Tables {
  std::unordered_map<UINT_PTR, WindowPtr> windows;
  std::vector<std::shared_ptr<WndClass>> classes;
  ATOM nextAtom = 0xC000;
  UINT_PTR nextHandle = 0x10010;
  std::shared_ptr<Window> desktop, messageRoot;
};

Tables& T() {
  static Tables* t = new Tables;  // lives for the process: windows may be touched from exiting threads
  return *t;
}

std::shared_ptr<WndClass> FindClass(LPCWSTR name) {
  auto& t = T();
  for (auto& c : t.classes) {
    if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<UINT_PTR>(name) : EqualNoCase(c->name, FromPtr(name)))
      return c;
  }
  return nullptr;
}

UINT_PTR NewHandle() {
  auto& t = T();
  UINT_PTR h = t.nextHandle;
  t.nextHandle += 2;
  return h;
}

std::shared_ptr<Window> MakeRoot(const char16_t* className) {
  auto w = std::make_shared<Window>();
  w->hwnd = reinterpret_cast<HWND>(NewHandle());
  w->cls = FindClass(className);
  w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  w->proc = DefWindowProcW;
  w->created = true;
  T().windows[reinterpret_cast<UINT_PTR>(w->hwnd)] = w;
  return w;
}

LRESULT MessageProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

ATOM AddClass(const WNDCLASSEXW& wc, bool system, ATOM atom) {
  std::lock_guard lk(Lock());
  auto& t = T();
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FindClass(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WndClass>();
  c->atom = atom ? atom : t.nextAtom++;
  c->name = IS_INTRESOURCE(wc.lpszClassName)
                ? u"#" + std::u16string(std::to_string(c->atom).begin(), std::to_string(c->atom).end())
                : FromPtr(wc.lpszClassName);
  c->info = wc;
  c->info.lpszClassName = nullptr;
  c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
  c->system = system;
  t.classes.push_back(c);
  return c->atom;
}

void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct Sys {
      const char16_t* name;
      ATOM atom;
      UINT style;
      int extra;
    };
    for (const Sys& s :
         {Sys{u"#32768", 32768, CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW, 0}, Sys{u"#32769", 32769, 0, 0},
          Sys{u"#32770", 32770, CS_DBLCLKS | CS_SAVEBITS, 30}, Sys{u"Message", 0, 0, 0}}) {
      WNDCLASSEXW wc;
      wc.style = s.style;
      wc.lpfnWndProc = StandardClassProc(s.atom) ? StandardClassProc(s.atom) : MessageProc;
      wc.cbWndExtra = s.extra;
      wc.lpszClassName = s.name;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
      AddClass(wc, true, s.atom);
    }
    std::lock_guard lk(Lock());
    T().desktop = MakeRoot(u"#32769");
    T().messageRoot = MakeRoot(u"Message");
    auto scr = display::Current().ScreenSize();
    T().desktop->rect = T().desktop->client = {0, 0, scr.cx, scr.cy};
  });
  InstallStandardLook();
}

bool HasExtra(const Window& w, int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
}

// Where a new window goes in its parent's z-order: topmost top-levels stay above the others.
void LinkChild(Window& parent, Window& w, HWND insertAfter) {
  auto& list = parent.children;
  list.erase(std::remove(list.begin(), list.end(), &w), list.end());
  std::size_t pos = 0;
  bool topmost = IsRoot(&parent) && (w.exStyle & WS_EX_TOPMOST);
  if (insertAfter == HWND_BOTTOM) {
    pos = list.size();
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    pos = 0;
  } else {
    auto it = std::find_if(list.begin(), list.end(), [&](Window* c) { return c->hwnd == insertAfter; });
    pos = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
  }
  if (IsRoot(&parent)) {  // keep the topmost band first
    std::size_t band = 0;
    while (band < list.size() && (list[band]->exStyle & WS_EX_TOPMOST)) ++band;
    pos = topmost ? std::min(pos, band) : std::max(pos, band);
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list.size())), &w);
}

void Unlink(Window& w) {
  if (!w.parent) return;
  auto& list = w.parent->children;
  list.erase(std::remove(list.begin(), list.end(), &w), list.end());
}

void SendDestroy(Window& w) {
  Send(w.hwnd, WM_DESTROY, 0, 0);
  for (HWND k : ChildHandles(w))
    if (auto c = Find(k)) SendDestroy(*c);
}

void ForgetOwnLast(const Window& w) {
  if (tOwnLast.w == &w) tOwnLast = {};
}

// Children first, then the window itself: each gets WM_NCDESTROY and loses its handle.
void FreeWindow(const WindowPtr& w) {
  for (HWND k : ChildHandles(*w))
    if (auto c = Find(k)) FreeWindow(c);
  KillWindowTimers(w->hwnd);
  ForgetWindowInput(*w);
  Send(w->hwnd, WM_NCDESTROY, 0, 0);
  OnDestroyPaint(*w);
  DestroySurface(*w);
  std::lock_guard lk(Lock());
  Unlink(*w);
  w->destroyed = true;
  w->props.clear();
  if (w->cls) --w->cls->windows;
  ForgetOwnLast(*w);
  KeepWhileDelivered(w);
  T().windows.erase(reinterpret_cast<UINT_PTR>(w->hwnd));
}

}  // namespace

std::vector<HWND> ChildHandles(const Window& w) {
  std::lock_guard lk(Lock());
  std::vector<HWND> kids;
  for (Window* c : w.children) kids.push_back(c->hwnd);
  return kids;
}

std::recursive_mutex& Lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

WindowPtr Find(HWND hwnd) {
  // Handles are never reused, so the window a thread found last is the answer while it lives: message calls to
  // one window in a row take no lock.
  thread_local struct {
    HWND hwnd = nullptr;
    std::weak_ptr<Window> w;
  } last;
  if (hwnd && hwnd == last.hwnd)
    if (auto w = last.w.lock(); w && !w->destroyed) return w;
  EnsureSystemClasses();
  std::lock_guard lk(Lock());
  auto& t = T();
  auto it = t.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  if (it == t.windows.end() || it->second->destroyed) return nullptr;
  last.hwnd = hwnd;
  last.w = it->second;
  return it->second;
}

void ForgetThreadWindows(const ThreadState& ts) {
  std::vector<WindowPtr> gone;
  {
    std::lock_guard lk(Lock());
    for (auto& [h, w] : T().windows)
      if (w->thread.get() == &ts) gone.push_back(w);
    // Children before parents, so no window is left pointing at a freed parent.
    std::sort(gone.begin(), gone.end(), [](const WindowPtr& a, const WindowPtr& b) {
      auto depth = [](const Window* w) {
        int d = 0;
        for (; w && !IsRoot(w); w = w->parent) ++d;
        return d;
      };
      return depth(a.get()) > depth(b.get());
    });
    for (auto& w : gone) {
      for (Window* c : w->children) c->parent = MessageRoot();  // a child of another thread's window
      w->children.clear();
      Unlink(*w);
      w->destroyed = true;
      if (w->cls) --w->cls->windows;
      ForgetOwnLast(*w);
      T().windows.erase(reinterpret_cast<UINT_PTR>(w->hwnd));
    }
  }
  for (auto& w : gone) DestroySurface(*w);
}

constinit thread_local OwnLast tOwnLast;

Window* FindOwnInTable(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->thread.get() != &Current()) return nullptr;
  tOwnLast = {hwnd, w.get()};
  return w.get();
}

Window* FindForQuery(HWND hwnd, WindowPtr& keep, bool setError) {
  // A thread with no message state (a worker asking about a window) is not given one by the asking.
  if (tCurrent)
    if (Window* own = FindOwn(hwnd)) return own;
  keep = setError ? Get(hwnd) : Find(hwnd);
  return keep.get();
}

WindowPtr Get(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

Window* Desktop() {
  EnsureSystemClasses();
  return T().desktop.get();
}
Window* MessageRoot() {
  EnsureSystemClasses();
  return T().messageRoot.get();
}
bool IsRoot(const Window* w) { return w == T().desktop.get() || w == T().messageRoot.get(); }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (rtl::UpperChar(a[i]) != rtl::UpperChar(b[i])) return false;
  return true;
}

std::u16string FromPtr(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

std::size_t CopyText(const std::u16string& text, WCHAR* buf, std::size_t size) {
  if (!buf || !size) return 0;
  const std::size_t n = std::min(text.size(), size - 1);
  std::copy_n(text.data(), n, buf);
  buf[n] = 0;
  return n;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent && !IsRoot(w->parent)) w = w->parent;
  return w;
}

bool Visible(const Window& w) {
  for (const Window* p = &w; p && !IsRoot(p); p = p->parent)
    if (!(p->style & WS_VISIBLE)) return false;
  return true;
}

}  // namespace win::detail

namespace win {
using namespace detail;

// ---- Classes ------------------------------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  EnsureSystemClasses();
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddClass(*wc, false, 0);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return RegisterClassExW(nullptr);
  WNDCLASSEXW ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  EnsureSystemClasses();
  std::lock_guard lk(Lock());
  auto c = FindClass(className);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = T().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
  EnsureSystemClasses();
  std::lock_guard lk(Lock());
  auto c = FindClass(className);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = c->info;
  out->lpszClassName = className;
  return c->atom;
}

BOOL GetClassInfoW(HINSTANCE inst, LPCWSTR className, WNDCLASSW* out) {
  WNDCLASSEXW ex;
  BOOL r = GetClassInfoExW(inst, className, &ex);
  if (r && out) {
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = className;
  }
  return r;
}

int GetClassNameW(HWND hwnd, LPWSTR buf, int max) {
  auto w = Get(hwnd);
  if (!w || max <= 0) return 0;
  return static_cast<int>(CopyText(w->cls->name, buf, static_cast<std::size_t>(max)));
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w) return 0;
  std::lock_guard lk(Lock());
  auto& c = *w->cls;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    ULONG_PTR v;
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.info.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.info.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.info.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.info.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.info.lpfnWndProc);
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.info.lpszMenuName);
    case GCL_STYLE: return c.info.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.info.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.info.cbClsExtra);
    case GCW_ATOM: return c.atom;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w) return 0;
  std::lock_guard lk(Lock());
  auto& c = *w->cls;
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) return 0;
    std::memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: c.info.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.info.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.info.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.info.hIconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.info.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.info.style = static_cast<UINT>(value); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

// ---- Creation and destruction -------------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHwnd, HMENU menu, HINSTANCE inst, LPVOID param) {
  EnsureSystemClasses();
  std::shared_ptr<WndClass> cls;
  {
    std::lock_guard lk(Lock());
    cls = FindClass(className);
  }
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* parent = Desktop();
  HWND owner = nullptr;
  if (parentHwnd == HWND_MESSAGE) {
    parent = MessageRoot();
  } else if (parentHwnd) {
    auto p = Get(parentHwnd);
    if (!p) return nullptr;
    if (style & WS_CHILD) {
      parent = p.get();
    } else {
      Window* top = TopLevelOf(p.get());
      owner = top ? top->hwnd : nullptr;
    }
  } else if (style & WS_CHILD) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child window needs a parent
    return nullptr;
  }
  bool child = (style & WS_CHILD) && parent != MessageRoot();
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    exStyle |= WS_EX_WINDOWEDGE;
  if (!child && (style & WS_POPUP) == 0 && parent == Desktop()) {
    RECT work = WorkArea();
    if (x == CW_USEDEFAULT) {
      static int cascade = 0;
      x = work.left + 26 * (cascade % 8);
      y = work.top + 26 * (cascade % 8);
      ++cascade;
    }
    if (width == CW_USEDEFAULT) {
      width = (work.right - work.left) * 3 / 4;
      height = (work.bottom - work.top) * 3 / 4;
    }
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  auto w = std::make_shared<Window>();
  {
    std::lock_guard lk(Lock());
    w->hwnd = reinterpret_cast<HWND>(NewHandle());
    w->cls = cls;
    ++cls->windows;
    w->thread = CurrentShared();
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->proc = cls->info.lpfnWndProc;
    w->parent = parent;
    w->owner = owner;
    w->id = reinterpret_cast<UINT_PTR>(menu);
    w->instance = inst;
    w->extra.assign(static_cast<std::size_t>(cls->info.cbWndExtra), 0);
    BoundTopLevelSize(*w, width, height);
    w->rect = w->client = {x, y, x + width, y + height};
    w->normalRect = w->rect;
    w->needSize = !(style & (WS_CHILD | WS_POPUP));
    T().windows[reinterpret_cast<UINT_PTR>(w->hwnd)] = w;
    // Children stack below their older siblings (creation order is tab order); top-levels come to the top.
    LinkChild(*parent, *w, child ? HWND_BOTTOM : HWND_TOP);
  }
  HWND hwnd = w->hwnd;
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parentHwnd;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  auto fail = [&]() -> HWND {
    if (auto alive = Find(hwnd)) FreeWindow(alive);
    return nullptr;
  };
  if (HasHooks(WH_CBT)) {
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
      return fail();
  }
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi;
    auto scr = display::Current().ScreenSize();
    mmi.ptMaxSize = {scr.cx, scr.cy};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!Find(hwnd)) return nullptr;
    cs.cx = std::max<int>(std::min<int>(cs.cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
    cs.cy = std::max<int>(std::min<int>(cs.cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
    w->rect = w->client = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    w->normalRect = w->rect;
  }
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
  if (!Find(hwnd)) return nullptr;
  w->created = true;
  if (windowName) w->text = windowName;
  RecalcClient(*w);
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  // Overlapped windows learn their size at their first showing; children and popups now.
  if (!w->needSize) {
    Send(hwnd, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                    static_cast<WORD>(w->client.bottom - w->client.top)));
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
  }
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
    Send(parent->hwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
         reinterpret_cast<LPARAM>(hwnd));
  if (!Find(hwnd)) return nullptr;
  SyncSurface(*w);
  if (style & WS_VISIBLE) {
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    if (child) cmd = SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  return Find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w || IsRoot(w.get())) return FALSE;
  if (w->thread.get() != &Current()) {  // only the owning thread destroys a window
    SetLastError(5);                    // ERROR_ACCESS_DENIED
    return FALSE;
  }
  if (w->destroying) return TRUE;
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  w->destroying = true;
  if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent && !IsRoot(w->parent))
    Send(w->parent->hwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
         reinterpret_cast<LPARAM>(hwnd));
  if (w->style & WS_VISIBLE) {
    UINT flags = SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard lk(Lock());
    for (auto& [h, o] : T().windows)
      if (o->owner == hwnd && !o->destroying) owned.push_back(o->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (!Find(hwnd)) return TRUE;
  SendDestroy(*w);
  if (Find(hwnd)) FreeWindow(w);
  return TRUE;
}

// ---- Tree ---------------------------------------------------------------------------------------------------------

BOOL IsWindow(HWND hwnd) { return hwnd && Find(hwnd) ? TRUE : FALSE; }

BOOL IsChild(HWND parent, HWND hwnd) {
  auto w = Find(hwnd);
  std::lock_guard lk(Lock());
  for (Window* p = w ? w.get() : nullptr; p && p->IsChild() && p->parent; p = p->parent)
    if (p->parent->hwnd == parent) return TRUE;
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent && !IsRoot(w->parent) ? w->parent->hwnd : nullptr;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND childHwnd, HWND newParent) {
  auto w = Get(childHwnd);
  if (!w) return nullptr;
  Window* np = Desktop();
  if (newParent == HWND_MESSAGE) {
    np = MessageRoot();
  } else if (newParent) {
    auto p = Get(newParent);
    if (!p) return nullptr;
    for (Window* a = p.get(); a; a = a->parent)
      if (a == w.get()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    np = p.get();
  }
  HWND old = w->parent ? w->parent->hwnd : nullptr;
  bool wasVisible = w->style & WS_VISIBLE;
  if (wasVisible) ShowWindow(childHwnd, SW_HIDE);
  {
    std::lock_guard lk(Lock());
    POINT scr = WindowOrigin(*w);
    POINT base = IsRoot(np) ? POINT{0, 0} : ClientOrigin(*np);
    int dx = scr.x - base.x - w->rect.left, dy = scr.y - base.y - w->rect.top;
    w->rect = Offset(w->rect, dx, dy);
    w->client = Offset(w->client, dx, dy);
    Unlink(*w);
    w->parent = np;
    LinkChild(*np, *w, HWND_TOP);
  }
  if (IsRoot(np))
    SyncSurface(*w);
  else
    DestroySurface(*w);
  if (wasVisible) ShowWindow(childHwnd, SW_SHOWNA);
  return old == Desktop()->hwnd ? Desktop()->hwnd : old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Get(hwnd);
  if (!w || IsRoot(w.get())) return nullptr;
  std::lock_guard lk(Lock());
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT: return TopLevelOf(w.get())->hwnd;
    case GA_ROOTOWNER: {
      Window* r = TopLevelOf(w.get());
      while (r->owner) {
        auto o = Find(r->owner);
        if (!o) break;
        r = TopLevelOf(o.get());
      }
      return r->hwnd;
    }
  }
  return nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard lk(Lock());
  const auto* sib = w->parent ? &w->parent->children : nullptr;
  auto idx = [&]() -> std::ptrdiff_t {
    if (!sib) return -1;
    auto it = std::find(sib->begin(), sib->end(), w.get());
    return it == sib->end() ? -1 : it - sib->begin();
  };
  switch (cmd) {
    case GW_HWNDFIRST: return sib && !sib->empty() ? sib->front()->hwnd : nullptr;
    case GW_HWNDLAST: return sib && !sib->empty() ? sib->back()->hwnd : nullptr;
    case GW_HWNDNEXT: {
      auto i = idx();
      return i >= 0 && static_cast<std::size_t>(i + 1) < sib->size() ? (*sib)[static_cast<std::size_t>(i + 1)]->hwnd
                                                                     : nullptr;
    }
    case GW_HWNDPREV: {
      auto i = idx();
      return i > 0 ? (*sib)[static_cast<std::size_t>(i - 1)]->hwnd : nullptr;
    }
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_ENABLEDPOPUP:
      for (auto& [h, o] : T().windows)
        if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

HWND GetDesktopWindow() { return Desktop()->hwnd; }

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  Window* p = Desktop();
  WindowPtr keep;
  if (parent == HWND_MESSAGE) {
    p = MessageRoot();
  } else if (parent) {
    keep = Get(parent);
    if (!keep) return nullptr;
    p = keep.get();
  }
  std::lock_guard lk(Lock());
  std::shared_ptr<WndClass> cls;
  if (className) {
    cls = FindClass(className);
    if (!cls) return nullptr;
  }
  bool started = childAfter == nullptr;
  for (Window* c : p->children) {
    if (!started) {
      started = c->hwnd == childAfter;
      continue;
    }
    if (cls && c->cls != cls) continue;
    if (windowName && c->text != windowName) continue;
    return c->hwnd;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

namespace {
std::vector<HWND> Snapshot(const Window& p, bool recursive) {
  std::vector<HWND> out;
  std::function<void(const Window&)> walk = [&](const Window& w) {
    for (Window* c : w.children) {
      out.push_back(c->hwnd);
      if (recursive) walk(*c);
    }
  };
  std::lock_guard lk(Lock());
  walk(p);
  return out;
}
BOOL Enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) { return Enumerate(Snapshot(*Desktop(), false), proc, param); }

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!parent) return EnumWindows(proc, param);
  auto w = Get(parent);
  return w ? Enumerate(Snapshot(*w, true), proc, param) : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  for (HWND h : Snapshot(*Desktop(), false))
    if (GetWindowThreadProcessId(h, nullptr) == threadId) list.push_back(h);
  return Enumerate(list, proc, param);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->thread ? w->thread->id : 0;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Get(hwnd);
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  auto w = Get(dialog);
  if (!w) return nullptr;
  std::lock_guard lk(Lock());
  for (Window* c : w->children)
    if (static_cast<int>(c->id) == id) return c->hwnd;
  return nullptr;
}

// ---- Window data --------------------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  WindowPtr keep;
  Window* w = FindForQuery(hwnd, keep, true);
  if (!w) return 0;
  std::lock_guard lk(Lock());
  if (index >= 0) {
    if (!HasExtra(*w, index, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    LONG_PTR v = 0;
    std::memcpy(&v, w->extra.data() + index, std::min(sizeof v, w->extra.size() - static_cast<std::size_t>(index)));
    return v;
  }
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() && w->parent ? w->parent->hwnd : w->owner);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    ss.styleNew = static_cast<DWORD>(value);
    old = static_cast<LONG>(ss.styleOld);
    Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    if (!Find(hwnd)) return 0;
    DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
    DWORD before = field;
    field = ss.styleNew;
    if (index == GWL_EXSTYLE && ((before ^ field) & WS_EX_TOPMOST))
      field = (field & ~WS_EX_TOPMOST) | (before & WS_EX_TOPMOST);
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    // Clearing WS_VISIBLE by hand stops painting but leaves the display surface as it is.
    if (index == GWL_EXSTYLE && ((before ^ field) & WS_EX_LAYERED)) {
      if (!(field & WS_EX_LAYERED)) w->pushedImage = false;
      SyncSurface(*w);
    }
    return old;
  }
  std::lock_guard lk(Lock());
  if (index >= 0) {
    if (!HasExtra(*w, index, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::size_t n = std::min(sizeof value, w->extra.size() - static_cast<std::size_t>(index));
    std::memcpy(&old, w->extra.data() + index, n);
    std::memcpy(w->extra.data() + index, &value, n);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HWNDPARENT:
      if (w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      SyncSurface(*w);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ---- Properties ---------------------------------------------------------------------------------------------------

namespace {
Prop* FindProp(Window& w, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    for (auto& p : w.props)
      if (p.name.empty() && p.atom == reinterpret_cast<UINT_PTR>(name)) return &p;
    return nullptr;
  }
  const std::u16string_view wanted(name);  // measured once, not for every property passed
  // Names match without case, and no two of a window's names match so: a name asked for as it was set (the usual
  // case) is found by a plain comparison, and only a name in another case needs the letters folded.
  for (auto& p : w.props)
    if (!p.name.empty() && p.name == wanted) return &p;
  for (auto& p : w.props)
    if (!p.name.empty() && EqualNoCase(p.name, wanted)) return &p;
  return nullptr;
}
}  // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  auto w = Get(hwnd);
  if (!w || !name) return FALSE;
  std::lock_guard lk(Lock());
  if (Prop* p = FindProp(*w, name)) {
    p->data = data;
    return TRUE;
  }
  Prop p;
  if (IS_INTRESOURCE(name))
    p.atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name));
  else
    p.name = name;
  p.data = data;
  w->props.push_back(p);
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  WindowPtr keep;
  Window* w = FindForQuery(hwnd, keep, false);
  if (!w || !name) return nullptr;
  std::lock_guard lk(Lock());
  Prop* p = FindProp(*w, name);
  return p ? p->data : nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = Get(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard lk(Lock());
  Prop* p = FindProp(*w, name);
  if (!p) return nullptr;
  HANDLE d = p->data;
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return d;
}

int EnumPropsW(HWND hwnd, PROPENUMPROCW proc) {
  auto w = Get(hwnd);
  if (!w || !proc) return -1;
  std::vector<Prop> copy;
  {
    std::lock_guard lk(Lock());
    copy = w->props;
  }
  int last = -1;
  for (auto& p : copy) {
    last = proc(hwnd, p.name.empty() ? MAKEINTATOM(p.atom) : p.name.c_str(), p.data);
    if (!last) break;
  }
  return last;
}

// ---- Text ---------------------------------------------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Get(hwnd)) return FALSE;
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buf, int max) {
  if (!buf || max <= 0) return 0;
  buf[0] = 0;
  if (!Get(hwnd)) return 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!Get(hwnd)) return 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

}  // namespace win

namespace win {

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

}  // namespace win
