#include "skin/controls/sControls.h"

#include "platform/rtl/strings.h"

namespace skin {

Int64 TsSpinEdit::Value() { return spinTextValue(Text(), MinValue()); }

void TsSpinEdit::SetValue(Int64 Value) {
  if (ComponentState() & rtl::csLoading) return;
  SetText(rtl::IntToStr(spinLimitedValue(Value, MinValue(), MaxValue(), MinValue() < 0)));
}

Int64 spinTextValue(const String& text, Int64 minValue) {
  if (text.empty()) return 0;
  Int64 v = 0;
  return rtl::TryStrToInt64(text, v) ? v : minValue;
}

Int64 spinLimitedValue(Int64 value, Int64 minValue, Int64 maxValue, bool allowNegative) {
  if (value < 0 && !allowNegative) value = minValue > 0 ? minValue : 0;
  if (minValue == maxValue) return value;
  if (minValue != 0 && value < minValue) value = minValue;
  if (maxValue != 0 && value > maxValue) value = maxValue;
  return value;
}

}  // namespace skin
