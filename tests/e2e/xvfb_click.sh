#!/usr/bin/env bash
# The real window under a virtual X server: once the launch screen has counted to 100 %, click a home
# page button with the mouse and find the click in the game's log; then SIGTERM must end the game cleanly.
# Usage: xvfb_click.sh TILEMERGE-BINARY [SOURCE-DIR]
set -euo pipefail

bin=${1:?usage: xvfb_click.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
button=${TM_E2E_BUTTON:-btn_Mystery}
expect=${TM_E2E_EXPECT:-}  # default: what a driven tap on the button logs

limit=120
logs=(drive.err game.err)
. "$(dirname "$0")/lib/xvfb_common.sh"

# Where the button is and what a tap on it logs, asked of the game itself through the driver (rects
# are reference-canvas pixels from the top left), so a change of the launch screen does not break the
# test as long as it has the button and the button's tap logs a line.
# The driven game first passes the launch screen (it counts for 5 s on a first launch).
drive() { printf '%s\n' '{"cmd":"advance","seconds":6}' "$@" | "$bin" --drive "${data[@]}" --profile "$work/drive" 2>>"$work/drive.err"; }
found=$(drive "{\"cmd\":\"find\",\"name\":\"$button\"}") || fail "the driven game failed: $found"
path=$(sed -n 's/.*"paths":\["\([^"]*\)".*/\1/p' <<<"$found")
[ -n "$path" ] || fail "no $button on the home page (driver: $found)"
answers=$(drive "{\"cmd\":\"node\",\"path\":\"$path\"}" '{"cmd":"log"}' \
  "{\"cmd\":\"tap\",\"path\":\"$path\"}" '{"cmd":"log"}') || fail "the driven game failed: $answers"
rect=$(sed -n '2s/.*"rect":\[\([^]]*\)\].*/\1/p' <<<"$answers")
IFS=, read -r rx ry rw rh <<<"$rect"
[ -n "${rh:-}" ] || fail "no rect for $path (driver: $answers)"
if [ -z "$expect" ]; then
  # The first line the tap logged, up to anything JSON would have escaped.
  expect=$(sed -n '5s/.*"lines":\["[A-Z]*: \([^"\\]*\).*/\1/p' <<<"$answers")
  [ -n "$expect" ] || fail "tapping $path through the driver logs nothing, so a click cannot be seen in" \
    "the log: the home page's $button must log its taps (or set TM_E2E_BUTTON / TM_E2E_EXPECT)"
fi

# In a sanitizer build the X and GL libraries' own leaks (dbus, dlopened drivers) would fail the run;
# leaks of our code are caught by the other tests and the driven runs above.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bin" --window 540x960 "${data[@]}" --profile "$work/window" \
  >"$work/game.out" 2>"$work/game.err" &
game=$!

open_window
read -r cx cy < <(canvas_point "$rx,$ry,$rw,$rh")
echo "window $wid ${WIDTH}x$HEIGHT; clicking $path at $cx,$cy"

# The home page opens once the launch screen has counted to 100 % and the scene has started; a click
# that comes before the page takes taps is clicked again.
wait_log "InGame: scene started" 30
click_until "$rx,$ry,$rw,$rh" "$expect" 1 1 20
echo "the click reached the game: $(grep -F -- "$expect" "$log" | head -n 1)"

end_game
echo "PASS"
