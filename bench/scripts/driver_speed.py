#!/usr/bin/env python3
"""The driver at simulation speed: a level won through the driver, a tap and then 0.4 s each time,
against the game's own clock, after start-up.

Each turn asks the board (state tiles), finds the chosen tile (find Tile_I), taps it and advances
0.4 s, as a test script plays. Reported, in one run: the speed (game seconds per wall second), the
round trip of each command (median), and the floors they are held against: a command that does
nothing (an unknown name, answered by the driver itself) and a frame stepped with nothing read
(--advance, per frame, on the same level).

The profile lives in TMPDIR: on a disk, the settings store's commits at the end of frames weigh in.

Usage: [TMPDIR=/dev/shm] bench/scripts/driver_speed.py BUILD/tilemerge [LEVEL] [PLAYS]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_cpu import choose  # noqa: E402

PACE = 0.4
# The button that closes each wallet pop-up without a reward or an ad.
DISMISS = {"bonus": "btn_CongratulationsOfGiveUp", "ad": "btn_getOneClear", "chest": "btn_GiveUp",
           "withdrawal": "btn_ClosePassLevel", "revive": "btn_ReviveClose"}


class Game:
    def __init__(self, binary, profile):
        self.p = subprocess.Popen([binary, "--drive", "--headless", "--profile", profile, "-q"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.times = {}

    def ask(self, cmd, key=None):
        t0 = time.perf_counter()
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        a = json.loads(self.p.stdout.readline())
        self.times.setdefault(key or cmd["cmd"], []).append(time.perf_counter() - t0)
        return a

    def close(self):
        self.ask({"cmd": "quit"})
        self.p.wait()


def prepare(g, level):
    g.ask({"cmd": "set_pref", "key": "game_user_classic_tripleTile",
           "value": json.dumps({"classicLevel": level, "needTutorial": False})})
    g.ask({"cmd": "set_pref", "key": "game_user_setting",
           "value": json.dumps({"privacyAccepted": True, "hasRated": True, "soundEffectsOn": True,
                                "musicOn": False})})
    g.ask({"cmd": "advance", "seconds": 6})
    home = g.ask({"cmd": "find", "name": "btn_Classic"})["paths"][0]
    g.ask({"cmd": "tap", "path": home})
    g.ask({"cmd": "advance", "seconds": 3})


def play(binary, level):
    """Plays the level out; wall seconds, game seconds, taps, whether it was won, command times."""
    work = tempfile.mkdtemp(prefix="tm_drive_")
    try:
        g = Game(binary, os.path.join(work, "p"))
        prepare(g, level)
        g.times.clear()
        start = g.ask({"cmd": "advance", "seconds": 0})["time"]
        t0 = time.perf_counter()
        taps = 0
        won = False
        while taps < 400:
            s = g.ask({"cmd": "state", "of": "tiles"})
            if not s.get("ok") or s.get("levelIndex") != level:
                won = True  # the board has made way for the level-won panel
                break
            best = choose(s)
            if best is None:
                won = all(t["place"] == "eliminated" for t in s["tiles"])
                break
            path = g.ask({"cmd": "find", "name": "Tile_%d" % best["index"]})["paths"][0]
            hit = g.ask({"cmd": "tap", "path": path})["hit"] or ""
            if "/Tile_" not in hit:
                # A wallet pop-up holds the taps: the player closes it the cheap way.
                w = g.ask({"cmd": "state", "of": "wallet"})
                for popup in w.get("popups", []):
                    button = DISMISS.get(popup)
                    found = g.ask({"cmd": "find", "name": button})["paths"] if button else []
                    if found:
                        g.ask({"cmd": "tap", "path": found[0]})
            g.ask({"cmd": "advance", "seconds": PACE})
            taps += 1
        wall = time.perf_counter() - t0
        end = g.ask({"cmd": "advance", "seconds": 0})["time"]
        for _ in range(200):
            g.ask({"cmd": "no_such_command"}, "bare")
        times = g.times
        g.close()
        return wall, end - start, taps, won, times
    finally:
        shutil.rmtree(work, ignore_errors=True)


def advance_floor(binary, level):
    """Microseconds a frame of the level costs stepped by --advance alone (the start-up taken off)."""
    work = tempfile.mkdtemp(prefix="tm_adv_")
    try:
        profile = os.path.join(work, "p")
        g = Game(binary, profile)
        prepare(g, level)
        g.close()

        def run(seconds):
            t0 = time.perf_counter()
            subprocess.run([binary, "--headless", "--profile", profile, "-q", "--advance", str(seconds)],
                           check=True)
            return time.perf_counter() - t0

        short = min(run(1) for _ in range(3))
        long = min(run(121) for _ in range(3))
        return (long - short) / (120 * 60) * 1e6
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    level = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    # Other work on the machine slows a run now and then: the level is played several times.
    plays = [play(binary, level) for _ in range(runs)]
    speeds = sorted(p[1] / p[0] for p in plays)
    wall, game, taps, won, times = min(plays, key=lambda p: p[0])
    frame_us = advance_floor(binary, level)
    med = {k: statistics.median(v) * 1e6 for k, v in times.items()}
    print("level %d through the driver: %d taps, %.1f s of game; over %d plays %.0fx real time at the "
          "median, %.0fx at best (%.4f s)%s"
          % (level, taps, game, runs, statistics.median(speeds), speeds[-1], wall, "" if won else " (not won)"))
    print("best play, per command, median us: " + ", ".join("%s %.0f" % (k, med[k]) for k in sorted(med)))
    print("best play, per command, total ms over the level: " +
          ", ".join("%s %.1f (%d)" % (k, sum(v) * 1e3, len(v)) for k, v in sorted(times.items()) if k != "bare"))
    frames = PACE * 60
    print("floors: a bare command %.0f us; advance %.1f s: %.1f us a frame beyond a bare command; "
          "--advance alone: %.1f us a frame" % (med.get("bare", 0), PACE, (med.get("advance", 0) - med.get("bare", 0)) / frames, frame_us))


if __name__ == "__main__":
    main()
