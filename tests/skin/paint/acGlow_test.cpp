#include "skin/paint/acGlow.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/DCUtils.h"
#include "tests/skin/paint/support/fake_skin.h"
#include "tests/skin/paint/support/headless_forms.h"

namespace skin {
namespace {

// The glowing control's side, recording what the glows ask of it.
class FakeControlData : public TacGlowSkinData {
 public:
  explicit FakeControlData(TacSkinData* Data, TsSkinManager* Manager = nullptr) : data(Data), manager(Manager) {}
  TsSkinManager* GlowManager() override { return manager; }
  TacSkinData* GlowSkinData() override { return data; }
  int GlowSkinIndex() override { return skinIndex; }
  bool HasOwnerObject() override { return ownerObject; }
  void SetGlowID(int ID) override { glowIDs.push_back(ID); }
  void ApplyGlowColorFilters(TBitmap*, TColor Tone) override { tones.push_back(Tone); }
  bool FadeOutGlow(int Index) override {
    fades.push_back(Index);
    return canFade;
  }
  void StopStateAnimation() override { ++stops; }

  TacSkinData* data;
  TsSkinManager* manager;
  bool ownerObject = false, canFade = false;
  int skinIndex = 0;
  std::vector<int> glowIDs, fades;
  std::vector<TColor> tones;
  int stops = 0;
};

class Glows : public skintest::HeadlessFormsTest {
 protected:
  void SetUp() override {
    HeadlessFormsTest::SetUp();
    StartDCUtils();
    ASSERT_TRUE(LayeredWindowsSupported());
    // A glow image with borders of 10 and a solid 2 x 2 centre: red, half transparent.
    image.SetPixelFormat(forms::TPixelFormat::pf32bit);
    image.SetSize(22, 22);
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 22; ++x) static_cast<std::uint32_t*>(image.ScanLine(y))[x] = 0x80FF0000u;
    TsMaskData glow;
    glow.Bmp = &image;
    glow.Manager = &someObject;
    glow.R = TRect{0, 0, 22, 22};
    glow.Width = glow.Height = 22;
    glow.ImageCount = 1;
    glow.ImgType = TacImgType::itisaGlow;
    glow.WL = glow.WT = glow.WR = glow.WB = 10;
    data.ma = {glow};
  }
  void TearDown() override {
    ClearGlows(true);
    StopDCUtils();
    HeadlessFormsTest::TearDown();
  }
  forms::TForm* Below() {
    auto* form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    Pump();
    return form;
  }

  TBitmap image;
  rtl::TObject someObject;
  testskinpaint::FakeOwner owner;
  TacSkinData data{&owner, 96};
  FakeControlData control{&data};
};

TEST_F(Glows, AGlowWindowSurroundsTheRectangleByTheImageBorders) {
  forms::TForm* below = Below();
  const TRect r{50, 60, 150, 90};  // 100 x 30
  int id = ShowGlowByIndex(r, 0, &control, below->Handle(), 200, 2);
  ASSERT_EQ(id, 0);
  ASSERT_EQ(GlowEffects.size(), 1u);
  TacGlowForm* wnd = GlowEffects[0]->Wnd;
  ASSERT_NE(wnd, nullptr);
  win::RECT wr;
  win::GetWindowRect(wnd->Handle(), &wr);
  EXPECT_EQ(wr.left, 42);
  EXPECT_EQ(wr.top, 52);
  EXPECT_EQ(wr.right - wr.left, 116);
  EXPECT_EQ(wr.bottom - wr.top, 46);
  EXPECT_TRUE(win::IsWindowVisible(wnd->Handle()));
  EXPECT_EQ(GlowEffects[0]->AlphaBmp->Width(), 116);
  EXPECT_EQ(GlowEffects[0]->AlphaBmp->Height(), 46);
  auto ex = win::GetWindowLongPtrW(wnd->Handle(), win::GWL_EXSTYLE);
  EXPECT_EQ(ex & (win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_NOACTIVATE | win::WS_EX_TOOLWINDOW),
            win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_NOACTIVATE | win::WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & win::WS_EX_TOPMOST);  // a control without an owner object glows above everything
  EXPECT_EQ(wnd->Tag(), SkipSkinTag);
  // The image is the glow picture, coloured with no tone (the control's window does not name one).
  EXPECT_EQ(static_cast<std::uint32_t*>(GlowEffects[0]->AlphaBmp->ScanLine(0))[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(control.tones, std::vector<TColor>{forms::clNone});
  EXPECT_NE(win::GetActiveWindow(), wnd->Handle());

  // Clicks fall through to the window below.
  win::POINT p{45, 55};
  EXPECT_EQ(win::WindowFromPoint(p), below->Handle());
  EXPECT_EQ(win::SendMessageW(wnd->Handle(), win::WM_NCHITTEST, 0, 0), win::HTTRANSPARENT);
}

TEST_F(Glows, AControlWithAnOwnerGlowsJustAboveItsWindow) {
  forms::TForm* lower = Below();
  auto* upper = new forms::TForm(forms::Application);
  upper->SetBounds(300, 200, 100, 80);
  upper->Show();
  Pump();
  control.ownerObject = true;
  ASSERT_EQ(ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, lower->Handle(), 255, 0), 0);
  win::HWND glow = GlowEffects[0]->Wnd->Handle();
  EXPECT_FALSE(win::GetWindowLongPtrW(glow, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
  EXPECT_EQ(win::GetWindow(glow, win::GW_HWNDNEXT), lower->Handle());
  EXPECT_EQ(win::GetWindow(glow, win::GW_HWNDPREV), upper->Handle());
}

// A control that names a tone (a coloured button) answers the glow's question by filling the record it is given.
TEST_F(Glows, TheGlowTakesTheToneTheControlsWindowWritesIntoTheRecord) {
  forms::TForm* below = Below();
  forms::TWndMethod inherited = below->WindowProc;
  int asked = 0;
  below->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetGlowTone) {
      ++asked;
      if (m.LParam) {  // as the skinned buttons answer: nothing without a record
        reinterpret_cast<TacColoring*>(m.LParam)->ColorToneBG = forms::clRed;
        m.Result = 1;
      }
      return;
    }
    inherited(m);
  };
  ASSERT_EQ(ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, below->Handle(), 255, 0), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(control.tones, std::vector<TColor>{forms::clRed});
  below->WindowProc = inherited;
}

// The control's window on top of every other: the glow goes on top, not beneath it where it would never show.
TEST_F(Glows, AControlOnTheTopWindowGlowsAboveIt) {
  forms::TForm* form = Below();
  ASSERT_EQ(win::GetTopWindow(nullptr), form->Handle());
  control.ownerObject = true;
  ASSERT_EQ(ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, form->Handle(), 255, 0), 0);
  win::HWND glow = GlowEffects[0]->Wnd->Handle();
  EXPECT_EQ(win::GetTopWindow(nullptr), glow);
  EXPECT_EQ(win::GetWindow(glow, win::GW_HWNDNEXT), form->Handle());
}

TEST_F(Glows, NoGlowWhileTheMouseIsCapturedOrWithoutAnImage) {
  forms::TForm* below = Below();
  win::SetCapture(below->Handle());
  EXPECT_EQ(ShowGlowByIndex(TRect{0, 0, 10, 10}, 0, &control, below->Handle(), 255, 0), -1);
  win::ReleaseCapture();
  EXPECT_EQ(ShowGlowByIndex(TRect{0, 0, 10, 10}, -1, &control, below->Handle(), 255, 0), -1);
  EXPECT_EQ(ShowGlowByIndex(TRect{0, 0, 10, 10}, 5, &control, below->Handle(), 255, 0), -1);
  EXPECT_EQ(ShowGlowByIndex(TRect{0, 0, 10, 10}, 0, nullptr, below->Handle(), 255, 0), -1);
  EXPECT_TRUE(GlowEffects.empty());

  // A skin whose section has no image of that name.
  TsSkinManager manager(nullptr);
  FakeControlData managed(&data, &manager);
  EXPECT_EQ(ShowGlow(TRect{0, 0, 10, 10}, u"BUTTON", u"GLOW", &managed, below->Handle(), 255, 0), -1);
  EXPECT_EQ(ShowGlow(TRect{0, 0, 10, 10}, String(), u"GLOW", &managed, below->Handle(), 255, 0), -1);
  EXPECT_TRUE(GlowEffects.empty());
}

// A section finds the glow image along its parents, whether it is named or is the control's own.
TEST_F(Glows, TheGlowImageIsFoundAlongTheSectionsParents) {
  forms::TForm* below = Below();
  TsSkinManager manager(nullptr);
  TacSkinData skin(&owner, 96);
  for (auto [name, parent] : {std::pair{u"BUTTON", u""}, {u"SPEEDBUTTON", u"BUTTON"}, {u"PANEL", u""}}) {
    TsGeneralData g;
    g.ClassName = name;
    g.ParentClass = parent;
    skin.gd.push_back(g);
  }
  TsMaskData glow = data.ma[0];
  glow.SkinIndex = 0;
  glow.ClassName = u"BUTTON";
  glow.PropertyName = u"GLOW0";
  skin.ma = {glow};
  FakeControlData managed(&skin, &manager);
  const struct {
    const char16_t* section;
    int ownSection;
    bool found;
  } cases[] = {
      {u"BUTTON", 2, true}, {u"SPEEDBUTTON", 2, true}, {u"PANEL", 0, false}, {u"NOSUCH", 0, false}, {u"", 0, true},
      {u"", 1, true},       {u"", 2, false},
  };
  for (const auto& c : cases) {
    managed.skinIndex = c.ownSection;
    const int id = ShowGlow(TRect{10, 10, 60, 40}, c.section, u"GLOW", &managed, below->Handle(), 255, 0);
    if (c.found) {
      ASSERT_GE(id, 0) << rtl::StringToUtf8(c.section) << " " << c.ownSection;
      EXPECT_EQ(GlowEffects[id]->MaskIndex, 0);
      EXPECT_NE(GlowEffects[id]->Wnd, nullptr);
    } else {
      EXPECT_EQ(id, -1) << rtl::StringToUtf8(c.section) << " " << c.ownSection;
    }
    ClearGlows(true);
  }
}

TEST_F(Glows, HidingRemovesTheEffectAndReleasesItsWindow) {
  forms::TForm* below = Below();
  int a = ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, below->Handle(), 255, 0);
  int b = ShowGlowByIndex(TRect{100, 10, 160, 40}, 0, &control, below->Handle(), 255, 0);
  ASSERT_EQ(b, 1);
  win::HWND wa = GlowEffects[a]->Wnd->Handle();

  for (int bad : {-1, 2, 99}) {
    int index = bad;
    HideGlow(index, false);
    EXPECT_EQ(index, -1);
  }
  EXPECT_EQ(GlowEffects.size(), 2u);

  HideGlow(a, false);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(GlowEffects[0], nullptr);
  EXPECT_NE(GlowEffects[1], nullptr);
  EXPECT_EQ(control.stops, 1);
  Pump();
  EXPECT_FALSE(win::IsWindow(wa));  // released, gone after the loop ran
  int again = 0;
  HideGlow(again, false);  // an entry already removed
  EXPECT_EQ(again, -1);
  EXPECT_EQ(control.stops, 1);
}

TEST_F(Glows, AnimatedHidingLeavesTheGlowToTheFadeOut) {
  forms::TForm* below = Below();
  TsSkinManager manager(nullptr);
  FakeControlData managed(&data, &manager);
  int id = ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &managed, below->Handle(), 255, 0);
  ASSERT_GE(id, 0);
  managed.canFade = true;
  int index = id;
  HideGlow(index, true);
  EXPECT_EQ(managed.fades, std::vector<int>{id});
  EXPECT_EQ(index, id);  // still shown, fading
  ASSERT_NE(GlowEffects[id], nullptr);
  SetGlowAlpha(id, 100);  // a fade step

  manager.Effects()->SetAllowAnimation(false);  // no animations: removed at once
  HideGlow(index, true);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(GlowEffects[id], nullptr);
  EXPECT_EQ(managed.fades.size(), 1u);
}

TEST_F(Glows, ClearingRemovesEveryGlowAndResetsTheControlsIds) {
  forms::TForm* below = Below();
  ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, below->Handle(), 255, 0);
  ShowGlowByIndex(TRect{100, 10, 160, 40}, 0, &control, below->Handle(), 255, 0);
  win::HWND w = GlowEffects[1]->Wnd->Handle();
  int first = 0;
  HideGlow(first, false);
  ClearGlows(true);
  EXPECT_TRUE(GlowEffects.empty());
  EXPECT_EQ(control.glowIDs, std::vector<int>{-1});
  EXPECT_FALSE(win::IsWindow(w));  // freed at once
  GlowWindowFreeing = true;        // while a window is being freed nothing is cleared
  ShowGlowByIndex(TRect{10, 10, 60, 40}, 0, &control, below->Handle(), 255, 0);
  ClearGlows(true);
  EXPECT_EQ(GlowEffects.size(), 1u);
  GlowWindowFreeing = false;
}

TEST_F(Glows, TheGlowFormHidesOnTheLibraryMessageWithoutActivating) {
  forms::TForm* below = Below();
  auto* glow = new TacGlowForm;
  glow->SetBounds(10, 10, 50, 20);
  glow->Show();
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(glow->Handle()));
  EXPECT_EQ(win::SendMessageW(glow->Handle(), win::WM_NCHITTEST, 0, 0), win::HTTRANSPARENT);
  win::SendMessageW(glow->Handle(), WM_ACHIDEGLOW, 1, 0);  // only WParam 0 hides
  EXPECT_TRUE(win::IsWindowVisible(glow->Handle()));
  win::SendMessageW(glow->Handle(), WM_ACHIDEGLOW, 0, 0);
  EXPECT_FALSE(win::IsWindowVisible(glow->Handle()));
  EXPECT_EQ(win::GetActiveWindow(), below->Handle());
  glow->TransparentMouse = false;
  EXPECT_NE(win::SendMessageW(glow->Handle(), win::WM_NCHITTEST, 0, 0), win::HTTRANSPARENT);
  glow->Free();

  // A loaded glow form scales with the class library only in the library's class-library scale mode.
  const TacScaleMode saved = LibraryScaleMode;
  for (TacScaleMode mode : {TacScaleMode::smVCL, TacScaleMode::sm150}) {
    LibraryScaleMode = mode;
    TacGlowForm loaded;
    loaded.Loaded();
    EXPECT_EQ(loaded.Scaled(), mode == TacScaleMode::smVCL);
  }
  LibraryScaleMode = saved;
}

}  // namespace
}  // namespace skin
