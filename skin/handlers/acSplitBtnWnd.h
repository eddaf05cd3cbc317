#pragma once
// The split push button of a dialog: a skinned push button with a drop-down arrow in a strip at its right side;
// the caption is centred in the part left of the strip.
#include "skin/handlers/acButtonWnd.h"

namespace skin {

class TacSplitBtnWnd : public TacBtnWnd {
 public:
  TRect CaptionRect() override;
  void PrepareCache() override;
  // The strip of the arrow: the cache's whole height, its rightmost 2 x ArrowWidth + 6 pixels.
  TRect ArrowRect();

  int ArrowWidth = 8;
};

}  // namespace skin
