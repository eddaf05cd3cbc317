#!/bin/sh
# Builds the Дилок 7Т2 page's fuzz target (Modbus reply parsing, status lines, reply-file check) and runs it: see
# console_run.sh. bench/fuzz/seeds/dk72/ holds the seed replies (the first byte picks the pending request, with
# bit 7 for the new register map).
# Usage: bench/fuzz/dk72_run.sh [seconds]   (default 600). Findings go to bench/fuzz/out/, the corpus to
# bench/fuzz/corpus/dk72/.
exec "$(dirname "$0")/console_run.sh" dk72 "$@"
