#pragma once
// TTimer: OnTimer every Interval milliseconds of the platform clock while Enabled, on a hidden window of the
// GUI thread. Setting Enabled or Interval (even to the value it has) starts the interval afresh.
#include "platform/forms/controls.h"

namespace forms {

using rtl::Exception;
LTR_EXCEPTION_CLASS(ETimerError, Exception);

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  void BeforeDestruction() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  win::UINT Interval() const { return interval_; }
  void SetInterval(win::UINT Value);
  // Setting the handler re-arms the timer too (a timer without one does not run).
  void SetOnTimer(TNotifyEvent Value);
  const TNotifyEvent& OnTimer() const { return on_timer_; }

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  bool enabled_ = true;
  win::UINT interval_ = 1000;
  TNotifyEvent on_timer_;
  win::HWND window_ = nullptr;
};

}  // namespace forms
