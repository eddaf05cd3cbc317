// MDI forms: the main form's client window holds the children, activates them and hands a maximised state on,
// lists them in the window menu, arranges them, and scrolls over children that lie outside.
#include <gtest/gtest.h>

#include "platform/forms/menus.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

class MDI : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Application->CreateForm(main);  // the children find their client through the main form
    main->SetFormStyle(TFormStyle::fsMDIForm);
    main->SetBounds(20, 20, 600, 400);
    menu = new TMainMenu(main);
    window = new TMenuItem(menu);
    window->SetCaption(u"&Window");
    menu->Items()->Add(window);
    auto* tile = new TMenuItem(menu);
    tile->SetCaption(u"Tile");
    window->Add(tile);
    main->SetMenu(menu);
    main->SetWindowMenu(window);
    main->Show();
    ctltest::Pump();
  }
  void TearDown() override {
    delete main;  // its children go with it
    ControlTest::TearDown();
  }
  TForm* Child(const std::u16string& caption, int x, int y) {
    auto* f = new TForm(Application);
    f->SetFormStyle(TFormStyle::fsMDIChild);
    f->SetCaption(caption);
    f->SetBounds(x, y, 200, 150);
    f->Show();
    ctltest::Pump();
    return f;
  }
  std::vector<std::u16string> WindowList() {
    std::vector<std::u16string> out;
    win::HMENU m = window->Handle();
    for (int i = 0; i < win::GetMenuItemCount(m); ++i) {
      char16_t buf[64] = {};
      win::GetMenuStringW(m, static_cast<win::UINT>(i), buf, 64, win::MF_BYPOSITION);
      const bool checked = win::GetMenuState(m, static_cast<win::UINT>(i), win::MF_BYPOSITION) & win::MF_CHECKED;
      const bool sep = win::GetMenuState(m, static_cast<win::UINT>(i), win::MF_BYPOSITION) & win::MF_SEPARATOR;
      out.push_back(sep ? u"-" : std::u16string(buf) + (checked ? u"*" : u""));
    }
    return out;
  }
  TForm* main = nullptr;
  TMainMenu* menu = nullptr;
  TMenuItem* window = nullptr;
};

TEST_F(MDI, ChildrenLiveInTheClientAndTheActiveOneIsListedChecked) {
  ASSERT_TRUE(main->ClientHandle());
  TForm* a = Child(u"A", 10, 10);
  TForm* b = Child(u"B", 40, 40);
  EXPECT_EQ(win::GetParent(a->Handle()), main->ClientHandle());
  EXPECT_EQ(main->ActiveMDIChild(), b);
  EXPECT_EQ(main->MDIChildCount(), 2);
  EXPECT_EQ(WindowList(), (std::vector<std::u16string>{u"Tile", u"-", u"&1 A", u"&2 B*"}));

  // The window menu's command activates its child; hiding takes a child off the list.
  main->Perform(win::WM_COMMAND, static_cast<win::WPARAM>(win::GetDlgCtrlID(a->Handle())), 0);
  EXPECT_EQ(main->ActiveMDIChild(), a);
  b->Hide();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIREFRESHMENU, 0, 0);
  EXPECT_EQ(WindowList(), (std::vector<std::u16string>{u"Tile", u"-", u"&1 A*"}));

  // Freeing the active child activates the next one; the ids stay contiguous.
  b->Show();
  main->Perform(win::WM_COMMAND, static_cast<win::WPARAM>(win::GetDlgCtrlID(b->Handle())), 0);
  const int firstId = win::GetDlgCtrlID(a->Handle());
  delete b;
  ctltest::Pump();
  EXPECT_EQ(main->ActiveMDIChild(), a);
  EXPECT_EQ(win::GetDlgCtrlID(a->Handle()), firstId);
  EXPECT_EQ(WindowList(), (std::vector<std::u16string>{u"Tile", u"-", u"&1 A*"}));

  // A menu made again with new handles still lists the children.
  auto* cascade = new TMenuItem(menu);
  cascade->SetCaption(u"Cascade");
  window->Add(cascade);
  EXPECT_EQ(WindowList(), (std::vector<std::u16string>{u"Tile", u"Cascade", u"-", u"&1 A*"}));
}

TEST_F(MDI, TheClientFillsWhatTheFormsClientAreaBecomes) {
  auto clientMatches = [&] {
    win::RECT form{}, client{};
    win::GetClientRect(main->Handle(), &form);
    win::GetWindowRect(main->ClientHandle(), &client);
    return client.right - client.left == form.right && client.bottom - client.top == form.bottom;
  };
  EXPECT_TRUE(clientMatches());
  main->SetMenu(nullptr);  // the menu bar goes: the same bounds, a taller client area
  ctltest::Pump();
  EXPECT_TRUE(clientMatches());
}

TEST_F(MDI, AMaximisedActiveChildHandsItsStateOnAndFillsTheClient) {
  TForm* a = Child(u"A", 10, 10);
  TForm* b = Child(u"B", 40, 40);
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  win::BOOL zoomed = win::FALSE;
  win::SendMessageW(main->ClientHandle(), win::WM_MDIGETACTIVE, 0, reinterpret_cast<win::LPARAM>(&zoomed));
  EXPECT_TRUE(zoomed);
  win::RECT client{}, child{};
  win::GetClientRect(main->ClientHandle(), &client);
  win::GetClientRect(b->Handle(), &child);
  win::MapWindowPoints(b->Handle(), main->ClientHandle(), reinterpret_cast<win::POINT*>(&child), 2);
  EXPECT_EQ(child.left, 0);
  EXPECT_EQ(child.right, client.right);
  EXPECT_EQ(child.top, 0);  // the caption lies above the client, which clips it
  EXPECT_EQ(child.bottom, client.bottom);

  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  EXPECT_TRUE(win::IsZoomed(a->Handle()));
  EXPECT_FALSE(win::IsZoomed(b->Handle()));
  win::SendMessageW(main->ClientHandle(), win::WM_MDIRESTORE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  EXPECT_FALSE(win::IsZoomed(a->Handle()));
}

TEST_F(MDI, TileAndCascadePlaceTheVisibleChildren) {
  TForm* a = Child(u"A", 10, 10);
  TForm* b = Child(u"B", 40, 40);
  win::RECT client{};
  win::GetClientRect(main->ClientHandle(), &client);
  main->SetTileMode(TTileMode::tbVertical);
  main->Tile();
  EXPECT_EQ(a->BoundsRect().top, 0);
  EXPECT_EQ(a->Height(), client.bottom);
  EXPECT_EQ(a->Width() + b->Width(), client.right);  // side by side
  main->Cascade();
  const int step = win::GetSystemMetrics(win::SM_CYCAPTION) + win::GetSystemMetrics(win::SM_CYFRAME);
  EXPECT_EQ(a->Left(), 0);  // the bottom child first, the active one last
  EXPECT_EQ(b->Left(), step);
  EXPECT_EQ(b->Top(), step);
}

// The active child's menu joins the main form's bar by group index: its item of group 1 takes the place of the
// main form's, its item of group 5 comes before the item of group 9, and the bar's commands reach the child's items.
TEST_F(MDI, TheActiveChildsMenuIsMergedIntoTheBarAndItsCommandsReachIt) {
  window->SetGroupIndex(9);
  auto* edit = new TMenuItem(menu);
  edit->SetCaption(u"Edit");
  edit->SetGroupIndex(1);
  menu->Items()->Insert(0, edit);
  std::vector<std::u16string> clicked;
  auto item = [&](TMenu* Owner, const char16_t* Caption, int Group) {
    auto* i = new TMenuItem(Owner);
    i->SetCaption(Caption);
    i->SetGroupIndex(static_cast<win::BYTE>(Group));
    i->OnClick = [&clicked, i](rtl::TObject*) { clicked.push_back(i->Caption()); };
    return i;
  };
  auto bar = [&] {
    std::vector<std::u16string> out;
    const win::HMENU m = win::GetMenu(main->Handle());
    for (int i = 0; i < win::GetMenuItemCount(m); ++i) {
      char16_t buf[32] = {};
      win::GetMenuStringW(m, static_cast<win::UINT>(i), buf, 32, win::MF_BYPOSITION);
      out.emplace_back(buf);
    }
    return out;
  };
  TForm* a = Child(u"A", 10, 10);
  TForm* b = Child(u"B", 40, 40);
  auto* childMenu = new TMainMenu(b);
  TMenuItem* file = item(childMenu, u"File", 1);
  file->Add(item(childMenu, u"Open", 0));
  childMenu->Items()->Add(file);
  childMenu->Items()->Add(item(childMenu, u"Tools", 5));
  b->SetMenu(childMenu);
  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Edit", u"&Window"}));
  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  ctltest::Pump();
  ASSERT_EQ(bar(), (std::vector<std::u16string>{u"File", u"Tools", u"&Window"}));
  const win::HMENU m = win::GetMenu(main->Handle());
  main->Perform(win::WM_COMMAND, win::GetMenuItemID(win::GetSubMenu(m, 0), 0), 0);
  main->Perform(win::WM_COMMAND, win::GetMenuItemID(m, 1), 0);
  EXPECT_EQ(clicked, (std::vector<std::u16string>{u"Open", u"Tools"}));
  // The window menu still lists the children.
  EXPECT_EQ(WindowList(), (std::vector<std::u16string>{u"Tile", u"-", u"&1 A", u"&2 B*"}));
  // The child's menu goes with the child.
  delete b;
  ctltest::Pump();
  EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Edit", u"&Window"}));
}

TEST_F(MDI, ChildrenOutsideTheClientGetScrollBarsThatMoveThem) {
  TForm* a = Child(u"A", 10, 10);
  Child(u"B", 700, 20);  // beyond the right edge
  ctltest::Pump();
  const win::HWND client = main->ClientHandle();
  ASSERT_TRUE(win::GetWindowLongW(client, win::GWL_STYLE) & win::WS_HSCROLL);
  EXPECT_FALSE(win::GetWindowLongW(client, win::GWL_STYLE) & win::WS_VSCROLL);
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(client, win::SB_HORZ, &si);
  win::RECT rc{};
  win::GetClientRect(client, &rc);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 700 + 200 - 1);
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(static_cast<int>(si.nPage), rc.right);

  // The thumb released at 100 moves the children 100 pixels to the left; the bar then shows the new view.
  win::SendMessageW(client, win::WM_HSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 100), 0);
  ctltest::Pump();
  EXPECT_EQ(a->Left(), 10 - 100);
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(client, win::SB_HORZ, &si);
  EXPECT_EQ(si.nMin, -90);
  EXPECT_EQ(si.nPos, 0);
}

}  // namespace
