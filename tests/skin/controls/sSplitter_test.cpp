// The skinned splitter: its section and grip painted over the parent, the collapse and restore by a click on the
// grip or by State, the drag as the class library's splitter, the animated grip states, and the class library's
// look with grip, arrow and dots drawn in system colours without a skin.
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/containers.h"
#include "platform/gdi/gdi.h"
#include "skin/controls/sSplitter.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TAlign;
using forms::TColor;
using skin::TacSplitterState;

namespace {

constexpr TColor kSplitterColor = 0x3060C0;      // "SPLITTER" normal
constexpr TColor kSplitterHotColor = 0x60C030;   // "SPLITTER" hot
constexpr TColor kSplitterDownColor = 0xA02080;  // "SPLITTER" pressed
constexpr TColor kUnder = 0x00FF00;              // the target's pixels before painting

const std::string kSections = "[SPLITTER]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + std::to_string(kSplitterColor) +
                              "\r\nHOTCOLOR=" + std::to_string(kSplitterHotColor) +
                              "\r\nCOLOR2=" + std::to_string(kSplitterDownColor) + "\r\n";

constexpr win::WPARAM kLeftButton = 0x0001;
win::LPARAM At(int X, int Y) { return static_cast<win::LPARAM>((Y << 16) | (X & 0xFFFF)); }

// A splitter being read from a stream.
struct LoadingSplitter : skin::TsSplitter {
  explicit LoadingSplitter(rtl::TComponent* Owner) : TsSplitter(Owner) {
    rtl::TComponent::SetState(rtl::csLoading, true);
  }
};

class SkinnedSplitter : public controltest::SkinnedForm {
 protected:
  // A left panel of width 100, the splitter, and a client panel, on a 300 x 200 form.
  void Build(bool Active, bool SizingByClick, bool ShowGrip) {
    Start(Active, kSections);
    left = new forms::TPanel(form);
    left->SetParent(form);
    left->SetAlign(TAlign::alLeft);
    left->SetWidth(100);
    splitter = new skin::TsSplitter(form);
    splitter->SetParent(form);
    splitter->SetLeft(100);
    splitter->SetSizingByClick(SizingByClick);
    splitter->SetShowGrip(ShowGrip);
    splitter->AfterConstruction();
    auto* rest = new forms::TPanel(form);
    rest->SetParent(form);
    rest->SetAlign(TAlign::alClient);
    Pump();
  }
  // The splitter painted onto a target filled with kUnder.
  forms::TBitmap* Painted(forms::TControl* C) {
    forms::TBitmap* bmp = FilledBitmap(C->Width(), C->Height(), kUnder);
    C->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
  void Click(int X, int Y) {
    splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(X, Y));
    splitter->Perform(win::WM_LBUTTONUP, 0, At(X, Y));
  }
  void Drag(int X0, int Y0, int X1, int Y1) {
    splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(X0, Y0));
    splitter->Perform(win::WM_MOUSEMOVE, kLeftButton, At(X1, Y1));
    splitter->Perform(win::WM_LBUTTONUP, 0, At(X1, Y1));
  }
  // The point in the middle of the grip.
  forms::TPoint GripCentre() const {
    const forms::TRect g = splitter->GetGripRect(true);
    return {(g.left + g.right) / 2, (g.top + g.bottom) / 2};
  }
  // Number of pixels of colour C in column X between rows Top and Bottom.
  static int CountInColumn(forms::TBitmap* Bmp, int X, int Top, int Bottom, TColor C) {
    int n = 0;
    for (int y = Top; y < Bottom; ++y) n += Pixel(Bmp, X, y) == C;
    return n;
  }

  forms::TPanel* left = nullptr;
  skin::TsSplitter* splitter = nullptr;
};

TEST_F(SkinnedSplitter, GripRectangleIsTheMiddleThirdAlongTheSplitter) {
  Start(false);
  skin::TsSplitter s(nullptr);  // no parent: nothing aligns it
  s.SetBounds(0, 0, 6, 91);     // a third of 91 is 30, centred at 30
  EXPECT_EQ(s.GetGripRect(true), (forms::TRect{0, 30, 6, 60}));
  EXPECT_EQ(s.GetGripRect(false), (forms::TRect{1, 30, 5, 60}));
  s.SetAlign(TAlign::alTop);
  s.SetBounds(0, 0, 91, 9);
  EXPECT_EQ(s.GetGripRect(true), (forms::TRect{30, 0, 60, 9}));
  EXPECT_EQ(s.GetGripRect(false), (forms::TRect{30, 2, 60, 6}));
}

TEST_F(SkinnedSplitter, ClickOnTheGripCollapsesAndRestoresTheNeighbour) {
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    Build(active, true, true);
    const forms::TPoint g = GripCentre();
    Click(g.x, g.y);
    EXPECT_EQ(left->Width(), 0);
    EXPECT_EQ(splitter->State(), TacSplitterState::ssClosed);
    EXPECT_EQ(splitter->PrevSize(), 100);
    EXPECT_EQ(splitter->GripState(), 0);
    Click(g.x, g.y);
    EXPECT_EQ(left->Width(), 100);
    EXPECT_EQ(splitter->State(), TacSplitterState::ssOpened);
    EXPECT_EQ(splitter->PrevSize(), 0);
    form->Free();
    form = nullptr;
  }
}

// A top panel collapsed to no height is found again by the next click and comes back above the splitter, also when
// the splitter came first among the form's controls.
TEST_F(SkinnedSplitter, ClickOnTheGripRestoresACollapsedTopPanelAboveIt) {
  Start(false, kSections);
  splitter = new skin::TsSplitter(form);
  splitter->SetParent(form);
  splitter->SetAlign(TAlign::alTop);
  splitter->SetTop(60);
  splitter->SetSizingByClick(true);
  splitter->SetShowGrip(true);
  splitter->AfterConstruction();
  auto* top = new forms::TPanel(form);
  top->SetParent(form);
  top->SetTop(0);
  top->SetAlign(TAlign::alTop);
  top->SetHeight(60);
  auto* rest = new forms::TPanel(form);
  rest->SetParent(form);
  rest->SetAlign(TAlign::alClient);
  Pump();
  ASSERT_EQ(splitter->Top(), 60);
  const forms::TPoint g = GripCentre();
  Click(g.x, g.y);
  ASSERT_EQ(top->Height(), 0);
  EXPECT_EQ(splitter->Top(), 0);
  Click(g.x, g.y);
  EXPECT_EQ(top->Height(), 60);
  EXPECT_EQ(top->Top(), 0);
  EXPECT_EQ(splitter->Top(), 60);
  EXPECT_EQ(splitter->State(), TacSplitterState::ssOpened);
}

// A top panel collapsed to no height that the alignment put below the splitter is moved above it by the press, so
// that the drag finds it there and gives it the height dragged.
TEST_F(SkinnedSplitter, DragGrowsACollapsedTopPanelLyingBelowIt) {
  Start(false, kSections);
  splitter = new skin::TsSplitter(form);
  splitter->SetParent(form);
  splitter->SetAlign(TAlign::alTop);
  splitter->SetAutoSnap(false);
  splitter->AfterConstruction();
  auto* top = new forms::TPanel(form);
  top->SetParent(form);
  top->SetAlign(TAlign::alTop);
  top->SetHeight(0);
  top->SetTop(100);
  auto* rest = new forms::TPanel(form);
  rest->SetParent(form);
  rest->SetAlign(TAlign::alClient);
  Pump();
  ASSERT_EQ(splitter->Top(), 0);
  ASSERT_EQ(top->Top(), splitter->Height());
  Drag(10, 1, 10, 31);
  EXPECT_EQ(top->Height(), 30);
  EXPECT_EQ(top->Top(), 0);
  EXPECT_EQ(splitter->Top(), 30);
}

TEST_F(SkinnedSplitter, ClickOnTheGripRestoresANeighbourNarrowerThanTheMinimumSize) {
  Build(false, true, true);
  left->SetWidth(splitter->MinSize() - 10);
  Pump();
  const forms::TPoint g = GripCentre();
  splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(g.x, g.y));
  EXPECT_EQ(left->Width(), splitter->MinSize() - 10) << "nothing moves before the button comes up";
  splitter->Perform(win::WM_LBUTTONUP, 0, At(g.x, g.y));
  EXPECT_EQ(left->Width(), 0);
  EXPECT_EQ(splitter->PrevSize(), splitter->MinSize() - 10);
  Click(g.x, g.y);
  EXPECT_EQ(left->Width(), splitter->MinSize() - 10);
  EXPECT_EQ(splitter->State(), TacSplitterState::ssOpened);
}

TEST_F(SkinnedSplitter, DragResizesOnlyWithoutSizingByClickOrFromTheGrip) {
  Build(false, false, false);
  Drag(2, 10, 32, 10);
  EXPECT_EQ(left->Width(), 130);

  splitter->SetSizingByClick(true);
  splitter->SetShowGrip(true);
  Drag(2, 10, 22, 10);  // outside the grip: nothing moves
  EXPECT_EQ(left->Width(), 130);
  EXPECT_EQ(splitter->State(), TacSplitterState::ssOpened);
}

TEST_F(SkinnedSplitter, DragFromTheGripEndsWithTheButtonAndLeavesStateWorking) {
  Build(false, true, false);  // a clickable grip, not shown: a press on it drags
  const forms::TPoint g = GripCentre();
  Drag(g.x, g.y, g.x + 20, g.y);
  EXPECT_EQ(left->Width(), 120);
  splitter->SetState(TacSplitterState::ssClosed);
  EXPECT_EQ(left->Width(), 0);
  splitter->SetState(TacSplitterState::ssOpened);
  EXPECT_EQ(left->Width(), 120);
}

TEST_F(SkinnedSplitter, HintsAreOffDuringADragAndBackAfterItHoweverItEnds) {
  Build(false, false, false);
  forms::Application->SetShowHint(true);
  splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(2, 10));
  EXPECT_FALSE(forms::Application->ShowHint());
  splitter->Perform(win::WM_LBUTTONUP, 0, At(2, 10));
  EXPECT_TRUE(forms::Application->ShowHint());

  splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(2, 10));
  splitter->Perform(win::WM_CANCELMODE, 0, 0);  // capture lost
  EXPECT_TRUE(forms::Application->ShowHint());

  splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(2, 10));
  splitter->Free();
  EXPECT_TRUE(forms::Application->ShowHint());
}

TEST_F(SkinnedSplitter, StateCollapsesAndRestoresButOnlyStoresWhileLoading) {
  Build(false, false, false);
  splitter->SetState(TacSplitterState::ssClosed);
  EXPECT_EQ(left->Width(), 0);
  EXPECT_EQ(splitter->PrevSize(), 100);
  splitter->SetState(TacSplitterState::ssOpened);
  EXPECT_EQ(left->Width(), 100);
  EXPECT_EQ(splitter->PrevSize(), 0);

  auto* loading = new LoadingSplitter(form);
  loading->SetParent(form);
  loading->SetState(TacSplitterState::ssClosed);
  EXPECT_EQ(loading->State(), TacSplitterState::ssClosed);
  EXPECT_EQ(loading->PrevSize(), 0);
  EXPECT_EQ(left->Width(), 100);

  // A splitter that never had a neighbour opens and closes as a state alone: no control is moved or sized.
  auto* alone = new forms::TPanel(form);
  alone->SetParent(form);
  alone->SetBounds(0, 0, 60, 60);
  auto* lone = new skin::TsSplitter(alone);
  lone->SetParent(alone);
  lone->SetAlign(TAlign::alTop);
  lone->AfterConstruction();
  for (TacSplitterState s : {TacSplitterState::ssClosed, TacSplitterState::ssOpened}) {
    lone->SetState(s);
    EXPECT_EQ(lone->State(), s);
  }
  EXPECT_EQ(lone->PrevSize(), 0);
}

TEST_F(SkinnedSplitter, WithoutSkinPaintsTheClassLibrarysSplitterWithItsGrip) {
  Build(false, false, false);
  auto* plain = new forms::TSplitter(form);
  plain->SetParent(form);
  plain->SetBounds(splitter->Left(), splitter->Top(), splitter->Width(), splitter->Height());
  forms::TBitmap* mine = Painted(splitter);
  forms::TBitmap* theirs = Painted(plain);
  for (int y = 0; y < splitter->Height(); y += 7)
    for (int x = 0; x < splitter->Width(); ++x) ASSERT_EQ(Pixel(mine, x, y), Pixel(theirs, x, y)) << x << "," << y;
  mine->Free();
  theirs->Free();

  // Dots: light and dark pairs two pixels apart in the thin grip only.
  splitter->SetShowGrip(true);
  const TColor face = forms::ColorToRGB(splitter->Color());
  const TColor light = skin::MixColorsWeighted(face, 0xFFFFFF, 127), dark = skin::MixColorsWeighted(face, 0, 127);
  const forms::TRect thin = splitter->GetGripRect(false);
  forms::TBitmap* dots = Painted(splitter);
  EXPECT_EQ(Pixel(dots, thin.left, thin.top), light);
  EXPECT_EQ(Pixel(dots, thin.left + 1, thin.top + 1), dark);
  EXPECT_EQ(Pixel(dots, thin.left + 2, thin.top + 2), light);
  EXPECT_EQ(Pixel(dots, thin.left, thin.top - 2), face);
  EXPECT_EQ(Pixel(dots, thin.left, thin.bottom + 1), face);
  dots->Free();

  // The clickable grip: filled in the scroll-bar colour with a dark arrow pointing toward the collapse.
  splitter->SetSizingByClick(true);
  const forms::TRect full = splitter->GetGripRect(true);
  forms::TBitmap* grip = Painted(splitter);
  EXPECT_EQ(Pixel(grip, 0, full.top), forms::ColorToRGB(forms::clScrollBar));
  EXPECT_EQ(Pixel(grip, 0, full.top - 1), face);
  const TColor text = forms::ColorToRGB(forms::clBtnText);
  int first = -1, last = -1;
  for (int x = 0; x < splitter->Width(); ++x)
    if (CountInColumn(grip, x, full.top, full.bottom, text) > 0) (first < 0 ? first : last) = x;
  ASSERT_GE(first, 0);
  ASSERT_GT(last, first);
  // Pointing left: the tip column is shorter than the base column.
  EXPECT_LT(CountInColumn(grip, first, full.top, full.bottom, text),
            CountInColumn(grip, last, full.top, full.bottom, text));
  grip->Free();
}

TEST_F(SkinnedSplitter, SkinnedPaintsItsSectionByStateAndTheGripAsAButton) {
  Build(true, false, false);
  EXPECT_EQ(splitter->SkinData()->SkinIndex, manager->GetSkinIndex(u"SPLITTER"));
  forms::TBitmap* face = Painted(splitter);
  EXPECT_EQ(Pixel(face, 2, 10), kSplitterColor);
  face->Free();

  // While a drag updates the neighbour the splitter shows its pressed state.
  splitter->Perform(win::WM_LBUTTONDOWN, kLeftButton, At(2, 10));
  forms::TBitmap* down = Painted(splitter);
  EXPECT_EQ(Pixel(down, 2, 10), kSplitterDownColor);
  down->Free();
  splitter->Perform(win::WM_LBUTTONUP, 0, At(2, 10));

  splitter->SetSizingByClick(true);
  splitter->SetShowGrip(true);
  const forms::TRect g = splitter->GetGripRect(true);
  forms::TBitmap* grip = Painted(splitter);
  EXPECT_EQ(Pixel(grip, 2, 10), kSplitterColor);
  // The grip is the button section over the splitter's own.
  EXPECT_NE(Pixel(grip, 2, g.top + 4), kSplitterColor);
  EXPECT_EQ(Pixel(grip, 2, g.top - 1), kSplitterColor);
  // The arrow in the button's font colour (black) inside the grip.
  int black = 0;
  for (int x = 0; x < splitter->Width(); ++x) black += CountInColumn(grip, x, g.top, g.bottom, 0);
  EXPECT_GT(black, 0);
  grip->Free();

  // A splitter along no edge has no way to collapse: its grip shows no arrow.
  splitter->SetAlign(TAlign::alNone);
  forms::TBitmap* unaligned = Painted(splitter);
  black = 0;
  for (int x = 0; x < splitter->Width(); ++x) black += CountInColumn(unaligned, x, g.top, g.bottom, 0);
  EXPECT_EQ(black, 0);
  unaligned->Free();
}

TEST_F(SkinnedSplitter, OnPaintDrawsOverTheFaceAndAnEndedParentUpdateShowsIt) {
  constexpr TColor kRed = 0x0000FF;
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    Build(active, false, false);
    int paints = 0;
    splitter->OnPaint = [&](rtl::TObject* Sender) {
      ++paints;
      win::SetPixel(static_cast<skin::TsSplitter*>(Sender)->Canvas()->Handle(), 0, 0, kRed);
    };
    forms::TBitmap* bmp = Painted(splitter);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(Pixel(bmp, 0, 0), kRed);
    EXPECT_NE(Pixel(bmp, 2, 10), kRed);
    bmp->Free();
    if (active) {
      // The face held back while the parent updated is painted when the parent says it has finished.
      splitter->SkinData()->SetUpdating(true);
      paints = 0;
      splitter->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcParentUpdated), 0);
      EXPECT_FALSE(splitter->SkinData()->FUpdating);
      EXPECT_EQ(paints, 1);
    }
    form->Free();
    form = nullptr;
  }
}

TEST_F(SkinnedSplitter, GlyphIsCentredWithItsCornerColourTransparent) {
  constexpr TColor kRed = 0x0000FF, kWhite = 0xFFFFFF;
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    Build(active, true, true);
    forms::TBitmap* bare = Painted(splitter);
    const TColor face = Pixel(bare, 2, 5);
    bare->Free();
    // 4 x 4 red with a white bottom row: white is the transparent colour.
    forms::TBitmap glyph;
    glyph.SetPixelFormat(forms::TPixelFormat::pf24bit);
    glyph.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) win::SetPixel(glyph.Canvas()->Handle(), x, y, y == 3 ? kWhite : kRed);
    splitter->SetGlyph(&glyph);
    const int x0 = (splitter->Width() - 4) / 2, y0 = (splitter->Height() - 4) / 2;
    forms::TBitmap* bmp = Painted(splitter);
    EXPECT_EQ(Pixel(bmp, x0, y0), kRed);
    EXPECT_EQ(Pixel(bmp, x0 + 3, y0 + 2), kRed);
    EXPECT_NE(Pixel(bmp, x0, y0 + 3), kWhite);
    EXPECT_EQ(Pixel(bmp, 0, splitter->GetGripRect(true).top), face);  // the glyph stands in for the grip
    bmp->Free();
    form->Free();
    form = nullptr;
  }
}

TEST_F(SkinnedSplitter, GripFadesToItsHotStateOnTheAnimationTimer) {
  Build(true, true, true);
  const forms::TRect g = splitter->GetGripRect(true);
  forms::TBitmap* first = Painted(splitter);  // the cache is current now
  const TColor normalGrip = Pixel(first, 2, g.top + 4);
  first->Free();
  const forms::TPoint c = GripCentre();
  splitter->Perform(win::WM_MOUSEMOVE, 0, At(c.x, c.y));
  EXPECT_EQ(splitter->GripState(), 1);
  EXPECT_EQ(splitter->Cursor(), forms::crArrow);
  EXPECT_TRUE(skin::StateAnimationActive(splitter->SkinData()));
  RunFor(500);
  EXPECT_FALSE(skin::StateAnimationActive(splitter->SkinData()));
  forms::TBitmap* hot = Painted(splitter);
  EXPECT_NE(Pixel(hot, 2, g.top + 4), normalGrip);
  hot->Free();

  splitter->Perform(win::WM_MOUSEMOVE, 0, At(2, 5));
  EXPECT_EQ(splitter->GripState(), 0);
  EXPECT_EQ(splitter->Cursor(), forms::crHSplit);
  RunFor(500);
  forms::TBitmap* normal = Painted(splitter);
  EXPECT_EQ(Pixel(normal, 2, g.top + 4), normalGrip);
  normal->Free();
}

TEST_F(SkinnedSplitter, MouseLeaveIsToldOnceTheGripAndTheHoverHaveLetGo) {
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    Build(active, true, true);
    int gripAtLeave = -1, leaves = 0;
    bool aboveAtLeave = true;
    splitter->OnMouseLeave = [&](rtl::TObject*) {
      ++leaves;
      gripAtLeave = splitter->GripState();
      aboveAtLeave = splitter->SkinData()->FMouseAbove;
    };
    splitter->Perform(forms::CM_MOUSEENTER, 0, 0);
    const forms::TPoint c = GripCentre();
    splitter->Perform(win::WM_MOUSEMOVE, 0, At(c.x, c.y));
    ASSERT_EQ(splitter->GripState(), 1);
    splitter->Perform(forms::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(gripAtLeave, 0);
    EXPECT_FALSE(aboveAtLeave);
    form->Free();
    form = nullptr;
  }
}

// The splitter paints with its parent and is asked for its face each time: it keeps the face while nothing under or
// in it changed, and shows a change of its parent's image under it on the next paint.
TEST_F(SkinnedSplitter, FaceFollowsAChangeOfTheBackgroundUnderIt) {
  Start(true, kSections + "TRANSPARENCY=50\r\n");
  auto* parent = new controltest::ImageParent(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 300, 100);
  parent->image = FilledBitmap(300, 100, 0x808080);
  splitter = new skin::TsSplitter(form);
  splitter->SetParent(parent);
  splitter->SetAlign(TAlign::alLeft);
  splitter->AfterConstruction();
  Pump();
  forms::TBitmap* first = Painted(splitter);
  const TColor overGrey = Pixel(first, 2, 50);
  first->Free();

  win::SetPixel(splitter->SkinData()->FCacheBmp->Canvas()->Handle(), 2, 50, 0x123456);
  forms::TBitmap* kept = Painted(splitter);
  EXPECT_EQ(Pixel(kept, 2, 50), 0x123456);
  kept->Free();

  const forms::TRect under = splitter->BoundsRect();
  win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
  win::FillRect(parent->image->Canvas()->Handle(), &under, white);
  win::DeleteObject(white);
  forms::TBitmap* after = Painted(splitter);
  EXPECT_NE(Pixel(after, 2, 50), 0x123456);
  EXPECT_NE(Pixel(after, 2, 50), overGrey);
  splitter->SkinData()->SetBGChanged(true);
  forms::TBitmap* rebuilt = Painted(splitter);
  for (int y = 0; y < splitter->Height(); ++y)
    for (int x = 0; x < splitter->Width(); ++x) ASSERT_EQ(Pixel(after, x, y), Pixel(rebuilt, x, y)) << x << "," << y;
  after->Free();
  rebuilt->Free();
  delete splitter;
  splitter = nullptr;
  parent->image->Free();
}

}  // namespace
