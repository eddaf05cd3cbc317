// The extended border and shadow window of a skinned form: made with the provider under a skin with extended
// borders, placed around its owner and right after it in the z-order, showing the frame opaque and the shadow
// translucent, with a hole over the owner's client area; following moves, sizes, minimising, hiding and activation;
// answering hit codes; moving, sizing and restoring its owner; letting shadow clicks through; and gone with the
// provider or the skin.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acMinTimer.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using formtest::FormTest;

// A plain form that records the client mouse presses it gets.
class PressForm : public forms::TForm {
 public:
  PressForm() : forms::TForm(forms::Application) {}
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == win::WM_LBUTTONDOWN) ++Presses;
    forms::TForm::WndProc(Message);
  }
  int Presses = 0;
};

// A region made by the border window, and whether points lie in it.
struct TacBorderFormProbe {
  skin::TacBorderForm* b;
  win::HRGN rgn = nullptr;
  void Make(int W = 0, int H = 0) {
    if (rgn) win::DeleteObject(rgn);
    rgn = b->MakeRgn(W, H);
  }
  bool In(int X, int Y) const { return rgn && win::PtInRegion(rgn, X, Y); }
  ~TacBorderFormProbe() {
    if (rgn) win::DeleteObject(rgn);
  }
};

class BorderFormTest : public FormTest {
 protected:
  // The test skin with a 40-pixel extended title and 10-pixel extended borders; its shadow is the skin's drawn
  // window shadow (13 pixels at the sides, 11 above and 15 below).
  void StartExtended(const std::string& Extra = "", bool On = true) {
    StartSkin(true, "TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n" + Extra);
    if (On) manager->SetExtendedBorders(true);
  }

  skin::TsSkinProvider* Skinned(forms::TForm* f) {
    skin::TsSkinProvider* p = Attach(f);
    Pump();
    return p;
  }

  static win::HWND BorderWnd(skin::TsSkinProvider* p) {
    return p->BorderForm && p->BorderForm->AForm ? p->BorderForm->AForm->Handle() : nullptr;
  }
  static win::RECT WindowRect(win::HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return r;
  }
  static win::LPARAM At(int X, int Y) {
    return static_cast<win::LPARAM>(static_cast<std::uint16_t>(X) |
                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Y)) << 16));
  }
  // The hit code of a point given in the border window's own coordinates.
  static int HitAt(skin::TsSkinProvider* p, int X, int Y) {
    const win::RECT r = WindowRect(BorderWnd(p));
    forms::TMessage m{win::WM_NCHITTEST, 0, At(r.left + X, r.top + Y), 0};
    return p->BorderForm->Ex_WMNCHitTest(m);
  }
  static std::uint32_t Shown(win::HWND h, int X, int Y) {
    return display::Headless().Pixel(win::DisplaySurfaceOf(h), X, Y);
  }
  static void Mouse(display::EventKind Kind, int X, int Y) { formstest::InjectMouse(Kind, X, Y); }
  static bool InRegion(win::HWND h, int X, int Y) {
    win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
    const bool has = win::GetWindowRgn(h, r) != 0;
    const bool in = has && win::PtInRegion(r, X, Y);
    win::DeleteObject(r);
    return in;
  }

  static constexpr int kShadowLeft = 13, kShadowTop = 11, kShadowRight = 13, kShadowBottom = 15;
};

TEST_F(BorderFormTest, SurroundsTheFormRightAfterItWithAHoleOverItsClientArea) {
  display::Headless().SetCompositionEnabled(true);  // its picture is handed with its translucency, not blended here
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(p->BorderForm, nullptr);
  const win::HWND b = BorderWnd(p), h = f->Handle();
  ASSERT_TRUE(win::IsWindowVisible(b));
  EXPECT_EQ(p->ShadowSize(), (win::RECT{kShadowLeft, kShadowTop, kShadowRight, kShadowBottom}));
  // The frame is the skin's 10 pixels instead of the system's 8; the title 40 pixels instead of 23 + 8.
  const int F = skin::SysBorderWidth(h, p->BorderForm, false), C = skin::SysCaptionHeight(p);
  const int offX = 10 + kShadowLeft - F, offY = kShadowTop + 40 - F - C;
  EXPECT_EQ(p->BorderForm->OffsetX(), offX);
  EXPECT_EQ(p->BorderForm->OffsetY(), offY);
  const win::RECT br = WindowRect(b), fr = WindowRect(h);
  EXPECT_EQ(br.left, fr.left - offX);
  EXPECT_EQ(br.top, fr.top - offY);
  const int W = br.right - br.left, H = br.bottom - br.top;
  EXPECT_EQ(W, 300 + 2 * (10 - F) + kShadowLeft + kShadowRight);
  EXPECT_EQ(H, 200 + (40 - C - F) + (10 - F) + kShadowTop + kShadowBottom);
  EXPECT_EQ(W, p->SkinData()->FCacheBmp->Width());
  EXPECT_EQ(H, p->SkinData()->FCacheBmp->Height());
  // Owned by the form and right after it.
  EXPECT_EQ(reinterpret_cast<win::HWND>(win::GetWindowLongPtrW(b, win::GWLP_HWNDPARENT)), h);
  EXPECT_EQ(win::GetWindow(h, win::GW_HWNDNEXT), b);
  // The hole: the form's client area is the form's; the caption, frame and shadow are the border window's.
  const int clientLeft = kShadowLeft + 10, clientTop = kShadowTop + 40;
  EXPECT_FALSE(InRegion(b, clientLeft + 5, clientTop + 5));
  EXPECT_FALSE(InRegion(b, W - kShadowRight - 11, H - kShadowBottom - 11));
  EXPECT_TRUE(InRegion(b, clientLeft + 5, clientTop - 5));   // caption
  EXPECT_TRUE(InRegion(b, clientLeft - 5, clientTop + 50));  // left frame
  EXPECT_TRUE(InRegion(b, 2, 2));                            // shadow
  // The form keeps only what lies inside its system frame.
  EXPECT_FALSE(InRegion(h, F + 5, 5));
  EXPECT_TRUE(InRegion(h, F + 5, F + C + 5));
  // Shown: the active caption and the frame opaque, the shadow translucent, its outer rim clear.
  EXPECT_EQ(Shown(b, W / 2, kShadowTop + 3), 0xFF000000u | formtest::kTitleActive);
  EXPECT_EQ(Shown(b, kShadowLeft + 3, H / 2) >> 24, 0xFFu);
  const std::uint32_t below = Shown(b, W / 2, H - kShadowBottom + 3) >> 24;
  EXPECT_GT(below, 0u);
  EXPECT_LT(below, 0xFFu);
  EXPECT_EQ(Shown(b, 0, 0) >> 24, 0u);
}

TEST_F(BorderFormTest, TheSkinsOwnBorderImageIsDrawnAroundTheFormInTheFormsActivity) {
  // Its three 20 x 20 frames with 8-pixel margins: inactive, active, (unused); the shadow is 8 - 2 on each side.
  StartExtended("FORMOFFSET=2\r\nEXBORDER=^0000^0016^0060^0056^0008^0008^0008^0008^3^1^01\r\n");
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(p->BorderForm, nullptr);
  EXPECT_EQ(p->ShadowSize(), (win::RECT{6, 6, 6, 6}));
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int H = image->Height(), W = image->Width();
  const std::uint32_t active = testskin::MasterPixel(20 + 3, 16 + 8), inactive = testskin::MasterPixel(3, 16 + 8);
  ASSERT_NE(active, inactive);
  EXPECT_EQ(Pixel(image, 3, H / 2), active);
  EXPECT_EQ(Pixel(image, W - 4, H / 2), testskin::MasterPixel(20 + 16, 16 + 8));
  forms::TForm* other = NewForm(forms::TFormBorderStyle::bsSizeable, 100, 100);
  other->SetLeft(600);
  Pump();
  EXPECT_EQ(Pixel(p->SkinData()->FCacheBmp, 3, H / 2), inactive);
}

// The cut-round corners of the form's frame show the shadow under the window: each takes the shadow template's own
// pixels at its place.
TEST_F(BorderFormTest, TheFramesCutCornersShowTheShadowTemplateAtTheirPlace) {
  StartExtended(formtest::kColumnsExBorder);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(p->BorderForm, nullptr);
  ASSERT_EQ(p->ShadowSize(), (win::RECT{5, 3, 15, 3}));
  formtest::ExpectCornersShowTheColumnsTemplate(p->SkinData()->FCacheBmp, p->ShadowSize());
}

TEST_F(BorderFormTest, TheRegionFollowsANewSizeAMoveAboveTheWorkAreaAndMaximising) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(p->BorderForm, nullptr);
  TacBorderFormProbe probe{p->BorderForm};
  const int X0 = p->OffsetX(), Y0 = p->OffsetY(), cw = f->ClientWidth(), ch = f->ClientHeight();
  // While a new size is applied the hole takes it before the window does.
  p->FFormState |= skin::fsResizing;
  probe.Make(f->Width() + 20, f->Height() + 10);
  EXPECT_FALSE(probe.In(X0 + cw + 15, Y0 + 5));
  EXPECT_FALSE(probe.In(X0 + 5, Y0 + ch + 5));
  EXPECT_TRUE(probe.In(X0 + cw + 21, Y0 + 5));
  p->FFormState &= ~skin::fsResizing;
  // During a translucent drag the window shows the whole form; what lies above the work area is cut off.
  f->SetTop(-40);
  Pump();
  const int above = skin::GetFormWorkArea(f).top - WindowRect(BorderWnd(p)).top;
  ASSERT_GT(above, 0);
  p->FFormState |= skin::fsBlendMoving;
  probe.Make();
  EXPECT_TRUE(p->BorderForm->MovRgnChanged);
  EXPECT_FALSE(probe.In(X0 + 5, above - 1));
  EXPECT_TRUE(probe.In(X0 + 5, above + 1));
  EXPECT_TRUE(probe.In(X0 + 5, above + Y0 + 5));  // the client area too
  p->FFormState &= ~skin::fsBlendMoving;
  // Maximised, only the inside of the frame below the shadow counts, less the hole.
  f->SetWindowState(forms::TWindowState::wsMaximized);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  probe.b = p->BorderForm;
  probe.Make();
  EXPECT_FALSE(probe.In(kShadowLeft - 1, kShadowTop + 10));
  EXPECT_FALSE(probe.In(p->OffsetX() + 5, p->OffsetY() + 5));
  EXPECT_TRUE(probe.In(p->OffsetX() + 5, p->OffsetY() - 5));
}

TEST_F(BorderFormTest, FollowsMovesSizesHidingAndMinimising) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(p->BorderForm, nullptr);
  const int offX = p->BorderForm->OffsetX(), offY = p->BorderForm->OffsetY();
  const int dw = p->SkinData()->FCacheBmp->Width() - 300, dh = p->SkinData()->FCacheBmp->Height() - 200;
  f->SetBounds(100, 80, 320, 240);
  Pump();
  win::RECT br = WindowRect(BorderWnd(p));
  EXPECT_EQ(br, (win::RECT{100 - offX, 80 - offY, 100 - offX + 320 + dw, 80 - offY + 240 + dh}));
  EXPECT_FALSE(InRegion(BorderWnd(p), offX + 20, offY + 80));  // the hole went along

  f->SetWindowState(forms::TWindowState::wsMinimized);
  Pump();
  // It goes off the screen with the minimised form.
  EXPECT_TRUE(!BorderWnd(p) || !win::IsWindowVisible(BorderWnd(p)) || WindowRect(BorderWnd(p)).right <= 0);
  f->SetWindowState(forms::TWindowState::wsNormal);
  Pump();
  ASSERT_NE(BorderWnd(p), nullptr);
  EXPECT_TRUE(win::IsWindowVisible(BorderWnd(p)));
  EXPECT_EQ(WindowRect(BorderWnd(p)).left, 100 - offX);

  // A hidden form loses its border window; it comes back when the form shows again.
  f->Hide();
  Pump();
  EXPECT_EQ(BorderWnd(p), nullptr);
  f->Show();
  Pump();
  ASSERT_NE(BorderWnd(p), nullptr);
  EXPECT_TRUE(win::IsWindowVisible(BorderWnd(p)));
  EXPECT_EQ(WindowRect(BorderWnd(p)).top, 80 - offY);
}

// The border window of a minimised form renews its picture when it is moved, except while a minimise or restore
// flight of the form is under way.
TEST_F(BorderFormTest, AMinimisedFormsBorderWindowRenewsItsPictureOnlyWithoutAFlight) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  f->SetWindowState(forms::TWindowState::wsMinimized);
  Pump();
  ASSERT_TRUE(win::IsIconic(f->Handle()));
  ASSERT_NE(BorderWnd(p), nullptr);
  auto moved = [&] {
    p->SkinData()->SetBGChanged(false);
    win::WINDOWPOS wp{BorderWnd(p), nullptr, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER};
    win::SendMessageW(BorderWnd(p), win::WM_WINDOWPOSCHANGED, 0, reinterpret_cast<win::LPARAM>(&wp));
    return p->SkinData()->BGChanged;
  };
  EXPECT_TRUE(moved());
  p->FormTimer = new skin::TacMinTimer(p, true);
  EXPECT_FALSE(moved());
  delete p->FormTimer;
  p->FormTimer = nullptr;
}

TEST_F(BorderFormTest, ActivationRepaintsTheCaption) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::HWND b = BorderWnd(p);
  const int W = WindowRect(b).right - WindowRect(b).left;
  EXPECT_EQ(Shown(b, W / 2, kShadowTop + 3) & 0xFFFFFF, formtest::kTitleActive);
  forms::TForm* other = NewForm(forms::TFormBorderStyle::bsSizeable, 100, 100);
  other->SetLeft(600);
  Pump();
  EXPECT_EQ(Shown(b, W / 2, kShadowTop + 3) & 0xFFFFFF, formtest::kTitleInactive);
  // A click on the border window's caption activates the form, not the border window.
  const win::RECT br = WindowRect(b);
  Mouse(display::EventKind::ButtonDown, br.left + W / 2, br.top + kShadowTop + 20);
  Mouse(display::EventKind::ButtonUp, br.left + W / 2, br.top + kShadowTop + 20);
  Pump();
  EXPECT_EQ(win::GetActiveWindow(), f->Handle());
  EXPECT_EQ(Shown(b, W / 2, kShadowTop + 3) & 0xFFFFFF, formtest::kTitleActive);
}

TEST_F(BorderFormTest, HitCodesAtCharacteristicPoints) {
  StartExtended();
  forms::TForm* f = NewForm();
  f->SetBorderIcons({forms::TBorderIcon::biSystemMenu, forms::TBorderIcon::biMinimize, forms::TBorderIcon::biMaximize});
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT br = WindowRect(BorderWnd(p));
  const int W = br.right - br.left, H = br.bottom - br.top;
  const int sl = kShadowLeft, st = kShadowTop, sr = kShadowRight, sb = kShadowBottom;
  auto centre = [](const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const win::POINT close = centre(p->ButtonClose.cpRect), max = centre(p->ButtonMax.cpRect),
                   min = centre(p->ButtonMin.cpRect), icon = centre(p->FIconRect);
  struct {
    int x, y, code;
  } cases[] = {
      // The sizing bands lie in the shadow, max(10, 6) pixels out from the frame.
      {W / 2, st - 5, win::HTTOP},
      {W / 2, st - 10, win::HTTOP},
      {W / 2, H - sb + 5, win::HTBOTTOM},
      {sl - 5, H / 2, win::HTLEFT},
      {W - sr + 5, H / 2, win::HTRIGHT},
      {sl - 5, st - 5, win::HTTOPLEFT},
      {W - sr + 5, st - 5, win::HTTOPRIGHT},
      {sl - 5, H - sb + 5, win::HTBOTTOMLEFT},
      {W - sr + 5, H - sb + 5, win::HTBOTTOMRIGHT},
      {W / 2, st + 20, win::HTCAPTION},
      {icon.x, icon.y, win::HTSYSMENU},
      {close.x, close.y, win::HTCLOSE},
      {max.x, max.y, win::HTMAXBUTTON},
      {min.x, min.y, win::HTMINBUTTON},
      {sl + 3, H / 2, -1},  // the frame below the caption takes nothing
  };
  for (const auto& c : cases) EXPECT_EQ(HitAt(p, c.x, c.y), c.code) << c.x << "," << c.y;
  // The window itself answers the platform: the object code inside, see-through in the outer shadow.
  EXPECT_EQ(win::SendMessageW(BorderWnd(p), win::WM_NCHITTEST, 0, At(br.left + W / 2, br.top + st + 20)),
            win::HTOBJECT);
  EXPECT_EQ(win::SendMessageW(BorderWnd(p), win::WM_NCHITTEST, 0, At(br.left + 1, br.top + H / 2)), win::HTTRANSPARENT);
  // A disabled form makes the border window inert.
  f->SetEnabled(false);
  EXPECT_EQ(HitAt(p, close.x, close.y), -1);
  EXPECT_EQ(HitAt(p, W / 2, st - 5), -1);
  f->SetEnabled(true);
}

// A form without a grip mode: the square between the ends of both its skinned scroll bars is the grip.
TEST_F(BorderFormTest, TheSquareBetweenBothScrollBarsIsTheGrip) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT corner = ShowScrollBars(p);
  ASSERT_GT(corner.right, corner.left);
  auto hit = [&](int X, int Y) {
    forms::TMessage m{win::WM_NCHITTEST, 0, At(X, Y), 0};
    return p->BorderForm->Ex_WMNCHitTest(m);
  };
  EXPECT_EQ(hit(corner.right - 2, corner.bottom - 2), win::HTBOTTOMRIGHT);
  EXPECT_EQ(hit(corner.left - 20, corner.top - 20), -1);
  ShowScrollBars(p, false);
  EXPECT_EQ(hit(corner.right - 2, corner.bottom - 2), -1);
}

TEST_F(BorderFormTest, TheCursorShowsTheSizingDirectionOfTheBand) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::HWND b = BorderWnd(p);
  const win::RECT br = WindowRect(b);
  const int W = br.right - br.left, H = br.bottom - br.top;
  struct {
    int x, y;
    win::UINT_PTR shape;
  } cases[] = {{kShadowLeft - 5, H / 2, win::IDC_SIZEWE},
               {W / 2, kShadowTop - 5, win::IDC_SIZENS},
               {kShadowLeft - 5, kShadowTop - 5, win::IDC_SIZENWSE},
               {W - kShadowRight + 5, kShadowTop - 5, win::IDC_SIZENESW},
               {W / 2, kShadowTop + 20, win::IDC_ARROW}};
  for (const auto& c : cases) {
    win::SetCursor(nullptr);
    win::SetCursorPos(br.left + c.x, br.top + c.y);
    const win::LPARAM why = static_cast<win::LPARAM>(win::HTOBJECT | (win::WM_MOUSEMOVE << 16));
    win::SendMessageW(b, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(b), why);
    EXPECT_EQ(win::GetCursor(), win::LoadCursorW(nullptr, reinterpret_cast<win::LPCWSTR>(c.shape)))
        << c.x << "," << c.y;
  }
}

TEST_F(BorderFormTest, WithTheSkinsOwnBorderModeTheBandsAreMeasuredFromTheAlignOffsets) {
  StartExtended("BORDERMODE=1\r\nALIGNOFFSET=2\r\n");
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT br = WindowRect(BorderWnd(p));
  const int W = br.right - br.left, H = br.bottom - br.top;
  const int F = skin::SysBorderWidth(f->Handle(), p->BorderForm, false);
  const int L = kShadowLeft - 2, T = kShadowTop - 2, R = W + 2 - kShadowRight, B = H + 2 - kShadowBottom;
  struct {
    int x, y, code;
  } cases[] = {
      {W / 2, T, win::HTTOP},      {W / 2, T + 4, win::HTTOP},    {W / 2, T + 5, win::HTCAPTION},
      {W / 2, B, win::HTBOTTOM},   {W / 2, B - F, win::HTBOTTOM}, {L, H / 2, win::HTLEFT},
      {L + F, H / 2, win::HTLEFT}, {L + F + 1, H / 2, -1},        {R - F, H / 2, win::HTRIGHT},
      {L, T, win::HTTOPLEFT},      {R, B, win::HTBOTTOMRIGHT},
  };
  for (const auto& c : cases) EXPECT_EQ(HitAt(p, c.x, c.y), c.code) << c.x << "," << c.y;
  // Outside the zone the mouse falls through.
  EXPECT_EQ(win::SendMessageW(BorderWnd(p), win::WM_NCHITTEST, 0, At(br.left + W / 2, br.top + T - 1)),
            win::HTTRANSPARENT);
}

TEST_F(BorderFormTest, CaptionDragMovesTheFormAndBorderDragSizesIt) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  win::RECT br = WindowRect(BorderWnd(p));
  const int W = br.right - br.left, H = br.bottom - br.top;
  int x = br.left + W / 2, y = br.top + kShadowTop + 20;
  Mouse(display::EventKind::ButtonDown, x, y);
  Mouse(display::EventKind::MouseMove, x + 40, y + 30);
  Mouse(display::EventKind::ButtonUp, x + 40, y + 30);
  Pump();
  EXPECT_EQ(f->Left(), 80);
  EXPECT_EQ(f->Top(), 60);
  EXPECT_EQ(f->Width(), 300);
  EXPECT_EQ(WindowRect(BorderWnd(p)).left, br.left + 40);

  br = WindowRect(BorderWnd(p));
  x = br.right - kShadowRight + 5;
  y = br.top + H / 2;
  Mouse(display::EventKind::ButtonDown, x, y);
  Mouse(display::EventKind::MouseMove, x + 30, y);
  Mouse(display::EventKind::ButtonUp, x + 30, y);
  Pump();
  EXPECT_EQ(f->Left(), 80);
  EXPECT_EQ(f->Width(), 330);
  EXPECT_EQ(WindowRect(BorderWnd(p)).right, br.right + 30);
}

TEST_F(BorderFormTest, AClickOnTheCloseButtonClosesTheForm) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT br = WindowRect(BorderWnd(p));
  const win::RECT& close = p->ButtonClose.cpRect;
  const int x = br.left + (close.left + close.right) / 2, y = br.top + (close.top + close.bottom) / 2;
  ASSERT_EQ(win::WindowFromPoint(win::POINT{x, y}), BorderWnd(p));
  Mouse(display::EventKind::ButtonDown, x, y);
  Mouse(display::EventKind::ButtonUp, x, y);
  Pump();
  EXPECT_FALSE(f->Visible());
}

TEST_F(BorderFormTest, PressingTheCaptionOfAMaximisedFormRestoresItOnlyWhenDraggedBeyondFivePixels) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  f->SetWindowState(forms::TWindowState::wsMaximized);
  Pump();
  ASSERT_TRUE(win::IsZoomed(f->Handle()));
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT br = WindowRect(BorderWnd(p));
  const int x = br.left + (br.right - br.left) / 2, y = br.top + kShadowTop + 10;
  ASSERT_EQ(HitAt(p, x - br.left, y - br.top), win::HTCAPTION);
  const win::HWND b = BorderWnd(p);
  win::SendMessageW(b, win::WM_NCLBUTTONDOWN, win::HTCAPTION, At(x, y));
  EXPECT_TRUE(p->BorderForm->MaxMoving);
  win::SendMessageW(b, win::WM_NCMOUSEMOVE, win::HTOBJECT, At(x + 5, y + 5));
  EXPECT_TRUE(win::IsZoomed(f->Handle()));
  // Six pixels: restored, centred under the mouse, and moved by the platform's move loop until the release.
  Mouse(display::EventKind::ButtonUp, x + 6, y);
  win::SendMessageW(b, win::WM_NCMOUSEMOVE, win::HTOBJECT, At(x + 6, y));
  Pump();
  EXPECT_FALSE(win::IsZoomed(f->Handle()));
  EXPECT_FALSE(p->BorderForm->MaxMoving);
  EXPECT_EQ(f->Width(), 300);
  EXPECT_EQ(f->Left(), x + 6 - 150);
  EXPECT_EQ(f->Top(), y >= 0 && y <= 24 ? -8 : y - 8);
}

TEST_F(BorderFormTest, DoubleClickOnASideStretchesTheFormToTheWorkAreaAndBack) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::HWND b = BorderWnd(p);
  const win::RECT area = skin::GetFormWorkArea(f);
  const int e = skin::GetExtraBorderWidth(p->BorderForm, f->Handle());
  auto dblclick = [&](int X, int Y) {
    const win::RECT br = WindowRect(b);
    win::SendMessageW(b, win::WM_NCLBUTTONDBLCLK, win::HTOBJECT, At(br.left + X, br.top + Y));
    Pump();
  };
  win::RECT br = WindowRect(b);
  dblclick(kShadowLeft - 5, (br.bottom - br.top) / 2);
  EXPECT_EQ(f->Left(), area.left + e);
  EXPECT_EQ(f->Width(), area.right - area.left - 2 * e);
  EXPECT_EQ(f->Top(), 30);
  EXPECT_TRUE(p->FFormState & skin::fsStretchedH);
  br = WindowRect(b);
  dblclick(kShadowLeft - 5, (br.bottom - br.top) / 2);
  EXPECT_EQ(f->Left(), 40);
  EXPECT_EQ(f->Width(), 300);
  EXPECT_FALSE(p->FFormState & skin::fsStretchedH);
  br = WindowRect(b);
  dblclick((br.right - br.left) / 2, kShadowTop - 5);
  const int t = skin::GetExtraTitleHeight(p->BorderForm);
  EXPECT_EQ(f->Top(), area.top + t);
  EXPECT_EQ(f->Height(), area.bottom - area.top - t - e);
  br = WindowRect(b);
  dblclick((br.right - br.left) / 2, kShadowTop - 5);
  EXPECT_EQ(f->Top(), 30);
  EXPECT_EQ(f->Height(), 200);
}

TEST_F(BorderFormTest, AClickInTheOuterShadowReachesTheWindowBehind) {
  StartExtended();
  auto* behind = new PressForm();
  behind->AfterConstruction();
  behind->SetBounds(0, 0, 500, 400);
  behind->Show();
  Pump();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::RECT br = WindowRect(BorderWnd(p));
  const int midY = (br.top + br.bottom) / 2;
  // In the sizing band the border window takes the mouse itself; further out the window behind gets it.
  const win::POINT band{br.left + kShadowLeft - 5, midY}, shadow{br.left + 1, midY};
  EXPECT_EQ(win::WindowFromPoint(band), BorderWnd(p));
  ASSERT_EQ(win::WindowFromPoint(shadow), behind->Handle());
  Mouse(display::EventKind::ButtonDown, shadow.x, shadow.y);
  Mouse(display::EventKind::ButtonUp, shadow.x, shadow.y);
  Pump();
  EXPECT_EQ(behind->Presses, 1);
}

// A mouse move that the border window takes in its outer shadow cuts a one-pixel hole under the mouse so that the
// next one falls through; the mouse entering the form closes it.
TEST_F(BorderFormTest, TheHoleUnderTheMouseInTheShadowClosesWhenTheMouseEntersTheForm) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::HWND b = BorderWnd(p);
  const win::RECT br = WindowRect(b);
  const int midY = (br.bottom - br.top) / 2;
  ASSERT_TRUE(InRegion(b, 1, midY));
  win::SendMessageW(b, win::WM_MOUSEMOVE, 0, At(1, midY));
  ASSERT_FALSE(InRegion(b, 1, midY));
  ASSERT_TRUE(InRegion(b, 1, midY + 1));
  // While a new size is applied the region is left to the sizing.
  p->FFormState |= skin::fsResizing;
  f->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_FALSE(InRegion(b, 1, midY));
  p->FFormState &= ~skin::fsResizing;
  const win::RECT fr = WindowRect(f->Handle());
  Mouse(display::EventKind::MouseMove, (fr.left + fr.right) / 2, (fr.top + fr.bottom) / 2);
  RunFor(50);
  EXPECT_TRUE(InRegion(b, 1, midY));
  EXPECT_FALSE(p->BorderForm->ResetRgn);
}

TEST_F(BorderFormTest, GoesWithTheProviderAndWithTheSkin) {
  StartExtended();
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  win::HWND b = BorderWnd(p);
  ASSERT_TRUE(b && win::IsWindow(b));
  p->Free();
  Pump();
  EXPECT_FALSE(win::IsWindow(b));
  EXPECT_FALSE(InRegion(f->Handle(), 1, 1) || InRegion(f->Handle(), 150, 100));  // no region left on the form

  forms::TForm* g = NewForm();
  skin::TsSkinProvider* q = Skinned(g);
  b = BorderWnd(q);
  ASSERT_TRUE(b && win::IsWindow(b));
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(q->BorderForm, nullptr);
  EXPECT_FALSE(win::IsWindow(b));
}

TEST_F(BorderFormTest, ASkinWithoutExtendedBordersGetsTheWindowOnceTheyAreSwitchedOn) {
  StartExtended("", false);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Skinned(f);
  EXPECT_EQ(p->BorderForm, nullptr);
  manager->SetExtendedBorders(true);
  f->SetLeft(60);
  Pump();
  ASSERT_NE(p->BorderForm, nullptr);
  EXPECT_EQ(WindowRect(BorderWnd(p)).left, 60 - p->BorderForm->OffsetX());
}

// The caption text on the border window is written in the title's font colour for the state (white when active)
// and opaque: the window shows per-pixel alpha, so text without alpha would be a see-through hole. With the skin's
// own border image, too, over which the title is drawn last.
class BorderCaptionText : public BorderFormTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BorderCaptionText, TheCaptionTextIsOpaqueInTheTitlesFontColour) {
  StartExtended(GetParam());
  forms::TForm* f = NewForm();
  f->SetCaption(u"WWWWWWWW");
  skin::TsSkinProvider* p = Skinned(f);
  ASSERT_NE(BorderWnd(p), nullptr);
  const win::HWND b = BorderWnd(p);
  const int W = WindowRect(b).right - WindowRect(b).left;
  // The title band between the icon and the buttons: the caption's letters and the title behind them.
  int ink = 0, holes = 0;
  for (int y = kShadowTop + 10; y < kShadowTop + 40; ++y)
    for (int x = W / 5; x < W / 2; ++x) {
      const std::uint32_t c = Shown(b, x, y);
      ink += c == 0xFFFFFFFFu;
      holes += c >> 24 != 0xFF;
    }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(holes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Borders, BorderCaptionText,
    ::testing::Values("", "FORMOFFSET=2\r\nEXBORDER=^0000^0016^0060^0056^0008^0008^0008^0008^3^1^01\r\n"));

}  // namespace
