// The windows with pages as the user first meets them: the Дилок 7Т2 window opened from its tile and the controller
// window show every tab whole, with no scroll arrows (nor, in the skin, the page list's button) over a caption while
// the tabs fit, and the page of the tab that is active is drawn on the screen, not a blank one; a click on each tab
// brings up its page. On a dense desktop the windows are scaled before they show; on a small screen a window is
// fitted to the screen, and a row of tabs that does not fit then scrolls with its arrows (the dense tests run this
// once on a 1366 x 900 screen).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "console/Ob_Fr.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/Dilok7t2.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sPageControl.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

// The pixels of a picture that differ from its most frequent colour: none on a page never drawn.
int Drawn(const Picture& p) {
  std::map<std::uint32_t, int> count;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ++count[p.Pixel(x, y)];
  int most = 0;
  for (const auto& [colour, n] : count) most = std::max(most, n);
  return p.width * p.height - most;
}

// What the page control shows: while its tabs fit, each tab whole and nothing over them; in a window fitted to a
// screen too small for its tabs, the row's arrows and the active tab in the row's view. The active page lies in the area below
// the tabs and is drawn on the screen.
void ExpectTabsAndPage(skin::TsPageControl* pc, const std::string& window, bool tabsFit) {
  SCOPED_TRACE(window + ", page \"" + rtl::StringToUtf8(pc->ActivePage()->Caption()) + "\"");
  if (tabsFit) {
    for (int i = 0; i < pc->VisiblePageCount(); ++i) EXPECT_TRUE(TabShows(pc, i)) << "tab " << i << " is not whole";
    EXPECT_FALSE(TabArrows(pc)) << "scroll arrows over the tabs";
    EXPECT_FALSE(pc->DropBtn && pc->DropBtn->Showing()) << "the page list's button over the tabs";
  } else {
    EXPECT_TRUE(TabArrows(pc)) << "no scroll arrows for tabs that do not fit";
    EXPECT_TRUE(TabShows(pc, pc->ActivePage()->TabIndex(), false)) << "the active tab is out of view";
  }
  forms::TTabSheet* page = pc->ActivePage();
  EXPECT_TRUE(page->Showing());
  EXPECT_EQ(page->BoundsRect(), pc->DisplayRect());
  // What the screen shows of the tab row and of the page's top quarter (where its first fields are; the rest of a
  // window cut to a small screen may lie beyond the screen's edge).
  const win::POINT o = At(pc, 0, 0);
  const int cut = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int right = std::min<int>(o.x + pc->Width(), cut);
  const Picture tabs = Screen({o.x, o.y, right, o.y + page->Top()});
  const Picture fields = Screen({o.x + page->Left(), o.y + page->Top(), right, o.y + page->Top() + page->Height() / 4});
  EXPECT_GT(Drawn(tabs), 2000) << "no tabs drawn";
  EXPECT_GT(Drawn(fields), 1000) << "a blank page";
  if (::testing::Test::HasFailure())
    Screen(WindowArea(pc->Handle()))
        .Write(std::string(::testing::TempDir()) + "pages-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
}

// The window as it opens, then each tab clicked in turn; a tab out of the row's view is brought in with the row's
// right arrow first, as a user does. Whether the tabs fit is read from the row as the window opens: it does not
// scroll.
void ExpectEveryPage(skin::TsPageControl* pc, const std::string& window) {
  const bool fit = !pc->TabRow().scrolls;
  ExpectTabsAndPage(pc, window, fit);
  int clicked = 0;
  for (int i = 0; i < pc->PageCount(); ++i) {
    skin::TsTabSheet* page = pc->GetPage(i);
    if (!page->TabVisible()) continue;
    ++clicked;
    ASSERT_TRUE(ClickTab(pc, page, fit)) << window << ": the tab of page " << i << " does not bring it up";
    ExpectTabsAndPage(pc, window, fit);
  }
  EXPECT_GE(clicked, 4) << window;
}

// "Текст" with a Дилок 7Т2 at address 10 (pressed from code: on a small screen the main window's top bar runs past
// its edge), the status typed into it.
void ApplyStatus() {
  const bool typed = WhileOpen([] { Form1->sButton5->Click(); }, [] { return console::Form10->Visible(); },
                               [] {
                                 TypeStatus({"$LTRT00120000", "60A"});
                               });
  ASSERT_TRUE(typed) << "the text dialog did not come up";
  ASSERT_TRUE(SettleUntil([] { return !console::Form10->Visible() && Form1->plitki.size() == 1; }));
}

TEST_P(Desktop, WindowsWithPagesShowEveryTabAndTheirPages) {
  ASSERT_NO_FATAL_FAILURE(ApplyStatus());
  devices::TForm9* dk72 = devices::Form9;
  const bool opened = WhileOpen([] { DoubleClick(Centre(Form1->plitki[0]->sPanel1)); }, [&] { return dk72->Visible(); },
                                [&] {
                                  Pass(500);  // the window's show animation ends
                                  Settle();
                                  ExpectEveryPage(dk72->sPageControl1, "Дилок 7Т2");
                                  dk72->Close();
                                });
  ASSERT_TRUE(opened) << "the Дилок 7Т2 window did not open";
  ASSERT_TRUE(SettleUntil([&] { return !dk72->Visible(); }));
  console::TForm3* controller = console::Form3;
  WhileModal(
      controller, [&] { controller->ShowModal(); },
      [&] {
        Pass(500);
        Settle();
        ExpectEveryPage(controller->sPageControl1, "ЛТР40");
        controller->Close();
      });
}

}  // namespace
}  // namespace xtest
