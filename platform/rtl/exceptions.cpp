#include "platform/rtl/exceptions.h"

#include "platform/rtl/strings.h"

namespace rtl {

const char* Exception::what() const noexcept {
  if (what_.empty()) what_ = StringToUtf8(message_);
  return what_.c_str();
}

void Abort() { throw EAbort(u"Операция прервана"); }

}  // namespace rtl
