// Effects of a skinned form shown on layered windows: the minimise and restore flights, the translucent drag,
// snapping and glued forms, the disabled-form cover and the animated rescale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TacMinTimer;
using skin::TsSkinProvider;

class AnimTest : public formtest::FormTest {
 protected:
  void TearDown() override {
    display::Headless().SetCompositionEnabled(false);
    display::Headless().SetScreenSize(1920, 1080);
    FormTest::TearDown();
  }
  // A skinned form at (Left, 30), the application's main form when Main; Composition plays a compositing desktop.
  TsSkinProvider* Skinned(bool Composition, int Left = 40, bool Main = false) {
    display::Headless().SetCompositionEnabled(Composition);
    if (!manager) StartSkin(true);
    if (Main) {
      forms::Application->CreateForm(form);
      EXPECT_EQ(forms::Application->MainForm(), form);
      form->SetCaption(u"Form");
      form->Show();
      Pump();
    } else {
      form = NewForm();
    }
    form->SetBounds(Left, 30, 300, 200);
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    // The frame on the screen is the skinned one, as for a form that had its provider from the start.
    win::RedrawWindow(form->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
    return p;
  }
  static bool Layered(win::HWND h) {
    return static_cast<std::uint32_t>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED;
  }
  static int LayeredAlpha(win::HWND h) {
    win::BYTE a = 0;
    win::DWORD flags = 0;
    return win::GetLayeredWindowAttributes(h, nullptr, &a, &flags) && (flags & win::LWA_ALPHA) ? a : -1;
  }
  // 0xRRGGBB of what a window shows.
  static std::uint32_t Shown(win::HWND h, int X, int Y) {
    return display::Headless().Pixel(win::DisplaySurfaceOf(h), X, Y) & 0xFFFFFF;
  }
  static int SurfaceAlpha(win::HWND h) {
    auto s = display::Headless().State(win::DisplaySurfaceOf(h));
    return s ? s->config.alpha : -1;
  }
  // Runs the loop on 6 ms steps until Done, at most Limit steps; the number of steps taken.
  template <class F>
  int RunUntil(F Done, int Limit = 400) {
    int n = 0;
    while (!Done() && n < Limit) {
      RunFor(6);
      ++n;
    }
    return n;
  }
  // Presses the left button at (X, Y) on the screen and, once the move loop has waited 60 ms, calls During and drops
  // the mouse 60 pixels right and 20 down; the loop runs 200 ms in all.
  void DragBy60x20(int X, int Y, const std::function<void()>& During) { Drag(X, Y, 60, 20, 60, 200, During); }
  // With composition on, the bordered skin and a form (the test's) with a skin provider, shown.
  TsSkinProvider* ComposedBorderedForm() {
    display::Headless().SetCompositionEnabled(true);
    StartBorderedSkin();
    form = NewForm();
    TsSkinProvider* p = Attach(form);
    Pump();
    return p;
  }
  forms::TForm* form = nullptr;
};

// ---- Minimise and restore -----------------------------------------------------------------------------------------
TEST_F(AnimTest, MinimiseFliesAShrinkingFadingSnapshotAndRestoreFliesItBack) {
  // Three starts: an ordinary one, one whose flight back starts exactly where it ends (its left is the target's),
  // and the application's main form, whose minimise and restore reach its own window on this desktop.
  struct Start {
    int left;
    bool main;
  };
  for (const Start s : {Start{40, false}, Start{847, false}, Start{40, true}}) {
    SCOPED_TRACE(s.left + 10000 * s.main);
    TsSkinProvider* p = Skinned(true, s.left, s.main);
    display::Headless().SetWorkArea(win::RECT{0, 0, 1920, 1040});  // a panel along the bottom
    const win::HWND h = form->Handle();
    const win::RECT before = {form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height()};

    win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->AnimForm, nullptr);
    const win::HWND anim = t->AnimForm->Handle();
    EXPECT_TRUE(win::IsIconic(h));
    EXPECT_TRUE(win::IsWindowVisible(anim));
    EXPECT_EQ(Shown(anim, 150, skin::SysBorderWidth(h, nullptr) + 2), formtest::kTitleActive);  // the skinned form
    EXPECT_EQ(LayeredAlpha(h), 0);  // the real window is invisible under the flight
    EXPECT_NE(p->FFormState & skin::fsMinimizing, 0u);
    if (s.main) {
      EXPECT_EQ(manager->ShowState, skin::TShowAction::saMinimize);
    }
    // The flight ends over the panel, three quarters of the form's size.
    EXPECT_EQ(t->RectTo.top, 1060 - 100 + 25);
    EXPECT_EQ(t->RectTo.right - t->RectTo.left, 300 - 2 * 37);

    std::vector<double> widths{t->CurRight - t->CurLeft}, alphas{t->CurrentAlpha}, tops{t->CurTop};
    RunUntil([&] {
      if (t->Enabled() && !t->Minimized && t->CurTop != tops.back()) {
        widths.push_back(t->CurRight - t->CurLeft);
        alphas.push_back(t->CurrentAlpha);
        tops.push_back(t->CurTop);
      }
      return t->Minimized;
    });
    ASSERT_TRUE(t->Minimized);
    ASSERT_GT(widths.size(), 3u);
    for (size_t i = 1; i < widths.size(); ++i) {
      EXPECT_LT(widths[i], widths[i - 1]) << i;
      EXPECT_LT(alphas[i], alphas[i - 1]) << i;
      EXPECT_GT(tops[i], tops[i - 1]) << i;  // down towards the panel
    }
    EXPECT_FALSE(win::IsWindowVisible(anim));
    EXPECT_FALSE(Layered(h));
    EXPECT_TRUE(win::IsIconic(h));
    EXPECT_EQ(p->FFormState & skin::fsMinimizing, 0u);

    win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    EXPECT_FALSE(win::IsIconic(h));
    EXPECT_NE(p->FFormState & skin::fsRestoring, 0u);
    EXPECT_EQ(LayeredAlpha(h), 0);
    std::vector<double> back;
    const int steps = RunUntil([&] {
      if (t->AnimForm) back.push_back(t->CurrentAlpha);
      return !t->AnimForm;
    });
    EXPECT_LT(steps, 400);  // the flight back ends, also when it has no distance to cover
    for (size_t i = 1; i < back.size(); ++i) EXPECT_GE(back[i], back[i - 1]) << i;
    EXPECT_FALSE(Layered(h));
    EXPECT_TRUE(win::IsWindowVisible(h));
    EXPECT_EQ(p->FFormState & (skin::fsRestoring | skin::fsMinimizing), 0u);
    EXPECT_FALSE(p->fAnimating);
    EXPECT_EQ(manager->ShowState, skin::TShowAction::saRestore);
    EXPECT_EQ(form->Left(), before.left);
    EXPECT_EQ(form->Top(), before.top);
    form->Free();
    Pump();
    display::Headless().SetScreenSize(1920, 1080);
  }
}

// The border window itself flies, with the whole form on it, to the button the panel published for the form and
// back; it is the form's frame again afterwards.
TEST_F(AnimTest, AFormWithABorderWindowFliesItToItsTaskbarButtonAndBack) {
  TsSkinProvider* p = ComposedBorderedForm();
  ASSERT_NE(p->BorderForm, nullptr);
  skin::TacGlowForm* border = p->BorderForm->AForm;
  ASSERT_NE(border, nullptr);
  const win::HWND h = form->Handle(), bw = border->Handle();
  const win::RECT button{600, 1050, 760, 1080};
  display::Headless().SetIconGeometry(win::DisplaySurfaceOf(h), button);
  win::RECT from{};
  win::GetWindowRect(bw, &from);
  const win::RECT formBefore = {form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height()};

  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(p->BorderForm, nullptr);
  EXPECT_EQ(t->AnimForm, border);
  EXPECT_EQ(t->RectFrom, skin::TRect(from));
  EXPECT_EQ(t->RectTo, skin::TRect(button));
  // The picture is the border window's: shadow, extended frame and the active title.
  EXPECT_EQ(t->SavedImage->Width(), from.right - from.left);
  EXPECT_EQ(t->SavedImage->Height(), from.bottom - from.top);
  bool title = false;
  for (int y = 0; y < p->OffsetY() && !title; ++y)
    title = Pixel(t->SavedImage, t->SavedImage->Width() / 2, y) == formtest::kTitleActive;
  EXPECT_TRUE(title);

  // Over virtual time the border window moves towards the button.
  auto distance = [&] {
    win::RECT r{};
    win::GetWindowRect(bw, &r);
    return std::abs(r.left - button.left) + std::abs(r.top - button.top);
  };
  std::vector<int> distances{distance()};
  RunUntil([&] {
    if (!t->Minimized && win::IsWindow(bw) && distance() != distances.back()) distances.push_back(distance());
    return t->Minimized;
  });
  ASSERT_TRUE(t->Minimized);
  ASSERT_GT(distances.size(), 3u);
  for (size_t i = 1; i < distances.size(); ++i) EXPECT_LT(distances[i], distances[i - 1]) << i;
  EXPECT_LT(distances.back(), distances.front() / 4);
  EXPECT_TRUE(win::IsIconic(h));
  ASSERT_NE(p->BorderForm, nullptr);  // only its window went
  EXPECT_FALSE(p->BorderForm->AForm && win::IsWindowVisible(p->BorderForm->AForm->Handle()));

  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  const win::HWND flyer = p->BorderForm->AForm->Handle();
  EXPECT_EQ(t->AnimForm, p->BorderForm->AForm);  // the border window flies back
  EXPECT_TRUE(win::IsWindowVisible(flyer));
  EXPECT_EQ(LayeredAlpha(h), 0);
  RunUntil([&] { return !t->AnimForm; });
  EXPECT_FALSE(win::IsIconic(h));
  EXPECT_FALSE(Layered(h));
  EXPECT_EQ(p->FFormState & (skin::fsRestoring | skin::fsMinimizing), 0u);
  EXPECT_EQ(form->Left(), formBefore.left);
  EXPECT_EQ(form->Top(), formBefore.top);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  EXPECT_EQ(p->BorderForm->AForm->Handle(), flyer);  // the same window, given back to the form
  EXPECT_FALSE(p->BorderForm->ExBorderShowing);
  EXPECT_TRUE(win::IsWindowVisible(p->BorderForm->AForm->Handle()));
  win::RECT back{};
  win::GetWindowRect(p->BorderForm->AForm->Handle(), &back);
  EXPECT_EQ(skin::TRect(back), skin::TRect(from));
}

// Only a minimised form flies back: a form restored from maximised (after an earlier flight out and back) shows at
// once, opaque, and its maximise button, which the restore moved from under the mouse, is no longer hot.
TEST_F(AnimTest, ARestoreFromMaximisedPlaysNoFlightAndLeavesTheMaximiseButtonCold) {
  TsSkinProvider* p = Skinned(true);
  const win::HWND h = form->Handle();
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  RunUntil([&] { return t->Minimized; });
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  RunUntil([&] { return !t->AnimForm; });
  ASSERT_FALSE(win::IsIconic(h));
  ASSERT_FALSE(Layered(h));

  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  Pump();
  ASSERT_TRUE(win::IsZoomed(h));
  p->SetHotHitCode(win::HTMAXBUTTON, false);
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  EXPECT_FALSE(win::IsZoomed(h));
  EXPECT_EQ(p->FFormState & skin::fsRestoring, 0u);
  EXPECT_FALSE(p->fAnimating);
  EXPECT_FALSE(Layered(h));
  EXPECT_NE(p->ButtonMax.cpState, 1);
  Pump();
  EXPECT_FALSE(Layered(h));
  EXPECT_TRUE(win::IsWindowVisible(h));
}

// Where the main form stands for the application on the taskbar, it is the active window once another form with a
// border window has flown down there, also when that form is not the main form's own (it was made before the main
// form took the taskbar) and a third form lies between them.
TEST_F(AnimTest, AfterAFlightOutWithABorderWindowTheMainFormIsActive) {
  forms::TForm* main = nullptr;
  forms::Application->CreateForm(main);
  ASSERT_EQ(forms::Application->MainForm(), main);
  main->Show();
  TsSkinProvider* p = ComposedBorderedForm();
  ASSERT_NE(p->BorderForm, nullptr);
  forms::TForm* between = NewForm();
  between->Show();
  forms::Application->SetMainFormOnTaskBar(true);
  const win::HWND h = form->Handle();
  win::SetActiveWindow(h);
  Pump();
  ASSERT_EQ(win::GetActiveWindow(), h);
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  RunUntil([&] { return t->Minimized; });
  ASSERT_TRUE(t->Minimized);
  EXPECT_EQ(win::GetActiveWindow(), main->Handle());
  forms::Application->SetMainFormOnTaskBar(false);
  form->Free();
  form = nullptr;
  between->Free();
  main->Free();
}

// The target is the button a panel published for the form's window, else for the main form's; where none is
// published, the panel's strip of the screen.
TEST_F(AnimTest, TheFlightAimsAtThePublishedTaskbarButton) {
  Skinned(true);
  display::Headless().SetWorkArea(win::RECT{0, 0, 1920, 1040});
  const win::HWND h = form->Handle();
  const skin::TRect from{40, 30, 340, 230};
  unsigned side = 0;
  EXPECT_EQ(skin::GetTaskbarButtonRect(h), skin::TRect{});
  const skin::TRect strip = skin::GetTaskbarTarget(from, h, side);
  EXPECT_EQ(side, 8u);
  EXPECT_EQ(strip.top, 1060 - 100 + 25);

  display::Headless().SetIconGeometry(win::DisplaySurfaceOf(h), win::RECT{300, 1044, 420, 1076});
  EXPECT_EQ(skin::GetTaskbarButtonRect(h), (skin::TRect{300, 1044, 420, 1076}));
  EXPECT_EQ(skin::GetTaskbarTarget(from, h, side), (skin::TRect{300, 1044, 420, 1076}));
  // A panel that hides the button publishes an empty rectangle: the strip again.
  display::Headless().SetIconGeometry(win::DisplaySurfaceOf(h), win::RECT{300, 1044, 300, 1044});
  EXPECT_EQ(skin::GetTaskbarTarget(from, h, side), strip);

  // A form without a button of its own goes to the main form's.
  forms::TForm* main = nullptr;
  forms::Application->CreateForm(main);
  ASSERT_EQ(forms::Application->MainForm(), main);
  main->Show();
  Pump();
  display::Headless().SetIconGeometry(win::DisplaySurfaceOf(main->Handle()), win::RECT{10, 1044, 130, 1076});
  EXPECT_EQ(skin::GetTaskbarButtonRect(h), (skin::TRect{10, 1044, 130, 1076}));
  main->Free();
}

// ---- End of the session -----------------------------------------------------------------------------------------
class EndlessTimer : public skin::TacThreadedTimer {
 public:
  EndlessTimer() : TacThreadedTimer(nullptr, true) {}
  void TimeHandler() override {}
};

TEST_F(AnimTest, SessionEndWaitsForTheRunningAnimations) {
  TsSkinProvider* p = Skinned(true);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Enabled());
  ASSERT_FALSE(t->Minimized);
  ASSERT_TRUE(skin::AnimationTimersRunning());
  win::SendMessageW(form->Handle(), win::WM_QUERYENDSESSION, 0, 0);
  EXPECT_TRUE(skin::FormAnimationsStopped);
  EXPECT_TRUE(t->Minimized);  // the flight ended before the session was answered
  EXPECT_FALSE(skin::AnimationTimersRunning());
  // A timer that never stops holds the session end for a bounded time only.
  auto* endless = new EndlessTimer;
  endless->SetInterval(12);
  endless->SetEnabled(true);
  ASSERT_TRUE(skin::AnimationTimersRunning());
  const std::uint64_t before = rtl::clock::NowMs();
  win::SendMessageW(form->Handle(), win::WM_QUERYENDSESSION, 0, 0);
  const std::uint64_t waited = rtl::clock::NowMs() - before;
  EXPECT_GE(waited, 2000u);
  EXPECT_LT(waited, 2100u);
  delete endless;
  EXPECT_FALSE(skin::AnimationTimersRunning());
  skin::FormAnimationsStopped = false;  // process-wide; the library never clears it
}

class PlainMinimise : public AnimTest, public testing::WithParamInterface<std::pair<bool, bool>> {};

// Without the effect, or on a desktop without composition, the platform minimises and restores the form alone.
TEST_P(PlainMinimise, NoFlight) {
  const auto [composition, effect] = GetParam();
  TsSkinProvider* p = Skinned(composition);
  manager->AnimEffects()->Minimizing()->SetActive(effect);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  EXPECT_TRUE(win::IsIconic(form->Handle()));
  EXPECT_EQ(p->FormTimer, nullptr);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(p->FFormState & skin::fsMinimizing, 0u);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  EXPECT_FALSE(win::IsIconic(form->Handle()));
  EXPECT_FALSE(Layered(form->Handle()));
}
INSTANTIATE_TEST_SUITE_P(Anim, PlainMinimise, testing::Values(std::pair{true, false}, std::pair{false, true}));

TEST_F(AnimTest, AFlightOfOneStepEndsAtOnce) {
  TsSkinProvider* p = Skinned(true);
  manager->AnimEffects()->Minimizing()->SetTime(6);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TacMinTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->StepCount, 1);
  EXPECT_TRUE(t->Minimized);
  EXPECT_FALSE(t->AnimForm && win::IsWindowVisible(t->AnimForm->Handle()));
  EXPECT_FALSE(Layered(form->Handle()));
}

TEST_F(AnimTest, FlightArithmetic) {
  TsSkinProvider* p = Skinned(true);
  manager->AnimEffects()->Minimizing()->SetTime(300);
  auto* t = new TacMinTimer(p, true);
  EXPECT_EQ(t->StepCount, 50);
  EXPECT_EQ(t->AlphaOrigin, 255 / 4);  // a slow flight starts at a quarter of the opacity
  EXPECT_DOUBLE_EQ(t->BlendStep, (255 / 4) / 49.0);
  manager->AnimEffects()->Minimizing()->SetTime(12);
  EXPECT_EQ(t->GetMaxAlpha(), 255);
  // The flight back starts at least 80 pixels below the form's place, even when the target lies above it.
  display::Headless().SetWorkArea(win::RECT{0, 100, 1920, 1080});  // a panel along the top
  t->InitMinimize();
  t->InitRestore();
  EXPECT_EQ(t->CurTop - t->RectFrom.top, 80);
  delete t;
}

// ---- Translucent drag -------------------------------------------------------------------------------------------------
TEST_F(AnimTest, DragWithBlendingMakesTheFormTranslucentAndOpaqueAtTheEnd) {
  TsSkinProvider* p = Skinned(true);
  manager->AnimEffects()->BlendOnMoving()->SetActive(true);
  manager->AnimEffects()->BlendOnMoving()->SetTime(10);  // one step to the blend value
  manager->AnimEffects()->BlendOnMoving()->BlendValue = 150;
  const win::HWND h = form->Handle();
  const int x0 = form->Left() + 100, y0 = form->Top() + skin::SysBorderWidth(h, nullptr) + 4;
  int alphaDuringDrag = -1;
  bool blendingDuringDrag = false;
  // The move loop waits for the mouse: some time passes, then the form is dropped 60 pixels further right.
  const int left = form->Left(), top = form->Top();
  DragBy60x20(x0, y0, [&] {
    alphaDuringDrag = LayeredAlpha(h);
    blendingDuringDrag = p->FFormState & skin::fsBlendMoving;
  });
  EXPECT_TRUE(blendingDuringDrag);
  EXPECT_EQ(alphaDuringDrag, 150);
  EXPECT_FALSE(Layered(h));
  EXPECT_EQ(p->FFormState & skin::fsBlendMoving, 0u);
  EXPECT_EQ(p->FormTimer, nullptr);
  EXPECT_EQ(form->Left(), left + 60);
  EXPECT_EQ(form->Top(), top + 20);
}

TEST_F(AnimTest, WithABorderWindowTheBorderWindowIsDraggedAndTheFormPutBackIntoIt) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  auto* blend = manager->AnimEffects()->BlendOnMoving();
  blend->SetActive(true);
  blend->SetTime(10);
  blend->BlendValue = 150;
  form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_TRUE(p->BorderForm && p->BorderForm->AForm);
  const win::HWND h = form->Handle(), bw = p->BorderForm->AForm->Handle();
  win::RECT br{};
  win::GetWindowRect(bw, &br);
  const int dx = form->Left() - br.left, dy = form->Top() - br.top;
  // A point of the border window's caption that the border window takes.
  const int x = (br.left + br.right) / 2;
  const int y = BorderCaptionRow(p->BorderForm, x);
  ASSERT_LT(y, br.bottom);
  int formAlpha = -1, borderAlpha = -1;
  DragBy60x20(x, y, [&] {
    formAlpha = LayeredAlpha(h);
    borderAlpha = SurfaceAlpha(bw);
  });
  EXPECT_EQ(formAlpha, 0);      // the form waited transparent
  EXPECT_EQ(borderAlpha, 150);  // while the border window with the whole picture faded and moved
  win::RECT after{};
  win::GetWindowRect(bw, &after);
  EXPECT_EQ(after.left, br.left + 60);
  EXPECT_EQ(after.top, br.top + 20);
  EXPECT_EQ(form->Left(), after.left + dx);
  EXPECT_EQ(form->Top(), after.top + dy);
  EXPECT_FALSE(Layered(h));
  EXPECT_EQ(SurfaceAlpha(bw), 255);
  EXPECT_EQ(p->FFormState & skin::fsBlendMoving, 0u);
}

// Dropped with the mouse on the top edge of the work area, a form whose border window was dragged is maximised; the
// end of that drag lets 20 ms of the platform clock pass before the form is shown in place again. A form dragged
// without a border window is only put back.
TEST_F(AnimTest, DroppedOnTheTopEdgeOnlyAFormDraggedByItsBorderWindowIsMaximised) {
  for (bool border : {true, false}) {
    SCOPED_TRACE(border);
    display::Headless().SetCompositionEnabled(true);
    if (!manager) StartSkin(true, "TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
    manager->SetExtendedBorders(border);
    auto* blend = manager->AnimEffects()->BlendOnMoving();
    blend->SetActive(true);
    blend->SetTime(10);
    blend->BlendValue = 150;
    form = NewForm();
    TsSkinProvider* p = Attach(form);
    Pump();
    ASSERT_EQ(p->BorderForm != nullptr, border);
    // The wait: measured on an end of the blend without a move.
    skin::StartBlendOnMoving(p, false);
    const win::DWORD before = win::GetTickCount();
    skin::EndBlendOnMoving(p, nullptr);
    EXPECT_EQ(win::GetTickCount() - before >= 20, border);
    // The drop: the work area starts where the mouse is let go.
    const win::HWND grab = border ? p->BorderForm->AForm->Handle() : form->Handle();
    win::RECT r{};
    win::GetWindowRect(grab, &r);
    const int x = (r.left + r.right) / 2;
    auto caption = [&](int Y) {  // a point of the caption that the dragged window takes
      if (win::WindowFromPoint(win::POINT{x, Y}) != grab) return false;
      forms::TMessage m{win::WM_NCHITTEST, 0, win::MAKELPARAM(x, Y), 0};
      return (border ? p->BorderForm->Ex_WMNCHitTest(m) : win::SendMessageW(grab, win::WM_NCHITTEST, 0, m.LParam)) ==
             win::HTCAPTION;
    };
    int y = r.top;
    while (y < r.bottom && !caption(y)) ++y;
    ASSERT_LT(y, r.bottom);
    display::Headless().SetWorkArea(win::RECT{0, y + 20, 1920, 1080});
    DragBy60x20(x, y, [] {});
    EXPECT_EQ(form->WindowState() == forms::TWindowState::wsMaximized, border);
    display::Headless().SetWorkArea(win::RECT{0, 0, 1920, 1080});
    form->Free();
    form = nullptr;
    Pump();
  }
}

// An animated rescale with a border window shows the picture on the border window itself and puts the form back into
// it at the end.
TEST_F(AnimTest, RescaleWithABorderWindowCoversTheFormWithIt) {
  TsSkinProvider* p = ComposedBorderedForm();
  ASSERT_TRUE(p->BorderForm && p->BorderForm->AForm);
  skin::TacGlowForm* border = p->BorderForm->AForm;
  win::RECT br{};
  win::GetWindowRect(border->Handle(), &br);
  const int dx = form->Left() - br.left, dy = form->Top() - br.top;
  skin::StartAnimatedRescale(p, 192, false);
  skin::TacScaleThread* t = p->FScaleThread;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ThreadCoverForm, border);
  EXPECT_TRUE(p->BorderForm->Locked);
  EXPECT_TRUE(Layered(form->Handle()));
  EXPECT_EQ(t->NewBoundsRect.right - t->NewBoundsRect.left, 2 * (br.right - br.left));
  RunUntil([&] { return p->FScaleThread == nullptr; });
  ASSERT_EQ(p->FScaleThread, nullptr);
  RunFor(30);
  ASSERT_NE(p->BorderForm, nullptr);
  EXPECT_FALSE(p->BorderForm->Locked);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(form->Left(), br.left + dx);
  EXPECT_EQ(form->Top(), br.top + dy);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(p->BorderForm->AForm->Handle()));
}

TEST_F(AnimTest, MoveTimerStepsTowardTheBlendValue) {
  TsSkinProvider* p = Skinned(true);
  auto* blend = manager->AnimEffects()->BlendOnMoving();
  blend->SetActive(true);
  blend->BlendValue = 135;
  blend->SetTime(120);  // (255 - 135) / (120 / 12) = 12 per tick
  skin::StartBlendOnMoving(p, false);
  auto* t = dynamic_cast<skin::TacMoveTimer*>(p->FormTimer);
  ASSERT_NE(t, nullptr);
  EXPECT_DOUBLE_EQ(t->BlendStep, 12.0);
  std::vector<int> seen;
  for (int i = 0; i < 12; ++i) {
    t->TimeHandler();
    seen.push_back(LayeredAlpha(form->Handle()));
  }
  EXPECT_EQ(seen.front(), 255);
  EXPECT_EQ(seen[1], 243);
  EXPECT_EQ(seen.back(), 135);
  skin::EndBlendOnMoving(p);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(p->FormTimer, nullptr);
}

// ---- Snapping and glued forms -----------------------------------------------------------------------------------
TEST_F(AnimTest, SnapsToWorkAreaEdgesAndOtherFormsWithinTheBuffer) {
  TsSkinProvider* p = Skinned(false);
  display::Headless().SetWorkArea(win::RECT{0, 0, 1920, 1040});
  p->ScreenSnap = true;
  // Another visible skinned form; this one may stick to its outside edges.
  forms::TForm* other = NewForm();
  other->SetBounds(600, 300, 200, 200);
  TsSkinProvider* q = Attach(other);
  (void)q;
  Pump();
  const struct {
    int x, y, w;
    int wantX, wantY;
  } cases[] = {
      {10, 100, 300, 0, 100},                 // within the buffer of the left edge
      {11, 100, 300, 11, 100},                // one pixel beyond it
      {-10, 100, 300, 0, 100},                // past the edge, still within
      {1920 - 300 + 8, 100, 300, 1620, 100},  // the right edge
      {200, 1040 - 200 + 5, 300, 200, 840},   // the bottom edge
      {0, 100, 1915, 0, 100},                 // already on the left edge: the right edge in reach does not move it
      {805, 350, 300, 800, 350},              // against the other form's right side
      {200, 350, 396, 204, 350},              // its right edge meets the other form's left side
  };
  for (const auto& c : cases) {
    // Snapping measures the window where it is, so it comes from close by as in a drag.
    p->ScreenSnap = false;
    form->SetBounds(c.x + 20, c.y, c.w, 200);
    p->ScreenSnap = true;
    form->SetBounds(c.x, c.y, c.w, 200);
    EXPECT_EQ(form->Left(), c.wantX) << c.x << "," << c.y << " width " << c.w;
    EXPECT_EQ(form->Top(), c.wantY) << c.x << "," << c.y << " width " << c.w;
  }
  p->ScreenSnap = false;
  form->SetBounds(5, 100, 300, 200);
  EXPECT_EQ(form->Left(), 5);
}

// A form stretched to the work-area height snaps like any other when it is moved away.
TEST_F(AnimTest, AStretchedFormSnapsWhenItIsMoved) {
  TsSkinProvider* p = Skinned(false);
  display::Headless().SetWorkArea(win::RECT{0, 0, 1920, 1040});
  form->SetBounds(30, 0, 300, 1040);
  p->NormalBounds = win::RECT{30, 100, 330, 200};  // the earlier top and height
  p->FFormState |= skin::fsStretchedV;
  p->ScreenSnap = true;
  form->SetBounds(8, 300, 300, 1040);
  p->ScreenSnap = false;
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), 300);
  EXPECT_EQ(p->FFormState & skin::fsStretchedV, 0u);
}

TEST_F(AnimTest, SnapOffsetIsInclusive) {
  EXPECT_EQ(skin::SnapOffset(10, 0, 10), 10);
  EXPECT_EQ(skin::SnapOffset(-10, 0, 10), -10);
  EXPECT_EQ(skin::SnapOffset(0, 0, 10), 0);
  EXPECT_FALSE(skin::SnapOffset(11, 0, 10).has_value());
}

TEST_F(AnimTest, GluedFormsFollowTheirMaster) {
  TsSkinProvider* p = Skinned(false);
  form->SetBounds(100, 100, 300, 200);
  p->GluedForms->Add(u"Slave");
  forms::TForm* slave = NewForm();
  slave->SetName(u"Slave");
  slave->SetBounds(400, 150, 200, 100);  // touching the master's right edge
  Attach(slave)->ScreenSnap = true;      // a slave carried along does not snap itself loose
  forms::TForm* apart = NewForm();
  apart->SetName(u"Slave2");
  apart->SetBounds(410, 400, 200, 100);
  Attach(apart);
  p->GluedForms->Add(u"Slave2");  // named, but not touching
  Pump();
  skin::UpdateGluedForms(p);
  EXPECT_TRUE(skin::IsGluedSlave(p, slave));
  EXPECT_FALSE(skin::IsGluedSlave(p, apart));
  form->SetBounds(150, 120, 300, 200);
  EXPECT_EQ(slave->Left(), 450);
  EXPECT_EQ(slave->Top(), 170);
  EXPECT_EQ(apart->Left(), 410);
  form->SetBounds(145, 115, 300, 200);
  EXPECT_EQ(slave->Left(), 445);
  EXPECT_EQ(slave->Top(), 165);
  // A slave that goes away leaves no pair behind.
  slave->Free();
  EXPECT_FALSE(skin::IsGluedSlave(p, slave));
  form->SetBounds(160, 120, 300, 200);
  // Nor does a master: its slave's pair would name a form that is gone.
  TsSkinProvider* q = Skinned(false);  // at 40, 30, 300 x 200
  forms::TCustomForm* master = form;
  q->GluedForms->Add(u"Slave2");
  apart->SetBounds(340, 60, 200, 100);
  Pump();
  skin::UpdateGluedForms(q);
  ASSERT_TRUE(skin::IsGluedSlave(q, apart));
  master->Free();
  form = nullptr;
  for (const skin::TacFormsCouple& c : skin::FormsCouples()) EXPECT_NE(c.Master, master);
}

// ---- Disabled form ------------------------------------------------------------------------------------------------
TEST_F(AnimTest, DisabledCoverFollowsTheEnabledState) {
  TsSkinProvider* p = Skinned(true);
  form->SetEnabled(false);
  EXPECT_EQ(p->LayerForm, nullptr);  // full blend value and no blur: nothing to show
  form->SetEnabled(true);
  p->SetDisabledBlendValue(128);
  p->SetDisabledBlendColor(0);
  form->SetEnabled(false);
  ASSERT_NE(p->LayerForm, nullptr);
  const win::HWND cover = p->LayerForm->Handle();
  EXPECT_TRUE(win::IsWindowVisible(cover));
  win::RECT r{};
  win::GetWindowRect(cover, &r);
  EXPECT_EQ(r.left, form->Left());
  EXPECT_EQ(r.top, form->Top());
  EXPECT_EQ(r.right - r.left, form->Width());
  EXPECT_NE(p->FFormState & skin::fsDisabledCover, 0u);
  // A client pixel shows the form image halved toward black.
  const int cx = form->Width() / 2, cy = form->Height() - 20;
  const std::uint32_t c = Pixel(p->SkinData()->FCacheBmp, cx, cy);
  const std::uint32_t shown = display::Headless().Pixel(win::DisplaySurfaceOf(cover), cx, cy);
  for (int s : {0, 8, 16}) EXPECT_NEAR((shown >> s) & 0xFF, ((c >> s) & 0xFF) * 128 / 256, 2) << s;
  form->SetEnabled(true);
  EXPECT_EQ(p->LayerForm, nullptr);
  EXPECT_EQ(p->FFormState & skin::fsDisabledCover, 0u);
  // A window over the form, as the dialog that disables it, stays over the cover.
  forms::TForm* dialog = NewForm(forms::TFormBorderStyle::bsDialog, 200, 100);
  form->SetEnabled(false);
  ASSERT_NE(p->LayerForm, nullptr);
  EXPECT_EQ(win::GetWindow(p->LayerForm->Handle(), win::GW_HWNDNEXT), form->Handle());
  EXPECT_EQ(win::GetWindow(p->LayerForm->Handle(), win::GW_HWNDPREV), dialog->Handle());
}

// UWP mode: a maximised form goes without its caption and gets it back otherwise, by system command or by a
// change of state; a sizeable form without a border window is framed in the skin's border colour with nothing
// outside.
TEST_F(AnimTest, UWPModeCaptionFollowsTheMaximisedStateAndTheFormIsFramed) {
  TsSkinProvider* p = Skinned(false);
  p->SetUWPMode(true);
  const win::HWND h = form->Handle();
  auto captioned = [&] {
    return (static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) & win::WS_CAPTION) == win::WS_CAPTION;
  };
  ASSERT_TRUE(captioned());
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  Pump();
  EXPECT_TRUE(win::IsZoomed(h));
  EXPECT_FALSE(captioned());
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  Pump();
  EXPECT_TRUE(captioned());
  win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
  Pump();
  EXPECT_FALSE(captioned()) << "the style follows the maximised state";
  win::ShowWindow(h, win::SW_RESTORE);
  Pump();
  EXPECT_TRUE(captioned());
  p->SetUWPMode(false);
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  Pump();
  EXPECT_TRUE(captioned()) << "only in UWP mode";
  win::ShowWindow(h, win::SW_RESTORE);
  Pump();

  p->SetUWPMode(true);
  ASSERT_EQ(p->BorderForm, nullptr);
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const skin::TRect u = p->UWPClientRect();
  ASSERT_GT(u.left, 0) << "room outside the frame";
  const int midY = (u.top + u.bottom) / 2;
  const auto border = static_cast<std::uint32_t>(manager->PaletteColor(skin::TacPaletteColors::pcBorder));
  const std::uint32_t frame = skin::GetPixel32(image, u.left + 1, midY);
  EXPECT_EQ(frame >> 24, 0xFFu);
  EXPECT_EQ(frame & 0xFFFFFF, ((border & 0xFF) << 16) | (border & 0xFF00) | ((border >> 16) & 0xFF));
  EXPECT_EQ(skin::GetPixel32(image, u.left - 1, midY) >> 24, 0u);
  EXPECT_EQ(skin::GetPixel32(image, (u.left + u.right) / 2, 0) >> 24, 0u) << "the caption band is outside too";
}

// In UWP mode the disabled cover shows the client part only, with a border window too: not the caption band.
TEST_F(AnimTest, UWPModeDisabledCoverOverABorderWindowShowsTheClientPartOnly) {
  TsSkinProvider* bordered = ComposedBorderedForm();
  ASSERT_NE(bordered->BorderForm, nullptr);
  bordered->SetUWPMode(true);
  bordered->SetDisabledBlendValue(128);
  form->SetEnabled(false);
  ASSERT_NE(bordered->LayerForm, nullptr);
  const skin::TRect c = bordered->UWPClientRect();
  const auto surface = win::DisplaySurfaceOf(bordered->LayerForm->Handle());
  const int midX = (c.left + c.right) / 2;
  EXPECT_EQ(display::Headless().Pixel(surface, midX, c.top - 1) >> 24, 0u);
  EXPECT_EQ(display::Headless().Pixel(surface, midX, (c.top + c.bottom) / 2) >> 24, 0xFFu);
  form->SetEnabled(true);
}

// With a border window the cover lies over it; its shadow margins stay clear, blurred or not.
TEST_F(AnimTest, DisabledCoverOfAFormWithABorderWindowLiesOverTheBorderWindow) {
  TsSkinProvider* p = ComposedBorderedForm();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  const win::HWND border = p->BorderForm->AForm->Handle();
  const skin::TRect sh = p->ShadowSize();
  ASSERT_GT(sh.left, 0);
  ASSERT_GT(sh.bottom, 0);
  p->SetDisabledBlendValue(128);
  for (bool blurred : {false, true}) {
    SCOPED_TRACE(blurred);
    p->SetDisabledBlured(blurred);
    form->SetEnabled(false);
    ASSERT_NE(p->LayerForm, nullptr);
    const win::HWND cover = p->LayerForm->Handle();
    EXPECT_TRUE(win::IsWindowVisible(cover));
    win::RECT c{}, b{};
    win::GetWindowRect(cover, &c);
    win::GetWindowRect(border, &b);
    EXPECT_TRUE(win::EqualRect(&c, &b));
    bool above = false;  // the border window comes after the cover in the z-order
    for (win::HWND w = win::GetWindow(cover, win::GW_HWNDNEXT); w && !above; w = win::GetWindow(w, win::GW_HWNDNEXT))
      above = w == border;
    EXPECT_TRUE(above);
    const int W = b.right - b.left, H = b.bottom - b.top;
    const auto surface = win::DisplaySurfaceOf(cover);
    for (const skin::TPoint pt : {skin::TPoint{sh.left / 2, H / 2}, skin::TPoint{W - 1 - sh.right / 2, H / 2},
                                  skin::TPoint{W / 2, sh.top / 2}, skin::TPoint{W / 2, H - 1 - sh.bottom / 2}})
      EXPECT_EQ(display::Headless().Pixel(surface, pt.x, pt.y) >> 24, 0u) << pt.x << "," << pt.y;
    EXPECT_EQ(display::Headless().Pixel(surface, W / 2, H / 2) >> 24, 255u);
    form->SetEnabled(true);
    EXPECT_EQ(p->LayerForm, nullptr);
  }
}

TEST_F(AnimTest, FormStateSuspendsAlignmentOncePerFlight) {
  TsSkinProvider* p = Skinned(false);
  p->SetFormState(skin::fsMinimizing);
  p->SetFormState(skin::fsMinimizing);
  EXPECT_TRUE(form->AlignDisabled());
  p->SetFormState(skin::fsMinimizing | skin::fsRestoring);
  p->SetFormState(0);
  EXPECT_FALSE(form->AlignDisabled());
}

// ---- Animated rescale -------------------------------------------------------------------------------------------------
TEST_F(AnimTest, RescaleGrowsTheCoverInHalvingStepsAndPlacesTheForm) {
  TsSkinProvider* p = Skinned(true);
  const int left = form->Left(), top = form->Top(), w = form->Width();
  skin::StartAnimatedRescale(p, 192, false);
  skin::TacScaleThread* t = p->FScaleThread;
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Layered(form->Handle()));
  EXPECT_EQ(t->NewBoundsRect.right - t->NewBoundsRect.left, 2 * w);
  std::vector<int> widths;
  t->FOnTimer = [&](rtl::TObject*) {
    skin::RescaleStep(p);
    if (p->FScaleThread) widths.push_back(p->FScaleThread->NewAlphaBmp->Width());
  };
  RunUntil([&] { return p->FScaleThread == nullptr; });
  ASSERT_EQ(p->FScaleThread, nullptr);
  RunFor(30);  // the thread wakes, ends and frees itself
  std::vector<int> want;
  for (int cur = w; std::abs(2 * w - cur) > 2;) want.push_back(cur += (2 * w - cur) / 2);
  EXPECT_EQ(widths, want);
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(form->Left(), left);
  EXPECT_GE(form->Top(), top);
  EXPECT_EQ(p->SkinData()->CtrlSkinState & 0x1000000u, 0u);
}

// ---- Desktop window manager -----------------------------------------------------------------------------------
TEST_F(AnimTest, ThumbnailFitsInsideTheAskedSize) {
  EXPECT_EQ(skin::FitThumbnail(400, 400, 200, 100).cx, 100);
  EXPECT_EQ(skin::FitThumbnail(400, 400, 200, 100).cy, 100);
  EXPECT_EQ(skin::FitThumbnail(400, 200, 100, 100).cy, 50);
  // The platform's library has no thumbnail entry points: the request is answered "no" and leaves no state behind.
  TsSkinProvider* p = Skinned(false);
  EXPECT_FALSE(skin::SetIconicThumbnail(form->Handle(), p, 200, 100));
  EXPECT_FALSE(skin::SetIconicLivePreview(form->Handle(), p));
  EXPECT_EQ(p->FFormState & skin::fsThumbnail, 0u);
  EXPECT_EQ(skin::FindTaskbarWindow(), nullptr);
  EXPECT_FALSE(skin::IsDwmCompositionEnabled());
}

}  // namespace
