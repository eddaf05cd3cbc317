#!/usr/bin/env bash
# Runs every test of a build folder: the plain ones first, then those that need an X server under Xvfb.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build"
ctest --output-on-failure -j "$jobs" -LE xvfb
if ctest -N -L xvfb | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1920x1080x24 +extension MIT-SHM" ctest --output-on-failure -j "$jobs" -L xvfb
fi
