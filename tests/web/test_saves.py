#!/usr/bin/python3
"""The browser build's saves and its page driver, in headless Chromium over the DevTools protocol.

Usage: test_saves.py [BUILD_DIR] [unittest arguments]   (default $TM_WEB_BUILD, else build/web, which
scripts/web-build.sh builds)

- ?drive offers tilemergeDrive(line), which answers every line at once, and tilemergeFile(path);
- a setting stored through the driver is written back to IndexedDB on its own, within a second, and
  is there after a reload, a closed tab (even one closed right after the change) and a browser
  restart on the same user-data folder;
- hiding the page gives the game its pause notice there and then, and the write-back follows at once;
- a second tab on the same profile is refused with a message, and plays once the first has closed,
  with the browser's locks and without them;
- a settings store damaged in IndexedDB is salvaged as on the desktop: kept aside as .corrupt, the
  game plays on a fresh store that keeps what is stored next.
Exit status 0 when every check passed. Needs Debian's chromium and python3-websocket.

The small DevTools client here (Server, Browser, Page) also serves test_touch.py."""
import base64
import importlib.util
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

import websocket

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The DevTools client of scripts/web-shot.py (a script's name, so loaded by its path).
_spec = importlib.util.spec_from_file_location("web_shot", ROOT / "scripts" / "web-shot.py")
web_shot = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(web_shot)
BUILD = pathlib.Path(os.environ.get("TM_WEB_BUILD", ROOT / "build" / "web"))
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER_READY = "typeof window.tilemergeDrive === 'function'"


def spawn(args, **kw):
    """A process in a session of its own, noted where the test runner ends what a stopped test leaves
    (TM_WEB_PIDS, one file per process group)."""
    proc = subprocess.Popen(args, start_new_session=True, **kw)
    if os.environ.get("TM_WEB_PIDS"):
        pathlib.Path(os.environ["TM_WEB_PIDS"], str(proc.pid)).write_text("")
    return proc


def end(proc):
    """Ends a spawned process with everything it started, and forgets its note."""
    for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(grace)
            break
        except subprocess.TimeoutExpired:
            pass
    if os.environ.get("TM_WEB_PIDS"):
        pathlib.Path(os.environ["TM_WEB_PIDS"], str(proc.pid)).unlink(missing_ok=True)


class Server:
    """scripts/web-serve.py on a free port of 127.0.0.1; url ends with '/'."""

    def __init__(self, directory):
        self.directory = directory

    def __enter__(self):
        self.proc = spawn(["/usr/bin/python3", str(ROOT / "scripts" / "web-serve.py"), "--port", "0", "--dir",
                           str(self.directory)], stdout=subprocess.PIPE, text=True)
        self.url = self.proc.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            end(self.proc)
            raise RuntimeError(f"web-serve.py said {self.url!r}")
        return self

    def __exit__(self, *exc):
        end(self.proc)


class Page(web_shot.Page):
    """web-shot.py's page, with waits, navigation that waits for the new document, and the driver."""

    def __init__(self, ws_url):
        super().__init__(ws_url)
        self.ws_url = ws_url
        self.call("Runtime.enable")
        self.call("Page.enable")

    def eval(self, expression, await_promise=False):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression[:80]}: {r['exceptionDetails'].get('exception', r['exceptionDetails'])}")
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout=30, what=None):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.eval(expression)
            except RuntimeError as e:
                if "navigated" not in str(e) and "context" not in str(e):
                    raise
                value = None  # asked while the page was being replaced
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"{what or expression} did not hold within {timeout} s; the page said: "
                                     + " | ".join(self.console[-6:]))
            time.sleep(0.05)

    # Both return once the new document is there: the old one's mark is gone.
    def open(self, url):
        self.eval("window.tilemergeTestOld = true")
        self.call("Page.navigate", url=url)
        self.wait_for("!window.tilemergeTestOld", 30, "the page at " + url)

    def reload(self):
        self.eval("window.tilemergeTestOld = true")
        self.call("Page.reload", ignoreCache=True)
        self.wait_for("!window.tilemergeTestOld", 30, "the reloaded page")

    def drive(self, command):
        line = command if isinstance(command, str) else json.dumps(command)
        return json.loads(self.eval(f"tilemergeDrive({json.dumps(line)})"))

    def close(self):
        self.ws.close()


class Browser:
    """Headless Chromium on a user-data folder of its own (or the one given, to restart on it)."""

    def __init__(self, profile=None, size=(540, 960), args=()):
        self.own = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="tilemerge-chromium-")
        self.size = size
        self.args = list(args)

    def __enter__(self):
        port_file = pathlib.Path(self.profile) / "DevToolsActivePort"
        port_file.unlink(missing_ok=True)
        args = [CHROMIUM, "--headless=new", "--enable-unsafe-swiftshader", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={self.profile}", f"--window-size={self.size[0]},{self.size[1]}",
                "--remote-debugging-port=0", *self.args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
        self.proc = spawn(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not (port_file.exists() and port_file.read_text().count("\n") >= 1):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.05)
        self.http = f"http://127.0.0.1:{port_file.read_text().split()[0]}"
        return self

    def ask(self, path, method="GET", answer=True):
        """The browser's HTTP endpoint of the DevTools protocol."""
        with urllib.request.urlopen(urllib.request.Request(self.http + path, method=method)) as r:
            return json.load(r) if answer else None

    def targets(self):
        return [t for t in self.ask("/json") if t["type"] == "page"]

    def page(self):
        return Page(self.targets()[0]["webSocketDebuggerUrl"])

    def new_page(self, url="about:blank"):
        return Page(self.ask("/json/new?" + url, method="PUT")["webSocketDebuggerUrl"])

    def close_tab(self, page):
        target = next(t for t in self.targets() if t["webSocketDebuggerUrl"] == page.ws_url)
        page.close()
        self.ask("/json/close/" + target["id"], answer=False)

    def close(self):
        """Closes the browser as a player would: its pages are left, then it ends."""
        version = self.ask("/json/version")
        ws = websocket.create_connection(version["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
        ws.send(json.dumps({"id": 1, "method": "Browser.close"}))
        try:
            self.proc.wait(30)
        finally:
            ws.close()

    def __exit__(self, *exc):
        end(self.proc)
        if self.own:
            shutil.rmtree(self.profile, ignore_errors=True)


def open_driven(page, url, timeout=30):
    page.open(url + "?drive")
    page.wait_for(DRIVER_READY, timeout, "the page driver")


def stored(page):
    answer = page.drive({"cmd": "prefs"})
    assert answer["ok"], answer
    return {k: v["value"] for k, v in answer["prefs"].items()}


def written_back(page, timeout=5):
    """Waits for the page to have written its saves to IndexedDB by itself; the seconds it took."""
    t0 = time.monotonic()
    page.wait_for("tilemergeSaves.state().syncs > 0 && !tilemergeSaves.state().pending", timeout,
                  "the write-back to IndexedDB")
    return time.monotonic() - t0


def store(page, **values):
    """Stores the values through the driver; the seconds until the page had them in IndexedDB."""
    for key, value in values.items():
        answer = page.drive({"cmd": "set_pref", "key": key, "value": value})
        assert answer["ok"], answer
    return written_back(page)


def reload_driven(page):
    page.reload()
    page.wait_for(DRIVER_READY, 30, "the page driver after the reload")


class Saves(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(BUILD).__enter__()
        cls.url = cls.server.url

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def test_the_page_driver_answers_every_line_at_once(self):
        with Browser() as b:
            page = b.page()
            open_driven(page, self.url)
            cases = [
                ('{"cmd":"state","of":"replay"}', True),
                ('{"cmd":"advance","seconds":0.5}', True),
                ('{"cmd":"no_such_command"}', False),
                ('not json', False),
                ('', False),
            ]
            for line, ok in cases:
                with self.subTest(line=line):
                    self.assertIs(page.drive(line)["ok"], ok)
            self.assertAlmostEqual(page.drive({"cmd": "advance", "seconds": 1})["time"], 1.5, places=3)
            shot = page.drive({"cmd": "screenshot", "file": "/tmp/home.png"})
            self.assertTrue(shot["ok"], shot)
            png = base64.b64decode(page.eval("tilemergeFile('/tmp/home.png')"))
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            self.assertIsNone(page.eval("tilemergeFile('/tmp/none.png')"))

    def test_a_stored_setting_survives_reload_closed_tab_and_restart(self):
        with tempfile.TemporaryDirectory(prefix="tilemerge-chromium-") as profile:
            with Browser(profile) as b:
                page = b.page()
                open_driven(page, self.url)
                self.assertLess(store(page, webCheckInt=41, webCheckText="ünï"), 2.0)
                reload_driven(page)
                self.assertEqual(stored(page).get("webCheckInt"), 41)
                store(page, webCheckInt=42)
                b.close_tab(page)
                page = b.new_page()
                open_driven(page, self.url)
                self.assertEqual(stored(page).get("webCheckInt"), 42)
                # Closed at once: the write-back at the pause notice is all there is.
                page.drive({"cmd": "set_pref", "key": "webCheckClosedAtOnce", "value": 1})
                b.close_tab(page)
                page = b.new_page()
                open_driven(page, self.url)
                self.assertEqual(stored(page).get("webCheckClosedAtOnce"), 1)
                store(page, webCheckInt=43)
                b.close()
            with Browser(profile) as b:
                page = b.page()
                open_driven(page, self.url)
                prefs = stored(page)
                self.assertEqual(prefs.get("webCheckInt"), 43)
                self.assertEqual(prefs.get("webCheckText"), "ünï")

    def test_hiding_the_page_gives_the_pause_notice_and_writes_back_at_once(self):
        with Browser() as b:
            page = b.page()
            open_driven(page, self.url)
            written_back(page)

            def notices():
                return page.drive({"cmd": "state", "of": "replay"})["events"]

            before, syncs = notices(), page.eval("tilemergeSaves.state().syncs")
            other = b.new_page(self.url + "web-saves-test-no-page")  # the first tab goes to the background
            page.wait_for("document.visibilityState === 'hidden'", 10, "the first tab hidden")
            page.wait_for(f"tilemergeSaves.state().syncs > {syncs}", 5, "the write-back at the pause notice")
            self.assertEqual(page.eval("tilemergeSaves.state().cause"), "the pause notice")
            self.assertEqual(notices(), before + 1)
            b.close_tab(other)
            page.wait_for("document.visibilityState === 'visible'", 10, "the first tab shown again")
            self.assertEqual(notices(), before + 2)

    def test_a_second_tab_is_refused_until_the_first_closes(self):
        # With the browser's locks, and without them (a page served over plain http has none).
        no_locks = "Object.defineProperty(Navigator.prototype, 'locks', { get: function () { return undefined; } })"
        for case, before_load in (("navigator.locks", None), ("the tabs asking each other", no_locks)):
            with self.subTest(case), Browser() as b:
                first, second = b.page(), b.new_page()
                for page in (first, second):
                    if before_load:
                        page.call("Page.addScriptToEvaluateOnNewDocument", source=before_load)
                open_driven(first, self.url)
                self.assertEqual(first.eval("typeof navigator.locks"), "undefined" if before_load else "object")
                second.open(self.url + "?drive")
                second.wait_for("document.getElementById('message').textContent.includes('already open')", 15,
                                "the second tab's message")
                self.assertTrue(second.eval("getComputedStyle(document.getElementById('cover')).display !== 'none'"))
                self.assertFalse(second.eval(DRIVER_READY))
                self.assertFalse(second.eval("!!Module.calledRun"))
                # The first still plays.
                self.assertTrue(first.drive({"cmd": "advance", "seconds": 0.1})["ok"])
                b.close_tab(first)
                second.wait_for(DRIVER_READY, 30, "the second tab's game once the first closed")

    def test_a_damaged_store_in_indexeddb_is_salvaged(self):
        garbage = "this is no database " * 300
        with tempfile.TemporaryDirectory(prefix="tilemerge-chromium-") as profile:
            with Browser(profile) as b:
                page = b.page()
                open_driven(page, self.url)
                store(page, webCheckInt=7)
                b.close()
            with Browser(profile) as b:
                page = b.page()
                # A page of the same origin that runs no game: the store is damaged while no one has it open.
                page.open(self.url + "web-saves-test-no-page")
                self.assertEqual(page.eval(DAMAGE_STORE % json.dumps(garbage), await_promise=True), "damaged")
                open_driven(page, self.url)
                lines = page.drive({"cmd": "log"})["lines"]
                self.assertTrue(any("settings:" in line and "corrupt" in line for line in lines), lines[-10:])
                kept = page.eval("new TextDecoder().decode(FS.readFile('/profile/data/settings.sqlite.corrupt'))")
                self.assertEqual(kept, garbage)
                self.assertNotIn("webCheckInt", stored(page))
                store(page, webCheckInt=8)
                reload_driven(page)
                self.assertEqual(stored(page).get("webCheckInt"), 8)


# Overwrites the store's files in the page's IndexedDB with the text given, as a browser's damaged
# storage would leave them.
DAMAGE_STORE = """new Promise(function (resolve, reject) {
  var open = indexedDB.open('/profile/data');
  open.onerror = function () { reject(String(open.error)); };
  open.onsuccess = function () {
    var db = open.result;
    var tx = db.transaction(['FILE_DATA'], 'readwrite');
    var files = tx.objectStore('FILE_DATA');
    // The log beside it too: while it holds the newest pages, the file's own would not be read.
    ['/profile/data/settings.sqlite', '/profile/data/settings.sqlite-wal'].forEach(function (key) {
      var get = files.get(key);
      get.onsuccess = function () {
        if (!get.result) return reject('no ' + key + ' in IndexedDB');
        var entry = get.result;
        entry.contents = new TextEncoder().encode(%s);
        entry.timestamp = new Date();
        files.put(entry, key);
      };
    });
    tx.oncomplete = function () { db.close(); resolve('damaged'); };
    tx.onerror = function () { reject(String(tx.error)); };
  };
})"""


if __name__ == "__main__":
    if len(sys.argv) > 1 and pathlib.Path(sys.argv[1]).is_dir():
        BUILD = pathlib.Path(sys.argv.pop(1)).resolve()
    if not (BUILD / "index.html").exists():
        sys.exit(f"test_saves: no page in {BUILD} (scripts/web-build.sh builds it)")
    unittest.main(verbosity=2)
