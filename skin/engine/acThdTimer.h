#pragma once
// The animation timer of skinned controls: state changes (normal, hot, pressed, focused) cross-fade from the old
// image to the new one and hover glows fade in and out, in a fixed number of 12 ms steps. Despite its name no
// thread runs: the ticks come from an inner TTimer on the GUI thread. The timer keeps the image before the change,
// the image after it and the mixed image shown meanwhile; its Glow value runs between 0 and 255.
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsCommonData;
class TsSkinManager;

// One step of an animation; true means "go on".
using TacAnimProc = bool (*)(rtl::TObject* Data, int Iteration);

// What a timer animates (its State), and so the change a control's state takes: to its normal look tsFadeOut, to
// its hot look tsFadeIn, to its pressed look tsBlend. A state above these blends the two images evenly over the
// iterations.
enum TacTimerState : int {
  tsIdle = -1,
  // The image before the change fades out (18 steps) and the glow with it.
  tsFadeOut = 0,
  // The new image and the glow fade in.
  tsFadeIn = 1,
  // A plain cross-fade (pressed, dropped down); the glow goes.
  tsBlend = 2,
  // A part of the control (a combo box's button) lights up: the images blend evenly while the glow fades in and
  // stays.
  tsPartFadeIn = 3,
  // A part of a graphic control (a splitter's grip) changes its look, the pointer leaving or entering it: the images
  // blend evenly and no hover glow follows. Two states, so that either interrupts the other.
  tsPartLeave = 104,
  tsPartEnter = 105,
};
// The change towards a control's look given by its number: 0 normal, 1 hot, 2 pressed.
constexpr TacTimerState TowardsLook(int Look) { return Look == 2 ? tsBlend : Look == 1 ? tsFadeIn : tsFadeOut; }

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TacThreadedTimer : public rtl::TComponent {
 public:
  explicit TacThreadedTimer(rtl::TComponent* AOwner);
  // A timer created for AOwner, disabled; with ChangeEvent each tick runs TimeHandler.
  TacThreadedTimer(rtl::TComponent* AOwner, bool ChangeEvent);
  ~TacThreadedTimer() override;

  // Starts an animation of AData towards AState (0 fade out, 1 fade in, 2 blend); AFast halves the steps.
  void InitData(rtl::TObject* AData, int AIteration, TacAnimProc AAnimProc, int AState, bool AFast);
  // One step through AnimProc; a step answering false stops the timer (State -1).
  virtual void TimeHandler();
  // DstBmp becomes the part R of SrcBmp (made as a 32-bit bitmap when nil).
  static void CopyFrom(TBitmap*& DstBmp, TBitmap* SrcBmp, const TRect& R);
  // Recreates the inner timer.
  void Reset();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  const rtl::TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(rtl::TNotifyEvent Value);
  TThreadPriority ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TThreadPriority Value);
  // The inner timer (nil while the application was terminating at creation).
  forms::TTimer* InnerTimer() const { return FTimerThread; }

  bool FEnabled = false;
  unsigned FInterval = 0;
  rtl::TNotifyEvent FOnTimer;
  forms::TTimer* FTimerThread = nullptr;
  TThreadPriority FThreadPriority = TThreadPriority::tpNormal;
  bool InHandler = false;
  bool Executing = false;
  rtl::TObject* FOwner = nullptr;
  double Glow = 0;
  double Value = 0;
  double GlowStep = 0;
  double ValueStep = 0;
  int State = tsIdle;
  int Iteration = 0;
  int IntState = -1;
  int OldState = -1;
  int Iterations = 6;
  int ThreadType = 0;
  TBitmap* BmpTo = nullptr;
  TBitmap* BmpOut = nullptr;
  TBitmap* BmpFrom = nullptr;
  TRect AnimRect{};
  rtl::TObject* AnimData = nullptr;
  bool Destroyed = false;
  forms::TControl* AnimControl = nullptr;
  TacAnimProc AnimProc = nullptr;

 protected:
  void DoTimer();

 private:
  void Init();
  void CreateInnerTimer();
  void FreeInnerTimer();
  void UpdateInnerTimer();
  void InnerTimerTick(rtl::TObject* Sender);
  void ChangeEventHandler(rtl::TObject* Sender);
};

// The ticks the existing timer still had to run (0 for a new one, made into Timer; Glow 255 for a fade-out).
int PrepareAnimTimer(TacThreadedTimer*& Timer, rtl::TComponent* AOwner, int AState);
// Cross-fades the data's cache from its current image to the image the owner paints now.
void StartStateTransition(TsCommonData* Data, int AState, TacAnimProc AnimProc, bool AFast);
// A state change of a control: animated when allowed, else the control is invalidated at once; the hover glow
// follows the mouse when ShowGlow.
void AnimateControlState(TsCommonData* Data, TacTimerState AState, TacAnimProc AnimProc, bool ShowGlow, bool AFast,
                         bool Animate);
// Step procedures: the hover glow's alpha; the blend of a graphic control; the blend of a windowed control.
bool GlowFadeStep(rtl::TObject* Data, int Iteration);
bool GraphicBlendStep(rtl::TObject* Data, int Iteration);
bool WindowBlendStep(rtl::TObject* Data, int Iteration);
// Shows the image a blend step has mixed into the timer's BmpOut.
using TacBlendOutput = void (*)(TsCommonData* Data, TacThreadedTimer* Timer);
// One tick of the cross-fade of the data's owner from BmpFrom to BmpTo, shown by Output: BmpOut (the cache's size,
// else the owner's) gets BmpFrom with BmpTo mixed in as far as the fade has come; the shown glow follows. A fade-out
// goes on past its last iteration until nothing of the old image is left. False once the fade is over (or the data
// cannot animate).
bool BlendStep(rtl::TObject* Data, TacBlendOutput Output);
// Whether the event animates, by the control's own events or, with aeGlobalDef, the manager's button events.
bool AnimEventAllowed(TacAnimatEvent Event, TacAnimatEvents Events, TsSkinManager* Manager);

void StopStateAnimation(TsCommonData* Data);
// Shows the last frame at once and ends the animation.
void FinishTimerAnimation(TacThreadedTimer* Timer);
bool StateAnimationActive(TsCommonData* Data);
// Starts the fade-out of the data's hover glow Index on its animation timer; false when it cannot animate.
bool FadeOutHoverGlow(TsCommonData* Data, int Index);

// Set by the form skinning when the session ends: no state animation starts any more.
extern bool FormAnimationsStopped;
// Whether the ticks of any animation timer run.
bool AnimationTimersRunning();

// Registers the timer's services with the per-control skin data.
void StartAnimTimers();

}  // namespace skin
