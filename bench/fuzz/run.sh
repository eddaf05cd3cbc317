#!/bin/sh
# Builds the parsers' fuzz target with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# it: the parsers' own sources instrumented, over the libraries of the plain build, as for every console target.
# Usage: bench/fuzz/run.sh [seconds]   (default 600). Findings go to bench/fuzz/out/, the corpus to
# bench/fuzz/corpus/parsers/ (both ignored by the test command; the seeds are in bench/fuzz/seeds/parsers/).
exec "$(dirname "$0")/console_run.sh" parsers "${1:-600}"
