#!/usr/bin/env bash
# Checks that the project's C and C++ sources are laid out as .clang-format says; prints the files that differ and
# fails if any does. The layout is pinned to clang-format 14 (CLANG_FORMAT chooses the program), since other
# versions place some lines differently. To apply it: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${CLANG_FORMAT:-}" ]; then
  CLANG_FORMAT=clang-format
  command -v clang-format-14 >/dev/null && CLANG_FORMAT=clang-format-14
fi
command -v "$CLANG_FORMAT" >/dev/null || { echo "format check: $CLANG_FORMAT is not installed" >&2; exit 1; }
version=$("$CLANG_FORMAT" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "format check: $CLANG_FORMAT is version ${version:-unknown}; the layout is that of clang-format 14" >&2
  exit 1
fi
sources() {  # the project's own files: those git holds, or those of its folders outside a git checkout
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then git ls-files -z '*.cpp' '*.h' '*.c'
  else
    find app bench console devices ftp platform skin tests tls tools -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0
  fi
}
# clang-format reports every line that differs as "file:line:column: error: ..."; one name per file is kept.
mapfile -t differ < <(sources |
  xargs -0 -n 100 "$CLANG_FORMAT" --style=file --dry-run --Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  echo "format check: ${#differ[@]} file(s) differ from .clang-format (see tools/format-check.sh to apply it):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "format check: every source file is laid out as .clang-format says"
