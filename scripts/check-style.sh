#!/usr/bin/env bash
# The house style, checked: every C++ file as clang-format-14 writes it (the
# root's .clang-format) and every shell script clean under shellcheck at
# severity warning. Prints what is off and exits 1; fixes nothing.
# Usage: scripts/check-style.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" style

faults=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.cpp.in')
if ! clang-format-14 --dry-run --Werror "${sources[@]}"; then
  echo "check-style: run clang-format-14 -i on the files above" >&2
  faults=1
fi
mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
if ! shellcheck -x -S warning "${scripts[@]}"; then
  echo "check-style: shellcheck finds the faults above" >&2
  faults=1
fi
[ "$faults" -eq 0 ] && echo "check-style: clang-format and shellcheck clean (${#sources[@]} C++ files, ${#scripts[@]} scripts)"
exit "$faults"
