#pragma once
// Components written to and read back from memory as a form file holds them, for the tests of what lists store.
#include <cstddef>
#include <string>

#include "platform/rtl/filer.h"

namespace testskinpaint {

// The stream's bytes, whatever its position.
inline std::string Bytes(rtl::TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// C written as the root component of a form file.
inline std::string Stored(rtl::TComponent* c) {
  rtl::TMemoryStream m;
  rtl::TWriter(&m).WriteRootComponent(c);
  return Bytes(m);
}

// C read back from bytes (throws as the reader does on a cut or broken stream).
inline void ReadStored(const std::string& bytes, rtl::TComponent* c) {
  rtl::TMemoryStream m;
  m.WriteBuffer(bytes.data(), rtl::Int64(bytes.size()));
  m.SetPosition(0);
  rtl::TReader(&m).ReadRootComponent(c);
}

}  // namespace testskinpaint
