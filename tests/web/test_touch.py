#!/usr/bin/python3
"""Touch in the browser build, in headless Chromium over the DevTools protocol (its touch events).

Usage: test_touch.py [BUILD_DIR] [unittest arguments]   (default $TM_WEB_BUILD, else build/web)

- a touch tap on a free tile of a Classic level moves it into the row; a mouse click still does;
- a two-finger touch taps once: the first finger's tile goes into the row, the second's stays;
- the page's sound, held by the browser until a gesture, runs after the first touch.
The page is driven through ?drive (tilemergeDrive) to reach the level and read its state; the taps
themselves are the browser's. Exit status 0 when every check passed."""
import json
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import test_saves  # noqa: E402  (its small DevTools client)
from test_saves import Browser, Server, open_driven  # noqa: E402

TILES = "Canvas/UIRoot/NormalLayer/UITripleTileWindow"
BOARD = TILES + "/go_Checkerboard/go_BoardArea"
HOME_CLASSIC = "Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic"
PRIVACY = TILES + "/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy"
# A phone's portrait screen of the game's own shape, so the page shows the reference canvas whole.
VIEW = (540, 960)


def frames(page, n=3):
    """Lets the page run n animation frames: the game takes the browser's input on its frames."""
    page.eval("new Promise(function (done) { var left = %d; (function next() {"
              " if (left-- <= 0) return done(true); requestAnimationFrame(next); })(); })" % n, await_promise=True)


class Pointer:
    """Reference-canvas points (1080 x 1920, top left) as the page's CSS pixels, through the canvas's
    place on the page and the game's fit of its canvas into it."""

    def __init__(self, page):
        self.page = page
        r = page.eval("(function () { var r = document.getElementById('canvas').getBoundingClientRect();"
                      " return [r.left, r.top, r.width, r.height]; })()")
        self.left, self.top, w, h = r
        self.scale = min(w / 1080, h / 1920)
        self.ox, self.oy = (w - 1080 * self.scale) / 2, (h - 1920 * self.scale) / 2

    def at(self, x, y):
        return {"x": self.left + self.ox + x * self.scale, "y": self.top + self.oy + y * self.scale}

    def centre_of(self, path):
        node = self.page.drive({"cmd": "node", "path": path})
        assert node.get("ok"), node
        x, y, w, h = node["rect"]
        return self.at(x + w / 2, y + h / 2)

    def touch(self, *points):
        """Fingers down at the points together, then lifted together."""
        self.page.call("Input.dispatchTouchEvent", type="touchStart",
                       touchPoints=[dict(p, id=i) for i, p in enumerate(points)])
        self.page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def click(self, point):
        for kind in ("mousePressed", "mouseReleased"):
            self.page.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1, **point)


def phone(page):
    page.call("Emulation.setDeviceMetricsOverride", width=VIEW[0], height=VIEW[1], deviceScaleFactor=1, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def tiles(page):
    s = page.drive({"cmd": "state", "of": "tiles"})
    assert s.get("ok"), s
    return s


def free_tiles(state):
    return [t for t in state["tiles"] if t["place"] == "board" and not t["covered"]]


def place_of(state, index):
    return next(t["place"] for t in state["tiles"] if t["index"] == index)


def tile_path(t):
    return f"{BOARD}/Layer_{t['layer']}/Tile_{t['index']}"


class Touch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(test_saves.BUILD).__enter__()
        cls.url = cls.server.url

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def level(self, page):
        """From a fresh profile to the first Classic level, the home page's button tapped by touch."""
        phone(page)
        open_driven(page, self.url)
        page.drive({"cmd": "advance", "seconds": 8})
        pointer = Pointer(page)
        pointer.touch(pointer.centre_of(HOME_CLASSIC))
        frames(page)
        page.drive({"cmd": "advance", "seconds": 2})
        privacy = page.drive({"cmd": "node", "path": PRIVACY})
        if privacy.get("ok") and privacy["activeInHierarchy"]:
            page.drive({"cmd": "tap", "path": PRIVACY})
        page.drive({"cmd": "advance", "seconds": 2})
        return pointer, tiles(page)

    def tap_and_settle(self, page, tap):
        tap()
        frames(page)
        page.drive({"cmd": "advance", "seconds": 1})
        return tiles(page)

    def test_touch_and_mouse_taps_move_a_tile_into_the_row(self):
        with Browser(size=VIEW) as b:
            page = b.page()
            pointer, before = self.level(page)
            free = free_tiles(before)
            self.assertGreaterEqual(len(free), 3, before)
            kinds = {}
            for t in free:
                kinds.setdefault(t["type"], []).append(t)
            # Three tiles of different types: no triple leaves the row before it is read.
            picks = [ts[0] for ts in kinds.values()][:3]
            if len(picks) < 3:
                picks = free[:2]
            first, second = picks[0], picks[1]

            after = self.tap_and_settle(page, lambda: pointer.touch(pointer.centre_of(tile_path(first))))
            self.assertEqual(place_of(after, first["index"]), "row", json.dumps(after)[:800])
            self.assertEqual(len(after["row"]), len(before["row"]) + 1)

            clicked = self.tap_and_settle(page, lambda: pointer.click(pointer.centre_of(tile_path(second))))
            self.assertEqual(place_of(clicked, second["index"]), "row")
            self.assertEqual(len(clicked["row"]), len(before["row"]) + 2)

    def test_a_two_finger_touch_taps_once(self):
        with Browser(size=VIEW) as b:
            page = b.page()
            pointer, before = self.level(page)
            free = free_tiles(before)
            kinds = {}
            for t in free:
                kinds.setdefault(t["type"], []).append(t)
            pair = [ts[0] for ts in kinds.values()][:2]
            self.assertEqual(len(pair), 2, before)
            a, b_ = pair
            after = self.tap_and_settle(
                page, lambda: pointer.touch(pointer.centre_of(tile_path(a)), pointer.centre_of(tile_path(b_))))
            self.assertEqual(place_of(after, a["index"]), "row")
            self.assertEqual(place_of(after, b_["index"]), "board")
            self.assertEqual(len(after["row"]), len(before["row"]) + 1)

    def test_sound_runs_after_the_first_touch(self):
        # Chromium's own rule for pages, which headless runs would otherwise relax.
        with Browser(size=VIEW, args=["--autoplay-policy=document-user-activation-required"]) as b:
            page = b.page()
            phone(page)
            page.open(self.url)
            page.wait_for("!!(Module.SDL2 && Module.SDL2.audioContext)", 30, "the game's sound")
            frames(page)
            self.assertEqual(page.eval("Module.SDL2.audioContext.state"), "suspended")
            pointer = Pointer(page)
            pointer.touch(pointer.at(540, 300))
            page.wait_for("Module.SDL2.audioContext.state === 'running'", 10, "the sound after a touch")


if __name__ == "__main__":
    if len(sys.argv) > 1 and pathlib.Path(sys.argv[1]).is_dir():
        test_saves.BUILD = pathlib.Path(sys.argv.pop(1)).resolve()
    if not (test_saves.BUILD / "index.html").exists():
        sys.exit(f"test_touch: no page in {test_saves.BUILD} (scripts/web-build.sh builds it)")
    unittest.main(verbosity=2)
