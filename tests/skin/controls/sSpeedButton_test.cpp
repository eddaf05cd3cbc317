// The skinned speed button: its standard look without a skin, grouped buttons, images per state, content places,
// the drop-down menu, and with the generated test skin its section (flat or not) and the face of each state.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/actions.h"
#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TButtonState;
using forms::TColor;
using forms::TPoint;
using forms::TRect;
using skin::TacColoring;
using forms::TToolButtonStyle;
using skin::TsSpeedButton;

namespace {

constexpr TColor kUnder = 0x00FF00;  // what lies under the button on the target

// A drop-down menu that records what the button shows while it is open, instead of running a menu loop.
class RecordingMenu : public forms::TPopupMenu {
 public:
  using forms::TPopupMenu::TPopupMenu;
  void Popup(int, int) override {
    ++Opened;
    auto* b = dynamic_cast<TsSpeedButton*>(PopupComponent());
    StateWhileOpen = b ? b->CurrentState() : -1;
    VisibleWhileOpen = b && b->MenuVisible();
    HoveredWhileOpen = b && skin::HoverControl == b;
  }
  int Opened = 0, StateWhileOpen = -1;
  bool VisibleWhileOpen = false, HoveredWhileOpen = false;
};

class SpeedButtonTest : public controltest::SkinnedForm {
 protected:
  TsSpeedButton* NewButton(int X = 10, int Y = 10, int W = 60, int H = 40) {
    auto* b = new TsSpeedButton(form);
    b->SetParent(form);
    b->SetBounds(X, Y, W, H);
    b->AfterConstruction();
    b->SetAnimatEvents({});  // no fades: every change is painted at once
    return b;
  }
  // The button painted by its parent's paint cycle onto a target filled with kUnder.
  forms::TBitmap* Painted(TsSpeedButton* b) {
    forms::TBitmap* bmp = FilledBitmap(b->Width(), b->Height(), kUnder);
    b->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
  forms::TCustomImageList* NewImages(int n, int size = 16) { return controltest::BlankImages(form, n, size); }
  static std::uint32_t CachePixel(TsSpeedButton* b, int x, int y) {
    return skin::GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF;
  }
  void Press(TsSpeedButton* b, int X, int Y) {
    b->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(X, Y));
    b->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(X, Y));
  }
};

// ---- Without a skin ---------------------------------------------------------------------------------------------------

TEST_F(SpeedButtonTest, StandardLookByFlatAndState) {
  Start(false);
  const TColor light = forms::ColorToRGB(forms::cl3DLight), highlight = forms::ColorToRGB(forms::clBtnHighlight);
  TsSpeedButton* b = NewButton();
  EXPECT_FALSE(b->SkinData()->Skinned());
  std::unique_ptr<forms::TBitmap> up(Painted(b));
  EXPECT_EQ(Pixel(up.get(), 0, 0), light);  // the platform's raised push-button frame

  b->SetGroupIndex(1);
  b->SetDown(true);
  std::unique_ptr<forms::TBitmap> down(Painted(b));
  EXPECT_NE(Pixel(down.get(), 0, 0), light);  // sunk

  // A transparent flat button shows what lies under it until the mouse is over it.
  b->SetAllowAllUp(true);
  b->SetDown(false);
  b->SetFlat(true);
  std::unique_ptr<forms::TBitmap> flat(Painted(b));
  EXPECT_EQ(Pixel(flat.get(), 0, 0), kUnder);
  EXPECT_EQ(Pixel(flat.get(), b->Width() / 2, 2), kUnder);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  std::unique_ptr<forms::TBitmap> hot(Painted(b));
  EXPECT_EQ(Pixel(hot.get(), 0, 0), highlight);
  EXPECT_EQ(Pixel(hot.get(), b->Width() / 2, 2), kUnder);
}

TEST_F(SpeedButtonTest, GroupedButtonsAndTheirImages) {
  Start(false);
  TsSpeedButton* a = NewButton(10, 10);
  TsSpeedButton* c = NewButton(80, 10);
  for (TsSpeedButton* b : {a, c}) {
    b->SetGroupIndex(1);
    b->SetImages(NewImages(5));
    b->SetImageIndex(0);
    b->SetImageIndexHot(1);
    b->SetImageIndexPressed(2);
    b->SetImageIndexSelected(3);
    b->SetImageIndexDisabled(9);  // beyond the list
  }
  EXPECT_EQ(a->CurrentImageIndex(), 0);
  a->SkinData()->FMouseAbove = true;
  EXPECT_EQ(a->CurrentImageIndex(), 1);
  a->SkinData()->FMouseAbove = false;

  // A click puts a grouped button down (held, exclusive) and the other one up.
  Press(a, 5, 5);
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->FState, TButtonState::bsExclusive);
  EXPECT_EQ(a->CurrentState(), 2);
  EXPECT_EQ(a->CurrentImageIndex(), 3);
  Press(c, 5, 5);
  EXPECT_TRUE(c->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->CurrentState(), 0);
  // Without AllowAllUp the last button down stays down; with it a click raises it.
  Press(c, 5, 5);
  EXPECT_TRUE(c->Down());
  c->SetAllowAllUp(true);
  Press(c, 5, 5);
  EXPECT_FALSE(c->Down());

  c->FState = TButtonState::bsDown;  // held by the mouse
  EXPECT_EQ(c->CurrentImageIndex(), 2);
  c->SetEnabled(false);
  EXPECT_EQ(c->CurrentImageIndex(), 9);
  EXPECT_FALSE(c->HasImage());  // a disabled image out of range shows none
}

TEST_F(SpeedButtonTest, AnActionGivesItsListsImagesAndItsImageIndex) {
  Start(true);
  TsSpeedButton* b = NewButton();
  b->Glyph()->SetSize(8, 8);
  auto* list = new forms::TActionList(form);
  auto* action = new forms::TAction(form);
  action->SetActionList(list);
  action->SetImageIndex(1);
  action->SetCaption(u"Пуск");
  b->SetAction(action);
  EXPECT_EQ(b->Caption(), u"Пуск");
  EXPECT_EQ(b->Images(), nullptr) << "the list has no images yet";
  EXPECT_EQ(b->ImageIndex(), 1);
  EXPECT_FALSE(b->Glyph()->Empty()) << "no usable image: the glyph stays";
  forms::TCustomImageList* images = NewImages(2);
  list->SetImages(images);
  EXPECT_EQ(b->Images(), images);
  EXPECT_TRUE(b->Glyph()->Empty()) << "a usable image takes the glyph's place";
  action->SetImageIndex(0);
  EXPECT_EQ(b->ImageIndex(), 0);
  b->SetAction(nullptr);
  delete action;
}

TEST_F(SpeedButtonTest, MeasuresAndContentPlaces) {
  Start(false);
  TsSpeedButton* b = NewButton(10, 10, 60, 40);
  struct {
    int margin, content;
  } margins[] = {{-1, 0}, {0, 3}, {2, 5}};
  for (const auto& m : margins) {
    b->SetMargin(m.margin);
    EXPECT_EQ(b->ContentMargin(), m.content) << m.margin;
  }
  b->SetBlend(150);
  EXPECT_EQ(b->Blend(), 100);
  b->SetBlend(-5);
  EXPECT_EQ(b->Blend(), 0);

  // Glyph above the caption: the pair is centred with the spacing between them.
  b->SetMargin(-1);
  b->SetSpacing(4);
  b->SetImages(NewImages(1));
  b->SetImageIndex(0);
  b->SetCaption(u"Go");
  b->SetLayout(forms::TButtonLayout::blGlyphTop);
  const int th = b->TextRectSize().cy;
  ASSERT_GT(th, 0);
  const int t = (40 - 16 - 4 - th) / 2;
  TRect text = b->TextRect(false);
  EXPECT_EQ(text.top, t + 16 + 4);
  EXPECT_EQ(text.bottom, 40 - t);
  EXPECT_EQ(b->ImgRect(false).top, t);
  // An offset moves the caption down in this layout and right beside the glyph.
  b->SetTextOffset(3);
  EXPECT_EQ(b->TextRect(false).top, text.top + 3);
  b->SetLayout(forms::TButtonLayout::blGlyphLeft);
  const TRect side = b->TextRect(false);
  b->SetTextOffset(0);
  EXPECT_EQ(b->TextRect(false).left, side.left - 3);
  // A reflected glyph moves up by a sixth of its height.
  const TRect g = b->ImgRect(false);
  b->SetReflected(true);
  EXPECT_EQ(b->ImgRect(false).top, g.top - 16 / 6);
}

TEST_F(SpeedButtonTest, DropDownMenuOpensFromTheArrowOrTheWholeButton) {
  Start(false);
  TsSpeedButton* b = NewButton(10, 10, 60, 24);
  auto* menu = new RecordingMenu(form);
  b->SetButtonStyle(TToolButtonStyle::tbsDropDown);
  b->SetDropdownMenu(menu);
  EXPECT_EQ(b->ArrowWidth(), 16);
  // Without OnClick any left press opens the menu; the button shows pressed while it is open.
  Press(b, 2, 5);
  EXPECT_EQ(menu->Opened, 1);
  EXPECT_EQ(menu->StateWhileOpen, 2);
  EXPECT_TRUE(menu->VisibleWhileOpen);
  EXPECT_TRUE(menu->HoveredWhileOpen);  // the menu's painter lets the button go
  EXPECT_EQ(skin::HoverControl, nullptr);
  EXPECT_FALSE(b->MenuVisible());
  EXPECT_EQ(b->FState, TButtonState::bsUp);

  // With OnClick only the arrow part at the right opens it; the rest clicks.
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  Press(b, 2, 5);
  EXPECT_EQ(menu->Opened, 1);
  EXPECT_EQ(clicks, 1);
  Press(b, 60 - 5, 5);
  EXPECT_EQ(menu->Opened, 2);
  EXPECT_EQ(clicks, 1);

  // The press that closes the menu over the button does not open it again; the next one does.
  const TPoint over = b->ClientToScreen({55, 5});
  win::SetCursorPos(over.x, over.y);
  Press(b, 55, 5);
  EXPECT_EQ(menu->Opened, 3);
  Press(b, 55, 5);
  EXPECT_EQ(menu->Opened, 3);
  Press(b, 55, 5);
  EXPECT_EQ(menu->Opened, 4);

  // A menu freed elsewhere is let go.
  delete menu;
  EXPECT_EQ(b->DropdownMenu(), nullptr);
  Press(b, 55, 5);
}

// ---- With the test skin ------------------------------------------------------------------------------------------

TEST_F(SpeedButtonTest, SkinnedSectionFollowsFlat) {
  Start(true);
  TsSpeedButton* b = NewButton();
  EXPECT_TRUE(b->SkinData()->Skinned());
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"SPEEDBUTTON"));
  EXPECT_EQ(b->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetDefaultSection), 0),
            1 + manager->GetSkinIndex(u"SPEEDBUTTON"));
  EXPECT_TRUE(b->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque));
  b->SetFlat(true);
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"TOOLBUTTON"));
}

TEST_F(SpeedButtonTest, SkinnedFaceOfEachState) {
  Start(true);
  TsSpeedButton* b = NewButton();
  b->SetGroupIndex(1);
  b->SetAllowAllUp(true);
  // The border image's frames differ per state; the middle of the top edge shows the frame.
  auto frame = [](int state) { return testskin::MasterPixel(1 + 20 * state, 17) & 0xFFFFFF; };
  struct Case {
    const char* name;
    bool flat, hot, down;
    int state;  // expected frame
  } cases[] = {
      {"normal", false, false, false, 0},
      {"hot", false, true, false, 1},
      {"down", false, false, true, 2},
      {"flat normal", true, false, false, 0},
      {"flat down: two states only", true, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->SetFlat(c.flat);
    b->SetDown(c.down);
    b->Perform(c.hot ? forms::CM_MOUSEENTER : forms::CM_MOUSELEAVE, 0, 0);
    b->SkinData()->FMouseAbove = c.hot;  // the leave is ignored while the cursor is elsewhere already
    ASSERT_TRUE(b->PrepareCache());
    EXPECT_EQ(CachePixel(b, 30, 1), frame(c.state)) << std::hex << CachePixel(b, 30, 1);
  }
  // Painting copies the face; a disabled face is blended with what lies under it.
  b->SetDown(false);
  b->SkinData()->FMouseAbove = false;
  b->SetFlat(false);
  std::unique_ptr<forms::TBitmap> painted(Painted(b));
  EXPECT_EQ(skin::GetPixel32(painted.get(), 30, 1) & 0xFFFFFF, frame(0));
  b->SetEnabled(false);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_NE(CachePixel(b, 30, 1), frame(0));
}

TEST_F(SpeedButtonTest, SkinnedHoverAndPressRunThroughTheStates) {
  Start(true);
  TsSpeedButton* b = NewButton();
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  const TPoint over = b->ClientToScreen({5, 5});
  win::SetCursorPos(over.x, over.y);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(b->SkinData()->MouseAbove());
  EXPECT_EQ(manager->ActiveGraphControl(), b);
  EXPECT_EQ(b->CurrentState(), 1);
  b->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_EQ(b->CurrentState(), 2);
  EXPECT_FALSE(forms::Application->ShowHint());  // no hint pops up over a pressed button
  b->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  EXPECT_TRUE(forms::Application->ShowHint());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->CurrentState(), 1);
  win::SetCursorPos(0, 0);
  b->Perform(forms::CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(b->SkinData()->MouseAbove());
  EXPECT_EQ(manager->ActiveGraphControl(), nullptr);
  EXPECT_EQ(b->CurrentState(), 0);
}

// Grayed greys the glyph at rest (the glyph painter greys no hot or pressed glyph); without Grayed the glyph keeps
// its colours whatever GrayedMode says.
TEST_F(SpeedButtonTest, SkinnedGlyphIsGreyAsGrayedAndItsModeSay) {
  Start(true);
  TsSpeedButton* b = NewButton(10, 10, 40, 40);
  b->SetImages(controltest::RedSquareImages(form));
  b->SetImageIndex(0);
  auto isGrey = [](std::uint32_t p) { return ((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF); };
  using skin::TacGrayedMode;
  struct Case {
    const char* name;
    bool grayed;
    TacGrayedMode mode;
    bool hot, grey;
  } cases[] = {
      {"grayed at rest", true, TacGrayedMode::gmInactive, false, true},
      {"grayed, hot", true, TacGrayedMode::gmInactive, true, false},
      {"not grayed, always, at rest", false, TacGrayedMode::gmAlways, false, false},
      {"not grayed, always, hot", false, TacGrayedMode::gmAlways, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->SetGrayed(c.grayed);
    b->SetGrayedMode(c.mode);
    b->SkinData()->FMouseAbove = c.hot;
    ASSERT_TRUE(b->PrepareCache());
    const TRect g = b->ImgRect(true);
    const std::uint32_t p = CachePixel(b, g.left + 8, g.top + 8);
    EXPECT_EQ(p == 0xFF0000u, !c.grey) << std::hex << p;
    EXPECT_EQ(isGrey(p), c.grey) << std::hex << p;
  }
}

}  // namespace
