#pragma once
// Rows of a page laid out down, then across in as many columns as the page's width holds, so that a page given a
// wider window scrolls only when even those columns cannot hold its rows. The rows are given as blocks of the
// design's single column at 96 PPI (a run of controls that stays together: a row, or a group with its heading);
// the blocks keep their order, reading down then across, and are shared out so that the tallest column is as low
// as it can be. In one column the page is laid out as designed.
#include <vector>

#include "platform/forms/controls.h"

namespace devices {

class Stolbcy {
 public:
  // The design's column: its controls from `levo` to `levo + shirina`; columns `zazor` apart.
  Stolbcy(int levo, int shirina, int zazor) : levo_(levo), shirina_(shirina), zazor_(zazor) {}
  // A block of the controls given, from the top of the first to `niz` (where the next block begins) in the
  // design's column; the controls are taken at their design places, before the window is scaled.
  void blok(const std::vector<forms::TControl*>& controls, int niz);
  // Places a control of a block in the area `r` of its page (a scrolling one, as a scroll box); a control of no
  // block keeps its place. The columns are counted in the width console::shirinaStranicy gives the page.
  void polozhenie(forms::TControl* c, forms::TWinControl* stranica, const forms::TRect& r, int& l, int& t) const;

 private:
  struct Mesto {
    forms::TControl* c;
    int x, y;  // its design place
    int blok;
  };
  // How many columns a page `shirina` wide at `ppi` holds: at least one.
  int stolbcov(int shirina, int ppi) const;
  // The first block of each column, for n columns.
  std::vector<int> nachala(int n) const;
  // How far down the tallest column reaches when the blocks start at `nachala`, at 96 PPI.
  int vysota(const std::vector<int>& nachala) const;
  int levo_, shirina_, zazor_;
  std::vector<int> verkh_, niz_;  // each block's top and bottom
  std::vector<Mesto> mesta_;
};

}  // namespace devices
