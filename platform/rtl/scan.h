#pragma once
// Searches of UTF-16 text for single code units (a unit, the next line break, the count of line ends), for readers that
// go through long texts a line or a field at a time. UTF-16 text has no character search of its own, so each looks at a
// block of code units at a time; each has a plain twin in `rtl::plain` that takes one unit a step, which the tests hold
// equal to it. The blocks are kept in this one unit so that a sanitised build (the fuzz targets) can take an
// instrumented copy of every search its reader reaches.
#include <cstddef>
#include <string_view>

namespace rtl {

// The first C at or after p, or end.
const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t C);
// The index of the first C in Text from From on, npos for none.
std::size_t FindUnit(std::u16string_view Text, char16_t C, std::size_t From = 0);
// The next CR, LF or Also at or after p, or end.
const char16_t* NextLineBreak(const char16_t* p, const char16_t* end, char16_t Also = u'\n');
// The line ends in Text: every CR, and every LF that does not follow a CR (a CR LF ends one line).
std::size_t CountLineEnds(std::u16string_view Text);

namespace plain {
const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t C);
const char16_t* NextLineBreak(const char16_t* p, const char16_t* end, char16_t Also = u'\n');
std::size_t CountLineEnds(std::u16string_view Text);
}  // namespace plain

}  // namespace rtl
