#pragma once
// The handler of a scroll bar that is a control of its own. The native control keeps the scrolling (arrow and page
// clicks with their repeat, the notifications to the parent); the handler paints the bar from the skin, keeps the
// hot and pressed states of its five parts, follows the mouse for hover and thumb dragging and keeps its own copy
// of the scroll values so that it paints what the control is about to show.
#include "platform/forms/comctrls.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacSBWnd : public TacMainWnd {
 public:
  // Part indices of SetByIndex.
  static constexpr int piBtn1 = 0, piBtn2 = 1, piBar1 = 2, piBar2 = 3, piSlider = 4;

  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // Scroll values from the control.
  void InitFromControl(forms::TScrollBar* Bar);
  bool Horizontal() const;
  int BarLength() const;
  int Thickness() const;
  int ButtonLength() const;
  int TrackLength() const { return BarLength() - 2 * ButtonLength(); }
  int ThumbLength() const;
  int ThumbCentre() const;
  // Part rectangles in client coordinates.
  TRect Btn1Rect() const;
  TRect Btn2Rect() const;
  TRect Bar1Rect() const;
  TRect Bar2Rect() const;
  TRect ThumbRect() const;
  // The scroll position under a client point.
  int PositionAt(const TPoint& P) const;
  // The state the page areas return to: hot while the mouse is over the control.
  int CtrlState() const;

  void SetByIndex(int Index, int State);
  void MouseDown(const TPoint& P);
  void MouseUp(const TPoint& P);
  void MouseEnter();
  void MouseLeave();
  void HitTrack(const TPoint& ScreenPt);
  void PaintHandler(forms::TMessage& Message);

  std::int32_t FCurrPos = 0;
  std::int32_t FBar1State = 0, FBar2State = 0, FBtn1State = 0, FBtn2State = 0, FSliderState = 0;
  win::SCROLLINFO FSI{};
  TRect FBtn1Rect{}, FBtn2Rect{}, FBar1Rect{}, FBar2Rect{}, FSliderRect{};
  TPoint p{};
  TCacheInfo CI{};
  forms::TScrollBar* Control = nullptr;
  bool FRepainting = true;
  std::int32_t FLockCount = 0;
  std::int32_t MouseOffset = 0;
  std::int32_t ScrollCode = 0;

 private:
  // Both along-bar bounds as a rectangle across the whole thickness.
  TRect Span(int From, int To) const;
  bool IsEnabled() const;
  bool IsSquare() const;
  bool ControlVisible() const;
  void Repaint();
  void SetScrollValues(forms::TMessage& Message);
  // A new range and position sent to the bar: the class-library control takes the range and page over.
  void BringControlInLine(const win::SCROLLINFO& Want);
  // The message through the base procedure with redraw locked, then one full repaint.
  void RedrawLockedPass(forms::TMessage& Message);
  // Hands the message to the common pre-handler and then to the base procedure.
  void PassOn(forms::TMessage& Message);
  TPoint CursorInClient() const;
  void PaintThumb(TBitmap* Bmp);
};

}  // namespace skin
