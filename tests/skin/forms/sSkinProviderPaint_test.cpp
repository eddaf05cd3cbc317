// Building the form image: the form's own painting lands at its client origin, a parent that is not ready yet
// postpones the image, and a long caption stops short of the buttons.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sCommonData.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using formtest::FormTest;
using skin::TsSkinProvider;

class PaintTest : public FormTest {
 protected:
  TsSkinProvider* Skinned() {
    StartSkin(true);
    form = NewForm();
    return Attach(form);
  }
  forms::TForm* form = nullptr;
};

TEST_F(PaintTest, FormsOwnPaintingLandsAtItsClientOrigin) {
  TsSkinProvider* p = Skinned();
  form->OnPaint = [this](rtl::TObject*) {
    forms::TCanvas* c = form->Canvas();
    c->Brush()->SetColor(0x0000FF);  // red
    c->FillRect(forms::TRect{0, 0, 6, 6});
  };
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  EXPECT_EQ(Pixel(image, p->OffsetX() + 2, p->OffsetY() + 2), 0xFF0000u);
  EXPECT_NE(Pixel(image, p->OffsetX() - 1, p->OffsetY() + 2), 0xFF0000u);
  EXPECT_EQ(Pixel(image, p->OffsetX() + 8, p->OffsetY() + 8), 0xF0F0F0u);
}

// A container that is still building its own image when a child asks for the background under it.
class BusyParent : public forms::TForm {
 public:
  BusyParent() : forms::TForm(forms::Application) {}
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == skin::SM_ALPHACMD && skin::AlphaCmdOf(m) == skin::skcGetBackground && busy) {
      reinterpret_cast<skin::TacBackgroundQuery*>(m.LParam)->AnswerType = 3;
      m.Result = 1;
      return;
    }
    forms::TForm::WndProc(m);
  }
  bool busy = true;
};

TEST_F(PaintTest, ParentNotReadyPostponesTheImage) {
  TsSkinProvider* p = Skinned();
  auto* parent = new BusyParent();
  parent->AfterConstruction();
  parent->SetBounds(0, 0, 500, 400);
  parent->Show();
  form->SetParent(parent);
  Pump();
  p->SkinData()->SetBGChanged(true);
  EXPECT_FALSE(p->PaintAll());
  EXPECT_TRUE(p->SkinData()->BGChanged);  // the next paint tries again
  EXPECT_TRUE(p->SkinData()->FUpdating);
  parent->busy = false;
  EXPECT_TRUE(p->PaintAll());
  EXPECT_FALSE(p->SkinData()->BGChanged);
}

TEST_F(PaintTest, LongCaptionStopsShortOfTheButtons) {
  for (forms::TAlignment a : {forms::TAlignment::taLeftJustify, forms::TAlignment::taCenter}) {
    TsSkinProvider* p = form ? skin::GetFormProvider(form) : Skinned();
    p->SetCaptionAlignment(a);
    form->SetCaption(std::u16string(80, u'W'));
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
    forms::TBitmap* image = p->SkinData()->FCacheBmp;
    const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
    const int limit = p->ButtonMin.cpRect.left - p->SkinData()->CommonSkinData()->Spacing;
    int lastText = -1;
    for (int x = p->FIconRect.right; x < form->Width(); ++x)
      for (int y = F; y < F + C; ++y)
        if (Pixel(image, x, y) == 0xFFFFFFu) lastText = std::max(lastText, x);
    EXPECT_GT(lastText, form->Width() / 2) << static_cast<int>(a);  // the text runs up to the buttons
    EXPECT_LT(lastText, limit) << static_cast<int>(a);
  }
}

TEST_F(PaintTest, ShortCentredCaptionIsCentredOnTheWholeWidth) {
  TsSkinProvider* p = Skinned();
  p->SetCaptionAlignment(forms::TAlignment::taCenter);
  p->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(p->PaintAll());
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int F = skin::SysBorderWidth(form->Handle(), nullptr), C = skin::SysCaptionHeight(p);
  int first = form->Width(), last = -1;
  for (int x = p->FIconRect.right; x < form->Width(); ++x)
    for (int y = F; y < F + C; ++y)
      if (Pixel(image, x, y) == 0xFFFFFFu) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  ASSERT_GE(last, first);
  EXPECT_NEAR((first + last) / 2, form->Width() / 2, 6);
}

// A graphic control painting itself red all over.
class RedBox : public forms::TGraphicControl {
 public:
  using forms::TGraphicControl::TGraphicControl;
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == win::WM_PAINT && m.WParam) {
      skin::FillRectWithColor(reinterpret_cast<win::HDC>(m.WParam), forms::TRect{0, 0, Width(), Height()}, 0x0000FF);
      return;
    }
    forms::TGraphicControl::WndProc(m);
  }
};

// The client background with the size grip: a fixed-size form has no grip to put over a window in its corner, and
// on a sizeable one a graphic control lying over the grip's corner stays on top of it.
TEST_F(PaintTest, BackgroundDrawsTheGripOnlyWhereItIsAndUnderGraphicControls) {
  StartSkin(true);
  for (forms::TFormBorderStyle style : {forms::TFormBorderStyle::bsSingle, forms::TFormBorderStyle::bsSizeable}) {
    const bool sizeable = style == forms::TFormBorderStyle::bsSizeable;
    forms::TForm* f = NewForm(style);
    TsSkinProvider* p = Attach(f);
    p->GripMode = skin::TsGripMode::gmRightBottom;
    const int cw = f->ClientWidth(), ch = f->ClientHeight();
    forms::TControl* corner = sizeable ? static_cast<forms::TControl*>(new RedBox(f)) : new forms::TPanel(f);
    corner->SetParent(f);
    corner->SetBounds(cw - 30, ch - 30, 30, 30);
    Pump();
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
    forms::TBitmap* shot = skin::NewBitmap32(cw, ch);
    skin::FillRectWithColor(shot->Canvas()->Handle(), forms::TRect{0, 0, cw, ch}, 0x0000FF);
    p->PaintFormBackground(shot->Canvas()->Handle());
    // Red: the graphic control's paint, or what lay under the window (which paints itself).
    EXPECT_EQ(Pixel(shot, cw - 4, ch - 4), 0xFF0000u) << sizeable;
    EXPECT_EQ(Pixel(shot, cw - 28, ch - 28), 0xFF0000u) << sizeable;
    shot->Free();
  }
}

TEST_F(PaintTest, TinyAndBorderlessFormsPaintAndAnswerWithoutHarm) {
  StartSkin(true);
  struct {
    forms::TFormBorderStyle style;
    int w, h;
  } cases[] = {{forms::TFormBorderStyle::bsSizeable, 12, 12},
               {forms::TFormBorderStyle::bsToolWindow, 3, 40},
               {forms::TFormBorderStyle::bsNone, 1, 1},
               {forms::TFormBorderStyle::bsDialog, 200, 2}};
  for (const auto& c : cases) {
    forms::TForm* f = NewForm(c.style, c.w, c.h);
    f->SetBounds(f->Left(), f->Top(), c.w, c.h);  // below the platform's minimum track size where it allows
    Pump();
    TsSkinProvider* p = Attach(f);
    p->GripMode = skin::TsGripMode::gmRightBottom;
    p->TitleButtons()->Add();
    p->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(p->PaintAll());
    p->PaintNonClient();
    win::RECT w{};
    win::GetWindowRect(f->Handle(), &w);
    for (int y = w.top - 2; y < w.bottom + 2; ++y)
      for (int x = w.left - 2; x < w.right + 2; ++x) p->HitTest(x, y);
    p->SetHotHitCode(win::HTCLOSE);
    p->SetHotHitCode(skin::HTUDBTN);
    p->SetPressedHitCode(win::HTMAXBUTTON);
    p->SetHotHitCode(0);
  }
}

TEST_F(PaintTest, FormShownMaximisedPaintsLaidOutAtItsNewSizeOnly) {
  // Shown maximised, the window takes its size before the form hears of it (the activation comes first): the
  // form is painted laid out at the new size only, and the frame with the active caption is on the window once
  // the show is done.
  StartSkin(true);
  auto* f = new forms::TForm(forms::Application);
  f->AfterConstruction();
  f->SetBounds(40, 30, 300, 200);
  f->SetCaption(u"Form");
  TsSkinProvider* p = Attach(f);
  std::vector<int> painted;  // the form's width at each paint of its image
  f->OnPaint = [&](rtl::TObject*) { painted.push_back(f->Width()); };
  f->SetWindowState(forms::TWindowState::wsMaximized);
  f->Show();
  Pump();
  ASSERT_TRUE(win::IsZoomed(f->Handle()));
  ASSERT_GT(f->ClientWidth(), 300);
  ASSERT_FALSE(painted.empty());
  for (int w : painted) EXPECT_EQ(w, f->Width());
  const win::HDC dc = win::GetWindowDC(f->Handle());
  const win::COLORREF c = win::GetPixel(dc, f->Width() / 2, p->OffsetY() - 6);
  win::ReleaseDC(f->Handle(), dc);
  EXPECT_EQ(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), formtest::kTitleActive);
}

// Shown maximised, the form waits for its new size while its controls would paint: they paint once the form is
// shown, each once for its first frame, and that one paint is the whole picture (a full repaint changes nothing).
TEST_F(PaintTest, FirstShowPaintsEachControlOnceAndWhole) {
  StartSkin(true);
  auto* f = new forms::TForm(forms::Application);
  f->AfterConstruction();
  f->SetBounds(40, 30, 300, 200);
  auto* panel = new skin::TsPanel(f);
  panel->SetParent(f);
  panel->SetBounds(10, 10, 220, 120);
  panel->AfterConstruction();
  auto* button = new skin::TsButton(f);
  button->SetParent(panel);
  button->SetBounds(20, 20, 90, 30);
  button->AfterConstruction();
  Attach(f);
  f->SetWindowState(forms::TWindowState::wsMaximized);
  win::trace::Enable(true);
  win::trace::Clear();
  f->Show();
  Pump();
  std::map<win::HWND, int> paints;
  for (const win::trace::Entry& e : win::trace::Take())
    if (e.message == win::WM_PAINT) ++paints[e.hwnd];
  win::trace::Enable(false);
  EXPECT_EQ(paints[panel->Handle()], 1);
  EXPECT_EQ(paints[button->Handle()], 1);

  auto picture = [&] {
    std::vector<win::COLORREF> pixels;
    const win::HDC dc = win::GetDC(f->Handle());
    for (int y = 0; y < panel->Top() + panel->Height() + 10; ++y)
      for (int x = 0; x < panel->Left() + panel->Width() + 10; ++x) pixels.push_back(win::GetPixel(dc, x, y));
    win::ReleaseDC(f->Handle(), dc);
    return pixels;
  };
  const std::vector<win::COLORREF> first = picture();
  win::RedrawWindow(f->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  Pump();
  EXPECT_TRUE(first == picture());
}

}  // namespace
