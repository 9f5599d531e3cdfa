#!/usr/bin/python3
"""After one load the page plays without its server: once the service worker has cached the build
(under the build's name, the only cache left) and controls the page, the server is stopped; a reload
starts the game from the cache on the real clock and a click on the home page's Classic button opens
the first level. Then the network is cut too (the DevTools protocol's offline emulation): a reload
starts the game again, which now knows it is offline, and the same click gets the game's own answer
to a missing network (its toast) instead of a level, as on the desktop."""
import json
import pathlib
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import cdp  # noqa: E402
import play  # noqa: E402
import webtest  # noqa: E402


def classic_button_centre():
    """Where the home page's Classic button is, in page pixels, asked of the desktop game's driver."""
    with tempfile.TemporaryDirectory(prefix="tm-web-desktop-") as profile:
        game = play.Desktop(webtest.DESKTOP, profile, ["--data", str(webtest.ROOT / "data"), *webtest.GAME_ARGS])
        try:
            play.to_home(game.ask)
            x, y, w, h = game.ask({"cmd": "node", "path": play.HOME + "/btn_Classic"})["rect"]
        finally:
            game.close()
    scale = webtest.SIZE[0] / 1080
    return (x + w / 2) * scale, (y + h / 2) * scale


def click(page, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def start(page, how):
    page.wait_for("document.getElementById('cover').style.display === 'none'", 60, f"the game starting {how}")
    page.wait_for("(window.tilemergeLog || []).some(l => l.text.indexOf('InGame: scene started') >= 0)", 60,
                  f"the game's scene starting {how}")


def click_until(page, x, y, line):
    """Clicks until the game logs the line: the home page takes taps a moment after its scene starts,
    so each click is said, one a second, at most five."""
    seen = f"(window.tilemergeLog || []).some(l => l.text.indexOf({json.dumps(line)}) >= 0)"
    for n in range(1, 6):
        time.sleep(1)
        print(f"click {n} on the Classic button at {x:.0f},{y:.0f}, waiting for '{line}'")
        click(page, x, y)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if page.eval(seen):
                return True
            time.sleep(0.1)
    return False


@webtest.main
def test():
    x, y = classic_button_centre()
    with cdp.Server(webtest.BUILD) as server, cdp.Browser(webtest.SIZE) as browser:
        page = browser.page()
        url = webtest.page_url(server, extra=["--verbose"])
        page.open(url)
        page.wait_for("window.tilemergeOffline === 'ready'", 60,
                      "the service worker caching the build and controlling the page")
        build = json.loads((webtest.BUILD / "sw.js").read_text().split("const BUILD = ", 1)[1].split(";", 1)[0])
        caches = page.eval("caches.keys()", await_promise=True)
        assert caches == ["tilemerge-" + build], f"the caches are {caches}, not this build's alone ({build})"
        server.stop()
        page.reload()
        start(page, "without its server")
        assert click_until(page, x, y, "UITripleTileWindow: level 0"), (
            f"the first level did not open from the cache; page said: {page.tail()}")
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)
        page.reload()
        start(page, "offline")
        assert page.eval("navigator.onLine") is False, "the page does not see itself offline"
        assert click_until(page, x, y, "toast: Request failed check the network"), (
            f"the home page did not answer offline; page said: {page.tail()}")
        assert not page.exceptions, f"the page threw: {page.exceptions}"
        print("the cached build started without its server and opened a level, and started offline")
