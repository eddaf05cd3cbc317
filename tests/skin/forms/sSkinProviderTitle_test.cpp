// User title buttons beside the system buttons, right-to-left caption buttons, the non-client area copied from the
// form image, and the messages a skinned form keeps from its own handling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/winuser.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using forms::TBorderIcon;
using formtest::FormTest;
using skin::TsSkinProvider;

class TitleTest : public FormTest {
 protected:
  TsSkinProvider* Skinned(forms::TBorderIcons Icons = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                                       TBorderIcon::biMaximize}) {
    StartSkin(true);
    form = NewForm();
    form->SetBorderIcons(Icons);
    return Attach(form);
  }
  void Rebuild(TsSkinProvider* p) {
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
  }
  int Hit(TsSkinProvider* p, const win::RECT& r) {
    win::RECT w{};
    win::GetWindowRect(form->Handle(), &w);
    return p->HitTest(w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2);
  }
  forms::TForm* form = nullptr;
};

TEST_F(TitleTest, TitleButtonsStandLeftOfTheSystemButtonsWithTheirOwnCodes) {
  TsSkinProvider* p = Skinned();
  auto* first = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
  auto* hidden = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
  auto* disabled = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
  hidden->SetVisible(false);
  disabled->Enabled = false;
  Rebuild(p);
  EXPECT_EQ(first->Name(), u"TsTitleButton");
  // No skin image for title buttons: 21 pixels each, the first a spacing left of the minimise button.
  EXPECT_EQ(first->Data.cpRect.right, p->ButtonMin.cpRect.left - p->SkinData()->CommonSkinData()->Spacing);
  EXPECT_EQ(first->Data.cpRect.right - first->Data.cpRect.left, 21);
  EXPECT_EQ(disabled->Data.cpRect.right, first->Data.cpRect.left);  // the hidden one takes no room
  EXPECT_EQ(Hit(p, first->Data.cpRect), skin::HTUDBTN + 0);
  EXPECT_EQ(Hit(p, disabled->Data.cpRect), win::HTCAPTION);  // a disabled button is caption to drag
  EXPECT_EQ(p->ButtonsWidth(), p->ButtonClose.cpRect.right - disabled->Data.cpRect.left);
  p->SetHotHitCode(skin::HTUDBTN + 0);
  EXPECT_EQ(first->Data.cpState, 1);
  p->SetHotHitCode(win::HTCAPTION);
  EXPECT_EQ(first->Data.cpState, 0);
}

// Visible hint windows on the screen.
int ShownHints() {
  int n = 0;
  win::EnumWindows(
      [](win::HWND w, win::LPARAM p) {
        if (win::IsWindowVisible(w) && dynamic_cast<forms::THintWindow*>(forms::FindControl(w)))
          ++*reinterpret_cast<int*>(p);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&n));
  return n;
}

TEST_F(TitleTest, ATitleButtonsHintGoesWhenTheMouseLeavesAndHoversMakeNoMoreHints) {
  TsSkinProvider* p = Skinned();
  auto* b = static_cast<skin::TsTitleButton*>(p->TitleButtons()->Add());
  b->Hint = u"Connect";
  Rebuild(p);
  for (int hover = 0; hover < 2; ++hover) {
    SCOPED_TRACE(hover);
    p->SetHotHitCode(skin::HTUDBTN + 0);
    EXPECT_NE(b->HintWnd, nullptr);
    EXPECT_EQ(ShownHints(), 1);
    p->SetHotHitCode(win::HTCAPTION);
    EXPECT_EQ(b->HintWnd, nullptr);
    EXPECT_EQ(ShownHints(), 0);
  }
  // The application owns the hint window and may free it first, as it does when it closes under the mouse: the
  // button forgets it rather than freeing it again with the form.
  p->SetHotHitCode(skin::HTUDBTN + 0);
  ASSERT_NE(b->HintWnd, nullptr);
  b->HintWnd->Free();
  EXPECT_EQ(b->HintWnd, nullptr);
  form->Free();
  form = nullptr;
}

TEST_F(TitleTest, RightToLeftButtonsStartAtTheLeft) {
  TsSkinProvider* p =
      Skinned({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize, TBorderIcon::biHelp});
  manager->ButtonsOptions()->SetAllowRTLSysButtons(true);
  form->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  Rebuild(p);
  const int frame = skin::SysBorderWidth(form->Handle(), nullptr);
  EXPECT_EQ(p->ButtonMin.cpRect.left, frame);
  EXPECT_EQ(p->ButtonMax.cpRect.left, p->ButtonMin.cpRect.right);
  EXPECT_EQ(p->ButtonClose.cpRect.left, p->ButtonMax.cpRect.right);
  EXPECT_GT(p->ButtonHelp.cpRect.left, p->ButtonClose.cpRect.right);  // after a gap
  EXPECT_GT(p->FIconRect.left, form->Width() / 2);                    // the icon at the right end
  EXPECT_EQ(Hit(p, p->ButtonClose.cpRect), win::HTCLOSE);
}

TEST_F(TitleTest, NonClientAreaIsCopiedFromTheImage) {
  TsSkinProvider* p = Skinned();
  p->PaintNonClient();
  const win::HDC dc = win::GetWindowDC(form->Handle());
  ASSERT_NE(dc, nullptr);
  const int F = skin::SysBorderWidth(form->Handle(), nullptr);
  auto rgb = [](win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  EXPECT_EQ(rgb(win::GetPixel(dc, form->Width() / 2, F + 2)), formtest::kTitleActive);
  const win::RECT close = p->ButtonClose.cpRect;
  EXPECT_EQ(rgb(win::GetPixel(dc, (close.left + close.right) / 2, (close.top + close.bottom) / 2)),
            formtest::CloseGlyphColor(0));
  EXPECT_EQ(rgb(win::GetPixel(dc, 2, form->Height() / 2)), testskin::MasterPixel(2, 26));
  win::ReleaseDC(form->Handle(), dc);
}

TEST_F(TitleTest, SkinnedFormKeepsTheDisplayScaleChangeFromItsOwnHandler) {
  TsSkinProvider* p = Skinned();
  std::vector<win::UINT> seen;
  forms::TWndMethod previous = p->OldWndProc;
  p->OldWndProc = [&seen, previous](forms::TMessage& m) {
    seen.push_back(m.Msg);
    previous(m);
  };
  const int w = form->Width(), h = form->Height();
  win::RECT suggested{0, 0, 2 * w, 2 * h};
  form->Perform(win::WM_DPICHANGED, win::MAKEWPARAM(192, 192), reinterpret_cast<win::LPARAM>(&suggested));
  form->Perform(win::WM_USER + 3, 0, 0);
  EXPECT_EQ(seen, std::vector<win::UINT>{win::WM_USER + 3});
  EXPECT_EQ(form->Width(), w);
  EXPECT_EQ(form->Height(), h);
  EXPECT_TRUE(p->SkinData()->BGChanged);
  p->OldWndProc = previous;  // the recorder's list ends with this test
}

}  // namespace
