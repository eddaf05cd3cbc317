#pragma once
// A device tile: a caption panel over a two-column grid of row captions and values, the value cells coloured by
// state. The tile holds nothing of its own: every cell it paints is read from the model through the device
// kind's tile rows, so a repaint shows the current values.
#include <functional>

#include "platform/forms/grids.h"
#include "skin/controls/sControls.h"

namespace console {

class TFrame2 : public forms::TFrame {
 public:
  explicit TFrame2(rtl::TComponent* AOwner);

  skin::TsPanel* sPanel1;
  forms::TStringGrid* StringGrid1;
  // Called after a double-click has selected this tile's device (the main window opens its window).
  std::function<void()> OnOpen;

  // Fills spisok_plitki with the rows of the tile's device and gives the grid as many rows (two when there are
  // none); returns the number of rows filled. The tile's builder calls it before showing the tile: a grid that
  // learnt its rows only as it painted would be painted again for them.
  int ZapolnitStroki();
  void StringGrid1DrawCell(rtl::TObject* Sender, int ACol, int ARow, const forms::TRect& Rect,
                           forms::TGridDrawState State);
  void StringGrid1DblClick(rtl::TObject* Sender);
  void sPanel1DblClick(rtl::TObject* Sender) { StringGrid1DblClick(Sender); }
};

// Colour of a value cell in state 0..4 (white, red, silver, lime, fuchsia); white for any other state.
forms::TColor tsvetSostoyaniya(int sostoyanie);

}  // namespace console
