"""What the browser tests share: where the builds are, the desktop game's screenshot of a driven state,
the page opened on its driver, and the way a test ends.

    @webtest.main
    def test():
        ...                 # raise AssertionError (or Failure, Timeout) to fail; webtest.skip(why) to skip

TM_WEB_BUILD names the browser build (default build/web), TM_DESKTOP the desktop game (default
build/dev/tilemerge). Exit codes: 0 passed, 1 failed, 77 skipped (the runner says which)."""
import json
import os
import pathlib
import shutil
import sys
import tempfile
import traceback

import cdp
import image
import play

ROOT = cdp.ROOT
BUILD = pathlib.Path(os.environ.get("TM_WEB_BUILD", ROOT / "build" / "web"))
DESKTOP = pathlib.Path(os.environ.get("TM_DESKTOP", ROOT / "build" / "dev" / "tilemerge"))
# The same seed, language and size on both sides, so both draw the same state.
SEED = 5
SIZE = (540, 960)
GAME_ARGS = ["--seed", str(SEED), "--lang", "en"]
DRIVER_TIMEOUT = 60


class Skip(Exception):
    pass


def skip(why):
    raise Skip(why)


def main(test):
    name = pathlib.Path(sys.argv[0]).stem
    try:
        test()
    except Skip as e:
        print(f"SKIP {name}: {e}")
        sys.exit(77)
    except (AssertionError, OSError, ValueError, KeyError, SystemExit) as e:
        traceback.print_exc()
        print(f"FAIL {name}: {e}")
        sys.exit(1)
    print(f"PASS {name}")
    sys.exit(0)


def page_url(server, drive=False, extra=()):
    """The page's address with the game's options (?arg=...), on the driver's virtual clock if asked."""
    args = [*GAME_ARGS, *extra]
    query = ("drive&" if drive else "") + "&".join("arg=" + a for a in args)
    return server.url + "?" + query


def page_has_driver():
    """Whether this build's page offers tilemergeDrive (a build without it cannot run driven tests)."""
    return any("tilemergeDrive" in (BUILD / f).read_text(errors="replace")
               for f in ("index.html", "tilemerge.js") if (BUILD / f).exists())


def need_driver():
    if not page_has_driver():
        skip("this build's page has no tilemergeDrive (?drive); the driven checks need it")


def open_driven(page, server, extra=()):
    """Opens the page on its driver and gives `ask` for play.py's sequences."""
    page.open(page_url(server, drive=True, extra=extra))
    page.wait_for("typeof window.tilemergeDrive === 'function'", 60, "the page's driver")
    return lambda cmd: page.drive(dict(cmd), timeout=DRIVER_TIMEOUT)


def desktop_shot(drive, out):
    """The desktop game's headless screenshot after drive(ask) has played its commands, from a fresh
    profile with the page's options."""
    if not DESKTOP.exists():
        raise AssertionError(f"no desktop game at {DESKTOP} (TM_DESKTOP names another)")
    with tempfile.TemporaryDirectory(prefix="tm-web-desktop-") as profile:
        game = play.Desktop(DESKTOP, profile, ["--data", str(ROOT / "data"), *GAME_ARGS])
        try:
            drive(game.ask)
            game.ask({"cmd": "screenshot", "file": str(out)})
        finally:
            game.close()
    return out


def same_layout(desktop_png, page_png, what, mean=6.0, bad=0.02):
    """Both pictures shrunk to the same grid: the average difference and the share of cells far off
    stay small (antialiasing and the browser's scaling move a little; a moved panel moves a lot)."""
    d = image.compare(image.read_png(desktop_png), image.read_png(page_png))
    print(f"{what}: mean difference {d['mean']:.2f}/255, {100 * d['bad']:.1f} % of cells far off")
    if d["mean"] > mean or d["bad"] > bad:
        keep = pathlib.Path(tempfile.mkdtemp(prefix="tm-web-pictures-"))
        for f in (desktop_png, page_png):
            shutil.copyfile(f, keep / pathlib.Path(f).name)
        raise AssertionError(f"{what} differs from the desktop's: {d} (limits: mean {mean}, far-off share "
                             f"{bad}); both pictures are kept in {keep}")


def shot(page, path):
    """The page as the player sees it, once the next frame has been drawn."""
    page.eval("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))", await_promise=True)
    pathlib.Path(path).write_bytes(page.screenshot())
    return path


def log_has(page, text):
    return page.eval(f"(window.tilemergeLog || []).some(l => l.text.indexOf({json.dumps(text)}) >= 0)")

