#!/bin/sh
# Builds the modem link's fuzz target (reply assembly and dispatch) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it.
# Usage: bench/fuzz/link_run.sh [seconds]   (default 600). CLANG_CXX / CLANG_CC choose the compiler (clang 16 or
# later: the platform library uses C++20 captures older versions reject). Findings go to bench/fuzz/out/, the
# corpus to bench/fuzz/corpus/link/.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/fuzz
build=${FUZZ_BUILD:-$root/build-link-fuzz}
seconds=${1:-600}
cxx=${CLANG_CXX:-clang++-16}
cc=${CLANG_CC:-clang-16}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
mkdir -p "$build" "$here/corpus/link" "$here/out"
CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$san -fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j3 --target console tools
b=$build
$cxx -std=c++20 -O1 -g $san -fsanitize=fuzzer -I"$root" -o "$build/link_fuzz" "$here/link_fuzz.cpp" \
  $b/console/libconsole.a $b/platform/forms/libforms.a $b/platform/win/libwin.a $b/platform/display/libdisplay.a \
  $b/platform/gdi/libgdi.a $b/tools/libtools.a $b/platform/serial/libserial.a $b/platform/rtl/librtl.a \
  -lX11 -lXext -lfontconfig -lfreetype -lz -ldl -lpthread
LTR40_HEADLESS=1 LSAN_OPTIONS=suppressions=$here/link_lsan.supp exec "$build/link_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$here/out/link-" \
  "$here/corpus/link" "$here/seeds/link"
