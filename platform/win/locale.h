#pragma once
// The writing direction of the system, as the user's locale gives it.

namespace win {

// GetSystemMetrics answers 1 for this index where the user's locale (the first of LC_ALL, LC_MESSAGES and LANG that
// is set) names a language written from right to left, else 0.
constexpr int SM_MIDEASTENABLED = 74;

}  // namespace win
