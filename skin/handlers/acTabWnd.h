#pragma once
// The tab-control handler: paints a tab control wholly from the skin: the page frame from a "PAGECONTROL" section
// chosen by the side of the tabs, each tab from the skin's single-tab section of that side, the texts (turned for
// tabs on the left or right) and images; the selected tab last, straight onto the window over the frame. The
// scroll arrows of a tab row that does not fit get an up-down handler.
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacSpinWnd;

class TacTabControlWnd : public TacMainWnd {
 public:
  void BeforeDestruction() override;
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // The page's display rectangle and the page frame, in window coordinates.
  virtual TRect DisplayRect();
  virtual TRect PageRect();

  // 0 top, 1 bottom, 2 left, 3 right.
  int TabSide();
  // 0 tabs, 1 buttons, 2 flat buttons.
  int TabStyle();
  int TabCount();
  int SelectedTab();
  TRect TabRowRect();
  int TabRow(int Index);
  TRect TabRect(int Index, bool Active);
  void AttachUpDown();
  void PaintHandler(forms::TMessage& Message);
  void PaintTabs(const TCacheInfo& ParentBG);
  void PaintTab(int Index, int State, const TPoint& Offset, TBitmap* Bmp);
  void PaintActiveTab(int Index, int State, win::HDC DC);

  TacSpinWnd* BtnSW = nullptr;

 private:
  int TabSection();
  void RedrawUpDown();
};

}  // namespace skin
