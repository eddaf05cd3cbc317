#pragma once
// A clean-up that runs when the enclosing scope ends, by return or by exception: what a function undoes is written
// once, next to what it sets up, instead of in a rethrowing handler and again after it. A step that undoes only a
// failure dismisses the guard once the work has succeeded. The clean-up must not raise: it may run while an
// exception is already on its way, and the destructor lets nothing through.
#include <utility>

namespace rtl {

template <class F>
class ScopeExit {
 public:
  [[nodiscard]] explicit ScopeExit(F f) : f_(std::move(f)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() noexcept {
    if (armed_) f_();
  }

  // The scope ends without the clean-up.
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace rtl
