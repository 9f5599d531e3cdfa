#!/usr/bin/env bash
# Exec to first frame of the game's window against a bare SDL program that opens the same window
# and presents one frame, each the median of RUNS runs, under Xvfb when there is no display. The
# game runs a later launch (a profile that has launched once, and shown its window once).
# Usage: bench/scripts/first_frame.sh BUILD-DIR [RUNS] [TILEMERGE-BINARY]
set -euo pipefail
build=${1:?usage: first_frame.sh BUILD-DIR [RUNS] [TILEMERGE-BINARY]}
runs=${2:-15}
bin=${3:-$build/tilemerge}
if [ -z "${DISPLAY:-}" ] && [ "${TM_FF_INNER:-}" != 1 ]; then
  export TM_FF_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi
shim=$(realpath "$build/bench/libfirst_present.so")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$bin" --profile "$profile" --headless --advance 6 -q  # the first launch, so later ones count fast
once() { TM_EXEC_NS=$(date +%s%N) LD_PRELOAD=$shim "$@" 2>&1 >/dev/null | sed -n 's/^first frame \([0-9.]*\) ms$/\1/p'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
once "$bin" --window 540x960 --profile "$profile" -q >/dev/null  # the window's first launch, untimed
game=$(for _ in $(seq "$runs"); do once "$bin" --window 540x960 --profile "$profile" -q; done | median)
bare=$(for _ in $(seq "$runs"); do once "$build/bench/bare_window"; done | median)
awk -v g="$game" -v b="$bare" -v n="$runs" \
  'BEGIN { printf "exec to first frame, median of %d: game %.1f ms, bare SDL %.1f ms, ratio %.2f\n", n, g, b, g / b }'
