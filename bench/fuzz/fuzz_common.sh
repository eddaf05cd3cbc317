# Shared by the *_run.sh scripts (sourced, not run): where things are, the compiler and sanitizers, and the step
# that builds a fuzz target from its reader's own sources over libraries of the plain build and runs it.
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/fuzz
b=${BUILD:-$root/build}
cxx=${CLANG_CXX:-clang++}
san="-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"

# fuzz_run TARGET SECONDS BUILD_FOLDER MAX_LEN LSAN_SUPPRESSIONS "SOURCES" LINK_ARGUMENTS...
fuzz_run() {
  target=$1 seconds=$2 out=$3 max_len=$4 supp=$5 sources=$6
  shift 6
  mkdir -p "$out" "$here/corpus/$target" "$here/out"
  $cxx -std=c++20 -O1 -g $san -I"$root" -o "$out/${target}_fuzz" "$here/${target}_fuzz.cpp" \
    $(for s in $sources; do echo "$root/$s"; done) "$@"
  LTR40_HEADLESS=1 LSAN_OPTIONS=suppressions=$here/$supp exec "$out/${target}_fuzz" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=1024 -timeout=10 -artifact_prefix="$here/out/$target-" \
    "$here/corpus/$target" "$here/seeds/$target"
}
