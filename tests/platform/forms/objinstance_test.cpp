// Object instances: distinct window procedures that call a method, freed safely from inside their own call.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/objinstance.h"

namespace {

TEST(ObjectInstance, EachInstanceCallsItsOwnMethodWithTheMessage) {
  const int before = forms::ObjectInstancesInUse();
  int a = 0, b = 0;
  win::WNDPROC pa = forms::MakeObjectInstance([&](forms::TMessage& m) {
    a = static_cast<int>(m.WParam);
    m.Result = 100 + static_cast<win::LRESULT>(m.Msg);
  });
  win::WNDPROC pb = forms::MakeObjectInstance([&](forms::TMessage& m) { b = static_cast<int>(m.LParam); });
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_NE(pa, pb);
  EXPECT_EQ(forms::ObjectInstancesInUse(), before + 2);
  EXPECT_EQ(win::CallWindowProcW(pa, nullptr, 5, 7, 0), 105);
  EXPECT_EQ(win::CallWindowProcW(pb, nullptr, 5, 0, 9), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 9);
  forms::FreeObjectInstance(pa);
  forms::FreeObjectInstance(pb);
  EXPECT_EQ(forms::ObjectInstancesInUse(), before);
  // A released instance answers 0 and calls nothing.
  a = 0;
  EXPECT_EQ(win::CallWindowProcW(pa, nullptr, 5, 7, 0), 0);
  EXPECT_EQ(a, 0);
}

TEST(ObjectInstance, FreedFromInsideItsOwnCallTheMethodFinishes) {
  auto state = std::make_shared<int>(0);
  std::weak_ptr<int> watch = state;
  win::WNDPROC self = nullptr;
  // The method owns the only reference to state: freeing the instance must not destroy it mid-call.
  self = forms::MakeObjectInstance([state, &self](forms::TMessage& m) {
    forms::FreeObjectInstance(self);
    *state += 1;
    m.Result = *state;
  });
  state.reset();
  EXPECT_EQ(win::CallWindowProcW(self, nullptr, 1, 0, 0), 1);
  EXPECT_TRUE(watch.expired());  // released once the call returned
}

}  // namespace
