#!/usr/bin/env python3
"""Soak: a bot plays both modes through the driver under ASan/LSan for a given time, killing the game
(SIGKILL) or quitting it at random moments and starting it again on the same profile (now and then on a
new one, so the first game's tutorials come again).

The runs take turns at the triple-tile levels and the merge mode, and within a run the bot now and then
goes home by the mode's own way out and plays the other one. It answers what stands in a player's way:
the privacy notice, the ads (it watches them to the end), the wallet's pop-ups and highlight, the rating
dialog. In the merge mode it enters from the home page as a player does, lifts top groups and drops them
on containers of their value, deals, combines, unlocks containers (the extra ones by an ad), organizes
the board (by an ad), now and then plays the level again, and takes the next level when one is won.

The checks:
- after every restart, each stored record reads back whole; the stored triple-tile level is the one seen
  before the kill or the next;
- the stored merge board (`game_classic_data`) is a JSON object that breaks no rule of the board (ten
  containers of their types, at most ten pieces in each, pieces only in open ones, an Active one holding
  one face-up group of ten, a Full one ten pieces in several groups, values of its level with their
  colours, targets of a level);
- over a kill that record is the one stored before it, unless a save was due (the tutorial's end, a won
  level, a combination under way); after a clean quit it is the board last seen on the screen (the one
  before a move still under way, if one was); going home from the merge mode stores the board showing;
- every merge board opened is the stored one, a fresh level's opening, or the first game's;
- the merge board shown breaks no rule whenever nothing moves;
- memory stays flat within each run once it has warmed up; a clean quit exits 0 (LSan fails it on a leak).

  scripts/soak.py --minutes 60                 build the clang sanitizer preset, soak an hour
  scripts/soak.py --minutes 5 --bin build/asan/tilemerge --seed 7

Exit code 0 when every check held; a failure prints the check, the seed of that run and its last
driver lines.
"""
import argparse
import collections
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
HOME_PAGE = "Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg"
HOME = HOME_PAGE + "/btn_Classic"
MYSTERY = HOME_PAGE + "/btn_Mystery"
LEVEL_KEY = "game_user_classic_tripleTile"
MERGE_KEY = "game_classic_data"
MERGE = "Canvas/UIRoot/NormalLayer/UICompositingModeWindow"
TILES = "Canvas/UIRoot/NormalLayer/UITripleTileWindow"
MERGE_BUTTONS = MERGE + "/spr_Bg/Feet/GameObject/GameObject/"
MERGE_CONTAINER = MERGE + "/spr_Bg/Body/go_Chessboard/go_Containers/Container_%d"
MERGE_OK = MERGE + "/spr_Bg/Feet/go_Congratulations/go_CongratulationsPanel/btn_OkButton"
MERGE_BACK = MERGE + "/spr_Bg/Head/btn_backHome"
MERGE_REPLAY = MERGE + "/spr_Bg/Head/btn_chonglai"
CLOSE_AD = "Canvas/SdkServices/UIHouseAd/btn_CloseAd"
WALLET = "Canvas/UIRoot/WindowLayer/UIWalletWindow"
RATING = "Canvas/GameContext/UIEvaluateDialog"
# A player's answers to the wallet's pop-ups, by the names its state gives them.
WALLET_ANSWERS = {"withdrawal": ["btn_ClosePassLevel"], "ad": ["btn_getOneClear", "btn_getDoubleClear"],
                  "bonus": ["btn_CongratulationsOfClaim", "btn_CongratulationsOfGiveUp"],
                  "revive": ["btn_ReviveButton", "btn_ReviveClose"], "failed": ["btn_FailedContinue"],
                  "chest": ["btn_GetReward", "btn_GiveUp"]}
CAPACITY = 10
# Memory is measured from this many actions on: by then the sanitizer's quarantine and the allocator's
# caches have filled (the merge mode's tweens alone take some 40 MB of them).
WARMUP_STEPS = 100
# The share of runs that start on a new profile.
FRESH_PROFILE = 0.03
STATUSES = ["Close", "Normal", "Full", "Active", "WaitOpen"]  # by their stored numbers


class Game:
    def __init__(self, binary, profile, seed):
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=1:quarantine_size_mb=16:malloc_context_size=8:abort_on_error=0"
        env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % os.path.join(ROOT, "cmake", "lsan.supp")
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.stderr = tempfile.TemporaryFile()
        self.seed = seed
        self.said = collections.deque(maxlen=30)  # the last lines, for a failure's report
        self.p = subprocess.Popen([binary, "--drive", "--profile", profile, "--data", os.path.join(ROOT, "data"),
                                   "--seed", str(seed)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=self.stderr, env=env, text=True, bufsize=1)

    def ask(self, **cmd):
        line = json.dumps(cmd)
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline()
        self.said.append("> " + line[:300])
        self.said.append("< " + answer.strip()[:300])
        if not answer:
            raise EOFError("the game ended: " + self.err())
        return json.loads(answer)

    def active(self, path):
        n = self.ask(cmd="node", path=path)
        return n.get("ok", False) and n["activeInHierarchy"]

    def tap_found(self, name):
        """Taps the first showing node of that name; false when none shows."""
        for path in self.ask(cmd="find", name=name)["paths"]:
            if self.active(path):
                self.ask(cmd="tap", path=path)
                return True
        return False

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

    def transcript(self):
        return "seed %d, last lines:\n  %s" % (self.seed, "\n  ".join(self.said))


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


# --- The merge board, as stored and as shown ---

def merge_record(prefs):
    """The stored merge record, or None while nothing is stored; raises when it is no JSON object."""
    entry = prefs.get(MERGE_KEY)
    if not entry or entry["value"] == "":
        return None
    if entry["type"] != "string":
        raise ValueError("%s is stored as %s, not as text" % (MERGE_KEY, entry["type"]))
    record = json.loads(entry["value"])
    if not isinstance(record, dict):
        raise ValueError("%s holds no JSON object: %.200s" % (MERGE_KEY, entry["value"]))
    return record


def merge_level_of(prefs):
    try:
        record = merge_record(prefs)
    except ValueError:
        return 0
    return record.get("StartTarget", 5) if record else 5


def stored_board(record):
    """The containers of a record as [(status, [(value, count, hidden)...])...], or None when it has none."""
    if not record or record.get("Containers") is None:
        return None
    return [(STATUSES[c["StatusEnum"]], [(g["GroupIndex"], g["PieceCount"], g["StatusEnum"] == 1)
                                         for g in c.get("Groups") or []])
            for c in record["Containers"]]


def shown_board(state):
    return [(c["status"], [(g["value"], g["count"], g["hidden"]) for g in c["groups"] if g["count"] > 0])
            for c in state["containers"]]


def same_board(stored, shown):
    """The pieces match group by group; a status may be one a sliding cover is on its way to."""
    if stored is None or len(stored) != len(shown):
        return False
    for (s_status, s_groups), (v_status, v_groups) in zip(stored, shown):
        if s_groups != v_groups:
            return False
        if s_status != v_status and (v_status, s_status) not in (("WaitOpen", "Normal"), ("Close", "WaitOpen")):
            return False
    return True


def board_faults(board, start, end, quiet=True):
    """What breaks the board's rules. While something moves only the values hold: an organize keeps
    its gathered groups in their first containers until they fly."""
    faults = []
    for i, (status, groups) in enumerate(board):
        total = sum(count for _, count, _ in groups)
        where = "container %d (%s, %s)" % (i, status, groups)
        for value, count, _ in groups:
            if count < 1 or not start - 4 <= value <= end:
                faults.append("%s holds a group outside %d..%d or without pieces" % (where, start - 4, end))
        if not quiet:
            continue
        if total > CAPACITY:
            faults.append("%s holds more than %d pieces" % (where, CAPACITY))
        if status in ("Close", "WaitOpen") and groups:
            faults.append("%s is locked yet holds pieces" % where)
        if status == "Active" and (len(groups) != 1 or groups[0][1] != CAPACITY or groups[0][2]):
            faults.append("%s is Active without one face-up group of %d" % (where, CAPACITY))
        if status == "Full" and (total < CAPACITY or len(groups) == 1):
            faults.append("%s is Full without %d pieces in several groups" % (where, CAPACITY))
        if status == "Normal" and total >= CAPACITY:
            faults.append("%s is Normal with %d pieces" % (where, total))
    return faults


def record_faults(record, containers=10):
    """What makes a stored merge record one the game could not have written."""
    if record is None:
        return []
    faults = []
    ints = ["BatterCount", "Score", "StartTarget", "EndTarget", "CurrentTarget"]
    for key in ints:
        if not isinstance(record.get(key), int) or isinstance(record.get(key), bool):
            faults.append("%s is %r, no whole number" % (key, record.get(key)))
    if faults:
        return faults
    start, end, current = record["StartTarget"], record["EndTarget"], record["CurrentTarget"]
    if start < 5 or start % 5 or end != start + 5 or not start <= current <= end:
        faults.append("targets %d, %d, current %d are no level's" % (start, end, current))
    if record["Score"] < 0:
        faults.append("score %d" % record["Score"])
    stored = record.get("Containers")
    if stored is None:
        return faults
    if record.get("IsFirstGame") is not False:
        faults.append("a saved board with IsFirstGame %r" % record.get("IsFirstGame"))
    if not isinstance(stored, list) or len(stored) != containers:
        return faults + ["the stored containers %.200r are not the board's %d" % (stored, containers)]
    for i, c in enumerate(stored):
        if c.get("Index") != i or c.get("TypeEnum") != (1 if i < 8 else 2):
            faults.append("container %d stored as index %r, type %r" % (i, c.get("Index"), c.get("TypeEnum")))
        if c.get("StatusEnum") not in range(len(STATUSES)):
            return faults + ["container %d has status %r" % (i, c.get("StatusEnum"))]
        for g in c.get("Groups") or []:
            if g.get("StatusEnum") not in (0, 1) or not isinstance(g.get("GroupIndex"), int) or \
                    not isinstance(g.get("PieceCount"), int):
                return faults + ["container %d holds the group %r" % (i, g)]
    board = stored_board(record)
    faults += board_faults(board, start, end)
    names = record.get("GroupIndexMapSpriteName") or {}
    for status, groups in board:
        for value, _, _ in groups:
            if not str(names.get(str(value), "")).startswith("pieceColor"):
                faults.append("value %d has no colour in the stored map" % value)
    return faults


class MergeSeen:
    """What the bot saw of the merge mode in one run: every board shown, and the last state."""

    def __init__(self):
        self.boards = []
        self.last = None

    def see(self, state):
        board = shown_board(state)
        if not self.boards or self.boards[-1] != board:
            self.boards.append(board)
        self.last = state

    def save_due(self):
        """A save may come with no tap: the tutorial's end, a won level, a combination on its way."""
        s = self.last
        return s is not None and (s["beginnerGuideIndex"] >= 0 or s["isgameover"] or s["mask"] or
                                  s["congratulations"])


# --- The bot ---

class Soak:
    def __init__(self, args):
        self.args = args
        self.rnd = random.Random(args.seed)
        self.stats = collections.Counter()
        self.failures = []
        self.last_prefs = {}
        self.merge_seen = MergeSeen()
        self.rss = []  # (run, first kB, last kB)
        self.last_transcript = None
        self.tile_level = None  # (level, eliminations) last seen in the triple-tile mode

    def new_player(self):
        self.last_prefs = {}
        self.merge_seen = MergeSeen()
        self.last_transcript = None
        self.stats["new_players"] += 1

    def fail(self, game, what):
        # A restart's check is about the run before: its transcript tells what led there.
        told = game.transcript() if game.said or not self.last_transcript else self.last_transcript
        self.failures.append("run %d: %s\n%s" % (self.stats["runs"], what, told))

    # Both modes

    def clear_way(self, game):
        """Accepts the privacy notice, closes a finished ad, answers the wallet's pop-ups and follows
        its highlight as a player would; true while one of them still stood in the way."""
        game.tap_found("btn_AcceptPrivacy")
        ads = game.ask(cmd="state", of="ads")
        if ads.get("showing"):
            if game.active(CLOSE_AD):
                game.ask(cmd="tap", path=CLOSE_AD)
                self.stats["ads"] += 1
            return True
        popups = game.ask(cmd="state", of="wallet").get("popups") or []
        for popup in popups:
            if popup in WALLET_ANSWERS and game.tap_found(self.rnd.choice(WALLET_ANSWERS[popup])):
                self.stats["wallet_popups"] += 1
                return True
        if game.active(RATING):
            if not game.tap_found("closeButton"):
                game.ask(cmd="advance", seconds=0.5)  # still popping in
            return True
        if game.active(WALLET + "/go_BeginnerGuideMask"):
            game.tap_found("btn_Withdrawal")
            return True
        return bool(popups)

    def enter(self, game, mode):
        """From the home page into a mode, as a player does."""
        self.tile_level = None
        game.ask(cmd="tap", path=HOME if mode == "tiles" else MYSTERY)
        game.ask(cmd="advance", seconds=2)
        if mode == "merge":
            self.check_opened(game)

    def leave(self, game, mode):
        """Home by the mode's own way (the merge window's home button, else its settings page) once
        nothing moves; the mode's state just before, or None when it could not be left."""
        of = "tiles" if mode == "tiles" else "merge"
        window = TILES if mode == "tiles" else MERGE

        def look():
            state = game.ask(cmd="state", of=of)
            if mode == "merge" and state.get("ok"):
                self.see_merge(game, state)
            return state

        for _ in range(20):
            state = look()
            if not state.get("ok") or not state["mask" if mode == "merge" else "busy"]:
                break
            game.ask(cmd="advance", seconds=0.25)
        if not state.get("ok"):
            return None
        if mode == "merge" and game.active(MERGE_BACK):
            game.ask(cmd="tap", path=MERGE_BACK)
        else:
            settings = [p for p in game.ask(cmd="find", name="btn_Settings" if mode == "tiles" else "btn_setting")
                        ["paths"] if p.startswith(window + "/")]
            if not settings or not game.active(settings[0]):
                return None
            game.ask(cmd="tap", path=settings[0])
            game.ask(cmd="advance", seconds=1)
            if not game.tap_found("btn_BackHome"):
                look()
                return None
        game.ask(cmd="advance", seconds=1)
        if look().get("ok"):
            return None
        return state

    # The merge mode

    def check_opened(self, game):
        """A merge window just opened shows the stored board; with none stored, a fresh level."""
        game.ask(cmd="advance", seconds=1)
        state = game.ask(cmd="state", of="merge")
        if not state.get("ok"):
            return
        record = merge_record(game.ask(cmd="prefs")["prefs"])
        stored = stored_board(record)
        shown = shown_board(state)
        self.stats["merge_opens"] += 1
        if record is None or record.get("IsFirstGame"):
            # The first game's tutorial: seven and three pieces of 1, every other container closed.
            expected = [("Normal", [(1, 7, False)]), ("Normal", [(1, 3, False)])] + [("Close", [])] * 8
            if state["beginnerGuideIndex"] == 0 and shown != expected:
                self.fail(game, "the first game opened on %s" % shown)
        elif stored is None:
            # A fresh level: one group of 1 to 4 pieces, of the level's three lowest values, per open container.
            start = record["StartTarget"]
            for status, groups in shown:
                fresh = len(groups) == 1 and 1 <= groups[0][1] <= 4 and start - 4 <= groups[0][0] <= start - 2
                if (status == "Normal") != fresh or (status != "Normal" and groups):
                    self.fail(game, "a fresh level %d opened on %s" % (start, shown))
                    break
        elif not same_board(stored, shown):
            self.fail(game, "the merge mode opened on %s, the stored board is %s" % (shown, stored))
        if record and (state["startTarget"], state["currentTarget"]) != (record["StartTarget"],
                                                                          record["CurrentTarget"]):
            self.fail(game, "the merge mode opened at targets %d/%d, %d/%d are stored" % (
                state["startTarget"], state["currentTarget"], record["StartTarget"], record["CurrentTarget"]))
        self.see_merge(game, state)

    def see_merge(self, game, state):
        faults = board_faults(shown_board(state), state["startTarget"], state["endTarget"], quiet=not state["mask"])
        if faults:
            self.fail(game, "the merge board shows: " + "; ".join(faults))
        self.merge_seen.see(state)

    def merge_move(self, state):
        """The best lift and drop: one that makes a full container first, then one that joins a run,
        the smaller group onto the larger."""
        containers = state["containers"]
        moves = []
        for src in containers:
            if src["status"] not in ("Normal", "Full") or not src["groups"] or src["groups"][-1]["hidden"]:
                continue
            top = src["groups"][-1]
            for dst in containers:
                if dst is src or dst["status"] != "Normal":
                    continue
                held = sum(g["count"] for g in dst["groups"])
                free = CAPACITY - held
                if free <= 0 or (dst["groups"] and dst["groups"][-1]["value"] != top["value"]):
                    continue
                whole = top["count"] <= free
                single = len(dst["groups"]) <= 1 and (not dst["groups"] or not dst["groups"][0]["hidden"])
                fills = single and held + min(free, top["count"]) == CAPACITY
                # Moving a container's only group into an empty one changes nothing.
                pointless = not dst["groups"] and len(src["groups"]) == 1
                moves.append(((fills, bool(dst["groups"]), not pointless, whole, -top["count"]),
                              src["index"], dst["index"]))
        moves = [m for m in moves if m[0][2]] or ([] if self.rnd.random() < 0.8 else moves)
        if not moves:
            return None
        if self.rnd.random() < 0.15:
            return self.rnd.choice(moves)[1:]
        return max(moves)[1:]

    def merge_step(self, game):
        """One action in the merge mode; "stop" when nothing is left to do."""
        state = game.ask(cmd="state", of="merge")
        if not state.get("ok"):
            return "gone"
        self.see_merge(game, state)
        if state["congratulations"]:
            # The next level opens in a new window, on a fresh board.
            game.ask(cmd="tap", path=MERGE_OK)
            self.check_opened(game)
            return "ok"
        if state["mask"]:
            return "ok"
        containers = state["containers"]
        if state["compose"] and any(c["status"] == "Active" for c in containers):
            return self.press(game, MERGE_BUTTONS + "btn_Composition", "merge_combines")
        if state["beginnerGuideIndex"] < 0 and self.rnd.random() < 0.002 and game.active(MERGE_REPLAY):
            # Playing the level again stores its start, and a new window opens on a fresh board.
            game.ask(cmd="tap", path=MERGE_REPLAY)
            record = merge_record(game.ask(cmd="prefs")["prefs"])
            if not record or record.get("Containers") is not None or record["Score"] != 0 or \
                    record["CurrentTarget"] != state["startTarget"]:
                self.fail(game, "playing level %d again stored %s" % (state["startTarget"], record))
            self.stats["merge_replays"] += 1
            self.check_opened(game)
            return "ok"
        if state["selected"]:
            # Something is lifted from before: put it down first.
            game.ask(cmd="tap", path=MERGE_CONTAINER % state["selected"]["container"])
            return "ok"
        waiting = [c for c in containers if c["status"] == "WaitOpen"]
        base = [c for c in waiting if c["type"] == "Base"]
        if base:
            return self.press(game, MERGE_CONTAINER % base[0]["index"], "merge_unlocks")
        move = self.merge_move(state)
        if move and not (state["send"] and self.rnd.random() < 0.15):
            src, dst = move
            game.ask(cmd="tap", path=MERGE_CONTAINER % src)
            lifted = game.ask(cmd="state", of="merge")["selected"]
            if lifted and lifted["container"] == src:
                game.ask(cmd="advance", seconds=self.rnd.choice([0.0, 0.1, 0.3]))
                game.ask(cmd="tap", path=MERGE_CONTAINER % dst)
                self.stats["merge_moves"] += 1
            return "ok"
        if state["send"]:
            return self.press(game, MERGE_BUTTONS + "btn_Send", "merge_deals")
        if waiting and self.rnd.random() < 0.7:
            # A disposable container: a rewarded ad opens it.
            return self.press(game, MERGE_CONTAINER % waiting[0]["index"], "merge_unlocks")
        if state["organize"]:
            return self.press(game, MERGE_BUTTONS + "btn_OrganizeBoard", "merge_organizes")
        return "stop"

    def press(self, game, path, counted):
        game.ask(cmd="tap", path=path)
        self.stats[counted] += 1
        return "ok"

    # The triple-tile mode

    def tile_step(self, game):
        state = game.ask(cmd="state", of="tiles")
        if not state.get("ok"):
            return "gone"
        # A new level (the next, or the same again) starts with a new board.
        level = (state["levelIndex"], state["eliminated"])
        if self.tile_level is None or level[0] != self.tile_level[0] or level[1] < self.tile_level[1]:
            self.stats["tile_levels"] += 1
        self.tile_level = level
        if all(t["place"] == "eliminated" for t in state["tiles"]):
            return "ok"  # won: the next level comes on its own
        i = pick(state) if not state["busy"] else None
        if i is None and not state["busy"]:
            return "stop"  # failed or stuck: the other mode, or a restart, plays on
        if i is not None:
            paths = game.ask(cmd="find", name="Tile_%d" % i)["paths"]
            if paths:
                game.ask(cmd="tap", path=paths[0])
                self.stats["taps"] += 1
        return "ok"

    # The saves

    def check_merge_save(self, game, before, prefs, quit_clean):
        """After a restart: the merge record is the old one, a due save, or the board the quit left."""
        record = merge_record(prefs)
        faults = record_faults(record)
        if faults:
            self.fail(game, "the stored merge record breaks the rules: %s\n%s" % ("; ".join(faults), record))
            return
        if record == before:
            self.stats["merge_saves_old"] += 1
        else:
            self.stats["merge_saves_new"] += 1
        seen = self.merge_seen
        last = seen.last
        if last is None:
            if record != before:
                self.fail(game, "the merge record changed with no merge window open:\n%s\n%s" % (before, record))
            return
        board = stored_board(record)
        if quit_clean:
            # The quit's save: the board on the screen, or the one before a move still under way.
            if last["beginnerGuideIndex"] >= 0 or last["isgameover"]:
                return
            if last["mask"]:
                ok = board is not None and any(same_board(board, b) for b in seen.boards)
            else:
                ok = same_board(board, shown_board(last)) and record["CurrentTarget"] == last["currentTarget"] and \
                     record["Score"] >= last["score"]
            self.stats["merge_quits_compared"] += 1
            if not ok:
                self.fail(game, "a clean quit stored %s; the screen showed %s" % (board, shown_board(last)))
        elif record != before and not seen.save_due():
            self.fail(game, "the merge record changed over a kill with no save due:\n%s\n%s" % (before, record))

    def check_restart(self, game, prefs, quit_clean):
        check_records(prefs)
        if self.last_prefs:
            old, new = level_of(self.last_prefs), level_of(prefs)
            if new not in (old, old + 1, 1):
                self.fail(game, "stored level %d after a restart, %d before" % (new, old))
            self.check_merge_save(game, merge_record(self.last_prefs), prefs, quit_clean)

    def check_left_merge(self, game, prefs, last):
        """Going home from the merge mode stores the board it showed."""
        if last is None or last["beginnerGuideIndex"] >= 0 or last["mask"] or last["isgameover"]:
            return
        board = stored_board(merge_record(prefs))
        self.stats["merge_leaves_compared"] += 1
        if not same_board(board, shown_board(last)):
            self.fail(game, "going home stored %s; the screen showed %s" % (board, shown_board(last)))

    # One run

    def run(self, binary, profile, quit_clean):
        self.stats["runs"] += 1
        game = Game(binary, profile, self.rnd.randrange(1 << 31))
        try:
            prefs = game.ask(cmd="prefs")["prefs"]
            game.said.clear()
            # 1. The saves after a restart: the state seen before the kill, or the next one.
            self.check_restart(game, prefs, quit_clean)
            self.last_prefs = prefs
            self.merge_seen = MergeSeen()
            game.ask(cmd="set", what="network", value=True)
            game.ask(cmd="advance", seconds=6)
            # The runs take turns at the modes.
            mode = "merge" if self.stats["runs"] % 2 == 0 else "tiles"
            self.clear_way(game)
            self.enter(game, mode)
            start_rss, base_rss = game.rss_kb(), 0
            # 2. Play until a random moment.
            steps = self.rnd.randrange(5, 400)
            for step in range(steps):
                if self.failures:
                    break  # the first fault is the one to read
                if step == WARMUP_STEPS:
                    base_rss = game.rss_kb()
                if self.clear_way(game):
                    result = "ok"
                elif mode == "tiles":
                    result = self.tile_step(game)
                else:
                    result = self.merge_step(game)
                if result == "gone":
                    game.ask(cmd="tap", path=HOME if mode == "tiles" else MYSTERY)
                elif result == "stop" or self.rnd.random() < 0.01:
                    # Home and into the other mode; a mode that cannot go home ends the run here.
                    last = self.leave(game, mode)
                    if last is None:
                        break
                    prefs = game.ask(cmd="prefs")["prefs"]
                    if mode == "merge":
                        self.check_left_merge(game, prefs, last)
                        self.merge_seen = MergeSeen()
                    self.last_prefs = prefs
                    mode = "tiles" if mode == "merge" else "merge"
                    self.stats["switches"] += 1
                    self.enter(game, mode)
                    continue
                game.ask(cmd="advance", seconds=self.rnd.choice([0.05, 0.2, 0.5, 1.0, 2.0]))
                prefs = game.ask(cmd="prefs")["prefs"]
                check_records(prefs)
                if level_of(prefs) == level_of(self.last_prefs) + 1:
                    self.stats["levels"] += 1
                if merge_level_of(prefs) > merge_level_of(self.last_prefs):
                    self.stats["merge_levels"] += 1
                self.last_prefs = prefs
                if mode == "merge":
                    state = game.ask(cmd="state", of="merge")
                    if state.get("ok"):
                        self.see_merge(game, state)
                    else:
                        self.merge_seen.last = None
            # 3. Memory after the warm-up must not climb.
            last_rss = game.rss_kb()
            self.rss.append((self.stats["runs"], start_rss, last_rss))
            if base_rss:
                growth = last_rss - base_rss
                self.stats["max_growth_kb"] = max(self.stats["max_growth_kb"], growth)
                if growth > self.args.rss_growth_mb * 1024:
                    self.fail(game, "memory grew by %d kB in one run after its warm-up" % growth)
            self.last_transcript = "the run before: " + game.transcript()
            # 4. A random end: most often a kill in mid-air, sometimes a clean quit.
            if self.rnd.random() < 0.75:
                if self.rnd.random() < 0.5:
                    game.p.stdin.write(json.dumps({"cmd": "advance", "seconds": 0.5}) + "\n")
                    game.p.stdin.flush()
                    time.sleep(self.rnd.random() * 0.05)
                game.kill()
                self.stats["kills"] += 1
                return False
            rc = game.quit()
            self.stats["quits"] += 1
            if rc != 0:
                self.fail(game, "a clean quit exited %d:\n%s" % (rc, game.err()))
            return True
        except (EOFError, BrokenPipeError, ValueError, KeyError, IndexError, TypeError) as e:
            self.fail(game, "%s: %s\n%s" % (type(e).__name__, e, game.err()))
            if game.p.poll() is None:
                game.kill()
            return False


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--bin", help="the game binary (default: build the clang sanitizer preset)")
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--rss-growth-mb", type=float, default=48,
                    help="the most one run's memory may grow after its warm-up (default 48)")
    args = ap.parse_args()

    binary = args.bin
    if not binary:
        preset = "asan-clang" if shutil.which("clang++") else "asan"
        subprocess.check_call(["cmake", "--preset", preset], cwd=ROOT, stdout=subprocess.DEVNULL)
        subprocess.check_call(["cmake", "--build", "--preset", preset, "--target", "tilemerge"], cwd=ROOT)
        binary = os.path.join(ROOT, "build", preset, "tilemerge")

    soak = Soak(args)
    profile = tempfile.mkdtemp(prefix="tm_soak_")
    began = time.time()
    deadline = began + args.minutes * 60
    quit_clean = False
    try:
        while time.time() < deadline and not soak.failures:
            if soak.stats["runs"] and soak.rnd.random() < FRESH_PROFILE:
                # Now and then a new player: the first game's tutorials, notices and dialogs again.
                shutil.rmtree(profile, ignore_errors=True)
                profile = tempfile.mkdtemp(prefix="tm_soak_")
                soak.new_player()
                quit_clean = False
            quit_clean = soak.run(binary, profile, quit_clean)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    s = soak.stats
    print("soak: %.1f min, seed %d, %d runs (%d kills, %d clean quits), %d switches of mode, %d new players" % (
        (time.time() - began) / 60, args.seed, s["runs"], s["kills"], s["quits"], s["switches"], s["new_players"]))
    print("  triple-tile: %d levels played, %d won, %d taps; %d wallet pop-ups answered" % (
        s["tile_levels"], s["levels"], s["taps"], s["wallet_popups"]))
    print("  merge: %d moves, %d deals, %d combines, %d unlocks, %d organizes, %d replays, %d levels won; "
          "%d ads closed" % (s["merge_moves"], s["merge_deals"], s["merge_combines"], s["merge_unlocks"],
                             s["merge_organizes"], s["merge_replays"], s["merge_levels"], s["ads"]))
    print("  merge saves: %d boards checked on opening, %d on going home, %d after a clean quit; over the "
          "restarts the record was the one before %d times, a new one %d times" % (
              s["merge_opens"], s["merge_leaves_compared"], s["merge_quits_compared"], s["merge_saves_old"],
              s["merge_saves_new"]))
    if soak.rss:
        print("  memory: first run %d to %d kB, last run %d to %d kB, highest %d kB; largest growth within a "
              "run after its warm-up %d kB" % (soak.rss[0][1], soak.rss[0][2], soak.rss[-1][1], soak.rss[-1][2],
                                               max(r[2] for r in soak.rss), s["max_growth_kb"]))
    for f in soak.failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if soak.failures else 0


if __name__ == "__main__":
    sys.exit(main())
