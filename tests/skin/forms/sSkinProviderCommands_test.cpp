// The skinned form's link to the skinned menus and the library commands it answers: a new skin hooks the menus of
// the program and of the form and drops the painter's cached popup images, removing the skin unhooks the form's
// menus; owner-drawn menu-line items and the form's context menu are hooked as the platform asks for them; glued
// moves are suspended, the form's opacity set and the animated rescale started by command.
#include <gtest/gtest.h>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/win/dwmapi.h"
#include "platform/win/menu.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "tests/skin/forms/support/formfixture.h"

using namespace skin;
using forms::TMenuItem;

namespace {

win::WPARAM Command(int Code) { return static_cast<win::WPARAM>(Code) << 16; }

class CommandTest : public formtest::FormTest {
 protected:
  void SetUp() override {
    formtest::FormTest::SetUp();
    StartSkin(true);
    painter = dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus());
    ASSERT_NE(painter, nullptr);
  }
  void TearDown() override {
    win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0);
    display::Headless().SetCompositionEnabled(false);
    ClearMenuInfos();
    formtest::FormTest::TearDown();
  }
  static forms::TPopupMenu* NewPopup(rtl::TComponent* Owner) {
    auto* menu = new forms::TPopupMenu(Owner);
    for (const char16_t* c : {u"One", u"Two"}) {
      auto* item = new TMenuItem(menu);
      item->SetCaption(c);
      menu->Items()->Add(item);
    }
    return menu;
  }
  bool Hooked(forms::TPopupMenu* Menu) {
    return Menu->OwnerDraw() && painter->HasPopupHandlers(Menu->Items()->Items(0)) &&
           painter->HasPopupHandlers(Menu->Items()->Items(1));
  }
  static std::uint8_t Alpha(win::HWND h) {
    win::BYTE a = 0;
    win::DWORD flags = 0;
    return win::GetLayeredWindowAttributes(h, nullptr, &a, &flags) && (flags & win::LWA_ALPHA) ? a : 255;
  }
  static bool Layered(win::HWND h) {
    return static_cast<std::uint32_t>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED;
  }

  TsSkinableMenus* painter = nullptr;
};

TEST_F(CommandTest, NewSkinHooksTheMenusAndDropsCachedPopupImagesRemovalUnhooksTheFormsMenus) {
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  ASSERT_TRUE(p->SkinData()->Skinned());
  forms::TPopupMenu* own = NewPopup(f);
  forms::TPopupMenu* elsewhere = NewPopup(forms::Application);
  EXPECT_FALSE(Hooked(own));
  painter->GetMenuInfo(own->Items()->Items(0), nullptr, nullptr);
  ASSERT_EQ(MenuInfos.size(), 1u);

  // The skin is announced again (as after a change of skin): every menu of the program gets the painter.
  manager->UpdateSkin(true);
  EXPECT_TRUE(Hooked(own));
  EXPECT_TRUE(Hooked(elsewhere));
  EXPECT_TRUE(MenuInfos.empty()) << "popup images of the old skin are dropped";

  // The skin goes: the form's menus are painted by the platform again.
  manager->SetActive(false);
  EXPECT_FALSE(p->SkinData()->Skinned());
  EXPECT_FALSE(own->OwnerDraw());
  EXPECT_FALSE(painter->HasPopupHandlers(own->Items()->Items(0)));

  // The skin comes back while the form is not skinned: the form takes it and its menus are hooked again.
  manager->SetActive(true);
  EXPECT_TRUE(p->SkinData()->Skinned());
  EXPECT_TRUE(Hooked(own));
}

TEST_F(CommandTest, ContextMenuIsHookedAsTheManagerSkinsPopups) {
  forms::TForm* f = NewForm();
  Attach(f);
  forms::TPopupMenu* menu = NewPopup(f);
  menu->SetAutoPopup(false);  // the platform would run the menu's loop
  f->SetPopupMenu(menu);
  for (const bool skinned : {true, false, true}) {
    manager->SetSkinnedPopups(skinned);
    menu->SetOwnerDraw(!skinned);
    win::SendMessageW(f->Handle(), win::WM_CONTEXTMENU, reinterpret_cast<win::WPARAM>(f->Handle()), -1);
    EXPECT_EQ(menu->OwnerDraw(), skinned);
    EXPECT_EQ(painter->HasPopupHandlers(menu->Items()->Items(1)), skinned);
  }
}

TEST_F(CommandTest, MeasuredMenuLineItemGetsTheSkinnedPainter) {
  forms::TForm* f = NewForm();
  auto* menu = new forms::TMainMenu(f);
  auto* top = new TMenuItem(menu);
  top->SetCaption(u"File");
  menu->Items()->Add(top);
  auto* sub = new TMenuItem(menu);
  sub->SetCaption(u"Open");
  top->Add(sub);
  f->SetMenu(menu);
  Pump();
  TsSkinProvider* p = Attach(f);
  ASSERT_TRUE(p->HasMenuLine());
  top->OnAdvancedDrawItem = nullptr;
  top->OnMeasureItem = nullptr;
  // Something other than a menu item is left alone.
  win::MEASUREITEMSTRUCT mis{};
  mis.CtlType = win::ODT_BUTTON;
  mis.itemID = static_cast<win::UINT>(top->Command());
  win::SendMessageW(f->Handle(), win::WM_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&mis));
  EXPECT_FALSE(top->OnMeasureItem);
  mis.CtlType = win::ODT_MENU;
  win::SendMessageW(f->Handle(), win::WM_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&mis));
  EXPECT_TRUE(top->OnMeasureItem);
  EXPECT_TRUE(top->OnAdvancedDrawItem);
  EXPECT_FALSE(painter->HasPopupHandlers(top)) << "a menu-bar item is painted over the menu line";
  mis.itemID = static_cast<win::UINT>(sub->Command());
  win::SendMessageW(f->Handle(), win::WM_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&mis));
  EXPECT_TRUE(painter->HasPopupHandlers(sub));
}

TEST_F(CommandTest, GluedMoveCanBeSuspendedByCommand) {
  forms::TForm* master = NewForm();
  TsSkinProvider* p = Attach(master);
  master->SetBounds(100, 100, 300, 200);
  p->GluedForms->Add(u"Slave");
  forms::TForm* slave = NewForm();
  slave->SetName(u"Slave");
  slave->SetBounds(400, 150, 200, 100);
  Attach(slave);
  Pump();
  UpdateGluedForms(p);
  const win::HWND h = master->Handle();
  EXPECT_EQ(win::SendMessageW(h, SM_ALPHACMD, Command(skcIsFormMoving), 0), 0);
  win::SendMessageW(h, SM_ALPHACMD, Command(skcSetFormMoving), 1);
  EXPECT_EQ(win::SendMessageW(h, SM_ALPHACMD, Command(skcIsFormMoving), 0), 1);
  master->SetBounds(100, 120, 300, 200);
  EXPECT_EQ(slave->Top(), 150) << "the slave stays while glued moves are suspended";
  win::SendMessageW(h, SM_ALPHACMD, Command(skcSetFormMoving), 0);
  EXPECT_EQ(win::SendMessageW(h, SM_ALPHACMD, Command(skcIsFormMoving), 0), 0);
  UpdateGluedForms(p);
  master->SetBounds(70, 120, 300, 200);
  EXPECT_EQ(slave->Left(), 370);
  EXPECT_EQ(slave->Top(), 150);
}

TEST_F(CommandTest, AlphaCommandMakesAVisibleFormTranslucentOrOpaque) {
  forms::TForm* f = NewForm();
  Attach(f);
  const win::HWND h = f->Handle();
  win::SendMessageW(h, SM_ALPHACMD, Command(skcSetFormAlpha), 128);
  EXPECT_TRUE(Layered(h));
  EXPECT_EQ(Alpha(h), 128);
  win::SendMessageW(h, SM_ALPHACMD, Command(skcSetFormAlpha), 255);
  EXPECT_FALSE(Layered(h));
  // A hidden form is left as it is.
  f->Hide();
  win::SendMessageW(h, SM_ALPHACMD, Command(skcSetFormAlpha), 64);
  EXPECT_FALSE(Layered(h));
}

TEST_F(CommandTest, RescaleCommandStartsTheAnimatedRescaleToTheGivenDensity) {
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  const int w = f->Width();
  win::SendMessageW(f->Handle(), SM_ALPHACMD, Command(87), (144 << 16) | 1);
  TacScaleThread* t = p->FScaleThread;
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->CanRecreate);
  EXPECT_EQ(t->NewBoundsRect.right - t->NewBoundsRect.left, w * 144 / 96);
  EXPECT_TRUE(Layered(f->Handle()));
  for (int i = 0; i < 200 && p->FScaleThread; ++i) RunFor(10);
  EXPECT_EQ(p->FScaleThread, nullptr);
  RunFor(30);  // the thread wakes, ends and frees itself
  EXPECT_FALSE(Layered(f->Handle()));
}

TEST_F(CommandTest, AMovedPanelGivesTheMinimiseFlightItsNewTarget) {
  display::Headless().SetCompositionEnabled(true);  // the flights need a compositing desktop
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  manager->AnimEffects()->Minimizing()->SetTime(6);  // a flight of one step: it lies at its target at once
  win::RECT bottomPanel{0, 0, 1920, 1040};
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, &bottomPanel, 0);
  win::SendMessageW(f->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Minimized);
  const int h = t->RectTo.bottom - t->RectTo.top;
  EXPECT_GE(t->RectTo.top, 1040 - h);
  // The panel goes to the top of the screen: the flight back starts there.
  win::RECT topPanel{0, 40, 1920, 1080};
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, &topPanel, 2 /* send the change */);
  EXPECT_EQ(t->RectTo.top + h / 2, 20);
  EXPECT_EQ(t->RectTo.bottom - t->RectTo.top, h);
  EXPECT_EQ(t->CurTop, t->RectTo.top);
  EXPECT_EQ(t->CurLeft, t->RectTo.left);
}

TEST_F(CommandTest, DesktopTransitionsAreOffWhileTheFrameIsSkinned) {
  display::Headless().SetCompositionEnabled(true);
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  auto transitionsOff = [&] {
    win::BOOL off = win::FALSE;
    win::DwmGetWindowAttribute(f->Handle(), win::DWMWA_TRANSITIONS_FORCEDISABLED, &off, sizeof off);
    return off != win::FALSE;
  };
  auto showAgain = [&] {
    f->Hide();
    f->Show();
    Pump();
  };
  showAgain();
  EXPECT_TRUE(transitionsOff());
  manager->SetActive(false);
  EXPECT_FALSE(transitionsOff());
  showAgain();
  EXPECT_FALSE(transitionsOff());
  // The skin comes back to the shown form.
  manager->SetActive(true);
  ASSERT_TRUE(p->SkinData()->Skinned());
  EXPECT_TRUE(transitionsOff());
}

int menuWindows = 0;
win::LRESULT CountMenuWindows(int Code, win::WPARAM WParam, win::LPARAM LParam) {
  if (Code == win::HCBT_CREATEWND && LParam) {
    const win::CREATESTRUCTW* cs = reinterpret_cast<const win::CBT_CREATEWNDW*>(LParam)->lpcs;
    if (cs && reinterpret_cast<std::uintptr_t>(cs->lpszClass) == 32768) ++menuWindows;
  }
  return win::CallNextHookEx(nullptr, Code, WParam, LParam);
}

TEST_F(CommandTest, TaskbarMenuRequestToTheApplicationDropsTheMainFormsSkinnedSystemMenu) {
  forms::TForm* main = nullptr;
  forms::Application->CreateForm(main);
  ASSERT_EQ(forms::Application->MainForm(), main);
  main->Show();
  Attach(main);
  Pump();
  win::HHOOK hook = win::SetWindowsHookExW(win::WH_CBT, CountMenuWindows, nullptr, win::GetCurrentThreadId());
  const auto escape = [] {  // waits for the menu loop the drop starts
    for (auto kind : {display::EventKind::KeyDown, display::EventKind::KeyUp}) {
      display::Event e;
      e.kind = kind;
      e.vk = win::VK_ESCAPE;
      display::Headless().Inject(e);
    }
  };
  for (const bool onTaskbar : {false, true}) {
    forms::Application->SetMainFormOnTaskBar(onTaskbar);
    menuWindows = 0;
    if (onTaskbar) escape();
    win::SendMessageW(forms::Application->Handle(), WM_POPUPSYSMENU, 0, 0);
    Pump();
    EXPECT_EQ(menuWindows, onTaskbar ? 1 : 0) << onTaskbar;
  }
  win::UnhookWindowsHookEx(hook);
  forms::Application->SetMainFormOnTaskBar(false);
  main->Free();
}

// A translucent drag of a form with an extended-border window moves the border window alone: its frame snaps and
// the glued forms follow it.
class BorderDragTest : public formtest::FormTest {};

TEST_F(BorderDragTest, BorderWindowDraggedAloneSnapsTheFrameAndCarriesTheGluedForms) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  forms::TForm* master = NewForm();
  master->SetBounds(300, 200, 300, 200);
  TsSkinProvider* p = Attach(master);
  Pump();
  ASSERT_TRUE(p->BorderForm && p->BorderForm->AForm);
  const win::HWND bw = p->BorderForm->AForm->Handle();
  const TPoint o = p->BorderForm->FrameOffset();
  win::RECT br{};
  win::GetWindowRect(bw, &br);
  ASSERT_EQ(br.left + o.x, master->Left());
  ASSERT_EQ(br.top + o.y, master->Top());
  // The slave touches the master's right edge as the skin draws them (their extended borders included).
  const int e = GetExtraBorderWidth(p->BorderForm, master->Handle());
  forms::TForm* slave = NewForm();
  slave->SetName(u"Slave");
  slave->SetBounds(600 + 2 * e, 250, 200, 100);
  Attach(slave);
  p->GluedForms->Add(u"Slave");
  Pump();
  UpdateGluedForms(p);
  ASSERT_TRUE(IsGluedSlave(p, slave));

  p->FFormState |= fsBlendMoving;
  const auto moveBorder = [&](int X, int Y) {
    win::SetWindowPos(bw, nullptr, X, Y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  };
  moveBorder(br.left + 50, br.top + 30);
  EXPECT_EQ(master->Left(), 300) << "the form waits where it was";
  EXPECT_EQ(slave->Left(), 650 + 2 * e);
  EXPECT_EQ(slave->Top(), 280);
  // With snapping, a frame dropped a few pixels from the work area's left edge lands with its extended border on
  // that edge.
  p->ScreenSnap = true;
  moveBorder(-o.x + e + 5, br.top + 30);
  win::GetWindowRect(bw, &br);
  EXPECT_EQ(br.left + o.x, e);
  EXPECT_EQ(slave->Left(), e + 300 + 2 * e);
  p->FFormState &= ~fsBlendMoving;
  display::Headless().SetCompositionEnabled(false);
}

}  // namespace
