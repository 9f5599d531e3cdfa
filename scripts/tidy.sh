#!/usr/bin/env bash
# Runs clang-tidy 14 with the checks of .clang-tidy over the project's sources of a build's
# compile_commands.json, several files at a time, and fails on any finding.
#   scripts/tidy.sh                   every source of the dev build (configured first if need be)
#   scripts/tidy.sh -j 2              two files at a time (default CMAKE_BUILD_PARALLEL_LEVEL, else nproc)
#   scripts/tidy.sh -p build/asan     the sources and flags of another build
#   scripts/tidy.sh --since main      only sources changed since main, and those that include a changed header
#   scripts/tidy.sh FILE...           only these sources
# Pinned like clang-format: another version has other checks and other false alarms. Without
# clang-tidy-14 it says so and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
build=build/dev
since=""
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -p) build=$2; shift 2 ;;
    --since) since=$2; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "usage: scripts/tidy.sh [-j N] [-p BUILD] [--since REV] [FILE...]" >&2; exit 2 ;;
    *) only+=("$1"); shift ;;
  esac
done

tool=${CLANG_TIDY:-clang-tidy-14}
if ! command -v "$tool" >/dev/null; then
  echo "SKIP: $tool is not installed (apt-get install clang-tidy-14); nothing was checked"
  exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
  [ "$build" = build/dev ] || { echo "FAIL: no $build/compile_commands.json" >&2; exit 1; }
  cmake --preset dev >/dev/null
fi

# The project's own sources: build/ holds only generated code.
mapfile -t all < <(python3 - "$build/compile_commands.json" "$root" <<'EOF'
import json, os, sys
root = sys.argv[2] + "/"
seen = set()
for e in json.load(open(sys.argv[1])):
    f = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if f.startswith(root) and not f.startswith(root + "build") and f not in seen:
        seen.add(f)
        print(f[len(root):])
EOF
)

files=()
if [ ${#only[@]} -gt 0 ]; then
  files=("${only[@]}")
elif [ -n "$since" ]; then
  mapfile -t changed < <(git diff --name-only "$since" -- '*.cpp' '*.h')
  for f in "${all[@]}"; do
    for c in "${changed[@]}"; do
      if [ "$f" = "$c" ] || { [[ $c == *.h ]] && grep -qF "#include \"$c\"" "$f"; }; then
        files+=("$f")
        break
      fi
    done
  done
else
  files=("${all[@]}")
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no source to check"
  exit 0
fi

# One output file per source, so that parallel runs do not mix their lines.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
i=0
for f in "${files[@]}"; do
  printf '%s\0%s\0' "$f" "$out/$i"
  i=$((i + 1))
done | xargs -0 -n 2 -P "$jobs" sh -c '"$0" -p "$1" --quiet "$2" >"$3" 2>"$3.err" || echo "$2" >"$3.failed"' \
  "$tool" "$build"

# Each finding once, with its notes, though every source that includes its header reports it again. A
# source that fails without a finding did not compile or crashed the tool: its errors show too.
for ((i = 0; i < ${#files[@]}; i++)); do
  [ -e "$out/$i.failed" ] || continue
  cat "$out/$i"
  grep -vE '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$' "$out/$i.err" || true
done | awk -v count="$out/count" '
  BEGIN { show = 1 }
  /^[^ ]+:[0-9]+:[0-9]+: (warning|error): / { show = !seen[$0]++; if (show) n++ }
  show { print }
  END { print n + 0 > count }'
findings=$(cat "$out/count")
failed=$(find "$out" -name '*.failed' | wc -l)
if [ $failed -gt 0 ]; then
  echo "FAIL: clang-tidy: $findings findings in $failed of ${#files[@]} sources ($((SECONDS - start)) s)" >&2
  echo "Each finding names its check; .clang-tidy says which checks run and why some do not." >&2
  exit 1
fi
echo "tidy: ${#files[@]} sources clean ($((SECONDS - start)) s, $jobs at a time)"
