#pragma once
// The skinned scroll box: a container with automatic scroll bars whose background and frame come from its cache
// (the skin's low panel section, the transparent one without border), whose scroll bars are skinned by a
// scroll-window handler kept in ListSW, and whose children are repainted in one piece while it scrolls. The
// cache can be drawn on through OnPaint; the mouse wheel can be offered to the form's active control first and
// scrolls by WheelDelta.
#include <functional>

#include "platform/forms/containers.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/BackgroundMemo.h"
#include "skin/handlers/acScrollBar.h"

namespace skin {

using TsPaintEvent = std::function<void(forms::TBitmap* ControlBmp)>;

class TsScrollBox : public forms::TScrollBox {
 public:
  explicit TsScrollBox(rtl::TComponent* AOwner);
  ~TsScrollBox() override;
  void AfterConstruction() override;
  void Loaded() override;
  void SetParent(forms::TWinControl* AParent) override;

  TsScrollWndData* SkinData() const { return FCommonData; }
  forms::TCanvas* Canvas() const { return FCanvas; }
  bool AutoMouseWheel() const { return FAutoMouseWheel; }
  void SetAutoMouseWheel(bool Value) { FAutoMouseWheel = Value; }
  int WheelDelta() const { return FWheelDelta; }
  void SetWheelDelta(int Value) { FWheelDelta = Value; }

  // The left edge of the frame: the handler's, or the standard sunken edge.
  int EdgeWidth() const;
  // The frame around the client area in the cache.
  int FrameWidth() const;

  // Rebuilds the cache; false when the parent's background is not ready yet.
  bool PrepareCache();
  // Paints the client area from the cache into DC (the window's client DC when nil).
  void Paint(win::HDC DC, bool SendUpdated);
  // Scrolls the children, announcing the scroll to the skin so that it is painted in one piece.
  void ScrollBy(int DeltaX, int DeltaY);

  forms::TNotifyEvent OnMouseEnter, OnMouseLeave, OnAfterScroll, OnBeforeScroll;
  TsPaintEvent OnPaint;
  // The scroll handler while skinned, nil otherwise.
  TacScrollWnd* ListSW = nullptr;

 protected:
  void WndProc(forms::TMessage& Message) override;
  void CreateParams(forms::TCreateParams& Params) override;
  void PaintWindow(win::HDC DC) override {}
  // The wheel with AutoMouseWheel: offered to the form's active control first, else the box scrolls by
  // WheelDelta per notch. True when the wheel is used up.
  virtual bool DoMouseWheel(forms::TShiftState Shift, int WheelDelta, TPoint MousePos);
  // Scrolls the box to the vertical position target (clamped) as the wheel does: announced to the skin as a
  // thumb track, so that the box and its children are redrawn in one piece.
  void WheelScroll(int target);

  int acTrackPos = 0;  // the scroll position when a scroll began

 private:
  bool SkinCommand(forms::TMessage& Message);
  void NCPaint();
  void EraseBkgnd(forms::TMessage& Message);
  void Print(win::HDC DC);
  void AnswerBackground(forms::TMessage& Message);
  forms::TControlScrollBar* BarOf(win::UINT ScrollMsg) const;
  // The box counts as half visible whenever its client DC is clipped to less than the whole box, which is every
  // paint; the cache depends only on the background under the box, its size and skin, besides what sets BGChanged.
  // An OnPaint handler or outer effects are painted again on every rebuild asked for.
  TCacheInfo BackgroundUnder();
  bool CacheStillBuilt();
  struct Built {
    int width = -1, height = -1, frame = -1, skinIndex = -1;
    const void* skin = nullptr;
    bool operator==(const Built&) const = default;
  };
  Built Current() const;
  Built FBuilt;
  TacBackgroundMemo FBuiltOver;

  TsScrollWndData* FCommonData = nullptr;
  forms::TControlCanvas* FCanvas = nullptr;
  int FWheelDelta = 120;
  bool FAutoMouseWheel = false;
  bool FPaintFollows = false;  // while the box's own paint erases: the erase leaves the picture to the paint
};

}  // namespace skin
