#pragma once
// The case of one character as the string functions change it: ASCII letters only (`UpperCase`, and names the
// program compares as its platform does: skin keys, cursor names, month names), or every letter of the scripts the
// console shows (`AnsiUpperCase`: Latin, Greek, Cyrillic).

namespace rtl {

template <typename C>
constexpr C AsciiUpper(C c) {
  return c >= 'a' && c <= 'z' ? static_cast<C>(c - 32) : c;
}
template <typename C>
constexpr C AsciiLower(C c) {
  return c >= 'A' && c <= 'Z' ? static_cast<C>(c + 32) : c;
}

char16_t UpperChar(char16_t c);
char16_t LowerChar(char16_t c);

}  // namespace rtl
