// Messages of a skinned form besides the caption's mouse input: activation repaints the caption from the image,
// redraw locking, the maximised placement, sizing, showing and hiding.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "platform/forms/containers.h"
#include "skin/controls/acPopupController.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TsSkinProvider;

class MessagesTest : public formtest::FormTest {
 protected:
  TsSkinProvider* Skinned() {
    StartSkin(true);
    form = NewForm();
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    return p;
  }
  // 0xRRGGBB of the window (frame included) at a point of the window.
  std::uint32_t WindowPixel(int X, int Y) {
    const win::HDC dc = win::GetWindowDC(form->Handle());
    const win::COLORREF c = win::GetPixel(dc, X, Y);
    win::ReleaseDC(form->Handle(), dc);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  int CaptionY() { return skin::SysBorderWidth(form->Handle(), nullptr) + 2; }
  forms::TForm* form = nullptr;
};

TEST_F(MessagesTest, ActivationRepaintsTheCaptionFromTheImage) {
  TsSkinProvider* p = Skinned();
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 0, 0);
  EXPECT_FALSE(p->FormActive);
  EXPECT_EQ(WindowPixel(form->Width() / 2, CaptionY()), formtest::kTitleInactive);
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 1, 0);
  EXPECT_TRUE(p->FormActive);
  EXPECT_EQ(WindowPixel(form->Width() / 2, CaptionY()), formtest::kTitleActive);
  EXPECT_EQ(p->FFormState & skin::fsInNCActivate, 0u);
}

// A form being shown maximised holds its painting on activation until it has its place; deactivated meanwhile,
// it forgets that show.
TEST_F(MessagesTest, ActivationOfAFormBeingShownMaximisedHoldsItsPainting) {
  TsSkinProvider* p = Skinned();
  p->ShowAction = skin::TShowAction::saMaximize;
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 1, 0);
  EXPECT_TRUE(p->SkinData()->FUpdating);
  EXPECT_EQ(p->ShowAction, skin::TShowAction::saMaximize);
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 0, 0);
  EXPECT_EQ(p->ShowAction, skin::TShowAction::saIgnore);
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 1, 0);
  EXPECT_FALSE(p->SkinData()->FUpdating);
  EXPECT_EQ(WindowPixel(form->Width() / 2, CaptionY()), formtest::kTitleActive);
}

// A skinned form that lost its control adapter gets a new one with its next activation.
TEST_F(MessagesTest, ActivationGivesTheFormAControlAdapter) {
  TsSkinProvider* p = Skinned();
  delete p->Adapter;
  p->Adapter = nullptr;
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 1, 0);
  EXPECT_NE(p->Adapter, nullptr);
}

TEST_F(MessagesTest, ActivationDuringTheRestoreAnimationIsDropped) {
  TsSkinProvider* p = Skinned();
  p->FFormState |= skin::fsRestoring;
  const bool before = p->FormActive;
  std::vector<win::UINT> passed;
  forms::TWndMethod previous = p->OldWndProc;
  p->OldWndProc = [&passed, previous](forms::TMessage& m) {
    passed.push_back(m.Msg);
    previous(m);
  };
  p->ProcessMessage(win::WM_NCACTIVATE, before ? 0 : 1, 0);
  EXPECT_EQ(p->FormActive, before);
  for (win::UINT m : passed) EXPECT_NE(m, static_cast<win::UINT>(win::WM_NCACTIVATE));
  p->OldWndProc = previous;
}

TEST_F(MessagesTest, RedrawLockCountNeverGoesBelowZero) {
  TsSkinProvider* p = Skinned();
  const struct {
    win::WPARAM redraw;
    int count;
  } steps[] = {{1, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 0}};
  for (const auto& s : steps) {
    p->ProcessMessage(win::WM_SETREDRAW, s.redraw, 0);
    EXPECT_EQ(p->LockCount, s.count) << "after WM_SETREDRAW " << s.redraw;
  }
}

// A menu's idle notice (WParam not 0) stops at the skinned form with 0; a dialog's goes on to the form.
TEST_F(MessagesTest, IdleNoticesOfMenusStopAtTheFormAndThoseOfDialogsGoOn) {
  TsSkinProvider* p = Skinned();
  int passed = 0;
  forms::TWndMethod previous = p->OldWndProc;
  p->OldWndProc = [&passed, previous](forms::TMessage& m) {
    if (m.Msg == win::WM_ENTERIDLE) ++passed;
    previous(m);
  };
  const struct {
    win::WPARAM source;
    int passed;
  } cases[] = {{win::MSGF_MENU, 0}, {win::MSGF_DIALOGBOX, 1}};
  for (const auto& c : cases) {
    passed = 0;
    forms::TMessage m{win::WM_ENTERIDLE, c.source, 0, 77};
    form->WindowProc(m);
    EXPECT_EQ(passed, c.passed) << "source " << c.source;
    if (c.passed == 0) {
      EXPECT_EQ(m.Result, 0) << "source " << c.source;
    }
  }
  p->OldWndProc = previous;
}

TEST_F(MessagesTest, MaximisedFormCoversTheWorkAreaWithItsFrameOutside) {
  TsSkinProvider* p = Skinned();
  const skin::TRect work = skin::GetFormWorkArea(form);
  const int F = skin::SysBorderWidth(form->Handle(), nullptr, false);
  win::MINMAXINFO mmi{};
  p->ProcessMessage(win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMaxPosition.x, -F);
  EXPECT_EQ(mmi.ptMaxPosition.y, -F);
  EXPECT_EQ(mmi.ptMaxSize.x, work.right - work.left + 2 * F);
  EXPECT_EQ(mmi.ptMaxSize.y, work.bottom - work.top + 2 * F);
  ASSERT_EQ(work.left, 0);  // the headless screen's work area starts at its origin
  form->SetWindowState(forms::TWindowState::wsMaximized);
  Pump();
  win::RECT r{};
  win::GetWindowRect(form->Handle(), &r);
  EXPECT_EQ(r.left, work.left - F);
  EXPECT_EQ(r.top, work.top - F);
  EXPECT_EQ(r.right, work.right + F);
  EXPECT_EQ(r.bottom, work.bottom + F);
}

TEST_F(MessagesTest, NoMaximisedPlacementWithoutASkin) {
  StartSkin(false);
  form = NewForm();
  win::MINMAXINFO plain{};
  plain.ptMaxPosition = {7, 9};
  plain.ptMaxSize = {11, 13};
  win::MINMAXINFO with = plain;
  win::SendMessageW(form->Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&plain));
  Attach(form);
  win::SendMessageW(form->Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&with));
  EXPECT_EQ(with.ptMaxPosition.x, plain.ptMaxPosition.x);
  EXPECT_EQ(with.ptMaxPosition.y, plain.ptMaxPosition.y);
  EXPECT_EQ(with.ptMaxSize.x, plain.ptMaxSize.x);
  EXPECT_EQ(with.ptMaxSize.y, plain.ptMaxSize.y);
}

TEST_F(MessagesTest, SizeWhileUpdatingOnlyMarksRegionAndImage) {
  TsSkinProvider* p = Skinned();
  p->RgnChanged = false;
  p->SkinData()->SetBGChanged(false);
  p->SkinData()->SetUpdating(true);
  p->ProcessMessage(win::WM_SIZE, 0, 0);
  EXPECT_TRUE(p->RgnChanged);
  EXPECT_TRUE(p->SkinData()->BGChanged);
}

// A size message that leaves the image as it is renews the window region only of a form placed in a parent (or an
// MDI form): a top-level form keeps its region, also one that stays on top.
TEST_F(MessagesTest, SizeWithTheImageUnchangedRenewsTheRegionOnlyOfAPlacedForm) {
  const struct {
    const char* name;
    forms::TFormStyle style;
    bool placed;
    bool renewed;
  } cases[] = {{"normal", forms::TFormStyle::fsNormal, false, false},
               {"stays on top", forms::TFormStyle::fsStayOnTop, false, false},
               {"in a parent", forms::TFormStyle::fsNormal, true, true}};
  StartSkin(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::TForm* f = NewForm();
    TsSkinProvider* p = Attach(f);
    f->SetFormStyle(c.style);
    if (c.placed) {
      forms::TForm* host = NewForm(forms::TFormBorderStyle::bsSizeable, 500, 400);
      f->SetParent(host);
      f->SetBounds(10, 10, f->Width(), f->Height());
    }
    Pump();
    const win::HWND h = f->Handle();
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
    ASSERT_FALSE(p->SkinData()->BGChanged);
    ASSERT_EQ(p->SkinData()->FCacheBmp->Width(), f->Width());
    win::SetWindowRgn(h, nullptr, win::FALSE);
    p->ProcessMessage(win::WM_SIZE, 0, 0);
    win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win::GetWindowRgn(h, r) != 0, c.renewed);
    win::DeleteObject(r);
  }
}

TEST_F(MessagesTest, ResizedFormRebuildsItsImageAtTheNewSize) {
  TsSkinProvider* p = Skinned();
  form->SetBounds(form->Left(), form->Top(), 360, 240);
  Pump();
  win::UpdateWindow(form->Handle());
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 360);
  EXPECT_EQ(image->Height(), 240);
  EXPECT_EQ(p->LastClientRect.right, form->ClientWidth());
  EXPECT_EQ(p->LastClientRect.bottom, form->ClientHeight());
  EXPECT_EQ(WindowPixel(180, CaptionY()), formtest::kTitleActive);
}

TEST_F(MessagesTest, HiddenFormDropsItsImageAndPaintsAgainWhenShown) {
  TsSkinProvider* p = Skinned();
  form->Hide();
  Pump();
  ASSERT_NE(p->SkinData()->FCacheBmp, nullptr);
  EXPECT_EQ(p->SkinData()->FCacheBmp->Width(), 0);
  form->Show();
  Pump();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(p->SkinData()->FCacheBmp->Width(), form->Width());
  EXPECT_EQ(WindowPixel(form->Width() / 2, CaptionY()), formtest::kTitleActive);
}

TEST_F(MessagesTest, NewCaptionTextReachesTheWindow) {
  TsSkinProvider* p = Skinned();
  form->SetCaption(u"");
  Pump();
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  auto whitePixels = [&] {
    int n = 0;
    for (int x = p->FIconRect.right; x < p->ButtonMin.cpRect.left; ++x)
      for (int y = F; y < F + C; ++y) n += WindowPixel(x, y) == 0xFFFFFFu;
    return n;
  };
  const int empty = whitePixels();
  form->SetCaption(u"A much longer caption");
  Pump();
  EXPECT_GT(whitePixels(), empty + 10);
}

TEST_F(MessagesTest, DeactivationKeepsTheActiveCaptionWhileADropDownIsOpen) {
  TsSkinProvider* p = Skinned();
  auto* controller = new skin::TsPopupController(nullptr);
  skin::PopupController = controller;
  auto* popup = NewForm(forms::TFormBorderStyle::bsNone, 80, 60);
  auto* owner = new forms::TPanel(form);
  owner->SetParent(form);
  controller->AddForm(popup, form, owner);
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 0, 0);
  EXPECT_TRUE(p->FormActive);
  popup->Hide();
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 0, 0);
  EXPECT_FALSE(p->FormActive);
  delete controller;
}

TEST_F(MessagesTest, PrintingTheBackgroundOnlyLeavesTheFrameAlone) {
  TsSkinProvider* p = Skinned();
  const int W = form->Width(), H = form->Height();
  forms::TBitmap* target = skin::NewBitmap32(W, H);
  const win::HDC dc = target->Canvas()->Handle();
  auto fill = [&] {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) skin::SetPixel32(target, x, y, 0xFF0000FFu);
  };
  fill();
  p->ProcessMessage(win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc), win::PRF_ERASEBKGND);
  EXPECT_EQ(Pixel(target, 5, 5), 0xF0F0F0u);                        // the client background at the DC's origin
  EXPECT_EQ(Pixel(target, form->ClientWidth() + 1, 5), 0x0000FFu);  // nothing beyond the client area
  fill();
  p->ProcessMessage(win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc), win::PRF_NONCLIENT | win::PRF_CLIENT);
  EXPECT_EQ(Pixel(target, W / 2, CaptionY()), formtest::kTitleActive);
  EXPECT_EQ(Pixel(target, p->OffsetX() + 5, p->OffsetY() + 5), 0xF0F0F0u);
  target->Free();
}

TEST_F(MessagesTest, MovingAFormStretchedToTheWorkAreaHeightGivesBackItsHeight) {
  TsSkinProvider* p = Skinned();
  const int top = form->Top();
  // The stretch kept the earlier top (60) and height (150).
  const struct {
    const char* what;
    int y, cy;
    int wantY, wantCy;
  } cases[] = {
      {"moved sideways: the bottom edge stays", top, 500, 60, 500 + top - 60},
      {"moved to a new top: the earlier height", top + 25, 500, top + 25, 150},
  };
  for (const auto& c : cases) {
    p->FFormState |= skin::fsStretchedV | skin::fsStretchedH;
    p->NormalBounds = skin::TRect{form->Left(), 60, form->Width(), 150};
    win::WINDOWPOS wp{form->Handle(), nullptr, form->Left() + 10, c.y, form->Width(), c.cy, win::SWP_NOZORDER};
    p->ProcessMessage(win::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win::LPARAM>(&wp));
    EXPECT_EQ(wp.y, c.wantY) << c.what;
    EXPECT_EQ(wp.cy, c.wantCy) << c.what;
    EXPECT_EQ(p->FFormState & (skin::fsStretchedV | skin::fsStretchedH), 0u) << c.what;
  }
}

}  // namespace
