// Mouse input over the skinned caption: hover, press and release of the caption buttons, the commands a release
// over its own button sends, double clicks on the caption, and the platform's behaviour without a skin.
#include <gtest/gtest.h>

#include "platform/display/headless/headless.h"
#include "platform/forms/containers.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/forms/acFades.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using forms::TBorderIcon;
using forms::TWindowState;
using skin::TsSkinProvider;

class MouseTest : public formtest::FormTest {
 protected:
  TsSkinProvider* SkinnedForm(forms::TBorderIcons Icons = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                                           TBorderIcon::biMaximize}) {
    StartSkin(true);
    form = NewForm();
    form->SetBorderIcons(Icons);
    form->OnCloseQuery = [this](rtl::TObject*, bool& Can) {
      ++closeQueries;
      Can = allowClose;
    };
    TsSkinProvider* p = Attach(form);
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    return p;
  }
  // The screen point of a point of the form image, packed as a message's LParam.
  win::LPARAM At(int X, int Y) {
    win::RECT w{};
    win::GetWindowRect(form->Handle(), &w);
    return static_cast<win::LPARAM>(((w.top + Y) & 0xFFFF) << 16 | ((w.left + X) & 0xFFFF));
  }
  win::LPARAM Centre(const skin::TRect& r) { return At((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  win::LRESULT Send(win::UINT Msg, win::WPARAM W, win::LPARAM L) {
    return win::SendMessageW(form->Handle(), Msg, W, L);
  }

  forms::TForm* form = nullptr;
  int closeQueries = 0;
  bool allowClose = true;
};

TEST_F(MouseTest, HoverFollowsTheButtonUnderTheMouse) {
  TsSkinProvider* p = SkinnedForm();
  EXPECT_EQ(Send(win::WM_NCMOUSEMOVE, win::HTCLOSE, Centre(p->ButtonClose.cpRect)), win::HTCLOSE);
  EXPECT_EQ(p->CurrentHT, win::HTCLOSE);
  EXPECT_EQ(p->ButtonClose.cpState, 1);
  Send(win::WM_NCMOUSEMOVE, win::HTMAXBUTTON, Centre(p->ButtonMax.cpRect));
  EXPECT_EQ(p->ButtonClose.cpState, 0);
  EXPECT_EQ(p->ButtonMax.cpState, 1);
  Send(win::WM_NCMOUSEMOVE, win::HTCAPTION, At(form->Width() / 2, 10));
  EXPECT_EQ(p->CurrentHT, 0);
  EXPECT_EQ(p->ButtonMax.cpState, 0);
  Send(win::WM_NCMOUSEMOVE, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  Send(win::WM_MOUSEMOVE, 0, 0);  // into the client area
  EXPECT_EQ(p->CurrentHT, 0);
  EXPECT_EQ(p->ButtonClose.cpState, 0);
}

// The pointer moves from a caption button straight off the window: no event of the program's windows tells where it
// went, yet the button goes cold and its fade stops, with no timer left running.
TEST_F(MouseTest, LeavingStraightOffTheWindowColdsTheButtonAndStopsItsFade) {
  TsSkinProvider* p = SkinnedForm();
  auto pointer = [](display::EventKind Kind, win::LPARAM At) {
    display::Event e;
    e.kind = Kind;
    e.x = static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(At)));
    e.y = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(At)));
    display::Headless().Inject(e);
  };
  pointer(display::EventKind::MouseMove, Centre(p->ButtonClose.cpRect));
  Pump();
  ASSERT_EQ(p->ButtonClose.cpState, 1);
  skin::TacSBAnimation* fade = p->ButtonClose.cpTimer;
  ASSERT_NE(fade, nullptr);
  int ticks = 0;
  const rtl::TNotifyEvent tick = fade->OnTimer();
  fade->SetOnTimer([&ticks, tick](rtl::TObject* Sender) {
    ++ticks;
    tick(Sender);
  });
  pointer(display::EventKind::Leave, At(form->Width() + 300, form->Height() + 300));
  RunFor(500);  // the fade out
  EXPECT_EQ(p->ButtonClose.cpState, 0);
  ticks = 0;
  RunFor(1000);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(p->ButtonClose.cpTimer && p->ButtonClose.cpTimer->Enabled());
}

// The pointer comes onto a caption button in one move from a control in the client area, on a normal and on a
// maximised form; the application's idle time then tells the control and the form that the pointer left the control.
TEST_F(MouseTest, OneMoveFromAControlOntoAButtonMakesItHot) {
  auto pointer = [](int X, int Y) {
    display::Event e;
    e.kind = display::EventKind::MouseMove;
    e.x = X;
    e.y = Y;
    display::Headless().Inject(e);
  };
  TsSkinProvider* p = SkinnedForm();
  auto* panel = new forms::TPanel(form);
  panel->SetParent(form);
  panel->SetAlign(forms::TAlign::alClient);
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    if (maximised) {
      form->SetWindowState(TWindowState::wsMaximized);
      Pump();
      p->SkinData()->SetBGChanged(true);
      p->PaintAll();
    }
    win::RECT w{};
    win::GetWindowRect(form->Handle(), &w);
    pointer((w.left + w.right) / 2, (w.top + w.bottom) / 2);
    RunFor(50);
    const skin::TRect& b = p->ButtonClose.cpRect;
    pointer(w.left + (b.left + b.right) / 2, w.top + (b.top + b.bottom) / 2);
    RunFor(50);
    EXPECT_EQ(p->CurrentHT, win::HTCLOSE);
    EXPECT_EQ(p->ButtonClose.cpState, 1);
    pointer((w.left + w.right) / 2, (w.top + w.bottom) / 2);
    RunFor(50);
    EXPECT_EQ(p->ButtonClose.cpState, 0);
  }
}

TEST_F(MouseTest, HitTestAnswersTheSkinnedCaptionAndLeavesTheRestToThePlatform) {
  TsSkinProvider* p = SkinnedForm();
  EXPECT_EQ(Send(win::WM_NCHITTEST, 0, Centre(p->ButtonClose.cpRect)), win::HTCLOSE);
  EXPECT_EQ(Send(win::WM_NCHITTEST, 0, Centre(p->ButtonMin.cpRect)), win::HTMINBUTTON);
  EXPECT_EQ(Send(win::WM_NCHITTEST, 0, Centre(p->FIconRect)), win::HTSYSMENU);
  EXPECT_EQ(Send(win::WM_NCHITTEST, 0, At(form->Width() / 2, form->Height() / 2)), win::HTCLIENT);
}

TEST_F(MouseTest, ReleaseOnThePressedCloseButtonClosesTheForm) {
  TsSkinProvider* p = SkinnedForm();
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_TRUE(p->biClicked);
  EXPECT_EQ(p->ButtonClose.cpState, 2);
  Send(win::WM_NCLBUTTONUP, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_EQ(closeQueries, 1);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(p->biClicked);
}

TEST_F(MouseTest, PressThatLeavesTheFormNeverFires) {
  TsSkinProvider* p = SkinnedForm();
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  Send(win::WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(p->biClicked);
  EXPECT_EQ(p->ButtonClose.cpState, 0);
  Send(win::WM_NCLBUTTONUP, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_EQ(closeQueries, 0);
  EXPECT_TRUE(form->Visible());
}

TEST_F(MouseTest, RefusedCloseLeavesTheButtonNormal) {
  TsSkinProvider* p = SkinnedForm();
  allowClose = false;
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  Send(win::WM_NCLBUTTONUP, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_EQ(closeQueries, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(p->ButtonClose.cpState, 0);
  EXPECT_EQ(p->CurrentHT, 0);
  EXPECT_FALSE(p->biClicked);
}

TEST_F(MouseTest, ClientReleaseNeverFiresACaptionButton) {
  TsSkinProvider* p = SkinnedForm();
  Send(win::WM_NCLBUTTONDOWN, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  // The key-state word of a client release may hold any number, the close code's included.
  Send(win::WM_LBUTTONUP, win::HTCLOSE, 0);
  EXPECT_FALSE(p->biClicked);
  Send(win::WM_NCLBUTTONUP, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_EQ(closeQueries, 0);
  EXPECT_TRUE(form->Visible());
}

TEST_F(MouseTest, MaximiseButtonTogglesAndMinimiseNeedsTheReleaseOnIt) {
  TsSkinProvider* p = SkinnedForm();
  Send(win::WM_NCLBUTTONDOWN, win::HTMAXBUTTON, Centre(p->ButtonMax.cpRect));
  Send(win::WM_NCLBUTTONUP, win::HTMAXBUTTON, Centre(p->ButtonMax.cpRect));
  Pump();
  EXPECT_TRUE(win::IsZoomed(form->Handle()));
  EXPECT_FALSE(p->biClicked);
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  Send(win::WM_NCLBUTTONDOWN, win::HTMAXBUTTON, Centre(p->ButtonMax.cpRect));
  Send(win::WM_NCLBUTTONUP, win::HTMAXBUTTON, Centre(p->ButtonMax.cpRect));
  Pump();
  EXPECT_FALSE(win::IsZoomed(form->Handle()));

  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  Send(win::WM_NCLBUTTONDOWN, win::HTMINBUTTON, Centre(p->ButtonMin.cpRect));
  Send(win::WM_NCLBUTTONUP, win::HTMINBUTTON, At(form->Width() / 2, 10));  // released beside the button
  EXPECT_FALSE(win::IsIconic(form->Handle()));
  EXPECT_FALSE(p->biClicked);
  Send(win::WM_NCLBUTTONDOWN, win::HTMINBUTTON, Centre(p->ButtonMin.cpRect));
  Send(win::WM_NCLBUTTONUP, win::HTMINBUTTON, Centre(p->ButtonMin.cpRect));
  EXPECT_TRUE(win::IsIconic(form->Handle()));
}

TEST_F(MouseTest, DoubleClickOnTheCaption) {
  TsSkinProvider* p = SkinnedForm({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});  // no maximise
  Send(win::WM_NCLBUTTONDBLCLK, win::HTCAPTION, At(form->Width() / 2, 10));
  EXPECT_FALSE(win::IsZoomed(form->Handle()));
  form->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize});
  Pump();
  p->SystemMenu->UpdateItems(false);
  Send(win::WM_NCLBUTTONDBLCLK, win::HTCAPTION, At(form->Width() / 2, 10));
  EXPECT_TRUE(win::IsZoomed(form->Handle()));
}

TEST_F(MouseTest, WithoutASkinThePlatformAnswers) {
  StartSkin(false);
  form = NewForm();
  win::RECT w{};
  win::GetWindowRect(form->Handle(), &w);
  const win::LPARAM caption = static_cast<win::LPARAM>(((w.top + 10) & 0xFFFF) << 16 | ((w.left + 100) & 0xFFFF));
  const win::LRESULT before = Send(win::WM_NCHITTEST, 0, caption);
  TsSkinProvider* p = Attach(form);
  EXPECT_EQ(Send(win::WM_NCHITTEST, 0, caption), before);
  Send(win::WM_NCMOUSEMOVE, win::HTCLOSE, caption);
  EXPECT_EQ(p->CurrentHT, 0);
}

// A press on the icon drops the system menu below it: at the left edge, or at the right edge where the caption's
// buttons stand at the left and the icon at the right.
TEST_F(MouseTest, APressOnTheIconDropsTheSystemMenuAtItsSide) {
  TsSkinProvider* p = SkinnedForm();
  win::POINT at{-1, -1};
  skin::ProviderServices().PopupSkinnedSysMenu = [&at](TsSkinProvider*, int X, int Y) {
    at = {X, Y};
    return true;
  };
  manager->ButtonsOptions()->SetAllowRTLSysButtons(true);
  const int F = skin::SysBorderWidth(form->Handle(), nullptr, false);
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    form->SetBiDiMode(rtl ? forms::TBiDiMode::bdRightToLeft : forms::TBiDiMode::bdLeftToRight);
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
    at = {-1, -1};
    Send(win::WM_NCLBUTTONDOWN, win::HTSYSMENU, Centre(p->FIconRect));
    EXPECT_EQ(at.x, rtl ? form->Left() + form->Width() - F : form->Left() + F);
  }
  skin::ProviderServices().PopupSkinnedSysMenu = nullptr;
}

TEST_F(MouseTest, RightClickOnTheIconOpensTheSystemMenuWhereReleased) {
  TsSkinProvider* p = SkinnedForm();
  win::POINT at{-1, -1};
  skin::ProviderServices().PopupSkinnedSysMenu = [&at](TsSkinProvider*, int X, int Y) {
    at = {X, Y};
    return true;
  };
  const win::LPARAM release = At(form->Width() / 2, 10);
  Send(win::WM_NCRBUTTONUP, win::HTCAPTION, release);  // no press before: nothing opens
  EXPECT_EQ(at.x, -1);
  Send(win::WM_NCRBUTTONDOWN, win::HTSYSMENU, Centre(p->FIconRect));
  EXPECT_TRUE(p->RightPressed);
  Send(win::WM_NCRBUTTONUP, win::HTCAPTION, release);
  skin::ProviderServices().PopupSkinnedSysMenu = nullptr;
  EXPECT_EQ(at.x, static_cast<int>(release & 0xFFFF));
  EXPECT_EQ(at.y, static_cast<int>((release >> 16) & 0xFFFF));
  EXPECT_FALSE(p->RightPressed);
}

TEST_F(MouseTest, DisabledFormIgnoresTheCaptionButtons) {
  TsSkinProvider* p = SkinnedForm();
  form->SetEnabled(false);
  EXPECT_EQ(Send(win::WM_NCMOUSEMOVE, win::HTCLOSE, Centre(p->ButtonClose.cpRect)), 0);
  EXPECT_EQ(p->CurrentHT, 0);
  p->biClicked = true;  // a press that began before the form was disabled
  p->CurrentHT = win::HTCLOSE;
  Send(win::WM_NCLBUTTONUP, win::HTCLOSE, Centre(p->ButtonClose.cpRect));
  EXPECT_EQ(closeQueries, 0);
}

TEST_F(MouseTest, DoubleClickRestoresAMinimisedBorderlessForm) {
  StartSkin(true);
  form = NewForm(forms::TFormBorderStyle::bsNone);
  Attach(form);
  form->SetWindowState(TWindowState::wsMinimized);
  Pump();
  ASSERT_TRUE(win::IsIconic(form->Handle()));
  Send(win::WM_NCLBUTTONDBLCLK, win::HTCAPTION, 0);
  EXPECT_FALSE(win::IsIconic(form->Handle()));
}

TEST_F(MouseTest, UserTitleButtonGetsItsPressAndOnlyAPressedRelease) {
  TsSkinProvider* p = SkinnedForm();
  auto* b = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
  int downs = 0, ups = 0;
  b->OnMouseDown = [&downs](rtl::TObject*, forms::TMouseButton B, forms::TShiftState, int, int) {
    downs += B == forms::TMouseButton::mbLeft;
  };
  b->OnMouseUp = [&ups](rtl::TObject*, forms::TMouseButton B, forms::TShiftState, int, int) {
    ups += B == forms::TMouseButton::mbLeft;
  };
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  const win::LPARAM on = Centre(b->Data.cpRect);
  ASSERT_EQ(Send(win::WM_NCHITTEST, 0, on), skin::HTUDBTN);
  Send(win::WM_NCLBUTTONUP, skin::HTUDBTN, on);  // a release without a press
  EXPECT_EQ(ups, 0);
  Send(win::WM_NCLBUTTONDOWN, skin::HTUDBTN, on);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(b->Data.cpState, 2);
  Send(win::WM_NCLBUTTONUP, skin::HTUDBTN, on);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(b->Data.cpState, 0);
  EXPECT_FALSE(p->biClicked);
}

// The hit test tells up to 256 user buttons apart; each of them lights up under the mouse, the hundred-and-second
// as the first.
TEST_F(MouseTest, EveryUserTitleButtonTheHitTestNamesLightsUp) {
  TsSkinProvider* p = SkinnedForm();
  for (int i = 0; i < 102; ++i) {
    auto* b = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
    b->SetVisible(i == 0 || i == 101);  // hidden buttons take no room: both fit on the caption
  }
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  for (int i : {0, 101}) {
    skin::TsTitleButton* b = p->TitleButtons()->Items(i);
    const win::LPARAM on = Centre(b->Data.cpRect);
    ASSERT_EQ(Send(win::WM_NCHITTEST, 0, on), skin::HTUDBTN + i);
    EXPECT_EQ(Send(win::WM_NCMOUSEMOVE, skin::HTUDBTN + i, on), skin::HTUDBTN + i);
    EXPECT_EQ(p->CurrentHT, skin::HTUDBTN + i) << "button " << i;
    EXPECT_EQ(b->Data.cpState, 1) << "button " << i;
    Send(win::WM_NCMOUSEMOVE, win::HTCAPTION, At(form->Width() / 2, 10));
    EXPECT_EQ(b->Data.cpState, 0) << "button " << i;
  }
}

}  // namespace
