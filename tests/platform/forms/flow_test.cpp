// The flow layout: blocks wrapping to a page's width or shared out over balanced columns, and the least size the
// layout answers for its page.
#include <gtest/gtest.h>

#include <list>

#include "platform/forms/containers.h"
#include "platform/forms/flow.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

// A box laid out again to its content's extent where that is taller than its view, as a page of a page control is.
class Page : public TScrollBox {
 public:
  explicit Page(TComponent* o) : TScrollBox(o) {
    SetLeastFromContent(true);
    SetBorderStyle(TBorderStyle::bsNone);
  }
};

class Flow : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form = NewForm(900, 600);
    page = new Page(form);
    page->SetParent(form);
  }
  // A panel on the page at its design place.
  TPanel* Panel(int x, int y, int w, int h) { return Put<TPanel>(page, x, y, w, h); }
  // Gives the page this client size (it has no border) and lets it lay out.
  void Size(int w, int h) {
    page->SetBounds(0, 0, w, h);
    Pump();
  }
  // A layout for the page: it outlives the forms, which the fixture frees after the test.
  TFlowLayout& Layout(TFlowPolicy policy, int margin, int gap) { return flows.emplace_back(policy, margin, gap); }
  TForm* form = nullptr;
  Page* page = nullptr;
  std::list<TFlowLayout> flows;
};

// Two bands: three groups side by side over a wide one. Wider than the design, all stands as designed; narrower,
// the group that would reach past the edge goes under the ones before it, as high as there is room for it, then
// narrows down to its least width; the band under a wrapped band starts under all of it. A band or block begun
// with no controls given it counts for nothing.
TEST_F(Flow, WrappedBlocksGoAsHighAsThereIsRoom) {
  TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 8);
  flow.Band();
  flow.Block();
  flow.Band();
  flow.Block();
  TPanel* a = Panel(8, 8, 200, 100);
  flow.Item(a);
  flow.Block();
  TPanel* b = Panel(216, 8, 200, 40);
  flow.Item(b);
  flow.Block();
  TPanel* c = Panel(424, 8, 200, 50);
  flow.Item(c);
  flow.Block();
  flow.Band();
  flow.Band();
  flow.Block();
  TPanel* d = Panel(8, 116, 600, 30);
  int groupWidth = 0;
  // A group that lays its own rows out: a row of 100 px cells wrapping to its width, 30 px a row.
  flow.Item(d, 300, [&](int width, int, const TFlowPlace&) {
    groupWidth = width;
    const int perRow = std::max(1, width / 100);
    return 30 * ((6 + perRow - 1) / perRow);
  });
  flow.Band();
  flow.Block();
  flow.AssignTo(page);
  struct Case {
    int width;
    TRect a, b, c;
    int dTop, dWidth;
  } cases[] = {
      {700, {8, 8, 208, 108}, {216, 8, 416, 48}, {424, 8, 624, 58}, 116, 600},
      // c wraps under b, which it reaches across, right of a
      {500, {8, 8, 208, 108}, {216, 8, 416, 48}, {216, 56, 416, 106}, 116, 492},
      // b wraps under a; c follows it, beside it
      {300, {8, 8, 208, 108}, {8, 116, 208, 156}, {8, 164, 208, 214}, 222, 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    Size(k.width, 1000);
    for (auto [control, want] : {std::pair{a, k.a}, {b, k.b}, {c, k.c}}) EXPECT_EQ(control->BoundsRect(), want);
    EXPECT_EQ(d->Top(), k.dTop);
    EXPECT_EQ(d->Width(), k.dWidth);
    EXPECT_EQ(groupWidth, k.dWidth) << "the group lays its rows out to the width it is given";
    EXPECT_EQ(d->Height(), 30 * ((6 + std::max(1, k.dWidth / 100) - 1) / std::max(1, k.dWidth / 100)));
  }
}

// A page wide enough for two columns of blocks but not for the design's three: the settings page's column of groups,
// a wide group, and a narrow column. The wide one wraps under the first; the narrow one, which fits beside neither
// where the rule of the row would put it, begins a column of its own at the band's top, right of the first, since
// all placed before it begins left of it. Where a block placed before begins right of that column, reading down then
// across would change the order: the narrow one goes under the wide one.
TEST_F(Flow, ABlockPastTheEdgeBeginsAColumnOfItsOwnAtTheBandsTop) {
  for (const bool rightOfIt : {false, true}) {
    SCOPED_TRACE(rightOfIt ? "a block placed before begins right of it" : "all begins left of it");
    page = new Page(form);
    page->SetParent(form);
    TFlowLayout flow(TFlowPolicy::Wrap, 8, 8);
    flow.Band();
    flow.Block();
    for (int y = 8; y < 300; y += 100) flow.Item(Panel(8, y, 200, 92));
    flow.Block();
    TPanel* wide = Panel(216, 8, 320, 300);
    flow.Item(wide);
    if (rightOfIt) flow.Item(Panel(216 + 240, 316, 80, 20));
    flow.Block();
    TPanel* narrow = Panel(544, 8, 100, 100);
    flow.Item(narrow);
    flow.AssignTo(page);
    Size(400, 1000);
    EXPECT_EQ(wide->BoundsRect(), (TRect{8, 308, 328, 608}));
    EXPECT_EQ(narrow->BoundsRect(), rightOfIt ? (TRect{8, 644, 108, 744}) : (TRect{216, 8, 316, 108}));
  }
}

// A column of groups that the block after it cannot stand beside stands as balanced columns of them, read down each,
// then across, where they fit; not where a column would meet a control of the band above it that reaches down.
TEST_F(Flow, AColumnOfGroupsTheNextBlockCannotStandBesideStandsAsBalancedColumns) {
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above ? "a control above reaches down" : "nothing above");
    page = new Page(form);
    page->SetParent(form);
    TFlowLayout flow(TFlowPolicy::Wrap, 8, 8);
    if (above) {
      flow.Band();
      flow.Block();
      flow.Item(Panel(116, 0, 100, 30));
    }
    flow.Band();
    flow.Block();
    std::vector<TPanel*> column;
    for (int y = 20; y < 200; y += 48) {
      column.push_back(Panel(8, y, 100, 40));
      flow.Item(column.back());
    }
    flow.Block();
    TPanel* wide = Panel(116, 20, 400, 100);
    flow.Item(wide);
    flow.AssignTo(page);
    Size(300, 1000);
    const std::vector<TPoint> want = above ? std::vector<TPoint>{{8, 20}, {8, 68}, {8, 116}, {8, 164}}
                                           : std::vector<TPoint>{{8, 20}, {8, 68}, {116, 20}, {116, 68}};
    for (std::size_t i = 0; i < column.size(); ++i)
      EXPECT_EQ((TPoint{column[i]->Left(), column[i]->Top()}), want[i]) << i;
    EXPECT_EQ(wide->Top(), (above ? 164 : 68) + 40 + 8) << "under the column";
  }
}

// Given a row pitch, the blocks follow each other across as the words of a line do: one that would reach into the
// margin at the right begins a row of its own at the left margin, a pitch under the row before, the blocks after it
// following it there; a band's first block stays in its row. The content reaches a pitch below its last row's top,
// the margin kept at the right. (Without the pitch the last block would go up beside the one before it.)
TEST_F(Flow, RowsAPitchApartWrapAsTheLinesOfAText) {
  TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 0);
  flow.SetRowPitch(40);
  flow.Band();
  flow.Block();
  TPanel* a = Panel(8, 6, 100, 28);
  flow.Item(a);
  flow.Block();
  TPanel* b = Panel(120, 10, 200, 20);
  flow.Item(b);
  flow.Block();
  TPanel* c = Panel(330, 6, 60, 28);
  flow.Item(c);
  flow.AssignTo(page);
  struct Case {
    int width;
    TPoint b, c;
    int height;
  } cases[] = {
      {398, {120, 10}, {330, 6}, 46},  // all in the design's row, the margin kept at the right
      {397, {120, 10}, {8, 46}, 86},   // c wraps
      {300, {8, 50}, {218, 46}, 86},   // b wraps; c follows it at its design gap
      {200, {8, 50}, {8, 86}, 126},    // each in a row of its own
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    Size(k.width, 1000);
    EXPECT_EQ(a->BoundsRect(), (TRect{8, 6, 108, 34}));
    EXPECT_EQ((TPoint{b->Left(), b->Top()}), k.b);
    EXPECT_EQ((TPoint{c->Left(), c->Top()}), k.c);
    EXPECT_EQ(flow.LeastSize(k.width).cy, k.height);
  }
  EXPECT_EQ(flow.LeastSize().cx, 8 + 200 + 8) << "the widest block at the margin, with the margin at the right";
  EXPECT_EQ(flow.LeastSize().cy, 126);
}

// A panel whose bevel insets its area counts its width, and the margin at its right, from its edges, as the design
// places count from its left edge: its row holds up to the same width as a page's without a bevel.
TEST_F(Flow, ABevelledPanelCountsItsMarginsFromItsEdges) {
  auto* panel = Put<TPanel>(form, 0, 0, 500, 100);
  ASSERT_NE(panel->BevelOuter(), TPanelBevel::bvNone);
  TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 0);
  flow.SetRowPitch(40);
  flow.Block();
  flow.Item(Put<TPanel>(panel, 8, 6, 100, 28));
  flow.Block();
  TPanel* last = Put<TPanel>(panel, 290, 6, 100, 28);
  flow.Item(last);
  flow.AssignTo(panel);
  for (auto [width, place] : {std::pair{398, TPoint{290, 6}}, {397, TPoint{8, 46}}}) {
    panel->SetWidth(width);
    Pump();
    EXPECT_EQ((TPoint{last->Left(), last->Top()}), place) << width;
  }
}

// A field's caption measured wider than its room (as its text may be at another density) keeps the design's gap to
// its field: the field and what follows it move across by what the caption needs more, and the block after it wraps
// sooner; a caption no wider than its room moves nothing. Alike in rows and where blocks wrap as high as there is
// room.
TEST_F(Flow, AFieldsCaptionWiderThanItsRoomMovesItsFieldAcross) {
  for (const int pitch : {0, 40}) {
    SCOPED_TRACE(pitch ? "in rows" : "wrapping as high as there is room");
    page = new Page(form);
    page->SetParent(form);
    TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 8);
    flow.SetRowPitch(pitch);
    flow.Band();
    flow.Block();
    TPanel* caption = Panel(8, 8, 40, 20);
    flow.Caption(caption);
    TPanel* field = Panel(56, 8, 100, 20);
    flow.Item(field);
    flow.Block();
    TPanel* next = Panel(170, 8, 50, 20);
    flow.Item(next);
    flow.AssignTo(page);
    struct Case {
      int captionWidth, width, field, next;
      bool wrapped;
    } cases[] = {
        {30, 600, 56, 170, false}, {40, 600, 56, 170, false}, {52, 600, 68, 182, false},
        {40, 230, 56, 170, false}, {60, 230, 76, 8, true},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.captionWidth) + " wide, on a page " + std::to_string(k.width) + " wide");
      caption->SetWidth(k.captionWidth);
      Size(k.width, 500);
      page->Realign();
      Pump();
      EXPECT_EQ(field->Left(), k.field);
      EXPECT_EQ(next->Left(), k.next);
      EXPECT_EQ(next->Top() > 8, k.wrapped);
    }
  }
}

// Blocks of one design column shared out over as many columns as the width holds, the tallest as low as it can be.
TEST_F(Flow, ColumnsHoldTheBlocksInOrderBalanced) {
  TFlowLayout& flow = Layout(TFlowPolicy::Columns, 8, 10);
  const int heights[] = {100, 40, 40, 40, 100, 60};
  std::vector<TPanel*> blocks;
  for (int y = 4; int h : heights) {
    flow.Block();
    blocks.push_back(Panel(8, y, 100, h - 4));
    flow.Item(blocks.back());
    y += h;
  }
  flow.AssignTo(page);
  struct Case {
    int width;
    std::vector<int> column;  // each block's column
  } cases[] = {
      {200, {0, 0, 0, 0, 0, 0}},
      {226, {0, 0, 0, 1, 1, 1}},  // 220 columns of two would reach 100+40+40 / 40+100+60: the tallest 200
      {400, {0, 0, 1, 1, 2, 2}},
      {1000, {0, 1, 2, 3, 4, 5}},  // a block a column where the width holds them all
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    Size(k.width, 1000);
    int top = 4;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(i);
      if (i > 0 && k.column[i] != k.column[i - 1]) top = 4;
      EXPECT_EQ(blocks[i]->Left(), 8 + 110 * k.column[i]);
      EXPECT_EQ(blocks[i]->Top(), top);
      top += heights[i];
    }
  }
}

// A page laid out to its content counts its columns by its view: just too narrow for a second column once its bar
// is shown, its rows, which two columns would not fit in its height either, stay in one column and it scrolls down
// only.
TEST_F(Flow, ColumnsAreCountedByTheViewOfAPageLaidOutToItsContent) {
  TFlowLayout& flow = Layout(TFlowPolicy::Columns, 8, 10);
  for (int b = 0; b < 4; ++b) {
    flow.Block();
    flow.Item(Panel(8, b * 100, 100, 90));
  }
  flow.AssignTo(page);
  Size(226, 150);
  EXPECT_TRUE(page->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(page->HorzScrollBar()->IsScrollBarVisible());
  for (int i = 0; i < page->ControlCount(); ++i) EXPECT_EQ(page->Controls(i)->Left(), 8) << i;
}

// Three groups side by side over a wide one that narrows down to 250 and grows twice as tall below 400.
void MakeWrapped(TFlowLayout& flow, TWinControl* page) {
  flow.Band();
  for (int x = 8; x < 600; x += 150) {
    flow.Block();
    flow.Item(ctltest::ControlTest::Put<TPanel>(page, x, 8, 140, 60));
  }
  flow.Band();
  flow.Block();
  flow.Item(ctltest::ControlTest::Put<TPanel>(page, 8, 80, 400, 30), 250,
            [](int width, int, const TFlowPlace&) { return width < 400 ? 60 : 30; });
}

// The least size the layout answers is what placing needs: a page given it shows no bar, one a pixel narrower or
// shorter shows one.
TEST_F(Flow, TheLeastSizeIsWhatPlacingNeeds) {
  const auto columns = [&](TFlowLayout& flow, TWinControl*) {
    for (int y = 4; y < 400; y += 50) {
      flow.Block();
      flow.Item(Panel(8, y, 180, 46));
    }
  };
  struct Case {
    const char* name;
    TFlowPolicy policy;
    std::function<void(TFlowLayout&, TWinControl*)> make;
    TSize least;
  } cases[] = {{"wrap", TFlowPolicy::Wrap, MakeWrapped, {258, 8 + 4 * 68 + 60}},  // one group a row
               {"columns", TFlowPolicy::Columns, columns, {188, 400}}};           // one column
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    page = new Page(form);
    page->SetParent(form);
    TFlowLayout& flow = Layout(k.policy, 8, 8);
    k.make(flow, page);
    flow.AssignTo(page);
    Size(800, 800);
    const TSize least = flow.LeastSize();
    EXPECT_EQ(least.cx, k.least.cx);
    EXPECT_EQ(least.cy, k.least.cy);
    struct {
      int w, h;
      bool across, down;
    } sizes[] = {{least.cx, least.cy, false, false},
                 {least.cx - 1, least.cy, true, false},
                 {least.cx, least.cy - 1, false, true}};
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
      Size(800, 800);
      // The page's client area is the size asked once the bar it is to show takes its room.
      Size(s.w + (s.down ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0),
           s.h + (s.across ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0));
      EXPECT_EQ(page->HorzScrollBar()->IsScrollBarVisible(), s.across);
      EXPECT_EQ(page->VertScrollBar()->IsScrollBarVisible(), s.down);
    }
  }
}

// A block joined again and a group's layout given after its item lay the page out as the same design given in
// order would: a page made in the order Tab takes its controls need not be made in its layout's order.
TEST_F(Flow, ABlockJoinedAgainAndAGroupsLayoutGivenLateLayOutAsInOrder) {
  // Two blocks of a band; the first gets its last control after the second was begun, and the second is a group
  // that lays its two rows out itself, one under the other where it is narrow.
  const auto make = [&](TFlowLayout& flow, bool late) {
    const TFlowGroup rows = [](int width, int ppi, const TFlowPlace&) { return width < 300 ? 120 : 60; };
    TPanel* a = Panel(8, 8, 200, 100);
    flow.Item(a);
    TPanel* aa = Panel(8, 116, 200, 30);
    if (!late) flow.Item(aa);
    flow.Block();
    TPanel* g = Panel(216, 8, 400, 60);
    if (late) {
      flow.Item(g);
      flow.Rejoin(0);
      flow.Item(aa);
      flow.SetGroup(g, 200, rows);
    } else {
      flow.Item(g, 200, rows);
    }
    flow.AssignTo(page);
    return std::vector<TControl*>{a, aa, g};
  };
  std::vector<std::vector<TRect>> places[2];
  for (bool late : {false, true}) {
    page = new Page(form);
    page->SetParent(form);
    const auto controls = make(Layout(TFlowPolicy::Wrap, 8, 8), late);
    for (int w : {700, 500, 420, 300, 220}) {
      Size(w, 500);
      std::vector<TRect> at;
      for (TControl* c : controls) at.push_back(c->BoundsRect());
      places[late].push_back(at);
    }
  }
  EXPECT_EQ(places[1], places[0]);
  EXPECT_NE(places[0].front(), places[0].back());  // the widths tried do lay it out differently
}

// n boxes in the fewest rows the room holds, as even as they can be.
TEST(FlowRows, EvenRows) {
  struct Case {
    int n, room, pitch, across, rows;
  } cases[] = {{8, 800, 80, 8, 1}, {8, 560, 80, 4, 2},  {8, 400, 80, 4, 2},   {8, 240, 80, 3, 3},
               {8, 79, 80, 1, 8},  {5, 300, 128, 2, 3}, {5, 1000, 128, 5, 1}, {5, 0, 128, 1, 5}};
  for (const Case& c : cases) {
    const TEvenRows r = EvenRows(c.n, c.room, c.pitch);
    EXPECT_EQ(r.across, c.across) << c.n << " in " << c.room;
    EXPECT_EQ(r.rows, c.rows) << c.n << " in " << c.room;
  }
}

// A page's layout places its whole content once a layout, and a group's rows are laid out once a layout of the group:
// how often a group's rows are asked for does not grow with the controls beside it on the page or in it.
TEST_F(Flow, APageAndAGroupAreLaidOutOnceALayout) {
  struct Counts {
    int page, group;
  };
  const auto count = [&](int n) {
    page = new Page(form);
    page->SetParent(form);
    TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 8);
    TPanel* group = Panel(8, 8, 400, 40);
    std::vector<TPanel*> cells;
    for (int i = 0; i < n; ++i) cells.push_back(Put<TPanel>(group, 0, 0, 30, 20));
    int asked = 0;
    flow.Item(group, 100, [&](int width, int, const TFlowPlace& place) {
      ++asked;
      const int perRow = std::max(1, width / 40);
      for (int i = 0; i < n; ++i) place(cells[static_cast<std::size_t>(i)], {i % perRow * 40, i / perRow * 25, 0, 0});
      return 25 * ((n + perRow - 1) / perRow);
    });
    for (int i = 0; i < n; ++i) {
      flow.Block();
      flow.Item(Panel(8 + 50 * i, 60, 40, 20));
    }
    flow.AssignTo(page);
    Size(800, 600);
    asked = 0;
    page->Realign();
    const int onPage = asked;
    asked = 0;
    group->Realign();
    EXPECT_EQ(cells.back()->Left(), (n - 1) % 10 * 40) << "the group's rows laid out";
    return Counts{onPage, asked};
  };
  const Counts few = count(1), many = count(12);
  EXPECT_EQ(many.page, few.page) << "the page placed once for each control on it";
  EXPECT_EQ(few.group, 1);
  EXPECT_EQ(many.group, 1) << "the group's rows laid out once for each control in it";
}

// A container measures a strip laid out by the layout by the layout's least width, not by how far the strip's
// controls reach at the width it has now.
TEST_F(Flow, AContainerMeasuresTheStripByItsLeastWidth) {
  auto* holder = Put<TPanel>(form, 0, 0, 800, 300);
  holder->SetBevelOuter(TPanelBevel::bvNone);
  auto* strip = Put<TPanel>(holder, 0, 0, 800, 200);
  strip->SetBevelOuter(TPanelBevel::bvNone);
  strip->SetAlign(TAlign::alTop);
  TFlowLayout& flow = Layout(TFlowPolicy::Wrap, 8, 8);
  MakeWrapped(flow, strip);
  flow.AssignTo(strip);
  holder->Realign();
  Pump();
  EXPECT_EQ(strip->Controls(3)->Left(), 458) << "laid out as designed";
  EXPECT_EQ(flow.LeastSize().cx, 258);
  EXPECT_EQ(strip->LeastSize().cx, 258);
  EXPECT_EQ(holder->LeastSize().cx, 258);
}

}  // namespace
