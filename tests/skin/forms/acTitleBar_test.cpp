// The title bar of a skinned form: its items laid out in the caption band and the caption text fitted between them,
// their hit codes, presses, clicks and drop-down menus, tab groups, and the hover fades of items and caption
// buttons stepping on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acFades.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using forms::TBorderIcon;
using skin::HTITEM;
using skin::TacBtnStyle;
using skin::TacItemAlign;
using skin::TacTitleBarItem;
using skin::TRect;
using skin::TsSkinProvider;
using skin::TsTitleBar;

// A drop-down menu whose popping up is recorded instead of run; While runs while it is "open".
class RecordingMenu : public forms::TPopupMenu {
 public:
  explicit RecordingMenu(rtl::TComponent* AOwner) : forms::TPopupMenu(AOwner) {
    auto* item = new forms::TMenuItem(this);
    item->SetCaption(u"One");
    Items()->Add(item);
  }
  void Popup(int X, int Y) override {
    at.push_back({X, Y});
    if (While) While();
  }
  std::vector<skin::TPoint> at;
  std::function<void()> While;
};

class TitleBarTest : public formtest::FormTest {
 protected:
  TsSkinProvider* Skinned(int Width = 420, const std::string& Metrics = "TITLEHEIGHT=24\r\n") {
    StartSkin(true, Metrics);
    form = NewForm(forms::TFormBorderStyle::bsSizeable, Width, 200);
    form->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize});
    provider = Attach(form);
    bar = new TsTitleBar(form);
    bar->AfterConstruction();
    return provider;
  }
  // An item of a fixed size (at 96 PPI).
  TacTitleBarItem* Add(TacBtnStyle Style, TacItemAlign Align, int W = 20, int H = 18) {
    TacTitleBarItem* i = bar->Items()->Add();
    i->SetStyle(Style);
    i->SetAlign(Align);
    i->SetAutoSize(false);
    i->SetWidth(W);
    i->SetHeight(H);
    return i;
  }
  void Paint() {
    provider->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(provider->PaintAll());
  }
  win::RECT Window() {
    win::RECT w{};
    win::GetWindowRect(form->Handle(), &w);
    return w;
  }
  win::LPARAM At(int X, int Y) {
    const win::RECT w = Window();
    return static_cast<win::LPARAM>(((w.top + Y) & 0xFFFF) << 16 | ((w.left + X) & 0xFFFF));
  }
  win::LPARAM Centre(const TRect& r) { return At((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  int Hit(const TRect& r) {
    const win::RECT w = Window();
    return provider->HitTest(w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2);
  }
  void MouseTo(const TRect& r) {
    const win::RECT w = Window();
    win::SetCursorPos(w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2);
  }
  win::LRESULT Send(win::UINT Msg, win::WPARAM W, win::LPARAM L) {
    return win::SendMessageW(form->Handle(), Msg, W, L);
  }
  // Moves the mouse onto the close button, lets Ms of time pass and gives the button's fade.
  skin::TacSBAnimation* HoverClose(int Ms = 0) {
    const TRect& b = provider->ButtonClose.cpRect;
    MouseTo(b);
    Send(win::WM_NCMOUSEMOVE, win::HTCLOSE, Centre(b));
    if (Ms) RunFor(Ms);
    return provider->ButtonClose.cpTimer;
  }
  // The pixel at the centre of a fade's window, as the display was given it.
  static std::uint32_t FadeCentre(skin::TacFadeAnimation* Fade) {
    const win::HWND h = Fade->AForm->Handle();
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return display::Headless().Pixel(win::DisplaySurfaceOf(h), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
  }
  // Whether a pixel the display holds is the colour, opaque. Premultiplying by full alpha may take one off each
  // channel, depending on whether the picture reached the display premultiplied.
  static ::testing::AssertionResult Opaque(std::uint32_t Pixel, std::uint32_t Rgb) {
    bool same = Pixel >> 24 == 0xFF;
    for (int shift : {0, 8, 16}) {
      const int got = static_cast<int>((Pixel >> shift) & 0xFF), want = static_cast<int>((Rgb >> shift) & 0xFF);
      same &= got == want || got == want - 1;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "0x" << Pixel << " is not 0x" << Rgb << " opaque";
  }
  static int ShownAlpha(skin::TacGlowForm* W) {
    if (!W || !W->HandleAllocated() || !win::IsWindowVisible(W->Handle())) return -1;
    const auto st = display::Headless().State(win::DisplaySurfaceOf(W->Handle()));
    return st ? st->config.alpha : -1;
  }
  // The columns of the caption band (outside the items) where the caption text's active colour shows.
  std::vector<int> CaptionInk() {
    std::vector<int> xs;
    forms::TBitmap* image = provider->SkinData()->FCacheBmp;
    const int y0 = provider->VCenter - 6, y1 = provider->VCenter + 6;
    for (int x = bar->FBarRect.left; x < bar->FBarRect.right; ++x) {
      bool onItem = false;
      for (int i = 0; i < bar->Items()->Count(); ++i) {
        const TRect& r = bar->Items()->Items(i)->Rect;
        onItem |= bar->Items()->Items(i)->Visible() && x >= r.left && x < r.right;
      }
      if (onItem) continue;
      for (int y = y0; y <= y1; ++y)
        if (Pixel(image, x, y) == 0xFFFFFFu) {
          xs.push_back(x);
          break;
        }
    }
    return xs;
  }

  forms::TForm* form = nullptr;
  TsSkinProvider* provider = nullptr;
  TsTitleBar* bar = nullptr;
};

TEST_F(TitleBarTest, OnlyFormsTakeATitleBarAndTheFormsProviderLinksIt) {
  rtl::TComponent owner(nullptr);
  EXPECT_THROW(TsTitleBar{&owner}, rtl::EAbort);
  Skinned();
  EXPECT_EQ(provider->TitleBar(), bar);
  EXPECT_EQ(bar->Provider(), provider);
  delete bar;
  EXPECT_EQ(provider->TitleBar(), nullptr);
}

TEST_F(TitleBarTest, ItemsFollowOneAnotherInTheirGroupsWithinTheCaptionBand) {
  Skinned();
  bar->SetRightSpacing(3);
  TacTitleBarItem* a = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30);
  TacTitleBarItem* gap = Add(TacBtnStyle::bsSpacing, TacItemAlign::tbaLeft, 10);
  TacTitleBarItem* menu = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 24);
  TacTitleBarItem* c = Add(TacBtnStyle::bsButton, TacItemAlign::tbaRight, 25);
  TacTitleBarItem* tab = Add(TacBtnStyle::bsTab, TacItemAlign::tbaRight, 15);
  TacTitleBarItem* hidden = Add(TacBtnStyle::bsButton, TacItemAlign::tbaRight, 50);
  hidden->SetVisible(false);
  Paint();
  const TRect& band = bar->FBarRect;
  EXPECT_GE(band.left, provider->FIconRect.right);
  EXPECT_LE(band.right, provider->ButtonMin.cpRect.left);
  EXPECT_EQ(a->Rect.left, band.left);
  EXPECT_EQ(gap->Rect.left, a->Rect.right);
  EXPECT_EQ(menu->Rect.left, gap->Rect.right);
  EXPECT_EQ(c->Rect.left, band.right - 3 - 40);  // the hidden item takes no room
  EXPECT_EQ(tab->Rect.left, c->Rect.right);
  EXPECT_EQ(tab->Rect.right, band.right - 3);
  // Buttons are centred on the caption, drop-down buttons hang from its top, tabs stand on its bottom.
  EXPECT_EQ(a->Rect.top, bar->FBarVCenter - 9);
  EXPECT_EQ(menu->Rect.top, band.top);
  EXPECT_EQ(tab->Rect.bottom, band.bottom);
  EXPECT_EQ(bar->FLeftWidth, provider->SkinData()->CommonSkinData()->Spacing + 64);
}

TEST_F(TitleBarTest, RightToLeftFormsSwapTheGroupsAndPlaceFromTheLastItem) {
  Skinned();
  form->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  TacTitleBarItem* a = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30);
  TacTitleBarItem* b = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 20);
  TacTitleBarItem* r = Add(TacBtnStyle::bsButton, TacItemAlign::tbaRight, 10);
  Paint();
  EXPECT_EQ(b->Rect.left, bar->FBarRect.right - 50);
  EXPECT_EQ(a->Rect.left, b->Rect.right);
  EXPECT_EQ(r->Rect.left, bar->FBarRect.left);
}

TEST_F(TitleBarTest, AutoSizedItemsMeasureTheirContent) {
  Skinned();
  TacTitleBarItem* empty = bar->Items()->Add();
  bar->UpdateSizes();
  EXPECT_EQ(empty->Width(), 16);  // at least 16 x 16
  EXPECT_EQ(empty->Height(), 16);
  bar->SetItemsMargin(10);
  empty->UpdateSize(false);
  EXPECT_EQ(empty->Width(), 20);
  EXPECT_EQ(empty->Height(), 20);
  bar->SetItemsMargin(3);

  TacTitleBarItem* plain = bar->Items()->Add();
  plain->SetCaption(u"Settings");
  TacTitleBarItem* drop = bar->Items()->Add();
  drop->SetCaption(u"Settings");
  drop->SetStyle(TacBtnStyle::bsMenu);
  drop->SetDropdownMenu(new RecordingMenu(form));
  bar->UpdateSizes();
  const int arrow = provider->SkinData()->CommonSkinData()->ArrowSize;
  EXPECT_EQ(drop->Width() - plain->Width(), 4 + arrow + 4 + 8);
  EXPECT_EQ(drop->Height() - plain->Height(), 1);
}

TEST_F(TitleBarTest, TheCaptionTextFitsBetweenTheItemsAndShowsOnlyWhenAsked) {
  Skinned();
  form->SetCaption(u"A caption far too long to fit between the items of this title bar");
  Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 40);
  Add(TacBtnStyle::bsButton, TacItemAlign::tbaRight, 60);
  Paint();
  EXPECT_TRUE(CaptionInk().empty());
  bar->SetShowCaption(true);
  Paint();
  const std::vector<int> ink = CaptionInk();
  ASSERT_FALSE(ink.empty());
  const int spacing = provider->SkinData()->CommonSkinData()->Spacing;
  EXPECT_GE(ink.front(), bar->FBarRect.left + bar->FLeftWidth + 2 * spacing);
  EXPECT_LT(ink.back(), bar->FBarRect.right - bar->FRightWidth - 2 * spacing);
}

TEST_F(TitleBarTest, RemovingTheTitleBarLeavesTheCaptionAsBefore) {
  StartSkin(true);
  form = NewForm(forms::TFormBorderStyle::bsSizeable, 420, 200);
  provider = Attach(form);
  // The second painting is compared: the first places the caption text a row higher.
  for (int i = 0; i < 2; ++i) {
    provider->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(provider->PaintAll());
  }
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  const int bottom = provider->FHeaderHeight;
  std::vector<std::uint32_t> before;
  for (int y = 0; y < bottom; ++y)
    for (int x = 0; x < image->Width(); ++x) before.push_back(Pixel(image, x, y));
  bar = new TsTitleBar(form);
  bar->AfterConstruction();
  Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 40);
  Paint();
  delete bar;
  bar = nullptr;
  EXPECT_EQ(provider->TitleBar(), nullptr);
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  std::vector<std::uint32_t> after;
  for (int y = 0; y < bottom; ++y)
    for (int x = 0; x < image->Width(); ++x) after.push_back(Pixel(image, x, y));
  EXPECT_EQ(before, after);
}

TEST_F(TitleBarTest, ItemsAnswerTheirHitCodesWhileTheyTakeTheMouse) {
  Skinned();
  TacTitleBarItem* button = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  TacTitleBarItem* hidden = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  TacTitleBarItem* spacer = Add(TacBtnStyle::bsSpacing, TacItemAlign::tbaLeft);
  TacTitleBarItem* info = Add(TacBtnStyle::bsInfo, TacItemAlign::tbaLeft, 60);
  info->SetCaption(u"Port 3");
  TacTitleBarItem* disabled = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  disabled->SetEnabled(false);
  TacTitleBarItem* tab = Add(TacBtnStyle::bsTab, TacItemAlign::tbaRight);
  TacTitleBarItem* downTab = Add(TacBtnStyle::bsTab, TacItemAlign::tbaRight);
  downTab->SetDown(true);
  hidden->SetVisible(false);
  Paint();
  EXPECT_EQ(Hit(button->Rect), HTITEM + 0);
  EXPECT_EQ(Hit(tab->Rect), HTITEM + 5);  // hidden items keep their index
  for (TacTitleBarItem* caption : {spacer, info, disabled, downTab}) EXPECT_EQ(Hit(caption->Rect), win::HTCAPTION);
  EXPECT_EQ(skin::TitleItemHitCode(bar, skin::TPoint{tab->Rect.left, tab->Rect.top}), HTITEM + 5);
  EXPECT_EQ(skin::TitleItemHitCode(bar, skin::TPoint{info->Rect.left, info->Rect.top}), 0);
}

// An item far down the list turns hot under the mouse as the first one does.
TEST_F(TitleBarTest, AnItemPastTheHundredthTurnsHotLikeTheFirst) {
  Skinned();
  for (int i = 0; i < 101; ++i) Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft)->SetVisible(false);
  TacTitleBarItem* last = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  Paint();
  ASSERT_EQ(Hit(last->Rect), HTITEM + 101);  // hidden items keep their numbers
  Send(win::WM_NCMOUSEMOVE, HTITEM + 101, Centre(last->Rect));
  EXPECT_EQ(provider->CurrentHT, HTITEM + 101);
  EXPECT_EQ(last->State(), 1);
}

TEST_F(TitleBarTest, APressReleasedOverTheItemClicksIt) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  std::vector<std::string> events;
  item->OnClick = [&](rtl::TObject*) { events.push_back("click"); };
  item->OnMouseDown = [&](rtl::TObject*, forms::TMouseButton b, forms::TShiftState, int, int) {
    events.push_back(b == forms::TMouseButton::mbLeft ? "down" : "right down");
  };
  item->OnMouseUp = [&](rtl::TObject*, forms::TMouseButton b, forms::TShiftState, int, int) {
    events.push_back(b == forms::TMouseButton::mbLeft ? "up" : "right up");
  };
  Paint();
  MouseTo(item->Rect);
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(item->Rect));
  EXPECT_TRUE(provider->biClicked);
  EXPECT_EQ(item->State(), 2);
  Send(win::WM_NCLBUTTONUP, HTITEM, Centre(item->Rect));
  EXPECT_FALSE(provider->biClicked);
  // A release without its press, and the right button, click nothing.
  Send(win::WM_NCLBUTTONUP, HTITEM, Centre(item->Rect));
  Send(win::WM_NCRBUTTONDOWN, HTITEM, Centre(item->Rect));
  Send(win::WM_NCRBUTTONUP, 0, Centre(item->Rect));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click", "right down", "right up"}));
}

TEST_F(TitleBarTest, AClickMayTakeItsOwnItemAway) {
  Skinned();
  TacTitleBarItem* close = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  TacTitleBarItem* drop = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 40);
  auto* menu = new RecordingMenu(form);
  drop->SetDropdownMenu(menu);
  menu->While = [&] { delete drop; };
  close->OnClick = [&](rtl::TObject*) { delete close; };
  Paint();
  const TRect closeRect = close->Rect;
  MouseTo(closeRect);
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(closeRect));
  Send(win::WM_NCLBUTTONUP, HTITEM, Centre(closeRect));
  EXPECT_EQ(bar->Items()->Count(), 1);
  Paint();
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(bar->Items()->Items(0)->Rect));
  EXPECT_EQ(menu->at.size(), 1u);
  EXPECT_EQ(bar->Items()->Count(), 0);
  EXPECT_FALSE(provider->biClicked);
}

TEST_F(TitleBarTest, PressingATabRaisesTheOtherTabOfItsGroupOnce) {
  Skinned();
  TacTitleBarItem* first = Add(TacBtnStyle::bsTab, TacItemAlign::tbaLeft, 40);
  TacTitleBarItem* second = Add(TacBtnStyle::bsTab, TacItemAlign::tbaLeft, 40);
  TacTitleBarItem* toggle = Add(TacBtnStyle::bsButton, TacItemAlign::tbaRight);
  toggle->SetGroupIndex(1);
  first->SetDown(true);
  toggle->SetDown(true);  // a button of another group stays down
  int clicks = 0;
  second->OnClick = [&](rtl::TObject*) { ++clicks; };
  Paint();
  Send(win::WM_NCLBUTTONDOWN, HTITEM + 1, Centre(second->Rect));
  EXPECT_TRUE(second->Down());
  EXPECT_FALSE(first->Down());
  EXPECT_TRUE(toggle->Down());
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(provider->biClicked);
  Paint();
  EXPECT_EQ(Hit(second->Rect), win::HTCAPTION);  // a tab that is down cannot be pressed again
  EXPECT_EQ(Hit(first->Rect), HTITEM);
  second->DoMouseDown(forms::TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(second->Down());
}

TEST_F(TitleBarTest, AUserTitleButtonsNewGlyphEndsItsFade) {
  Skinned();
  auto* button = static_cast<skin::TsTitleButton*>(provider->TitleButtons()->Add());
  Paint();
  MouseTo(button->Data.cpRect);
  Send(win::WM_NCMOUSEMOVE, skin::HTUDBTN, Centre(button->Data.cpRect));
  ASSERT_NE(button->Data.cpTimer, nullptr);
  auto fades = [&] {
    int n = 0;
    for (int i = 0; i < provider->ComponentCount(); ++i)
      n += dynamic_cast<skin::TacSBAnimation*>(provider->Components(i)) != nullptr;
    return n;
  };
  EXPECT_EQ(fades(), 1);
  button->GlyphChanged();
  EXPECT_EQ(button->Data.cpTimer, nullptr);
  EXPECT_EQ(fades(), 0);  // the fade is gone, not just forgotten
}

TEST_F(TitleBarTest, ADropDownButtonOpensItsMenuBelowItself) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 40);
  auto* menu = new RecordingMenu(form);
  item->SetDropdownMenu(menu);
  int clicks = 0;
  item->OnClick = [&](rtl::TObject*) { ++clicks; };
  int stateWhileOpen = -1;
  menu->While = [&] {
    stateWhileOpen = item->State();
    win::SetCursorPos(0, 0);  // the menu is closed elsewhere
  };
  Paint();
  const win::RECT w = Window();
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(item->Rect));
  ASSERT_EQ(menu->at.size(), 1u);
  EXPECT_EQ(menu->at[0].x, w.left + item->Rect.left);
  EXPECT_EQ(menu->at[0].y, w.top + item->Rect.bottom);
  EXPECT_EQ(menu->WindowHandle(), nullptr);
  EXPECT_EQ(stateWhileOpen, 2);
  EXPECT_EQ(item->State(), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(provider->biClicked);

  // Closed by a press on its own item: that press is swallowed, the next one opens the menu again.
  menu->While = [&] { MouseTo(item->Rect); };
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(item->Rect));
  EXPECT_EQ(item->State(), 1);
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(item->Rect));
  EXPECT_EQ(menu->at.size(), 2u);
  Send(win::WM_NCLBUTTONDOWN, HTITEM, Centre(item->Rect));
  EXPECT_EQ(menu->at.size(), 3u);
  EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBarTest, AMenuOrImageListThatGoesTakesItsReferenceAlong) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 40);
  auto* menu = new RecordingMenu(form);
  item->SetDropdownMenu(menu);
  auto* images = new forms::TCustomImageList(16, 16, form);
  bar->SetImages(images);
  menu->Free();
  images->Free();
  EXPECT_EQ(item->DropdownMenu(), nullptr);
  EXPECT_EQ(bar->Images(), nullptr);
}

TEST_F(TitleBarTest, TheBorderWindowsDoubleClickPressesTabsAndLeavesButtonsToBeClickedAgain) {
  Skinned();
  TacTitleBarItem* button = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  TacTitleBarItem* tab = Add(TacBtnStyle::bsTab, TacItemAlign::tbaLeft);
  Paint();
  MouseTo(button->Rect);
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(button->Rect));
  ASSERT_NE(button->Timer, nullptr);
  auto& dblClick = skin::ProviderServices().TitleItemDblClick;
  ASSERT_TRUE(dblClick);
  EXPECT_FALSE(dblClick(provider, 0, 5, 5));
  EXPECT_EQ(button->Timer, nullptr);  // its fade goes first
  EXPECT_TRUE(dblClick(provider, 1, 5, 5));
  EXPECT_TRUE(tab->Down());
  EXPECT_EQ(skin::ProviderServices().TitleItemAt(provider, button->Rect.left, button->Rect.top), HTITEM);
}

TEST_F(TitleBarTest, UnderExtendedBordersTheBorderWindowFindsPressesAndFadesTheItems) {
  StartBorderedSkin();
  form = NewForm(forms::TFormBorderStyle::bsSizeable, 420, 200);
  provider = Attach(form);
  Pump();
  ASSERT_NE(provider->BorderForm, nullptr);
  bar = new TsTitleBar(form);
  bar->AfterConstruction();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30);
  int clicks = 0;
  item->OnClick = [&](rtl::TObject*) { ++clicks; };
  Paint();
  skin::TacGlowForm* border = provider->BorderForm->AForm;
  ASSERT_NE(border, nullptr);
  win::RECT r{};
  win::GetWindowRect(border->Handle(), &r);
  const int x = r.left + (item->Rect.left + item->Rect.right) / 2, y = r.top + (item->Rect.top + item->Rect.bottom) / 2;
  const win::LPARAM at = static_cast<win::LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF));
  EXPECT_EQ(provider->BorderForm->Ex_WMNCHitTest(forms::TMessage{win::WM_NCHITTEST, 0, at, 0}), HTITEM);
  // The border window forwards presses with -1: the provider asks it for the code.
  win::SetCursorPos(x, y);
  const auto forwarded = static_cast<win::WPARAM>(-1);
  Send(win::WM_NCLBUTTONDOWN, forwarded, at);
  Send(win::WM_NCLBUTTONUP, forwarded, at);
  EXPECT_EQ(clicks, 1);
  // Still over the item after the click: its hot look shows at once, laid over the border window.
  ASSERT_NE(item->Timer, nullptr);
  EXPECT_EQ(item->ExtForm, border);
  ASSERT_NE(item->Timer->AForm, nullptr);
  win::RECT shown{};
  win::GetWindowRect(item->Timer->AForm->Handle(), &shown);
  EXPECT_EQ(shown.left, r.left + item->Rect.left);
  EXPECT_EQ(shown.top, r.top + item->Rect.top);
  EXPECT_EQ(ShownAlpha(item->Timer->AForm), 255);
}

// The border window makes every item hot as the mouse moves over it, past the first hundred too, and leaves the
// cursor to an item only while the hot code names one that exists.
TEST_F(TitleBarTest, UnderExtendedBordersTheBorderWindowTakesItemsByTheirNumbers) {
  StartBorderedSkin();
  form = NewForm(forms::TFormBorderStyle::bsSizeable, 420, 200);
  provider = Attach(form);
  Pump();
  ASSERT_NE(provider->BorderForm, nullptr);
  bar = new TsTitleBar(form);
  bar->AfterConstruction();
  std::vector<TacTitleBarItem*> items;
  for (int i = 0; i < 102; ++i) items.push_back(Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30));
  Paint();
  const win::HWND border = provider->BorderForm->AForm->Handle();
  win::RECT r{};
  win::GetWindowRect(border, &r);
  auto at = [&](const TRect& Rect, int Dx) {
    const int x = r.left + (Rect.left + Rect.right) / 2 + Dx, y = r.top + (Rect.top + Rect.bottom) / 2;
    win::SetCursorPos(x, y);
    return static_cast<win::LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF));
  };
  struct {
    int shown;  // the one item left visible, at the bar's left
    int hot;    // the owner's hot code after a move over it
  } cases[] = {{0, HTITEM}, {100, HTITEM + 100}, {101, HTITEM + 101}};
  for (const auto& c : cases) {
    for (int i = 0; i < 102; ++i) items[static_cast<size_t>(i)]->SetVisible(i == c.shown);
    Paint();
    const TRect& place = items[static_cast<size_t>(c.shown)]->Rect;
    const win::LPARAM l = at(place, 0);
    ASSERT_EQ(provider->BorderForm->Ex_WMNCHitTest(forms::TMessage{win::WM_NCHITTEST, 0, l, 0}), HTITEM + c.shown);
    win::SendMessageW(border, win::WM_NCMOUSEMOVE, static_cast<win::WPARAM>(HTITEM + c.shown), l);
    EXPECT_EQ(provider->CurrentHT, c.hot) << c.shown;
    win::SendMessageW(border, win::WM_NCMOUSEMOVE, win::HTCAPTION, at(place, 40));
  }
  // On the caption beside the item: a hot code of an item that exists keeps the cursor as it is, any other code
  // gets the caption's arrow.
  const win::LPARAM why = static_cast<win::LPARAM>(win::HTOBJECT | (win::WM_MOUSEMOVE << 16));
  const win::HCURSOR arrow = win::LoadCursorW(nullptr, reinterpret_cast<win::LPCWSTR>(win::IDC_ARROW));
  for (const auto& [code, cursor] : {std::pair{HTITEM + 101, win::HCURSOR{}}, std::pair{HTITEM + 102, arrow}}) {
    at(items[101]->Rect, 40);
    provider->CurrentHT = code;
    win::SetCursor(nullptr);
    win::SendMessageW(border, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(border), why);
    EXPECT_EQ(win::GetCursor(), cursor) << code;
  }
  provider->CurrentHT = 0;
}

// ---- Painting ---------------------------------------------------------------------------------------------------------
TEST_F(TitleBarTest, ADisabledItemShowsAtHalfOpacityOverTheCaption) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30);
  Paint();
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  const int x = (item->Rect.left + item->Rect.right) / 2, y = item->Rect.top + 2;
  const std::uint32_t shown = Pixel(image, x, y);
  item->SetVisible(false);
  Paint();
  const std::uint32_t caption = Pixel(image, x, y);
  ASSERT_NE(shown, caption);
  item->SetVisible(true);
  item->SetEnabled(false);
  Paint();
  const std::uint32_t dimmed = Pixel(image, x, y);
  for (int shift : {0, 8, 16}) {
    const int s = (shown >> shift) & 0xFF, c = (caption >> shift) & 0xFF, d = (dimmed >> shift) & 0xFF;
    EXPECT_NEAR(d, (s + c) / 2, 2) << shift;
  }
}

// The caption of a disabled item is written with its alpha like any other, so the image stays opaque under it.
TEST_F(TitleBarTest, ADisabledItemsCaptionKeepsTheImageOpaque) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 60, 20);
  item->SetCaption(u"Menu");
  item->SetEnabled(false);
  Paint();
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  const TRect& r = item->Rect;
  int seeThrough = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) seeThrough += skin::GetPixel32(image, x, y) >> 24 != 0xFF;
  EXPECT_EQ(seeThrough, 0);
}

TEST_F(TitleBarTest, AMenuButtonWithoutASectionTakesTheDefaultPictureAndWhiteText) {
  Skinned();
  ASSERT_LT(manager->SkinCommonInfo.Sections[static_cast<size_t>(skin::TacSection::ssTBMenuBtn)], 0);
  TacTitleBarItem* item = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 60, 20);
  item->SetCaption(u"Menu");
  Paint();
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  const TRect& r = item->Rect;
  EXPECT_EQ(Pixel(image, r.right - 5, r.top + 4), 0x1F5F96u);  // the normal frame's fill, clear of the text
  int white = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) white += Pixel(image, x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 0);
}

// On the item's fade window, whose alpha shows, the caption is as opaque as the picture under it.
TEST_F(TitleBarTest, AnItemsCaptionOnItsFadeWindowIsOpaqueInItsColour) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsMenu, TacItemAlign::tbaLeft, 60, 20);
  item->SetCaption(u"Menu");
  Paint();
  MouseTo(item->Rect);
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(item->Rect));
  ASSERT_NE(item->Timer, nullptr);
  ASSERT_NE(item->Timer->AForm, nullptr);
  const auto surface = win::DisplaySurfaceOf(item->Timer->AForm->Handle());
  int ink = 0, holes = 0;
  for (int y = 0; y < item->Rect.bottom - item->Rect.top; ++y)
    for (int x = 0; x < item->Rect.right - item->Rect.left; ++x) {
      const std::uint32_t c = display::Headless().Pixel(surface, x, y);
      ink += c == 0xFFFFFFFFu;
      holes += (c & 0xFFFFFF) == 0xFFFFFF && c >> 24 != 0xFF;
    }
  EXPECT_GT(ink, 10);
  EXPECT_EQ(holes, 0);
}

TEST_F(TitleBarTest, ATabThatIsDownReachesTwoPixelsHigher) {
  Skinned();
  TacTitleBarItem* raised = Add(TacBtnStyle::bsTab, TacItemAlign::tbaLeft, 30);
  TacTitleBarItem* down = Add(TacBtnStyle::bsTab, TacItemAlign::tbaLeft, 30);
  down->SetDown(true);
  Paint();
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  auto firstRow = [&](const TRect& r) {
    const int x = (r.left + r.right) / 2;
    for (int y = r.top; y < r.bottom; ++y)
      if (Pixel(image, x, y) != formtest::kTitleActive) return y;
    return -1;
  };
  ASSERT_EQ(raised->Rect.bottom, down->Rect.bottom);
  EXPECT_EQ(firstRow(raised->Rect) - firstRow(down->Rect), 2);
}

TEST_F(TitleBarTest, OnARightToLeftFormTheImageStandsAtTheRightEnd) {
  Skinned();
  auto* glyph = new forms::TBitmap();
  glyph->SetPixelFormat(forms::TPixelFormat::pf24bit);
  glyph->SetSize(8, 8);
  glyph->Canvas()->Brush()->SetColor(0x0000FF);  // red
  glyph->Canvas()->FillRect(TRect{0, 0, 8, 8});
  glyph->Canvas()->SetPixels(0, 0, 0xFF00FF);  // the top-left pixel marks what is see-through
  TacTitleBarItem* item = bar->Items()->Add();
  item->SetStyle(TacBtnStyle::bsInfo);
  item->SetGlyph(glyph);
  item->SetCaption(u"ab");
  glyph->Free();
  auto redColumns = [&] {
    forms::TBitmap* image = provider->SkinData()->FCacheBmp;
    std::vector<int> xs;
    const TRect& r = item->Rect;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (Pixel(image, x, y) == 0xFF0000u) {
          xs.push_back(x - r.left);
          break;
        }
    return xs;
  };
  Paint();
  const std::vector<int> ltr = redColumns();
  form->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  Paint();
  const std::vector<int> rtl = redColumns();
  ASSERT_FALSE(ltr.empty());
  ASSERT_EQ(rtl.size(), ltr.size());
  const int w = item->Rect.right - item->Rect.left;
  EXPECT_LT(ltr.back(), w / 2);
  EXPECT_GT(rtl.front(), w / 2);
  EXPECT_EQ(rtl.front(), w - 1 - ltr.back());  // mirrored inside the item
}

// With discoloured glyphs on, a resting item's glyph with its own alpha takes the colour of its section.
TEST_F(TitleBarTest, AResting32BitGlyphIsDiscolouredWhenTheSkinAsksForIt) {
  Skinned();
  auto* glyph = new forms::TBitmap();
  glyph->SetPixelFormat(forms::TPixelFormat::pf32bit);
  glyph->SetSize(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) skin::SetPixel32(glyph, x, y, 0xFFFF0000u);  // opaque red
  TacTitleBarItem* item = bar->Items()->Add();
  item->SetStyle(TacBtnStyle::bsInfo);
  item->SetGlyph(glyph);
  glyph->Free();
  auto redPixels = [&] {
    forms::TBitmap* image = provider->SkinData()->FCacheBmp;
    int n = 0;
    const TRect& r = item->Rect;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t c = Pixel(image, x, y);  // blending may take one off
        n += (c >> 16 & 0xFF) >= 0xFE && (c & 0xFFFF) == 0;
      }
    return n;
  };
  Paint();
  ASSERT_EQ(redPixels(), 64);
  provider->SkinManager()->Effects()->SetDiscoloredGlyphs(true);
  Paint();
  EXPECT_EQ(redPixels(), 0);
  // Still there, in another colour than what lies around it.
  const TRect& r = item->Rect;
  forms::TBitmap* image = provider->SkinData()->FCacheBmp;
  EXPECT_NE(Pixel(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2), Pixel(image, r.left, r.top));
}

// An item's caption is written in the form's character set, or in the system default one when skinned captions
// are switched to it.
TEST_F(TitleBarTest, AnItemsCaptionTakesTheCharacterSetOfSkinnedCaptions) {
  Skinned();
  TacTitleBarItem* item = bar->Items()->Add();
  item->SetStyle(TacBtnStyle::bsInfo);
  item->SetCaption(u"ab");
  form->Font()->SetCharset(204);
  forms::TBitmap* target = skin::NewBitmap32(80, 30);
  for (const bool systemDefault : {false, true}) {
    skin::acDefaultCharset = systemDefault;
    skin::DrawTitleItem(provider, item, TRect{0, 0, 60, 24}, target);
    EXPECT_EQ(target->Canvas()->Font()->Charset(), systemDefault ? win::DEFAULT_CHARSET : 204) << systemDefault;
  }
  skin::acDefaultCharset = false;
  target->Free();
}

TEST_F(TitleBarTest, AnItemsHintShowsAfterTheHintPauseWhileTheMouseStaysAndGoesWithIt) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft);
  item->Hint = u"Connect";
  item->ShowHint = true;
  form->SetShowHint(true);
  forms::Application->SetShowHint(true);
  forms::Application->SetHintPause(500);
  Paint();
  MouseTo(item->Rect);
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(item->Rect));
  EXPECT_EQ(item->HintWnd, nullptr);
  RunFor(520);
  EXPECT_NE(item->HintWnd, nullptr);
  Send(win::WM_NCMOUSEMOVE, win::HTCAPTION, At(form->Width() / 2, 5));
  EXPECT_EQ(item->HintWnd, nullptr);
  // Leaving before the pause ends shows nothing.
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(item->Rect));
  win::SetCursorPos(0, 0);
  RunFor(520);
  EXPECT_EQ(item->HintWnd, nullptr);
  // The application owns the hint window and may free it first, as it does when it closes under the mouse: the
  // item forgets it rather than freeing it again with the form.
  MouseTo(item->Rect);
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(item->Rect));
  RunFor(520);
  ASSERT_NE(item->HintWnd, nullptr);
  item->HintWnd->Free();
  EXPECT_EQ(item->HintWnd, nullptr);
  form->Free();
  form = nullptr;
}

// ---- Fades ------------------------------------------------------------------------------------------------------------
TEST_F(TitleBarTest, AnItemFadesInOnHoverAndOutWhenTheMouseLeaves) {
  Skinned();
  TacTitleBarItem* item = Add(TacBtnStyle::bsButton, TacItemAlign::tbaLeft, 30);
  Paint();
  MouseTo(item->Rect);
  Send(win::WM_NCMOUSEMOVE, HTITEM, Centre(item->Rect));
  ASSERT_NE(item->Timer, nullptr);
  std::vector<int> shown{ShownAlpha(item->Timer->AForm)};
  RunFor(6);
  for (int i = 0; i < 10; ++i) {
    RunFor(12);
    shown.push_back(ShownAlpha(item->Timer->AForm));
  }
  EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255}));
  // Leaving is noticed on the next tick; the picture then fades out from full and goes.
  win::SetCursorPos(0, 0);
  shown.clear();
  for (int i = 0; i < 12 && item->Timer->AForm; ++i) {
    RunFor(12);
    shown.push_back(ShownAlpha(item->Timer->AForm));
  }
  EXPECT_EQ(shown, (std::vector<int>{255, 225, 200, 175, 150, 125, 100, 75, 50, 25, -1}));
  EXPECT_EQ(item->Timer->AForm, nullptr);
  EXPECT_EQ(item->State(), 0);
  EXPECT_EQ(item->Timer->CurrentState, -1);
}

TEST_F(TitleBarTest, CaptionButtonsFadeInTenStepsOrAtOnce) {
  struct Case {
    bool animation;
    bool press;
    std::vector<int> shown;  // the first frame, then after each tick
  };
  const std::vector<Case> cases = {
      {true, false, {25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255}},
      {false, false, {255, 255}},
      {true, true, {25, 255, 255}},  // the press shows its picture in full on the next tick
  };
  Skinned();
  skin::TsCaptionButton& close = provider->ButtonClose;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation ? (c.press ? "press" : "hover") : "no animation");
    provider->biClicked = false;
    provider->SetHotHitCode(0);
    provider->KillAnimations();
    ASSERT_EQ(close.cpTimer, nullptr);
    manager->Effects()->SetAllowAnimation(c.animation);
    ASSERT_NE(HoverClose(), nullptr);
    EXPECT_EQ(close.cpTimer->Enabled(), c.animation);
    if (c.press) Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(close.cpRect));
    std::vector<int> shown{ShownAlpha(close.cpTimer->AForm)};
    RunFor(6);
    for (size_t i = 1; i < c.shown.size(); ++i) {
      RunFor(12);
      shown.push_back(ShownAlpha(close.cpTimer->AForm));
    }
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(TitleBarTest, AButtonsFadeShowsItsGlyphInTheNewStateOpaque) {
  display::Headless().SetCompositionEnabled(true);  // the fade's picture is handed as it is, not blended here
  Skinned();
  skin::TsCaptionButton& close = provider->ButtonClose;
  ASSERT_NE(HoverClose(), nullptr);
  EXPECT_TRUE(Opaque(FadeCentre(close.cpTimer), formtest::CloseGlyphColor(1)));
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(close.cpRect));
  RunFor(20);
  EXPECT_TRUE(Opaque(FadeCentre(close.cpTimer), formtest::CloseGlyphColor(2)));
}

// A fade turned toward the pressed look frees the window and the image it showed, so that the pressed picture is
// built anew rather than the hot one kept on screen.
TEST_F(TitleBarTest, AFadeTowardThePressedLookFreesItsWindowAndImage) {
  display::Headless().SetCompositionEnabled(true);  // the fade's picture is handed as it is, not blended here
  Skinned();
  skin::TacSBAnimation* fade = HoverClose(200);
  ASSERT_TRUE(fade && fade->AForm && fade->ABmp);
  const win::HWND hot = fade->AForm->Handle();
  provider->ButtonClose.cpState = 2;
  fade->StartAnimation(2, true);
  EXPECT_FALSE(win::IsWindow(hot));
  ASSERT_NE(fade->AForm, nullptr);
  EXPECT_TRUE(Opaque(FadeCentre(fade), formtest::CloseGlyphColor(2)));
}

// The hot close button glows: its picture is the skin's larger glow image, laid around the button. A press throws
// that picture away and builds the pressed one at the button's size, shown exactly over the button.
TEST_F(TitleBarTest, APressOnAGlowingButtonBuildsItsPictureAtTheButtonsSize) {
  display::Headless().SetCompositionEnabled(true);
  Skinned(420,
          "TITLEHEIGHT=24\r\nBICONCLOSEGLOW=1\r\nBICONCLOSEGLOW0=@0000@0016@0020@0036@1@0\r\n"
          "BICONCLOSEGLOWMARGIN=5\r\n");
  const TRect& b = provider->ButtonClose.cpRect;
  skin::TacSBAnimation* fade = HoverClose(200);
  ASSERT_TRUE(fade && fade->AForm && fade->ABmp);
  ASSERT_EQ(fade->ABmp->Width(), 20) << "the glow picture";
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(b));
  RunFor(20);
  EXPECT_EQ(fade->ABmp->Width(), b.right - b.left);
  EXPECT_EQ(fade->ABmp->Height(), b.bottom - b.top);
  const win::RECT w = Window();
  win::RECT shown{};
  win::GetWindowRect(fade->AForm->Handle(), &shown);
  EXPECT_EQ(shown.left, w.left + b.left);
  EXPECT_EQ(shown.top, w.top + b.top);
  EXPECT_EQ(shown.right, w.left + b.right);
  EXPECT_TRUE(Opaque(FadeCentre(fade), formtest::CloseGlyphColor(2)));
}

TEST_F(TitleBarTest, LeavingAFullyShownButtonIsNoticedWithinOneTick) {
  Skinned();
  skin::TsCaptionButton& close = provider->ButtonClose;
  ASSERT_NE(HoverClose(200), nullptr);
  EXPECT_EQ(close.cpTimer->MaxIterations, -1);
  EXPECT_EQ(close.cpState, 1);
  win::SetCursorPos(0, 0);
  RunFor(12);
  EXPECT_EQ(close.cpState, 0);  // the form was told the mouse left
  EXPECT_EQ(provider->CurrentHT, -1);
  RunFor(200);
  EXPECT_EQ(close.cpTimer->CurrentState, -1);
  EXPECT_EQ(close.cpTimer->AForm, nullptr);
}

}  // namespace
