// The page-control handler gives every page window a page handler that paints the page from the page control's
// skinned background; pages already skinned get no second one, and pages made later are found on a page switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/forms/comctl.h"
#include "platform/forms/comctrls.h"
#include "skin/handlers/acPageCtrlWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// Page sections by side (plain colours) and the see-through section of the pages.
const std::string kSections =
    "[PAGECONTROL]\r\nCOLOR=3158160\r\n[PAGECONTROLBOTTOM]\r\nCOLOR=3182640\r\n"
    "[TRANSPARENT]\r\nTRANSPARENCY=100\r\n";

class PageCtrlWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(handler);
    controltest::SkinnedForm::TearDown();
  }
  forms::TPageControl* MakePages(int Count, forms::TTabPosition Side = forms::TTabPosition::tpTop) {
    auto* pc = new forms::TPageControl(form);
    pc->SetParent(form);
    pc->SetBounds(10, 10, 240, 150);
    pc->SetTabPosition(Side);
    for (int i = 0; i < Count; ++i) AddPage(pc);
    pc->HandleNeeded();
    return pc;
  }
  static forms::TTabSheet* AddPage(forms::TPageControl* pc) {
    auto* page = new forms::TTabSheet(pc);
    page->SetPageControl(pc);
    page->SetCaption(u"Page");
    page->HandleNeeded();
    return page;
  }
  TacPageControlWnd* Attach(forms::TPageControl* pc) {
    TacSkinParams p;
    p.Control = pc;
    p.UseSkinColor = p.UseSkinFontColor = true;
    handler = NewWndHandler<TacPageControlWnd>(pc->Handle(), nullptr, manager, p, true);
    return handler;
  }
  static int HandlersOf(forms::TTabSheet* page) {
    const auto& all = PageHandlers();
    return static_cast<int>(std::count_if(
        all.begin(), all.end(), [page](TacPageWnd* h) { return !h->Destroyed && h->CtrlHandle == page->Handle(); }));
  }
  void Repaint(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN |
                          win::RDW_UPDATENOW);
    Pump();
  }
  TacPageControlWnd* handler = nullptr;
};

TEST_F(PageCtrlWndTest, EveryPageGetsOneHandlerAndAlreadySkinnedPagesNone) {
  Start(true, kSections);
  forms::TPageControl* pc = MakePages(2);
  // The second page carries a handler already (as a skinned page would).
  TacSkinParams p;
  p.Control = pc->Pages(1);
  auto* own = NewWndHandler<TacPageWnd>(pc->Pages(1)->Handle(), nullptr, manager, p, false);
  Attach(pc);
  EXPECT_EQ(handler->SkinData->SkinSection(), u"PAGECONTROL");
  EXPECT_EQ(HandlersOf(pc->Pages(0)), 1);
  EXPECT_EQ(HandlersOf(pc->Pages(1)), 0);
  const auto& all = PageHandlers();
  auto first =
      std::find_if(all.begin(), all.end(), [&](TacPageWnd* h) { return h->CtrlHandle == pc->Pages(0)->Handle(); });
  ASSERT_NE(first, all.end());
  EXPECT_EQ((*first)->Page, pc->Pages(0));
  EXPECT_EQ((*first)->SkinData->SkinSection(), u"TRANSPARENT");
  // Asking again attaches nothing new.
  handler->AttachPages();
  EXPECT_EQ(HandlersOf(pc->Pages(0)), 1);
  FreeWndHandler(own);
}

TEST_F(PageCtrlWndTest, PagesMadeLaterAreFoundOnAPageSwitch) {
  Start(true, kSections);
  forms::TPageControl* pc = MakePages(1);
  Attach(pc);
  forms::TTabSheet* late = AddPage(pc);
  win::SendMessageW(pc->Handle(), forms::TCM_SETCURSEL, 1, 0);
  EXPECT_EQ(HandlersOf(late), 1);
}

// The page shows the page control's skinned background under it, for tabs on top and at the bottom.
TEST_F(PageCtrlWndTest, PagePaintedWithThePageControlsBackground) {
  Start(true, kSections);
  for (forms::TTabPosition side : {forms::TTabPosition::tpTop, forms::TTabPosition::tpBottom}) {
    SCOPED_TRACE(static_cast<int>(side));
    forms::TPageControl* pc = MakePages(1, side);
    Attach(pc);
    Repaint(pc->Handle());
    forms::TTabSheet* page = pc->Pages(0);
    ASSERT_TRUE(handler->SkinData->FCacheBmp);
    forms::TBitmap* shot = FilledBitmap(page->Width(), page->Height(), 0x123456);
    win::SendMessageW(page->Handle(), win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(shot->Canvas()->Handle()), 0);
    for (const TPoint& at : {TPoint{5, 5}, TPoint{page->Width() / 2, page->Height() - 2}}) {
      const forms::TColor expected = static_cast<forms::TColor>(
          GetPixel32(handler->SkinData->FCacheBmp, page->Left() + at.x, page->Top() + at.y) & 0xFFFFFF);
      EXPECT_EQ(Pixel(shot, at.x, at.y), SwapRedBlue(static_cast<std::uint32_t>(expected)) & 0xFFFFFF);
    }
    shot->Free();
    FreeWndHandler(handler);
    pc->Free();
  }
}

}  // namespace
