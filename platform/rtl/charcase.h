#pragma once
// The case of one character as the string functions change it: ASCII letters only (`UpperCase`, the rule for names
// compared as the platform compares identifiers, other letters left as they are), or every letter of the Latin,
// Greek and Cyrillic scripts (`AnsiUpperCase`).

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
