// Window classes, creation and destruction sequences, the window tree, window data, subclassing, properties,
// text and the CBT hook.
#include "tests/platform/win/support/wintest.h"

using namespace win;
using wintest::Msg;

namespace {

class Windows : public wintest::WindowTest {};

TEST_F(Windows, CreatingAVisibleOverlappedWindowSendsThePlatformSequence) {
  HWND h = Top(u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(h);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
                                         WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                                         WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(Windows, ChildCreationNotifiesTheParentAndSizesAtOnce) {
  HWND top = Top(u"p", WS_OVERLAPPEDWINDOW);
  Taken();
  HWND c = Child(top, 10, 10, 50, 20, 0, 7);
  EXPECT_EQ(
      Taken(),
      (std::vector<Msg>{
          {c, WM_NCCREATE}, {c, WM_NCCALCSIZE}, {c, WM_CREATE}, {c, WM_SIZE}, {c, WM_MOVE}, {top, WM_PARENTNOTIFY}}));
  EXPECT_EQ(GetDlgCtrlID(c), 7);
  EXPECT_EQ(GetDlgItem(top, 7), c);
}

TEST_F(Windows, CreationFailsWhenNcCreateOrCreateRefuses) {
  for (UINT refuse : {WM_NCCREATE, WM_CREATE}) {
    wintest::SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == refuse) return m == WM_CREATE ? -1 : 0;
      return std::nullopt;
    });
    Taken();
    EXPECT_EQ(Top(u"x", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr) << wintest::Name(refuse);
    auto ids = Ids();
    EXPECT_EQ(ids.back(), static_cast<UINT>(WM_NCDESTROY)) << wintest::Name(refuse);
    bool destroySent = std::find(ids.begin(), ids.end(), static_cast<UINT>(WM_DESTROY)) != ids.end();
    EXPECT_EQ(destroySent, refuse == WM_CREATE);  // WM_DESTROY only once WM_CREATE ran
  }
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top(u"p", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Child(top, 0, 0, 50, 50);
  HWND g = Child(c, 0, 0, 10, 10);
  Taken();
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Taken({}, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                       WM_KILLFOCUS, WM_PARENTNOTIFY}),
            (std::vector<Msg>{{top, WM_DESTROY},
                              {c, WM_DESTROY},
                              {g, WM_DESTROY},
                              {g, WM_NCDESTROY},
                              {c, WM_NCDESTROY},
                              {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(top) || IsWindow(c) || IsWindow(g));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, OwnedWindowsAreDestroyedWithTheirOwner) {
  HWND owner = Top(u"owner");
  HWND owned = CreateWindowExW(0, wintest::kClass, u"popup", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a popup's "parent" is its owner
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(Windows, HandlesAreNeverReusedAndDeadHandlesFail) {
  HWND a = Top();
  DestroyWindow(a);
  HWND b = Top();
  EXPECT_NE(a, b);
  EXPECT_FALSE(IsWindow(a));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 0);
}

TEST_F(Windows, ClassesRegisterOnceAndReportTheirData) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbClsExtra = 8;
  wc.lpszClassName = u"ClassesTest";
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_GE(atom, 0xC000);
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  WNDCLASSEXW info;
  EXPECT_EQ(GetClassInfoExW(nullptr, u"classestest", &info), atom);  // names ignore case
  EXPECT_EQ(info.lpfnWndProc, &DefWindowProcW);
  HWND h = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  WCHAR name[8];
  EXPECT_EQ(GetClassNameW(h, name, 8), 7);  // cut to the buffer
  EXPECT_EQ(std::u16string(name), u"Classes");
  EXPECT_EQ(GetClassLongPtrW(h, GCW_ATOM), atom);
  SetClassLongPtrW(h, 0, 0x1234);
  EXPECT_EQ(GetClassLongPtrW(h, 0), 0x1234u);
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  SetClassLongPtrW(h, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
  EXPECT_EQ(GetClassLongPtrW(h, GCLP_HBRBACKGROUND), reinterpret_cast<ULONG_PTR>(brush));
  EXPECT_FALSE(UnregisterClassW(u"ClassesTest", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(u"ClassesTest", nullptr));
}

TEST_F(Windows, SystemClassesExistWithTheirAtoms) {
  WNDCLASSEXW info;
  EXPECT_EQ(GetClassInfoExW(nullptr, MAKEINTATOM(32770), &info), 32770);
  EXPECT_EQ(GetClassInfoExW(nullptr, u"#32768", &info), 32768);
  HWND dlg = CreateWindowExW(0, MAKEINTATOM(32770), u"d", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WCHAR name[16];
  GetClassNameW(dlg, name, 16);
  EXPECT_EQ(std::u16string(name), u"#32770");
  HWND msgOnly = CreateWindowExW(0, u"Message", u"m", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(msgOnly);
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, u"m"), msgOnly);
  EXPECT_EQ(FindWindowW(nullptr, u"m"), nullptr);  // message-only windows are not top-levels
  DestroyWindow(msgOnly);
}

TEST_F(Windows, TreeNavigationFollowsCreationOrderAndZOrder) {
  HWND top = Top(u"tree");
  HWND a = Child(top, 0, 0, 10, 10, 0, 1), b = Child(top, 0, 0, 10, 10, 0, 2), a1 = Child(a, 0, 0, 5, 5);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  std::vector<HWND> seen;
  EnumChildWindows(
      top,
      [](HWND h, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  HWND top2 = Top(u"second");
  EXPECT_EQ(GetTopWindow(nullptr), top2);
  EXPECT_EQ(FindWindowW(wintest::kClass, u"tree"), top);
  EXPECT_EQ(SetParent(a1, b), a);
  EXPECT_EQ(GetParent(a1), b);
}

TEST_F(Windows, WindowLongsCoverStylesDataAndExtraBytes) {
  HWND h = Top(u"longs", WS_OVERLAPPEDWINDOW);
  Taken();
  LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  SetWindowLongPtrW(h, GWL_STYLE, style & ~WS_SYSMENU);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_FALSE(GetWindowLongPtrW(h, GWL_STYLE) & WS_SYSMENU);
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 42);
  SetWindowLongPtrW(h, 8, 0x5566778899);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 0x5566778899);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(h, 14), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HWND owner = Top(u"owner");
  SetWindowLongPtrW(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  EXPECT_EQ(GetWindow(h, GW_OWNER), owner);
}

// Subclass procedures record their order and pass on with CallWindowProc.
std::vector<int> gChain;
WNDPROC gPrev1, gPrev2;
LRESULT Sub1(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) gChain.push_back(1);
  return CallWindowProcW(gPrev1, h, m, wp, lp);
}
LRESULT Sub2(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) gChain.push_back(2);
  return CallWindowProcW(gPrev2, h, m, wp, lp);
}

TEST_F(Windows, SubclassingChainsRunNewestFirstAndUnwind) {
  gChain.clear();
  HWND h = Top();
  wintest::SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    gChain.push_back(0);
    return 99;
  });
  gPrev1 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub1)));
  gPrev2 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub2)));
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 99);
  EXPECT_EQ(gChain, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gPrev2)), reinterpret_cast<LONG_PTR>(&Sub2));
  gChain.clear();
  SendMessageW(h, WM_USER, 0, 0);
  EXPECT_EQ(gChain, (std::vector<int>{1, 0}));
}

TEST_F(Windows, PropertiesByNameAndAtom) {
  HWND h = Top();
  int data = 0;
  EXPECT_TRUE(SetPropW(h, u"ACSDATA", &data));
  EXPECT_TRUE(SetPropW(h, MAKEINTATOM(0x1234), reinterpret_cast<HANDLE>(5)));
  EXPECT_EQ(GetPropW(h, u"acsdata"), &data);
  EXPECT_EQ(GetPropW(h, MAKEINTATOM(0x1234)), reinterpret_cast<HANDLE>(5));
  int count = EnumPropsW(h, [](HWND, const WCHAR*, HANDLE) -> BOOL { return TRUE; });
  EXPECT_EQ(count, TRUE);
  EXPECT_EQ(RemovePropW(h, u"ACSDATA"), &data);
  EXPECT_EQ(GetPropW(h, u"ACSDATA"), nullptr);
  EXPECT_EQ(RemovePropW(h, u"ACSDATA"), nullptr);
}

TEST_F(Windows, TextGoesThroughTheTextMessages) {
  HWND h = Top(u"caption");
  EXPECT_EQ(GetWindowTextLengthW(h), 7);
  Taken();
  EXPECT_TRUE(SetWindowTextW(h, u"Новый"));
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_SETTEXT}));
  WCHAR buf[4];
  EXPECT_EQ(GetWindowTextW(h, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Нов");
}

TEST_F(Windows, CbtHookSeesClassAtomsAndCanRefuse) {
  struct Seen {
    std::vector<UINT_PTR> classes;
    std::vector<int> codes;
    bool refuse = false;
  };
  static Seen seen;
  seen = {};
  static HHOOK hook;
  hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.codes.push_back(code);
        if (code == HCBT_CREATEWND) {
          auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lp);
          seen.classes.push_back(reinterpret_cast<UINT_PTR>(cbt->lpcs->lpszClass));
          if (seen.refuse) return 1;
        }
        return CallNextHookEx(hook, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  HWND dlg = CreateWindowExW(0, MAKEINTATOM(32770), u"d", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND plain = Top(u"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(seen.classes.size(), 2u);
  EXPECT_EQ(seen.classes[0], 32770u);  // below 0x10000: created by atom
  EXPECT_EQ(seen.classes[1], reinterpret_cast<UINT_PTR>(wintest::kClass));
  EXPECT_NE(std::find(seen.codes.begin(), seen.codes.end(), HCBT_ACTIVATE), seen.codes.end());
  seen.refuse = true;
  EXPECT_EQ(Top(u"refused"), nullptr);
  seen.refuse = false;
  DestroyWindow(dlg);
  EXPECT_NE(std::find(seen.codes.begin(), seen.codes.end(), HCBT_DESTROYWND), seen.codes.end());
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  DestroyWindow(plain);
}

}  // namespace
