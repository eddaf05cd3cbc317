#!/usr/bin/env bash
# Console start-up under Xvfb: the program's start to the main window's first frame on the server without a skin,
# with the skin "Opus", and a minimal Xlib program (median of N runs each). Figures, each beside its aim: the skinned
# start against the unskinned one, the unskinned start against the minimal Xlib program, and the peak and idle
# resident memory skinned against unskinned, with the account of the pictures each run holds. Then the headless
# repaint of the main window with 40 tiles.
# The skin is the folder of skins given (holding Opus/ or Opus.asz), else the build's app/skins beside the console
# program, else the stand-in packed skin of skin_bench. For the skinned run it is linked beside the start-up
# program (bench/skins), where the console looks for its skins; the unskinned run has no such folder.
# Each start is timed as a whole process, from its start to its exit. Where no other client holds the server (the
# Xvfb of xvfb-run), the server resets as each program leaves, and the next one's connection waits for that: about
# 20 ms of each of the three figures here (the minimal Xlib program takes about 5 ms against a server that does not
# reset). The ratios are of these figures as they stand.
# Usage: bench/app_bench.sh [bench build folder] [runs] [skins folder]   (inside an X session, or it starts Xvfb)
set -euo pipefail
build=${1:-build-bench}
runs=${2:-20}
skins=${3:-}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension MIT-SHM" "$0" "$build" "$runs" "$skins"
fi
program=$build/bench/app_startup
beside=$build/bench/skins
if [ -e "$beside" ] && [ ! -L "$beside" ]; then
  echo "$beside exists and is not this script's link: move it away first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -f "$beside"; rm -rf "$work"' EXIT
if [ -z "$skins" ]; then
  if [ -e "$build/app/skins/Opus.asz" ] || [ -d "$build/app/skins/Opus" ]; then
    skins=$build/app/skins
  else
    "$build/bench/skin_bench" --write-standin="$work"
    skins=$work
    echo "no skin in $build/app/skins: the stand-in packed skin of skin_bench is used"
  fi
fi
skins=$(realpath "$skins")

ms_of() {  # one run of "$@": its wall time in microseconds
  local t0 t1
  t0=$(date +%s%N); timeout 60 "$@" >/dev/null; t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
median() {  # the median of the numbers given (microseconds), in milliseconds
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.2f\n", m/1000}'
}
expect_skin() {  # one run; stops the script when the console's skin state is not the one wanted
  local got
  got=$(LTR40_HEADLESS=0 timeout 60 "$program")
  if [ "$got" != "skin: $1" ]; then
    echo "the start-up program reports \"$got\", expected \"skin: $1\" (skins linked from $skins)" >&2
    exit 1
  fi
}

rm -f "$beside"
expect_skin off
ln -s "$skins" "$beside"
expect_skin on
rm -f "$beside"
# The three programs take turns, run after run: a machine whose load drifts weighs on each of them alike.
plain_us=() skinned_us=() ref_us=()
for _ in $(seq "$runs"); do
  plain_us+=("$(LTR40_HEADLESS=0 ms_of "$program")")
  ln -s "$skins" "$beside"
  skinned_us+=("$(LTR40_HEADLESS=0 ms_of "$program")")
  rm -f "$beside"
  ref_us+=("$(ms_of "$build/bench/x11_reference")")
done
plain=$(median "${plain_us[@]}") skinned=$(median "${skinned_us[@]}") ref=$(median "${ref_us[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
verdict() { awk -v r="$1" -v aim="$2" 'BEGIN {print (r <= aim) ? "met" : "MISSED"}'; }
figure() {  # figure LABEL RATIO AIM: one line, as bench/aims.sh prints its figures
  printf '%-58s %10s   aim <= %sx  %s\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"
}
echo "start to the first frame (median of $runs, taking turns): unskinned $plain ms, skinned $skinned ms, minimal Xlib $ref ms"
figure "start to the first frame, skinned / unskinned" "$(ratio "$skinned" "$plain")" 1.3
figure "start to the first frame, unskinned / minimal Xlib" "$(ratio "$plain" "$ref")" 2.5
# Memory as the kernel counts it, read by the program itself after its first frame and half a second idle.
memory() { LTR40_HEADLESS=0 timeout 60 "$program" --memory; }
plain_mem=$(memory)
ln -s "$skins" "$beside"
skinned_mem=$(memory)
rm -f "$beside"
kb() { sed -n "s/^memory: .*$1_kb \([0-9]*\).*/\1/p" <<<"$2"; }
echo "memory: unskinned peak $(kb peak "$plain_mem") KB, idle $(kb idle "$plain_mem") KB;" \
     "skinned peak $(kb peak "$skinned_mem") KB, idle $(kb idle "$skinned_mem") KB"
figure "peak resident memory, skinned / unskinned" "$(ratio "$(kb peak "$skinned_mem")" "$(kb peak "$plain_mem")")" 1.5
figure "idle resident memory, skinned / unskinned" "$(ratio "$(kb idle "$skinned_mem")" "$(kb idle "$plain_mem")")" 1.5
again() { sed -n 's/^memory: .*maximised again \([0-9]*\).*/\1/p' <<<"$1"; }
echo "memory once the main window was restored and maximised again: unskinned $(again "$plain_mem") KB," \
     "skinned $(again "$skinned_mem") KB"
figure "idle memory, restored and maximised, skinned / unskinned" \
       "$(ratio "$(again "$skinned_mem")" "$(again "$plain_mem")")" 1.5
echo "pictures held, skinned:"
grep '^  ' <<<"$skinned_mem"
echo "pictures held, unskinned:"
grep '^  ' <<<"$plain_mem"
LTR40_HEADLESS=1 "$build/bench/app_bench"
