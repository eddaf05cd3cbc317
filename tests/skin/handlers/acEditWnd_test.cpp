// The edit-window handler with the generated test skin: the control's colours in step with the section's states
// and given back when the handler goes, the frame by state, the disabled single-line edit shown from its cache,
// the empty list's top index, and the refresh entry points of the skinned controls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/forms/lists.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "skin/handlers/acEditWnd.h"
#include <memory>

#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;

namespace {

// Pixels of the test skin's BUTTON border: frame N of the left edge is 0x406080 + 0x202020 * N (as 0xRRGGBB).
constexpr std::uint32_t kButtonFrame0 = 0x406080, kButtonFrame1 = 0x6080A0;
constexpr TColor kButtonColor = 0xE0E0E0, kButtonHotColor = 0xFFFFFF;

// A memo that can be put into design mode.
class DesignMemo : public forms::TMemo {
 public:
  using forms::TMemo::TMemo;
  void SetDesigning(bool On) { SetState(rtl::csDesigning, On); }
};

std::uint32_t CachePixel(TsCommonData* d, int x, int y) { return GetPixel32(d->FCacheBmp, x, y) & 0xFFFFFF; }

// A window pixel as 0xRRGGBB.
std::uint32_t WindowPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetWindowDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class EditWndTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
  }
  void ActivateSkin() {
    manager = NewManagerWith(testskin::StandardSkin());
    ASSERT_TRUE(manager->IsActive());
  }
  template <class T>
  T* NewControl(const TRect& R) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBoundsRect(R);
    c->HandleNeeded();
    return c;
  }
  TacEditWnd* Attach(forms::TControl* c, win::HWND h, const String& section) {
    TacSkinParams p;
    p.Control = c;
    p.SkinSection = section;
    p.UseSkinColor = p.UseSkinFontColor = true;
    return NewWndHandler<TacEditWnd>(h, nullptr, manager, p, true);
  }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
};

TEST_F(EditWndTest, ColoursFollowTheSectionByStateAndComeBackAfterwards) {
  ActivateSkin();
  auto* memo = NewControl<forms::TMemo>({10, 10, 110, 70});
  auto* other = NewControl<forms::TEdit>({10, 100, 110, 121});
  memo->SetColor(forms::clRed);
  memo->Font()->SetColor(forms::clBlue);
  TacEditWnd* h = Attach(memo, memo->Handle(), u"BUTTON");
  EXPECT_EQ(h->SkinData->COC, COC_TacEditWnd);
  form->Show();
  Pump();
  EXPECT_TRUE(h->ParamsChanged);  // the first paint applied the skin
  other->SetFocus();              // showing the form focused the memo
  Pump();
  EXPECT_EQ(memo->Color(), kButtonColor);
  EXPECT_EQ(memo->Font()->Color(), 0);

  memo->SetFocus();
  Pump();
  EXPECT_TRUE(h->SkinData->FFocused);
  EXPECT_EQ(memo->Color(), kButtonHotColor);
  other->SetFocus();
  Pump();
  EXPECT_FALSE(h->SkinData->FFocused);
  EXPECT_EQ(memo->Color(), kButtonColor);

  FreeWndHandler(h);
  EXPECT_EQ(memo->Color(), forms::clWindow);
  EXPECT_EQ(memo->Font()->Color(), forms::clWindowText);
}

TEST_F(EditWndTest, FrameIsPaintedFromTheBorderImageOfTheState) {
  ActivateSkin();
  auto* memo = NewControl<forms::TMemo>({10, 10, 110, 70});
  auto* other = NewControl<forms::TEdit>({10, 100, 110, 121});
  TacEditWnd* h = Attach(memo, memo->Handle(), u"BUTTON");
  form->Show();
  other->SetFocus();
  Pump();
  ASSERT_GT(h->cxLeftEdge, 1);
  EXPECT_EQ(CachePixel(h->SkinData, 1, 30), kButtonFrame0);
  EXPECT_EQ(WindowPixel(memo->Handle(), 1, 30), kButtonFrame0);
  memo->SetFocus();
  Pump();
  EXPECT_EQ(CachePixel(h->SkinData, 1, 30), kButtonFrame1);
  EXPECT_EQ(WindowPixel(memo->Handle(), 1, 30), kButtonFrame1);
  other->SetFocus();
  Pump();
  EXPECT_EQ(WindowPixel(memo->Handle(), 1, 30), kButtonFrame0);
  FreeWndHandler(h);
}

// The frame painted again (as a hover change leaving the control does) goes to the display only where the window
// no longer shows it: unchanged it is not presented at all; a strip drawn over is put back.
TEST_F(EditWndTest, AFramePaintedAgainIsPresentedOnlyWhereItChanged) {
  ActivateSkin();
  auto* memo = NewControl<forms::TMemo>({10, 10, 110, 70});
  TacEditWnd* h = Attach(memo, memo->Handle(), u"BUTTON");
  form->Show();
  Pump();
  const win::HWND w = memo->Handle();
  const display::SurfaceId surface = win::DisplaySurfaceOf(form->Handle());
  const std::vector<win::POINT> strips{{1, 30}, {50, 1}, {98, 30}, {50, 58}};
  std::vector<std::uint32_t> shown;
  for (const win::POINT& p : strips) shown.push_back(WindowPixel(w, p.x, p.y));
  for (std::size_t marked = 0; marked <= strips.size(); ++marked) {
    if (marked < strips.size()) {
      win::HDC dc = win::GetWindowDC(w);
      win::SetPixel(dc, strips[marked].x, strips[marked].y, 0x123456);
      win::ReleaseDC(w, dc);
    }
    const int before = display::Headless().State(surface)->presents;
    win::SendMessageW(w, win::WM_NCPAINT, 0, 0);
    EXPECT_EQ(display::Headless().State(surface)->presents > before, marked < strips.size()) << marked;
    for (std::size_t i = 0; i < strips.size(); ++i)
      EXPECT_EQ(WindowPixel(w, strips[i].x, strips[i].y), shown[i]) << marked << " " << i;
  }
  FreeWndHandler(h);
}

TEST_F(EditWndTest, PrintingDrawsTheSkinnedFrameAroundTheContentOrTheContentAlone) {
  ActivateSkin();
  auto* memo = NewControl<forms::TMemo>({10, 10, 110, 70});
  auto* other = NewControl<forms::TEdit>({10, 100, 110, 121});
  memo->SetColor(forms::clRed);
  TacEditWnd* h = Attach(memo, memo->Handle(), u"BUTTON");
  form->Show();
  other->SetFocus();
  Pump();
  ASSERT_EQ(memo->Color(), kButtonColor);
  for (const win::LPARAM flags : {win::PRF_NONCLIENT, win::PRF_NONCLIENT | win::PRF_CLIENT}) {
    SCOPED_TRACE(flags);
    std::unique_ptr<TBitmap> out(NewBitmap32(100, 60));
    FillRectWithColor(out->Canvas()->Handle(), TRect{0, 0, 100, 60}, 0x00FF00);
    win::SendMessageW(memo->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(out->Canvas()->Handle()), flags);
    // The whole window with its skinned frame, or the client area alone at the DC's origin.
    const bool clientOnly = (flags & win::PRF_CLIENT) != 0;
    EXPECT_EQ(GetPixel32(out.get(), 1, 30) & 0xFFFFFF, clientOnly ? kButtonColor : kButtonFrame0);
    EXPECT_EQ(GetPixel32(out.get(), 50, 30) & 0xFFFFFF, kButtonColor);
  }
  FreeWndHandler(h);
}

// A handler attached without a repaint has not measured the window's edges yet: until it has, its frame paint takes
// a left edge of two pixels from the skin.
TEST_F(EditWndTest, FramePaintedBeforeTheEdgesAreMeasuredTakesATwoPixelLeftEdge) {
  ActivateSkin();
  auto* memo = NewControl<forms::TMemo>({10, 10, 110, 70});
  form->Show();
  Pump();
  const std::uint32_t own = WindowPixel(memo->Handle(), 1, 30);
  ASSERT_NE(own, kButtonFrame0);
  TacSkinParams p;
  p.Control = memo;
  p.SkinSection = u"BUTTON";
  TacEditWnd* h = NewWndHandler<TacEditWnd>(memo->Handle(), nullptr, manager, p, false);
  win::SendMessageW(memo->Handle(), win::WM_NCPAINT, 0, 0);
  EXPECT_EQ(WindowPixel(memo->Handle(), 1, 30), kButtonFrame0);
  FreeWndHandler(h);
}

TEST_F(EditWndTest, DisabledSingleLineEditShowsItsCache) {
  ActivateSkin();
  auto* e = NewControl<forms::TEdit>({10, 10, 110, 31});
  e->SetPasswordChar(u'*');
  e->SetText(u"secret");
  TacEditWnd* h = Attach(e, e->Handle(), u"EDIT");
  EXPECT_TRUE(h->SingleLineEdit);
  e->SetEnabled(false);
  form->Show();
  Pump();
  win::RedrawWindow(e->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
  Pump();
  TBitmap* c = h->SkinData->FCacheBmp;
  ASSERT_EQ(c->Width(), 100);
  int dark = 0, differ = 0;
  for (int y = 0; y < c->Height(); ++y)
    for (int x = 0; x < c->Width(); ++x) {
      const std::uint32_t p = CachePixel(h->SkinData, x, y);
      if ((p & 0xFF) < 0x90) ++dark;
      if (WindowPixel(e->Handle(), x, y) != p) ++differ;
    }
  EXPECT_GT(dark, 4);  // the circles are in the cache
  EXPECT_EQ(differ, 0);
  FreeWndHandler(h);
}

TEST_F(EditWndTest, EmptyListAnswersNoTopIndex) {
  ActivateSkin();
  auto* lb = NewControl<forms::TListBox>({10, 10, 110, 80});
  TacEditWnd* h = Attach(lb, lb->Handle(), u"EDIT");
  EXPECT_EQ(lb->Perform(forms::LB_GETTOPINDEX, 0, 0), -1);
  lb->Items()->Add(u"one");
  EXPECT_EQ(lb->Perform(forms::LB_GETTOPINDEX, 0, 0), 0);
  FreeWndHandler(h);
}

TEST_F(EditWndTest, RefreshMakesKeepsAndFreesTheHandlers) {
  ActivateSkin();
  auto* memo = NewControl<DesignMemo>({10, 10, 110, 70});
  TsScrollWndData data(memo, true);
  data.FOwnerControl = memo;
  data.SetSkinSection(u"EDIT");
  data.Loading = false;
  ASSERT_TRUE(data.Skinned());

  TacEditWnd* edit = nullptr;
  RefreshEditWnd(&data, edit);
  ASSERT_NE(edit, nullptr);
  TacEditWnd* first = edit;
  RefreshEditWnd(&data, edit);
  EXPECT_EQ(edit, first);  // kept while attached
  EXPECT_EQ(win::SendMessageW(memo->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetHandler), 0),
            reinterpret_cast<win::LRESULT>(static_cast<TacMainWnd*>(edit)));

  // Not skinned any more: the handler goes.
  data.SetSkinSection(u"NOSUCHSECTION");
  data.SkinIndex = -1;
  RefreshEditWnd(&data, edit);
  EXPECT_EQ(edit, nullptr);

  // A control in design mode is left alone.
  data.SetSkinSection(u"EDIT");
  TacScrollWnd* scroll = nullptr;
  memo->SetDesigning(true);
  RefreshScrollWnd(&data, scroll);
  EXPECT_EQ(scroll, nullptr);
  memo->SetDesigning(false);
  RefreshScrollWnd(&data, scroll);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(GetWndHandler(memo->Handle()), scroll);
  FreeWndHandler(scroll);
  EXPECT_EQ(GetWndHandler(memo->Handle()), nullptr);
}

}  // namespace
