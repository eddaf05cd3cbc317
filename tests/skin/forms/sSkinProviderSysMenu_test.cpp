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
  forms::TForm* form = nullptr;
};

TEST_F(SysMenuTest, ItemsFollowTheWindowMenuWithItsExtraCommandsBeforeClose) {
  TsSkinProvider* p = Skinned();
  win::HMENU sys = win::GetSystemMenu(form->Handle(), win::FALSE);
  win::AppendMenuW(sys, win::MF_STRING, 100, u"Extra\tCtrl+E");
  win::AppendMenuW(sys, win::MF_STRING, 101, u"\tCtrl+Q");  // a text that is all shortcut
  TsSystemMenu* m = p->SystemMenu;
  m->UpdateItems(true);
  std::vector<String> all;
  for (int i = 0; i < m->Items()->Count(); ++i) all.push_back(forms::StripHotkey(m->Items()->Items(i)->Caption()));
  const std::vector<String> want{
      u"Восстановить", u"Переместить", u"Размер", u"Свернуть", u"Развернуть", u"-", u"Extra", u"", u"-", u"Закрыть"};
  EXPECT_EQ(all, want);
  EXPECT_EQ(m->ExtItemsCount, 2);
  EXPECT_EQ(m->Items()->Items(7)->ShortCut(), forms::TextToShortCut(u"Ctrl+Q"));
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

// The border style bears on the items too: a single-border form is never sized from its menu, whatever its state,
// and a dialog-border one shows only Move and Close. (A sizeable form's menu in each window state is tested beside
// the dialog's menu.)
TEST_F(SysMenuTest, ItemsByBorderStyle) {
  using forms::TWindowState;
  struct Case {
    TFormBorderStyle style;
    TWindowState state;
    const char* items;  // Restore, Move, Size, Minimize, Maximize, Close (see ItemStates)
  };
  const Case cases[] = {
      {TFormBorderStyle::bsSingle, TWindowState::wsNormal, "gegeee"},
      {TFormBorderStyle::bsSingle, TWindowState::wsMaximized, "eggeee"},
      {TFormBorderStyle::bsDialog, TWindowState::wsNormal, "-e---e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 10 + static_cast<int>(c.state));
    TsSkinProvider* p = Skinned(c.style);
    form->SetWindowState(c.state);
    Pump();
    TsSystemMenu* m = p->SystemMenu;
    m->UpdateItems(false);
    EXPECT_EQ(ItemStates({m->ItemRestore, m->ItemMove, m->ItemSize, m->ItemMinimize, m->ItemMaximize, m->ItemClose}),
              c.items);
    form->Free();
    form = nullptr;
    Pump();
  }
}

// A minimised form offers Maximize whatever its style, except the main form standing for the program on the
// taskbar, which offers it as its style allows.
TEST_F(SysMenuTest, AMinimisedMainFormOnTheTaskbarOffersMaximizeAsItsStyleAllows) {
  StartSkin(true);
  forms::TForm* main = nullptr;
  forms::Application->CreateForm(main);
  ASSERT_EQ(forms::Application->MainForm(), main);
  main->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize});
  main->Show();
  Pump();
  TsSkinProvider* mainMenu = Attach(main);
  TsSkinProvider* other = Skinned(TFormBorderStyle::bsDialog);
  forms::Application->SetMainFormOnTaskBar(true);
  struct Case {
    TsSkinProvider* p;
    TFormBorderStyle style;
    bool visible;
  };
  for (const Case& c :
       {Case{other, TFormBorderStyle::bsDialog, true}, Case{mainMenu, TFormBorderStyle::bsSizeable, true},
        Case{mainMenu, TFormBorderStyle::bsDialog, false}}) {
    SCOPED_TRACE(std::string(c.p == other ? "other " : "main ") + std::to_string(static_cast<int>(c.style)));
    forms::TCustomForm* f = c.p->Form();
    f->SetBorderStyle(c.style);
    Pump();
    win::ShowWindow(f->Handle(), win::SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(win::IsIconic(f->Handle()));
    EXPECT_EQ(c.p->SystemMenu->VisibleMax(), c.visible);
    win::ShowWindow(f->Handle(), win::SW_RESTORE);
    Pump();
  }
  forms::Application->SetMainFormOnTaskBar(false);
  main->Free();
}

// Alt+Space drops the skinned menu with the items its own rules give: on a maximised form "Размер" can be chosen and
// is sent to the window, which stays as it is; Enter on the grey "Переместить" sends nothing.
TEST_F(SysMenuTest, AltSpaceDropsTheMenuAndEnterSendsOnlyAnEnabledItem) {
  using forms::TWindowState;
  TsSkinProvider* p = Skinned();
  struct Case {
    TWindowState state;
    int choose;  // the item (by position) to go down to and choose with Enter; -1 none
    bool sent;   // the chosen item's command reaches the window
    // Restore, Move, Size, Minimize, Maximize, as the dropped menu shows them (read when nothing is chosen: a chosen
    // item closes the menu at once)
    std::vector<bool> enabled;
  };
  for (const Case& c : {Case{TWindowState::wsMaximized, -1, false, {true, false, true, true, true}},
                        Case{TWindowState::wsMaximized, 1, false, {}}, Case{TWindowState::wsMaximized, 2, true, {}},
                        Case{TWindowState::wsNormal, -1, false, {false, true, true, true, true}}}) {
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.choose);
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
    if (c.choose >= 0) {
      for (int i = 0; i <= c.choose; ++i) formstest::InjectKey(win::VK_DOWN);
      formstest::InjectKey(win::VK_RETURN);
    }
    RunFor(100);
    win::trace::Enable(false);
    win::KillTimer(reader, 1);
    forms::DeallocateHWnd(reader);
    if (c.choose < 0) {
      ASSERT_EQ(shown, p->SystemMenu->Handle()) << "the skinned menu was dropped and still open";
      EXPECT_EQ(enabled, c.enabled);
      continue;
    }
    TMenuItem* chosen = p->SystemMenu->Items()->Items(c.choose);
    win::UINT selected = 0;
    std::vector<win::WPARAM> sent;
    for (const win::trace::Entry& e : win::trace::Take()) {
      if (e.message == win::WM_MENUSELECT && win::HIWORD(static_cast<win::DWORD>(e.wParam)) != 0xFFFF)  // not closing
        selected = win::LOWORD(static_cast<win::DWORD>(e.wParam));
      if (e.message == win::WM_SYSCOMMAND && e.hwnd == form->Handle() && (e.wParam & 0xFFF0) != win::SC_KEYMENU)
        sent.push_back(e.wParam & 0xFFF0);  // Alt+Space itself comes as the keyboard's menu command
    }
    EXPECT_EQ(selected, chosen->Command()) << "the item chosen was the one last reached";
    EXPECT_EQ(sent,
              c.sent ? std::vector<win::WPARAM>{static_cast<win::WPARAM>(chosen->Tag())} : std::vector<win::WPARAM>{});
    EXPECT_TRUE(win::IsZoomed(form->Handle()));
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
