#include "platform/forms/flow.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "platform/forms/forms.h"

namespace forms {

namespace {
constexpr TRect kNothing{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// What a group is given to place its controls by where it is only measured.
const TFlowPlace nowhere = [](TControl*, const TRect&) {};

void Unite(TRect& u, const TRect& d) {
  u = {std::min(u.left, d.left), std::min(u.top, d.top), std::max(u.right, d.right), std::max(u.bottom, d.bottom)};
}
}  // namespace

// A band or block begun again before any control was given it stays the one begun: one with no controls has no
// extent to lay out by.
TEvenRows EvenRows(int n, int room, int pitch) {
  const int fit = std::clamp(room / pitch, 1, std::max(n, 1));
  const int rows = (n + fit - 1) / fit;
  return {(n + rows - 1) / rows, rows};
}

void TFlowLayout::Band() {
  rejoined_ = -1;
  if (bands_.empty() || bands_.back().left != INT_MAX) bands_.push_back(kNothing);
}

void TFlowLayout::Block() {
  rejoined_ = -1;
  if (bands_.empty()) Band();
  const int band = static_cast<int>(bands_.size()) - 1;
  if (!blocks_.empty() && blocks_.back().d.left == INT_MAX)
    blocks_.back().band = band;
  else
    blocks_.push_back({band, kNothing, 0});
}

// A block gives way down to what its widest element cannot give.
namespace {
int LeastRight(const TRect& d, int least) { return d.left + (least ? least : d.right - d.left); }
}  // namespace

void TFlowLayout::Item(TControl* c, int least, TFlowGroup group) {
  if (rejoined_ < 0 && (blocks_.empty() || blocks_.back().band != static_cast<int>(bands_.size()) - 1)) Block();
  const int block = rejoined_ >= 0 ? rejoined_ : static_cast<int>(blocks_.size()) - 1;
  const TRect d = c->BoundsRect();
  elements_.push_back({c, d, least, std::move(group), block, false});
  BlockOf& b = blocks_[static_cast<std::size_t>(block)];
  Unite(b.d, d);
  Unite(bands_[static_cast<std::size_t>(b.band)], d);
  b.least = std::max(b.least, LeastRight(d, least));
}

void TFlowLayout::Rejoin(std::size_t k) {
  const int band = static_cast<int>(bands_.size()) - 1;
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    if (blocks_[b].band == band && k-- == 0) {
      rejoined_ = static_cast<int>(b);
      return;
    }
}

void TFlowLayout::SetGroup(TControl* c, int least, TFlowGroup group) {
  const auto el = std::ranges::find(elements_, c, &Element::c);
  if (el == elements_.end()) return;
  el->least = least;
  el->group = std::move(group);
  BlockOf& b = blocks_[static_cast<std::size_t>(el->block)];
  b.least = 0;
  for (const Element& e : elements_)
    if (e.block == el->block) b.least = std::max(b.least, LeastRight(e.d, e.least));
}

void TFlowLayout::Caption(TControl* c) {
  Item(c);
  elements_.back().caption = true;
}

// A caption keeps its design gap to the nearest control right of it in its block: what its text measures more than
// its room scaled moves that control across, and all right of it with it. Each length is scaled from the design as
// the controls' places are, so that a caption that needs no more than its room moves nothing.
int TFlowLayout::Pushed(int block, int left, int ppi) const {
  const TDesignScale px{ppi};
  int pushed = 0;
  for (const Element& caption : elements_) {
    if (!caption.caption || caption.block != block || caption.d.left >= left) continue;
    int next = INT_MAX;
    for (const Element& el : elements_)
      if (el.block == block && el.d.left >= caption.d.right) next = std::min(next, el.d.left);
    const int gap = next == INT_MAX ? 0 : next - caption.d.right;
    pushed += std::max(0, px(caption.d.left) + caption.c->Width() + px(gap) - px(caption.d.right + gap));
  }
  return pushed;
}

TFlowLayout::Placing TFlowLayout::InRows(int width, int ppi) const {
  const TDesignScale px{ppi};
  Placing p{std::vector<TRect>(elements_.size()), {0, 0}};
  int wraps = 0;  // the rows begun so far by blocks that wrapped
  for (std::size_t band = 0; band < bands_.size(); ++band) {
    // How far the row's blocks move across: at 96 PPI (to the margin, once wrapped), and by how many pixels more
    // (what the captions before them in the row need more).
    int across = 0, more = 0;
    bool first = true;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const BlockOf& k = blocks_[b];
      if (k.band != static_cast<int>(band)) continue;
      const int block = static_cast<int>(b), wider = Pushed(block, INT_MAX, ppi);
      if (!first && px(k.d.right + across) + more + wider > width - px(margin_))
        ++wraps, across = margin_ - k.d.left, more = 0;
      first = false;
      for (std::size_t e = 0; e < elements_.size(); ++e) {
        const Element& el = elements_[e];
        if (el.block != block) continue;
        const int l = px(el.d.left + across) + more + Pushed(block, el.d.left, ppi), t = px(el.d.top + pitch_ * wraps),
                  w = px(el.d.right - el.d.left);
        p.places[e] = {l, t, l + w, t + (el.group ? el.group(w, ppi, nowhere) : px(el.d.bottom - el.d.top))};
      }
      p.reach.cx = std::max<int>(p.reach.cx, px(k.d.right + across) + more + wider + px(margin_));
      more += wider;
    }
  }
  if (!bands_.empty()) p.reach.cy = px(bands_.back().top + pitch_ * (wraps + 1));
  return p;
}

int TFlowLayout::Wide(std::size_t j, int ppi) const {
  const TDesignScale px{ppi};
  return px(elements_[j].d.right - elements_[j].d.left);
}

int TFlowLayout::Tall(std::size_t j, int ppi) const {
  const Element& el = elements_[j];
  const TDesignScale px{ppi};
  return el.group ? el.group(Wide(j, ppi), ppi, nowhere) : px(el.d.bottom - el.d.top);
}

bool TFlowLayout::PastEdge(const Around& a) const { return a.prior && (a.wrapped || a.beside + a.least > a.width); }

// The order the rules are asked in. A block the band has room for beside the block before it stands there, or as
// balanced columns where the block after it cannot stand beside it. Past the right edge (or after a block that was)
// it goes under the blocks before it, or as a row of its groups where that ends higher up, or in a column of its own
// where that begins higher up still.
TFlowLayout::Spot TFlowLayout::Choose(const Around& a) const {
  if (!PastEdge(a)) {
    const Spot columns = AsColumns(a);
    return columns.found ? columns : Beside(a);
  }
  Spot s = Under(a);
  if (const Spot row = AsRow(a, s.left); row.found && row.bottom < s.bottom) s = row;
  if (const Spot own = OwnColumn(a); own.found && own.top < s.top) s = own;
  return s;
}

// As designed, beside the block before it at the design's gap, the band moved down as the bands above it grew.
TFlowLayout::Spot TFlowLayout::Beside(const Around& a) const {
  const TDesignScale px{a.ppi};
  const int top = px(a.b->d.top) + a.shift;
  return {Spot::Shape::Designed, true, a.beside, top, top + px(a.b->d.bottom - a.b->d.top), {}};
}

// Where the block after it cannot stand beside it, a column of rows stands as columns of them side by side where the
// page is wide enough: shorter, read down each, then across, in the design's order.
TFlowLayout::Spot TFlowLayout::AsColumns(const Around& a) const {
  const TDesignScale px{a.ppi};
  const BlockOf& b = *a.b;
  const BlockOf* next = nullptr;
  for (const BlockOf* n = &b + 1; !next && n < blocks_.data() + blocks_.size(); ++n)
    if (n->band == b.band) next = n;
  if (!next || a.beside + a.w + px(next->d.left - b.d.right) + px(next->least - next->d.left) <= a.width) return {};
  Spot s = Beside(a);
  s.columns = Balance(a.placed, a.begin, a.end, a.beside, a.shift, a.width, a.ppi);
  s.found = !s.columns.left.empty();
  s.shape = Spot::Shape::Columns;
  return s;
}

// As high as there is room for it, then as far left, under whatever of the band it would reach across; never above the
// block before it, and beside it only right of its last element, so the order reading across then down stays the
// design's. At the page's margin under all of the band there is always room.
TFlowLayout::Spot TFlowLayout::Under(const Around& a) const {
  const TDesignScale px{a.ppi};
  const auto [x, y] = Highest(a, a.w, true, a.beside);
  return {Spot::Shape::Designed, true, x, y, y + px(a.b->d.bottom - a.b->d.top), {}};
}

// A block that is a column of groups, each under the one before it, stands as a row of them side by side in the same
// way, tried at the margin, where the block would go under, and right of each block placed.
TFlowLayout::Spot TFlowLayout::AsRow(const Around& a, int under) const {
  const TDesignScale px{a.ppi};
  if (a.end - a.begin < 2) return {};
  int rowWidth = -px(gap_), rowHeight = 0;
  for (std::size_t j = a.begin; j < a.end; ++j) {
    if (j > a.begin &&
        (elements_[j].d.left != elements_[a.begin].d.left || elements_[j].d.top < elements_[j - 1].d.bottom))
      return {};
    rowWidth += Wide(j, a.ppi) + px(gap_), rowHeight = std::max(rowHeight, Tall(j, a.ppi));
  }
  const auto [x, y] = Highest(a, rowWidth, false, under);
  if (y == INT_MAX) return {};
  return {Spot::Shape::Row, true, x, y, y + rowHeight, {}};
}

// At the band's top, right of what stands beside it there, where it meets nothing placed and all of the band placed so
// far begins left of it, so that reading down each column, then across, keeps the design's order: a page wide enough
// for two columns of blocks but not for the design's row of them uses its width before it grows down.
TFlowLayout::Spot TFlowLayout::OwnColumn(const Around& a) const {
  const TDesignScale px{a.ppi};
  int h = px(a.b->d.bottom - a.b->d.top);
  for (std::size_t j = a.begin; j < a.end; ++j)
    if (elements_[j].group) h += std::max(0, Tall(j, a.ppi) - px(elements_[j].d.bottom - elements_[j].d.top));
  int x = px(margin_);
  for (std::size_t j = a.first; j < a.begin; ++j)
    if (a.placed[j].top < a.top + h + px(gap_)) x = std::max(x, a.placed[j].right + px(gap_));
  bool fits = x + a.w <= a.width && !Meets(a.placed, a.begin, {x, a.top, x + a.w, a.top + h});
  for (std::size_t j = a.first; j < a.begin; ++j) fits = fits && a.placed[j].left < x;
  return {Spot::Shape::Designed, fits, x, a.top, a.top + h, {}};
}

// The highest, then leftmost place under the band placed so far for something `wanted` wide (narrowing to the block's
// least where `narrows`), tried at the margin, at `at` and right of each element placed: y INT_MAX where none fits.
std::pair<int, int> TFlowLayout::Highest(const Around& a, int wanted, bool narrows, int at) const {
  const TDesignScale px{a.ppi};
  int bestX = 0, bestY = INT_MAX;
  const auto tryAt = [&](int x) {
    const int w = narrows ? std::clamp(a.width - x, a.least, wanted) : wanted;
    if (x + w > a.width && (x != px(margin_) || !narrows)) return;
    int y = std::max(a.before.top, a.top);
    for (std::size_t j = a.first; j < a.begin; ++j)
      if (a.placed[j].left < x + w && x < a.placed[j].right) y = std::max(y, a.placed[j].bottom + px(gap_));
    if (x < a.last.right) y = std::max(y, a.before.bottom + px(gap_));
    if (y < bestY || (y == bestY && x < bestX)) bestX = x, bestY = y;
  };
  tryAt(px(margin_));
  tryAt(at);
  for (std::size_t j = a.first; j < a.begin; ++j) tryAt(a.placed[j].right + px(gap_));
  return {bestX, bestY};
}

// Places the block's elements at `s`; answers where the block ends across, for the block after it.
int TFlowLayout::Lay(const Around& a, const Spot& s, std::vector<TRect>& out) const {
  const TDesignScale px{a.ppi};
  const BlockOf& b = *a.b;
  const int rowShift = s.top - px(b.d.top);
  int right = INT_MIN;
  if (s.shape == Spot::Shape::Columns) {
    for (std::size_t e = a.begin; e < a.end; ++e)
      out[e] = s.columns.Place(elements_[e].d, e - a.begin, b.d.top, rowShift, px),
      right = std::max(right, out[e].right);
    return right;
  }
  if (s.shape == Spot::Shape::Row) {
    int along = s.left;
    for (std::size_t e = a.begin; e < a.end; ++e) {
      const int ew = Wide(e, a.ppi), eh = Tall(e, a.ppi);
      out[e] = {along, s.top, along + ew, s.top + eh};
      right = std::max(right, out[e].right);
      along += ew + px(gap_);
    }
    return right;
  }
  const int bw = std::clamp(a.width - s.left, a.least, a.w), dx = s.left - px(b.d.left);
  std::vector<int> growth(a.end - a.begin);  // how much taller than designed each element is
  for (std::size_t e = a.begin; e < a.end; ++e) {
    const Element& el = elements_[e];
    // Under the elements above it, by as much as they grew.
    int shift = 0;
    for (std::size_t j = a.begin; j < e; ++j)
      if (elements_[j].d.bottom <= el.d.top)
        shift = std::max(shift, out[j].top - px(elements_[j].d.top) - rowShift + growth[j - a.begin]);
    const int ex = px(el.d.left) + dx + Pushed(el.block, el.d.left, a.ppi), ey = px(el.d.top) + rowShift + shift;
    int ew = px(el.d.right - el.d.left), eh = px(el.d.bottom - el.d.top);
    if (el.group) {
      ew = std::max(std::min(ew, s.left + bw - ex), px(el.least));
      const int h = el.group(ew, a.ppi, nowhere);
      growth[e - a.begin] = h - eh;
      eh = h;
    }
    out[e] = {ex, ey, ex + ew, ey + eh};
  }
  return s.left + bw;
}

// The bands one under another, each block of a band placed by the rules in `Choose`'s order.
std::vector<TRect> TFlowLayout::Wrapped(int width, int ppi) const {
  const TDesignScale px{ppi};
  std::vector<TRect> out(elements_.size());
  int bandShift = 0;
  std::size_t e = 0;
  for (std::size_t p = 0; p < bands_.size(); ++p) {
    Around a{out, width, ppi};
    a.first = e, a.shift = bandShift, a.top = px(bands_[p].top) + bandShift;
    int rowBottom = a.top, x = 0;
    for (const BlockOf& b : blocks_) {
      if (b.band != static_cast<int>(p)) continue;
      const int wider = Pushed(static_cast<int>(&b - blocks_.data()), INT_MAX, ppi);
      a.b = &b, a.begin = e, a.end = e;
      while (a.end < elements_.size() && &blocks_[static_cast<std::size_t>(elements_[a.end].block)] == &b) ++a.end;
      a.w = px(b.d.right - b.d.left) + wider, a.least = px(b.least - b.d.left) + wider;
      a.beside = a.prior ? x + px(b.d.left - a.prior->d.right) : px(b.d.left);
      const Spot s = Choose(a);
      a.wrapped = a.wrapped || PastEdge(a);
      x = Lay(a, s, out);
      a.before = kNothing;
      for (; e < a.end; ++e) Unite(a.before, out[e]);
      if (a.end > a.begin) a.last = out[a.end - 1];
      rowBottom = std::max(rowBottom, a.before.bottom);
      a.prior = &b;
    }
    // The next band keeps its design's gap under this one; under a band whose blocks wrapped, which no longer
    // leaves it the room beside them it may have had, it starts under all of it.
    bandShift = rowBottom - px(bands_[p].bottom);
    if (a.wrapped && p + 1 < bands_.size()) bandShift = rowBottom + px(gap_) - px(bands_[p + 1].top);
  }
  return out;
}

bool TFlowLayout::Meets(const std::vector<TRect>& placed, std::size_t count, const TRect& r) const {
  for (std::size_t j = 0; j < count; ++j)
    if (elements_[j].c->Visible() && placed[j].left < r.right && r.left < placed[j].right && placed[j].top < r.bottom &&
        r.top < placed[j].bottom)
      return true;
  return false;
}

TRect TFlowLayout::SideBySide::Place(const TRect& d, std::size_t k, int blockTop, int rowShift,
                                     const TDesignScale& px) const {
  // Each column's first row at the block's top.
  const int l = left[k] + px(d.left) - px(blockLeft), t = px(d.top) - px(top[k]) + px(blockTop) + rowShift;
  return {l, t, l + px(d.right - d.left), t + px(d.bottom - d.top)};
}

// The rows of the block of elements first..end: each begins at an element standing under all before it, and must
// begin at the block's left. The shares of the rows over columns are tried (there are few rows: a page's column of
// groups), each column as wide as its widest row: of those that fit the page and meet nothing placed, the one that
// reaches least far down, then of the fewest columns, then the first ones fullest. A group that would lay its rows
// out anew at its design width keeps the block in one column.
TFlowLayout::SideBySide TFlowLayout::Balance(const std::vector<TRect>& placed, std::size_t first, std::size_t end,
                                             int x, int rowShift, int width, int ppi) const {
  const TDesignScale px{ppi};
  const BlockOf& b = blocks_[static_cast<std::size_t>(elements_[first].block)];
  std::vector<std::size_t> rows;
  int bottom = INT_MIN;
  for (std::size_t j = first; j < end; ++j) {
    const Element& el = elements_[j];
    if (el.d.top >= bottom) {
      if (el.d.left != b.d.left) return {};
      rows.push_back(j);
    }
    bottom = std::max(bottom, el.d.bottom);
    if (el.group && el.group(px(el.d.right - el.d.left), ppi, nowhere) != px(el.d.bottom - el.d.top)) return {};
  }
  const std::size_t m = rows.size();
  if (m < 2 || m > 8) return {};
  const auto rowEnd = [&](std::size_t r) { return r + 1 < m ? rows[r + 1] : end; };
  // A share: bit r - 1 set where row r begins a column. Fills in each element's column and answers how far down
  // the columns reach (96 PPI), where they end across, and how many rows each holds.
  SideBySide c{std::vector<int>(end - first), std::vector<int>(end - first), b.d.left};
  const auto share = [&](unsigned bits) {
    int reach = 0, across = x, wide = 0, top = 0;
    std::vector<int> counts;
    for (std::size_t r = 0; r < m; ++r) {
      if (r == 0 || (bits >> (r - 1) & 1)) {
        if (r > 0) across += px(wide) + px(gap_);
        wide = 0;
        top = elements_[rows[r]].d.top;
        counts.push_back(0);
      }
      ++counts.back();
      for (std::size_t j = rows[r]; j < rowEnd(r); ++j) {
        wide = std::max(wide, elements_[j].d.right - b.d.left);
        reach = std::max(reach, elements_[j].d.bottom - top);
        c.left[j - first] = across, c.top[j - first] = top;
      }
    }
    return std::tuple{reach, across + px(wide), counts};
  };
  unsigned best = 0;
  int bestReach = b.d.bottom - b.d.top;
  std::vector<int> bestCounts;
  for (unsigned bits = 1; bits < (1u << (m - 1)); ++bits) {
    const auto [reach, right, counts] = share(bits);
    if (right > width || reach > bestReach) continue;
    bool meets = false;
    for (std::size_t j = first; j < end && !meets; ++j)
      meets = Meets(placed, first, c.Place(elements_[j].d, j - first, b.d.top, rowShift, px));
    if (meets) continue;
    if (reach < bestReach || counts.size() < bestCounts.size() ||
        (counts.size() == bestCounts.size() && counts > bestCounts))
      best = bits, bestReach = reach, bestCounts = counts;
  }
  if (!best) return {};
  share(best);
  return c;
}

int TFlowLayout::ColumnCount(int width, int ppi) const {
  const TDesignScale px{ppi};
  int right = 0;  // where the design's column ends
  for (const BlockOf& b : blocks_) right = std::max(right, b.d.right);
  return std::max(1, (width - 2 * px(margin_) + px(gap_)) / (px(right - margin_) + px(gap_)));
}

// A block of the columns reaches from its top down to where the next one begins, the last to its lowest control.
std::vector<int> TFlowLayout::ColumnStarts(int n) const {
  const int count = static_cast<int>(blocks_.size());
  const auto top = [&](int b) { return blocks_[static_cast<std::size_t>(b)].d.top; };
  const auto bottom = [&](int b) { return b + 1 < count ? top(b + 1) : blocks_[static_cast<std::size_t>(b)].d.bottom; };
  // The blocks from the first, each column taking them while it is no taller than `height`.
  const auto share = [&](int height) {
    std::vector<int> s{0};
    for (int b = 1; b < count; ++b)
      if (bottom(b) - top(s.back()) > height) s.push_back(b);
    return s;
  };
  if (count == 0) return {0};
  // The least height of the tallest column that n columns reach.
  int lower = 0, upper = bottom(count - 1) - top(0);
  while (lower < upper) {
    const int height = (lower + upper) / 2;
    if (static_cast<int>(share(height).size()) <= n)
      upper = height;
    else
      lower = height + 1;
  }
  return share(upper);
}

std::vector<TRect> TFlowLayout::InColumns(int width, int ppi) const {
  const TDesignScale px{ppi};
  std::vector<TRect> out(elements_.size());
  if (blocks_.empty()) return out;
  int right = 0;
  for (const BlockOf& b : blocks_) right = std::max(right, b.d.right);
  const int across = right - margin_ + gap_, top = blocks_.front().d.top;
  const std::vector<int> starts = ColumnStarts(ColumnCount(width, ppi));
  for (std::size_t e = 0; e < elements_.size(); ++e) {
    const Element& el = elements_[e];
    const auto k = std::upper_bound(starts.begin(), starts.end(), el.block) - starts.begin() - 1;
    const int l = px(el.d.left + static_cast<int>(k) * across),
              t = px(el.d.top - blocks_[static_cast<std::size_t>(starts[static_cast<std::size_t>(k)])].d.top + top);
    out[e] = {l, t, l + px(el.d.right - el.d.left), t + px(el.d.bottom - el.d.top)};
  }
  return out;
}

TFlowLayout::Placing TFlowLayout::Place(int width, int ppi) const {
  if (policy_ == TFlowPolicy::Rows) return InRows(width, ppi);
  Placing p{policy_ == TFlowPolicy::Wrap ? Wrapped(width, ppi) : InColumns(width, ppi), {0, 0}};
  for (std::size_t e = 0; e < elements_.size(); ++e) {
    const Element& el = elements_[e];
    if (!el.c->Visible()) continue;
    // A group takes the size it is placed at; any other control keeps its own.
    const TRect& m = p.places[e];
    const int w = el.group ? m.right - m.left : el.c->Width(), h = el.group ? m.bottom - m.top : el.c->Height();
    p.reach = {std::max<int>(p.reach.cx, m.left + w), std::max<int>(p.reach.cy, m.top + h)};
  }
  return p;
}

// On the narrowest page every block wraps to the margin at its least: the widest of them there is the least width.
int TFlowLayout::LeastWidth(int ppi) const { return Place(0, ppi).reach.cx; }

TSize TFlowLayout::LeastSize(int width) const {
  if (!page_) return {0, 0};
  const int ppi = page_->CurrentPPI(), least = LeastWidth(ppi);
  return {least, Place(std::max(width, least), ppi).reach.cy};
}

// The area's width, or where the page shows its vertical bar, the width without the bar if the content laid out to
// that fits the page's view, so that a bar shown for a narrower layout does not keep itself. The view, not `r`: a
// page whose content is taller than its view is laid out again in an area as tall as the content, in which any
// layout would fit. The width is measured from the page's client edge, as the design places and the margin at the
// left are: a panel whose bevel insets its area keeps the inset at its right too, and its right margin counts from
// its edge, not from inside the bevel.
int TFlowLayout::PageWidth(const TRect& r) const {
  auto* scrolling = dynamic_cast<TScrollingWinControl*>(page_);
  if (scrolling && scrolling->VertScrollBar()->IsScrollBarVisible()) {
    const int without = r.right + r.left + win::GetSystemMetrics(win::SM_CXVSCROLL);
    if (Place(without, page_->CurrentPPI()).reach.cy <= std::min<int>(r.bottom - r.top, page_->ClientHeight()))
      return without;
  }
  return r.right + r.left;
}

void TFlowLayout::AssignTo(TWinControl* page) {
  page_ = page;
  // A block's controls stand together, in the order given: a block joined again gets its later ones back.
  std::ranges::stable_sort(elements_, {}, &Element::block);
  if (!blocks_.empty() && blocks_.back().d.left == INT_MAX) blocks_.pop_back();
  if (!bands_.empty() && bands_.back().left == INT_MAX) bands_.pop_back();
  for (const Element& el : elements_) {
    el.c->SetAlign(TAlign::alCustom);
    auto* group = dynamic_cast<TWinControl*>(el.c);
    if (!el.group || !group) continue;
    for (int i = 0; i < group->ControlCount(); ++i) group->Controls(i)->SetAlign(TAlign::alCustom);
    groupRows_.push_back(std::make_unique<GroupRows>(el.group));
    group->SetLayout(groupRows_.back().get());
  }
  page->SetLayout(this);
}

// The content is placed once for the whole page; each control shown then takes its place, in the page's order. A
// group takes the size it is placed at; any other control keeps its own.
void TFlowLayout::Place(TWinControl* page, const TRect& area) {
  const std::vector<TRect> places = Place(PageWidth(area), page->CurrentPPI()).places;
  for (int i = 0; i < page->ControlCount(); ++i) {
    TControl* c = page->Controls(i);
    const auto el = std::find_if(elements_.begin(), elements_.end(), [c](const Element& e) { return e.c == c; });
    if (el == elements_.end() || !c->Visible()) continue;
    const TRect& m = places[static_cast<std::size_t>(el - elements_.begin())];
    if (el->group)
      c->SetBounds(m.left, m.top, m.right - m.left, m.bottom - m.top);
    else
      c->SetBounds(m.left, m.top, c->Width(), c->Height());
  }
}

// The content needs its least width across, and down what it reaches laid out to the page's width (at least that
// least width): a page wider than that holds it shorter.
TSize TFlowLayout::LeastSize(TWinControl*, const TRect& area) { return LeastSize(PageWidth(area)); }

// The group's rows laid out once to its width: each child shown takes its place (an empty one keeps its size).
void TFlowLayout::GroupRows::Place(TWinControl* group, const TRect&) {
  rows_(group->Width(), group->CurrentPPI(), [group](TControl* k, const TRect& m) {
    if (k->Parent() != group || !k->Visible()) return;
    if (m.right > m.left)
      k->SetBounds(m.left, m.top, m.right - m.left, m.bottom - m.top);
    else
      k->SetBounds(m.left, m.top, k->Width(), k->Height());
  });
}

// How far right and down the children shown reach from the area's corner, laid out so: those its rows do not place
// where they lie.
TSize TFlowLayout::GroupRows::LeastSize(TWinControl* group, const TRect& area) {
  std::vector<std::pair<TControl*, TRect>> placed;
  rows_(group->Width(), group->CurrentPPI(), [&](TControl* k, const TRect& m) {
    placed.emplace_back(k, m.right > m.left ? m : TRect{m.left, m.top, m.left + k->Width(), m.top + k->Height()});
  });
  TSize reach{0, 0};
  for (int i = 0; i < group->ControlCount(); ++i) {
    TControl* k = group->Controls(i);
    if (!k->Visible()) continue;
    TRect r = k->BoundsRect();
    for (const auto& [c, m] : placed)
      if (c == k) r = m;
    reach = {std::max<int>(reach.cx, r.right - area.left), std::max<int>(reach.cy, r.bottom - area.top)};
  }
  return reach;
}

}  // namespace forms
