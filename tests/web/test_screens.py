#!/usr/bin/python3
"""The page on its driver draws the states the desktop game draws: the home page and the first
Classic level (its privacy notice accepted, the tutorial's finger on the board), each compared with
the desktop's headless screenshot of the same state after the same commands (the same layout; small
raster differences allowed)."""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import cdp  # noqa: E402
import play  # noqa: E402
import webtest  # noqa: E402


def classic_level(ask):
    play.to_home(ask)
    ask({"cmd": "tap", "path": play.HOME + "/btn_Classic"})
    ask({"cmd": "advance", "seconds": 2})
    play.accept_privacy(ask, play.TILES)
    ask({"cmd": "advance", "seconds": 2})


@webtest.main
def test():
    webtest.need_driver()
    # The level's tiles are drawn by type from the seed, and libc++'s distributions (the page's) draw
    # other types than libstdc++'s from the same seed: the level's limits allow other tile faces on the
    # same places, not a board or a bar in another place.
    states = {"the home page": (play.to_home, {}),
              "the first Classic level": (classic_level, {"mean": 8.0, "bad": 0.04})}
    with tempfile.TemporaryDirectory(prefix="tm-web-screens-") as work:
        work = pathlib.Path(work)
        for n, (what, (drive, limits)) in enumerate(states.items()):
            desktop = webtest.desktop_shot(drive, work / f"desktop-{n}.png")
            with cdp.Server(webtest.BUILD) as server, cdp.Browser(webtest.SIZE) as browser:
                page = browser.page()
                drive(webtest.open_driven(page, server))
                webtest.shot(page, work / f"page-{n}.png")
                assert not page.exceptions, f"the page threw: {page.exceptions}"
            webtest.same_layout(desktop, work / f"page-{n}.png", what, **limits)
