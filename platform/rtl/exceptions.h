#pragma once
// The runtime library's exception classes. Every exception the program raises derives from Exception;
// EAbort is the silent one that the application's handler swallows.
#include <exception>
#include <string>

#include "platform/rtl/types.h"

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(String message) : message_(std::move(message)) {}
  ~Exception() override = default;
  const String& Message() const { return message_; }
  void SetMessage(String m) {
    message_ = std::move(m);
    what_.clear();
  }
  virtual const char* ClassName() const { return "Exception"; }
  const char* what() const noexcept override;  // the message in UTF-8, for diagnostics

 private:
  String message_;
  mutable std::string what_;
};

#define LTR_EXCEPTION_CLASS(Name, Base)                      \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

LTR_EXCEPTION_CLASS(EAbort, Exception);
LTR_EXCEPTION_CLASS(EConvertError, Exception);
LTR_EXCEPTION_CLASS(EListError, Exception);
LTR_EXCEPTION_CLASS(EStringListError, Exception);
LTR_EXCEPTION_CLASS(EStreamError, Exception);
LTR_EXCEPTION_CLASS(EReadError, EStreamError);
LTR_EXCEPTION_CLASS(EWriteError, EStreamError);
LTR_EXCEPTION_CLASS(EFCreateError, EStreamError);
LTR_EXCEPTION_CLASS(EFOpenError, EStreamError);
LTR_EXCEPTION_CLASS(EOutOfMemory, Exception);
LTR_EXCEPTION_CLASS(EAssertionFailed, Exception);
LTR_EXCEPTION_CLASS(EInvalidOperation, Exception);
LTR_EXCEPTION_CLASS(EInvalidPointer, Exception);
LTR_EXCEPTION_CLASS(EOSError, Exception);
LTR_EXCEPTION_CLASS(EThread, Exception);
LTR_EXCEPTION_CLASS(EComponentError, Exception);
LTR_EXCEPTION_CLASS(EIntOverflow, Exception);
LTR_EXCEPTION_CLASS(ERangeError, Exception);

// Raises EAbort: ends the current handler silently.
[[noreturn]] void Abort();

}  // namespace rtl
