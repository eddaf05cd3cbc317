// A skin change seen on a skinned form: the old look stays on the border window until the new skin is painted (and
// while a scale change resizes the form), a maximised form whose title height changed takes its new maximised place,
// and the program's own icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TsSkinProvider;

constexpr std::uint32_t kNewTitle = 0x20A040;

// A child that notes what the border window shows when the new skin reaches the form's controls (command 1).
class Probe : public forms::TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::function<void()> OnSkinLoaded;

 protected:
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == skin::SM_ALPHACMD && skin::AlphaCmdOf(Message) == skin::skcSkinLoaded && OnSkinLoaded)
      OnSkinLoaded();
    TCustomControl::WndProc(Message);
  }
};

class SkinChangeTest : public formtest::FormTest {
 protected:
  void TearDown() override {
    display::Headless().SetCompositionEnabled(false);
    FormTest::TearDown();
  }
  // The folder skin "Forms2": the fixture's skin with the lines Metrics in place of its title height and another
  // active title colour.
  void WriteSecondSkin(const std::string& Metrics) {
    namespace fs = std::filesystem;
    const fs::path dir = rtl::StringToUtf8(manager->SkinDirectory());
    fs::copy(dir / "Forms", dir / "Forms2", fs::copy_options::recursive);
    std::ifstream in(dir / "Forms2" / "Options.dat", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string options = formtest::Replace(text.str(), "TITLEHEIGHT=40\r\n", Metrics);
    options = formtest::Replace(options, "HOTCOLOR=" + formtest::Bgr(formtest::kTitleActive),
                                "HOTCOLOR=" + formtest::Bgr(kNewTitle));
    std::ofstream(dir / "Forms2" / "Options.dat", std::ios::binary | std::ios::trunc) << options;
  }
  static std::uint32_t Shown(win::HWND h, int X, int Y) {
    return display::Headless().Pixel(win::DisplaySurfaceOf(h), X, Y) & 0xFFFFFF;
  }
  // A point of the title strip in the provider's border window.
  struct TitlePoint {
    win::HWND border;
    int x, y;
  };
  static TitlePoint TitleOf(TsSkinProvider* p) {
    const win::HWND border = p->BorderForm->AForm->Handle();
    win::RECT b{};
    win::GetWindowRect(border, &b);
    return {border, (b.right - b.left) / 2, p->ShadowSize().top + 6};
  }
};

TEST_F(SkinChangeTest, TheBorderWindowShowsTheOldLookUntilTheNewSkinIsPainted) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Attach(form);
  auto* probe = new Probe(form);
  probe->SetParent(form);
  probe->SetBounds(10, 10, 40, 20);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  const auto [border, x, y] = TitleOf(p);
  ASSERT_EQ(Shown(border, x, y), formtest::kTitleActive);
  WriteSecondSkin("TITLEHEIGHT=40\r\n");
  std::vector<std::uint32_t> during;
  probe->OnSkinLoaded = [&] { during.push_back(Shown(border, x, y)); };
  manager->SetSkinName(u"Forms2");
  Pump();
  // The old look while the new skin goes round, the new look at the end.
  EXPECT_EQ(during, std::vector<std::uint32_t>{formtest::kTitleActive});
  EXPECT_EQ(Shown(border, x, y), kNewTitle);
  EXPECT_EQ(p->CoverBmp, nullptr);
  // A repaint of all forms locks them without a new picture: the old look does not come back.
  during.clear();
  manager->UpdateSkin(true);
  Pump();
  ASSERT_FALSE(during.empty());
  for (std::uint32_t seen : during) EXPECT_EQ(seen, kNewTitle);
  EXPECT_EQ(Shown(border, x, y), kNewTitle);
  EXPECT_EQ(p->FFormState & (skin::kFormStateCapturing | skin::kFormStateLocked), 0u);
  EXPECT_FALSE(p->FInAnimation);
  EXPECT_FALSE(skin::WindowAnimationActive);
}

// A form that notes what the screen shows when it is rescaled (command 68).
class RescaledForm : public forms::TForm {
 public:
  RescaledForm() : forms::TForm(forms::Application) {}
  std::function<void()> OnRescaled;

 protected:
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == skin::SM_ALPHACMD && skin::AlphaCmdOf(Message) == skin::skcSetPPI && OnRescaled) OnRescaled();
    forms::TForm::WndProc(Message);
  }
};

// A scale change makes each skinned form's picture again at the new scale when it releases the form, also when the
// program holds the manager's updates back and no repaint of the whole skin follows.
TEST_F(SkinChangeTest, AScaleChangeMakesTheFormsPictureAgainWhenItReleasesTheForm) {
  StartSkin(true);
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  manager->BeginUpdate();
  manager->Options()->SetScaleMode(skin::TacScaleMode::sm150);
  EXPECT_FALSE(p->SkinData()->BGChanged) << "the picture is made at the new scale";
  manager->NoAutoUpdate = false;
}

// A scale change that shrinks a form with a border window: while the form is frozen and takes its new size, the border
// window shows the form's whole old picture, so the place the form leaves does not show what lies behind it; after
// the change the border window fits the form again with its hole over the client area.
TEST_F(SkinChangeTest, WhileAScaleChangeShrinksTheFormTheBorderWindowShowsItsOldPicture) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  auto* form = new RescaledForm;
  form->AfterConstruction();
  form->SetBounds(40, 30, 300, 200);
  form->Show();
  TsSkinProvider* p = Attach(form);
  manager->Options()->SetScaleMode(skin::TacScaleMode::sm150);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  const win::HWND border = p->BorderForm->AForm->Handle(), h = form->Handle();
  const auto screen = [](win::POINT At) {
    const auto px = display::Headless().ReadScreen(win::RECT{At.x, At.y, At.x + 1, At.y + 1}, nullptr);
    return std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
  };
  // Near the bottom right corner of the client area at 150 %: outside the form at 100 %.
  win::RECT c{};
  win::GetClientRect(h, &c);
  win::POINT corner{c.right - 5, c.bottom - 5};
  win::ClientToScreen(h, &corner);
  constexpr std::uint32_t kClient = 0xF0F0F0;
  ASSERT_EQ(screen(corner), kClient);
  std::vector<std::uint32_t> frozen;
  form->OnRescaled = [&] { frozen.push_back(screen(corner)); };

  manager->Options()->SetScaleMode(skin::TacScaleMode::sm100);
  Pump();

  EXPECT_EQ(frozen, std::vector<std::uint32_t>{kClient});
  EXPECT_EQ(screen(corner), 0u) << "the desktop, once the change is over";
  ASSERT_TRUE(win::IsWindowVisible(border));
  win::RECT b{}, f{};
  win::GetWindowRect(border, &b);
  win::GetWindowRect(h, &f);
  EXPECT_EQ(b.left, f.left - p->BorderForm->OffsetX());
  EXPECT_EQ(b.top, f.top - p->BorderForm->OffsetY());
  win::POINT inside{c.right / 4, c.bottom / 4};
  win::ClientToScreen(h, &inside);
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(border, rgn), win::ERROR);
  EXPECT_FALSE(win::PtInRegion(rgn, inside.x - b.left, inside.y - b.top)) << "the hole over the client area is back";
  win::DeleteObject(rgn);
}

// An animated skin change of a form with an extended border window: the new look fades in over the old one in frames
// of 12 ms, and the border window ends showing the new look in its own shape.
TEST_F(SkinChangeTest, AnAnimatedChangeFadesTheNewLookInOverTheBorderWindow) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  manager->AnimEffects()->SkinChanging()->SetActive(true);
  manager->AnimEffects()->SkinChanging()->SetTime(36);
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  const auto [border, x, y] = TitleOf(p);
  ASSERT_EQ(Shown(border, x, y), formtest::kTitleActive);
  WriteSecondSkin("TITLEHEIGHT=40\r\n");
  const std::uint64_t start = rtl::clock::NowMs();
  manager->SetSkinName(u"Forms2");
  Pump();
  EXPECT_EQ(rtl::clock::NowMs() - start, 36u) << "three frames of 12 ms";
  EXPECT_EQ(Shown(border, x, y), kNewTitle);
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(win::GetWindowRgn(border, rgn), win::ERROR) << "the border window has its shape back";
  win::DeleteObject(rgn);
  EXPECT_FALSE(skin::WindowAnimationActive);
  EXPECT_FALSE(p->FInAnimation);
}

TEST_F(SkinChangeTest, AMaximisedFormTakesThePlaceItsNewTitleHeightGives) {
  display::Headless().SetCompositionEnabled(true);
  StartBorderedSkin();
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  win::SendMessageW(form->Handle(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  Pump();
  ASSERT_TRUE(win::IsZoomed(form->Handle()));
  ASSERT_NE(p->BorderForm, nullptr);
  win::RECT before{}, clientBefore{};
  win::GetWindowRect(form->Handle(), &before);
  win::GetClientRect(form->Handle(), &clientBefore);
  WriteSecondSkin("TITLEHEIGHT=40\r\nMAXHEIGHT=60\r\n");
  manager->SetSkinName(u"Forms2");
  Pump();
  ASSERT_EQ(p->SkinTitleHeight(true), 60);
  EXPECT_TRUE(win::IsZoomed(form->Handle()));
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  win::RECT after{}, clientAfter{};
  win::GetWindowRect(form->Handle(), &after);
  win::GetClientRect(form->Handle(), &clientAfter);
  // The taller title takes 20 more pixels of the work area from the window.
  EXPECT_EQ(after.top, before.top + 20);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(clientAfter.bottom, clientBefore.bottom - 20);
}

TEST_F(SkinChangeTest, TheProgramsIconsExistSmallAndLarge) {
  ASSERT_NE(skin::AppIconSmall, nullptr);
  ASSERT_NE(skin::AppIconLarge, nullptr);
  EXPECT_EQ(skin::AppIconSmall->Width(), win::GetSystemMetrics(win::SM_CXSMICON));
  EXPECT_EQ(skin::AppIconSmall->Height(), win::GetSystemMetrics(win::SM_CYSMICON));
  EXPECT_EQ(skin::AppIconLarge->Width(), win::GetSystemMetrics(win::SM_CXICON));
  EXPECT_EQ(skin::AppIconLarge->Height(), win::GetSystemMetrics(win::SM_CYICON));
}

}  // namespace
