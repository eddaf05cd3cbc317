#pragma once
// Helpers shared by the runtime-library tests: exception checks and a scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/strings.h"

namespace rtl_test {

// Runs `f` and expects it to raise `E` with exactly `message`.
template <class E, class F>
void ExpectRaises(F&& f, const rtl::String& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << rtl::StringToUtf8(message);
  } catch (const E& e) {
    EXPECT_EQ(rtl::StringToUtf8(e.Message()), rtl::StringToUtf8(message));
  }
}

// A new folder in the system temp folder, removed with everything in it (a folder a test made read-only too).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }  // without a trailing '/'

 private:
  std::string path_;
};

}  // namespace rtl_test
