#pragma once
// The handler of the class library's tool bar: it does not paint the bar itself but takes over the bar's two
// owner-draw events, painting the bar's skin in the one and each button from the skin's tool-button section in
// the other; a non-flat bar gets hot tracking, and the non-client border is painted from the cache. A handler the
// application had on the button event stays and is called after the skinned painting of each button; both events
// are the application's again once the skin is removed or the handler leaves the bar.
#include "platform/forms/toolbar.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacToolBarVCLWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void RestoreStdParams() override;

  // The client rectangle in window coordinates.
  TRect ClientRectInWindow();
  // The index of the push, check or drop-down button under a client point; -1 for none.
  int ButtonAtPoint(const TPoint& P);
  void PrepareCache();
  void RepaintButton(int Index);
  void DrawBar(forms::TToolBar* Sender, const TRect& ARect, forms::TCustomDrawStage Stage, bool& DefaultDraw);
  void DrawButton(forms::TToolBar* Sender, forms::TToolButton* Button, forms::TCustomDrawState State,
                  forms::TCustomDrawStage Stage, forms::TTBCustomDrawFlags& Flags, bool& DefaultDraw);
  // The text area of a button in button coordinates for the paint state.
  TRect TextRect(forms::TToolButton* Button, int PaintState);
  void DrawDropDown(forms::TToolButton* Button, forms::TCustomDrawState State, forms::TBitmap* Bmp);
  void PaintBorder(win::HDC DC);

  forms::TToolBar* ToolBar = nullptr;
  int HotButtonIndex = -1;
  forms::TToolButton* DroppedButton = nullptr;
  forms::TTBAdvancedCustomDrawEvent OldDrawBarEvent;
  forms::TTBAdvancedCustomDrawBtnEvent OldDrawBtnEvent;

 private:
  struct BarDraw;
  struct ButtonDraw;
  void HookEvents();
  // The bar's two events back to what they were before the handler, where they are still the handler's.
  void GiveEventsBack();
  // A drop-down menu opened, or a button went (CN_NOTIFY of the bar).
  void ButtonNotified(const forms::NMTOOLBAR* Info);
  void CopyCacheToBar(win::HDC DC, const TRect& Area);
  void CopyBorderBands(win::HDC DC);
  bool Flat() const;
};

}  // namespace skin
