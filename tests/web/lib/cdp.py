"""Headless Chromium and the page's server for the browser tests, through the DevTools protocol.

    with Server(build_dir) as server, Browser() as browser:
        page = browser.page()
        page.open(server.url + "?drive")
        page.wait_for("typeof window.tilemergeDrive === 'function'", 30)
        print(page.drive({"cmd": "state", "of": "tiles"}))

Every wait has a deadline and raises Timeout saying what it waited for; nothing is tried twice. Both
processes run in sessions of their own and are killed with their children when the block ends, however
it ends (an exception, a failed check, SIGTERM from the runner's timeout: SIGTERM is turned into an
exception so the blocks unwind). Ports are chosen by the kernel (port 0), so runs never collide.
Needs Debian's chromium and python3-websocket, under /usr/bin/python3."""
import base64
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket

ROOT = pathlib.Path(__file__).resolve().parents[3]
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class Timeout(AssertionError):
    pass


class Failure(AssertionError):
    pass


def _terminated(signum, frame):
    raise SystemExit(f"stopped by signal {signum}")


signal.signal(signal.SIGTERM, _terminated)


def _own(proc):
    """Notes the process group where the runner (tests/web/run.sh) can end it if this test is killed
    before it could end the group itself."""
    folder = os.environ.get("TM_WEB_PIDS")
    if folder:
        pathlib.Path(folder, str(proc.pid)).write_text("")
    return proc


def _disown(proc):
    folder = os.environ.get("TM_WEB_PIDS")
    if folder:
        try:
            pathlib.Path(folder, str(proc.pid)).unlink()
        except OSError:
            pass


def _stop(proc, grace=5):
    """Ends a process started in its own session, with everything it started."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # children outliving their leader too
    except ProcessLookupError:
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    _disown(proc)


class Server:
    """scripts/web-serve.py on a free port of 127.0.0.1, serving DIR; url ends with '/'."""

    def __init__(self, directory, timeout=15):
        self.directory = pathlib.Path(directory)
        self.timeout = timeout
        self.proc = None
        self.url = None

    def __enter__(self):
        self.proc = subprocess.Popen(
            [sys.executable, str(ROOT / "scripts" / "web-serve.py"), "--port", "0", "--dir", str(self.directory)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        _own(self.proc)
        # The first line is the address; a server that says nothing in time has failed.
        first = []
        reader = threading.Thread(target=lambda: first.append(self.proc.stdout.readline()), daemon=True)
        reader.start()
        reader.join(self.timeout)
        line = first[0] if first else ""
        if not line.startswith("http://127.0.0.1:"):
            self.stop()
            raise Failure(f"the server did not start within {self.timeout} s: {line!r} {self.proc.stderr.read()}")
        self.url = line.strip()
        return self

    def stop(self):
        if self.proc:
            _stop(self.proc)

    def __exit__(self, *exc):
        self.stop()
        return False


class Browser:
    """Headless Chromium with a user-data folder (a temporary one unless given, which is then kept, so
    a second Browser on it is a restart)."""

    def __init__(self, size=(540, 960), profile=None, timeout=30):
        self.size = size
        self.own_profile = profile is None
        self.profile = pathlib.Path(profile or tempfile.mkdtemp(prefix="tm-chromium-"))
        self.timeout = timeout
        self.proc = None
        self.port = None

    def __enter__(self):
        port_file = self.profile / "DevToolsActivePort"
        if port_file.exists():
            port_file.unlink()
        # Audio keeps the browser's own rule (it starts after the first gesture), as a player's has.
        args = [CHROMIUM, "--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-extensions",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--mute-audio",
                # A container's /dev/shm is often too small for Chromium's shared memory.
                "--disable-dev-shm-usage", f"--user-data-dir={self.profile}",
                f"--window-size={self.size[0]},{self.size[1]}", "--remote-debugging-port=0",
                "--remote-allow-origins=*", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
        self.log = open(self.profile.parent / f"{self.profile.name}.chromium.log", "wb")
        self.proc = _own(subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True))
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.close()
                raise Failure(f"chromium exited with status {self.proc.returncode} at start")
            if port_file.exists() and port_file.read_text().count("\n") >= 1:
                self.port = int(port_file.read_text().split("\n")[0])
                return self
            time.sleep(0.05)
        self.close()
        raise Timeout(f"chromium gave no DevTools port within {self.timeout} s")

    def targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json", timeout=10) as r:
            return json.load(r)

    def page(self):
        """The first tab (the one opened on about:blank)."""
        t = next(t for t in self.targets() if t["type"] == "page")
        return Page(t["webSocketDebuggerUrl"], self.size)

    def new_page(self):
        """A second tab."""
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank", method="PUT")
        with urllib.request.urlopen(req, timeout=10) as r:
            return Page(json.load(r)["webSocketDebuggerUrl"], self.size)

    def close(self):
        if self.proc:
            _stop(self.proc)
            self.proc = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            try:
                (self.profile.parent / f"{self.profile.name}.chromium.log").unlink()
            except OSError:
                pass

    def __exit__(self, *exc):
        self.close()
        return False


class Page:
    """One tab: protocol calls with a deadline each, the page's console and exceptions kept in order."""

    def __init__(self, ws_url, size, timeout=30):
        self.ws = websocket.create_connection(ws_url, timeout=timeout, suppress_origin=True)
        self.timeout = timeout
        self.next_id = 0
        self.console = []
        self.exceptions = []
        self.events = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        # The window's size is not the page's in headless Chromium: the page gets exactly this one.
        self.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1], deviceScaleFactor=1,
                  mobile=False)

    def call(self, method, timeout=None, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout(f"{method}: no answer within {timeout or self.timeout} s")
            self.ws.settimeout(left)
            try:
                msg = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                raise Timeout(f"{method}: no answer within {timeout or self.timeout} s") from None
            if msg.get("id") == mine:
                if "error" in msg:
                    raise Failure(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._note(msg)

    def _note(self, msg):
        method = msg.get("method")
        if method == "Runtime.consoleAPICalled":
            args = msg["params"]["args"]
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif method == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            self.exceptions.append(d.get("exception", {}).get("description") or d.get("text", ""))
        elif method:
            self.events.append(msg)

    def eval(self, expression, timeout=None, await_promise=False):
        """The expression's value (JSON-able); a thrown exception is a Failure."""
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expression, returnByValue=True,
                      awaitPromise=await_promise)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise Failure(f"{expression[:80]}: {d.get('exception', {}).get('description') or d.get('text')}")
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout, what=None, step=0.05):
        """Waits until the expression is truthy and gives its value; Timeout names what it waited for."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise Timeout(f"{what or expression} did not happen within {timeout} s; page said: "
                              f"{self.tail()}")
            time.sleep(step)

    def open(self, url, timeout=30):
        """Navigates and waits for the page's load event."""
        self.events.clear()
        r = self.call("Page.navigate", url=url)
        if r.get("errorText"):
            raise Failure(f"navigating to {url}: {r['errorText']}")
        self.wait_event("Page.loadEventFired", timeout)

    def reload(self, timeout=30):
        self.events.clear()
        self.call("Page.reload", ignoreCache=False)
        self.wait_event("Page.loadEventFired", timeout)

    def wait_event(self, method, timeout):
        deadline = time.monotonic() + timeout
        while not any(e.get("method") == method for e in self.events):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Timeout(f"no {method} within {timeout} s")
            self.ws.settimeout(left)
            try:
                self._note(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                raise Timeout(f"no {method} within {timeout} s") from None

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def drive(self, command, timeout=60):
        """One driver command through the page's tilemergeDrive: the parsed answer. An answer that is
        not ok is a Failure unless the command is marked "may_fail"."""
        may_fail = command.pop("may_fail", False) if isinstance(command, dict) else False
        line = command if isinstance(command, str) else json.dumps(command)
        answer = self.eval(f"window.tilemergeDrive({json.dumps(line)})", timeout=timeout)
        if not isinstance(answer, str):
            raise Failure(f"tilemergeDrive({line}) gave {answer!r}, not a line")
        parsed = json.loads(answer)
        if not parsed.get("ok") and not may_fail:
            raise Failure(f"the driver refused {line}: {answer}")
        return parsed

    def tail(self, n=8):
        lines = self.console[-n:] + ["EXCEPTION " + e for e in self.exceptions[-n:]]
        return " | ".join(lines) or "(nothing)"

    def close(self):
        self.ws.close()
