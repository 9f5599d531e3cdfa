#!/usr/bin/env bash
# CPU of the real window at a phone's size (default 1080 x 1920) under Xvfb (started here when there is
# no display), as % of one core, in three scenes: the home page left alone, level 4 under the ad pop-up
# of the twelfth elimination, and the house ad that pop-up leads to, counting down and then waiting on
# its close button.
#
# The pop-up needs twelve eliminations and stays up 1.5 s before its ad. So a driven run on the virtual
# clock plays level 4 up to the frame the pop-up has popped in and records itself; the window then plays
# that recording (`--replay FILE --window`, at real pace) and goes on live where it ends, with the
# pop-up up. The CPU is read from the scheduler's nanosecond counters of every thread of the game
# (/proc/PID/task/*/schedstat), over 0.8 s of the pop-up's last second and over the house ad's countdown, in
# RUNS fresh windows; the house ad after its countdown and the home page over SECONDS each.
# Music is off in every scene, so only drawing and logic are counted.
#
# Usage: [TM_WINDOW_SIZE=WxH] [TM_WINDOW_RUNS=N] [TM_WINDOW_SHOT=FILE.png] [TM_WINDOW_PERF=FILE]
#        bench/scripts/window_cpu.sh BUILD/tilemerge [SECONDS]
# TM_WINDOW_SHOT: the screen the window takes over on (the driver's screenshot at the recording's end),
# to check what is measured. TM_WINDOW_PERF: instead of the figures, `perf record -g` of one second of
# the pop-up into FILE.
set -euo pipefail
bin=$(readlink -f "${1:?usage: window_cpu.sh TILEMERGE-BINARY [SECONDS]}")
secs=${2:-20}
size=${TM_WINDOW_SIZE:-1080x1920}
runs=${TM_WINDOW_RUNS:-4}
if [ -z "${DISPLAY:-}" ] && [ "${TM_WINDOW_INNER:-}" != 1 ]; then
  export TM_WINDOW_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x2600x24 -nolisten tcp" bash "$0" "$@"
fi
work=$(mktemp -d)
game=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Nanoseconds on a CPU, all threads of the game together.
cpu_ns() { cat /proc/"$game"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }
now_ns() { date +%s%N; }
# Waits (up to 60 s) for a line matching $2 in the log $1.
wait_log() {
  local i
  for ((i = 0; i < 3000; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$game" 2>/dev/null || { echo "window_cpu: the game ended early" >&2; exit 1; }
    sleep 0.02
  done
  echo "window_cpu: no '$2' in $1" >&2
  exit 1
}
# Prints the CPU share of the game from now over $1 seconds, as a percentage of one core.
measure() {
  local c0 t0 c1 t1
  c0=$(cpu_ns) t0=$(now_ns)
  sleep "$1"
  c1=$(cpu_ns) t1=$(now_ns)
  awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" 'BEGIN { printf "%.2f\n", 100 * c / t }'
}
mean() { awk '{ s += $1; n++ } END { printf "%.2f", n ? s / n : 0 }'; }
# 1. The recording: level 4 played on the virtual clock (a free tile of the type the row and the free
# tiles can complete soonest, the clock run in 0.05 s steps after each tap) until the ad pop-up comes
# up, then 0.4 s for it to pop in.
python3 - "$bin" "$work/plan" "$work/popup.json" "$size" <<'EOF'
import json, os, subprocess, sys
binary, profile, rec, size = sys.argv[1:]
p = subprocess.Popen([binary, "--drive", "--profile", profile, "--record", rec, "--window", size],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
def ask(cmd):
    p.stdin.write(json.dumps(cmd) + "\n")
    p.stdin.flush()
    return json.loads(p.stdout.readline())
def popup():
    return "ad" in ask({"cmd": "state", "of": "wallet"}).get("popups", [])
ask({"cmd": "set_pref", "key": "game_user_classic_tripleTile",
     "value": json.dumps({"classicLevel": 4, "needTutorial": False})})
ask({"cmd": "set_pref", "key": "game_user_setting", "value": json.dumps(
    {"privacyAccepted": True, "hasRated": True, "soundEffectsOn": True, "musicOn": False})})
ask({"cmd": "advance", "seconds": 6})
ask({"cmd": "tap", "path": ask({"cmd": "find", "name": "btn_Classic"})["paths"][0]})
ask({"cmd": "advance", "seconds": 3})
for _ in range(100):
    if popup():
        break
    s = ask({"cmd": "state", "of": "tiles"})
    free = [t for t in s.get("tiles", []) if t["place"] == "board" and not t["covered"]]
    if not free:
        sys.exit("window_cpu: level 4 ran out of free tiles before the ad pop-up")
    row, count = {}, {}
    for t in s["tiles"]:
        if t["place"] == "row":
            row[t["type"]] = row.get(t["type"], 0) + 1
    for t in free:
        count[t["type"]] = count.get(t["type"], 0) + 1
    best = max(free, key=lambda t: (row.get(t["type"], 0) + count[t["type"]] >= 3,
                                    row.get(t["type"], 0), count[t["type"]], -t["layer"]))
    ask({"cmd": "tap", "path": ask({"cmd": "find", "name": "Tile_%d" % best["index"]})["paths"][0]})
    for _ in range(10):
        ask({"cmd": "advance", "seconds": 0.05})
        if popup():
            break
if not popup():
    sys.exit("window_cpu: no ad pop-up after 100 taps")
ask({"cmd": "advance", "seconds": 0.4})
if os.environ.get("TM_WINDOW_SHOT"):
    ask({"cmd": "screenshot", "file": os.environ["TM_WINDOW_SHOT"]})
ask({"cmd": "quit"})
sys.exit(p.wait())
EOF

# 2. The pop-up and the house ad, in fresh windows playing the recording.
: >"$work/popup.pc" && : >"$work/countdown.pc"
for ((r = 1; r <= runs; r++)); do
  rm -rf "$work/w"
  "$bin" --replay "$work/popup.json" --window "$size" --profile "$work/w" -q >/dev/null 2>"$work/game.err" &
  game=$!
  log=$work/w/state/tilemerge.log
  wait_log "$log" "replay: .* played"
  # About 1.05 s of the pop-up are left before it asks for its ad (whose picture then decodes): 0.8 s
  # of them, past the frame the window took over on.
  sleep 0.05
  if [ -n "${TM_WINDOW_PERF:-}" ]; then
    perf record -q -g -p "$game" -o "$TM_WINDOW_PERF" -- sleep 1 >/dev/null 2>&1
    exit 0
  fi
  measure 0.8 >>"$work/popup.pc"
  wait_log "$log" "ads network: showing interstitial"
  sleep 0.2
  measure 2.6 >>"$work/countdown.pc"
  if ((r == runs)); then
    sleep 1.5
    still=$(measure "$secs")
  fi
  kill "$game"
  wait "$game" 2>/dev/null || true
  game=
done

# 3. The home page left alone, in a profile where the first launch has counted already.
printf '%s\n' \
  '{"cmd":"set_pref","key":"game_user_setting","value":"{\"privacyAccepted\":true,\"soundEffectsOn\":true,\"musicOn\":false}"}' \
  '{"cmd":"advance","seconds":6}' | "$bin" --drive --profile "$work/home" >/dev/null 2>&1
rm -f "$work/home/state/tilemerge.log"
"$bin" --window "$size" --profile "$work/home" -q >/dev/null 2>"$work/game.err" &
game=$!
wait_log "$work/home/state/tilemerge.log" "InGame: scene started"
sleep 3
home=$(measure "$secs")

echo "real window $size, music off, % of one core (goal: the pop-up at 2 % or less):"
echo "  home page, left alone over $secs s:                 $home %"
echo "  level 4 under the ad pop-up, 0.8 s ($runs runs): $(mean <"$work/popup.pc") % (runs: $(paste -sd' ' "$work/popup.pc"))"
echo "  house ad counting down, 2.6 s ($runs runs):        $(mean <"$work/countdown.pc") % (runs: $(paste -sd' ' "$work/countdown.pc"))"
echo "  house ad after its countdown, over $secs s:        $still %"
