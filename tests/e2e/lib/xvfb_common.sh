# Shared by the scripts that drive the real window under a virtual X server; sourced after each sets
# `bin`, `src`, `limit` (the hard limit in seconds, X server included) and `logs` (its output files).
# Gives: the re-run under xvfb-run, `data` (the source tree's data when given, so an older installed
# copy never answers instead), `work`, `log`, `game`, fail, now/before (deadlines), open_window
# (starts nothing; waits for the game's visible window, sets wid, WIDTH, HEIGHT), canvas_point (the
# middle of a reference-canvas rect "x,y,w,h" in the letterboxed window) and end_game (SIGTERM, clean
# exit within 10 s).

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
now() { awk -v t="$(date +%s.%N)" -v z="$start" 'BEGIN { print t - z }'; }
start=$(date +%s.%N)
before() { awk -v n="$(now)" -v d="$1" 'BEGIN { exit !(n < d) }'; }

open_window() {
  wid=
  while before 20; do
    kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared"
    wid=$(xdotool search --onlyvisible --name '^TileMerge$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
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

# A quit signal ends the run cleanly (the pause notice saves), well before the hard limit.
end_game() {
  kill -TERM "$game"
  local deadline status=0
  deadline=$(awk -v n="$(now)" 'BEGIN { print n + 10 }')
  while kill -0 "$game" 2>/dev/null && before "$deadline"; do sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then fail "the game ignored SIGTERM for 10 s"; fi
  wait "$game" || status=$?
  game=
  [ "$status" -eq 0 ] || fail "the game exited with status $status after SIGTERM, not cleanly"
}
