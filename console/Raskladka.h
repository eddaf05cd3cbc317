#pragma once
// The groups of a page laid out to the page's width, as the lines of a text are: the design is a run of bands, each
// a row of blocks side by side (a group, a stack of groups, a row of buttons); where a block would reach past the
// page's right edge it goes under the blocks before it, as high as there is room for it beside what it does not
// reach across (at worst at the page's margin under all of them), never above the block before it and beside it
// only right of that block's last control, the blocks after it following in the same way, so the order reading
// across then down is the design's; a block that is a column of groups stands there as a row of them where that
// ends higher up (a page wide but short). A block that gives way narrows first, down to
// its least width, and its groups lay their own rows out to the width they are given (a row of boxes wrapping, a
// caption column giving way), the groups under them moving down by what they grow. At the design's width nothing
// wraps or narrows: the page is laid out as designed. Only a block wider than the page at its least reaches past it,
// and the page scrolls across for it; down, only where the rows are taller than the page.
#include <functional>
#include <vector>

#include "platform/forms/controls.h"

namespace console {

// The width a page's content is laid out to in the area `r` its layout is given: the area's, or where the page
// shows its vertical bar, the width without the bar if the content laid out to that (`vysota`: how far down it then
// reaches at a width) fits the page's view, so that a bar shown for a narrower layout does not keep itself. The
// view, not `r`: a page whose content is taller than its view is laid out again in an area as tall as the content,
// in which any layout would fit.
int shirinaStranicy(forms::TWinControl* stranica, const forms::TRect& r, const std::function<int(int shirina)>& vysota);

// A group that lays its rows out to a width (in pixels, at `ppi`): places each of its controls through `pomestit`
// (the rect within the group; an empty one keeps the control's size) and answers the group's height for that width.
// Measuring passes a `pomestit` that does nothing. The density is the group's own: while a window is scaled, a group
// lays itself out at its new density before the page it stands on has taken it.
using PomestitFn = std::function<void(forms::TControl*, const forms::TRect&)>;
using GruppaFn = std::function<int(int shirina, int ppi, const PomestitFn& pomestit)>;

class Raskladka {
 public:
  // `kraj`: the page's margin at the left and above, where a wrapped row starts; `zazor`: the gap above a wrapped
  // row. At 96 PPI.
  Raskladka(int kraj, int zazor) : kraj_(kraj), zazor_(zazor) {}
  // Starts a band of the design; then a block of it, to which the controls after it belong.
  void polosa();
  void blok();
  // A control of the current block at its design place (taken now, before the window is scaled). A group that
  // lays its rows out itself gives its least width (96 PPI) and its layout; its children are placed by it.
  void element(forms::TControl* c, int naimenshaya = 0, GruppaFn gruppa = {});
  // Lays the page's controls out by this at every layout of the page, and each group's children by its layout.
  void naznachit(forms::TWinControl* stranica);

 private:
  struct Element {
    forms::TControl* c;
    forms::TRect d;  // its design place
    int naimenshaya;
    GruppaFn gruppa;
    int blok;
  };
  struct Blok {
    int polosa;
    forms::TRect d;  // the union of its elements' design places
    int naimenshaya;
  };
  // Each element's place on a page `shirina` wide at `ppi`; `vysota` gets how far down the content reaches.
  std::vector<forms::TRect> mesta(int shirina, int ppi, int* vysota) const;
  int kraj_, zazor_;
  std::vector<Element> elementy_;
  std::vector<Blok> bloki_;
  std::vector<forms::TRect> polosy_;  // each band's design extent
};

}  // namespace console
