#!/usr/bin/env bash
# The browser tests: builds build/web (scripts/web-build.sh; the libraries once, then cached), then runs
# every tests/web/test_*.py in headless Chromium, each under a time limit, and says which passed, failed
# or skipped. Without emscripten, Chromium or python3-websocket it skips them all, in one line.
# The desktop game (TM_DESKTOP, default build/dev/tilemerge) draws the screenshots the page's are
# compared with. --no-build tests build/web as it is. TM_WEB_TEST_SECONDS limits each test (300).
# Exit status 0 when none failed. Chromium and the servers a killed test leaves are ended here.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=1
for a in "$@"; do
  case "$a" in
    --no-build) build=0 ;;
    *) echo "usage: tests/web/run.sh [--no-build]" >&2; exit 2 ;;
  esac
done

missing=()
command -v emcc >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || missing+=(chromium)
/usr/bin/python3 -c 'import websocket' 2>/dev/null || missing+=(python3-websocket)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: the browser tests need ${missing[*]} (scripts/deps.sh --test installs them)"
  exit 0
fi
export TM_DESKTOP=${TM_DESKTOP:-$PWD/build/dev/tilemerge}
if [ ! -x "$TM_DESKTOP" ]; then
  echo "FAIL: the browser tests compare with the desktop game, and there is none at $TM_DESKTOP" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tm_web_XXXXXX")
export TM_WEB_PIDS=$work/pids
mkdir -p "$TM_WEB_PIDS"
# Whatever process group a test noted and did not end (it was killed) is ended by its id.
sweep() {
  local f
  for f in "$TM_WEB_PIDS"/*; do
    [ -e "$f" ] || continue
    kill -KILL -- "-$(basename "$f")" 2>/dev/null
    rm -f "$f"
  done
}
trap 'sweep; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

if [ "$build" = 1 ]; then
  echo "browser tests: building build/web (scripts/web-build.sh)"
  t0=$SECONDS
  if ! scripts/web-build.sh >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log" >&2
    echo "FAIL: the browser build failed" >&2
    exit 1
  fi
  echo "browser tests: built in $((SECONDS - t0)) s"
fi

limit=${TM_WEB_TEST_SECONDS:-300}
passed=() failed=() skipped=()
for t in tests/web/test_*.py; do
  name=$(basename "$t" .py)
  t0=$SECONDS
  timeout -k 10 "$limit" /usr/bin/python3 "$t" 2>&1 | sed "s/^/  [$name] /"
  rc=${PIPESTATUS[0]}
  sweep
  case $rc in
    0) passed+=("$name") ;;
    77) skipped+=("$name") ;;
    124 | 137) echo "FAIL $name: still running after $limit s, stopped"; failed+=("$name") ;;
    *) failed+=("$name") ;;
  esac
  echo "browser tests: $name: $(case $rc in 0) echo passed ;; 77) echo skipped ;; *) echo "FAILED ($rc)" ;; esac)" \
    "in $((SECONDS - t0)) s"
done
echo "browser tests: ${#passed[@]} passed, ${#failed[@]} failed${failed:+ (${failed[*]})}," \
  "${#skipped[@]} skipped${skipped:+ (${skipped[*]})}"
[ ${#failed[@]} -eq 0 ]
