#!/usr/bin/env bash
# Runs every test of a build folder: the plain ones first, then those that need an X server under Xvfb; then checks
# that the sources are laid out as .clang-format says (tools/format-check.sh). Then the message core's speed beside
# its aims, from a Release build of its benchmark, so that a slide shows in the test log (the figures never fail the
# run; bench/aims.sh without -q gives every aim).
# Tests run as many at a time as the cores the run may use (nproc counts only those a CPU affinity such as taskset's
# leaves it), the X tests too: each of those runs its own server, and often a manager, beside it, and the long X
# test programs are split into parts that each end well inside their time limit on a small or loaded machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-build}")
jobs=${2:-$(nproc)}
(
  cd "$build"
  ctest --output-on-failure -j "$jobs" -LE xvfb
  if ctest -N -L xvfb | grep -q 'Total Tests: [1-9]'; then
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension MIT-SHM" ctest --output-on-failure -j "$jobs" -L xvfb
  fi
)
bash "$root/tools/format-check.sh"
cmake -S "$root" -B "$build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLTR_BENCH=ON >/dev/null
cmake --build "$build-bench" -j "$jobs" --target win_bench >/dev/null
bash "$root/bench/aims.sh" -q "$build-bench"
