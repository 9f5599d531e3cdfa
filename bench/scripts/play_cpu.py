#!/usr/bin/env python3
"""CPU of the real window while a player plays level 4, under Xvfb (started here when there is no
display), in a 540 x 960 window.

The taps are planned first through the driver on the virtual clock (a free tile whose type the row
holds most, one tap every 0.5 s), then replayed with the mouse on the real window at the same pace,
while /proc/PID/stat counts the CPU the game uses. Also reports the wake-ups (context switches of all
the game's threads) over the same time.

Usage: [TM_PLAY_SHOT=FILE.png] bench/scripts/play_cpu.py BUILD/tilemerge [TAPS] [-- extra game args]
(TM_PLAY_SHOT: a capture of the window after the last tap.)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PACE = 0.5


def choose(s):
    """The free tile whose type the row holds most, from a tiles state; None when none is free."""
    row = {}
    for t in s["tiles"]:
        if t["place"] == "row":
            row[t["type"]] = row.get(t["type"], 0) + 1
    free = [t for t in s["tiles"] if t["place"] == "board" and not t["covered"]]
    if not free:
        return None
    return max(free, key=lambda t: row.get(t["type"], 0))


def plan(binary, profile, taps):
    """Tap points in reference-canvas pixels (top left origin), from a driven run."""
    p = subprocess.Popen([binary, "--drive", "--profile", profile], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)

    def ask(cmd):
        p.stdin.write(json.dumps(cmd) + "\n")
        p.stdin.flush()
        return json.loads(p.stdout.readline())

    ask({"cmd": "set_pref", "key": "game_user_classic_tripleTile",
         "value": json.dumps({"classicLevel": 4, "needTutorial": False})})
    ask({"cmd": "set_pref", "key": "game_user_setting",
         "value": json.dumps({"privacyAccepted": True, "soundEffectsOn": True, "musicOn": True})})
    ask({"cmd": "advance", "seconds": 6})
    home = ask({"cmd": "find", "name": "btn_Classic"})["paths"][0]
    points = [centre(ask({"cmd": "node", "path": home})["rect"])]
    ask({"cmd": "tap", "path": home})
    ask({"cmd": "advance", "seconds": 3})
    for _ in range(taps):
        s = ask({"cmd": "state", "of": "tiles"})
        if not s.get("ok"):
            break
        best = choose(s)
        if best is None:
            break
        path = ask({"cmd": "find", "name": "Tile_%d" % best["index"]})["paths"][0]
        points.append(centre(ask({"cmd": "node", "path": path})["rect"]))
        ask({"cmd": "tap", "path": path})
        ask({"cmd": "advance", "seconds": PACE})
    ask({"cmd": "quit"})
    p.wait()
    return points


def centre(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2


def open_window(binary, profile, extra=()):
    """Starts the game in a 540 x 960 window (sound to the dummy driver unless set) and waits for it:
    the process, and a click(point) that taps a reference-canvas point through xdotool."""
    env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    game = subprocess.Popen([binary, "--window", "540x960", "--profile", profile, "-q"] + list(extra), env=env)
    wid = None
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^TileMerge$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            wid = out[0]
            break
        time.sleep(0.05)
    if not wid:
        sys.exit("no window")
    geo = dict(l.split("=") for l in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout.split())
    W, H = int(geo["WIDTH"]), int(geo["HEIGHT"])
    s = min(W / 1080, H / 1920)

    def click(pt):
        x = (W - 1080 * s) / 2 + pt[0] * s
        y = (H - 1920 * s) / 2 + pt[1] * s
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(int(x)), str(int(y)), "click", "1"])

    return game, click


def ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def switches(pid):
    n = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if "ctxt_switches" in line:
                        n += int(line.split()[1])
        except OSError:
            pass
    return n


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    binary = os.path.abspath(args[0])
    taps = int(args[1]) if len(args) > 1 else 16
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable] + sys.argv)
    work = tempfile.mkdtemp(prefix="tm_play_")
    try:
        profile = os.path.join(work, "p")
        points = plan(binary, profile, taps)
        game, click = open_window(binary, profile, extra)

        time.sleep(3)  # later launches count for 1 to 2 s
        click(points[0])
        time.sleep(3)
        hz = os.sysconf("SC_CLK_TCK")
        t0, c0, w0 = time.monotonic(), ticks(game.pid), switches(game.pid)
        for pt in points[1:]:
            click(pt)
            time.sleep(PACE)
        t1, c1, w1 = time.monotonic(), ticks(game.pid), switches(game.pid)
        if os.environ.get("TM_PLAY_SHOT"):
            # What the window shows after the taps, to check that they landed.
            subprocess.run(["import", "-window", wid, os.environ["TM_PLAY_SHOT"]])
        game.terminate()
        game.wait(10)
        secs = t1 - t0
        print("playing level 4 for %.1f s (%d taps): %.2f s of CPU = %.1f %% of one core, %.0f wake-ups/s"
              % (secs, len(points) - 1, (c1 - c0) / hz, 100 * (c1 - c0) / hz / secs, (w1 - w0) / secs))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
