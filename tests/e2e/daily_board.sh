#!/usr/bin/env bash
# The daily board through the driver: from a fresh profile the day's board, cleared by the solver's
# taps (levelcheck --daily), counts as won with a streak of 1; a day later (set time) the board
# differs, and cleared too it makes the streak 2; Share copies the day's line; a second win of the
# same day changes nothing. A second run on the same profile still reads both results.
# Usage: daily_board.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail
bin=${1:?usage: daily_board.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
levelcheck=$(dirname "$bin")/tools/levelcheck/levelcheck
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is not installed"
  exit 0
fi
if [ ! -x "$levelcheck" ]; then
  echo "FAIL: no level tool at $levelcheck" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm_daily_XXXXXX")
trap 'rm -rf "$work"' EXIT
TZ=UTC python3 - "$bin" "$src" "$levelcheck" "$work" <<'PY'
import json, os, subprocess, sys

bin, src, levelcheck, work = sys.argv[1:5]
data = ["--data", os.path.join(src, "data")] if src and os.path.isfile(os.path.join(src, "data", "tilemerge.data")) else []
profile = os.path.join(work, "profile")
W = "Canvas/UIRoot/NormalLayer/UITripleTileWindow"
P = "Canvas/UIRoot/Window2Layer/UIDailyWindow/go_DailyPanel"
NOON_JAN_4 = 1799064000  # 2027-01-04 12:00 UTC, a Monday


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


class Game:
    def __init__(self, *extra):
        self.p = subprocess.Popen([bin, "--drive", "--headless", "--online", "--no-ads", "--seed", "3", *data,
                                   "--profile", profile, *extra],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(work, "game.err"), "a"),
                                  text=True, env=dict(os.environ, TZ="UTC"))

    def say(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        line = self.p.stdout.readline()
        if not line:
            fail("the game ended at " + json.dumps(cmd))
        return json.loads(line)

    def quit(self):
        self.say(cmd="quit")
        self.p.wait(timeout=30)


def solver_taps(date):
    out = subprocess.run([levelcheck, "--daily", date, "1"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.strip().startswith("taps:"):
            return [int(t) for t in line.split(":")[1].split()]
    fail("the level tool gave no taps for " + date)


def play_day(g, date):
    g.say(cmd="tap", path="Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Daily")
    g.say(cmd="advance", seconds=3)
    tiles = g.say(cmd="state", of="tiles")
    if not tiles.get("ok"):
        fail("the daily board did not open: " + json.dumps(tiles))
    types = [t["type"] for t in tiles["tiles"]]
    for i in solver_taps(date):
        paths = g.say(cmd="find", name="Tile_%d" % i)["paths"]
        if not paths:
            fail("no tile %d on the board: %s" % (i, json.dumps(g.say(cmd="state", of="tiles"))[:600]))
        hit = g.say(cmd="tap", path=paths[0])
        if not hit.get("hit"):
            fail("tile %d took no tap" % i)
        g.say(cmd="advance", seconds=0.5)
    g.say(cmd="advance", seconds=3)
    return types


def back_home(g):
    g.say(cmd="tap", path=P + "/btn_Home")
    g.say(cmd="advance", seconds=2)


g = Game("--clear-data")
g.say(cmd="set", what="time", value=NOON_JAN_4)
g.say(cmd="set_pref", key="game_user_setting",
      value='{"soundEffectsOn":true,"musicOn":true,"privacyAccepted":true,"hasRated":true}')
g.say(cmd="advance", seconds=8)
fresh = g.say(cmd="state", of="daily")
if fresh["played"] or fresh["result"] is not None or fresh["streak"] != 0 or fresh["date"] != "2027-01-04":
    fail("a fresh profile: " + json.dumps(fresh))
first = play_day(g, "2027-01-04")
day1 = g.say(cmd="state", of="daily")
r = day1["result"]
if not (day1["played"] and r and r["won"] and r["taps"] == len(first) and day1["streak"] == 1):
    fail("after the first win: " + json.dumps(day1))
if day1["calendar"][-1] != {"date": "2027-01-04", "result": "won"} or len(day1["calendar"]) != 35:
    fail("the calendar after the first win: " + json.dumps(day1["calendar"][-3:]))
# A second win of the same day is practice: the day keeps its first result.
g.say(cmd="tap", path=P + "/btn_Replay")
g.say(cmd="advance", seconds=3)
for i in solver_taps("2027-01-04")[:6]:
    g.say(cmd="tap", path=g.say(cmd="find", name="Tile_%d" % i)["paths"][0])
    g.say(cmd="advance", seconds=0.5)
g.say(cmd="key", key="Escape")
g.say(cmd="advance", seconds=1)
home = g.say(cmd="find", name="btn_BackHome")["paths"]
if not home or not g.say(cmd="tap", path=home[0]).get("hit"):
    fail("the back key opened no settings page with a way home")
g.say(cmd="advance", seconds=2)
if g.say(cmd="state", of="daily")["result"] != r:
    fail("an unfinished second attempt changed the day")

g.say(cmd="set", what="time", value=NOON_JAN_4 + 86400)
g.say(cmd="advance", seconds=1)
second = play_day(g, "2027-01-05")
if second == first:
    fail("the next day's board is the same")
day2 = g.say(cmd="state", of="daily")
if not (day2["date"] == "2027-01-05" and day2["result"]["won"] and day2["streak"] == 2):
    fail("after the second day: " + json.dumps(day2))
g.say(cmd="tap", path=P + "/btn_Share")
shared = g.say(cmd="state", of="clipboard")["text"]
if not shared.startswith("TileMerge daily 2027-01-05: cleared in ") or not shared.endswith(", streak 2"):
    fail("the shared text: " + shared)
back_home(g)
g.quit()

# The store kept both days.
g = Game()
g.say(cmd="set", what="time", value=NOON_JAN_4 + 86400)
g.say(cmd="advance", seconds=8)
again = g.say(cmd="state", of="daily")
if again.get("streak") != 2 or again.get("result") != day2["result"]:
    fail("a second run: " + json.dumps(again))
g.quit()
print("ok: won " + json.dumps(day1["result"]) + " then " + json.dumps(day2["result"]) + "; shared: " + shared)
PY
