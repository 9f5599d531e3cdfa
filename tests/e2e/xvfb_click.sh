#!/usr/bin/env bash
# The real window under a virtual X server: once the launch screen has counted to 100 %, click a home
# page button with the mouse and find the click in the game's log; then SIGTERM must end the game cleanly.
# Usage: xvfb_click.sh TILEMERGE-BINARY [SOURCE-DIR]
set -euo pipefail

bin=${1:?usage: xvfb_click.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
button=${TM_E2E_BUTTON:-btn_Mystery}
expect=${TM_E2E_EXPECT:-}  # default: what a driven tap on the button logs

if [ "${TM_E2E_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool xauth; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (./scripts/deps.sh --test installs it)"
      exit 0
    fi
  done
  [ -x "$bin" ] || { echo "FAIL: no game binary at $bin" >&2; exit 1; }
  export TM_E2E_INNER=1
  # One hard limit for everything, X server included.
  exec timeout -k 5 120 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

# The source tree's data when given, so an older installed copy never answers instead.
data=()
if [ -n "$src" ] && [ -f "$src/data/tilemerge.data" ]; then data=(--data "$src/data"); fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tm_e2e_XXXXXX")
log=$work/window/state/tilemerge.log
game=
cleanup() {
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then kill -KILL "$game" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in drive.err game.err; do
    if [ -s "$work/$f" ]; then echo "--- $f:" >&2; tail -n 30 "$work/$f" >&2; fi
  done
  if [ -s "$log" ]; then echo "--- game log:" >&2; tail -n 30 "$log" >&2; fi
  exit 1
}

# Seconds since the script started, with fractions, for deadlines.
now() { awk -v t="$(date +%s.%N)" -v z="$start" 'BEGIN { print t - z }'; }
start=$(date +%s.%N)
before() { awk -v n="$(now)" -v d="$1" 'BEGIN { exit !(n < d) }'; }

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

wid=
while before 20; do
  kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared"
  wid=$(xdotool search --onlyvisible --name '^TileMerge$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no visible TileMerge window within 20 s"

# The window's size (a window manager may change it) and the letterboxed canvas inside it.
eval "$(xdotool getwindowgeometry --shell "$wid")"
read -r cx cy < <(awk -v W="$WIDTH" -v H="$HEIGHT" -v x="$rx" -v y="$ry" -v w="$rw" -v h="$rh" 'BEGIN {
  s = W / 1080; if (H / 1920 < s) s = H / 1920
  printf "%d %d\n", (W - 1080 * s) / 2 + (x + w / 2) * s, (H - 1920 * s) / 2 + (y + h / 2) * s }')
echo "window $wid ${WIDTH}x$HEIGHT; clicking $path at $cx,$cy"

# The first click may come before the game reads events; click again until the log shows it.
clicked=
next=0
deadline=$(awk -v n="$(now)" 'BEGIN { print n + 40 }')
while before "$deadline"; do
  kill -0 "$game" 2>/dev/null || fail "the game ended while waiting for the click"
  if ! before "$next"; then
    xdotool mousemove --window "$wid" "$cx" "$cy" click 1
    next=$(awk -v n="$(now)" 'BEGIN { print n + 2 }')
  fi
  if [ -f "$log" ] && grep -qF -- "$expect" "$log"; then
    clicked=1
    break
  fi
  sleep 0.1
done
[ -n "$clicked" ] || fail "no \"$expect\" in $log after clicking $path at $cx,$cy"
echo "the click reached the game: $(grep -F -- "$expect" "$log" | head -n 1)"

# A quit signal ends the run cleanly (the pause notice saves), well before the hard limit.
kill -TERM "$game"
deadline=$(awk -v n="$(now)" 'BEGIN { print n + 10 }')
while kill -0 "$game" 2>/dev/null && before "$deadline"; do sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then fail "the game ignored SIGTERM for 10 s"; fi
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || fail "the game exited with status $status after SIGTERM, not cleanly"
echo "PASS"
