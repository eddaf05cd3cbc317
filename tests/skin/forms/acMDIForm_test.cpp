// A skinned MDI main form with two children: the client shows the form image through it and its edge from the
// same image, the children move only when a dragged thumb is released, the maximised child's menu-line buttons
// reach the child, arranging the children and changing the window menu reach the provider, and the window menu
// lists the children as the form's own items.
#include <gtest/gtest.h>

#include <memory>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"
#include "skin/forms/acMDIForm.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TsSkinProvider;

class MDIFormTest : public formtest::FormTest {
 protected:
  void Start(bool Active = true, const std::string& Sections = "", const std::string& Metrics = "TITLEHEIGHT=24\r\n") {
    StartSkin(Active, Metrics, Sections);
    forms::Application->CreateForm(main);
    ASSERT_EQ(forms::Application->MainForm(), main);
    main->SetFormStyle(forms::TFormStyle::fsMDIForm);
    main->SetBounds(20, 20, 600, 400);
    menu = new forms::TMainMenu(main);
    window = new forms::TMenuItem(menu);
    window->SetCaption(u"&Window");
    menu->Items()->Add(window);
    auto* tile = new forms::TMenuItem(menu);
    tile->SetCaption(u"Tile");
    window->Add(tile);
    main->SetMenu(menu);
    main->SetWindowMenu(window);
    main->Show();
    Pump();
    provider = Attach(main);
    Pump();
    a = Child(u"A", 10, 10);
    b = Child(u"B", 60, 40);
  }
  void TearDown() override {
    if (main) main->Free();
    FormTest::TearDown();
  }
  forms::TForm* Child(const std::u16string& Caption, int X, int Y) {
    auto* f = new forms::TForm(forms::Application);
    f->SetFormStyle(forms::TFormStyle::fsMDIChild);
    f->SetCaption(Caption);
    f->SetBounds(X, Y, 200, 150);
    f->OnClose = [](rtl::TObject*, forms::TCloseAction& Action) { Action = forms::TCloseAction::caFree; };
    f->Show();
    Pump();
    return f;
  }
  skin::TacMDIWnd* Handler() { return provider->MDIForm ? provider->MDIForm->ListSW : nullptr; }
  // The form image painted with a colour for every pixel (no stale image is rendered again over it).
  void PatternImage() {
    ASSERT_TRUE(provider->PaintAll());
    forms::TBitmap* img = provider->SkinData()->FCacheBmp;
    for (int y = 0; y < img->Height(); ++y)
      for (int x = 0; x < img->Width(); ++x) skin::SetPixel32(img, x, y, Pattern(x, y));
    provider->SkinData()->SetBGChanged(false);
  }
  static std::uint32_t Pattern(int X, int Y) {
    return 0xFF000000u | static_cast<std::uint32_t>(X * 7 + Y * 1013) % 0xFFFFFF;
  }
  void Mouse(display::EventKind Kind, int X, int Y) {
    formstest::InjectMouse(Kind, X, Y,
                           Kind == display::EventKind::MouseMove ? display::Button::None : display::Button::Left);
    Pump();
  }
  int LeftOf(forms::TForm* f) {
    win::RECT r{};
    win::GetWindowRect(f->Handle(), &r);
    win::MapWindowPoints(nullptr, main->ClientHandle(), reinterpret_cast<win::POINT*>(&r), 2);
    return r.left;
  }

  forms::TForm* main = nullptr;
  forms::TMainMenu* menu = nullptr;
  forms::TMenuItem* window = nullptr;
  TsSkinProvider* provider = nullptr;
  forms::TForm* a = nullptr;
  forms::TForm* b = nullptr;
};

TEST_F(MDIFormTest, TheClientShowsTheFormImageAndItsEdgeFromIt) {
  Start();
  skin::TacMDIWnd* h = Handler();
  ASSERT_TRUE(h);
  const win::HWND client = main->ClientHandle();
  EXPECT_EQ(skin::GetWndHandler(client), h);
  PatternImage();
  skin::TRect r{};
  h->ClientCacheRect(r);
  win::RECT cw{}, fw{};
  win::GetWindowRect(client, &cw);
  win::GetWindowRect(main->Handle(), &fw);
  EXPECT_EQ(r.left, cw.left - fw.left);
  EXPECT_EQ(r.top, cw.top - fw.top);

  // Erasing: the image under the client area, inside the 2-pixel client edge.
  forms::TBitmap* bmp = skin::NewBitmap32(100, 80);
  win::SendMessageW(client, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{37, 11}, std::pair{99, 79}})
    EXPECT_EQ(skin::GetPixel32(bmp, x, y) & 0xFFFFFF, Pattern(r.left + 2 + x, r.top + 2 + y) & 0xFFFFFF) << x;
  // Printing copies from the window's corner.
  win::SendMessageW(client, win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), win::PRF_CLIENT);
  EXPECT_EQ(skin::GetPixel32(bmp, 5, 5) & 0xFFFFFF, Pattern(r.left + 5, r.top + 5) & 0xFFFFFF);
  bmp->Free();

  // The edge strips on the window.
  win::SendMessageW(client, win::WM_NCPAINT, 1, 0);
  const win::HDC dc = win::GetWindowDC(client);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 30}, std::pair{40, 1}}) {
    const win::COLORREF c = win::GetPixel(dc, x, y);
    const std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    EXPECT_EQ(rgb, Pattern(r.left + x, r.top + y) & 0xFFFFFF) << x << "," << y;
  }
  win::ReleaseDC(client, dc);
}

TEST_F(MDIFormTest, ChildrenOutsideScrollOnlyWhenTheThumbIsReleased) {
  Start();
  forms::TForm* far = Child(u"Far", 700, 20);
  Pump();
  skin::TacMDIWnd* h = Handler();
  ASSERT_TRUE(h && h->sBarHorz);
  const win::HWND client = main->ClientHandle();
  EXPECT_TRUE(h->sBarHorz->fScrollVisible);
  EXPECT_FALSE(h->sBarVert->fScrollVisible);
  const int start = LeftOf(a);
  auto thumbCentre = [&] {
    skin::TRect bar{};
    h->GetBarRect(0, client, bar);
    h->sBarHorz->ReadScrollInfo();
    int length = 0, from = 0;
    skin::GetThumbRect(h->sBarHorz, bar, length, from);
    return win::POINT{from + length / 2, (bar.top + bar.bottom) / 2};
  };

  // Pressed and let go where it was: nothing moves.
  win::POINT p = thumbCentre();
  Mouse(display::EventKind::ButtonDown, p.x, p.y);
  Mouse(display::EventKind::ButtonUp, p.x, p.y);
  EXPECT_EQ(LeftOf(a), start);

  // Dragged: the children stay while the thumb moves and follow it when it is let go.
  Mouse(display::EventKind::ButtonDown, p.x, p.y);
  Mouse(display::EventKind::MouseMove, p.x + 60, p.y);
  EXPECT_EQ(LeftOf(a), start);
  const int dragged = skin::ScrollTracking().LastThumbPos;
  ASSERT_GT(dragged, 0);
  Mouse(display::EventKind::ButtonUp, p.x + 60, p.y);
  EXPECT_EQ(LeftOf(a), start - dragged);
  EXPECT_EQ(LeftOf(far), 700 - dragged);
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(client, win::SB_HORZ, &si);
  EXPECT_EQ(si.nPos, 0);                // the bar shows the new view
  EXPECT_EQ(si.nMin, start - dragged);  // the leftmost child is the view's left end
}

TEST_F(MDIFormTest, TheMenuLineButtonsReachTheActiveChild) {
  Start();
  skin::TsMDIForm* mdi = provider->MDIForm;
  ASSERT_TRUE(mdi);
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  ASSERT_TRUE(win::IsZoomed(b->Handle()));
  mdi->RestoreClick(nullptr);
  EXPECT_FALSE(win::IsZoomed(b->Handle()));
  mdi->MinClick(nullptr);
  EXPECT_TRUE(win::IsIconic(b->Handle()));
  main->Perform(win::WM_COMMAND, static_cast<win::WPARAM>(win::GetDlgCtrlID(a->Handle())), 0);
  ASSERT_EQ(main->ActiveMDIChild(), a);
  mdi->CloseClick(nullptr);
  Pump();
  EXPECT_EQ(main->MDIChildCount(), 1);
  // b was freed by its close; without any child the buttons do nothing.
  b->Release();
  Pump();
  a = b = nullptr;
  ASSERT_EQ(main->ActiveMDIChild(), nullptr);
  mdi->CloseClick(nullptr);
  mdi->MinClick(nullptr);
  mdi->RestoreClick(nullptr);
}

TEST_F(MDIFormTest, TheMenuLineButtonsOfAMaximisedSkinnedChildWorkWithTheMouse) {
  Start();
  Attach(a);
  Attach(b);
  Pump();
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  ASSERT_TRUE(provider->MDIButtonsShown());
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());  // lays the buttons out
  auto click = [&](const skin::TsCaptionButton& Button) {
    const skin::TPoint o = provider->ImageOrigin();
    const int x = o.x + (Button.cpRect.left + Button.cpRect.right) / 2;
    const int y = o.y + (Button.cpRect.top + Button.cpRect.bottom) / 2;
    Mouse(display::EventKind::MouseMove, x, y);
    Mouse(display::EventKind::ButtonDown, x, y);
    Mouse(display::EventKind::ButtonUp, x, y);
  };
  click(provider->MDIMax);  // restore
  EXPECT_FALSE(win::IsZoomed(b->Handle()));
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  Pump();
  provider->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(provider->PaintAll());
  click(provider->MDIClose);
  Pump();
  EXPECT_EQ(main->MDIChildCount(), 1);
  b = nullptr;
}

// The maximised child's buttons on the menu line: restore in place of maximise, faded with an inactive frame (close
// too) and where the child's own menu does not allow the step.
TEST_F(MDIFormTest, TheMaximisedChildsButtonsShowRestoreAndFadeWithTheFrameAndTheChildsMenu) {
  // The small restore glyph is the close button's frames; the small maximise falls back to the big square one.
  Start(true, "", "TITLEHEIGHT=24\r\nSICONNORM=@0064@0016@0094@0026@3@0\r\n");
  Attach(a);
  Attach(b);
  Pump();
  const struct {
    const char* what;
    bool active, childMaximizes;
    bool restoreFaded, closeFaded;
  } cases[] = {
      {"active frame", true, true, false, false},
      {"inactive frame", false, true, true, true},
      {"the child cannot be restored", true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b->SetBorderIcons(c.childMaximizes
                          ? forms::TBorderIcons{forms::TBorderIcon::biSystemMenu, forms::TBorderIcon::biMinimize,
                                                forms::TBorderIcon::biMaximize}
                          : forms::TBorderIcons{forms::TBorderIcon::biSystemMenu, forms::TBorderIcon::biMinimize});
    win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
    Pump();
    ASSERT_TRUE(provider->MDIButtonsShown());
    provider->FormActive = c.active;
    provider->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(provider->PaintAll());
    forms::TBitmap* img = provider->SkinData()->FCacheBmp;
    auto glyphAt = [&](const skin::TsCaptionButton& Button) {
      return Pixel(img, Button.cpRect.left + 5, Button.cpRect.top + 5);
    };
    EXPECT_EQ(glyphAt(provider->MDIMax) == formtest::CloseGlyphColor(0), !c.restoreFaded);
    EXPECT_EQ(glyphAt(provider->MDIClose) == formtest::CloseGlyphColor(0), !c.closeFaded);
  }
}

TEST_F(MDIFormTest, ArrangingAndNewWindowMenusReachTheProvider) {
  Start();
  ASSERT_EQ(skin::MainMDIProvider, provider);
  // A stale count and a mark in the image: arranging has the menu line counted and the image made again.
  provider->FLinesCount = 3;
  provider->SkinData()->SetBGChanged(false);
  forms::TBitmap* img = provider->SkinData()->FCacheBmp;
  skin::SetPixel32(img, img->Width() / 2, provider->OffsetY() - 2, 0xFF123456);
  win::SetWindowLongW(b->Handle(), win::GWL_STYLE, win::GetWindowLongW(b->Handle(), win::GWL_STYLE) | win::WS_SYSMENU);
  main->Tile();
  EXPECT_EQ(provider->FLinesCount, 1);
  EXPECT_NE(skin::GetPixel32(img, img->Width() / 2, provider->OffsetY() - 2), 0xFF123456u);
  EXPECT_FALSE(win::GetWindowLongW(b->Handle(), win::GWL_STYLE) & win::WS_SYSMENU);  // the active child's

  provider->FLinesCount = 3;
  provider->MenuChanged = false;
  provider->SkinData()->SetBGChanged(false);
  main->SetWindowMenu(nullptr);
  main->SetWindowMenu(window);
  EXPECT_TRUE(provider->MenuChanged);
  EXPECT_EQ(provider->FLinesCount, -1);
  EXPECT_TRUE(provider->SkinData()->BGChanged);
}

TEST_F(MDIFormTest, TheWindowMenuListsEachVisibleChildOnce) {
  Start();
  b->SetCaption(u"B2");
  for (int i = 0; i < 2; ++i) {
    const win::HMENU popup = window->Handle();
    win::AppendMenuW(popup, win::MF_STRING, 0xFF00, u"&1 A");  // an entry as the platform lists a child
    EXPECT_EQ(provider->ProcessMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(popup), 0), 0);
    std::vector<std::u16string> items;
    for (int k = 0; k < window->Count(); ++k)
      items.push_back(window->Items(k)->Caption() + (window->Items(k)->Checked() ? u"*" : u""));
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Tile", u"-", u"B2*", u"A"}));
    for (int k = 0; k < win::GetMenuItemCount(popup); ++k) EXPECT_NE(win::GetMenuItemID(popup, k), 0xFF00u);
  }
  // An item brings its child to the front.
  window->Items(3)->Click();
  EXPECT_EQ(main->ActiveMDIChild(), a);
  // Hidden children are left out.
  b->Hide();
  provider->ProcessMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(window->Handle()), 0);
  EXPECT_EQ(window->Count(), 3);
}

TEST_F(MDIFormTest, ActivatingASkinnedChildRecountsTheMainMenuLine) {
  Start();
  TsSkinProvider* pa = Attach(a);
  Attach(b);
  Pump();
  provider->FLinesCount = 3;
  provider->SkinData()->SetBGChanged(false);
  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  EXPECT_EQ(skin::MaxChildProvider, pa);  // the activated child's provider speaks last
  EXPECT_EQ(provider->FLinesCount, 1);    // the main form was painted again with its lines counted
}

// While a window animation shows its picture, a skinned child leaves its frame to the platform; otherwise it paints it
// from its own image.
TEST_F(MDIFormTest, AChildLeavesItsFrameToThePlatformWhileAWindowAnimationRuns) {
  Start();
  TsSkinProvider* pa = Attach(a);
  Pump();
  int reached = 0;
  const forms::TWndMethod own = pa->OldWndProc;
  pa->OldWndProc = [&](forms::TMessage& m) {
    reached += m.Msg == win::WM_NCPAINT;
    own(m);
  };
  skin::WindowAnimationActive = true;
  win::SendMessageW(a->Handle(), win::WM_NCPAINT, 1, 0);
  skin::WindowAnimationActive = false;
  EXPECT_EQ(reached, 1);
  win::SendMessageW(a->Handle(), win::WM_NCPAINT, 1, 0);
  EXPECT_EQ(reached, 1);
  pa->OldWndProc = own;
}

// A child behind the maximised active child is not seen: neither its frame nor its client is painted, so its image
// is not even built; while nothing covers it, it paints both.
TEST_F(MDIFormTest, AChildBehindTheMaximisedOneIsNotPainted) {
  Start();
  Attach(a);
  TsSkinProvider* pb = Attach(b);
  Pump();
  auto paints = [&](win::UINT Msg) {
    pb->SkinData()->SetBGChanged(true);
    win::SendMessageW(b->Handle(), Msg, Msg == win::WM_NCPAINT ? 1 : 0, 0);
    return !pb->SkinData()->BGChanged;
  };
  ASSERT_TRUE(paints(win::WM_NCPAINT));
  ASSERT_TRUE(paints(win::WM_PAINT));
  skin::MDIRestoreGuard = true;  // while a child is made over a maximised one, no child's frame is painted
  EXPECT_FALSE(paints(win::WM_NCPAINT));
  skin::MDIRestoreGuard = false;
  win::SendMessageW(main->ClientHandle(), win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(a->Handle()), 0);
  a->SetWindowState(forms::TWindowState::wsMaximized);
  Pump();
  ASSERT_EQ(main->ActiveMDIChild(), a);
  ASSERT_EQ(a->WindowState(), forms::TWindowState::wsMaximized);
  EXPECT_FALSE(paints(win::WM_NCPAINT));
  EXPECT_FALSE(paints(win::WM_PAINT));
}

// A new caption of the maximised child marks its frame's image to be made again; a child that is not maximised
// leaves the frame's image as it is.
TEST_F(MDIFormTest, AMaximisedChildsNewCaptionMarksTheFramesImage) {
  Start();
  auto* c = new forms::TForm(forms::Application);
  c->AfterConstruction();  // a child made whole: its caption changes are its own
  c->SetFormStyle(forms::TFormStyle::fsMDIChild);
  c->SetBounds(20, 20, 200, 150);
  c->Show();
  Pump();
  Attach(c);
  Pump();
  for (const bool maximised : {false, true}) {
    c->SetWindowState(maximised ? forms::TWindowState::wsMaximized : forms::TWindowState::wsNormal);
    Pump();
    provider->SkinData()->SetBGChanged(false);
    c->SetCaption(maximised ? u"C maximised" : u"C normal");
    EXPECT_EQ(provider->SkinData()->BGChanged, maximised);
  }
  c->Free();
}

TEST_F(MDIFormTest, TheSystemMenuOpensWithSizeGrayed) {
  Start();
  const win::HMENU sys = win::GetSystemMenu(main->Handle(), win::FALSE);
  ASSERT_FALSE(win::GetMenuState(sys, win::SC_SIZE, win::MF_BYCOMMAND) & win::MF_GRAYED);
  provider->ProcessMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(sys), win::MAKELPARAM(0, 1));
  EXPECT_TRUE(win::GetMenuState(sys, win::SC_SIZE, win::MF_BYCOMMAND) & win::MF_GRAYED);
}

TEST_F(MDIFormTest, AMenuLoopCoversTheMaximisedChildsButtons) {
  Start();
  auto cover = [] {
    auto* c = dynamic_cast<forms::TForm*>(forms::Application->FindComponent(u"acMDIIcons"));
    return c && c->HandleAllocated() && win::IsWindowVisible(c->Handle()) ? c : nullptr;
  };
  provider->ProcessMessage(win::WM_ENTERMENULOOP);
  EXPECT_FALSE(provider->InMenu);  // no maximised child: no cover
  EXPECT_EQ(cover(), nullptr);
  win::SendMessageW(main->ClientHandle(), win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(b->Handle()), 0);
  provider->ProcessMessage(win::WM_ENTERMENULOOP);
  EXPECT_TRUE(provider->InMenu);
  forms::TForm* c = cover();
  ASSERT_TRUE(c);
  win::RECT r{};
  win::GetWindowRect(c->Handle(), &r);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(r.bottom - r.top, win::GetSystemMetrics(win::SM_CYMENU) + 3);
  EXPECT_EQ(c->Tag(), 256);
  provider->ProcessMessage(win::WM_EXITMENULOOP);
  EXPECT_FALSE(provider->InMenu);
  EXPECT_EQ(cover(), nullptr);
}

TEST_F(MDIFormTest, SwitchingTheSkinOffRemovesTheClientHandler) {
  Start();
  ASSERT_TRUE(Handler());
  const win::HWND client = main->ClientHandle();
  manager->SetActive(false);
  // The companion goes with the skin and takes the client's handler along.
  EXPECT_EQ(provider->MDIForm, nullptr);
  EXPECT_EQ(Handler(), nullptr);
  EXPECT_EQ(skin::GetWndHandler(client), nullptr);
  // The client's own bars and painting are back: a child outside gets the standard bar.
  Child(u"Far", 700, 20);
  Pump();
  EXPECT_TRUE(win::GetWindowLongW(client, win::GWL_STYLE) & win::WS_HSCROLL);
}

// The hover glow of a control on a child is a window of the screen: it goes just above the frame, under a form that
// lies over the frame, as it would for a control on the frame itself.
TEST_F(MDIFormTest, TheHoverGlowOfAControlOnAChildLiesJustAboveTheFrame) {
  Start(true,
        "[GLOWBOX]\r\nSTATES=2\r\nGLOW=1\r\nGLOWMARGIN=0\r\n"
        "GLOW0=^0000^0016^0020^0036^0004^0004^0004^0004^1^0^00\r\n");
  auto* other = new forms::TForm(forms::Application);
  other->SetBounds(700, 500, 100, 80);
  other->Show();
  Pump();
  ASSERT_EQ(win::GetWindow(main->Handle(), win::GW_HWNDPREV), other->Handle());
  auto* panel = new skin::TsPanel(a);
  panel->SetParent(a);
  panel->SetBounds(2, 2, 40, 20);
  panel->SkinData()->SetSkinSection(u"GLOWBOX");
  Pump();
  const forms::TPoint p = panel->ClientToScreen(forms::TPoint{3, 3});
  win::SetCursorPos(p.x, p.y);
  skin::UpdateHoverGlow(panel->SkinData(), false, nullptr, 255, false);
  const int id = panel->SkinData()->GlowID;
  ASSERT_GE(id, 0);
  EXPECT_EQ(win::GetWindow(main->Handle(), win::GW_HWNDPREV),
            skin::GlowEffects[static_cast<size_t>(id)]->Wnd->Handle());
  skin::HideGlow(panel->SkinData()->GlowID, false);
  other->Free();
}

// The frame's picture in a bitmap (for an animation, say) shows its children at their places, the upper one over the
// lower.
class MDIFramePicture : public MDIFormTest, public testing::WithParamInterface<bool> {};

TEST_P(MDIFramePicture, ShowsTheChildrenAtTheirPlaces) {
  Start(GetParam());
  a->SetColor(0x2040E0);
  b->SetColor(0x30C050);
  Pump();
  std::unique_ptr<forms::TBitmap> bmp(skin::NewBitmap32(main->Width(), main->Height()));
  skin::PaintControlToBitmap(bmp.get(), main, 0, 0);
  // A point of the screen as a pixel of the picture, and the colour shown there.
  const auto shown = [&](forms::TForm* f, int X, int Y) {
    const forms::TPoint p = f->ClientToScreen(forms::TPoint{X, Y});
    win::RECT r{};
    win::GetWindowRect(main->Handle(), &r);
    return skin::GetPixel32(bmp.get(), p.x - r.left, p.y - r.top) & 0xFFFFFF;
  };
  const std::uint32_t red = 0xE04020, green = 0x50C030;  // as 0xRRGGBB
  ASSERT_EQ(win::GetWindow(b->Handle(), win::GW_HWNDNEXT), a->Handle()) << "b lies over a";
  EXPECT_EQ(shown(a, 5, 5), red);
  EXPECT_EQ(shown(b, 5, 5), green);
  EXPECT_EQ(shown(b, 100, 60), green);
  EXPECT_EQ(shown(a, 190, 100), green) << "where b covers a";
}
INSTANTIATE_TEST_SUITE_P(SkinnedOrNot, MDIFramePicture, testing::Bool());

}  // namespace
