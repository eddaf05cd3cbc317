#pragma once
// The track-bar handler: the control keeps its range, position, tracking and notifications; the handler paints
// it from the skin (background, channel image, tick marks, thumb image) into the cache and copies the cache to
// the window. Geometry comes from the control (channel and thumb rectangles, number of ticks).
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacTrackWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  void PaintHandler(forms::TMessage& Message);
  void PrepareCache();
  // 1 while the left button is down on the bar, else 0.
  int ThumbState() const { return bMousePressed ? 1 : 0; }
  // 0 bottom or right only, 1 top or left only, 2 both.
  int TickSides();
  bool Vertical();
  TRect ChannelRect();
  TRect ThumbRect();
  // Positions of the ticks along the bar (the other coordinate 0); none with TBS_NOTICKS.
  std::vector<int> TickPoints();

  std::int32_t TickHeight = 4;
  bool bMousePressed = false;
  double iStep = 0;

 private:
  int SectionImage(const String& Name);
  void PaintChannel();
  void PaintTicks();
  void PaintTick(int X, int Y);
  void PaintThumb();
};

}  // namespace skin
