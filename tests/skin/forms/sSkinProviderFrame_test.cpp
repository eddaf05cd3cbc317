// The skinned frame beyond the plain form: an MDI main form's menu line with a maximised child (its icon, its menu
// merged by group index) and the MDIAREA section under its client, the caption font's extra row, a title glyph with
// a see-through key colour, the hover glow of a button without a fade, the window shadow of UWP mode and the
// taskbar thumbnails handed over while the library switch is on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/win/dwmapi.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using formtest::FormTest;
using skin::TsSkinProvider;

constexpr std::uint32_t kMDIArea = 0x208040, kCaptionSection = 0xC03020;

// ---- MDI main form -------------------------------------------------------------------------------------------------
class MDIFrameTest : public FormTest {
 protected:
  void Start() {
    StartSkin(true, "TITLEHEIGHT=24\r\n", "[MDIAREA]\r\nCOLOR=" + formtest::Bgr(kMDIArea) + "\r\n");
    forms::Application->CreateForm(main);
    main->SetFormStyle(forms::TFormStyle::fsMDIForm);
    main->SetBounds(20, 20, 600, 400);
    auto* menu = new forms::TMainMenu(main);
    for (auto [caption, group] : {std::pair{u"File", 0}, std::pair{u"Edit", 1}, std::pair{u"Window", 9}}) {
      auto* item = new forms::TMenuItem(menu);
      item->SetCaption(caption);
      item->SetGroupIndex(static_cast<win::BYTE>(group));
      auto* sub = new forms::TMenuItem(menu);
      sub->SetCaption(u"Sub");
      item->Add(sub);
      menu->Items()->Add(item);
    }
    main->SetMenu(menu);
    main->SetWindowMenu(menu->Items()->Items(2));
    main->Show();
    Pump();
    provider = Attach(main);
    Pump();
    a = Child(u"A", 10, 10, nullptr);
    b = Child(u"B", 60, 40, u"Child");
  }
  void TearDown() override {
    if (main) main->Free();
    FormTest::TearDown();
  }
  // A skinned MDI child; with MenuCaption a menu of one item in group 1.
  forms::TForm* Child(const char16_t* Caption, int X, int Y, const char16_t* MenuCaption) {
    auto* f = new forms::TForm(forms::Application);
    f->SetFormStyle(forms::TFormStyle::fsMDIChild);
    f->SetCaption(Caption);
    f->SetBounds(X, Y, 200, 150);
    if (MenuCaption) {
      auto* menu = new forms::TMainMenu(f);
      auto* item = new forms::TMenuItem(menu);
      item->SetCaption(MenuCaption);
      item->SetGroupIndex(1);
      menu->Items()->Add(item);
      f->SetMenu(menu);
    }
    f->Show();
    Pump();
    Attach(f);
    Pump();
    return f;
  }
  forms::TForm* main = nullptr;
  forms::TForm* a = nullptr;
  forms::TForm* b = nullptr;
  TsSkinProvider* provider = nullptr;
};

// With a maximised child the menu line starts with the child's icon (the first place of the window's menu bar),
// and the child's item of group 1 takes the place of the main form's item of that group, in the window's menu bar
// too: it is drawn where a click finds it.
TEST_F(MDIFrameTest, AMaximisedChildsIconAndMenuJoinTheMenuLine) {
  Start();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  ASSERT_TRUE(win::IsZoomed(b->Handle()));
  // The window's menu bar starts with the child's icon item.
  const win::HMENU bar = win::GetMenu(main->Handle());
  ASSERT_EQ(bar, main->Menu()->Handle());
  win::MENUITEMINFOW mi;
  mi.fMask = win::MIIM_FTYPE;
  ASSERT_TRUE(win::GetMenuItemInfoW(bar, 0, win::TRUE, &mi));
  EXPECT_TRUE(mi.fType & win::MFT_BITMAP);
  auto barItems = [&] {  // the items the bar's places hold after the icon
    std::vector<std::u16string> out;
    const win::HMENU m = win::GetMenu(main->Handle());
    for (int i = 0; i < win::GetMenuItemCount(m); ++i) {
      win::MENUITEMINFOW d;
      d.fMask = win::MIIM_DATA;
      win::GetMenuItemInfoW(m, static_cast<win::UINT>(i), win::TRUE, &d);
      if (d.dwItemData) out.push_back(reinterpret_cast<forms::TMenuItem*>(d.dwItemData)->Caption());
    }
    return out;
  };
  EXPECT_EQ(barItems(), (std::vector<std::u16string>{u"File", u"Child", u"Window"}));
  EXPECT_EQ(win::GetMenuItemCount(bar), 4);

  forms::TBitmap* img = nullptr;
  const int frame = skin::SysBorderWidth(main->Handle(), nullptr);
  const int iconLeft = frame + 1, line = provider->MenuLineHeight();
  const int lineTop = skin::SysFrameOrNone(main->Handle(), nullptr) + provider->CaptionHeight();
  auto itemRect = [&](int Position) {  // a place of the window's menu bar in the image
    win::RECT r{};
    EXPECT_TRUE(win::GetMenuItemRect(main->Handle(), bar, static_cast<win::UINT>(Position), &r));
    win::OffsetRect(&r, -main->Left(), -main->Top());
    return skin::TRect(r);
  };
  auto ink = [&](const skin::TRect& R) {  // pixels that differ from the menu line's background
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
      for (int x = R.left; x < R.right; ++x) n += Pixel(img, x, y) != Pixel(provider->MenuLineBmp, x, y - lineTop);
    return n;
  };
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  img = provider->SkinData()->FCacheBmp;
  const skin::TRect file = itemRect(1), child = itemRect(2), window = itemRect(3);
  EXPECT_GE(file.left, iconLeft + line - 2);  // after the icon
  // The child's item of group 1 comes right after the form's item of group 0, where the form's own item of
  // group 1 would be, and the form's item of group 9 follows it: each is drawn in its place of the bar and only
  // there.
  EXPECT_EQ(child.left, file.right);
  EXPECT_EQ(window.left, child.right);
  auto columns = [&](const skin::TRect& R) {  // the first and last column with ink
    std::pair<int, int> c{-1, -1};
    for (int x = R.left; x < R.right; ++x)
      if (ink(skin::TRect{x, R.top, x + 1, R.bottom}) > 0) c = {c.first < 0 ? x : c.first, x};
    return c;
  };
  const skin::TRect all{file.left, file.top, window.right + 20, file.bottom};
  for (const skin::TRect& place : {file, child, window}) {
    const auto [first, last] = columns(place);
    EXPECT_GE(first, place.left);
    EXPECT_GT(ink(place), 5);
    EXPECT_LT(last, place.right);
  }
  EXPECT_EQ(columns(all).second, columns(window).second);

  // The icon was drawn over the menu line's background.
  EXPECT_GT(ink(skin::TRect{iconLeft, lineTop + 1, iconLeft + line - 2, lineTop + line - 1}), 10);

  // Restored, the icon item goes; the active child's item stays in the bar.
  win::SendMessageW(main->ClientHandle(), win::WM_MDIRESTORE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(main->Handle())), 3);
  EXPECT_EQ(barItems(), (std::vector<std::u16string>{u"File", u"Child", u"Window"}));
  // A child without a menu active: the main form's own items come back.
  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  Pump();
  EXPECT_EQ(barItems(), (std::vector<std::u16string>{u"File", u"Edit", u"Window"}));
}

// A press on the maximised child's icon at the start of the menu line drops the child's system menu under it.
TEST_F(MDIFrameTest, TheChildsIconItemDropsTheChildsSystemMenu) {
  Start();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  TsSkinProvider* child = skin::GetFormProvider(b);
  ASSERT_NE(child, nullptr);
  win::RECT icon{};
  ASSERT_TRUE(win::GetMenuItemRect(main->Handle(), win::GetMenu(main->Handle()), 0, &icon));
  win::HMENU shown = nullptr;
  win::RECT at{};
  const win::HWND closer = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER) return;
    if (const win::HWND popup = win::FindWindowW(u"#32768", nullptr)) {
      shown = reinterpret_cast<win::HMENU>(win::SendMessageW(popup, win::MN_GETHMENU, 0, 0));
      win::GetWindowRect(popup, &at);
    }
    win::EndMenu();
  });
  win::SetTimer(closer, 1, 20, nullptr);
  win::SendMessageW(main->Handle(), win::WM_NCLBUTTONDOWN, win::HTMENU,
                    win::MAKELPARAM((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2));
  win::KillTimer(closer, 1);
  forms::DeallocateHWnd(closer);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown == child->SystemMenu->Handle() || shown == win::GetSystemMenu(b->Handle(), win::FALSE));
  EXPECT_EQ(at.left, icon.left);
  EXPECT_EQ(at.top, icon.bottom);
}

// A maximised child's frame is the main form's menu line: repainting the child's frame makes the main form's image
// again and puts it on the main form's window.
TEST_F(MDIFrameTest, RepaintingAMaximisedChildsFrameRepaintsTheMainForm) {
  Start();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  TsSkinProvider* child = skin::GetFormProvider(b);
  ASSERT_NE(child, nullptr);
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  forms::TBitmap* img = provider->SkinData()->FCacheBmp;
  const int x = main->Width() / 2, y = skin::SysBorderWidth(main->Handle(), nullptr) + 2;
  skin::SetPixel32(img, x, y, 0xFF123456);
  child->RepaintFormFrame();
  EXPECT_FALSE(provider->SkinData()->BGChanged);
  EXPECT_NE(Pixel(provider->SkinData()->FCacheBmp, x, y), 0x123456u);
  const win::HDC dc = win::GetWindowDC(main->Handle());
  const win::COLORREF shown = win::GetPixel(dc, x, y);
  win::ReleaseDC(main->Handle(), dc);
  EXPECT_EQ(((shown & 0xFF) << 16) | (shown & 0xFF00) | ((shown >> 16) & 0xFF),
            Pixel(provider->SkinData()->FCacheBmp, x, y));
}

// An item added after the menu line was set up gets the skinned painter when the line is painted.
TEST_F(MDIFrameTest, AnItemWithoutItsPainterSetsTheLineUpAgain) {
  Start();
  auto* late = new forms::TMenuItem(main->Menu());
  late->SetCaption(u"Late");
  main->Menu()->Items()->Add(late);
  // As a menu of another library would leave it.
  late->OnAdvancedDrawItem = nullptr;
  late->OnMeasureItem = nullptr;
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  EXPECT_TRUE(late->OnAdvancedDrawItem);
  EXPECT_TRUE(late->OnMeasureItem);
}

// The skin's MDIAREA section fills the client under the children, on the screen too.
TEST_F(MDIFrameTest, TheClientShowsTheMDIAreaSection) {
  Start();
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  forms::TBitmap* img = provider->SkinData()->FCacheBmp;
  const int cx = provider->OffsetX() + main->ClientWidth() - 20, cy = provider->OffsetY() + main->ClientHeight() - 20;
  EXPECT_EQ(Pixel(img, cx, cy), kMDIArea);
  win::RedrawWindow(main->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  Pump();
  win::RECT client{};
  win::GetWindowRect(main->ClientHandle(), &client);
  const std::uint32_t shown = display::Headless().Pixel(
      win::DisplaySurfaceOf(main->Handle()), client.right - 20 - main->Left(), client.bottom - 20 - main->Top());
  EXPECT_EQ(shown & 0xFFFFFF, kMDIArea);
}

// A maximised child's caption is the main form's menu line: its own skinned title band lies above the client
// window, which clips it, and the child's client area starts at the client window's top.
TEST_F(MDIFrameTest, AMaximisedChildsCaptionIsNotInTheClient) {
  Start();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  win::RedrawWindow(main->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  Pump();
  win::RECT client{}, child{};
  win::GetWindowRect(main->ClientHandle(), &client);
  win::GetClientRect(b->Handle(), &child);
  win::MapWindowPoints(b->Handle(), nullptr, reinterpret_cast<win::POINT*>(&child), 2);
  EXPECT_EQ(child.top, client.top);
  EXPECT_EQ(child.bottom, client.bottom);
  const auto surface = win::DisplaySurfaceOf(main->Handle());
  const int rows = provider->CaptionHeight() + 8;
  int title = 0;
  for (int y = client.top; y < client.top + rows; ++y)
    for (int x = client.left; x < client.right; ++x) {
      const std::uint32_t c = display::Headless().Pixel(surface, x - main->Left(), y - main->Top()) & 0xFFFFFF;
      title += c == formtest::kTitleActive || c == formtest::kTitleInactive;
    }
  EXPECT_EQ(title, 0);
}

// ---- A plain form --------------------------------------------------------------------------------------------------
class FrameTest : public FormTest {
 protected:
  TsSkinProvider* Skinned(const std::string& Metrics = "TITLEHEIGHT=24\r\n", const std::string& Sections = "") {
    StartSkin(true, Metrics, Sections);
    form = NewForm();
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    return p;
  }
  forms::TForm* form = nullptr;
};

// The menu line's items are drawn where the window's menu shows them, which holds the visible items only.
TEST_F(FrameTest, AMenuItemAfterAHiddenOneIsDrawnInItsPlace) {
  StartSkin(true);
  form = NewForm();
  auto* menu = new forms::TMainMenu(form);
  for (const char16_t* caption : {u"Hidden", u"Shown"}) {
    auto* item = new forms::TMenuItem(menu);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  menu->Items()->Items(0)->SetVisible(false);
  form->SetMenu(menu);
  Pump();
  TsSkinProvider* p = Attach(form);
  Pump();
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  win::RECT r{};
  ASSERT_TRUE(win::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &r));
  EXPECT_FALSE(win::GetMenuItemRect(form->Handle(), menu->Handle(), 1, &r));  // one place only
  win::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &r);
  win::OffsetRect(&r, -form->Left(), -form->Top());
  forms::TBitmap* img = p->SkinData()->FCacheBmp;
  const int lineTop = skin::SysFrameOrNone(form->Handle(), nullptr) + p->CaptionHeight();
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink += Pixel(img, x, y) != Pixel(p->MenuLineBmp, x, y - lineTop);
  EXPECT_GT(ink, 5);
}

// Where system fonts keep their size (scale step 0) while the skin is drawn a step larger, the caption's text
// rectangle (and the caption section behind it) is one row higher.
TEST_F(FrameTest, TheCaptionGetsOneRowMoreWhereSystemFontsKeepTheirSize) {
  TsSkinProvider* p =
      Skinned("TITLEHEIGHT=24\r\n", "[CAPTION]\r\nSTATES=1\r\nCOLOR=" + formtest::Bgr(kCaptionSection) + "\r\n");
  manager->Options()->SetScaleMode(skin::TacScaleMode::sm125);
  // The skin drawn at the new scale: its section indexes, as a new skin gives them to the form.
  p->SkinData()->UpdateIndexes(true);
  p->UpdateSkinIndexes();
  ASSERT_EQ(manager->GetScale(), 1);
  auto behindHeight = [&](int SysFontScale) {
    manager->SysFontScale = SysFontScale;
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    forms::TBitmap* img = p->SkinData()->FCacheBmp;
    for (int x = 0; x < img->Width(); ++x) {
      int rows = 0;
      for (int y = 0; y < p->OffsetY(); ++y) rows += Pixel(img, x, y) == kCaptionSection;
      if (rows > 0) return rows;
    }
    return 0;
  };
  const int scaled = behindHeight(1), kept = behindHeight(0);
  ASSERT_GT(scaled, 4);
  EXPECT_EQ(kept, scaled + 1);
}

// A title glyph of 24 bits: its magenta pixels let the caption through, the others are opaque.
TEST_F(FrameTest, ATitleGlyphShowsTheCaptionThroughItsKeyColour) {
  TsSkinProvider* p = Skinned();
  auto* glyph = new forms::TBitmap();
  glyph->SetPixelFormat(forms::TPixelFormat::pf24bit);
  glyph->SetSize(16, 16);
  glyph->Canvas()->Brush()->SetColor(0x0000FF);  // red
  glyph->Canvas()->FillRect(skin::TRect{0, 0, 8, 16});
  glyph->Canvas()->Brush()->SetColor(0xFF00FF);
  glyph->Canvas()->FillRect(skin::TRect{8, 0, 16, 16});
  p->TitleIcon()->SetGlyph(glyph);
  glyph->Free();
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  forms::TBitmap* img = p->SkinData()->FCacheBmp;
  const skin::TRect r = p->FIconRect;
  ASSERT_EQ(r.right - r.left, 16);
  const int y = r.top + 8;
  const std::uint32_t red = skin::GetPixel32(img, r.left + 3, y);
  EXPECT_EQ(red >> 24, 0xFFu);
  EXPECT_GE((red >> 16) & 0xFF, 0xFDu);
  EXPECT_LE(red & 0xFFFF, 0x0202u);
  EXPECT_EQ(Pixel(img, r.left + 12, y), formtest::kTitleActive);
  EXPECT_EQ(p->TitleIcon()->Glyph()->PixelFormat(), forms::TPixelFormat::pf32bit);
}

// A button that changes without a fade (a glued form being moved along) still shows its glow while hot.
TEST_F(FrameTest, TheHoverGlowShowsWithoutAFade) {
  TsSkinProvider* p = Skinned(
      "TITLEHEIGHT=24\r\nBICONCLOSEGLOW=1\r\nBICONCLOSEGLOWMARGIN=3\r\n"
      "BICONCLOSEGLOW0=@0000@0000@0016@0016@1@0\r\n");
  ASSERT_TRUE(manager->Effects()->AllowGlowing());
  p->FFormState |= skin::fsGluedMove;
  p->SetHotHitCode(win::HTCLOSE);
  ASSERT_EQ(p->ButtonClose.cpState, 1);
  ASSERT_GE(p->ButtonClose.cpGlowID, 0);
  skin::TacGlowEffect* glow = skin::GlowEffects[static_cast<size_t>(p->ButtonClose.cpGlowID)];
  ASSERT_NE(glow, nullptr);
  ASSERT_NE(glow->Wnd, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(glow->Wnd->Handle()));
  EXPECT_EQ(glow->Margin, 3);
  p->SetHotHitCode(0);
  EXPECT_EQ(p->ButtonClose.cpGlowID, -1);
  p->FFormState &= ~skin::fsGluedMove;
}

// In UWP mode the shadow around the form is the skin's window shadow, measured from its size and offset.
TEST_F(FrameTest, UWPModeTakesTheWindowShadowsSize) {
  StartBorderedSkin();
  form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  p->SetUWPMode(true);
  skin::TacSkinData* sd = p->SkinData()->CommonSkinData();
  const int S = sd->WndShadowSize, off = sd->WndShadowOffset;
  ASSERT_GT(S, 0);
  EXPECT_EQ(p->ShadowSize(), (skin::TRect{S, std::max(0, S - off), S, std::max(0, S + off)}));
  ASSERT_NE(p->UWPTemplates[0], nullptr);
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  forms::TBitmap* img = p->SkinData()->FCacheBmp;
  // The corners are the shadow template's; the middle of the client area is the form's.
  forms::TBitmap* t = p->UWPShadowTemplate(p->FormActive);
  const skin::TRect c = p->UWPClientRect();
  EXPECT_EQ(skin::GetPixel32(img, c.left - S, c.top - S), skin::GetPixel32(t, 0, 0));
  EXPECT_EQ(Pixel(img, (c.left + c.right) / 2, (c.top + c.bottom) / 2), 0xF0F0F0u);
}

// A form that has no image yet gets its border window when its frame is repainted, where extended borders apply.
TEST_F(FrameTest, RepaintingAFrameWithoutImageMakesTheBorderWindow) {
  StartBorderedSkin();
  form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  skin::CheckExBorders(p, false);
  ASSERT_EQ(p->BorderForm, nullptr);
  p->SkinData()->FCacheBmp->Free();
  p->SkinData()->FCacheBmp = nullptr;
  p->RepaintFormFrame();
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_NE(p->BorderForm->AForm, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(p->BorderForm->AForm->Handle()));
}

// Focus coming to a form brings back its border window when that is hidden, and leaves a shown one alone.
TEST_F(FrameTest, FocusBringsBackOnlyAHiddenBorderWindow) {
  StartBorderedSkin();
  form = NewForm();
  TsSkinProvider* p = Attach(form);
  Pump();
  ASSERT_TRUE(p->BorderForm && p->BorderForm->AForm);
  const win::HWND bw = p->BorderForm->AForm->Handle();
  ASSERT_TRUE(win::IsWindowVisible(bw));
  p->FInAnimation = true;
  p->ProcessMessage(win::WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(p->FInAnimation) << "a shown border window is not touched";
  win::ShowWindow(bw, win::SW_HIDE);
  p->ProcessMessage(win::WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(p->FInAnimation);
  EXPECT_TRUE(win::IsWindowVisible(bw));
}

// ---- Taskbar thumbnails --------------------------------------------------------------------------------------------
std::vector<std::pair<int, int>> gThumbnails;
size_t gRefuseFrom = SIZE_MAX;  // the hand-overs from this one on are refused
win::HRESULT FakeSetIconicThumbnail(win::HWND, win::HBITMAP Bitmap, win::DWORD) {
  win::BITMAP bm{};
  win::GetObjectW(Bitmap, sizeof bm, &bm);
  gThumbnails.push_back({bm.bmWidth, bm.bmHeight});
  return gThumbnails.size() > gRefuseFrom ? static_cast<win::HRESULT>(0x80004005u) : 0;
}

// The thumbnail requests are answered from the form image only while the library switch is on.
TEST_F(FrameTest, ThumbnailRequestsAreAnsweredOnlyWithTheSwitchOn) {
  win::RegisterEntryPoint("dwmapi", "DwmSetIconicThumbnail", reinterpret_cast<win::FARPROC>(&FakeSetIconicThumbnail));
  TsSkinProvider* p = Skinned();
  constexpr win::UINT kThumbnail = 0x0323;
  const win::LPARAM size = win::MAKELPARAM(100, 200);  // 200 wide, 100 high
  EXPECT_EQ(p->ProcessMessage(kThumbnail, 0, size), 0);
  EXPECT_TRUE(gThumbnails.empty());
  skin::acIconicThumbnails = true;
  EXPECT_EQ(p->ProcessMessage(kThumbnail, 0, win::MAKELPARAM(0, 200)), 0);  // no size: no work
  EXPECT_TRUE(gThumbnails.empty());
  EXPECT_EQ(p->ProcessMessage(kThumbnail, 0, size), 1);
  skin::acIconicThumbnails = false;
  // The form image and then the image with the controls, both fitted into 200 x 100 (the form is 300 x 200).
  EXPECT_EQ(gThumbnails, (std::vector<std::pair<int, int>>{{150, 100}, {150, 100}}));
  EXPECT_EQ(p->FFormState & skin::fsThumbnail, 0u);
  // The picture with the controls refused: the plain one was given, and the request is answered. Both refused:
  // nothing was given.
  for (const auto& [refuseFrom, answer] : {std::pair<size_t, win::LRESULT>{1, 1}, {0, 0}}) {
    gThumbnails.clear();
    gRefuseFrom = refuseFrom;
    skin::acIconicThumbnails = true;
    EXPECT_EQ(p->ProcessMessage(kThumbnail, 0, size), answer) << "refused from hand-over " << refuseFrom;
    skin::acIconicThumbnails = false;
    EXPECT_EQ(p->FFormState & skin::fsThumbnail, 0u);
  }
  gRefuseFrom = SIZE_MAX;
}

}  // namespace
