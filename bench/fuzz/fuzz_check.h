#pragma once
// The harnesses' own assertion: a broken promise ends the run at once, so that the fuzzer keeps the input.
#include <cstdlib>

inline void check(bool ok) {
  if (!ok) std::abort();
}
