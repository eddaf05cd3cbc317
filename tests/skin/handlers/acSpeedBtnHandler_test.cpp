// The speed-button handler with the generated test skin: the button's WM_PAINT copies the skinned cache in the
// normal, hot and pressed states, a WM_PAINT without a DC paints nothing, the glyph is placed by layout and margin,
// the arrow buttons of a spin point up or down by their place, and removing the skin gives the button its own
// painting back at once.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/buttons.h"
#include "platform/forms/containers.h"
#include "skin/handlers/acSpeedBtnHandler.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// The SPEEDBUTTON section takes the button's colours: normal, hot, pressed (0xRRGGBB as TColor is 0xBBGGRR; these
// are greys, so both read the same).
constexpr forms::TColor kNormal = 0xE0E0E0, kHot = 0xFFFFFF;

// The arrow buttons of a spin edit carry this class name.
class TTimerSpeedButton : public forms::TSpeedButton {
 public:
  using forms::TSpeedButton::TSpeedButton;
};

class SpeedBtnHandlerTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    handler.reset();
    data.reset();
    controltest::SkinnedForm::TearDown();
  }
  template <class T = forms::TSpeedButton>
  T* MakeButton(forms::TWinControl* Parent, int L, int T_, int W, int H) {
    auto* b = new T(form);
    b->SetParent(Parent);
    b->SetBounds(L, T_, W, H);
    return b;
  }
  void Attach(forms::TControl* Btn) {
    data = std::make_unique<TsCommonData>(nullptr, true);
    data->FOwnerControl = Btn;
    data->SetOwnerObject(Btn);
    data->SetSkinManager(manager);
    handler = std::make_unique<TacSpeedButtonHandler>(Btn, false, u"SPEEDBUTTON", manager, data.get());
    data->UpdateIndexes(true);
  }
  // The spin button of a spin edit: a panel at the edit's right end, the parent of the arrow buttons.
  forms::TWinControl* MakeSpin() {
    auto* edit = new forms::TPanel(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 120, 40);
    auto* spin = new forms::TPanel(form);
    spin->SetParent(edit);
    spin->SetBounds(100, 0, 20, 40);
    return spin;
  }
  // The button's picture as its WM_PAINT draws it onto a fresh bitmap.
  forms::TBitmap* Paint(forms::TControl* Btn) {
    forms::TBitmap* b = FilledBitmap(Btn->Width(), Btn->Height(), 0x123456);
    Btn->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(b->Canvas()->Handle()), 0);
    return b;
  }
  forms::TColor Centre(forms::TControl* Btn) {
    forms::TBitmap* b = Paint(Btn);
    const forms::TColor c = Pixel(b, Btn->Width() / 2, Btn->Height() / 2);
    b->Free();
    return c;
  }
  std::unique_ptr<TsCommonData> data;
  std::unique_ptr<TacSpeedButtonHandler> handler;
};

TEST_F(SpeedBtnHandlerTest, PaintsTheNormalHotAndPressedStates) {
  Start(true);
  forms::TSpeedButton* b = MakeButton(form, 10, 10, 60, 30);
  Attach(b);
  EXPECT_FALSE(handler->IsUpDown);
  EXPECT_EQ(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  EXPECT_EQ(Centre(b), kNormal);

  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(data->FMouseAbove);
  EXPECT_EQ(handler->CurrentState(), 1);
  EXPECT_EQ(Centre(b), kHot);

  // The skin's pressed state differs from the hot one by its border frame.
  forms::TBitmap* hot = Paint(b);
  b->FState = forms::TButtonState::bsDown;
  EXPECT_EQ(handler->CurrentState(), 2);
  forms::TBitmap* pressed = Paint(b);
  int differing = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) differing += Pixel(hot, x, y) != Pixel(pressed, x, y) ? 1 : 0;
  hot->Free();
  pressed->Free();
  EXPECT_GT(differing, 0);

  b->FState = forms::TButtonState::bsUp;
  b->Perform(forms::CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Centre(b), kNormal);
}

// A button in a disabled panel is faded toward the panel as a disabled button is, and is not lit by the mouse.
TEST_F(SpeedBtnHandlerTest, ButtonInADisabledParentIsFadedAsWhenDisabledItself) {
  Start(true);
  auto* panel = new forms::TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 100, 60);
  forms::TSpeedButton* b = MakeButton(panel, 10, 10, 60, 30);
  Attach(b);
  b->SetEnabled(false);
  data->SetBGChanged(true);
  const forms::TColor disabled = Centre(b);
  ASSERT_NE(disabled, kNormal);
  b->SetEnabled(true);
  panel->SetEnabled(false);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(handler->CurrentState(), 0);
  data->SetBGChanged(true);
  EXPECT_EQ(Centre(b), disabled);
}

TEST_F(SpeedBtnHandlerTest, PaintWithoutDCPaintsNothing) {
  Start(true);
  forms::TSpeedButton* b = MakeButton(form, 10, 10, 60, 30);
  Attach(b);
  data->SetBGChanged(true);
  b->Perform(win::WM_PAINT, 0, 0);
  EXPECT_TRUE(data->BGChanged);  // no cache was built
}

TEST_F(SpeedBtnHandlerTest, GlyphPlacementByLayoutAndMargin) {
  Start(true);
  forms::TSpeedButton* b = MakeButton(form, 10, 10, 80, 40);
  forms::TBitmap* g = FilledBitmap(32, 16, 0x0000FF);  // two glyphs of 16 x 16
  b->SetGlyph(g);
  g->Free();
  b->SetNumGlyphs(2);
  Attach(b);
  struct Case {
    forms::TButtonLayout layout;
    int margin;
    TRect expected;
  };
  using L = forms::TButtonLayout;
  const Case cases[] = {
      {L::blGlyphLeft, -1, {32, 12, 48, 28}},   // centred without text
      {L::blGlyphRight, -1, {32, 12, 48, 28}},  // the mirror of the left placement
      {L::blGlyphLeft, 4, {4, 12, 20, 28}},    {L::blGlyphRight, 4, {60, 12, 76, 28}},
      {L::blGlyphTop, 3, {32, 3, 48, 19}},     {L::blGlyphBottom, 3, {32, 21, 48, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout) * 100 + c.margin);
    b->SetLayout(c.layout);
    b->SetMargin(c.margin);
    const TRect r = handler->GlyphRect();
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

// The spin's arrow buttons: the upper one (Top below 4) shows an arrow whose tip is at its top.
TEST_F(SpeedBtnHandlerTest, SpinArrowPointsByPlace) {
  Start(true);
  forms::TWinControl* spin = MakeSpin();
  for (int top : {0, 20}) {
    SCOPED_TRACE(top);
    auto* b = MakeButton<TTimerSpeedButton>(spin, 0, top, 20, 20);
    Attach(b);
    EXPECT_TRUE(handler->IsUpDown);
    forms::TBitmap* bmp = Paint(b);
    // Rows holding arrow pixels (the section's black font colour, mixed at the edges) and their widths.
    auto dark = [&](int x, int y) {
      const forms::TColor c = Pixel(bmp, x, y);
      return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    };
    int firstRow = -1, lastRow = -1, firstWidth = 0, lastWidth = 0;
    for (int y = 3; y < 17; ++y) {
      int width = 0;
      for (int x = 3; x < 17; ++x) width += dark(x, y) ? 1 : 0;
      if (width == 0) continue;
      if (firstRow < 0) {
        firstRow = y;
        firstWidth = width;
      }
      lastRow = y;
      lastWidth = width;
    }
    bmp->Free();
    ASSERT_GE(firstRow, 0);
    ASSERT_GT(lastRow, firstRow);
    if (top == 0)
      EXPECT_LT(firstWidth, lastWidth);
    else
      EXPECT_GT(firstWidth, lastWidth);
    b->Free();  // the handler hears of it and lets the skin data forget the button
    handler.reset();
  }
}

// A pressed arrow button draws its arrow in the section's font colour of the pressed state, not of the hot one.
TEST_F(SpeedBtnHandlerTest, PressedSpinArrowTakesThePressedFontColour) {
  Start(true);
  forms::TWinControl* spin = MakeSpin();
  auto* b = MakeButton<TTimerSpeedButton>(spin, 0, 0, 20, 20);
  Attach(b);
  TacSkinData* sd = data->CommonSkinData();
  ASSERT_TRUE(IsValidSection(sd, data->SkinIndex));
  auto& props = sd->gd[static_cast<size_t>(data->SkinIndex)].Props;
  constexpr forms::TColor kHotArrow = 0x00FF00, kPressedArrow = 0x0000FF;  // green, red
  props[1].FontColor.Color = kHotArrow;
  props[2].FontColor.Color = kPressedArrow;
  b->FState = forms::TButtonState::bsDown;
  ASSERT_EQ(handler->CurrentState(), 2);
  forms::TBitmap* bmp = Paint(b);
  int pressed = 0, hot = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) {
      const forms::TColor c = Pixel(bmp, x, y);
      pressed += c == kPressedArrow ? 1 : 0;
      hot += c == kHotArrow ? 1 : 0;
    }
  bmp->Free();
  EXPECT_GT(pressed, 0);
  EXPECT_EQ(hot, 0);
  b->Free();
  handler.reset();
}

TEST_F(SpeedBtnHandlerTest, SkinRemovalGivesTheButtonItsOwnPaintingAtOnce) {
  Start(true);
  forms::TSpeedButton* b = MakeButton(form, 10, 10, 60, 30);
  bool ownPaint = false;
  forms::TWndMethod own = b->WindowProc;
  b->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == win::WM_PAINT) ownPaint = true;
    own(m);
  };
  Attach(b);
  b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_TRUE(handler->Destroyed);
  EXPECT_NE(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  forms::TBitmap* bmp = Paint(b);
  bmp->Free();
  EXPECT_TRUE(ownPaint);
}

// A button freed while its handler lives: the handler hears of it and never reaches for the freed button.
TEST_F(SpeedBtnHandlerTest, ButtonFreedBeforeTheHandler) {
  Start(true);
  forms::TSpeedButton* b = MakeButton(form, 10, 10, 60, 30);
  Attach(b);
  b->Free();
  EXPECT_TRUE(handler->Destroyed);
  EXPECT_EQ(handler->Ctrl, nullptr);
  handler.reset();  // must not touch the freed button
}

}  // namespace
