#!/usr/bin/env bash
# Checks that every C++ file of the tree is as clang-format 14 (.clang-format at the root) writes it, and
# names the files that are not. --fix formats them in place.
# The version is pinned: another clang-format formats some lines differently, and the check would then
# fail on a tree that is fine. scripts/deps.sh --test installs it (Debian's clang-format-14).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: scripts/check_format.sh [--fix]" >&2; exit 2 ;;
esac

tool=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$tool" >/dev/null; then
  echo "FAIL: $tool is missing (scripts/deps.sh --test installs it)" >&2
  exit 1
fi

# The tracked files; in a copy without git, every C++ file outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A tracked file deleted but not yet committed is left out.
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ file found" >&2; exit 1; }

if [ $fix = 1 ]; then
  "$tool" -i "${files[@]}"
  echo "formatted ${#files[@]} files with $tool"
  exit 0
fi

# One run over the whole tree (about a second); it reports every line it would change.
rc=0
out=$("$tool" --dry-run -Werror "${files[@]}" 2>&1) || rc=$?
mapfile -t bad < <(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "FAIL: ${#bad[@]} files are not formatted as $tool formats them:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "Fix them with: scripts/check_format.sh --fix" >&2
  exit 1
fi
# Something else went wrong (an unreadable .clang-format, a missing file): show it.
if [ $rc != 0 ]; then
  printf '%s\n' "$out" >&2
  echo "FAIL: $tool could not check the tree" >&2
  exit 1
fi
echo "format: ${#files[@]} files as $tool formats them"
