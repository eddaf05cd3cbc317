#!/usr/bin/env bash
# Display figures under Xvfb: start-up to the first presented frame of a window with 200 children against a minimal
# Xlib program (median of N runs each, and their ratio), and the CPU time an idle window uses over 10 s.
# Usage: bench/display_bench.sh [bench build folder] [runs]      (inside an X session, or it starts Xvfb itself)
set -euo pipefail
build=${1:-build-bench}
runs=${2:-20}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension MIT-SHM" "$0" "$build" "$runs"
fi
export LTR40_HEADLESS=0
median_ms() {  # runs "$@" $runs times; prints the median wall time in milliseconds
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
  done | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.2f\n", m/1000}'
}
ours=$(median_ms "$build/bench/display_startup" startup)
ref=$(median_ms "$build/bench/x11_reference")
echo "startup_ms 200 children: $ours   minimal Xlib: $ref   ratio: $(awk -v a="$ours" -v b="$ref" 'BEGIN {printf "%.1f", a/b}')"
"$build/bench/display_startup" idle 10
