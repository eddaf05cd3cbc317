#pragma once
// The user's locale as the environment gives it, set for the scope of a test and put back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace wintest {

class ScopedLocale {
 public:
  // Sets LC_ALL, LC_MESSAGES and LANG; an empty value unsets that variable.
  ScopedLocale(const std::string& All, const std::string& Messages = "", const std::string& Lang = "") {
    Set(0, All);
    Set(1, Messages);
    Set(2, Lang);
  }
  ~ScopedLocale() {
    for (int i = 0; i < 3; ++i) Put(kNames[i], saved_[i]);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  void Set(int I, const std::string& Value) {
    if (const char* v = std::getenv(kNames[I])) saved_[I] = v;
    Put(kNames[I], Value.empty() ? std::nullopt : std::optional<std::string>(Value));
  }
  static void Put(const char* Name, const std::optional<std::string>& Value) {
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  std::optional<std::string> saved_[3];
};

}  // namespace wintest
