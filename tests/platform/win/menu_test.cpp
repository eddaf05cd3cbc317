// Menus: the item API, popup menus tracked with keys and the mouse, the notifications in order, owner-drawn items,
// the system menu and the menu bar.
#include "platform/win/menu.h"

#include <tuple>

#include "platform/gdi/gdi_internal.h"
#include "tests/platform/win/support/looktest.h"

using namespace win;
using display::EventKind;

namespace {

class Menus : public wintest::LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    owner = Top(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    Pump();
    popup = CreatePopupMenu();
    sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 200, u"&Alpha");
    AppendMenuW(sub, MF_STRING, 201, u"&Beta");
    AppendMenuW(popup, MF_STRING, 100, u"&Open\tCtrl+O");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING | MF_GRAYED, 101, u"&Save");
    AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
    AppendMenuW(popup, MF_STRING, 102, u"E&xit");
  }
  void TearDown() override {
    DestroyMenu(popup);
    LookTest::TearDown();
  }
  int Track(UINT flags = TPM_RETURNCMD) { return TrackPopupMenuEx(popup, flags, 300, 300, owner, nullptr); }
  // Item rows of a popup opened at (x, y): 3 px edge, 20 px items, 8 px separators.
  static int RowY(int y, std::initializer_list<int> heights) {
    int at = y + 3;
    for (int h : heights) at += h;
    return at + 10;
  }
  HWND owner = nullptr;
  HMENU popup = nullptr, sub = nullptr;
};

TEST_F(Menus, ItemApiKeepsTypesStatesAndSubmenus) {
  EXPECT_EQ(GetMenuItemCount(popup), 5);
  EXPECT_EQ(GetMenuItemID(popup, 0), 100u);
  EXPECT_EQ(GetMenuItemID(popup, 3), static_cast<UINT>(-1));  // a submenu has no command
  EXPECT_EQ(GetSubMenu(popup, 3), sub);
  EXPECT_EQ(GetMenuState(popup, 101, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(popup, 3, MF_BYPOSITION), MF_POPUP | (2u << 8));
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(popup, 201, MF_BYCOMMAND), 0u);  // by command, submenus are searched
  EXPECT_EQ(GetMenuState(popup, 999, MF_BYCOMMAND), static_cast<UINT>(-1));

  // Text comes back truncated to the buffer, cch the copied length; cch alone asks for the length.
  WCHAR buf[5];
  MENUITEMINFOW mi;
  mi.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE;
  mi.dwTypeData = buf;
  mi.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(popup, 0, TRUE, &mi));
  EXPECT_EQ(std::u16string(buf), u"&Ope");
  EXPECT_EQ(mi.cch, 4u);
  EXPECT_EQ(mi.wID, 100u);
  MENUITEMINFOW len;
  len.fMask = MIIM_STRING;
  GetMenuItemInfoW(popup, 0, TRUE, &len);
  EXPECT_EQ(len.cch, 12u);

  MENUITEMINFOW ins;
  ins.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
  ins.fType = MFT_RADIOCHECK;
  ins.fState = MFS_CHECKED | MFS_DEFAULT;
  ins.wID = 150;
  ins.dwItemData = 77;
  std::u16string text = u"&Inserted";
  ins.dwTypeData = text.data();
  ASSERT_TRUE(InsertMenuItemW(popup, 102, FALSE, &ins));  // before the item with command 102
  EXPECT_EQ(GetMenuItemID(popup, 4), 150u);
  MENUITEMINFOW back;
  back.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
  GetMenuItemInfoW(popup, 150, FALSE, &back);
  EXPECT_EQ(back.dwItemData, 77u);
  EXPECT_EQ(back.fType, MFT_RADIOCHECK);
  EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 150u);

  EXPECT_TRUE(CheckMenuRadioItem(popup, 0, 5, 5, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(popup, 150, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(popup, 100, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(EnableMenuItem(popup, 101, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));

  // RemoveMenu leaves the submenu alive, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(popup, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
  ASSERT_TRUE(DeleteMenu(popup, reinterpret_cast<UINT_PTR>(sub), MF_BYCOMMAND));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(AppendMenuW(reinterpret_cast<HMENU>(0x1234), MF_STRING, 1, u"x"));
  EXPECT_FALSE(AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"self"));
}

TEST_F(Menus, KeysSelectSkipSeparatorsAndChoose) {
  struct Case {
    std::vector<std::pair<int, std::u16string>> keys;
    int want;
  };
  for (const Case& c :
       {Case{{{VK_DOWN, u""}, {VK_RETURN, u""}}, 100},
        Case{{{VK_DOWN, u""}, {VK_DOWN, u""}, {VK_DOWN, u""}, {VK_RIGHT, u""}, {VK_DOWN, u""}, {VK_RETURN, u""}}, 201},
        Case{{{VK_UP, u""}, {VK_RETURN, u""}}, 102},                                    // wraps to the last
        Case{{{'X', u"x"}}, 102},                                                       // mnemonic
        Case{{{'M', u"m"}, {'B', u"b"}}, 201},                                          // into the submenu by mnemonics
        Case{{{VK_DOWN, u""}, {VK_DOWN, u""}, {VK_RETURN, u""}, {VK_ESCAPE, u""}}, 0},  // grayed
        Case{{{VK_ESCAPE, u""}}, 0}}) {
    for (auto& [vk, text] : c.keys) Key(vk, 0, text);
    EXPECT_EQ(Track(), c.want);
    EXPECT_EQ(GetCapture(), nullptr);
    Pump();
  }
}

TEST_F(Menus, UnknownMnemonicAsksTheOwnerWithMenuChar) {
  std::vector<WPARAM> asked;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == owner && m == WM_MENUCHAR) {
      asked.push_back(wp);
      return MAKELPARAM(4, MNC_EXECUTE);
    }
    return std::nullopt;
  });
  Key('Q', 0, u"q");
  EXPECT_EQ(Track(), 102);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(LOWORD(asked[0]), u'q');
  EXPECT_EQ(HIWORD(asked[0]), MF_POPUP);
}

TEST_F(Menus, MouseHoverOpensSubmenusAndAClickChooses) {
  int moreY = RowY(300, {20, 8, 20});
  Mouse(EventKind::MouseMove, 320, RowY(300, {}));
  Mouse(EventKind::MouseMove, 320, moreY);  // hovering "More" opens its submenu beside the row
  // When the submenu opens, a handler moves onto its second row and clicks.
  RECT item;
  int subX = 0;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == owner && m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == sub) {
      GetMenuItemRect(owner, popup, 3, &item);
      subX = item.right - 2;
      int betaY = item.top + 20 + 10;  // the submenu's first row is level with "More"
      Mouse(EventKind::MouseMove, subX + 20, betaY);
      Click(subX + 20, betaY);
    }
    return std::nullopt;
  });
  EXPECT_EQ(Track(), 201);
  EXPECT_GT(subX, 300);
}

// A popup's check-mark cell and its submenu arrow's cell are as much larger as the screen is denser, as its rows and
// text are: the glyphs drawn in them grow with them.
TEST_F(Menus, CheckMarkAndArrowCellsFollowTheDensity) {
  HMENU menu = CreatePopupMenu(), more = CreatePopupMenu();
  AppendMenuW(more, MF_STRING, 200, u"Alpha");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 100, u" ");  // no text beside the mark
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
  const std::uint32_t ink = GetSysColor(COLOR_MENUTEXT);
  // The cells' widths, and the widths of the mark and of the arrow's base drawn in them.
  for (const auto& [ppi, check, arrow, markW, arrowW] :
       {std::tuple{96, 20, 16, 7, 5}, {144, 30, 24, 10, 7}, {192, 40, 32, 14, 9}}) {
    SCOPED_TRACE(ppi);
    gdi::SetDesktopPpi(ppi);
    // The first and last columns of a cell, counted from its left, that hold the text colour.
    struct Ink {
      int first = -1, last = -1;
    } mark, pointer;
    RECT checked{}, sub{};
    wintest::SetHandler([&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
      if (h != owner || m != WM_ENTERIDLE || mark.first >= 0) return std::nullopt;
      HWND wnd = reinterpret_cast<HWND>(lp);
      UpdateWindow(wnd);
      GetMenuItemRect(owner, menu, 0, &checked);
      GetMenuItemRect(owner, menu, 1, &sub);
      RECT w{};
      GetWindowRect(wnd, &w);
      const display::SurfaceId id = SurfaceOf(wnd);
      auto scan = [&](const RECT& row, int from, int to, Ink& seen) {
        for (int x = from; x < to; ++x)
          for (int y = row.top; y < row.bottom; ++y) {
            const std::uint32_t p = screen().Pixel(id, x - w.left, y - w.top);
            if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != ink) continue;
            if (seen.first < 0) seen.first = x - from;
            seen.last = x - from;
          }
      };
      scan(checked, checked.left, checked.left + check, mark);
      scan(sub, sub.right - arrow, sub.right, pointer);
      Key(VK_ESCAPE);
      return std::nullopt;
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD, 300, 300, owner, nullptr);
    wintest::SetHandler(nullptr);
    // The mark stands inside its cell and the arrow in its own, each as large as its cell makes it.
    EXPECT_GE(mark.first, 2);
    EXPECT_EQ(mark.last - mark.first + 1, markW);
    EXPECT_GE(pointer.first, 0);
    EXPECT_EQ(pointer.last - pointer.first + 1, arrowW);
  }
  gdi::SetDesktopPpi(0);
  DestroyMenu(menu);
}

TEST_F(Menus, ClickOutsideDismissesAndCommandsArePostedWithoutReturnCmd) {
  Click(50, 50);
  EXPECT_EQ(Track(), 0);
  Taken();
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_TRUE(Track(0));  // the command is posted to the owner
  std::vector<WPARAM> commands;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == owner && m == WM_COMMAND) commands.push_back(wp);
    return std::nullopt;
  });
  Pump();
  EXPECT_EQ(commands, std::vector<WPARAM>{100});
}

TEST_F(Menus, NotificationsComeInThePlatformsOrder) {
  std::vector<std::pair<UINT, WPARAM>> seen;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (h != owner) return std::nullopt;
    if (m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP || m == WM_UNINITMENUPOPUP) seen.push_back({m, wp});
    if (m == WM_INITMENUPOPUP) seen.push_back({m, wp});
    if (m == WM_MENUSELECT) seen.push_back({m, HIWORD(wp) == 0xFFFF && lp == 0 ? 0xFFFF : LOWORD(wp)});
    return std::nullopt;
  });
  Key('M', 0, u"m");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(Track(), 0);
  auto H = [](HMENU m) { return reinterpret_cast<WPARAM>(m); };
  std::vector<std::pair<UINT, WPARAM>> want{{WM_ENTERMENULOOP, TRUE},     {WM_INITMENUPOPUP, H(popup)},
                                            {WM_MENUSELECT, 3},  // a submenu item reports its index
                                            {WM_INITMENUPOPUP, H(sub)},   {WM_MENUSELECT, 200},
                                            {WM_UNINITMENUPOPUP, H(sub)}, {WM_UNINITMENUPOPUP, H(popup)},
                                            {WM_MENUSELECT, 0xFFFF},      {WM_EXITMENULOOP, TRUE}};
  EXPECT_EQ(seen, want);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnIntoTheMenuWindow) {
  HMENU od = CreatePopupMenu();
  AppendMenuW(od, MF_OWNERDRAW, 300, reinterpret_cast<LPCWSTR>(0x55));
  UINT measured = 0;
  HWND drawnInto = nullptr;
  HMENU reported = nullptr;
  RECT drawnRect{};
  std::u16string cls;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (h != owner) return std::nullopt;
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      EXPECT_EQ(mis->CtlType, ODT_MENU);
      EXPECT_EQ(mis->itemData, 0x55u);
      measured = mis->itemID;
      mis->itemWidth = 120;
      mis->itemHeight = 30;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      drawnInto = WindowFromDC(dis->hDC);
      reported = reinterpret_cast<HMENU>(SendMessageW(drawnInto, MN_GETHMENU, 0, 0));
      WCHAR buf[16] = {};
      GetClassNameW(drawnInto, buf, 16);
      cls = buf;
      drawnRect = dis->rcItem;
      return TRUE;
    }
    return std::nullopt;
  });
  Key(VK_ESCAPE);
  TrackPopupMenuEx(od, TPM_RETURNCMD, 300, 300, owner, nullptr);
  EXPECT_EQ(measured, 300u);
  ASSERT_NE(drawnInto, nullptr);
  EXPECT_EQ(cls, u"#32768");
  EXPECT_EQ(reported, od);
  EXPECT_EQ(drawnRect.bottom - drawnRect.top, 30);
  DestroyMenu(od);
}

TEST_F(Menus, SystemMenuStatesFollowTheWindow) {
  HMENU sys = GetSystemMenu(owner, FALSE);
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(GetMenuItemCount(sys), 7);
  UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(sys, i), i == 5 ? 0u : ids[i]);
  // In the workstation's language.
  const std::u16string texts[] = {u"&Восстановить",   u"&Переместить", u"&Размер", u"&Свернуть", u"Р&азвернуть", u"",
                                  u"&Закрыть\tAlt+F4"};
  for (int i = 0; i < 7; ++i) {
    WCHAR text[32]{};
    GetMenuStringW(sys, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), texts[i]);
  }
  auto grayed = [&](UINT cmd) { return (GetMenuState(sys, cmd, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  bool initSystem = false;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (h == owner && m == WM_INITMENUPOPUP) initSystem = HIWORD(lp) != 0;
    return std::nullopt;
  });
  Key(VK_SPACE, display::kAlt, u" ");  // Alt+Space opens it from the keyboard
  Key(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(initSystem);
  initSystem = false;
  Click(300, 115, display::Button::Right);  // so does a right click on the caption
  Key(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(initSystem);
  EXPECT_TRUE(grayed(SC_RESTORE));
  EXPECT_FALSE(grayed(SC_MOVE) || grayed(SC_SIZE) || grayed(SC_MINIMIZE) || grayed(SC_MAXIMIZE));
  ShowWindow(owner, SW_MAXIMIZE);
  Key(VK_SPACE, display::kAlt, u" ");
  Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(grayed(SC_RESTORE));
  EXPECT_TRUE(grayed(SC_MOVE) && grayed(SC_SIZE) && grayed(SC_MAXIMIZE));
  EXPECT_FALSE(grayed(SC_MINIMIZE));
  // A chosen entry comes back as WM_SYSCOMMAND; a click on the icon opens the menu.
  Taken();
  RECT r;
  GetWindowRect(owner, &r);
  Click(r.left + 10, r.top + 10);
  Key('C', 0, u"с");  // "&Свернуть" by its mnemonic, the key C on the Russian layout
  Pump();
  EXPECT_TRUE(IsIconic(owner));
  auto cmds = SysCommands(owner);
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), SC_MINIMIZE), cmds.end());
  EXPECT_EQ(GetSystemMenu(owner, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));  // reverting drops the copy
}

TEST_F(Menus, MenuBarOpensFromAltAndFromAClick) {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"&File");
  AppendMenuW(bar, MF_STRING, 400, u"&Go");
  popup = CreatePopupMenu();  // the bar owns the old one now
  ASSERT_TRUE(SetMenu(owner, bar));
  EXPECT_EQ(GetMenu(owner), bar);
  std::vector<WPARAM> commands;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == owner && m == WM_COMMAND) commands.push_back(wp);
    return std::nullopt;
  });
  Key('F', display::kAlt, u"f");  // Alt+F opens File with its first item selected
  Key(VK_RETURN);
  Pump();
  Key(VK_MENU, display::kAlt);  // Alt alone selects the bar; Right moves to "Go", Enter runs it
  Key(VK_RIGHT);
  Key(VK_RETURN);
  Pump();
  Key(VK_F10);  // so does F10; Down opens File, Up wraps to Exit
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_RETURN);
  Pump();
  RECT file;
  ASSERT_TRUE(GetMenuItemRect(owner, bar, 0, &file));
  Click(file.left + 5, file.top + 5);                              // opens File under the bar item
  Click(file.left + 10, file.bottom + 3 + 20 + 8 + 20 + 20 + 10);  // Exit
  Pump();
  EXPECT_EQ(commands, (std::vector<WPARAM>{100, 400, 102, 102}));
  DestroyWindow(owner);
  EXPECT_FALSE(IsMenu(bar));  // the window's menu is destroyed with it
}

TEST_F(Menus, MenuBarWrapsIntoLinesThatTheClientAreaMakesRoomFor) {
  HMENU bar = CreateMenu();
  for (const char16_t* t : {u"&Configuration", u"&Diagnostics", u"&Polling", u"&Help"})
    AppendMenuW(bar, MF_STRING, 1, t);
  HWND h = CreateWindowExW(0, wintest::kClass, u"narrow", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 300, nullptr,
                           bar, nullptr, nullptr);
  auto clientTop = [&] {
    POINT o{0, 0};
    ClientToScreen(h, &o);
    return o.y;
  };
  RECT first, last;
  ASSERT_TRUE(GetMenuItemRect(h, bar, 0, &first));
  ASSERT_TRUE(GetMenuItemRect(h, bar, 3, &last));
  int lines = (last.top - first.top) / GetSystemMetrics(SM_CYMENU) + 1;
  EXPECT_GE(lines, 2);
  EXPECT_EQ(first.top, 100 + 8 + 23);
  EXPECT_EQ(clientTop(), first.top + lines * GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(
      SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(last.left + 2), static_cast<WORD>(last.top + 2))),
      HTMENU);
  SetWindowPos(h, nullptr, 0, 0, 900, 300, SWP_NOMOVE | SWP_NOZORDER);  // wide enough for one line
  EXPECT_EQ(clientTop(), first.top + GetSystemMetrics(SM_CYMENU));
  RECT adjusted{0, 0, 100, 100};
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, TRUE, 0);  // the platform's rule: one line
  EXPECT_EQ(-adjusted.top, 8 + 23 + GetSystemMetrics(SM_CYMENU));
}

}  // namespace

// Items that break a popup start columns side by side, each as wide as its widest item, a bar break leaving room
// for its line; Left and Right step between the columns to the item nearest the row, and beyond the last column
// Right does nothing in a popup of its own.
TEST_F(Menus, BreaksLayAPopupOutInColumnsThatTheArrowKeysCross) {
  HMENU cols = CreatePopupMenu();
  AppendMenuW(cols, MF_STRING, 1, u"A");
  AppendMenuW(cols, MF_STRING, 2, u"B wider than the rest");
  AppendMenuW(cols, MF_STRING | MF_MENUBREAK, 3, u"C");
  AppendMenuW(cols, MF_STRING, 4, u"D");
  AppendMenuW(cols, MF_STRING | MF_MENUBARBREAK, 5, u"E");
  std::vector<RECT> rects;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == owner && m == WM_MENUSELECT && rects.empty())
      for (UINT i = 0; i < 5; ++i) GetMenuItemRect(owner, cols, i, &rects.emplace_back());
    return std::nullopt;
  });
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  TrackPopupMenuEx(cols, TPM_RETURNCMD, 300, 300, owner, nullptr);
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[0].left, rects[1].left);
  EXPECT_EQ(rects[0].right, rects[1].right) << "a column's items are as wide as its widest";
  EXPECT_EQ(rects[2].left, rects[1].right) << "a break starts the next column at once";
  EXPECT_EQ(rects[2].top, rects[0].top);
  EXPECT_EQ(rects[3].top, rects[1].top);
  EXPECT_LT(rects[2].right - rects[2].left, rects[1].right - rects[1].left);
  EXPECT_GT(rects[4].left, rects[3].right) << "a bar break leaves room for its line";
  EXPECT_EQ(rects[4].top, rects[0].top);
  wintest::SetHandler(nullptr);

  struct Case {
    std::vector<int> keys;
    int want;
  };
  for (const Case& c : {Case{{VK_DOWN, VK_RIGHT, VK_RETURN}, 3}, Case{{VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 4},
                        Case{{VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RETURN}, 5},
                        Case{{VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT, VK_RETURN}, 1},
                        Case{{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 3}}) {
    for (int vk : c.keys) Key(vk);
    EXPECT_EQ(TrackPopupMenuEx(cols, TPM_RETURNCMD, 300, 300, owner, nullptr), c.want);
    Pump();
  }
  DestroyMenu(cols);
}
