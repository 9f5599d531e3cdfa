# Shared by the scripts that drive the real window under a virtual X server; sourced after each sets
# `bin`, `src`, `limit` (the hard limit in seconds, X server included) and `logs` (its output files).
# Gives: the re-run under xvfb-run, `data` (the source tree's data when given, so an older installed
# copy never answers instead), `work`, `log`, `game`, fail, now/before (deadlines), open_window
# (starts nothing; waits for the game's visible window, sets wid, WIDTH, HEIGHT), canvas_point (the
# middle of a reference-canvas rect "x,y,w,h" in the letterboxed window), click, the waits on the
# game's log (logged, wait_log, click_until) and end_game (SIGTERM, clean exit within 10 s).
#
# Nothing here sleeps for a fixed time: every wait polls its condition every `poll` seconds until a
# deadline, and says what it waited for when the deadline passes.
if [ "${TM_E2E_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool xauth; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (./scripts/deps.sh --test installs it)"
      exit 0
    fi
  done
  [ -x "$bin" ] || { echo "FAIL: no game binary at $bin" >&2; exit 1; }
  export TM_E2E_INNER=1
  exec timeout -k 5 "$limit" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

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
  for f in "${logs[@]}"; do
    if [ -s "$work/$f" ]; then echo "--- $f:" >&2; tail -n 30 "$work/$f" >&2; fi
  done
  if [ -s "$log" ]; then echo "--- game log:" >&2; tail -n 30 "$log" >&2; fi
  exit 1
}

# Seconds since the script started, with fractions, for deadlines.
start=$EPOCHREALTIME
now() { awk -v t="$EPOCHREALTIME" -v z="$start" 'BEGIN { print t - z }'; }
before() { awk -v n="$(now)" -v d="$1" 'BEGIN { exit !(n < d) }'; }
# The moment $1 seconds from now.
after() { awk -v n="$(now)" -v d="$1" 'BEGIN { print n + d }'; }
poll=0.05

open_window() {
  local deadline
  deadline=$(after 20)
  wid=
  while before "$deadline"; do
    kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared"
    wid=$(xdotool search --onlyvisible --name '^TileMerge$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep "$poll"
  done
  [ -n "$wid" ] || fail "no visible TileMerge window within 20 s"
  # The window's size: a window manager may change it.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

canvas_point() {
  local x y w h
  IFS=, read -r x y w h <<<"$1"
  awk -v W="$WIDTH" -v H="$HEIGHT" -v x="$x" -v y="$y" -v w="$w" -v h="$h" 'BEGIN {
    s = W / 1080; if (H / 1920 < s) s = H / 1920
    printf "%d %d\n", (W - 1080 * s) / 2 + (x + w / 2) * s, (H - 1920 * s) / 2 + (y + h / 2) * s }'
}

click() {
  local cx cy
  read -r cx cy < <(canvas_point "$1")
  xdotool mousemove --window "$wid" "$cx" "$cy" click 1
}

# How many lines of the game's log hold the text.
log_count() { if [ -f "$log" ]; then grep -cF -- "$1" "$log" || true; else echo 0; fi; }
logged() { [ "$(log_count "$1")" -gt 0 ]; }

# Waits until the game's log has the line, for at most $2 seconds.
wait_log() {
  local deadline
  deadline=$(after "$2")
  while ! logged "$1"; do
    kill -0 "$game" 2>/dev/null || fail "the game ended while waiting for \"$1\""
    before "$deadline" || fail "no \"$1\" in the log within $2 s"
    sleep "$poll"
  done
}

# Clicks the middle of the canvas rect $1 until the log holds $3 lines with the text $2: a click the
# game refused (it came before the screen took taps, or while the board was busy) is clicked again
# after $4 seconds without the line, for at most $5 seconds in all.
click_until() {
  local rect=$1 text=$2 want=$3 retry=$4 deadline next
  deadline=$(after "$5")
  next=0
  while :; do
    [ "$(log_count "$text")" -ge "$want" ] && return 0
    kill -0 "$game" 2>/dev/null || fail "the game ended while clicking at $rect for \"$text\""
    before "$deadline" || fail "clicks at $rect gave no line $want of \"$text\" within $5 s"
    if ! before "$next"; then
      click "$rect"
      next=$(after "$retry")
    fi
    sleep "$poll"
  done
}

# A quit signal ends the run cleanly (the pause notice saves), well before the hard limit.
end_game() {
  kill -TERM "$game"
  local deadline status=0
  deadline=$(after 10)
  while kill -0 "$game" 2>/dev/null && before "$deadline"; do sleep "$poll"; done
  if kill -0 "$game" 2>/dev/null; then fail "the game ignored SIGTERM for 10 s"; fi
  wait "$game" || status=$?
  game=
  [ "$status" -eq 0 ] || fail "the game exited with status $status after SIGTERM, not cleanly"
}
