// The animation timer of skinned controls and the state transitions and glow fades it plays.
#include "skin/engine/acThdTimer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/forms/buttons.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

bool FormAnimationsStopped = false;

namespace {

bool Terminating() { return forms::Application && forms::Application->Terminated(); }

// Rounding to nearest with ties to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

bool HasState(const rtl::TComponent* C, rtl::TComponentState Bits) { return C && (C->ComponentState() & Bits) != 0; }

// The timers whose ticks run now (GUI thread only).
std::set<const TacThreadedTimer*>& RunningTimers() {
  static std::set<const TacThreadedTimer*> running;
  return running;
}

}  // namespace

// ---- The timer ---------------------------------------------------------------------------------------------------
TacThreadedTimer::TacThreadedTimer(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) { Init(); }

TacThreadedTimer::TacThreadedTimer(rtl::TComponent* AOwner, bool ChangeEvent) : rtl::TComponent(AOwner) {
  Init();
  SetEnabled(false);
  FOwner = AOwner;
  if (ChangeEvent) SetOnTimer([this](rtl::TObject* s) { ChangeEventHandler(s); });
}

void TacThreadedTimer::Init() {
  if (Terminating()) return;
  FEnabled = true;
  FInterval = 1000;
  CreateInnerTimer();
}

TacThreadedTimer::~TacThreadedTimer() {
  FEnabled = false;
  if (auto* d = dynamic_cast<TsCommonData*>(AnimData); d && d->AnimTimer == this) d->AnimTimer = nullptr;
  if (Destroyed) return;
  Destroyed = true;
  FreeInnerTimer();
  delete BmpFrom;
  delete BmpTo;
  delete BmpOut;
  BmpFrom = BmpTo = BmpOut = nullptr;
}

void TacThreadedTimer::CreateInnerTimer() {
  FTimerThread = new forms::TTimer(nullptr);
  FTimerThread->SetEnabled(false);
  FTimerThread->SetInterval(FInterval);
  FTimerThread->SetOnTimer([this](rtl::TObject* s) { InnerTimerTick(s); });
}

void TacThreadedTimer::FreeInnerTimer() {
  RunningTimers().erase(this);
  if (!FTimerThread) return;
  FTimerThread->SetEnabled(false);
  delete FTimerThread;
  FTimerThread = nullptr;
}

void TacThreadedTimer::UpdateInnerTimer() {
  if (!FTimerThread) return;
  FTimerThread->SetEnabled(false);
  if (FInterval != 0 && FEnabled && (FOnTimer || AnimProc)) FTimerThread->SetEnabled(true);
  if (FTimerThread->Enabled())
    RunningTimers().insert(this);
  else
    RunningTimers().erase(this);
}

bool AnimationTimersRunning() { return !RunningTimers().empty(); }

void TacThreadedTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateInnerTimer();
}

void TacThreadedTimer::SetInterval(unsigned Value) {
  if (Value != FInterval) {
    FInterval = Value;
    if (FTimerThread) FTimerThread->SetInterval(Value);
  }
  UpdateInnerTimer();
}

void TacThreadedTimer::SetOnTimer(rtl::TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateInnerTimer();
}

void TacThreadedTimer::SetThreadPriority(TThreadPriority Value) {
  FThreadPriority = Value;
  UpdateInnerTimer();
}

void TacThreadedTimer::Reset() {
  FreeInnerTimer();
  CreateInnerTimer();
  UpdateInnerTimer();
}

void TacThreadedTimer::InnerTimerTick(rtl::TObject*) {
  if (!FTimerThread || !FTimerThread->Enabled() || Executing || Destroyed) return;
  Executing = true;
  DoTimer();
  Executing = false;
}

void TacThreadedTimer::DoTimer() {
  if (Destroyed || !FEnabled) return;
  if (AnimProc) {
    ++Iteration;
    if (Iteration > Iterations)
      SetEnabled(false);
    else
      AnimProc(AnimData, Iteration);
  } else if (FOnTimer) {
    FOnTimer(this);
  }
}

void TacThreadedTimer::TimeHandler() {
  if (FEnabled && AnimProc && !Destroyed && !AnimProc(AnimData, Iteration)) {
    SetEnabled(false);
    State = tsIdle;
  }
}

void TacThreadedTimer::ChangeEventHandler(rtl::TObject*) { TimeHandler(); }

void TacThreadedTimer::CopyFrom(TBitmap*& DstBmp, TBitmap* SrcBmp, const TRect& R) {
  if (!SrcBmp) return;
  if (!DstBmp)
    DstBmp = NewBitmap32ForRect(R);
  else
    DstBmp->SetSize(std::max(0, R.right - R.left), std::max(0, R.bottom - R.top));
  win::BitBlt(DstBmp->Canvas()->Handle(), 0, 0, DstBmp->Width(), DstBmp->Height(), SrcBmp->Canvas()->Handle(), R.left,
              R.top, win::SRCCOPY);
}

void TacThreadedTimer::InitData(rtl::TObject* AData, int AIteration, TacAnimProc AAnimProc, int AState, bool AFast) {
  SetEnabled(false);
  AnimData = AData;
  Value = 0;
  Glow = std::clamp(Glow, 0.0, 255.0);
  Iterations = AFast ? 3 : 6;
  if (AState == tsFadeOut) {
    Iterations *= 3;
    GlowStep = Glow / Iterations;
  } else if (AState == tsBlend) {
    GlowStep = Glow / Iterations;
  } else {
    Iterations = State <= tsFadeOut ? std::max(1, RoundEven((255 - Glow) * 6 / 255)) : 6;
    GlowStep = (255 - Glow) / Iterations;
  }
  ValueStep = (255 - Value) / Iterations;
  // An interrupted animation goes on from what is on the screen.
  if ((AState == tsBlend || (AState == tsFadeIn && State == tsBlend)) && BmpOut)
    CopyFrom(BmpFrom, BmpOut, TRect{0, 0, BmpOut->Width(), BmpOut->Height()});
  // A fade-in counts only the steps still to run (Iterations above), so it starts at step 0: counting the steps the
  // interrupted fade-out left over as done would end it at once, with the glow stuck half-way.
  if (AState == tsFadeIn && State <= tsFadeOut)
    Iteration = 0;
  else if (AState != tsFadeOut || State != tsFadeIn)
    Iteration = BmpOut ? 0 : AIteration;
  else
    Iteration = Glow != 0 ? RoundEven((255 - Glow) * Iterations / 255) : 0;
  SetInterval(12);
  AnimProc = AAnimProc;
  OldState = State;
  State = AState;
  SetEnabled(true);
}

// ---- Free routines -------------------------------------------------------------------------------------------------
int PrepareAnimTimer(TacThreadedTimer*& Timer, rtl::TComponent* AOwner, int AState) {
  if (Timer) return std::max(0, (Timer->State == tsFadeOut ? 18 : 6) - Timer->Iteration);
  // The skin data frees its timer through the registered service: it must be there before the first timer.
  StartAnimTimers();
  Timer = new TacThreadedTimer(AOwner);
  if (AState == tsFadeOut) Timer->Glow = 255;
  return 0;
}

void StartStateTransition(TsCommonData* Data, int AState, TacAnimProc AnimProc, bool AFast) {
  if (!Data) return;
  const int start = PrepareAnimTimer(Data->AnimTimer, Data->FOwnerControl, AState);
  TacThreadedTimer* t = Data->AnimTimer;
  if (t->State != tsIdle && t->State == AState) return;
  TBitmap* cache = Data->FCacheBmp;
  if (!cache) return;
  if (t->BmpOut && (t->BmpOut->Width() != cache->Width() || t->BmpOut->Height() != cache->Height())) {
    delete t->BmpOut;
    t->BmpOut = nullptr;
  }
  const TRect whole{0, 0, cache->Width(), cache->Height()};
  TacThreadedTimer::CopyFrom(t->BmpFrom, cache, whole);
  if (Data->BGChanged) {
    const win::LRESULT r = Data->FOwnerControl ? SendSkinCommandToControl(Data->FOwnerControl, skcPrepareCache, 0)
                                               : SendSkinCommand(Data->OwnerHandle(), skcPrepareCache, 0);
    if (r != 0) t->SetEnabled(false);
  }
  if (auto* button = dynamic_cast<forms::TButtonControl*>(Data->FOwnerControl); button && button->ControlCount() > 0) {
    cache = Data->FCacheBmp;
    cache->Canvas()->Lock();
    PaintGraphicChildren(cache->Canvas()->Handle(), button, false, TPoint{0, 0});
    cache->Canvas()->Unlock();
  }
  TacThreadedTimer::CopyFrom(t->BmpTo, Data->FCacheBmp,
                             TRect{0, 0, Data->FCacheBmp->Width(), Data->FCacheBmp->Height()});
  t->InitData(Data, start, AnimProc, AState, AFast);
  t->TimeHandler();
}

void AnimateControlState(TsCommonData* Data, TacTimerState AState, TacAnimProc AnimProc, bool ShowGlow, bool AFast,
                         bool Animate) {
  const bool partOnly = AState == tsPartLeave || AState == tsPartEnter;
  if (!Data) return;
  if (!Data->Skinned()) {
    Data->Invalidate(false);
    return;
  }
  TsSkinManager* m = Data->SkinManager();
  if (Animate && !Data->IsSkinChanging() && !FormAnimationsStopped && Data->FCacheBmp && !Data->BGChanged && m &&
      m->Effects()->AllowAnimation()) {
    if (ShowGlow && !partOnly && Data->GlowID < 0) UpdateHoverGlow(Data, false, nullptr, 0, false);
    Data->SetBGChanged(true);
    StartStateTransition(Data, AState, AnimProc, AFast);
    return;
  }
  Data->SetBGChanged(true);
  Data->Invalidate(false);
  if (!ShowGlow || !Data->FOwnerControl) return;
  if (IsMouseOverControl(Data->FOwnerControl)) {
    if (!partOnly && Data->GlowID < 0) UpdateHoverGlow(Data, false, nullptr, 255, false);
  } else {
    HideGlow(Data->GlowID, false);
  }
}

namespace {

// The data of a step, or nil when the step cannot run.
TsCommonData* StepData(rtl::TObject* Data) {
  auto* d = dynamic_cast<TsCommonData*>(Data);
  if (!d || !d->OwnerObject()) return nullptr;
  if (rtl::TComponent* c = d->OwnerComponent(); c && HasState(c, rtl::csDestroying)) return nullptr;
  TacThreadedTimer* t = d->AnimTimer;
  if (!t || t->Iterations == 0 || t->Destroyed) return nullptr;
  return d;
}

// The glow's alpha after one more step of it: down while fading out or blending, up while fading in.
int GlowStepAlpha(TacThreadedTimer* t) {
  switch (t->State) {
    case tsFadeOut:
    case tsBlend: t->Glow -= t->GlowStep; break;
    case tsFadeIn:
    case tsPartFadeIn: t->Glow += t->GlowStep; break;
    default: t->Glow = 255 - static_cast<double>(t->Iteration) / t->Iterations * 255; break;
  }
  return std::clamp(RoundEven(t->Glow), 0, 255);
}

// How much of BmpFrom the mixed image keeps (BlendBitmapRect: 255 all of it, 0 none) when the glow is at A. A
// cross-fade (tsBlend) goes by the steps run, as a part's fade-in does, not by the glow: dropped down or pressed from
// rest there is no glow to lose, and the new image would stand whole at once instead of fading in; at the last step
// the new image is whole, so no extra step is needed to finish it.
int KeptOfOld(TacThreadedTimer* t, int A) {
  switch (t->State) {
    case tsFadeIn: return 255 - A;
    case tsBlend:
    case tsPartFadeIn:
      return 255 - std::clamp(RoundEven(static_cast<double>(t->Iteration) / t->Iterations * 255), 0, 255);
    default: return A;
  }
}

}  // namespace

bool BlendStep(rtl::TObject* Data, TacBlendOutput Output) {
  TsCommonData* d = StepData(Data);
  if (!d) return false;
  TacThreadedTimer* t = d->AnimTimer;
  int w = 0, h = 0;
  // A graphic owner shows the frame at its own size: while its cache is stale (resized, not yet repainted) the
  // cache's size would leave part of the control unpainted or paint past it.
  if (d->FOwnerControl && !d->OwnerWinControl()) {
    w = d->FOwnerControl->Width();
    h = d->FOwnerControl->Height();
  } else if (d->FCacheBmp) {
    w = d->FCacheBmp->Width();
    h = d->FCacheBmp->Height();
  } else {
    TRect r{};
    if (d->FOwnerControl)
      r = d->FOwnerControl->BoundsRect();
    else if (d->OwnerHandle())
      win::GetWindowRect(d->OwnerHandle(), &r);
    w = std::max(0, r.right - r.left);
    h = std::max(0, r.bottom - r.top);
  }
  if (!t->BmpOut)
    t->BmpOut = NewBitmap32(w, h);
  else if (t->BmpOut->Width() != w || t->BmpOut->Height() != h)
    t->BmpOut->SetSize(w, h);
  if (t->BmpFrom)
    win::BitBlt(t->BmpOut->Canvas()->Handle(), 0, 0, w, h, t->BmpFrom->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  const int a = GlowStepAlpha(t);
  if (t->BmpTo)
    BlendBitmapRect(t->BmpOut, t->BmpTo, static_cast<std::uint8_t>(KeptOfOld(t, a)), TPoint{0, 0},
                    TRect{0, 0, t->BmpTo->Width(), t->BmpTo->Height()});
  Output(d, t);
  if (t->Iteration < t->Iterations) {
    if (d->GlowID >= 0) {
      SetGlowAlpha(d->GlowID, static_cast<std::uint8_t>(a));
      if (t->State == tsFadeOut && a < 10) {
        HideGlow(d->GlowID, false);
        t->Glow = 0;
      }
    }
    return true;
  }
  if (t->State == tsFadeOut && a > 0) {
    // The fade-out goes on until nothing is left.
    if (d->GlowID >= 0) SetGlowAlpha(d->GlowID, static_cast<std::uint8_t>(a));
    --t->Iteration;
    BlendStep(d, Output);
    return false;
  }
  if (t->State == tsFadeOut) StopStateAnimation(d);
  if (t->State != tsFadeIn && t->State != tsPartFadeIn) HideGlow(d->GlowID, false);
  return false;
}

namespace {

// A graphic control repaints itself from BmpOut.
void InvalidateGraphicOwner(TsCommonData* d, TacThreadedTimer*) {
  d->FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetUpdating), 0);
  d->FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcInvalidate), 0);
}

// BmpOut with the owner's child controls over it into the whole window.
void PaintOwnerWindow(TsCommonData* d, TacThreadedTimer* t) {
  win::HWND wnd = d->OwnerHandle();
  if (auto* w = d->OwnerWinControl(); w && w->ControlCount() > 0) {
    TBitmap* copy = nullptr;
    TacThreadedTimer::CopyFrom(copy, t->BmpOut, TRect{0, 0, t->BmpOut->Width(), t->BmpOut->Height()});
    for (int i = 0; i < w->ControlCount(); ++i) {
      forms::TControl* c = w->Controls(i);
      if (c->Visible()) PaintControlToBitmap(copy, c, c->Left(), c->Top());
    }
    win::BitBlt(t->BmpOut->Canvas()->Handle(), 0, 0, copy->Width(), copy->Height(), copy->Canvas()->Handle(), 0, 0,
                win::SRCCOPY);
    delete copy;
  }
  if (wnd) {
    win::HDC dc = win::GetWindowDC(wnd);
    // A right-to-left application may get its window DCs mirrored: the frame is put on the window as it is. This
    // platform hands out every window DC left-to-right, so here the reset only states the layout again.
    if (forms::Application && forms::Application->BiDiMode() == forms::TBiDiMode::bdRightToLeft) CallSetLayout(dc, 0);
    win::BitBlt(dc, 0, 0, t->BmpOut->Width(), t->BmpOut->Height(), t->BmpOut->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    win::ReleaseDC(wnd, dc);
  }
}

}  // namespace

bool GlowFadeStep(rtl::TObject* Data, int) {
  TsCommonData* d = StepData(Data);
  if (!d) return false;
  TacThreadedTimer* t = d->AnimTimer;
  if (t->Iteration >= t->Iterations) {
    const int state = t->State;
    if (state != tsFadeIn) HideGlow(d->GlowID, false);
    if (state == tsFadeOut) StopStateAnimation(d);
    return false;
  }
  if (d->GlowID < 0) return true;
  t->Glow += t->State == tsFadeIn ? t->GlowStep : -t->GlowStep;
  SetGlowAlpha(d->GlowID, static_cast<std::uint8_t>(std::clamp(RoundEven(t->Glow), 0, 255)));
  return true;
}

bool GraphicBlendStep(rtl::TObject* Data, int) {
  TsCommonData* d = StepData(Data);
  if (!d || !d->FOwnerControl) return false;
  return BlendStep(d, InvalidateGraphicOwner);
}

bool WindowBlendStep(rtl::TObject* Data, int) { return BlendStep(Data, PaintOwnerWindow); }

bool AnimEventAllowed(TacAnimatEvent Event, TacAnimatEvents Events, TsSkinManager* Manager) {
  if (Events.Contains(Event)) return true;
  if (!Events.Contains(TacAnimatEvent::aeGlobalDef)) return false;
  if (!Manager) Manager = DefaultManager();
  if (!Manager) return false;
  TacBtnEvent e = TacBtnEvent::beMouseUp;
  switch (Event) {
    case TacAnimatEvent::aeMouseEnter: e = TacBtnEvent::beMouseEnter; break;
    case TacAnimatEvent::aeMouseLeave: e = TacBtnEvent::beMouseLeave; break;
    case TacAnimatEvent::aeMouseDown: e = TacBtnEvent::beMouseDown; break;
    default: break;
  }
  return Manager->AnimEffects()->Buttons()->Events.Contains(e);
}

void StopStateAnimation(TsCommonData* Data) {
  TacThreadedTimer* t = Data ? Data->AnimTimer : nullptr;
  if (!t || t->Destroyed || HasState(t, rtl::csDestroying)) return;
  t->SetEnabled(false);
  t->State = tsIdle;
  delete t->BmpTo;
  delete t->BmpFrom;
  delete t->BmpOut;
  t->BmpTo = t->BmpFrom = t->BmpOut = nullptr;
}

void FinishTimerAnimation(TacThreadedTimer* Timer) {
  if (!Timer || Timer->Destroyed || HasState(Timer, rtl::csDestroying)) return;
  Timer->Iteration = Timer->Iterations - 1;
  Timer->Glow = Timer->State <= tsFadeOut ? 0 : 255;
  Timer->SetEnabled(false);
  // The last frame: TimeHandler runs only while enabled.
  Timer->FEnabled = true;
  Timer->TimeHandler();
  Timer->SetEnabled(false);
  delete Timer->BmpOut;
  Timer->BmpOut = nullptr;
}

bool StateAnimationActive(TsCommonData* Data) { return Data && Data->AnimTimer && Data->AnimTimer->Enabled(); }

bool FadeOutHoverGlow(TsCommonData* Data, int Index) {
  // Deliberate: only the control's own glow fades: the fade steps lower and finally hide Data->GlowID, so a fade
  // started for another index would take the control's glow away and leave that one shown for good.
  if (!Data || Index != Data->GlowID) return false;
  if (Data->AnimTimer && Data->AnimTimer->ThreadType != 1) return false;
  const int start = PrepareAnimTimer(Data->AnimTimer, Data->FOwnerControl, tsFadeOut);
  TacThreadedTimer* t = Data->AnimTimer;
  if (t->State != tsFadeOut) {
    t->InitData(Data, start, GlowFadeStep, tsFadeOut, false);
    t->ThreadType = 1;
    t->TimeHandler();
  }
  return true;
}

void StartAnimTimers() {
  static bool started = false;
  if (started) return;
  started = true;
  TacCommonDataServices& s = CommonDataServices();
  s.StopAnimation = StopStateAnimation;
  s.FreeAnimTimer = [](TsCommonData* d) {
    TacThreadedTimer* t = d->AnimTimer;
    d->AnimTimer = nullptr;
    if (t) t->AnimData = nullptr;
    delete t;
  };
  s.AnimationImage = [](TsCommonData* d) -> TBitmap* {
    return StateAnimationActive(d) ? d->AnimTimer->BmpOut : nullptr;
  };
}

}  // namespace skin
