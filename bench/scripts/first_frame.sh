#!/usr/bin/env bash
# Exec to first frame of the game's window against a bare SDL program that opens the same window
# and presents one frame, each the median of RUNS runs, under Xvfb when there is no display. The
# game runs a later launch (a profile that has launched once, and shown its window once).
# Both draw with the same renderer: SDL's software one unless RENDERER names another ("default":
# SDL's own choice), with the window's pixels sent as they are, as the game does in software. The
# runs alternate, game then bare, so a busy machine slows both alike. Run as root, both run as
# nobody: libX11 keeps no compiled compose table for root, and a player is no root.
# Usage: bench/scripts/first_frame.sh BUILD-DIR [RUNS] [TILEMERGE-BINARY]
set -euo pipefail
build=${1:?usage: first_frame.sh BUILD-DIR [RUNS] [TILEMERGE-BINARY]}
runs=${2:-15}
bin=${3:-$build/tilemerge}
if [ -z "${DISPLAY:-}" ] && [ "${TM_FF_INNER:-}" != 1 ]; then
  export TM_FF_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -ac" bash "$0" "$@"
fi
renderer=${RENDERER:-software}
if [ "$renderer" != default ]; then
  export SDL_RENDER_DRIVER=$renderer
  [ "$renderer" = software ] && export SDL_FRAMEBUFFER_ACCELERATION=0
fi
shim=$(realpath "$build/bench/libfirst_present.so")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
as=(env)
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
  chown 65534:65534 "$profile"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"${as[@]}" "$bin" --profile "$profile" --headless --advance 6 -q  # the first launch, so later ones count fast
once() {
  TM_EXEC_NS=$(date +%s%N) "${as[@]}" LD_PRELOAD="$shim" "$@" 2>&1 >/dev/null |
    sed -n 's/^first frame \([0-9.]*\) ms$/\1/p'
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
once "$bin" --window 540x960 --profile "$profile" -q >/dev/null  # the window's first launch, untimed
once "$build/bench/bare_window" >/dev/null
times=$(mktemp)
trap 'rm -rf "$profile" "$times"' EXIT
for _ in $(seq "$runs"); do
  echo "game $(once "$bin" --window 540x960 --profile "$profile" -q)" >>"$times"
  echo "bare $(once "$build/bench/bare_window")" >>"$times"
done
game=$(awk '$1 == "game" { print $2 }' "$times" | median)
bare=$(awk '$1 == "bare" { print $2 }' "$times" | median)
awk -v g="$game" -v b="$bare" -v n="$runs" -v r="$renderer" \
  'BEGIN { printf "exec to first frame (%s renderer), median of %d: game %.1f ms, bare SDL %.1f ms, ratio %.2f\n", r, n, g, b, g / b }'
