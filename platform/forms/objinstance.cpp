#include "platform/forms/objinstance.h"

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace forms {
namespace {

// A fixed pool of distinct procedures; each looks up the method of its slot. The method is held by a shared
// pointer that each call copies, so that releasing the slot during a call frees nothing the call still uses.
constexpr std::size_t kSlots = 2048;

struct Pool {
  std::mutex mu;
  std::array<std::shared_ptr<TWndMethod>, kSlots> methods{};
  std::array<bool, kSlots> used{};
  int inUse = 0;
};

Pool& ThePool() {
  static Pool p;
  return p;
}

template <std::size_t I>
win::LRESULT SlotProc(win::HWND, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  std::shared_ptr<TWndMethod> m;
  {
    Pool& p = ThePool();
    std::lock_guard lk(p.mu);
    m = p.methods[I];
  }
  if (!m || !*m) return 0;
  TMessage message{msg, wp, lp, 0};
  (*m)(message);
  return message.Result;
}

template <std::size_t... I>
constexpr std::array<win::WNDPROC, sizeof...(I)> MakeProcTable(std::index_sequence<I...>) {
  return {&SlotProc<I>...};
}

const std::array<win::WNDPROC, kSlots> kProcs = MakeProcTable(std::make_index_sequence<kSlots>{});

}  // namespace

win::WNDPROC MakeObjectInstance(TWndMethod Method) {
  Pool& p = ThePool();
  std::lock_guard lk(p.mu);
  for (std::size_t i = 0; i < kSlots; ++i)
    if (!p.used[i]) {
      p.used[i] = true;
      p.methods[i] = std::make_shared<TWndMethod>(std::move(Method));
      ++p.inUse;
      return kProcs[i];
    }
  return nullptr;
}

void FreeObjectInstance(win::WNDPROC Instance) {
  if (!Instance) return;
  std::shared_ptr<TWndMethod> dropped;  // destroyed outside the lock
  Pool& p = ThePool();
  std::lock_guard lk(p.mu);
  for (std::size_t i = 0; i < kSlots; ++i)
    if (kProcs[i] == Instance) {
      if (!p.used[i]) return;
      p.used[i] = false;
      dropped = std::move(p.methods[i]);
      --p.inUse;
      return;
    }
}

int ObjectInstancesInUse() {
  Pool& p = ThePool();
  std::lock_guard lk(p.mu);
  return p.inUse;
}

}  // namespace forms
