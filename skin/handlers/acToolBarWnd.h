#pragma once
// The tool-bar handler: paints a platform tool bar from the skin (background and border from its section, each
// button from the skin's tool-button section in its state, separators from the divider section, images from the
// bar's image list, drop-down arrows and texts), all into a work copy of its cache that is copied over the window.
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacToolBarWnd : public TacMainWnd {
 public:
  void acWndProc(forms::TMessage& Message) override;

  void PrepareCache();
  void PaintBar(forms::TMessage& Message);
  void PaintButtons(TBitmap* Bmp);
  void PaintButton(int Index, const TRect& R, win::HDC DC);
  void PaintBorder();

  TRect ClientRect{};
  int BorderWidth = 0;
};

}  // namespace skin
