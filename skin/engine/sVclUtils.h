#pragma once
// Window routines of the skin library: what a colour value means under the active skin, whether the mouse is
// really over a control, the density a control runs at, controls and their children painted into bitmaps, text
// flags, class names and work areas. With them the frozen-image output window, the window-change cross-fade of a
// control, the hide animation timer and the pushing of images to layered windows.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdpaint.h"
#include "skin/engine/acThdTimer.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinManager;
class TacSkinnedFormProvider;

// ---- Mouse, windows and colours -------------------------------------------------------------------------------
void GetMouseCursorPos(TPoint& P);
// Skin colours for system colours and the library's palette colour values; RGB for any other value.
TColor ResolveSkinColor(TColor Color, TsSkinManager* Manager);
win::HWND TopLevelParentWindow(win::HWND Wnd);
bool IsSameOrChildWindow(win::HWND Wnd, win::HWND Ancestor);
bool IsMouseOverControl(forms::TControl* Control);
bool IsMouseOverWindow(win::HWND Wnd);
// The manager's active graphic control, else the control whose window is under the cursor, or its topmost visible
// child there.
forms::TControl* ControlUnderMouse();
void ForAllChildControls(forms::TControl* Control, std::intptr_t Value,
                         void (*Proc)(forms::TControl* Child, std::intptr_t Value));
void ClearRectsAlpha(const TRects& Rects, TBitmap* Bitmap);
// Layered with constant Alpha (true when it was not layered before), or not layered and not visible (false).
bool SetWindowLayered(win::HWND Wnd, bool Layered, std::uint8_t Alpha);
// Shows Text in a hint window at P (moved by 8, 16 and kept inside the work area); nil for an empty text. The
// library's alpha hints take it over when they have set AlphaHintsShowText. The caller owns the window.
forms::THintWindow* ShowHintText(const String& Text, const TPoint& P);
extern std::function<forms::THintWindow*(const String& Text, const TPoint& P)> AlphaHintsShowText;
// Squeezes the form's window by a pixel and back so that it lays itself out again.
void ForceWindowResize(forms::TCustomForm* Form, win::HWND Wnd);

// ---- Painting controls into bitmaps ---------------------------------------------------------------------------
void PaintControlToBitmap(TBitmap* Bitmap, forms::TControl* Control, int X, int Y,
                          TacSkinnedFormProvider* Provider = nullptr, bool Flag = false);
void PaintChildWindowsToBitmap(forms::TWinControl* Control, TBitmap* Bitmap);
void PaintOverlappingSiblings(forms::TControl* Control, TBitmap* Bitmap);
void PlaceAfterControl(forms::TControl* Control, forms::TControl* Ref);
bool IsPaintableGraphicChild(forms::TControl* Child, win::HDC DC);
// The graphic children of Control over the background its skin data gives, into DC moved by Offset.
void PaintGraphicChildren(win::HDC DC, forms::TWinControl* Control, bool Flag, const TPoint& Offset);

// ---- Densities, areas and small questions ---------------------------------------------------------------------
// Deliberate: no question whether the class library's style services are on: this platform's class library has none
// (its standard look is always the classic one), so nothing here would ask.
TRect GetFormWorkArea(forms::TCustomForm* Form);
// The work area of the first monitor that contains P; empty when none does.
TRect GetWorkAreaAtPoint(const TPoint& P);
// The density the main form (else the first form) is drawn at on its monitor; the screen's when there is none.
int GetMainFormPPI();
int GetControlPPI(forms::TControl* Control);
int GetWindowPPI(win::HWND Wnd);
// Lets the window's frame scale with its monitor's density where the system offers it.
void EnableNonClientScaling(win::HWND Wnd);
// Font against the font of Control's parent, colour included with CheckColor (else the parent's colour against the
// control's own); without a control or parent against a fresh font, colour included when there is no control.
bool FontDiffersFromParent(forms::TControl* Control, forms::TFont* Font, bool CheckColor);
bool ControlIsReady(forms::TControl* Control);
// Control as a windowed control, or null: what dynamic_cast answers, without its walk of the class tree.
forms::TWinControl* WinControlOf(forms::TControl* Control);
forms::TCustomForm* GetOwnerForm(rtl::TComponent* Component);
std::uint32_t GetDrawTextFlags(forms::TControl* Control, forms::TAlignment Alignment);
TRect GetClientRectInWindow(win::HWND Wnd);
TPoint ScreenToWindowPoint(win::HWND Wnd, int X, int Y);
// The class name, at most 127 characters.
String GetWindowClassName(win::HWND Wnd);
int SumAlignedChildSizes(forms::TWinControl* Control, bool IncludeGraphic);
forms::TShiftState GetAsyncShiftState();
String GetWindowTextString(win::HWND Wnd);

// ---- Output window and window animations ----------------------------------------------------------------------
// A plain window that shows a frozen image over a control while the control changes its look.
class TOutputWindow : public forms::TCustomControl {
 public:
  explicit TOutputWindow(rtl::TComponent* AOwner);
  ~TOutputWindow() override;
  void WndProc(forms::TMessage& Message) override;

 protected:
  void CreateParams(forms::TCreateParams& Params) override;
};

// Plays the hide animation of a window's image on its cover window, step by step on 12 ms ticks.
class TacHideTimer : public TacThreadedTimer {
 public:
  explicit TacHideTimer(rtl::TComponent* AOwner);
  ~TacHideTimer() override;

  void InitSteps();
  void PaintStep();
  // False when the animation is over early.
  bool NextStep();
  void TimerEvent(rtl::TObject* Sender);
  void CallAfterEvent();
  // Ends the hide now: the timer stops, the after-animation event is called, the cover and the images go.
  void Finish();

  win::HWND ParentWnd = nullptr;
  forms::TSize FBmpSize{};
  TPoint FBmpTopLeft{};
  std::uint8_t BlendAlpha = 255;
  double Trans = 0, p = 0, dx = 0, dy = 0, l = 0, t = 0, r = 0, b = 0;
  int i = 0;
  int StartBlendValue = 255;
  int StepCount = 0;
  TacAnimType AnimType = TacAnimType::atFading;
  bool EventCalled = false;
  TBitmap* SrcBmp = nullptr;
  TBitmap* DstBmp = nullptr;
  TacGlowForm* Form = nullptr;  // the cover window
};

// Called once a hide animation of the form window ParentWnd has ended (Kind 1); the form skinning sets it to run
// its provider's after-animation event. Unset: nothing is called.
extern std::function<void(win::HWND ParentWnd, int Kind)> AfterWindowAnimation;

// Plays the show animation of a skinned form on a cover window and shows the form under it; the cover's frames
// take Time ms (12 ms each). AfterWindowAnimation is called with Kind 0 at the end.
void AnimShowForm(TacSkinnedFormProvider* Provider, int Time, std::uint8_t MaxAlpha, TacAnimType AnimType);
// A show animation of Image on the layered window Cover, shown at At above the other windows (the topmost ones with
// Topmost) with a transparent first frame: Time div 12 frames 12 ms apart whose constant alpha grows by
// AlphaStep(frames) up to MaxAlpha (atAero: the image grows out of a slightly smaller rectangle; atDropDown: it
// unrolls downwards at full opacity), then the whole image at MaxAlpha (at once when Time gives no frame). OnFrame,
// when set, is called after each frame is shown, with its alpha.
void PlayShowFrames(win::HWND Cover, TBitmap* Image, TPoint At, bool Topmost, int Time, std::uint8_t MaxAlpha,
                    const std::function<double(int Frames)>& AlphaStep, TacAnimType AnimType,
                    const std::function<void(std::uint8_t Alpha)>& OnFrame = nullptr);
// A skin change of a form with a provider, in Time div 12 frames: the new look fades in (atAero: grows in) on a
// cover that takes the form's shape, or, when the form has an extended border window, over the old picture, which
// fades out on that window. A form with its own opacity ends at MaxAlpha. Without layered windows it is the
// window change of any control.
void AnimateFormChange(TacSkinnedFormProvider* Provider, int Time, std::uint8_t MaxAlpha, TacAnimType AnimType);
// Makes the form invisible and plays its hide on a cover window with the manager's form-hide time and mode.
void AnimHideForm(TacSkinnedFormProvider* Provider);

// The process-wide hide timer (nil until the first hide animation).
TacHideTimer* HideTimer();
// Plays the hide of Bmp on Cover in Time ms; takes Cover and Bmp. A running hide's cover is freed first.
void StartHideAnimation(TacGlowForm* Cover, TBitmap* Bmp, int Time, int StartAlpha, TacAnimType AnimType,
                        win::HWND ParentWnd);
// Copies the screen under the control into the frozen image and shows it on the output window over the control.
void FreezeWindowImage(forms::TControl* Control, int Mode = 0);
// Cross-fades from the frozen image to the control's new look on the output window (a form's skin change is
// AnimateFormChange).
void AnimateWindowChange(forms::TControl* Control, int Time, std::uint8_t MaxAlpha, int Mode = 0);
// The shared output window and frozen image between FreezeWindowImage and the end of AnimateWindowChange.
TOutputWindow* OutputWindow();
TBitmap* FrozenImage();
// Pushes Bmp (nil: an empty image of the window's size) to the window made layered, with constant Alpha.
void ShowBitmapOnLayeredWindow(win::HWND Wnd, TBitmap* Bmp, std::uint8_t Alpha, const TPoint* Pos = nullptr);
// Mixes Src (from P) into R of Dst by Src's per-pixel alpha times Alpha.
void BlendBitmapAlphaAt(TBitmap* Dst, const TRect& R, TBitmap* Src, const TPoint& P, std::uint8_t Alpha);

// Start-up binds the optional entry points and registers the routines with the skin data; shutdown frees the
// frozen image and the hide timer.
void StartVclUtils();
void StopVclUtils();

}  // namespace skin
