#!/usr/bin/env bash
# Console start-up under Xvfb: the program's start to the main window's first frame on the server against a minimal
# Xlib program (median of N runs each, and their ratio); then the headless repaint of the main window with 40 tiles.
# Usage: bench/app_bench.sh [bench build folder] [runs]      (inside an X session, or it starts Xvfb itself)
set -euo pipefail
build=${1:-build-bench}
runs=${2:-20}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension MIT-SHM" "$0" "$build" "$runs"
fi
median_ms() {  # runs "$@" $runs times; prints the median wall time in milliseconds
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
  done | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.2f\n", m/1000}'
}
ours=$(LTR40_HEADLESS=0 median_ms "$build/bench/app_startup")
ref=$(median_ms "$build/bench/x11_reference")
echo "console startup_ms: $ours   minimal Xlib: $ref   ratio: $(awk -v a="$ours" -v b="$ref" 'BEGIN {printf "%.1f", a/b}')"
LTR40_HEADLESS=1 "$build/bench/app_bench"
