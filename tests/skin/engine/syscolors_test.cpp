// The system colours answered from the default manager's skin: GetSysColor, GetSysColorBrush and CreatePen of
// this process while the redirection is on, the system's own answers otherwise.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"

using namespace skin;
using managertest::CommandForm;
using P = TacPaletteColors;

namespace {

class SysColors : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    m = NewManager();
    // A skin's colours without loading one: the palette as a skin would give it.
    m->SkinCommonInfo.Active = true;
    m->SkinCommonInfo.SysInactiveBorderColor = 0x445566;
    m->Palette[static_cast<size_t>(P::pcMainColor)] = 0x203040;
    m->Palette[static_cast<size_t>(P::pcEditBG)] = 0x102030;
    m->Palette[static_cast<size_t>(P::pcEditText)] = 0xE0D0C0;
    m->Palette[static_cast<size_t>(P::pcBorder)] = 0x0000A0;
    m->Palette[static_cast<size_t>(P::pcSelectionBG_Focused)] = 0x00A000;
    m->Palette[static_cast<size_t>(P::pcSelectionText_Focused)] = 0xA00000;
    m->InitSkinParams();  // the brushes of the palette
  }
  void TearDown() override {
    UnhookGetSysColor(), UnhookGetSysColorBrush(), UnhookCreatePen();
    ManagerTest::TearDown();
  }
  // Shows a form, which becomes the active one.
  CommandForm* ShowForm() {
    auto* f = new CommandForm;
    f->Show();
    Pump();
    return f;
  }
  static win::COLORREF PenColor(win::HPEN pen) {
    win::LOGPEN lp{};
    win::GetObjectW(pen, sizeof lp, &lp);
    win::DeleteObject(pen);
    return lp.lopnColor;
  }
  static win::COLORREF BrushColor(win::HBRUSH brush) {
    win::LOGBRUSH lb{};
    win::GetObjectW(brush, sizeof lb, &lb);
    return lb.lbColor;
  }
  TsSkinManager* m = nullptr;
};

TEST_F(SysColors, GetSysColorAnswersSkinColoursWhileAFormIsActive) {
  const win::DWORD system[] = {win::RealGetSysColor(win::COLOR_WINDOW), win::RealGetSysColor(win::COLOR_BTNFACE)};
  HookGetSysColor();
  ASSERT_TRUE(SysColorsRedirected());
  // No visible active form: the system's colour.
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), system[0]);

  ShowForm();
  ASSERT_NE(forms::Screen->ActiveForm(), nullptr);
  const std::uint32_t main = 0x203040;
  struct Case {
    int index;
    win::DWORD colour;
  };
  const Case cases[] = {
      {win::COLOR_WINDOW, 0x102030},
      {win::COLOR_WINDOWFRAME, 0x0000A0},
      {win::COLOR_WINDOWTEXT, 0xE0D0C0},
      {win::COLOR_INACTIVEBORDER, 0x445566},
      {win::COLOR_HIGHLIGHT, 0x00A000},
      {win::COLOR_HIGHLIGHTTEXT, 0xA00000},
      {win::COLOR_BTNSHADOW, MixColorsWeighted(main, 0, 205)},
      {win::COLOR_3DDKSHADOW, MixColorsWeighted(main, 0, 205)},
      {win::COLOR_3DLIGHT, MixColorsWeighted(main, 0xFFFFFF, 205)},
      {win::COLOR_BTNFACE, system[1]},  // not a skin colour
  };
  for (const Case& c : cases) EXPECT_EQ(win::GetSysColor(c.index), c.colour) << "index " << c.index;

  // Without a skin the system answers again.
  m->SkinCommonInfo.Active = false;
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), system[0]);
}

TEST_F(SysColors, CreatePenReplacesSystemColourValues) {
  HookCreatePen();
  const std::uint32_t main = 0x203040;
  struct Case {
    win::COLORREF asked, drawn;
  };
  const Case cases[] = {
      {5, 0x102030},
      {6, 0x0000A0},
      {11, 0x445566},
      {13, 0x00A000},
      {14, 0xA00000},
      {15, main},
      {16, MixColorsWeighted(main, 0, 205)},
      {21, MixColorsWeighted(main, 0, 205)},
      {22, MixColorsWeighted(main, 0xFFFFFF, 205)},
      {0xC0C0C0, MixColorsWeighted(0xE0D0C0, 0x102030, 38)},
      {0xF0F0F0, MixColorsWeighted(0xE0D0C0, 0x102030, 38)},
      {0x123456, 0x123456},
  };
  for (const Case& c : cases) EXPECT_EQ(PenColor(win::CreatePen(win::PS_SOLID, 1, c.asked)), c.drawn) << c.asked;
  UnhookCreatePen();
  EXPECT_EQ(PenColor(win::CreatePen(win::PS_SOLID, 1, 0xC0C0C0)), 0xC0C0C0u);
}

TEST_F(SysColors, BrushesAreTheManagersOwnAndLiveWithTheSkin) {
  const win::HBRUSH systemWindow = win::RealGetSysColorBrush(win::COLOR_WINDOW);
  HookGetSysColorBrush();
  const win::HBRUSH window = win::GetSysColorBrush(win::COLOR_WINDOW);
  EXPECT_EQ(window, m->Brushes[5]);
  EXPECT_EQ(BrushColor(window), 0x102030u);
  EXPECT_EQ(BrushColor(win::GetSysColorBrush(win::COLOR_WINDOWTEXT)), 0xE0D0C0u);
  EXPECT_EQ(BrushColor(win::GetSysColorBrush(win::COLOR_HIGHLIGHT)), 0x00A000u);
  EXPECT_EQ(BrushColor(win::GetSysColorBrush(win::COLOR_HIGHLIGHTTEXT)), 0xA00000u);
  // The same brush every time: callers never free system brushes.
  EXPECT_EQ(win::GetSysColorBrush(win::COLOR_HIGHLIGHT), win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
  m->SkinCommonInfo.Active = false;
  EXPECT_EQ(win::GetSysColorBrush(win::COLOR_WINDOW), systemWindow);
}

TEST_F(SysColors, HookingAndUnhookingRepeatedlyIsHarmless) {
  const win::DWORD system = win::RealGetSysColor(win::COLOR_WINDOW);
  ShowForm();
  HookGetSysColor();
  HookGetSysColor();
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), 0x102030u);
  UnhookGetSysColor();
  EXPECT_FALSE(SysColorsRedirected());
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), system);
  UnhookGetSysColor();
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), system);
}

TEST_F(SysColors, OptionSwitchesTheRedirectionOfTheDefaultManager) {
  ShowForm();
  m->Options()->SetChangeSysColors(true);
  EXPECT_TRUE(SysColorsRedirected());
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), 0x102030u);
  m->Options()->SetChangeSysColors(false);
  EXPECT_FALSE(SysColorsRedirected());

  // Another manager's option does not touch the process's colours.
  TsSkinManager* other = NewManager();
  other->SkinCommonInfo.Active = true;
  other->Options()->SetChangeSysColors(true);
  EXPECT_FALSE(SysColorsRedirected());
}

TEST_F(SysColors, RedirectionFollowsTheDefaultManagersHooks) {
  ShowForm();
  m->Options()->FChangeSysColors = true;
  m->InstallHook();
  EXPECT_TRUE(m->GlobalHookInstalled);
  EXPECT_TRUE(SysColorsRedirected());
  m->UnInstallHook();
  EXPECT_FALSE(m->GlobalHookInstalled);
  EXPECT_FALSE(SysColorsRedirected());

  // Freeing the manager with the hooks in place leaves the system colours to the system.
  m->InstallHook();
  ASSERT_TRUE(SysColorsRedirected());
  m->Free();
  managers_.clear();
  EXPECT_FALSE(SysColorsRedirected());
}

}  // namespace
