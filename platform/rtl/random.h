#pragma once
// The platform's cryptographic random source, over the kernel's generator.
#include <cstddef>

namespace rtl {

// Fills buf with n random bytes; false (buf unspecified) when the kernel cannot supply them.
bool RandomBytes(void* buf, std::size_t n);

}  // namespace rtl
