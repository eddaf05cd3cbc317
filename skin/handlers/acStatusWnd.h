#pragma once
// The status-bar handler: paints a class-library status bar from the skin while its background is erased (bar
// background, panels from the section's panel image or separated by dividers, texts cut with an ellipsis,
// owner-drawn panels through the bar's OnDrawPanel, the size grip and the border); WM_PAINT only validates.
#include "platform/forms/comctrls.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacStatusBarWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  bool IsSimple();
  String PanelText(int Index);
  void PrepareCache();
  void PaintPanels();
  void PaintPanel(int Index, const TRect& R);
  void PaintGrip();
  void PaintBar(win::HDC DC);
  void PaintBorder(win::HDC DC);

  forms::TStatusBar* StatusBar = nullptr;

 private:
  int BarBorderWidth();
};

}  // namespace skin
