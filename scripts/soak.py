#!/usr/bin/env python3
"""Soak: a bot plays triple-tile levels through the driver under ASan/LSan for a given time, killing
the game (SIGKILL) or quitting it at random moments and starting it again on the same profile.

After every restart it checks that the saves are the old state or the new one (each stored record
reads as a JSON object; the stored level is the one seen before the kill or the next), and it checks
that memory stays flat within each run. A clean quit must exit 0 (LSan fails it on a leak).

  scripts/soak.py --minutes 60                 build the clang sanitizer preset, soak an hour
  scripts/soak.py --minutes 5 --bin build/asan/tilemerge --seed 7

The merge mode joins once it exists (its window is not built yet). Exit code 0 when every check held.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOME = "Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic"
LEVEL_KEY = "game_user_classic_tripleTile"


class Game:
    def __init__(self, binary, profile, seed):
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=1:quarantine_size_mb=16:malloc_context_size=8:abort_on_error=0"
        env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % os.path.join(ROOT, "cmake", "lsan.supp")
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.stderr = tempfile.TemporaryFile()
        self.p = subprocess.Popen([binary, "--drive", "--profile", profile, "--data", os.path.join(ROOT, "data"),
                                   "--seed", str(seed)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=self.stderr, env=env, text=True, bufsize=1)

    def ask(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        line = self.p.stdout.readline()
        if not line:
            raise EOFError("the game ended: " + self.err())
        return json.loads(line)

    def rss_kb(self):
        try:
            with open("/proc/%d/status" % self.p.pid) as f:
                for l in f:
                    if l.startswith("VmRSS:"):
                        return int(l.split()[1])
        except OSError:
            pass
        return 0

    def kill(self):
        self.p.send_signal(signal.SIGKILL)
        self.p.wait()

    def quit(self):
        try:
            self.ask(cmd="quit")
        except (EOFError, BrokenPipeError):
            pass
        self.p.stdin.close()
        return self.p.wait(timeout=120)

    def err(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")[-4000:]


def level_of(prefs):
    entry = prefs.get(LEVEL_KEY)
    if not entry:
        return 0
    return json.loads(entry["value"]).get("classicLevel", 0)


def check_records(prefs):
    """Every record the game stores as text must read back whole."""
    for key, entry in prefs.items():
        if entry["type"] == "string" and entry["value"][:1] in "{[":
            json.loads(entry["value"])  # raises on a torn or mixed record


def pick(state):
    """A greedy bot: finish a type in the row first, then add to a started one, then open the most common."""
    row_types = {}
    by_index = {t["index"]: t for t in state["tiles"]}
    for i in state["row"]:
        row_types[by_index[i]["type"]] = row_types.get(by_index[i]["type"], 0) + 1
    open_tiles = [t for t in state["tiles"] if t["place"] in ("board", "temporary") and not t["covered"]]
    if not open_tiles:
        return None
    counts = {}
    for t in open_tiles:
        counts[t["type"]] = counts.get(t["type"], 0) + 1
    return max(open_tiles, key=lambda t: (row_types.get(t["type"], 0), counts[t["type"]], -t["layer"]))["index"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--bin", help="the game binary (default: build the clang sanitizer preset)")
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--rss-growth-mb", type=float, default=48,
                    help="the most one run's memory may grow after its first level (default 48)")
    args = ap.parse_args()
    rnd = random.Random(args.seed)

    binary = args.bin
    if not binary:
        preset = "asan-clang" if shutil.which("clang++") else "asan"
        subprocess.check_call(["cmake", "--preset", preset], cwd=ROOT, stdout=subprocess.DEVNULL)
        subprocess.check_call(["cmake", "--build", "--preset", preset, "--target", "tilemerge"], cwd=ROOT)
        binary = os.path.join(ROOT, "build", preset, "tilemerge")

    profile = tempfile.mkdtemp(prefix="tm_soak_")
    deadline = time.time() + args.minutes * 60
    stats = {"runs": 0, "kills": 0, "quits": 0, "taps": 0, "levels": 0, "max_growth_kb": 0}
    failures = []
    last_prefs = {}
    try:
        while time.time() < deadline and not failures:
            stats["runs"] += 1
            game = Game(binary, profile, rnd.randrange(1 << 31))
            try:
                prefs = game.ask(cmd="prefs")["prefs"]
                # 1. The saves after a restart: the state seen before the kill, or the next one.
                check_records(prefs)
                if last_prefs:
                    old, new = level_of(last_prefs), level_of(prefs)
                    if new not in (old, old + 1, 1):
                        failures.append("run %d: stored level %d after a restart, %d before" % (stats["runs"], new, old))
                last_prefs = prefs
                game.ask(cmd="set", what="network", value=True)
                game.ask(cmd="advance", seconds=6)
                game.ask(cmd="tap", path=HOME)
                game.ask(cmd="advance", seconds=2)
                base_rss = game.rss_kb()
                # 2. Play until a random moment.
                steps = rnd.randrange(5, 400)
                for _ in range(steps):
                    found = game.ask(cmd="find", name="btn_AcceptPrivacy")["paths"]
                    if found and game.ask(cmd="node", path=found[0])["activeInHierarchy"]:
                        game.ask(cmd="tap", path=found[0])
                    state = game.ask(cmd="state", of="tiles")
                    if not state.get("ok"):
                        game.ask(cmd="tap", path=HOME)
                        game.ask(cmd="advance", seconds=1)
                        continue
                    i = pick(state) if not state["busy"] else None
                    if i is None and not state["busy"]:
                        break  # failed or stuck: a restart plays on
                    if i is not None:
                        paths = game.ask(cmd="find", name="Tile_%d" % i)["paths"]
                        if paths:
                            game.ask(cmd="tap", path=paths[0])
                            stats["taps"] += 1
                    game.ask(cmd="advance", seconds=rnd.choice([0.05, 0.2, 0.5, 1.0, 2.0]))
                    prefs = game.ask(cmd="prefs")["prefs"]
                    check_records(prefs)
                    if level_of(prefs) != level_of(last_prefs):
                        stats["levels"] += 1
                    last_prefs = prefs
                # 3. Memory after the level's start must not climb.
                growth = game.rss_kb() - base_rss
                stats["max_growth_kb"] = max(stats["max_growth_kb"], growth)
                if base_rss and growth > args.rss_growth_mb * 1024:
                    failures.append("run %d: memory grew by %d kB in one run" % (stats["runs"], growth))
                # 4. A random end: most often a kill in mid-air, sometimes a clean quit.
                if rnd.random() < 0.75:
                    if rnd.random() < 0.5:
                        game.p.stdin.write(json.dumps({"cmd": "advance", "seconds": 0.5}) + "\n")
                        game.p.stdin.flush()
                        time.sleep(rnd.random() * 0.05)
                    game.kill()
                    stats["kills"] += 1
                else:
                    rc = game.quit()
                    stats["quits"] += 1
                    if rc != 0:
                        failures.append("run %d: a clean quit exited %d:\n%s" % (stats["runs"], rc, game.err()))
            except (EOFError, BrokenPipeError, json.JSONDecodeError, ValueError) as e:
                failures.append("run %d: %s\n%s" % (stats["runs"], e, game.err()))
                if game.p.poll() is None:
                    game.kill()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    print("soak: %.1f min, seed %d, %d runs (%d kills, %d clean quits), %d taps, %d levels won, "
          "largest growth within a run %d kB" % (args.minutes, args.seed, stats["runs"], stats["kills"],
                                                 stats["quits"], stats["taps"], stats["levels"],
                                                 stats["max_growth_kb"]))
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
