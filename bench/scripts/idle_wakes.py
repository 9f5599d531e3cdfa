#!/usr/bin/env python3
"""Wake-ups of the real window while the player leaves the game alone, music off, under Xvfb
(started here when there is no display), second by second:

  home    the home page: the records ticker slides every 10 s, in view
  level   level 4 open, nothing tapped
  hidden  level 4 with the shuffle pop-up open, which hides the wallet: the ticker slides unseen

For each: the mean over the run and the median second (the seconds between designed motions), the
wake-ups being the context switches of all the game's threads. Given a second binary (a build
before), it runs the same scenes first, so both rows come from one run. The goal: 1 a second or
fewer between designed motions, and with only unseen motion running.

Usage: [TM_WAKE_SCENES="home level hidden"] [TM_WAKE_SECONDS=1 (print every second)]
       bench/scripts/idle_wakes.py BUILD/tilemerge [BEFORE/tilemerge] [SECONDS]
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
from play_cpu import centre, open_window  # noqa: E402

SCENES = tuple(os.environ.get("TM_WAKE_SCENES", "home level hidden").split())


def switches(pid):
    """Context switches so far of each live thread of the game, by thread id."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                out[tid] = sum(int(l.split()[1]) for l in f if "ctxt_switches" in l)
        except OSError:
            pass
    return out


def plan(binary, profile):
    """The tap points of btn_Classic and btn_Shuffle, found through the driver in this profile."""
    p = subprocess.Popen([binary, "--drive", "--profile", profile], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)

    def ask(cmd):
        p.stdin.write(json.dumps(cmd) + "\n")
        p.stdin.flush()
        return json.loads(p.stdout.readline())

    ask({"cmd": "set_pref", "key": "game_user_classic_tripleTile",
         "value": json.dumps({"classicLevel": 4, "needTutorial": False})})
    ask({"cmd": "set_pref", "key": "game_user_setting",
         "value": json.dumps({"privacyAccepted": True, "hasRated": True, "soundEffectsOn": True,
                              "musicOn": False})})
    ask({"cmd": "advance", "seconds": 6})
    home = ask({"cmd": "find", "name": "btn_Classic"})["paths"][0]
    classic = centre(ask({"cmd": "node", "path": home})["rect"])
    ask({"cmd": "tap", "path": home})
    ask({"cmd": "advance", "seconds": 3})
    shuffle = ask({"cmd": "find", "name": "btn_Shuffle"})["paths"][0]
    points = {"classic": classic, "shuffle": centre(ask({"cmd": "node", "path": shuffle})["rect"])}
    ask({"cmd": "quit"})
    p.wait()
    return points


def measure(binary, scene, seconds):
    """Wake-ups in each second of the scene."""
    work = tempfile.mkdtemp(prefix="tm_wakes_")
    try:
        profile = os.path.join(work, "p")
        points = plan(binary, profile)
        game, click = open_window(binary, profile)

        time.sleep(4)  # a later launch counts for 1 to 2 s
        if scene in ("level", "hidden"):
            click(points["classic"])
            time.sleep(3)
        if scene == "hidden":
            click(points["shuffle"])
            time.sleep(2)  # the pop-up's own opening is a designed motion
        counts = []
        w = switches(game.pid)
        for _ in range(seconds):
            time.sleep(1)
            now = switches(game.pid)
            # A thread that ended took its count along; one that began counts from 0.
            counts.append(sum(n - w.get(tid, 0) for tid, n in now.items()))
            w = now
        game.terminate()
        game.wait(10)
        return counts
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable] + sys.argv)
    numbers = [a for a in args if a.isdigit()]
    binaries = [a for a in args if not a.isdigit()]
    seconds = int(numbers[0]) if numbers else 20
    builds = [("before", os.path.abspath(binaries[1]))] if len(binaries) > 1 else []
    builds.append(("this build", os.path.abspath(binaries[0])))
    print("idle wake-ups a second over %d s, music off (goal: 1 or fewer between designed motions "
          "and with only unseen motion)" % seconds)
    for label, binary in builds:
        for scene in SCENES:
            c = measure(binary, scene, seconds)
            if os.environ.get("TM_WAKE_SECONDS"):
                print("    " + " ".join(str(n) for n in c))
            print("  %-10s %-6s mean %5.1f  median second %5.1f  quietest %3d  busiest %3d"
                  % (label, scene, statistics.mean(c), statistics.median(c), min(c), max(c)))


if __name__ == "__main__":
    main()
