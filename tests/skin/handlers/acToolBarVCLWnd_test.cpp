// The class-library tool-bar handler paints the bar and its buttons from the skin through the bar's owner-draw
// events: the application's own button event still runs after each skinned button, hot tracking of a non-flat
// bar repaints only the buttons whose state changed, checked buttons take the pressed look, and the skin's
// removal gives the events back.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display/headless/headless.h"
#include "platform/forms/menus.h"
#include "platform/forms/toolbar.h"
#include "skin/handlers/acToolBarVCLWnd.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

constexpr std::uint32_t kBarRgb = 0x2060A0;                         // the TOOLBAR section (0xRRGGBB)
constexpr std::uint32_t kNormalRgb = 0xE0E0E0, kHotRgb = 0xFFFFFF;  // the tool-button section
const std::string kToolBar = "[TOOLBAR]\r\nCOLOR=" + std::to_string(0xA06020) + "\r\n";

using controltest::ClientPixel;

class ToolBarVCLWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(handler);
    controltest::SkinnedForm::TearDown();
  }
  forms::TToolBar* MakeBar(int Buttons, bool Flat) {
    bar = new forms::TToolBar(form);
    bar->SetParent(form);
    bar->SetAlign(forms::TAlign::alNone);
    bar->SetBounds(0, 0, 240, 30);
    bar->SetFlat(Flat);
    bar->SetEdgeBorders(forms::TEdgeBorders{});
    for (int i = 0; i < Buttons; ++i) {
      auto* b = new forms::TToolButton(form);
      b->SetLeft(1000 + i);
      b->SetParent(bar);
    }
    bar->HandleNeeded();
    return bar;
  }
  void Attach() {
    TacSkinParams p;
    p.Control = bar;
    p.UseSkinColor = p.UseSkinFontColor = true;
    handler = NewWndHandler<TacToolBarVCLWnd>(bar->Handle(), nullptr, manager, p, true);
  }
  void Repaint() {
    win::RedrawWindow(bar->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
  TPoint Centre(int Index) {
    forms::TToolButton* b = bar->Buttons(Index);
    return TPoint{b->Left() + b->Width() / 2, b->Top() + b->Height() / 2};
  }
  // The application's events on a skinned bar, then the skin removed (Removal) or the handler detached, then both
  // events called as the bar calls them: the pre-paint stage must reach the application directly.
  void EventsComeBackAfter(bool Removal) {
    Start(true, kToolBar);
    MakeBar(1, true);
    std::vector<forms::TCustomDrawStage> barStages, buttonStages;
    bar->OnAdvancedCustomDraw = [&](forms::TToolBar*, const TRect&, forms::TCustomDrawStage s, bool&) {
      barStages.push_back(s);
    };
    bar->OnAdvancedCustomDrawButton = [&](forms::TToolBar*, forms::TToolButton*, forms::TCustomDrawState,
                                          forms::TCustomDrawStage s, forms::TTBCustomDrawFlags&,
                                          bool&) { buttonStages.push_back(s); };
    Attach();
    if (Removal) {
      win::SendMessageW(bar->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved),
                        reinterpret_cast<win::LPARAM>(manager));
    } else {
      TacMainWnd* h = handler;
      DetachWndHandler(bar->Handle(), false, false, h);
    }
    ASSERT_TRUE(bar->OnAdvancedCustomDraw);
    ASSERT_TRUE(bar->OnAdvancedCustomDrawButton);
    forms::TTBCustomDrawFlags flags;
    bool draw = true;
    bar->OnAdvancedCustomDraw(bar, TRect{0, 0, 10, 10}, forms::TCustomDrawStage::cdPrePaint, draw);
    bar->OnAdvancedCustomDrawButton(bar, bar->Buttons(0), {}, forms::TCustomDrawStage::cdPrePaint, flags, draw);
    EXPECT_EQ(barStages, std::vector<forms::TCustomDrawStage>{forms::TCustomDrawStage::cdPrePaint});
    EXPECT_EQ(buttonStages, std::vector<forms::TCustomDrawStage>{forms::TCustomDrawStage::cdPrePaint});
    bar->OnAdvancedCustomDraw = nullptr;  // the vectors they fill go now
    bar->OnAdvancedCustomDrawButton = nullptr;
  }
  // The application's button event records every button it is called for.
  void RecordButtons(std::vector<forms::TToolButton*>& Painted) {
    bar->OnAdvancedCustomDrawButton = [&Painted](forms::TToolBar*, forms::TToolButton* b, forms::TCustomDrawState,
                                                 forms::TCustomDrawStage, forms::TTBCustomDrawFlags&,
                                                 bool&) { Painted.push_back(b); };
  }
  forms::TToolBar* bar = nullptr;
  TacToolBarVCLWnd* handler = nullptr;
};

TEST_F(ToolBarVCLWndTest, BarAndButtonsFromTheSkinWithTheApplicationsEventAfterEach) {
  Start(true, kToolBar);
  MakeBar(3, true);
  std::vector<forms::TToolButton*> seen;
  std::vector<forms::TCustomDrawStage> stages;
  bar->OnAdvancedCustomDrawButton = [&](forms::TToolBar*, forms::TToolButton* b, forms::TCustomDrawState,
                                        forms::TCustomDrawStage s, forms::TTBCustomDrawFlags&, bool&) {
    seen.push_back(b);
    stages.push_back(s);
  };
  Attach();
  EXPECT_EQ(handler->ToolBar, bar);
  EXPECT_EQ(handler->SkinData->SkinSection(), u"TOOLBAR");
  seen.clear();
  stages.clear();
  Repaint();
  EXPECT_EQ(ClientPixel(bar->Handle(), 200, 15), kBarRgb);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TPoint c = Centre(i);
    EXPECT_EQ(ClientPixel(bar->Handle(), c.x, c.y), kNormalRgb);
  }
  // Each button once, in the post-paint stage, after its skinned painting.
  ASSERT_EQ(seen.size(), 3u);
  for (forms::TCustomDrawStage s : stages) EXPECT_EQ(s, forms::TCustomDrawStage::cdPostPaint);
}

TEST_F(ToolBarVCLWndTest, CheckedButtonTakesThePressedLook) {
  Start(true, kToolBar);
  MakeBar(2, true);
  bar->Buttons(1)->SetStyle(forms::TToolButtonStyle::tbsCheck);
  bar->Buttons(1)->SetDown(true);
  Attach();
  Repaint();
  const TPoint plain = Centre(0), checked = Centre(1);
  std::uint32_t differing = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -11; dx <= 11; ++dx)
      differing += ClientPixel(bar->Handle(), plain.x + dx, plain.y + dy) !=
                   ClientPixel(bar->Handle(), checked.x + dx, checked.y + dy);
  EXPECT_GT(differing, 0u);
}

// A graphic control on the bar (not a tool button) is painted by the bar's skinned background painting, over the
// skin's background it has just copied.
TEST_F(ToolBarVCLWndTest, TheBarsBackgroundPaintingPaintsItsGraphicChildren) {
  Start(true, kToolBar);
  MakeBar(1, true);
  auto* g = new controltest::CountedChild(form);
  g->SetParent(bar);
  g->SetBounds(150, 4, 20, 20);
  Attach();
  Repaint();
  g->paints = 0;
  ASSERT_TRUE(bar->OnAdvancedCustomDraw);
  bool draw = true;
  bar->OnAdvancedCustomDraw(bar, TRect{0, 0, bar->Width(), bar->Height()}, forms::TCustomDrawStage::cdPrePaint, draw);
  EXPECT_FALSE(draw);
  EXPECT_EQ(g->paints, 1);
}

TEST_F(ToolBarVCLWndTest, HotTrackingOfANonFlatBarRepaintsOnlyTheChangedButtons) {
  Start(true, kToolBar);
  MakeBar(4, false);
  std::vector<forms::TToolButton*> painted;
  RecordButtons(painted);
  Attach();
  Repaint();
  auto move = [&](const TPoint& p) {
    painted.clear();
    win::SendMessageW(bar->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(p.x, p.y));
    Pump();
  };
  move(Centre(1));
  EXPECT_EQ(handler->HotButtonIndex, 1);
  EXPECT_EQ(painted, std::vector<forms::TToolButton*>{bar->Buttons(1)});
  EXPECT_EQ(ClientPixel(bar->Handle(), Centre(1).x, Centre(1).y), kHotRgb);
  move(Centre(2));
  EXPECT_EQ(handler->HotButtonIndex, 2);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_NE(std::find(painted.begin(), painted.end(), bar->Buttons(1)), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), bar->Buttons(2)), painted.end());
  EXPECT_EQ(ClientPixel(bar->Handle(), Centre(1).x, Centre(1).y), kNormalRgb);
  move(Centre(2));  // no change, nothing repainted
  EXPECT_TRUE(painted.empty());
  painted.clear();
  win::SendMessageW(bar->Handle(), forms::CM_MOUSELEAVE, 0, 0);
  Pump();
  EXPECT_EQ(handler->HotButtonIndex, -1);
  EXPECT_EQ(painted, std::vector<forms::TToolButton*>{bar->Buttons(2)});
  EXPECT_EQ(ClientPixel(bar->Handle(), Centre(2).x, Centre(2).y), kNormalRgb);
}

TEST_F(ToolBarVCLWndTest, ADropDownButtonIsTheDroppedOneWhileItsMenuIsOpen) {
  Start(true, kToolBar);
  MakeBar(2, false);
  forms::TToolButton* drop = bar->Buttons(1);
  drop->SetStyle(forms::TToolButtonStyle::tbsDropDown);
  auto* menu = new forms::TPopupMenu(form);
  auto* item = new forms::TMenuItem(menu);
  item->SetCaption(u"One");
  menu->Items()->Add(item);
  drop->SetDropdownMenu(menu);
  std::vector<forms::TToolButton*> painted;
  RecordButtons(painted);
  Attach();
  Repaint();
  win::SendMessageW(bar->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(Centre(1).x, Centre(1).y));
  ASSERT_EQ(handler->HotButtonIndex, 1);
  forms::TToolButton* droppedWhileOpen = nullptr;
  std::vector<forms::TToolButton*> paintedWhileOpen;
  menu->OnPopup = [&](rtl::TObject*) {
    droppedWhileOpen = handler->DroppedButton;
    paintedWhileOpen = painted;
  };
  painted.clear();
  // The menu closes on the Escape already waiting when it opens.
  for (auto kind : {display::EventKind::KeyDown, display::EventKind::KeyUp}) {
    display::Event e;
    e.kind = kind;
    e.vk = win::VK_ESCAPE;
    display::Headless().Inject(e);
  }
  const int x = drop->Left() + drop->Width() - 3, y = Centre(1).y;
  win::SendMessageW(bar->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(x, y));
  win::SendMessageW(bar->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(x, y));
  Pump();
  EXPECT_EQ(droppedWhileOpen, drop);
  EXPECT_EQ(paintedWhileOpen, std::vector<forms::TToolButton*>{drop});
  // Closed: no longer dropped nor hot, and painted so.
  EXPECT_EQ(handler->DroppedButton, nullptr);
  EXPECT_EQ(handler->HotButtonIndex, -1);
  EXPECT_GE(std::count(painted.begin(), painted.end(), drop), 2);
}

TEST_F(ToolBarVCLWndTest, AHotButtonThatGoesLeavesNoHotIndexBehind) {
  Start(true, kToolBar);
  MakeBar(3, false);
  Attach();
  Repaint();
  win::SendMessageW(bar->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(Centre(2).x, Centre(2).y));
  ASSERT_EQ(handler->HotButtonIndex, 2);
  bar->Buttons(2)->Free();
  EXPECT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(handler->HotButtonIndex, -1);
}

TEST_F(ToolBarVCLWndTest, ListBarWithoutImagesStartsItsTextsAtOne) {
  Start(true, kToolBar);
  MakeBar(1, true);
  bar->SetList(true);
  bar->SetShowCaptions(true);
  Attach();
  Repaint();
  const TRect r = handler->TextRect(bar->Buttons(0), 0);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, bar->Buttons(0)->Width() - 2);
}

TEST_F(ToolBarVCLWndTest, SkinRemovalGivesTheEventsBack) {
  Start(true, kToolBar);
  MakeBar(1, true);
  int own = 0;
  bar->OnAdvancedCustomDrawButton = [&](forms::TToolBar*, forms::TToolButton*, forms::TCustomDrawState,
                                        forms::TCustomDrawStage, forms::TTBCustomDrawFlags&, bool&) { ++own; };
  Attach();
  win::SendMessageW(bar->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_FALSE(bar->OnAdvancedCustomDraw);
  ASSERT_TRUE(bar->OnAdvancedCustomDrawButton);
  forms::TTBCustomDrawFlags flags;
  bool draw = true;
  bar->OnAdvancedCustomDrawButton(bar, bar->Buttons(0), {}, forms::TCustomDrawStage::cdPrePaint, flags, draw);
  EXPECT_EQ(own, 1) << "the application's own event is the bar's again";
}

// The application's bar and button events come back unchanged when the skin goes and when the handler leaves the
// bar with the skin still on (the window made again, the handler freed): the bar never calls a handler that left it.
// Events the application sets while the handler is on the bar are not taken back when the skin goes.
TEST_F(ToolBarVCLWndTest, EventsSetWhileSkinnedStayWhenTheSkinGoes) {
  Start(true, kToolBar);
  MakeBar(1, true);
  Attach();
  int bars = 0, buttons = 0;
  bar->OnAdvancedCustomDraw = [&](forms::TToolBar*, const TRect&, forms::TCustomDrawStage, bool&) { ++bars; };
  bar->OnAdvancedCustomDrawButton = [&](forms::TToolBar*, forms::TToolButton*, forms::TCustomDrawState,
                                        forms::TCustomDrawStage, forms::TTBCustomDrawFlags&, bool&) { ++buttons; };
  win::SendMessageW(bar->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  ASSERT_TRUE(bar->OnAdvancedCustomDraw);
  ASSERT_TRUE(bar->OnAdvancedCustomDrawButton);
  forms::TTBCustomDrawFlags flags;
  bool draw = true;
  bar->OnAdvancedCustomDraw(bar, TRect{0, 0, 10, 10}, forms::TCustomDrawStage::cdPrePaint, draw);
  bar->OnAdvancedCustomDrawButton(bar, bar->Buttons(0), {}, forms::TCustomDrawStage::cdPrePaint, flags, draw);
  EXPECT_EQ(bars, 1);
  EXPECT_EQ(buttons, 1);
  bar->OnAdvancedCustomDraw = nullptr;
  bar->OnAdvancedCustomDrawButton = nullptr;
}

TEST_F(ToolBarVCLWndTest, TheApplicationsEventsComeBackWhenTheSkinGoes) { EventsComeBackAfter(true); }
TEST_F(ToolBarVCLWndTest, TheApplicationsEventsComeBackWhenTheHandlerLeavesTheBar) { EventsComeBackAfter(false); }

}  // namespace
