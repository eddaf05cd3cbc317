// Menus: popups as modal loops, radio groups, owner drawing, main-menu shortcuts.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/forms/menus.h"
#include "platform/forms/imglist.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/formstest.h"

using namespace forms;

namespace {

class Menus : public formstest::FormsTest {
 protected:
  // Popups are opened from an active form, as a control's context menu is.
  void SetUp() override {
    FormsTest::SetUp();
    host_ = new TForm(nullptr);
    host_->Show();
    Pump();
  }
  TForm* host_ = nullptr;
  TMenuItem* Item(TComponent* owner, const String& caption, std::vector<String>* clicks = nullptr) {
    auto* i = new TMenuItem(owner);
    i->SetCaption(caption);
    if (clicks) i->OnClick = [clicks, caption](TObject*) { clicks->push_back(caption); };
    return i;
  }
};

TEST_F(Menus, PopupRunsModallyAndClicksTheChosenItem) {
  TPopupMenu menu(nullptr);
  std::vector<String> clicks;
  menu.Items()->Add(Item(&menu, u"&Open", &clicks));
  menu.Items()->Add(Item(&menu, cLineCaption));
  TMenuItem* disabled = Item(&menu, u"&Disabled", &clicks);
  disabled->SetEnabled(false);
  menu.Items()->Add(disabled);
  menu.Items()->Add(Item(&menu, u"E&xit", &clicks));
  bool popped = false;
  menu.OnPopup = [&](TObject*) { popped = true; };

  Key('X', 0, u"x");
  menu.Popup(100, 100);
  EXPECT_TRUE(popped);
  EXPECT_EQ(clicks, std::vector<String>{u"E&xit"});

  Key(win::VK_ESCAPE);
  menu.Popup(100, 100);
  EXPECT_EQ(clicks.size(), 1u) << "Esc closes without a command";

  // The handle follows the tree: a hidden item leaves the menu.
  menu.Items()->Items(0)->SetVisible(false);
  EXPECT_EQ(win::GetMenuItemCount(menu.Handle()), 3);
  EXPECT_EQ(win::GetMenuState(menu.Handle(), disabled->Command(), win::MF_BYCOMMAND) & win::MF_GRAYED, win::MF_GRAYED);
}

TEST_F(Menus, RadioItemsOfAGroupExcludeEachOther) {
  TPopupMenu menu(nullptr);
  TMenuItem* items[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = Item(&menu, u"R" + rtl::IntToStr(i));
    items[i]->SetRadioItem(true);
    items[i]->SetAutoCheck(true);
    items[i]->SetGroupIndex(i < 2 ? 1 : 2);
    menu.Items()->Add(items[i]);
  }
  items[0]->SetChecked(true);
  items[2]->SetChecked(true);
  items[1]->Click();
  EXPECT_FALSE(items[0]->Checked());
  EXPECT_TRUE(items[1]->Checked());
  EXPECT_TRUE(items[2]->Checked()) << "another group is left alone";
  EXPECT_NE(win::GetMenuState(menu.Handle(), items[1]->Command(), win::MF_BYCOMMAND) & win::MF_CHECKED, 0u);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawn) {
  TPopupMenu menu(nullptr);
  menu.SetOwnerDraw(true);
  TMenuItem* item = Item(&menu, u"Wide");
  item->OnMeasureItem = [](TObject*, TCanvas*, int& w, int& h) {
    w = 150;
    h = 30;
  };
  std::vector<TRect> drawn;
  bool selected_seen = false;
  item->OnAdvancedDrawItem = [&](TObject*, TCanvas* canvas, const TRect& r, TOwnerDrawState state) {
    drawn.push_back(r);
    if (state.Contains(TOwnerDrawStateFlag::odSelected)) selected_seen = true;
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(r);
  };
  menu.Items()->Add(item);
  Key(win::VK_DOWN);
  Key(win::VK_ESCAPE);
  menu.Popup(50, 50);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().bottom - drawn.back().top, 30);
  EXPECT_GE(drawn.back().right - drawn.back().left, 150);
  EXPECT_TRUE(selected_seen);
}

TEST_F(Menus, ImagesMakeTheMenuOwnerDrawnAndAreDrawnBesideTheText) {
  TPopupMenu menu(nullptr);
  TImageList images(24, 24);
  TBitmap red(24, 24);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 24, 24});
  images.Add(&red, nullptr);
  menu.SetImages(&images);
  TMenuItem* item = Item(&menu, u"&Red");
  item->SetImageIndex(0);
  menu.Items()->Add(item);
  win::MENUITEMINFOW mi;
  mi.fMask = win::MIIM_FTYPE;
  ASSERT_TRUE(win::GetMenuItemInfoW(menu.Handle(), 0, win::TRUE, &mi));
  EXPECT_TRUE(mi.fType & win::MFT_OWNERDRAW);

  win::MEASUREITEMSTRUCT measure;
  measure.CtlType = win::ODT_MENU;
  measure.itemData = reinterpret_cast<win::ULONG_PTR>(item);
  TMessage m{win::WM_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&measure), 0};
  ASSERT_TRUE(TMenu::DispatchOwnerDraw(m));
  EXPECT_GE(measure.itemHeight, 28u);

  TBitmap target(static_cast<int>(measure.itemWidth), static_cast<int>(measure.itemHeight));
  win::DRAWITEMSTRUCT draw;
  draw.CtlType = win::ODT_MENU;
  draw.itemData = reinterpret_cast<win::ULONG_PTR>(item);
  draw.hDC = target.Canvas()->Handle();
  draw.rcItem = {0, 0, target.Width(), target.Height()};
  m = {win::WM_DRAWITEM, 0, reinterpret_cast<win::LPARAM>(&draw), 0};
  ASSERT_TRUE(TMenu::DispatchOwnerDraw(m));
  EXPECT_EQ(target.Canvas()->Pixels(3 + 12, target.Height() / 2), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), ColorToRGB(clMenu));

  measure.itemData = 12345;  // not an item: left to the window
  m = {win::WM_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&measure), 0};
  EXPECT_FALSE(TMenu::DispatchOwnerDraw(m));
}

TEST_F(Menus, MainMenuShortcutsReachTheItemThroughTheFocusedControl) {
  auto* form = new TForm(nullptr);
  auto* menu = new TMainMenu(form);
  std::vector<String> clicks;
  TMenuItem* file = Item(form, u"&File");
  TMenuItem* save = Item(form, u"&Save", &clicks);
  save->SetShortCut(ShortCut('S', {TShiftStateFlag::ssCtrl}));
  file->Add(save);
  menu->Items()->Add(file);
  form->SetMenu(menu);
  form->Show();
  Pump();
  EXPECT_EQ(win::GetMenu(form->Handle()), menu->Handle());
  EXPECT_EQ(win::GetMenuItemCount(menu->Handle()), 1);
  Key('S', display::kControl);
  Pump();
  EXPECT_EQ(clicks, std::vector<String>{u"&Save"});
  save->SetEnabled(false);
  Key('S', display::kControl);
  Pump();
  EXPECT_EQ(clicks.size(), 1u) << "a disabled item ignores its shortcut";
}

}  // namespace
