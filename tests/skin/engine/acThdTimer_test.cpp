// The animation timer: its step arithmetic, its ticks on the virtual clock, state transitions of a skinned control
// frame by frame, and hover glows fading in and out.
#include "skin/engine/acThdTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/win/host.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "tests/skin/engine/support/animfixture.h"

using namespace skin;
using animtest::AnimTest;
using animtest::FaceControl;

namespace {

struct Call {
  int iteration;
  std::uint64_t ms;
};
std::vector<Call> calls;
bool answer = true;
bool Recorder(rtl::TObject*, int Iteration) {
  calls.push_back({Iteration, rtl::clock::NowMs()});
  return answer;
}

class AnimTimer : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    calls.clear();
    answer = true;
  }
};

TEST_F(AnimTimer, InitDataSetsStepsFromTheStateAndTheRemainingGlow) {
  struct Case {
    int previousState;
    double glow;
    int state;
    bool fast;
    int iterations;
    double glowStep;
    int iteration;
  } cases[] = {
      {-1, 255, 0, false, 18, 255.0 / 18, 7},  // fade-out: three times the steps; AIteration kept
      {-1, 255, 0, true, 9, 255.0 / 9, 7},     // fast
      {-1, 0, 2, false, 6, 0, 7},              // blend
      {-1, 0, 1, false, 6, 42.5, 0},           // fade-in from nothing
      {0, 127.5, 1, false, 3, 42.5, 0},        // fade-in interrupting a fade-out goes on from its Glow
      {0, 1, 1, false, 6, 254.0 / 6, 0},       // at least one step; round((254) * 6 / 255) = 6
      {1, 102, 0, false, 18, 102.0 / 18, 11},  // fade-out after a fade-in: round(153 * 18 / 255) = 11
      {2, 60, 1, false, 6, 32.5, 7},           // a running blend: 6 steps
      {0, 300, 1, false, 1, 0, 0},             // Glow clamped to 255: at least one step
  };
  for (const Case& c : cases) {
    TacThreadedTimer t(nullptr);
    t.State = c.previousState;
    t.Glow = c.glow;
    t.InitData(nullptr, 7, Recorder, c.state, c.fast);
    SCOPED_TRACE(testing::Message() << "from " << c.previousState << " glow " << c.glow << " to " << c.state);
    EXPECT_EQ(t.Iterations, c.iterations);
    EXPECT_DOUBLE_EQ(t.GlowStep, c.glowStep);
    EXPECT_EQ(t.Iteration, c.iteration);
    EXPECT_EQ(t.State, c.state);
    EXPECT_EQ(t.OldState, c.previousState);
    EXPECT_EQ(t.Interval(), 12u);
    EXPECT_TRUE(t.Enabled());
  }
}

TEST_F(AnimTimer, PrepareAnswersTheTicksStillToRun) {
  TacThreadedTimer* t = nullptr;
  EXPECT_EQ(PrepareAnimTimer(t, nullptr, 0), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Glow, 255) << "a new timer for a fade-out starts from a full glow";
  t->State = 0;
  t->Iteration = 5;
  EXPECT_EQ(PrepareAnimTimer(t, nullptr, 1), 13);
  t->State = 2;
  t->Iteration = 7;
  EXPECT_EQ(PrepareAnimTimer(t, nullptr, 1), 0);
  delete t;
}

TEST_F(AnimTimer, TicksEveryTwelveMillisecondsUntilTheIterationsAreDone) {
  TacThreadedTimer t(nullptr);
  t.InitData(nullptr, 0, Recorder, 2, false);
  const std::uint64_t start = rtl::clock::NowMs();
  RunFor(200);
  ASSERT_EQ(calls.size(), 6u) << "the step's answer does not stop the ticks";
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].iteration, static_cast<int>(i) + 1);
    EXPECT_EQ(calls[i].ms - start, 12 * (i + 1));
  }
  EXPECT_FALSE(t.Enabled());
}

TEST_F(AnimTimer, AStepAnsweringFalseStopsTheTimerThroughTimeHandler) {
  TacThreadedTimer t(nullptr);
  t.InitData(nullptr, 0, Recorder, 1, false);
  answer = false;
  t.TimeHandler();
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.State, -1);
  RunFor(50);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(AnimTimer, ATimerMadeWhileTheApplicationEndsNeverTicks) {
  forms::Application->Terminate();
  Pump();
  ASSERT_TRUE(forms::Application->Terminated());
  TacThreadedTimer t(nullptr);
  forms::Application->ResetTerminated();
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.Interval(), 0u);
  EXPECT_EQ(t.InnerTimer(), nullptr);
  t.InitData(nullptr, 0, Recorder, 2, false);
  RunFor(50);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AnimTimer, ATimerFreedByItsOwnerLeavesNoLinkInTheData) {
  auto* owner = new rtl::TComponent(nullptr);
  TsCommonData data(nullptr, false);
  TacThreadedTimer* t = nullptr;
  PrepareAnimTimer(t, owner, 1);
  data.AnimTimer = t;
  t->InitData(&data, 0, Recorder, 1, false);
  owner->Free();
  EXPECT_EQ(data.AnimTimer, nullptr);
}

TEST_F(AnimTimer, AnimationEventsFollowTheManagersButtonEventsForGlobalDefaults) {
  TsSkinManager* m = NewManager();
  m->AnimEffects()->Buttons()->Events = TacBtnEvents{TacBtnEvent::beMouseEnter, TacBtnEvent::beMouseUp};
  using E = TacAnimatEvent;
  struct Case {
    E event;
    TacAnimatEvents events;
    bool allowed;
  } cases[] = {
      {E::aeMouseDown, TacAnimatEvents{E::aeMouseDown}, true},
      {E::aeMouseDown, TacAnimatEvents{E::aeMouseEnter}, false},
      {E::aeMouseEnter, TacAnimatEvents{E::aeGlobalDef}, true},
      {E::aeMouseLeave, TacAnimatEvents{E::aeGlobalDef}, false},
      {E::aeMouseDown, TacAnimatEvents{E::aeGlobalDef}, false},
      {E::aeGlobalDef, TacAnimatEvents{E::aeGlobalDef}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(AnimEventAllowed(c.event, c.events, m), c.allowed) << static_cast<int>(c.event);
}

// ---- State transitions of a skinned control ---------------------------------------------------------------------
TEST_F(AnimTimer, AHotStateCrossFadesFromTheOldFaceToTheNewFrameByFrame) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  ASSERT_TRUE(c->SkinData->Skinned());
  EXPECT_EQ(c->Prepares, 1);
  EXPECT_EQ(animtest::WindowRgb(c->Handle(), 5, 5), 0xFF0000u);

  c->Face = 0xFF0000;  // blue, as a TColor
  AnimateControlState(c->SkinData, tsFadeIn, WindowBlendStep, false, false, true);
  TacThreadedTimer* t = c->SkinData->AnimTimer;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(c->Prepares, 2) << "the new face is painted once, at the start";
  // Red and blue of the mixed image, first frame at once, then one per tick.
  const std::uint32_t expected[][2] = {{212, 42}, {169, 85}, {126, 128}, {84, 170}, {42, 212}, {0, 255}};
  for (const auto& e : expected) {
    ASSERT_NE(t->BmpOut, nullptr);
    const std::uint32_t px = animtest::Rgb(t->BmpOut, 3, 3);
    EXPECT_EQ(px >> 16, e[0]);
    EXPECT_EQ(px & 0xFF, e[1]);
    EXPECT_EQ(animtest::WindowRgb(c->Handle(), 3, 3), px) << "each frame is shown on the control's window";
    rtl::clock::Advance(12);
    Pump();
  }
  RunFor(50);
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(c->Prepares, 2) << "the cache is not painted again while nothing invalidates it";
  EXPECT_EQ(animtest::Rgb(c->SkinData->FCacheBmp, 3, 3), 0x0000FFu);

  // Back to normal, interrupted half-way by the hot state again: it goes on from what is on the screen.
  c->Face = 0x0000FF;
  AnimateControlState(c->SkinData, tsFadeOut, WindowBlendStep, false, false, true);
  rtl::clock::Advance(12);
  Pump();
  const std::uint32_t shown = animtest::Rgb(t->BmpOut, 3, 3);
  EXPECT_NE(shown, 0x0000FFu);
  EXPECT_NE(shown, 0xFF0000u);
  c->Face = 0xFF0000;
  AnimateControlState(c->SkinData, tsFadeIn, WindowBlendStep, false, false, true);
  EXPECT_EQ(t->State, 1);
  EXPECT_EQ(c->Prepares, 4);
}

// The layouts set on DCs through the library's binding of SetLayout, which then sets them as the system does.
std::vector<win::DWORD> layouts;
win::DWORD RecordingSetLayout(win::HDC DC, win::DWORD Layout) {
  layouts.push_back(Layout);
  return win::SetLayout(DC, Layout);
}

// Each frame goes on the window DC left-to-right when the application reads from right to left, whatever the
// control's own reading order; in a left-to-right application the DC's layout is left as it comes.
TEST_F(AnimTimer, AFramesWindowDCIsSetLeftToRightByTheApplicationsReadingOrder) {
  win::RegisterEntryPoint("gdi32", "SetLayout", reinterpret_cast<win::FARPROC>(&RecordingSetLayout));
  StartDCUtils();
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  using forms::TBiDiMode;
  struct Case {
    TBiDiMode application, control;
    std::vector<win::DWORD> set;
  } cases[] = {
      {TBiDiMode::bdLeftToRight, TBiDiMode::bdRightToLeft, {}},
      {TBiDiMode::bdRightToLeft, TBiDiMode::bdLeftToRight, {0}},
  };
  TacTimerState state = tsFadeIn;
  for (const Case& k : cases) {
    forms::Application->SetBiDiMode(k.application);
    c->SetBiDiMode(k.control);
    layouts.clear();
    c->Face ^= 0xFFFF00;
    AnimateControlState(c->SkinData, state, WindowBlendStep, false, false, true);  // the first frame at once
    EXPECT_EQ(layouts, k.set) << "application " << static_cast<int>(k.application);
    FinishTimerAnimation(c->SkinData->AnimTimer);
    state = state == tsFadeIn ? tsFadeOut : tsFadeIn;
  }
  forms::Application->SetBiDiMode(TBiDiMode::bdLeftToRight);
  win::RegisterEntryPoint("gdi32", "SetLayout", reinterpret_cast<win::FARPROC>(&win::SetLayout));
  StartDCUtils();
}

// A skinned graphic control: its cache is painted in Face when asked; it records the commands it gets.
class FaceGraphic : public forms::TGraphicControl {
 public:
  explicit FaceGraphic(rtl::TComponent* AOwner) : forms::TGraphicControl(AOwner) {
    SkinData = new TsCommonData(this, true);
    SkinData->COC = 33;
  }
  ~FaceGraphic() override { delete SkinData; }
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == SM_ALPHACMD) {
      const int code = AlphaCmdOf(m);
      codes.push_back(code);
      if (code == skcGetDefaultSection) {
        m.Result = DefaultManager()->GetSkinIndex(u"BUTTON") + 1;
        return;
      }
      if (code == skcPrepareCache) {
        PrepareCacheBitmap(SkinData);
        FillColorRect(SkinData->FCacheBmp, TRect{0, 0, Width(), Height()}, Face, 255);
        SkinData->SetBGChanged(false);
        return;
      }
      if (HandleSkinCommand(m, SkinData)) return;
    }
    forms::TGraphicControl::WndProc(m);
  }
  TsCommonData* SkinData;
  TColor Face = 0x0000FF;
  std::vector<int> codes;
};

// The animation timer on a skinned graphic control of 30 x 20 on a skinned form, its picture made.
class GraphicAnimTimer : public AnimTimer {
 protected:
  FaceGraphic* SkinnedGraphic() {
    SkinnedManager();
    FaceControl* host = ControlOnForm(u"FORM", TRect{0, 0, 100, 60});
    auto* g = new FaceGraphic(host);
    g->SetParent(host);
    g->SetBounds(5, 5, 30, 20);
    g->SkinData->Loaded(false);
    g->Perform(SM_ALPHACMD, static_cast<win::WPARAM>(skcPrepareCache) << 16, 0);
    return g;
  }
};

TEST_F(GraphicAnimTimer, AGraphicControlsFramesAreMixedAtItsSizeAndRepaintedThroughItsParent) {
  FaceGraphic* g = SkinnedGraphic();
  ASSERT_TRUE(g->SkinData->Skinned());
  g->Face = 0xFF0000;
  g->codes.clear();
  AnimateControlState(g->SkinData, tsFadeIn, GraphicBlendStep, false, false, true);
  TacThreadedTimer* t = g->SkinData->AnimTimer;
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->BmpOut, nullptr);
  EXPECT_EQ(t->BmpOut->Width(), 30);
  EXPECT_EQ(t->BmpOut->Height(), 20);
  EXPECT_EQ(animtest::Rgb(t->BmpOut, 2, 2), 0xD4002Au) << "the first frame at once";
  RunFor(100);
  EXPECT_EQ(animtest::Rgb(t->BmpOut, 2, 2), 0x0000FFu);
  const auto invalidations = std::count(g->codes.begin(), g->codes.end(), skcInvalidate);
  EXPECT_EQ(invalidations, 7) << "one per frame";
}

// Resized while its picture is being mixed, before its cache is painted again: the next frame has the control's size.
TEST_F(GraphicAnimTimer, AGraphicControlResizedDuringATransitionGetsFramesAtItsNewSize) {
  FaceGraphic* g = SkinnedGraphic();
  AnimateControlState(g->SkinData, tsFadeIn, GraphicBlendStep, false, false, true);
  TacThreadedTimer* t = g->SkinData->AnimTimer;
  ASSERT_NE(t, nullptr);
  g->SetBounds(5, 5, 40, 24);
  ASSERT_EQ(g->SkinData->FCacheBmp->Width(), 30) << "the cache is still the old one";
  GraphicBlendStep(g->SkinData, 0);
  EXPECT_EQ(t->BmpOut->Width(), 40);
  EXPECT_EQ(t->BmpOut->Height(), 24);
  FinishTimerAnimation(t);
}

TEST_F(AnimTimer, WithoutAnimationAStateChangeInvalidatesAtOnce) {
  TsSkinManager* m = SkinnedManager();
  m->Effects()->SetAllowAnimation(false);
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  c->Face = 0xFF0000;
  AnimateControlState(c->SkinData, tsFadeIn, WindowBlendStep, false, false, true);
  EXPECT_EQ(c->SkinData->AnimTimer, nullptr);
  Pump();
  EXPECT_EQ(animtest::WindowRgb(c->Handle(), 5, 5), 0x0000FFu);
}

TEST_F(AnimTimer, ATransitionTowardsTheRunningStateChangesNothing) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"BUTTON", TRect{10, 10, 50, 30});
  AnimateControlState(c->SkinData, tsFadeIn, WindowBlendStep, false, false, true);
  TacThreadedTimer* t = c->SkinData->AnimTimer;
  const int iteration = t->Iteration;
  const int prepares = c->Prepares;
  StartStateTransition(c->SkinData, 1, WindowBlendStep, false);
  EXPECT_EQ(t->Iteration, iteration);
  EXPECT_EQ(c->Prepares, prepares);
  FinishTimerAnimation(t);
  EXPECT_FALSE(StateAnimationActive(c->SkinData));
  EXPECT_EQ(t->BmpOut, nullptr);
}

// ---- Hover glow ----------------------------------------------------------------------------------------------------
class HoverGlow : public AnimTimer {
 protected:
  FaceControl* GlowControl() {
    SkinnedManager();
    FaceControl* c = ControlOnForm(u"GLOWBOX", TRect{20, 20, 60, 40});
    const TPoint p = c->ClientToScreen(TPoint{5, 5});
    win::SetCursorPos(p.x, p.y);
    return c;
  }
  // The constant alpha the display shows the glow window with.
  static int GlowAlpha(int ID) {
    win::RECT r{};
    win::GetWindowRect(GlowEffects[static_cast<size_t>(ID)]->Wnd->Handle(), &r);
    auto& screen = display::Headless();
    for (display::SurfaceId s : screen.Surfaces()) {
      const auto st = screen.State(s);
      if (st && st->config.visible && st->config.x == r.left && st->config.y == r.top &&
          st->config.width == r.right - r.left)
        return st->config.alpha;
    }
    return -1;
  }
};

TEST_F(HoverGlow, FadesInWhenTheMouseIsOverTheControlAndOutAfterwards) {
  FaceControl* c = GlowControl();
  UpdateHoverGlow(c->SkinData, false, nullptr, 255, true);
  const int id = c->SkinData->GlowID;
  ASSERT_GE(id, 0);
  TacThreadedTimer* t = c->SkinData->AnimTimer;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ThreadType, 1);
  const int fadeIn[] = {42, 85, 128, 170, 212, 255};
  for (int a : fadeIn) {
    EXPECT_EQ(GlowAlpha(id), a);
    rtl::clock::Advance(12);
    Pump();
  }
  RunFor(50);
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(c->SkinData->GlowID, id) << "a faded-in glow stays";

  // The fade-out: 18 steps down to nothing, then the glow is gone.
  ASSERT_TRUE(FadeOutHoverGlow(c->SkinData, id));
  EXPECT_EQ(t->State, 0);
  EXPECT_EQ(t->Iterations, 18);
  const int first = GlowAlpha(id);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 255);
  rtl::clock::Advance(12);
  Pump();
  EXPECT_LT(GlowAlpha(id), first);

  // The mouse comes back half-way: the fade-in goes on from there up to the full glow.
  UpdateHoverGlow(c->SkinData, false, nullptr, 255, true);
  EXPECT_EQ(t->State, 1);
  RunFor(100);
  EXPECT_EQ(GlowAlpha(id), 255);

  FadeOutHoverGlow(c->SkinData, id);
  RunFor(400);
  EXPECT_EQ(c->SkinData->GlowID, -1);
  EXPECT_EQ(GlowEffects[static_cast<size_t>(id)], nullptr);
}

TEST_F(HoverGlow, NoGlowWhileAWindowHasTheMouseCapture) {
  FaceControl* c = GlowControl();
  win::SetCapture(c->Handle());
  UpdateHoverGlow(c->SkinData, false, nullptr, 255, true);
  win::ReleaseCapture();
  EXPECT_EQ(c->SkinData->GlowID, -1);
}

TEST_F(HoverGlow, WithoutTheMouseOverTheControlTheGlowIsHidden) {
  FaceControl* c = GlowControl();
  UpdateHoverGlow(c->SkinData, false, nullptr, 255, false);
  ASSERT_GE(c->SkinData->GlowID, 0);
  EXPECT_EQ(GlowAlpha(c->SkinData->GlowID), 255) << "without Animate at the given alpha at once";
  win::SetCursorPos(0, 0);
  UpdateHoverGlow(c->SkinData, false, nullptr, 255, false);
  EXPECT_EQ(c->SkinData->GlowID, -1);
}

TEST_F(HoverGlow, SectionsWithoutGlowOrManagersWithoutGlowingShowNone) {
  TsSkinManager* m = SkinnedManager();
  FaceControl* plain = ControlOnForm(u"EDIT", TRect{20, 20, 60, 40});
  FaceControl* glowing = ControlOnForm(u"GLOWBOX", TRect{80, 20, 120, 40});
  TPoint p = plain->ClientToScreen(TPoint{5, 5});
  win::SetCursorPos(p.x, p.y);
  UpdateHoverGlow(plain->SkinData, false, nullptr, 255, false);
  EXPECT_EQ(plain->SkinData->GlowID, -1);
  m->Effects()->SetAllowGlowing(false);
  p = glowing->ClientToScreen(TPoint{5, 5});
  win::SetCursorPos(p.x, p.y);
  UpdateHoverGlow(glowing->SkinData, false, nullptr, 255, false);
  EXPECT_EQ(glowing->SkinData->GlowID, -1);
}

}  // namespace
