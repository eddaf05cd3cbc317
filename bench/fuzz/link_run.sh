#!/bin/sh
# Builds the modem link's fuzz target (reply assembly and dispatch) and runs it: see console_run.sh.
# Usage: bench/fuzz/link_run.sh [seconds]   (default 600). Findings go to bench/fuzz/out/, the corpus to
# bench/fuzz/corpus/link/.
exec "$(dirname "$0")/console_run.sh" link "$@"
