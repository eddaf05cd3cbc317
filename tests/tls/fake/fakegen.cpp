// Writes the C source of empty stand-ins, one per name the loader binds from either library file, so that the
// full stand-in libraries export everything in every version window. They are weak: the functions the tests
// watch (fakefull.c) take their place. With the argument "102" only the names a file of the 1.0.2 generation
// exports are written: those in that generation's window, less the ones it does not have.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "tls/TamrelixSSLEAY.h"

int main(int argc, char** argv) {
  const bool generation102 = argc > 1 && std::strcmp(argv[1], "102") == 0;
  constexpr std::uint32_t kVersion102 = 0x1000207F;
  // Came with 1.1.0: a file of the 1.0.2 generation lacks it, whatever window the binding gives it.
  const std::set<std::string> absentIn102 = {"EVP_PKEY_security_bits"};
  std::set<std::string> names;
  for (const auto* table : {&tmx::LibCryptoEntryPoints, &tmx::LibCryptoEngineEntryPoints, &tmx::LibSslEntryPoints,
                            &tmx::LibSslEngineEntryPoints})
    for (const tmx::TSslEntryPoint& e : *table) {
      if (generation102 && (kVersion102 < e.MinVersion || kVersion102 > e.MaxVersion || absentIn102.count(e.Name)))
        continue;
      names.insert(e.Name);
    }
  for (const std::string& n : names) std::printf("__attribute__((weak)) int %s(void) { return 0; }\n", n.c_str());
  return 0;
}
