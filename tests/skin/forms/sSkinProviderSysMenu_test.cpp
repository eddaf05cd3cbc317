// The skinned system menu of a form: its items mirror the window menu (texts, extra commands, the provider's
// sub-menu), their visibility and enabling follow the window's state and style, the skin list is laid out in
// columns, and the skinned drop rebuilds that list each time.
#include <gtest/gtest.h>

#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/sConst.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/forms/support/formfixture.h"

using namespace skin;
using forms::TBorderIcon;
using forms::TFormBorderStyle;
using forms::TMenuItem;

namespace {

class SysMenuTest : public formtest::FormTest {
 protected:
  TsSkinProvider* Skinned(TFormBorderStyle Style = TFormBorderStyle::bsSizeable,
                          forms::TBorderIcons Icons = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                                       TBorderIcon::biMaximize}) {
    if (!manager) StartSkin(true);
    form = NewForm(Style);
    form->SetBorderIcons(Icons);
    TsSkinProvider* p = Attach(form);
    EXPECT_NE(p->SystemMenu, nullptr);
    return p;
  }
  // Captions of the visible items; "-" for lines.
  static std::vector<String> Visible(TsSystemMenu* m) {
    std::vector<String> out;
    for (int i = 0; i < m->Items()->Count(); ++i)
      if (m->Items()->Items(i)->Visible()) out.push_back(forms::StripHotkey(m->Items()->Items(i)->Caption()));
    return out;
  }
  forms::TForm* form = nullptr;
};

TEST_F(SysMenuTest, ItemsFollowTheWindowMenuWithItsExtraCommandsBeforeClose) {
  TsSkinProvider* p = Skinned();
  win::HMENU sys = win::GetSystemMenu(form->Handle(), win::FALSE);
  win::AppendMenuW(sys, win::MF_STRING, 100, u"Extra\tCtrl+E");
  TsSystemMenu* m = p->SystemMenu;
  m->UpdateItems(true);
  std::vector<String> all;
  for (int i = 0; i < m->Items()->Count(); ++i) all.push_back(forms::StripHotkey(m->Items()->Items(i)->Caption()));
  const std::vector<String> want{u"Восстановить", u"Переместить", u"Размер", u"Свернуть", u"Развернуть", u"-",
                                 u"Extra",        u"-",           u"Закрыть"};
  EXPECT_EQ(all, want);
  EXPECT_EQ(m->ExtItemsCount, 1);
  EXPECT_EQ(m->ItemClose->ShortCut(), forms::TextToShortCut(u"Alt+F4"));
  EXPECT_EQ(m->ItemMinimize->ShortCut(), 0) << "only Close and the extra items take their shortcut";
  TMenuItem* extra = m->Items()->Items(6);
  EXPECT_EQ(extra->ShortCut(), forms::TextToShortCut(u"Ctrl+E"));
  EXPECT_EQ(m->ItemRestore->Tag(), static_cast<rtl::NativeInt>(win::SC_RESTORE));

  // Choosing the extra command posts it to the window.
  win::MSG msg{};
  while (win::PeekMessageW(&msg, form->Handle(), win::WM_SYSCOMMAND, win::WM_SYSCOMMAND, win::PM_REMOVE)) {
  }
  extra->Click();
  ASSERT_TRUE(win::PeekMessageW(&msg, form->Handle(), win::WM_SYSCOMMAND, win::WM_SYSCOMMAND, win::PM_REMOVE));
  EXPECT_EQ(msg.wParam, 100u);
}

TEST_F(SysMenuTest, WithoutACloseEntryCloseKeepsItsDefaultTextAndIsNotShown) {
  TsSkinProvider* p = Skinned();
  win::DeleteMenu(win::GetSystemMenu(form->Handle(), win::FALSE), win::SC_CLOSE, win::MF_BYCOMMAND);
  TsSystemMenu* m = p->SystemMenu;
  m->UpdateItems(true);
  ASSERT_NE(m->ItemClose, nullptr);
  EXPECT_EQ(m->ItemClose->Caption(), CaptionClose);
  EXPECT_EQ(m->ItemClose->ShortCut(), 0);
  EXPECT_FALSE(m->ItemClose->Visible());
  EXPECT_FALSE(m->ItemClose->Enabled());
}

// The items the window's state takes away are grey as in the window's own menu: a maximised window is not moved,
// sized or maximised, a minimised one not sized or minimised, a normal one not restored.
TEST_F(SysMenuTest, ItemsByWindowStateAndStyle) {
  using forms::TWindowState;
  const std::vector<String> all{u"Восстановить", u"Переместить", u"Размер", u"Свернуть",
                                u"Развернуть",   u"-",           u"Закрыть"};
  struct Case {
    TFormBorderStyle style;
    TWindowState state;
    std::vector<String> visible;
    std::vector<bool> enabled;  // Restore, Move, Size, Minimize, Maximize
  };
  const std::vector<Case> cases{
      {TFormBorderStyle::bsSizeable, TWindowState::wsNormal, all, {false, true, true, true, true}},
      {TFormBorderStyle::bsSizeable, TWindowState::wsMaximized, all, {true, false, false, true, false}},
      {TFormBorderStyle::bsSizeable, TWindowState::wsMinimized, all, {true, true, false, false, true}},
      {TFormBorderStyle::bsSingle, TWindowState::wsNormal, all, {false, true, false, true, true}},
      {TFormBorderStyle::bsDialog, TWindowState::wsNormal, {u"Переместить", u"-", u"Закрыть"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 10 + static_cast<int>(c.state));
    TsSkinProvider* p = Skinned(c.style);
    form->SetWindowState(c.state);
    Pump();
    TsSystemMenu* m = p->SystemMenu;
    m->UpdateItems(false);
    EXPECT_EQ(Visible(m), c.visible);
    if (c.enabled.empty())
      EXPECT_TRUE(m->ItemMove->Enabled());
    else
      EXPECT_EQ((std::vector<bool>{m->ItemRestore->Enabled(), m->ItemMove->Enabled(), m->ItemSize->Enabled(),
                                   m->ItemMinimize->Enabled(), m->ItemMaximize->Enabled()}),
                c.enabled);
    EXPECT_TRUE(m->ItemClose->Enabled());
    form->Free();
    form = nullptr;
    Pump();
  }
}

// Alt+Space drops the skinned menu with the items the window's state allows; on a maximised form Enter on the grey
// "Размер" leaves the menu open and the window unsized.
TEST_F(SysMenuTest, AltSpaceDropsTheMenuWhoseGreyItemsCannotBeChosen) {
  using forms::TWindowState;
  TsSkinProvider* p = Skinned();
  struct Case {
    TWindowState state;
    bool chooseSize;            // Down to "Размер", then Enter
    std::vector<bool> enabled;  // Restore, Move, Size, Minimize, Maximize, as the dropped menu shows them
  };
  for (const Case& c : {Case{TWindowState::wsMaximized, true, {true, false, false, true, false}},
                        Case{TWindowState::wsNormal, false, {false, true, true, true, true}}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    form->SetWindowState(c.state);
    Pump();
    win::HMENU shown = nullptr;
    std::vector<bool> enabled;
    const win::HWND reader = forms::AllocateHWnd([&](forms::TMessage& msg) {
      if (msg.Msg != win::WM_TIMER) return;
      if (const win::HWND popup = win::FindWindowW(u"#32768", nullptr); popup && !shown) {
        shown = reinterpret_cast<win::HMENU>(win::SendMessageW(popup, win::MN_GETHMENU, 0, 0));
        for (int i = 0; i < 5; ++i) {
          const win::UINT state = win::GetMenuState(shown, static_cast<win::UINT>(i), win::MF_BYPOSITION);
          enabled.push_back(!(state & (win::MF_GRAYED | win::MF_DISABLED)));
        }
      }
      win::EndMenu();
    });
    win::SetTimer(reader, 1, 20, nullptr);
    win::trace::Clear();
    win::trace::Enable(true);
    formstest::InjectKey(win::VK_SPACE, display::kAlt, u" ");
    if (c.chooseSize) {
      for (int i = 0; i < 3; ++i) formstest::InjectKey(win::VK_DOWN);
      formstest::InjectKey(win::VK_RETURN);
    }
    RunFor(100);
    win::trace::Enable(false);
    win::KillTimer(reader, 1);
    forms::DeallocateHWnd(reader);
    ASSERT_EQ(shown, p->SystemMenu->Handle()) << "the skinned menu was dropped and still open";
    EXPECT_EQ(enabled, c.enabled);
    if (c.chooseSize) {
      win::UINT selected = 0;
      for (const win::trace::Entry& e : win::trace::Take()) {
        if (e.message == win::WM_MENUSELECT && win::HIWORD(static_cast<win::DWORD>(e.wParam)) != 0xFFFF)  // not closing
          selected = win::LOWORD(static_cast<win::DWORD>(e.wParam));
        EXPECT_FALSE(e.message == win::WM_SYSCOMMAND && (e.wParam & 0xFFF0) == win::SC_SIZE);
      }
      EXPECT_EQ(selected, p->SystemMenu->ItemSize->Command()) << "\"Размер\" was the item last reached";
      EXPECT_TRUE(win::IsZoomed(form->Handle()));
    }
  }
}

TEST_F(SysMenuTest, ProvidersSubMenuIsCopiedAtItsPlace) {
  TsSkinProvider* p = Skinned();
  auto* popup = new forms::TPopupMenu(form);
  int clicks = 0;
  for (const char16_t* c : {u"Alpha", u"Beta"}) {
    auto* item = new TMenuItem(popup);
    item->SetCaption(c);
    item->OnClick = [&](TObject*) { ++clicks; };
    popup->Items()->Add(item);
  }
  popup->Items()->Items(0)->SetName(u"alpha");
  p->SysSubMenu = new TacSysSubMenu;
  p->SysSubMenu->Caption = u"Tools";
  p->SysSubMenu->PopupMenu = popup;
  struct Case {
    TacMenuItemPos pos;
    int index;  // of the sub-menu item among all items
    const char16_t* divider;
  };
  for (const Case c :
       {Case{TacMenuItemPos::ipTop, 0, u"ac_TopDiv"}, Case{TacMenuItemPos::ipBeforeClose, 6, u"ac_TopDiv"},
        Case{TacMenuItemPos::ipBottom, 8, u"ac_BtmDiv"}}) {
    SCOPED_TRACE(static_cast<int>(c.pos));
    p->SysSubMenu->Position = c.pos;
    TsSystemMenu* m = p->SystemMenu;
    m->UpdateItems(true);
    ASSERT_NE(m->SubMenu, nullptr);
    EXPECT_EQ(m->Items()->IndexOf(m->SubMenu), c.index);
    EXPECT_EQ(m->SubMenu->Caption(), u"Tools");
    ASSERT_EQ(m->SubMenu->Count(), 2);
    EXPECT_EQ(m->SubMenu->Items(0)->Name(), u"alphaCopy");
    EXPECT_TRUE(m->SubMenu->Items(1)->Name().empty()) << "an unnamed item is copied without a name";
    EXPECT_NE(m->FindComponent(c.divider), nullptr);
    m->SubMenu->Items(1)->Click();
  }
  EXPECT_EQ(clicks, 3);
  delete p->SysSubMenu;
  p->SysSubMenu = nullptr;
}

TEST_F(SysMenuTest, SkinListRunsInColumnsOfTwentyAndIsRebuiltOnEachDrop) {
  TsSkinProvider* p = Skinned();
  for (int i = 0; i < 44; ++i) manager->InternalSkins()->Add()->SetName(u"Skin & " + rtl::IntToStr(100 + i));
  manager->InternalSkins()->Add()->SetName(manager->SkinName());  // the current skin is marked in the list
  manager->SkinListController->Reset(true, false);
  p->MakeSkinMenu = true;
  TsSystemMenu* m = p->SystemMenu;
  auto dropAndClose = [&] {
    win::HWND timer = forms::AllocateHWnd([](forms::TMessage& msg) {
      if (msg.Msg == win::WM_TIMER) win::EndMenu();
    });
    win::SetTimer(timer, 1, 30, nullptr);
    p->DropSysMenu(100, 100);
    win::KillTimer(timer, 1);
    forms::DeallocateHWnd(timer);
  };
  dropAndClose();
  dropAndClose();
  TMenuItem* root = m->Items();
  ASSERT_EQ(root->Items(0)->Name(), u"SkinSelectItem");
  EXPECT_EQ(root->Items(0)->Caption(), CaptionAvailableStyles);
  EXPECT_TRUE(root->Items(1)->IsLine());
  EXPECT_FALSE(root->Items(2)->IsLine()) << "one line under the list, however often it is dropped";
  TMenuItem* list = root->Items(0);
  ASSERT_EQ(list->Count(), 45);
  for (int i = 0; i < 45; ++i)
    EXPECT_EQ(list->Items(i)->Break() == forms::TMenuBreak::mbBreak, i == 20 || i == 40) << i;
  for (int i = 0; i < 45; ++i) EXPECT_EQ(list->Items(i)->Checked(), i == 44) << i;
  EXPECT_TRUE(list->Items(44)->Default());
  // A name with "&" shows it and selects exactly that name.
  TMenuItem* amp = list->Items(0);
  EXPECT_EQ(forms::StripHotkey(amp->Caption()), u"Skin & 100");
  amp->Click();
  EXPECT_EQ(manager->SkinName(), u"Skin & 100");
}

}  // namespace
