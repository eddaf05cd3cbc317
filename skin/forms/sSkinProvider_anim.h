#pragma once
// The effects of a skinned form that show a picture of the form in a separate layered window while the real window
// is made transparent, moved or resized: the minimise and restore flights, the translucent drag, the animated
// rescale; the snapping and gluing of forms while they move; and the cover that dims a disabled form.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"
#include "skin/engine/acThdTimer.h"

namespace skin {

class TsSkinProvider;
class TacBorderForm;
class TacGlowForm;

// ---- Pictures of a form ----------------------------------------------------------------------------------------
// A topmost layered window over the window Handle that shows its current picture, cut to the skin's corners.
TacGlowForm* CreateSnapshotForm(win::HWND Handle, TsSkinProvider* Provider);
// The form image with the form's controls painted in (owned by the caller); nil without form image. FreeCache
// frees the provider's image.
forms::TBitmap* MakeFormImage(TsSkinProvider* Provider, bool FreeCache);

// The window made layered with a constant opacity; the layered style taken away again.
void SetLayeredAlpha(win::HWND Wnd, std::uint8_t Alpha);
void RemoveLayeredStyle(win::HWND Wnd);

// ---- Minimise and restore -----------------------------------------------------------------------------------------
// True when the flight out runs (or already ran); false when the form is minimised the platform's way.
bool StartMinimizeAnimation(TsSkinProvider* Provider);
bool StartRestoreAnimation(TsSkinProvider* Provider);

// ---- Translucent drag -----------------------------------------------------------------------------------------------
// Fades the form towards the manager's drag opacity on 12 ms ticks; the slaves glued to it fade along.
class TacMoveTimer : public TacThreadedTimer {
 public:
  // Freed by the provider, like the minimise timer: no component owner.
  TacMoveTimer(rtl::TComponent* AOwner, bool ChangeEvent) : TacThreadedTimer(nullptr, ChangeEvent) { FOwner = AOwner; }
  void TimeHandler() override;

  std::uint8_t BlendValue = 255;
  win::HWND FormHandle = nullptr;
  TacBorderForm* BorderForm = nullptr;
  double BlendStep = 0;
  double CurrentBlendValue = 255;
  TPoint FormOffset{};  // where the form lies in its border window while the border window is dragged
};

// With Drag the platform's move loop runs and the blend ends when it returns.
void StartBlendOnMoving(TsSkinProvider* Provider, bool Drag);
// Snapshot: a picture that covers the form while it becomes opaque again (made here when nil; freed here).
void EndBlendOnMoving(TsSkinProvider* Provider, TacGlowForm* Snapshot = nullptr);
void ActivateAndDrag(TsSkinProvider* Provider);
// A drag by the caption blends: the manager's blend is active at an opacity below 255 and the provider allows it.
bool BlendOnMovingWanted(TsSkinProvider* Provider);
// The platform shows the window's content while it is dragged.
bool DragsFullWindows();
// What the form answers to the library command that sets its opacity (also sent to glued slaves).
void SetFormAlpha(TsSkinProvider* Provider, std::uint8_t Alpha);

// ---- Snapping and glued forms -----------------------------------------------------------------------------------
// Value - Edge when Value lies within Edge +- Distance, else nothing.
std::optional<int> SnapOffset(int Value, int Edge, int Distance);
// The corrections that put a window of WindowRect's size at (X, Y) on Area's edges: the left edge before the right,
// the top before the bottom; a missing one did not snap (an edge already in place snaps by 0).
// Deliberate: a correction of 0 counts as found. Counted as none, a form whose left (top) edge already lies on the
// edge would have its right (bottom) edge snapped instead when that is in reach, and jump off the edge it was put on.
struct TacSnap {
  std::optional<int> dx, dy;
};
TacSnap SnapToRect(TsSkinProvider* Provider, const TRect& Area, const TRect& WindowRect, int X, int Y);
// Rect grown (Grow) or shrunk by the invisible parts of the form's extended-border window.
TRect AdjustForExtBorders(TsSkinProvider* Provider, int ExtraBorder, const TRect& Rect, bool Grow);
// Fills the missing corrections of Snap from the free bands around Other; true when both are found.
bool SnapToForm(TsSkinProvider* Provider, forms::TCustomForm* Other, const TRect& WorkArea, int X, int Y,
                TacSnap& Snap);
// Snaps a proposed position (the frame's left and top) of the provider's form.
void SnapPosition(TsSkinProvider* Provider, int& X, int& Y);

struct TacFormsCouple {
  forms::TCustomForm* Slave;
  forms::TCustomForm* Master;
  TPoint Pos;  // the slave's left and top minus the master's
};
std::vector<TacFormsCouple>& FormsCouples();
// Forgets every pair the form is part of (the form goes away).
void RemoveFormCouples(forms::TCustomForm* Form);
void UpdateGluedForms(TsSkinProvider* Provider);
void MoveGluedForms(TsSkinProvider* Provider, bool FromBorderWindow);
bool IsGluedSlave(TsSkinProvider* Provider, forms::TCustomForm* Form);

// ---- Disabled form ------------------------------------------------------------------------------------------------
// Shows the disabled form dimmed (and blurred) on a cover over it, or removes the cover from an enabled form.
void UpdateDisabledCover(TsSkinProvider* Provider);

// ---- Animated rescale -------------------------------------------------------------------------------------------------
// Wakes every 6 ms and runs FOnTimer in the GUI thread until its event is set or it is terminated.
class TacScaleThread : public rtl::TThread {
 public:
  TacScaleThread();
  ~TacScaleThread() override;

  bool CanRecreate = false;
  TPoint p{};
  std::uint32_t lTicks = 0;
  forms::TBitmap* SrcBmp = nullptr;
  forms::TBitmap* NewAlphaBmp = nullptr;
  TRect NewBoundsRect{};
  TacGlowForm* ThreadCoverForm = nullptr;
  int OldPPI = 96;
  int DeltaX = 0, DeltaY = 0, DeltaCX = 0, DeltaCY = 0;
  rtl::TSimpleEvent* TimeEvent = nullptr;
  rtl::TNotifyEvent FOnTimer;

 protected:
  void Execute() override;
};

void StartAnimatedRescale(TsSkinProvider* Provider, int NewPPI, bool CanRecreate);
void RescaleStep(TsSkinProvider* Provider);

// Stops and frees everything of the provider's effects: its timer, cover, rescale and glue pairs.
void FreeFormAnimations(TsSkinProvider* Provider);

}  // namespace skin
