#pragma once
// Skinned scroll bars in the non-client area of a handled window: the state of one bar, its thickness and layout
// (arrows, page areas, thumb), hit testing, the non-client size step that leaves room for the bars, painting of the
// bars, the corner and the size grip from the skin; and the scroll-window handler that takes over the window's
// non-client messages and drives the bars with the mouse (hover, pressed arrows and pages with auto-repeat, thumb
// dragging, Shift jumps), sending WM_HSCROLL and WM_VSCROLL as the standard bars would.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/win/scrollbar.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacScrollWnd;
class TsScrollWndData;

// Part codes of a bar; the first four double as the scroll codes of WM_HSCROLL and WM_VSCROLL.
constexpr int sbpNone = -1, sbpFirstArrow = 0, sbpSecondArrow = 1, sbpPageBefore = 2, sbpPageAfter = 3, sbpPageJump = 4,
              sbpThumb = 5;

// Timer identifiers of the handlers: hover check, first auto-repeat, further auto-repeats.
constexpr win::UINT_PTR acHoverTimerID = 0xFFF2, acFirstRepeatTimerID = 0xFFFD, acRepeatTimerID = 0xFFFE;
constexpr win::UINT acHoverInterval = 20, acFirstRepeatDelay = 300, acRepeatInterval = 55;

// One skinned bar of a scroll-window handler.
// What a painted bar shows, apart from the skin and what lies behind it: its place (window coordinates), its thumb
// and the states of its parts. The same look over the same background gives the same pixels.
struct TacBarLook {
  TRect Rect{};
  int ThumbStart = 0, ThumbLength = 0;
  bool ShowThumb = false, Enabled = false;
  int FirstArrow = 0, SecondArrow = 0, PageBefore = 0, PageAfter = 0, Thumb = 0;
  int ArrowLength = 0;
  bool operator==(const TacBarLook&) const = default;
};

class TacScrollBar : public rtl::TObject {
 public:
  TacScrollBar();
  // Reads the window's SCROLLINFO of this bar into ScrollInfo.
  void ReadScrollInfo();
  bool IsHorz() const { return nBarType == win::SB_HORZ; }

  win::WORD fScrollFlags = 0;  // 8 while the window style has the bar's style bit
  win::WORD nBarType = 0;      // SB_HORZ or SB_VERT
  int nArrowWidth = -1;        // thickness override; negative: that many system bar widths
  int nArrowLength = -1;       // arrow length override; negative: that many skin button lengths
  int nButSizeAfter = 0;
  int nButSizeBefore = 0;
  int nMinThumbSize = 16;
  bool fButVisibleBefore = false;
  bool fButVisibleAfter = false;
  TacScrollWnd* sw = nullptr;
  bool fScrollVisible = false;
  win::SCROLLINFO ScrollInfo{};

  // Work bitmaps of the bar's paints, kept while their sizes stay: the bar's image and an arrow button's.
  std::unique_ptr<TBitmap> BarBmp, ButtonBmp;
  // What BarBmp was painted from, so that the same look over the same background in the same skin takes the image
  // again instead of painting it: the skin's data, the arrow style, and the colour or the pixels behind the bar.
  struct PaintedFrom {
    bool Valid = false;
    TacBarLook Look;
    const void* Skin = nullptr;
    int ArrowStyle = 0;
    bool Pixels = false;
    TColor Color = 0;
    std::vector<std::uint32_t> Behind;
  } Painted;
};

// The bar (0 horizontal, 1 vertical) of the scroll-window handler of Wnd; nil for another code or no handler.
TacScrollBar* GetWndScrollBar(win::HWND Wnd, int BarCode);
// The minimum thumb length of the horizontal (0), vertical (1) or both (3) bars; false when Wnd has no handler.
bool SetWndMinThumbSize(win::HWND Wnd, int BarCode, int Size);
// Thickness (Thickness set) or arrow length of a bar in pixels.
int GetScrollBarSize(TacScrollBar* Bar, bool Thickness);
// Thumb length and start along the bar (BarRect in any coordinates; ThumbStart in the same).
void GetThumbRect(TacScrollBar* Bar, const TRect& BarRect, int& ThumbLength, int& ThumbStart);
// The part (sbp*) of the bar at a point; BarRect and Pt in the same coordinates.
int ScrollBarHitTest(TacScrollBar* Bar, win::HWND Wnd, const TRect& BarRect, const win::POINT& Pt);
// Whether the bar takes input.
bool IsScrollEnabled(TacScrollBar* Bar);
// Paints one bar into DC at BarRect (window coordinates). ThumbPos other than -1 replaces the thumb's start
// (window coordinates along the bar); PressedPart is drawn pressed while the mouse is over it. True when painted.
bool PaintScrollBar(TacScrollBar* Bar, win::HWND Wnd, win::HDC DC, int ThumbPos, int PressedPart, const TRect& BarRect);
// An arrow button of a side (TacSide) or a thumb, painted from the skin into Bmp at R; Manager gives the style of
// drawn arrows (nil: the plain style).
void PaintScrollBarButton(TBitmap* Bmp, TsSkinManager* Manager, TacSkinData* sd, int Side, const TRect& R, int State);
void PaintScrollBarThumb(TBitmap* Bmp, TacSkinData* sd, bool Vertical, const TRect& R, int State);
// Sends a scroll message as the standard bar would, asking the control first (skcBeginScroll) whether it
// positions itself, and telling it afterwards (skcEndScroll).
void SendScrollMessage(win::HWND Wnd, win::UINT Msg, int ScrollCode, int Position);

// Process-wide tracking of the scroll-bar mouse: one press or hover at a time for the whole program.
struct TacScrollTracking {
  win::HWND TrackWnd = nullptr;
  int PressedBar = -1;
  int PressedPart = -1;
  int HitPart = -1;
  int LastMovePart = -1;  // part under the mouse at the previous move of the current press
  win::UINT ScrollMsg = 0;
  win::UINT_PTR RepeatTimer = 0;
  int HoverBar = -1;
  int HoverPart = -1;
  int LastHoverPart = -1;
  win::UINT_PTR HoverTimer = 0;
  TRect HoverBarRect{};
  int ThumbPos = 0, ThumbSize = 0;
  int ThumbMouseOffset = 0;
  TRect TrackBounds{};
  int LastThumbPos = -1;
  bool InNCHitTest = false;
};
TacScrollTracking& ScrollTracking();
// Back to the idle state (timers of a tracked window are killed first).
void ResetScrollTracking();

// The handler of windows whose standard scroll bars are replaced by skinned ones.
class TacScrollWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;
  ~TacScrollWnd() override;
  void BeforeDestruction() override;

  void acWndProc(forms::TMessage& Message) override;
  void CreateSkinData() override;
  bool IsScrollWnd() const override { return true; }
  void CreateScrollBars() override;
  void ScrollBarsAttached() override;
  void FreeScrollBars() override;

  // Screen rectangles of the bars.
  void HorzBarRect(win::HWND Wnd, TRect& R);
  void VertBarRect(win::HWND Wnd, TRect& R);
  bool GetBarRect(int BarCode, win::HWND Wnd, TRect& R);
  TacScrollBar* Bar(int BarCode) const { return BarCode == 0 ? sBarHorz : BarCode == 1 ? sBarVert : nullptr; }

  win::LRESULT NCCalcSize(win::HWND Wnd, win::WPARAM WParam, win::LPARAM LParam);
  // Both bars and the corner into DC, or into the window DC when DC is nil. Into the window DC only what differs
  // from what the window shows already is painted: a bar whose look is unchanged since it was last painted there
  // is left as it is.
  void PaintScrollBars(win::HWND Wnd, int ThumbPos, win::HDC DC);
  // The window shows no skinned bar until they are painted anew.
  void FrameRepainted() override;
  // The kept bar images are painted again: the skin's pictures behind them changed.
  void ForgetBarImages();
  void UpdateScrolls(bool Repaint);
  // The corner between the bars lies at the bottom-right of a top-level parent's client area.
  bool CornerAtParentGrip();
  // Both bars are shown and the screen point lies in the square between their ends.
  bool InCorner(const win::POINT& P);

  void NCHitTest(forms::TMessage& Message);
  void NCMouseMove(forms::TMessage& Message);
  void NCLButtonDown(forms::TMessage& Message);
  void MouseMove(forms::TMessage& Message);
  void LButtonUp(forms::TMessage& Message);
  void Timer(forms::TMessage& Message);
  void TrackHorzThumb(const win::POINT& Pt);
  void TrackVertThumb(const win::POINT& Pt);

  // Added to the bar's place when asking the parent for the background under the bars.
  virtual TPoint ParentBackgroundOffset() { return TPoint{0, 0}; }

  bool fLeftScrollbar = false;
  bool ScrollsInitialized = false;
  bool bPreventStyleChange = false;
  bool fThumbTracking = false;
  TacScrollBar* sBarHorz = nullptr;
  TacScrollBar* sBarVert = nullptr;
  int cxLeftEdge = 0, cxRightEdge = 0, cyTopEdge = 0, cyBottomEdge = 0;

 protected:
  // A drop-down list of a combo box handled without owner control: it keeps the capture its combo box gave it on
  // a release and does not pass the release on.
  virtual bool IsDropDownListHandler() { return false; }
  // The previous procedure with the scroll style bits removed meanwhile, so that it reserves and paints no room
  // for the standard bars.
  win::LRESULT CallPrevWithoutScrollStyle(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);

 private:
  bool CommandSwitch(forms::TMessage& Message);
  void TrackThumb(int BarCode, const win::POINT& Pt);
  // The bar as the tracker shows it: the thumb pressed at ThumbStart (screen, along the bar), nothing else hot.
  void PaintTrackedThumb(int BarCode, int ThumbStart);
  void RepaintBar(int BarCode, int PressedPart);
  void PressStep(const win::POINT& Pt);
  // Ends this window's press as a release does: the closing scroll messages, then the bar without a pressed part.
  // ReleaseMouse gives the capture back (a lost capture is gone already).
  void EndPress(bool ReleaseMouse);

  // What the window shows of each bar and of the corner (valid while the flags are set), so that repaints asked
  // for after every key, line or timer tick draw only what changed.
  TacBarLook FShownLook[2];
  bool FLookShown[2] = {false, false};
  struct CornerLook {
    TRect Rect{};
    bool FromColor = false, Grip = false;
    TColor Color = 0;
    bool operator==(const CornerLook&) const = default;
  } FShownCorner;
  bool FCornerShown = false;
};

}  // namespace skin
