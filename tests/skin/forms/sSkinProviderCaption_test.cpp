// The skinned caption: where the buttons and the icon are laid out, which hit code each point of the form answers,
// the hover and pressed states of the buttons, and the form image they are painted into.
#include <gtest/gtest.h>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/forms/acFades.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/GeneralHelpers.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using forms::TBorderIcon;
using forms::TFormBorderStyle;
using formtest::FormTest;
using skin::TsSkinProvider;

win::POINT Centre(const win::RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class CaptionTest : public FormTest {
 protected:
  TsSkinProvider* SkinnedForm(forms::TBorderIcons Icons = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                                           TBorderIcon::biMaximize}) {
    if (!manager) StartSkin(true);
    form = NewForm();
    form->SetBorderIcons(Icons);
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    return p;
  }
  // The hit code of a point given in form-image coordinates.
  int Hit(TsSkinProvider* p, int X, int Y) {
    win::RECT w{};
    win::GetWindowRect(form->Handle(), &w);
    return p->HitTest(w.left + X, w.top + Y);
  }
  forms::TForm* form = nullptr;
};

TEST_F(CaptionTest, SystemButtonsStandAtTheRightEndInOrder) {
  TsSkinProvider* p = SkinnedForm();
  const int frame = skin::SysBorderWidth(form->Handle(), nullptr);
  const int R = form->Width() - frame;  // the skin has no margins; the frame is wider than 4
  EXPECT_EQ(p->ButtonClose.cpRect.right, R);
  EXPECT_EQ(p->ButtonClose.cpRect.right - p->ButtonClose.cpRect.left, 10);  // the close glyph's frame width
  EXPECT_EQ(p->ButtonMax.cpRect.right, p->ButtonClose.cpRect.left);
  EXPECT_EQ(p->ButtonMin.cpRect.right, p->ButtonMax.cpRect.left);
  EXPECT_EQ(p->ButtonMax.cpRect.right - p->ButtonMax.cpRect.left, 16);
  EXPECT_EQ(p->ButtonHelp.cpState, -1);
  EXPECT_EQ(p->FIconRect.left, frame);
  EXPECT_EQ(p->FIconRect.right - p->FIconRect.left, 16);
}

TEST_F(CaptionTest, CloseAloneWithOnlyTheSystemMenu) {
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu});
  EXPECT_EQ(p->ButtonClose.cpRect.right, form->Width() - skin::SysBorderWidth(form->Handle(), nullptr));
  EXPECT_EQ(p->ButtonMax.cpState, -1);
  EXPECT_EQ(p->ButtonMin.cpState, -1);
  EXPECT_EQ(p->SystemButtonCount(), 1);
  EXPECT_EQ(p->ButtonClose.cpGlyphType, skin::TacTitleGlyph::tgCloseAlone);
}

TEST_F(CaptionTest, HitCodesOfTheWholeForm) {
  TsSkinProvider* p = SkinnedForm();
  p->GripMode = skin::TsGripMode::gmRightBottom;
  p->SkinData()->SetBGChanged(true);
  p->PaintAll();
  const int W = form->Width(), H = form->Height();
  const int F = skin::SysBorderWidth(form->Handle(), nullptr);
  const int C = skin::SysCaptionHeight(p);
  const win::POINT close = Centre(p->ButtonClose.cpRect), max = Centre(p->ButtonMax.cpRect),
                   min = Centre(p->ButtonMin.cpRect), icon = Centre(p->FIconRect);
  const auto grip = p->GripPos(p->SkinData()->CommonSkinData()->GripRightBottom);
  struct {
    const char* what;
    int x, y;
    int code;
  } cases[] = {
      {"close", close.x, close.y, win::HTCLOSE},
      {"maximise", max.x, max.y, win::HTMAXBUTTON},
      {"minimise", min.x, min.y, win::HTMINBUTTON},
      {"icon", icon.x, icon.y, win::HTSYSMENU},
      {"caption", W / 2, F + C / 2, win::HTCAPTION},
      {"left", 1, H / 2, win::HTLEFT},
      {"right", W - 1, H / 2, win::HTRIGHT},
      {"top", W / 2, 1, win::HTTOP},
      {"bottom", W / 2, H - 1, win::HTBOTTOM},
      {"top left", 1, 1, win::HTTOPLEFT},
      {"top right", W - 1, 0, win::HTTOPRIGHT},
      {"bottom left", 0, H - 1, win::HTBOTTOMLEFT},
      {"grip", W - F - 3, H - F - 3, win::HTBOTTOMRIGHT},
      {"grip's top-left pixel", grip.x, grip.y, win::HTCLIENT},  // the grip begins right of and below it
      {"next to it", grip.x + 1, grip.y + 1, win::HTBOTTOMRIGHT},
      {"client", W / 2, H / 2, win::HTCLIENT},
      {"first client row", W / 2, F + C, win::HTCLIENT},
      {"last caption row", W / 2, F + C - 1, win::HTCAPTION},
  };
  for (const auto& c : cases) EXPECT_EQ(Hit(p, c.x, c.y), c.code) << c.what;
}

TEST_F(CaptionTest, GripNeedsItsModeAndTheImage) {
  TsSkinProvider* p = SkinnedForm();
  const int W = form->Width(), H = form->Height(), F = skin::SysBorderWidth(form->Handle(), nullptr);
  EXPECT_EQ(Hit(p, W - F - 3, H - F - 3), win::HTCLIENT);  // no grip mode
  p->GripMode = skin::TsGripMode::gmRightBottom;
  p->SkinData()->FCacheBmp->SetSize(0, 0);  // no image yet: the whole client must not become a grip
  EXPECT_EQ(Hit(p, W / 2, H / 2), win::HTCLIENT);
}

// Without a grip mode the square between the ends of both skinned scroll bars still sizes the form.
TEST_F(CaptionTest, TheSquareBetweenBothScrollBarsIsTheGrip) {
  TsSkinProvider* p = SkinnedForm();
  const win::RECT corner = ShowScrollBars(p);
  ASSERT_NE(p->ListSW, nullptr);
  ASSERT_GT(corner.right, corner.left);
  EXPECT_EQ(p->HitTest(corner.right - 2, corner.bottom - 2), win::HTBOTTOMRIGHT);
  win::RECT w{};
  win::GetWindowRect(form->Handle(), &w);
  EXPECT_EQ(p->HitTest((w.left + w.right) / 2, (w.top + w.bottom) / 2), win::HTCLIENT);
  // With the vertical bar alone there is no such square.
  ShowScrollBars(p, false);
  EXPECT_EQ(p->HitTest(corner.right - 2, corner.bottom - 2), win::HTCLIENT);
}

// A disabled close is caption to drag; neither it nor the maximise of a form that cannot be maximised (a stale hit
// code) can be pressed.
TEST_F(CaptionTest, DisabledCloseKeepsTheCaptionDraggableAndCannotBePressed) {
  const struct {
    const char* what;
    forms::TBorderIcons icons;
    int code;
    skin::TsCaptionButton TsSkinProvider::*button;
  } cases[] = {
      {"close grayed in the system menu",
       {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize},
       win::HTCLOSE,
       &TsSkinProvider::ButtonClose},
      {"no maximise icon",
       {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize},
       win::HTMAXBUTTON,
       &TsSkinProvider::ButtonMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TsSkinProvider* p = SkinnedForm(c.icons);
    if (c.code == win::HTCLOSE) {
      win::EnableMenuItem(win::GetSystemMenu(form->Handle(), win::FALSE), static_cast<win::UINT>(win::SC_CLOSE),
                          win::MF_BYCOMMAND | win::MF_GRAYED);
      const win::POINT close = Centre(p->ButtonClose.cpRect);
      EXPECT_EQ(Hit(p, close.x, close.y), win::HTCAPTION);
    }
    p->SetPressedHitCode(c.code);
    EXPECT_EQ(p->CurrentHT, 0);
    EXPECT_FALSE(p->biClicked);
    EXPECT_NE((p->*c.button).cpState, 2);
  }
}

TEST_F(CaptionTest, MinimisedFormRestoresFromItsMinimiseButton) {
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu, TBorderIcon::biMaximize});  // no minimise icon
  form->SetWindowState(forms::TWindowState::wsMinimized);
  Pump();
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  EXPECT_EQ(p->SkinData()->FCacheBmp->Width(), 160);
  EXPECT_EQ(p->ButtonMin.cpGlyphType, skin::TacTitleGlyph::tgNormal);
  ASSERT_GT(p->ButtonMin.cpRect.right, p->ButtonMin.cpRect.left);
  const win::POINT min = Centre(p->ButtonMin.cpRect);
  EXPECT_EQ(Hit(p, min.x, min.y), win::HTMINBUTTON);
}

TEST_F(CaptionTest, HelpAndTheMenuLine) {
  StartSkin(true);
  form = NewForm();
  form->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biHelp});
  auto* menu = new forms::TMainMenu(form);
  auto* item = new forms::TMenuItem(menu);
  item->SetCaption(u"File");
  menu->Items()->Add(item);
  form->SetMenu(menu);
  Pump();
  TsSkinProvider* p = Attach(form);
  p->SkinData()->SetBGChanged(true);
  p->PaintAll();
  const win::POINT help = Centre(p->ButtonHelp.cpRect);
  EXPECT_EQ(Hit(p, help.x, help.y), win::HTHELP);
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  EXPECT_EQ(Hit(p, form->Width() / 2, F + C + p->MenuLineHeight() / 2), win::HTMENU);
  EXPECT_EQ(Hit(p, form->Width() / 2, p->OffsetY()), win::HTCLIENT);
  // The item's caption is written into the menu line of the image, where the platform placed the ir.
  win::RECT ir{}, w{};
  ASSERT_TRUE(win::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &ir));
  win::GetWindowRect(form->Handle(), &w);
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const std::uint32_t background = Pixel(image, ir.left - w.left + 1, ir.top - w.top + 1);
  int text = 0;
  for (int y = ir.top; y < ir.bottom; ++y)
    for (int x = ir.left; x < ir.right; ++x) text += Pixel(image, x - w.left, y - w.top) != background;
  EXPECT_GT(text, 10);
}

// ---- Button states and the form image ----------------------------------------------------------------------------
TEST_F(CaptionTest, ImageHoldsFrameTitleClientAndButtons) {
  TsSkinProvider* p = SkinnedForm();
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), form->Width());
  EXPECT_EQ(image->Height(), form->Height());
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  EXPECT_EQ(Pixel(image, form->Width() / 2, F + 2), formtest::kTitleActive);
  EXPECT_EQ(Pixel(image, form->Width() / 2, form->Height() / 2), 0xF0F0F0u);     // the form section's colour
  EXPECT_EQ(Pixel(image, 2, form->Height() / 2), testskin::MasterPixel(2, 26));  // left side of the frame image
  const win::POINT close = Centre(p->ButtonClose.cpRect), max = Centre(p->ButtonMax.cpRect);
  EXPECT_EQ(Pixel(image, close.x, close.y), formtest::CloseGlyphColor(0));
  EXPECT_EQ(Pixel(image, max.x, max.y), formtest::SquareGlyphColor());
  // The caption text is written in the title's active font colour somewhere right of the icon.
  bool white = false;
  for (int x = p->FIconRect.right; x < p->ButtonMin.cpRect.left && !white; ++x)
    for (int y = F; y < F + C && !white; ++y) white = Pixel(image, x, y) == 0xFFFFFFu;
  EXPECT_TRUE(white);
}

TEST_F(CaptionTest, ImageIsRebuiltOnlyWhenMarkedChanged) {
  TsSkinProvider* p = SkinnedForm();
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int x = form->Width() / 2, y = form->Height() / 2;
  skin::SetPixel32(image, x, y, 0xFF123456u);
  EXPECT_TRUE(p->PaintAll());
  EXPECT_EQ(Pixel(image, x, y), 0x123456u);
  p->FormActive = false;
  p->SkinData()->SetBGChanged(true);
  EXPECT_TRUE(p->PaintAll());
  EXPECT_EQ(Pixel(image, x, y), 0xF0F0F0u);
  const int F = skin::SysBorderWidth(form->Handle(), nullptr);
  EXPECT_EQ(Pixel(image, form->Width() / 2, F + 2), formtest::kTitleInactive);
  // An inactive form shows its normal buttons faded.
  const win::POINT close = Centre(p->ButtonClose.cpRect);
  EXPECT_NE(Pixel(image, close.x, close.y), formtest::CloseGlyphColor(0));
}

TEST_F(CaptionTest, HoverAndPressRepaintOnlyTheButtonOverCleanBackground) {
  TsSkinProvider* p = SkinnedForm();
  manager->Effects()->SetAllowGlowing(false);  // without glows (and a border window) buttons change without a fade
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const win::POINT close = Centre(p->ButtonClose.cpRect), max = Centre(p->ButtonMax.cpRect);
  p->SetHotHitCode(win::HTCLOSE);
  EXPECT_EQ(p->CurrentHT, win::HTCLOSE);
  EXPECT_EQ(p->ButtonClose.cpState, 1);
  EXPECT_EQ(Pixel(image, close.x, close.y), formtest::CloseGlyphColor(1));
  EXPECT_EQ(Pixel(image, max.x, max.y), formtest::SquareGlyphColor());
  p->SetHotHitCode(win::HTMAXBUTTON);
  EXPECT_EQ(p->ButtonClose.cpState, 0);
  EXPECT_EQ(p->ButtonMax.cpState, 1);
  EXPECT_EQ(Pixel(image, close.x, close.y), formtest::CloseGlyphColor(0));
  p->SetPressedHitCode(win::HTCLOSE);
  EXPECT_TRUE(p->biClicked);
  EXPECT_EQ(p->ButtonMax.cpState, 0);
  EXPECT_EQ(p->ButtonClose.cpState, 2);
  EXPECT_EQ(Pixel(image, close.x, close.y), formtest::CloseGlyphColor(2));
  // While a button is held, hovering elsewhere changes the code but makes nothing hot.
  p->SetHotHitCode(win::HTCAPTION);
  EXPECT_EQ(p->CurrentHT, win::HTCAPTION);
  EXPECT_EQ(p->ButtonMax.cpState, 0);
}

TEST_F(CaptionTest, AddedTitleFollowsTheCaptionWhenWideEnough) {
  TsSkinProvider* p = SkinnedForm();
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  auto band = [&] {
    std::vector<std::uint32_t> px;
    for (int y = F; y < F + C; ++y)
      for (int x = 0; x < form->Width(); ++x) px.push_back(Pixel(image, x, y));
    return px;
  };
  auto rebuild = [&](const char16_t* text) {
    p->AddedTitle->Text = text;
    p->SkinData()->SetBGChanged(true);
    p->PaintAll();
    return band();
  };
  const std::vector<std::uint32_t> plain = rebuild(u"");
  EXPECT_EQ(rebuild(u"'"), plain);  // too narrow to be drawn
  const std::vector<std::uint32_t> added = rebuild(u"WWW");
  int first = form->Width(), whites = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (added[i] != plain[i]) {
      first = std::min(first, static_cast<int>(i % form->Width()));
      whites += added[i] == 0xFFFFFFu;
    }
  EXPECT_GT(whites, 0);                       // in the title's active font colour
  EXPECT_GT(first, p->FIconRect.right + 10);  // after the form's own caption
  EXPECT_LT(first, p->ButtonMin.cpRect.left);
}

// A title section with a glow for the active state puts it behind the added title as behind the caption.
TEST_F(CaptionTest, AddedTitleGlowsLikeTheCaption) {
  StartSkin(true, "TITLEHEIGHT=24\r\n", "HGSIZE=3\r\nHGCOL=" + formtest::Bgr(0xFF0000) + "\r\n");
  form = NewForm();
  TsSkinProvider* p = Attach(form);
  p->AddedTitle->ShowMainCaption = false;
  p->AddedTitle->Text = u"WWW";
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  ASSERT_TRUE(p->FormActive);
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  int reds = 0;
  for (int y = F; y < F + C; ++y)
    for (int x = p->FIconRect.right; x < p->ButtonMin.cpRect.left; ++x) {
      const std::uint32_t c = Pixel(image, x, y);
      reds += static_cast<int>(c >> 16) > static_cast<int>((c >> 8) & 0xFF) + 30;  // reddened by the glow
    }
  EXPECT_GT(reds, 10);
}

TEST_F(CaptionTest, ButtonChangesStartFadesOfTenStepsOrOneWithoutAnimation) {
  struct Fade {
    int state, steps;
    bool up;
    bool operator==(const Fade&) const = default;
  };
  std::vector<Fade> fades;
  const auto fade = skin::ProviderServices().StartButtonFade;
  skin::ProviderServices().StartButtonFade = [&fades](TsSkinProvider*, skin::TsCaptionButton& b, int steps, bool up) {
    fades.push_back({b.cpState, steps, up});
  };
  TsSkinProvider* p = SkinnedForm();
  p->SetHotHitCode(win::HTCLOSE);
  p->SetPressedHitCode(win::HTCLOSE);
  p->biClicked = false;
  p->SetHotHitCode(win::HTCAPTION);
  EXPECT_EQ(fades, (std::vector<Fade>{{1, 10, true}, {2, 1, true}, {0, 10, false}}));
  fades.clear();
  manager->Effects()->SetAllowAnimation(false);
  p->SetHotHitCode(win::HTMAXBUTTON);
  EXPECT_EQ(fades, (std::vector<Fade>{{1, 1, true}}));
  skin::ProviderServices().StartButtonFade = fade;
}

// A fade shows the glyph alone: what the glyph leaves out (the help glyph's keyed corners) is see-through and of no
// colour, so that a compositor, which adds what it is given, shows nothing there, hot or pressed.
TEST_F(CaptionTest, FadeImageLeavesTheGlyphCornersClear) {
  const skin::TCompositionQuery saved = skin::CompositionQuery;
  skin::CompositionQuery = +[] { return true; };
  rtl::ScopeExit restore([saved] { skin::CompositionQuery = saved; });
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu, TBorderIcon::biHelp});
  for (int state : {1, 2}) {
    if (state == 1)
      p->SetHotHitCode(win::HTHELP);
    else
      p->SetPressedHitCode(win::HTHELP);
    skin::TacSBAnimation* fade = p->ButtonHelp.cpTimer;
    ASSERT_TRUE(fade && fade->ABmp) << state;
    forms::TBitmap* image = fade->ABmp;
    EXPECT_EQ(skin::GetPixel32(image, 0, 0), 0u) << state;
    EXPECT_EQ(skin::GetPixel32(image, 19, 0), 0u) << state;
    // The glyph itself is opaque in its state's colour.
    ASSERT_GE(image->Height(), 6);
    EXPECT_EQ(skin::GetPixel32(image, 10, 5) >> 24, 255u) << state;
    EXPECT_EQ(Pixel(image, 10, 5), testskin::MasterPixel(20 * state + 10, 16 + 5)) << state;
  }
}

// ---- The system menu --------------------------------------------------------------------------------------------------
class SysMenuDrop : public CaptionTest {
 protected:
  // Keys waiting for the menu loop that the drop starts.
  static void Key(int vk, std::u16string text = {}) {
    display::Event e;
    e.kind = display::EventKind::KeyDown;
    e.vk = vk;
    e.text = text;
    display::Headless().Inject(e);
    e.kind = display::EventKind::KeyUp;
    e.text.clear();
    display::Headless().Inject(e);
  }
  // The system commands that reach the form's previous window method (kept from it, so none of them runs).
  void Catch(TsSkinProvider* p) {
    forms::TWndMethod previous = p->OldWndProc;
    p->OldWndProc = [this, previous](forms::TMessage& m) {
      if (m.Msg == win::WM_SYSCOMMAND) {
        commands.push_back(m.WParam);
        return;
      }
      previous(m);
    };
  }
  bool Grayed(win::WPARAM cmd) {
    const win::UINT s = win::GetMenuState(win::GetSystemMenu(form->Handle(), win::FALSE), static_cast<win::UINT>(cmd),
                                          win::MF_BYCOMMAND);
    return (s & win::MF_GRAYED) != 0;
  }
  std::vector<win::WPARAM> commands;
};

TEST_F(SysMenuDrop, WindowMenuShowsTheCommandsTheFormAllowsAndPostsTheChoice) {
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});
  manager->SetSkinnedPopups(false);
  Catch(p);
  Key(win::VK_ESCAPE);
  p->DropSysMenu(100, 100);
  Pump();
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(Grayed(win::SC_RESTORE));
  EXPECT_TRUE(Grayed(win::SC_MAXIMIZE));  // no maximise icon
  EXPECT_FALSE(Grayed(win::SC_MOVE));
  EXPECT_FALSE(Grayed(win::SC_SIZE));
  EXPECT_FALSE(Grayed(win::SC_MINIMIZE));
  EXPECT_FALSE(Grayed(win::SC_CLOSE));
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  // Enter on the first item chooses nothing while Restore is grayed; the next item is Move.
  Key(win::VK_DOWN);
  Key(win::VK_RETURN);
  Key(win::VK_ESCAPE);
  p->DropSysMenu(100, 100);
  Pump();
  EXPECT_TRUE(commands.empty());
  Key(win::VK_DOWN);
  Key(win::VK_DOWN);
  Key(win::VK_RETURN);
  p->DropSysMenu(100, 100);
  Pump();
  EXPECT_EQ(commands, std::vector<win::WPARAM>{win::SC_MOVE});
}

// Only the active form drops its system menu, not one behind another form that is active.
TEST_F(CaptionTest, OnlyTheActiveFormDropsItsSystemMenu) {
  TsSkinProvider* p = SkinnedForm();
  manager->SetSkinnedPopups(true);
  int drops = 0;
  skin::ProviderServices().PopupSkinnedSysMenu = [&drops](TsSkinProvider*, int, int) { return ++drops > 0; };
  form->SetFocus();
  Pump();
  ASSERT_EQ(forms::Screen->ActiveForm(), form);
  p->DropSysMenu(100, 100);
  EXPECT_EQ(drops, 1);
  auto* other = new forms::TForm(forms::Application);
  other->AfterConstruction();
  other->SetBounds(300, 300, 200, 120);
  other->Show();
  other->SetFocus();
  Pump();
  ASSERT_EQ(forms::Screen->ActiveForm(), other);
  p->DropSysMenu(100, 100);
  EXPECT_EQ(drops, 1);
  other->Free();
  skin::ProviderServices().PopupSkinnedSysMenu = nullptr;
}

TEST_F(CaptionTest, RepaintedButtonShowsTheBackgroundExactlyUnderIt) {
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu, TBorderIcon::biHelp});
  manager->Effects()->SetAllowGlowing(false);
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  // Vertical stripes one pixel wide behind the buttons: a background copied from one column off shows at once.
  const int band = skin::SysBorderWidth(form->Handle(), nullptr) + skin::SysCaptionHeight(p);
  for (int y = 0; y < band; ++y)
    for (int x = form->Width() / 2; x < form->Width(); ++x)
      skin::SetPixel32(image, x, y, x % 2 ? 0xFF000000u : 0xFFFFFFFFu);
  p->SaveButtonStrip(image->Width(), true);
  const win::RECT help = p->ButtonHelp.cpRect;
  p->SetHotHitCode(win::HTHELP);
  p->SetHotHitCode(win::HTCAPTION);
  EXPECT_EQ(p->ButtonHelp.cpState, 0);
  // The glyph's top-left pixel is see-through: the stripe of its own column shows there.
  EXPECT_EQ(Pixel(image, help.left, help.top), help.left % 2 ? 0x000000u : 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, help.left + 1, help.top + 1), testskin::MasterPixel(1, 17));
}

}  // namespace
