#!/usr/bin/python3
"""Loads the browser build in headless Chromium on the real clock and takes a screenshot.

Usage: web-shot.py URL OUT.png [--wait S] [--size WxH] [--until JS]
Prints the page's console lines, how long the page took to start the game (the cover hidden), and
fails when the page did not start it. --until waits (up to --wait seconds) for a JavaScript
expression to be true, says when it was, and waits one more second; without it the whole --wait is
waited. The real clock, not Chromium's virtual time: headless Chromium runs no animation frames under
--virtual-time-budget, and the game's loop runs on them.
Needs Debian's chromium and python3-websocket."""
import argparse
import base64
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

import websocket


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.console = []

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self.note(msg)

    def note(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"]["args"]
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("EXCEPTION " + json.dumps(msg["params"]["exceptionDetails"].get("exception", {})
                                                          .get("description", msg["params"]["exceptionDetails"])))

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("url")
    ap.add_argument("out", type=pathlib.Path)
    ap.add_argument("--wait", type=float, default=10)
    ap.add_argument("--size", default="540x960")
    ap.add_argument("--until")
    a = ap.parse_args()
    w, h = a.size.split("x")
    profile = tempfile.mkdtemp(prefix="tilemerge-chromium-")
    args = [shutil.which("chromium") or "/usr/bin/chromium", "--headless=new", "--enable-unsafe-swiftshader",
            "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-quic", f"--user-data-dir={profile}", f"--window-size={w},{h}",
            "--remote-debugging-port=0", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
    browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        port_file = pathlib.Path(profile) / "DevToolsActivePort"
        for _ in range(100):
            if port_file.exists() and port_file.read_text().count("\n") >= 1:
                break
            time.sleep(0.1)
        port = port_file.read_text().split("\n")[0]
        import urllib.request
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json"))
        page = Page(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
        page.call("Runtime.enable")
        page.call("Page.enable")
        t0 = time.monotonic()
        page.call("Page.navigate", url=a.url)
        started = reached = None
        deadline = t0 + a.wait
        while time.monotonic() < deadline:
            if started is None and page.eval(
                    "document.getElementById('cover') && document.getElementById('cover').style.display === 'none'"):
                started = time.monotonic() - t0
            if a.until and page.eval(a.until):
                reached = time.monotonic() - t0
                time.sleep(1)
                break
            time.sleep(0.05)
        shot = page.call("Page.captureScreenshot", format="png")
        a.out.write_bytes(base64.b64decode(shot["data"]))
        page.eval("0")  # collect the console lines sent meanwhile
        for line in page.console:
            print("console:", line)
        message = page.eval("document.getElementById('message').textContent")
        if started is None:
            print(f"web-shot: the game did not start within {a.wait} s: {message}")
            return 1
        print(f"web-shot: the game started {started:.2f} s after navigation; screenshot {a.out}")
        if a.until:
            if reached is None:
                print(f"web-shot: {a.until} did not hold within {a.wait} s")
                return 1
            print(f"web-shot: {a.until} held {reached:.2f} s after navigation")
        return 0
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
