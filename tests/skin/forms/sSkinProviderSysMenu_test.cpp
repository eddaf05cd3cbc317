// The skinned system menu of a form: its items mirror the window menu (texts, extra commands, the provider's
// sub-menu), their visibility and enabling follow the window's state and style, the skin list is laid out in
// columns, and the skinned drop rebuilds that list each time.
#include <gtest/gtest.h>

#include "platform/win/menu.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/sConst.h"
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

TEST_F(SysMenuTest, ItemsByWindowStateAndStyle) {
  struct Case {
    TFormBorderStyle style;
    forms::TWindowState state;
    std::vector<String> visible;
    bool restore, move, maximize;  // enabled
  };
  const std::vector<Case> cases{
      {TFormBorderStyle::bsSizeable,
       forms::TWindowState::wsNormal,
       {u"Восстановить", u"Переместить", u"Размер", u"Свернуть", u"Развернуть", u"-", u"Закрыть"},
       false,
       true,
       true},
      {TFormBorderStyle::bsSizeable,
       forms::TWindowState::wsMaximized,
       {u"Восстановить", u"Переместить", u"Размер", u"Свернуть", u"Развернуть", u"-", u"Закрыть"},
       true,
       false,
       true},
      {TFormBorderStyle::bsDialog,
       forms::TWindowState::wsNormal,
       {u"Переместить", u"-", u"Закрыть"},
       false,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 10 + static_cast<int>(c.state));
    TsSkinProvider* p = Skinned(c.style);
    form->SetWindowState(c.state);
    Pump();
    TsSystemMenu* m = p->SystemMenu;
    m->UpdateItems(false);
    EXPECT_EQ(Visible(m), c.visible);
    EXPECT_EQ(m->ItemRestore->Enabled(), c.restore);
    EXPECT_EQ(m->ItemMove->Enabled(), c.move);
    EXPECT_EQ(m->ItemMaximize->Enabled(), c.maximize);
    form->Free();
    form = nullptr;
    Pump();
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
