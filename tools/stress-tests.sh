#!/usr/bin/env bash
# Runs test programs many times, several copies at once, beside a busy loop on every core, and counts the
# failures: interleavings that a quiet machine never shows come up under this load. Not part of the test command.
#
#   tools/stress-tests.sh [-b BUILD] [-n RUNS] [-j COPIES] [-l LOGS] [-r REGEX] [FOLDER...]
#
#   -b  the build folder (default build)
#   -n  runs of each program (default 200)
#   -j  copies running at once (default 8)
#   -l  folder for the output of failed runs (default: a new temporary folder)
#   -r  only programs whose name matches this extended regular expression
#   FOLDER  test folders under BUILD/tests (default: console devices ftp)
#
# Each program's runs go eight (-j) at a time; the output of each failed run is kept in the log folder.
# Exits with 1 when any run failed.
set -euo pipefail

build=build runs=200 copies=8 logs= regex=
while getopts "b:n:j:l:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) copies=$OPTARG ;;
    l) logs=$OPTARG ;;
    r) regex=$OPTARG ;;
    *) sed -n '4,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(console devices ftp)
build=$(cd "$build" && pwd)
[ -n "$logs" ] || logs=$(mktemp -d /tmp/stress-tests.XXXXXX)
mkdir -p "$logs"

programs=()
for f in "${folders[@]}"; do
  for p in "$build/tests/$f"/*_test; do
    [ -x "$p" ] || continue
    if [ -n "$regex" ] && ! [[ $(basename "$p") =~ $regex ]]; then continue; fi
    programs+=("$p")
  done
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "no test programs found under $build/tests (${folders[*]})" >&2
  exit 2
fi

# The load: one busy loop per core, ended however this script ends.
load=()
stop_load() { [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true; }
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  load+=($!)
done

# One run: the program in its own folder, as ctest starts it (no X display), with ctest's time limit.
run_one() {
  local program=$1 run=$2 logs=$3
  local log="$logs/$(basename "$program").$run.log"
  if (cd "$(dirname "$program")" && LTR40_HEADLESS=1 timeout 600 "$program") >"$log" 2>&1; then
    rm -f "$log"
  else
    echo "FAILED $(basename "$program") run $run: $log"
  fi
}
export -f run_one

echo "$(nproc) busy loops; ${#programs[@]} programs, $runs runs each, $copies at a time; failed runs in $logs"
total=0 failed=0 start=$SECONDS
for p in "${programs[@]}"; do
  name=$(basename "$p")
  t0=$SECONDS
  out=$(seq "$runs" | xargs -P "$copies" -I{} bash -c 'run_one "$@"' _ "$p" {} "$logs")
  n=$(grep -c '^FAILED' <<<"$out" || true)
  [ -z "$out" ] || echo "$out"
  printf '%-40s %5d runs %4d failed %6ds\n' "$name" "$runs" "$n" $((SECONDS - t0))
  total=$((total + runs)) failed=$((failed + n))
done
printf 'all: %d runs of %d programs, %d failed, %ds\n' "$total" "${#programs[@]}" "$failed" $((SECONDS - start))
[ "$failed" -eq 0 ]
