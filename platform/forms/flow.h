#pragma once
// A page's controls laid out to the page's width by one of three policies, from the places they were made at (96 PPI):
//
// Wrap: the groups of a page laid out as the lines of a text are. The design is a run of bands, each a row of blocks
// side by side (a group, a stack of groups, a row of buttons). A block's place is chosen by five rules, asked in this
// order; a later one that applies takes the block from the one before it:
//  1. Beside: where the band has room for it at the design's gap right of the block before it, it stands there;
//  2. As columns: but a block that is a column of groups (or of rows) that the block after it cannot stand beside
//     stands as balanced columns of them side by side instead, where they fit and meet nothing;
//  3. Under: where it would reach past the page's right edge (or a block before it in the band did), it goes under
//     the blocks before it, as high as there is room for it beside what it does not reach across (at worst at the
//     page's margin under all of them), never above the block before it and beside it only right of that block's
//     last control, so the order reading across then down is the design's;
//  4. As a row: a block that is a column of groups stands as a row of them instead, where that ends higher up than
//     under (a page wide but short);
//  5. A column of its own: at the band's top instead, right of all the band placed before it and meeting nothing,
//     where that begins higher up than either: reading down each column, then across, keeps the design's order too,
//     so a page wide enough for two columns of blocks but not for the design's row of them uses its width before it
//     grows down.
// A block that gives way narrows first, down to its least width, and its groups lay their own rows out to the width
// they are given (a row of boxes wrapping, a caption column giving way), the groups under them moving down by what
// they grow. At the design's width nothing wraps or narrows: the page is laid out as designed. Only a block wider
// than the page at its least reaches past it, and the page scrolls across for it; down, only where the rows are
// taller than the page.
//
// Columns: the blocks of the design's single column (a run of controls that stays together: a row, or a group with
// its heading) laid out down, then across in as many columns as the page's width holds, so that a page given a wider
// window scrolls only when even those columns cannot hold its rows. The blocks keep their order, reading down then
// across, and are shared out so that the tallest column is as low as it can be. In one column the page is laid out
// as designed.
//
// Rows (given a row pitch by SetRowPitch): the bands' blocks follow each other across at their design gaps as the
// words of a line do; a block that would reach into the margin at the page's right begins a row of its own at the left margin,
// the blocks after it following, each row the pitch under the one before. A band's first block stays in its row.
// Each block keeps its controls' design places, a row moved down by whole pitches, and the content reaches a pitch
// below its last row's top, the margin kept at the right too.
//
// A field's caption (Caption) is measured at the page's density, where its text may need more than its design room
// scaled: the controls right of it in its block, and the blocks after it, move across by what it needs more, so that
// it keeps the design's gap to its field.
//
// Whichever the policy, the page's least content size is the layout's own: the least width is what the widest block
// needs at its least, and the height is what the content reaches laid out to the page's width (never less than that
// least). A page that is a strip along its parent's top or bottom edge is as tall as that.
//
// The page is laid out by it as its layout (TLayout): each layout of the page places the whole content once, and each
// group lays its rows out once for each layout of its own.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/forms/controls.h"

namespace forms {

// A group that lays its rows out to a width (in pixels, at `ppi`): places each of its controls through `place` (the
// rect within the group; an empty one keeps the control's size) and answers the group's height for that width.
// Measuring passes a `place` that does nothing. The density is the group's own: while a window is scaled, a group
// lays itself out at its new density before the page it stands on has taken it.
using TFlowPlace = std::function<void(TControl*, const TRect&)>;
using TFlowGroup = std::function<int(int width, int ppi, const TFlowPlace& place)>;

enum class TFlowPolicy { Wrap, Rows, Columns };

// The rule of a group's row of n boxes (or items) that wraps: as few rows as `room` holds boxes `pitch` apart (at
// least one a row), then as even as they can be. How many stand across, and in how many rows.
struct TEvenRows {
  int across, rows;
};
TEvenRows EvenRows(int n, int room, int pitch);

class TFlowLayout final : public TLayout {
 public:
  // `margin`: the page's margin at the left and above, where a wrapped row starts (Wrap, Rows), or at either side of
  // the columns (Columns); `gap`: the gap above a wrapped row (none in rows a pitch apart), or between two columns. At
  // 96 PPI.
  TFlowLayout(TFlowPolicy policy, int margin, int gap) : policy_(policy), margin_(margin), gap_(gap) {}
  // The page it is assigned to keeps a reference to it: it stays where it was made.
  TFlowLayout(const TFlowLayout&) = delete;
  TFlowLayout& operator=(const TFlowLayout&) = delete;
  // Starts a band of the design (Wrap; the columns have one); then a block of it, to which the controls after it
  // belong. A block of the columns reaches down to where the next one begins.
  void Band();
  void Block();
  // A control of the current block at its design place (taken now, before the window is scaled). A group that lays
  // its rows out itself gives its least width (96 PPI) and its layout; its children are placed by it.
  void Item(TControl* c, int least = 0, TFlowGroup group = {});
  // The controls given after this join the current band's k-th block (from 0) again, under those given it before;
  // Band and Block end it.
  void Rejoin(std::size_t k);
  // A control already given lays its rows out itself after all: its least width (96 PPI) and its layout, as Item
  // takes them, for a group whose layout can only be written once its children are made.
  void SetGroup(TControl* c, int least, TFlowGroup group);
  // A field's caption, a control of the current block at its design place: see above.
  void Caption(TControl* c);
  // Lays the page out by Rows, `pitch` apart (96 PPI; 0: by Wrap): see above.
  void SetRowPitch(int pitch) { policy_ = pitch ? TFlowPolicy::Rows : TFlowPolicy::Wrap, pitch_ = pitch; }
  // Makes this the page's layout, and each group's rows the group's.
  void AssignTo(TWinControl* page);
  // What the page's content needs at its least: the least width, and the height laid out to `width` where that is
  // wider (by default, to the least width). At the page's density; {0, 0} before AssignTo.
  TSize LeastSize(int width = 0) const;
  // The page's layout: its content placed to the width the area gives it (see PageWidth), and measured so.
  void Place(TWinControl* page, const TRect& area) override;
  TSize LeastSize(TWinControl* page, const TRect& area) override;
  bool TakesContentHeight() const override { return true; }

 private:
  struct Element {
    TControl* c;
    TRect d;  // its design place
    int least;
    TFlowGroup group;
    int block;
    bool caption;
  };
  struct BlockOf {
    int band;
    TRect d;  // the union of its elements' design places
    int least;
  };
  // The content laid out to `width` at `ppi`: each element's place, and how far right and down the controls then
  // reach (by their own sizes, as the page's scroll range measures them). The one routine placing and measuring go
  // through.
  struct Placing {
    std::vector<TRect> places;
    TSize reach;
  };
  Placing Place(int width, int ppi) const;
  std::vector<TRect> Wrapped(int width, int ppi) const;
  Placing InRows(int width, int ppi) const;
  // How many pixels the captions of `block` left of `left` (96 PPI) push a control there across, at `ppi`.
  int Pushed(int block, int left, int ppi) const;
  // Whether `r` meets any of the first `count` elements placed (those shown).
  bool Meets(const std::vector<TRect>& placed, std::size_t count, const TRect& r) const;
  // A block that is a column of rows stood as columns of them side by side: each element's column's left (pixels)
  // and the top of that column's first row (96 PPI); empty where the block stands as designed.
  struct SideBySide {
    std::vector<int> left, top;
    int blockLeft = 0;  // 96 PPI
    TRect Place(const TRect& d, std::size_t k, int blockTop, int rowShift, const TDesignScale& px) const;
  };
  SideBySide Balance(const std::vector<TRect>& placed, std::size_t first, std::size_t end, int x, int rowShift,
                     int width, int ppi) const;
  // A Wrap's block being placed and what its band holds before it: what the placement rules look at (pixels).
  struct Around {
    const std::vector<TRect>& placed;  // every element placed so far
    int width, ppi;
    std::size_t first = 0;           // the band's first element
    int shift = 0, top = 0;          // how far down the band moved, and its top
    bool wrapped = false;            // whether a block of the band before this one went past the right edge
    const BlockOf* prior = nullptr;  // the band's block before this one
    TRect before{}, last{};          // where that block went, and its last element
    const BlockOf* b = nullptr;
    std::size_t begin = 0, end = 0;  // the block's elements
    int w = 0, least = 0;            // its width as designed and at its least, with what its captions need more
    int beside = 0;                  // its left beside the block before it, at the design's gap
  };
  // A place a rule offers a block (none where not `found`): its left, where its design top goes and how far down it
  // reaches (pixels), standing as designed, with its groups in a row, or with its rows as columns side by side.
  struct Spot {
    enum class Shape { Designed, Row, Columns } shape = Shape::Designed;
    bool found = false;
    int left = 0, top = 0, bottom = 0;
    SideBySide columns;
  };
  // Wrap's placement rules for a block, in the order `Choose` asks them (see the .cpp): where the band has room for
  // it, Beside, then AsColumns in its stead; past the right edge, Under, then AsRow where that ends higher up, then
  // OwnColumn where that begins higher up still.
  Spot Choose(const Around& a) const;
  // Whether the block would reach past the page's right edge, or a block before it in its band did.
  bool PastEdge(const Around& a) const;
  Spot Beside(const Around& a) const;
  Spot AsColumns(const Around& a) const;
  Spot Under(const Around& a) const;
  Spot AsRow(const Around& a, int under) const;
  Spot OwnColumn(const Around& a) const;
  std::pair<int, int> Highest(const Around& a, int wanted, bool narrows, int at) const;
  int Lay(const Around& a, const Spot& s, std::vector<TRect>& out) const;
  // An element's width scaled, and its height at that width (a group's by its layout).
  int Wide(std::size_t j, int ppi) const;
  int Tall(std::size_t j, int ppi) const;
  std::vector<TRect> InColumns(int width, int ppi) const;
  // How many columns a page `width` wide holds at `ppi` (at least one), and the first block of each of `n`.
  int ColumnCount(int width, int ppi) const;
  std::vector<int> ColumnStarts(int n) const;
  int LeastWidth(int ppi) const;
  // The width the content is laid out to in the area `r` the page's layout is given: see the .cpp.
  int PageWidth(const TRect& r) const;
  TFlowPolicy policy_;
  int margin_, gap_;
  int pitch_ = 0;  // the rows' pitch (Rows)
  std::vector<Element> elements_;
  std::vector<BlockOf> blocks_;
  std::vector<TRect> bands_;  // each band's design extent
  // A group's layout: its rows laid out once to the group's width.
  class GroupRows final : public TLayout {
   public:
    explicit GroupRows(TFlowGroup rows) : rows_(std::move(rows)) {}
    void Place(TWinControl* group, const TRect& area) override;
    TSize LeastSize(TWinControl* group, const TRect& area) override;

   private:
    TFlowGroup rows_;
  };
  TWinControl* page_ = nullptr;
  int rejoined_ = -1;  // the block the controls given now join again (Rejoin); -1: the last one begun
  std::vector<std::unique_ptr<GroupRows>> groupRows_;
};

}  // namespace forms
