#include "platform/forms/timer.h"

#include "platform/forms/forms.h"

namespace forms {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  if (window_) DeallocateHWnd(window_);
}

void TTimer::BeforeDestruction() {
  Destroying();
  enabled_ = false;
  if (window_) {
    DeallocateHWnd(window_);
    window_ = nullptr;
  }
  TComponent::BeforeDestruction();
}

void TTimer::UpdateTimer() {
  if (window_) win::KillTimer(window_, 1);
  if (interval_ == 0 || !enabled_ || !on_timer_) return;
  if (!window_) window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  if (!win::SetTimer(window_, 1, interval_, nullptr)) throw ETimerError(u"Недостаточно свободных таймеров");
}

void TTimer::SetEnabled(bool Value) {
  enabled_ = Value;
  UpdateTimer();
}

void TTimer::SetInterval(win::UINT Value) {
  interval_ = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  on_timer_ = std::move(Value);
  UpdateTimer();
}

void TTimer::Timer() {
  if (enabled_ && on_timer_) {
    TNotifyEvent handler = on_timer_;  // the handler may free the timer
    handler(this);
  }
}

void TTimer::WndProc(TMessage& m) {
  if (m.Msg == win::WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
    return;
  }
  m.Result = win::DefWindowProcW(window_, m.Msg, m.WParam, m.LParam);
}

}  // namespace forms
