#pragma once
// Basic value types of the runtime library: the two string kinds and the integer names of the class library, each
// of a fixed width and sign.
#include <cstdint>
#include <string>

namespace rtl {

using Char = char16_t;
using String = std::u16string;  // UTF-16 text, the program's own strings
using AnsiString =
    std::string;  // 8-bit text; bytes in the system ANSI code page (1251) unless a code page travels with it

using Byte = std::uint8_t;
using Word = std::uint16_t;
using ShortInt = std::int8_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;

using TDateTime = double;  // days since 1899-12-30, fraction = time of day

}  // namespace rtl
