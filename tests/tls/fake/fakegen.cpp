// Writes the C source of empty stand-ins, one per name the loader binds from either library file, so that the
// full stand-in libraries export everything in every version window. They are weak: the functions the tests
// watch (fakefull.c) take their place.
#include <cstdio>
#include <set>
#include <string>

#include "tls/TamrelixSSLEAY.h"

int main() {
  std::set<std::string> names;
  for (const auto* table : {&tmx::LibCryptoEntryPoints, &tmx::LibCryptoEngineEntryPoints, &tmx::LibSslEntryPoints})
    for (const tmx::TSslEntryPoint& e : *table) names.insert(e.Name);
  for (const std::string& n : names) std::printf("__attribute__((weak)) int %s(void) { return 0; }\n", n.c_str());
  return 0;
}
