"""Plays the game through the driver's commands (docs/DRIVER.md), the same lines for the desktop game
and for the page: each function takes `ask`, which sends one command (a dict) and gives the parsed
answer, failing on an answer that is not ok.

    ask = Desktop(binary, profile).ask      # or a page's drive
    win_first_level(ask)

The paths and the order of the taps are those the desktop's tests use; a step that does not do what
it should raises Failure naming the step and the state seen."""
import json
import subprocess

HOME = "Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg"
TILES = "Canvas/UIRoot/NormalLayer/UITripleTileWindow"
BOARD = TILES + "/go_Checkerboard/go_BoardArea"
MERGE = "Canvas/UIRoot/NormalLayer/UICompositingModeWindow"
MERGE_BUTTONS = MERGE + "/spr_Bg/Feet/GameObject/GameObject/"
WALLET = "Canvas/UIRoot/WindowLayer/UIWalletWindow"
LEVEL_KEY = "game_user_classic_tripleTile"
SETTING_KEY = "game_user_setting"


class Failure(AssertionError):
    pass


class Desktop:
    """The desktop game's driver (`tilemerge --drive --headless`) on a profile folder."""

    def __init__(self, binary, profile, args=()):
        self.proc = subprocess.Popen([str(binary), "--drive", "--headless", "--profile", str(profile), *args],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)

    def ask(self, cmd):
        may_fail = cmd.pop("may_fail", False)
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise Failure(f"the desktop game ended at {cmd}")
        answer = json.loads(line)
        if not answer.get("ok") and not may_fail:
            raise Failure(f"the driver refused {cmd}: {line.strip()}")
        return answer

    def close(self):
        if self.proc.poll() is None:
            try:
                self.ask({"cmd": "quit", "may_fail": True})
            except (Failure, OSError, ValueError):
                pass
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def check(condition, what, seen):
    if not condition:
        raise Failure(f"{what}; seen: {json.dumps(seen)[:1500]}")


def to_home(ask):
    """A fresh profile's launch: the launch screen counts for 5 s, then the home page opens."""
    ask({"cmd": "advance", "seconds": 8})
    node = ask({"cmd": "node", "path": HOME + "/btn_Classic", "may_fail": True})
    check(node.get("ok") and node.get("activeInHierarchy"), "the home page's Classic button shows", node)


def accept_privacy(ask, window):
    """A fresh profile's first game opens on the privacy notice."""
    path = f"{window}/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy"
    node = ask({"cmd": "node", "path": path, "may_fail": True})
    if node.get("ok") and node.get("activeInHierarchy"):
        ask({"cmd": "tap", "path": path})
        ask({"cmd": "advance", "seconds": 1})


def shows(ask, path):
    node = ask({"cmd": "node", "path": path, "may_fail": True})
    return bool(node.get("ok") and node.get("activeInHierarchy"))


def tap_found(ask, name):
    paths = ask({"cmd": "find", "name": name})["paths"]
    check(paths, f"a {name} to tap", paths)
    ask({"cmd": "tap", "path": paths[0]})


def prefs(ask):
    return ask({"cmd": "prefs"})["prefs"]


def stored_json(ask, key):
    p = prefs(ask).get(key)
    return json.loads(p["value"]) if p else None


def choose(tiles, free):
    """The next tile to tap: one that ends a triple, else one that pairs what the row holds when a
    third is free, else the start of a free triple, else whatever the row holds, else the type with
    the most tiles still on the board (lowest index first among equals, so a run is repeatable)."""
    def count(place, kind, among=tiles):
        return sum(1 for t in among if t["place"] == place and t["type"] == kind)

    def rank(t):
        in_row, free_n, left = count("row", t["type"]), count("board", t["type"], free), count("board", t["type"])
        return (in_row == 2, in_row == 1 and free_n >= 2, free_n >= 3, in_row == 1, left, -t["index"])

    return max(free, key=rank)


def win_first_level(ask, most_taps=200):
    """From the home page: Classic opens level 1, whose tutorial shows the first taps; the player then
    taps a free tile whose type the row holds most, one every 0.5 s, until the level is won. Gives the
    stored level record afterwards."""
    ask({"cmd": "tap", "path": HOME + "/btn_Classic"})
    ask({"cmd": "advance", "seconds": 2})
    accept_privacy(ask, TILES)
    ask({"cmd": "advance", "seconds": 2})
    first = ask({"cmd": "state", "of": "tiles"})
    check(first["levelIndex"] in (0, 1), "Classic opens the first level", first)
    for _ in range(most_taps):
        # The tutorial's first triple highlights the wallet until the player withdraws.
        if shows(ask, WALLET + "/go_BeginnerGuideMask"):
            tap_found(ask, "btn_Withdrawal")
            ask({"cmd": "advance", "seconds": 1})
            tap_found(ask, "btn_ClosePassLevel")
            ask({"cmd": "advance", "seconds": 1})
        s = ask({"cmd": "state", "of": "tiles", "may_fail": True})
        if not s.get("ok") or s["levelIndex"] != first["levelIndex"]:
            break  # won: the next level, or the window closed
        board = [t for t in s["tiles"] if t["place"] == "board"]
        if not board:
            ask({"cmd": "advance", "seconds": 1})
            continue
        free = [t for t in board if not t["covered"]]
        check(free, "a free tile on the board", s)
        best = choose(s["tiles"], free)
        path = f"{BOARD}/Layer_{best['layer']}/Tile_{best['index']}"
        hit = ask({"cmd": "tap", "path": path})
        check(hit.get("hit") and f"Tile_{best['index']}" in hit["hit"], f"the tap on {path} reaches it", hit)
        # A triple leaves the row 0.75 s after its last tile's tap.
        ask({"cmd": "advance", "seconds": 0.8})
        failed = ask({"cmd": "state", "of": "wallet"})
        check("failed" not in failed.get("popups", []), "the level is not lost", s)
    else:
        raise Failure(f"level {first['levelIndex']} not won after {most_taps} taps")
    ask({"cmd": "advance", "seconds": 1})
    record = stored_json(ask, LEVEL_KEY)
    check(record and record.get("classicLevel", 0) > first["levelIndex"], "the won level is stored as passed",
          record)
    return record


def merge_tutorial(ask):
    """From a fresh profile's home page: Mystery opens the first merge game; the privacy notice is
    accepted and the tutorial is played step by step to its end, as the desktop's tutorial test does."""
    def tap(path):
        ask({"cmd": "tap", "path": path})

    def container(i):
        tap(f"{MERGE}/spr_Bg/Body/go_Chessboard/go_Containers/Container_{i}")

    def wait(s):
        ask({"cmd": "advance", "seconds": s})

    def state():
        return ask({"cmd": "state", "of": "merge"})

    tap(HOME + "/btn_Mystery")
    wait(2)
    accept_privacy(ask, MERGE)
    wait(2)
    s = state()
    check(s["beginnerGuideIndex"] == 0, "the first merge game opens on its tutorial", s)
    # Select, move, combine; unlock, deal; two moves and a combination; the second deal, the last one.
    for i, seconds in ((1, 1.1), (0, 1.1)):
        container(i)
        wait(seconds)
    tap(MERGE_BUTTONS + "btn_Composition")
    wait(1.7)
    check(state()["beginnerGuideIndex"] == 1, "the first combination leads to unlocking", state())
    container(2)
    wait(1.2)
    tap(MERGE_BUTTONS + "btn_Send")
    wait(1.2)
    for i, seconds in ((2, 1.1), (1, 0.8), (0, 0.3), (1, 1.3)):
        container(i)
        wait(seconds)
    tap(MERGE_BUTTONS + "btn_Composition")
    wait(1.6)
    check(state()["beginnerGuideIndex"] == 2, "the second combination leads to the second deal", state())
    tap(MERGE_BUTTONS + "btn_Send")
    wait(1.2)
    for a, b in ((0, 1), (2, 1)):
        container(a)
        wait(0.6)
        container(b)
        wait(1.2)
    tap(MERGE_BUTTONS + "btn_Composition")
    wait(1.6)
    s = state()
    check(s["beginnerGuideIndex"] == -1, "the last combination ends the tutorial", s)
    check(s["send"], "the deal button responds after the tutorial", s)
    return s


def settings_switches(ask):
    """From the home page: a level (the second, without its tutorial) and its settings page, where the
    sound and music switches, on in a fresh profile, are turned off one after the other; each tap is
    stored at once. Gives the stored settings record."""
    ask({"cmd": "set_pref", "key": LEVEL_KEY, "value": json.dumps({"classicLevel": 1, "needTutorial": False})})
    ask({"cmd": "tap", "path": HOME + "/btn_Classic"})
    ask({"cmd": "advance", "seconds": 2})
    accept_privacy(ask, TILES)
    ask({"cmd": "advance", "seconds": 1})
    found = ask({"cmd": "find", "name": "btn_Settings"})["paths"]
    check(found, "a settings button in the level", found)
    ask({"cmd": "tap", "path": found[0]})
    ask({"cmd": "advance", "seconds": 1})
    seen = {}
    for switch, key in (("go_soundSwitchController", "soundEffectsOn"), ("go_BGMSwitchController", "musicOn")):
        paths = ask({"cmd": "find", "name": switch})["paths"]
        check(paths, f"the settings page's {switch}", paths)
        ask({"cmd": "tap", "path": paths[0]})
        ask({"cmd": "advance", "seconds": 0.5})
        seen[key] = stored_json(ask, SETTING_KEY)
        check(seen[key].get(key) is False, f"the {key} switch's tap is stored", seen[key])
    record = seen["musicOn"]
    check(record.get("soundEffectsOn") is False, "the first switch stays stored after the second", record)
    return record
