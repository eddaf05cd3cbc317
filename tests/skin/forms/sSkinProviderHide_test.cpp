// Showing, hiding and closing a skinned form: the form's picture stays where the form was and fades (and shrinks)
// away over the hide ticks, nothing is left on the screen afterwards, and the form shows opaque again (after the
// show frames when the show effect has some); and how the extended-border window follows the form when it is
// raised, maximised and minimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/edits.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acntTypes.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TacAnimType;
using skin::TsSkinProvider;

class HideTest : public formtest::FormTest {
 protected:
  void TearDown() override {
    display::Headless().SetCompositionEnabled(false);
    FormTest::TearDown();
  }
  // A skinned form whose manager hides forms in Time ms with Mode.
  TsSkinProvider* Skinned(int Time, TacAnimType Mode = TacAnimType::atFading, bool Composition = true) {
    display::Headless().SetCompositionEnabled(Composition);
    if (!manager) StartSkin(true);
    manager->AnimEffects()->FormHide()->SetTime(static_cast<std::uint16_t>(Time));
    manager->AnimEffects()->FormHide()->SetMode(Mode);
    form = NewForm();
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    win::RedrawWindow(form->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
    return p;
  }
  // The windows a person sees: the mapped surfaces.
  static std::set<display::SurfaceId> Mapped() {
    std::set<display::SurfaceId> r;
    for (display::SurfaceId id : display::Headless().Surfaces())
      if (auto s = display::Headless().State(id); s && s->config.visible) r.insert(id);
    return r;
  }
  static bool Layered(win::HWND h) {
    return static_cast<std::uint32_t>(win::GetWindowLongW(h, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED;
  }
  static int SurfaceAlpha(win::HWND h) {
    auto s = display::Headless().State(win::DisplaySurfaceOf(h));
    return s ? s->config.alpha : -1;
  }
  // How many pixels of the middle row of what a window shows are not see-through: with a compositing manager the
  // picture carries its alpha, on a bare screen it is shown blended over the (black) desktop.
  static int OpaqueWidth(win::HWND h, bool composition) {
    auto s = display::Headless().State(win::DisplaySurfaceOf(h));
    if (!s) return -1;
    int n = 0;
    for (int x = 0; x < s->config.width; ++x)
      if (display::Headless().Pixel(win::DisplaySurfaceOf(h), x, s->config.height / 2) >> (composition ? 24 : 0) &
          (composition ? 0xFFu : 0xFFFFFFu))
        ++n;
    return n;
  }
  // A colour (0xRRGGBB) as a picture at the alpha shows it over the black desktop.
  static std::uint32_t Faded(std::uint32_t rgb, int alpha) {
    std::uint32_t c = 0;
    for (int shift : {0, 8, 16})
      c |= (((rgb >> shift) & 0xFF) * static_cast<std::uint32_t>(alpha) + 127) / 255 << shift;
    return c;
  }
  // The window the running hide plays on, nil when none runs.
  static skin::TacGlowForm* HideCover() { return skin::HideTimer() ? skin::HideTimer()->Form : nullptr; }
  // Counts the ends of hide animations of the form, as its provider's event reports them.
  void CountHideEnds(TsSkinProvider* p) {
    p->OnAfterAnimation = [this](TacAnimType Kind) {
      if (static_cast<int>(Kind) == 1) ++hideEnds;
    };
  }
  forms::TForm* form = nullptr;
  int hideEnds = 0;
};

class HidePlays : public HideTest, public testing::WithParamInterface<std::tuple<TacAnimType, bool>> {};

TEST_P(HidePlays, ThePictureFadesAwayWhereTheFormWasAndNothingStays) {
  const auto [mode, composition] = GetParam();
  TsSkinProvider* p = Skinned(120, mode, composition);  // 10 ticks of 12 ms
  CountHideEnds(p);
  const std::set<display::SurfaceId> before = Mapped();
  const win::HWND h = form->Handle();
  const int left = form->Left(), top = form->Top();

  form->Hide();
  EXPECT_FALSE(win::IsWindowVisible(h));
  skin::TacGlowForm* cover = HideCover();
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(p->CoverForm, nullptr);  // handed over to the animation
  const win::HWND cw = cover->Handle();
  EXPECT_TRUE(win::IsWindowVisible(cw));
  win::RECT r{};
  win::GetWindowRect(cw, &r);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right - r.left, 300);
  // The picture is the skinned form: its caption in the title section's colour (faded already on a bare screen).
  const std::uint32_t title =
      display::Headless().Pixel(win::DisplaySurfaceOf(cw), 150, skin::SysBorderWidth(h, nullptr) + 2) & 0xFFFFFF;
  const int shownAlpha = composition ? 255 : SurfaceAlpha(cw);
  EXPECT_TRUE(title == Faded(formtest::kTitleActive, shownAlpha) ||
              title == Faded(formtest::kTitleInactive, shownAlpha))
      << std::hex << title;

  // One sample per frame shown.
  std::vector<int> alphas{SurfaceAlpha(cw)}, widths{OpaqueWidth(cw, composition)};
  for (int i = 0; i < 200 && HideCover() == cover; ++i) {
    RunFor(3);
    if (HideCover() != cover) break;
    if (SurfaceAlpha(cw) == alphas.back()) continue;
    alphas.push_back(SurfaceAlpha(cw));
    widths.push_back(OpaqueWidth(cw, composition));
  }
  ASSERT_GE(alphas.size(), 8u);
  for (size_t i = 1; i < alphas.size(); ++i) {
    EXPECT_LT(alphas[i], alphas[i - 1]) << i;
    if (mode == TacAnimType::atAero)
      EXPECT_LE(widths[i], widths[i - 1]) << i;
    else
      EXPECT_EQ(widths[i], widths[0]) << i;
  }
  if (mode == TacAnimType::atAero) {
    EXPECT_LT(widths.back(), widths.front());
  }

  EXPECT_EQ(HideCover(), nullptr);
  EXPECT_FALSE(win::IsWindow(cw));
  std::set<display::SurfaceId> after = Mapped();
  std::set<display::SurfaceId> expected = before;
  expected.erase(win::DisplaySurfaceOf(h));
  EXPECT_EQ(after, expected);
  EXPECT_EQ(hideEnds, 1);
  EXPECT_FALSE(Layered(h));

  // Shown again the form is opaque and whole.
  form->Show();
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(h));
  EXPECT_FALSE(Layered(h));
  EXPECT_EQ(p->FFormState & skin::fsSnapshot, 0u);
  EXPECT_EQ(SurfaceAlpha(h), 255);
}
INSTANTIATE_TEST_SUITE_P(Hide, HidePlays,
                         testing::Values(std::tuple{TacAnimType::atFading, true}, std::tuple{TacAnimType::atAero, true},
                                         std::tuple{TacAnimType::atAero, false}));

TEST_F(HideTest, ClosingPlaysTheHideOnce) {
  TsSkinProvider* p = Skinned(120);
  CountHideEnds(p);
  bool asked = false;
  form->OnCloseQuery = [&](rtl::TObject*, bool& CanClose) {
    asked = true;
    CanClose = true;
  };
  const std::set<display::SurfaceId> before = Mapped();
  win::SendMessageW(form->Handle(), win::WM_CLOSE, 0, 0);  // what the close button sends
  EXPECT_TRUE(asked);
  EXPECT_FALSE(win::IsWindowVisible(form->Handle()));
  ASSERT_NE(HideCover(), nullptr);
  for (int i = 0; i < 40 && HideCover(); ++i) RunFor(12);
  EXPECT_EQ(HideCover(), nullptr);
  EXPECT_EQ(hideEnds, 1);
  std::set<display::SurfaceId> expected = before;
  expected.erase(win::DisplaySurfaceOf(form->Handle()));
  EXPECT_EQ(Mapped(), expected);
  EXPECT_EQ(p->CoverForm, nullptr);
}

// A close the form refuses leaves it as it was: no picture over it, and the frame painted anew.
TEST_F(HideTest, ARefusedCloseLeavesTheFormAsItWas) {
  TsSkinProvider* p = Skinned(120);
  form->OnCloseQuery = [](rtl::TObject*, bool& CanClose) { CanClose = false; };
  const std::set<display::SurfaceId> before = Mapped();
  win::SendMessageW(form->Handle(), win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  EXPECT_EQ(HideCover(), nullptr);
  EXPECT_EQ(p->CoverForm, nullptr);
  EXPECT_EQ(p->FFormState & skin::fsSnapshot, 0u);
  EXPECT_TRUE(p->SkinData()->BGChanged);
  EXPECT_EQ(Mapped(), before);
}

// Without the effect the form just hides: no picture, no layered window, nothing left on the screen.
TEST_F(HideTest, WithoutTheEffectTheFormJustHides) {
  struct Case {
    const char* name;
    int time;
    bool active, allowed, providerAllows;
  };
  const Case cases[] = {{"inactive", 120, false, true, true},
                        {"no frames", 11, true, true, true},
                        {"animations off", 120, true, false, true},
                        {"provider refuses", 120, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsSkinProvider* p = Skinned(c.time);
    CountHideEnds(p);
    manager->AnimEffects()->FormHide()->SetActive(c.active);
    manager->Effects()->SetAllowAnimation(c.allowed);
    p->AllowAnimation = c.providerAllows;
    const std::set<display::SurfaceId> before = Mapped();
    form->Hide();
    EXPECT_FALSE(win::IsWindowVisible(form->Handle()));
    EXPECT_EQ(HideCover(), nullptr);
    EXPECT_EQ(p->CoverForm, nullptr);
    EXPECT_FALSE(Layered(form->Handle()));
    std::set<display::SurfaceId> expected = before;
    expected.erase(win::DisplaySurfaceOf(form->Handle()));
    EXPECT_EQ(Mapped(), expected);
    EXPECT_EQ(hideEnds, 0);
    form->Show();
    Pump();
    EXPECT_FALSE(Layered(form->Handle()));
    form->Free();
    form = nullptr;
    Pump();
    manager->AnimEffects()->FormHide()->SetActive(true);
    manager->Effects()->SetAllowAnimation(true);
  }
}

// A form shown again while its hide still plays is opaque at once; the old picture goes its way.
TEST_F(HideTest, ShowingDuringTheHideIsOpaque) {
  TsSkinProvider* p = Skinned(240);
  form->Hide();
  ASSERT_NE(HideCover(), nullptr);
  RunFor(24);
  form->Show();
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  EXPECT_FALSE(Layered(form->Handle()));
  EXPECT_EQ(p->FFormState & skin::fsSnapshot, 0u);
  for (int i = 0; i < 40 && HideCover(); ++i) RunFor(12);
  EXPECT_EQ(HideCover(), nullptr);
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
}

// The platform's minimise moves the window to -32000: the picture taken for it is taken once (the snapshot bit
// stops repeats) and does not stay on the screen when the move is over.
TEST_F(HideTest, AMoveToTheMinimisedPlaceLeavesNoPictureBehind) {
  TsSkinProvider* p = Skinned(120);
  const std::set<display::SurfaceId> before = Mapped();
  const win::HWND h = form->Handle();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    win::SetWindowPos(h, nullptr, -32000, -32000, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    Pump();
    EXPECT_NE(p->FFormState & skin::fsSnapshot, 0u);
    EXPECT_EQ(p->CoverForm, nullptr);
    EXPECT_EQ(Mapped(), before);
  }
}

// With an extended border the border window itself plays the hide, and the form gets a new one when shown.
TEST_F(HideTest, TheBorderWindowPlaysTheHide) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  TsSkinProvider* p = Skinned(120);
  CountHideEnds(p);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  skin::TacGlowForm* border = p->BorderForm->AForm;
  const std::set<display::SurfaceId> before = Mapped();
  form->Hide();
  EXPECT_EQ(HideCover(), border);
  for (int i = 0; i < 40 && HideCover(); ++i) RunFor(12);
  EXPECT_EQ(HideCover(), nullptr);
  EXPECT_EQ(hideEnds, 1);
  for (display::SurfaceId id : Mapped()) EXPECT_TRUE(before.count(id)) << id;
  EXPECT_TRUE(p->BorderForm == nullptr || p->BorderForm->AForm == nullptr);
  form->Show();
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(p->BorderForm->AForm->Handle()));
  EXPECT_FALSE(Layered(form->Handle()));
}

}  // namespace

namespace {

// The show animation: the frames take the manager's show time on the cover, after which the form stands opaque
// with its controls drawn and no cover is left; a show of no frames shows the form at once.
TEST_F(HideTest, ShowingPlaysTheFramesAndEndsOpaque) {
  struct Case {
    int time;
    TacAnimType mode;
  };
  for (const Case c :
       {Case{120, TacAnimType::atAero}, Case{120, TacAnimType::atFading}, Case{0, TacAnimType::atAero}}) {
    SCOPED_TRACE(c.time);
    TsSkinProvider* p = Skinned(0);
    manager->AnimEffects()->FormShow()->SetTime(static_cast<std::uint16_t>(c.time));
    manager->AnimEffects()->FormShow()->SetMode(c.mode);
    auto* edit = new forms::TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 100, 24);
    form->Hide();
    Pump();
    int shows = 0;
    p->OnAfterAnimation = [&](TacAnimType Kind) {
      if (static_cast<int>(Kind) == 0) ++shows;
    };
    const std::set<display::SurfaceId> before = Mapped();
    const std::uint32_t start = win::GetTickCount();
    form->Show();
    Pump();
    const std::uint32_t took = win::GetTickCount() - start;
    const win::HWND h = form->Handle();
    EXPECT_EQ(shows, c.time ? 1 : 0);
    if (c.time) {
      EXPECT_GE(took, static_cast<std::uint32_t>(c.time - 12));
    }
    EXPECT_TRUE(win::IsWindowVisible(h));
    EXPECT_TRUE(win::IsWindowVisible(edit->Handle()));
    EXPECT_FALSE(Layered(h));
    EXPECT_EQ(SurfaceAlpha(h), 255);
    EXPECT_FALSE(p->FInAnimation);
    EXPECT_FALSE(p->fAnimating);
    EXPECT_FALSE(p->SkinData()->FUpdating);
    std::set<display::SurfaceId> expected = before;
    expected.insert(win::DisplaySurfaceOf(h));
    EXPECT_EQ(Mapped(), expected);
    // The skinned caption is on the screen.
    EXPECT_EQ(display::Headless().Pixel(win::DisplaySurfaceOf(h), 150, skin::SysBorderWidth(h, nullptr) + 2) & 0xFFFFFF,
              formtest::kTitleActive);
    form->Free();
    form = nullptr;
    Pump();
  }
}

// A form whose own code has taken its showing over (its form state says so) is shown by the platform alone: no
// show frames, no layered window, no border window made for it; once the state is cleared the skin shows it again.
TEST_F(HideTest, AFormWhoseStateKeepsTheSkinOutShowsWithoutIt) {
  StartBorderedSkin();
  TsSkinProvider* p = Skinned(0);
  manager->AnimEffects()->FormShow()->SetTime(120);
  int shows = 0;
  p->OnAfterAnimation = [&](TacAnimType Kind) {
    if (static_cast<int>(Kind) == 0) ++shows;
  };
  for (bool passOn : {true, false}) {
    SCOPED_TRACE(passOn);
    form->Hide();
    Pump();
    skin::CheckExBorders(p, false);
    shows = 0;
    p->SetFormState(
        static_cast<int>(passOn ? p->FFormState | skin::fsShowingPassOn : p->FFormState & ~skin::fsShowingPassOn));
    form->Show();
    Pump();
    EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
    EXPECT_FALSE(Layered(form->Handle()));
    EXPECT_EQ(shows, passOn ? 0 : 1);
    EXPECT_EQ(p->BorderForm != nullptr, !passOn);
  }
}

// While the show animation plays the form's controls keep still (their drawing is held), all but the engine's
// output window over one of them, which shows a frozen picture of its own.
TEST_F(HideTest, TheShowHoldsTheDrawingOfTheControlsButNotOfTheOutputWindow) {
  TsSkinProvider* p = Skinned(0);
  manager->AnimEffects()->FormShow()->SetTime(48);
  auto* edit = new forms::TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 100, 24);
  auto* out = new skin::TOutputWindow(form);
  out->SetParent(form);
  out->SetBounds(10, 10, 100, 24);
  out->SetVisible(true);
  Pump();
  std::vector<win::WPARAM> editHeard, outHeard;
  auto listen = [](forms::TWinControl* c, std::vector<win::WPARAM>& Heard) {
    forms::TWndMethod own = c->WindowProc;
    c->WindowProc = [own, &Heard](forms::TMessage& m) {
      if (m.Msg == win::WM_SETREDRAW) Heard.push_back(m.WParam);
      own(m);
    };
  };
  listen(edit, editHeard);
  listen(out, outHeard);
  form->Hide();
  Pump();
  form->Show();
  Pump();
  ASSERT_FALSE(p->fAnimating);
  EXPECT_EQ(editHeard, (std::vector<win::WPARAM>{0, 1}));
  EXPECT_TRUE(outHeard.empty());
  EXPECT_TRUE(win::IsWindowVisible(out->Handle()));
}

// A form whose skin draws neither its frame nor its client area is painted by the platform and by itself: shown
// with its drawing held, it is released and painted as it shows.
TEST_F(HideTest, AFormTheSkinDoesNotPaintIsReleasedAndPaintedAsItShows) {
  display::Headless().SetCompositionEnabled(true);
  StartSkin(true);
  for (const bool frameOff : {true, false}) {
    SCOPED_TRACE(frameOff ? "frame off" : "client off");
    auto* f = new forms::TForm(forms::Application);
    f->AfterConstruction();
    f->SetBounds(40, 30, 300, 200);
    f->HandleNeeded();
    TsSkinProvider* p = Attach(f);
    if (frameOff)
      p->SetDrawNonClientArea(false);
    else
      p->DrawClientArea = false;
    int paints = 0;
    f->OnPaint = [&](rtl::TObject*) { ++paints; };
    f->Perform(win::WM_SETREDRAW, 0, 0);
    ASSERT_EQ(p->LockCount, 1);
    f->Show();
    EXPECT_EQ(p->LockCount, 0);
    EXPECT_GE(paints, 1);  // before the message loop runs
    EXPECT_TRUE(win::IsWindowVisible(f->Handle()));
    f->Free();
    Pump();
  }
}

}  // namespace

namespace {

// A form raised above another window takes its border window along, right behind it.
TEST_F(HideTest, ARaisedFormKeepsItsBorderWindowRightBehindIt) {
  display::Headless().SetCompositionEnabled(false);
  StartBorderedSkin();
  TsSkinProvider* p = Skinned(0, TacAnimType::atFading, false);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  forms::TForm* other = NewForm();
  win::SetWindowPos(form->Handle(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  Pump();
  const std::vector<display::SurfaceId> z = display::Headless().Stacking();
  const auto at = [&](win::HWND h) { return std::find(z.begin(), z.end(), win::DisplaySurfaceOf(h)) - z.begin(); };
  EXPECT_LT(at(form->Handle()), at(other->Handle()));
  EXPECT_EQ(at(p->BorderForm->AForm->Handle()), at(form->Handle()) + 1);
  other->Free();
}

}  // namespace

namespace {

// A form maximised in code (no maximise command) with a skin title higher than the system caption knows that its
// title reaches above the system caption; restored, it does not.
TEST_F(HideTest, AMaximisedFormWithAHighTitleKnowsIt) {
  StartSkin(true, "TITLEHEIGHT=60\r\nBORDERWIDTH=10\r\n");
  manager->SetExtendedBorders(true);
  TsSkinProvider* p = Skinned(0);
  ASSERT_NE(p->BorderForm, nullptr);
  form->SetWindowState(forms::TWindowState::wsMaximized);
  Pump();
  ASSERT_TRUE(win::IsZoomed(form->Handle()));
  EXPECT_TRUE(p->FSysExHeight);
  form->SetWindowState(forms::TWindowState::wsNormal);
  Pump();
  EXPECT_FALSE(p->FSysExHeight);
}

}  // namespace

namespace {

// Minimised by its minimise command without a flight, a form takes its border window off the screen.
TEST_F(HideTest, MinimisingWithoutAFlightTakesTheBorderWindowAlong) {
  StartBorderedSkin();
  manager->AnimEffects()->Minimizing()->SetActive(false);
  TsSkinProvider* p = Skinned(0);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  Pump();
  ASSERT_TRUE(win::IsIconic(form->Handle()));
  EXPECT_TRUE(!p->BorderForm || !p->BorderForm->AForm || !win::IsWindowVisible(p->BorderForm->AForm->Handle()));
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(p->BorderForm->AForm->Handle()));
}

// The picture taken for a minimise is shown on the border window; once the form is restored from it, the border
// window follows the form again.
TEST_F(HideTest, RestoringFromTheMinimisePictureLetsTheBorderWindowFollowAgain) {
  StartBorderedSkin();
  TsSkinProvider* p = Skinned(120);
  ASSERT_NE(p->BorderForm, nullptr);
  const win::HWND h = form->Handle();
  win::SetWindowPos(h, nullptr, -32000, -32000, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  Pump();
  ASSERT_NE(p->FFormState & skin::fsSnapshot, 0u);
  // The platform's own minimise animation is off while the form restores, and back on afterwards.
  skin::SetMinAnimate(true);
  int animateDuringRestore = -1;
  const forms::TWndMethod previous = p->OldWndProc;
  p->OldWndProc = [&](forms::TMessage& m) {
    if (m.Msg == win::WM_SYSCOMMAND) animateDuringRestore = skin::IsMinAnimateOn() ? 1 : 0;
    previous(m);
  };
  win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  p->OldWndProc = previous;
  Pump();
  EXPECT_EQ(animateDuringRestore, 0);
  EXPECT_TRUE(skin::IsMinAnimateOn());
  EXPECT_EQ(p->FFormState & skin::fsSnapshot, 0u);
  form->SetBounds(100, 80, form->Width(), form->Height());
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  win::RECT br{};
  win::GetWindowRect(p->BorderForm->AForm->Handle(), &br);
  EXPECT_EQ(br.left, 100 - p->BorderForm->OffsetX());
  EXPECT_EQ(br.top, 80 - p->BorderForm->OffsetY());
}

}  // namespace

namespace {

TEST_F(HideTest, TheEndOfTheSessionStopsStateAnimations) {
  Skinned(0);
  ASSERT_FALSE(skin::FormAnimationsStopped);
  win::SendMessageW(form->Handle(), win::WM_QUERYENDSESSION, 0, 0);
  EXPECT_TRUE(skin::FormAnimationsStopped);
  skin::FormAnimationsStopped = false;
}

}  // namespace

namespace {

// A translucent form keeps its own opacity through a hide and the next show.
TEST_F(HideTest, ATranslucentFormKeepsItsOpacity) {
  Skinned(120);
  form->SetAlphaBlendValue(200);
  form->SetAlphaBlend(true);
  Pump();
  form->Hide();
  for (int i = 0; i < 40 && HideCover(); ++i) RunFor(12);
  ASSERT_EQ(HideCover(), nullptr);
  form->Show();
  Pump();
  const win::HWND h = form->Handle();
  EXPECT_TRUE(Layered(h));
  win::BYTE a = 0;
  win::DWORD flags = 0;
  ASSERT_TRUE(win::GetLayeredWindowAttributes(h, nullptr, &a, &flags));
  EXPECT_EQ(a, 200);
}

}  // namespace

namespace {

// The platform's maximise of a skinned form happens out of sight: the form is transparent while it resizes and
// opaque again after.
TEST_F(HideTest, MaximisingHappensOutOfSight) {
  StartSkin(true, "TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
  for (bool border : {false, true}) {
    SCOPED_TRACE(border);
    manager->SetExtendedBorders(border);
    TsSkinProvider* p = Skinned(0);
    EXPECT_EQ(p->BorderForm != nullptr, border);
    const win::HWND h = form->Handle();
    int alphaWhileSizing = -2;
    form->OnResize = [&](rtl::TObject*) {
      win::BYTE a = 0;
      win::DWORD flags = 0;
      alphaWhileSizing = Layered(h) && win::GetLayeredWindowAttributes(h, nullptr, &a, &flags) ? a : -1;
    };
    win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
    Pump();
    EXPECT_TRUE(win::IsZoomed(h));
    EXPECT_EQ(alphaWhileSizing, 1);
    EXPECT_FALSE(Layered(h));
    EXPECT_EQ(p->FFormState & skin::fsMaximizing, 0u);
    form->OnResize = nullptr;
    form->Free();
    form = nullptr;
    Pump();
  }
}

}  // namespace
