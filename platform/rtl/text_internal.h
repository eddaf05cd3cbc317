#pragma once
// Reading text, shared by the string lists (classes.cpp) and the memory ini file (inifiles.cpp); not for other
// layers.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/rtl/classes.h"
#include "platform/rtl/scan.h"

namespace rtl {

// The text of Stream from its position to its end, decoded as TStrings::LoadFromStream decodes it; Found gets the
// encoding it was read in.
String ReadStreamText(TStream* Stream, TTextEncoding Encoding, TTextEncoding& Found);
// The same text, of the encoding its bytes tell, as a block of Units code units: text in a code page of one byte a
// character is decoded straight into the block, with no string cleared for it first, and the bytes of a stream not
// in memory are read into the block itself. Inspect, when given, sees the bytes before they are decoded.
std::unique_ptr<char16_t[]> ReadStreamBlock(TStream* Stream, std::size_t& Units,
                                            const std::function<void(std::string_view)>& Inspect = {});

// Hands each line of text to line as ForEachLine does (CR LF, a lone CR and a lone LF each end one line; a last line
// without an end counts too), its line ends found by NextLineBreak.
template <class F>
void ForEachTextLine(std::u16string_view text, F&& line) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char16_t* stop = NextLineBreak(p, end);
    line(std::u16string_view(p, std::size_t(stop - p)));
    p = stop == end ? end : stop + (*stop == u'\r' && stop + 1 < end && stop[1] == u'\n' ? 2 : 1);
  }
}

}  // namespace rtl
