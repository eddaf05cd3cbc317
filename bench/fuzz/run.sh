#!/bin/sh
# Builds the parsers' fuzz target with clang (libFuzzer and AddressSanitizer) and runs it.
# Usage: bench/fuzz/run.sh [seconds]   (default 600). Findings go to bench/fuzz/out/, the corpus to
# bench/fuzz/corpus/ (both ignored by the test command; the corpus seeds come from bench/fuzz/seeds/).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/fuzz
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-600}
mkdir -p "$build" "$here/corpus" "$here/out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -o "$build/parsers_fuzz" "$here/parsers_fuzz.cpp" \
  "$root"/console/*.cpp "$root"/platform/rtl/strings.cpp "$root"/platform/rtl/codepage.cpp \
  "$root"/platform/rtl/exceptions.cpp
exec "$build/parsers_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$here/out/" \
  "$here/corpus" "$here/seeds/parsers"
