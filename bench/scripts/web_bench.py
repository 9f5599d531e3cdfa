#!/usr/bin/python3
"""The browser build's size and speed, measured (nothing asserted): three figures.

1. Transferred size: every file the page's service worker caches (the whole game), raw, gzip -9 and
   brotli -q 11 (when the brotli tool is installed), as a static host compressing them would send them.
2. Page load to the first frame, headless Chromium on 127.0.0.1, from a fresh profile each time: the
   game's first frame (its launch screen) against a bare SDL2 page built here with the same libraries
   (BARE_C below: clear and present once), the two loaded in turns in one run. The first
   frame is the page's first draw call (WebGL clear or draw, or a 2D canvas put or draw), timed from
   the navigation's start.
3. CPU per frame of level 4 mid-animation: the same driven state (level 4, a tile tapped every 0.5 s,
   the frames of each flight drawn) through the driver's `draw` in the page (tilemergeDrive, the
   page's one thread) and in the desktop game (`tilemerge --drive --headless`), as a ratio. Needs the
   page's driver; said and skipped without it.

Usage: bench/scripts/web_bench.py [--build build/web] [--desktop build/release/tilemerge] [--loads 5]
Builds the bare page into BUILD/../web-bench with the libraries scripts/web-deps.sh prints."""
import argparse
import gzip
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "web" / "lib"))
import cdp  # noqa: E402
import play  # noqa: E402

FIRST_DRAW = """
(function () {
  window.tmFirstDraw = null;
  function mark() { if (window.tmFirstDraw === null) window.tmFirstDraw = performance.now(); }
  var names = { WebGLRenderingContext: ['clear', 'drawArrays', 'drawElements'],
                WebGL2RenderingContext: ['clear', 'drawArrays', 'drawElements'],
                CanvasRenderingContext2D: ['putImageData', 'drawImage', 'fillRect'] };
  Object.keys(names).forEach(function (k) {
    var proto = window[k] && window[k].prototype;
    if (!proto) return;
    names[k].forEach(function (m) {
      var f = proto[m];
      proto[m] = function () { if (this.canvas && this.canvas.id === 'canvas') mark(); return f.apply(this, arguments); };
    });
  });
})();
"""

# The least page SDL2 can make: a window the page's size, cleared and presented once.
BARE_C = r"""#include <SDL.h>
#include <emscripten.h>

static void idle(void) {}

int main(void) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 540, 960, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 27, 42, 58, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  emscripten_set_main_loop(idle, 0, 0);
  return 0;
}
"""

BARE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bare</title>
<style>html,body{margin:0;background:#000}</style></head><body>
<canvas id="canvas" width="540" height="960"></canvas>
<script>window.Module = { canvas: document.getElementById('canvas') };</script>
<script src="bare.js"></script></body></html>
"""


def sizes(build):
    worker = (build / "sw.js").read_text()
    files = json.loads(worker.split("const FILES = ", 1)[1].split(";", 1)[0])
    files = [f for f in files if f != "./"] + ["sw.js"]
    brotli = shutil.which("brotli")
    rows, total = [], {"raw": 0, "gzip": 0, "brotli": 0}
    for name in files:
        data = (build / name).read_bytes()
        row = {"file": name, "raw": len(data), "gzip": len(gzip.compress(data, 9, mtime=0))}
        if brotli:
            row["brotli"] = len(subprocess.run([brotli, "-q", "11", "-c"], input=data, capture_output=True,
                                               check=True).stdout)
        rows.append(row)
        for k in total:
            total[k] += row.get(k, 0)
    print("1. transferred size (bytes): file, raw, gzip -9" + (", brotli -q 11" if brotli else
                                                               " (brotli not installed)"))
    for r in rows:
        print(f"   {r['file']:22} {r['raw']:>10} {r['gzip']:>10}" + (f" {r['brotli']:>10}" if brotli else ""))
    print(f"   {'total':22} {total['raw']:>10} {total['gzip']:>10}" + (f" {total['brotli']:>10}" if brotli else ""))
    print(f"   = {total['gzip'] / 1e6:.2f} MB with gzip" + (f", {total['brotli'] / 1e6:.2f} MB with brotli" if brotli
                                                           else "") + " (goal: 8 MB)")


def build_bare(out):
    prefix = subprocess.run([str(ROOT / "scripts" / "web-deps.sh")], capture_output=True, text=True,
                            check=True).stdout.strip()
    out.mkdir(parents=True, exist_ok=True)
    (out / "tmp").mkdir(exist_ok=True)
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs", EMCC_TEMP_DIR=str(out / "tmp"), TMPDIR=str(out / "tmp"),
               BINARYEN_CORES="2")
    (out / "bare.c").write_text(BARE_C)
    subprocess.run(["emcc", "-O2", str(out / "bare.c"), f"-I{prefix}/include/SDL2",
                    f"{prefix}/lib/libSDL2.a", "-sENVIRONMENT=web", "-sALLOW_MEMORY_GROWTH=1", "-o",
                    str(out / "bare.js")], env=env, check=True)
    (out / "index.html").write_text(BARE_PAGE)
    shutil.rmtree(out / "tmp", ignore_errors=True)
    return out


def first_frame(directory, query, timeout=60):
    with cdp.Server(directory) as server, cdp.Browser() as browser:
        page = browser.page()
        page.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_DRAW)
        page.open(server.url + query)
        return page.wait_for("window.tmFirstDraw", timeout, "the first frame") / 1000


def load_times(build, bare, loads):
    game, plain = [], []
    for _ in range(loads):
        game.append(first_frame(build, ""))
        plain.append(first_frame(bare, ""))
    g, b = statistics.median(game), statistics.median(plain)
    print(f"2. page load to the first frame, median of {loads} (fresh profile each): the game {g:.3f} s "
          f"(loading screen), the bare SDL2 page {b:.3f} s: {g / b:.2f}x (goal: 1.5x)")
    print("   game: " + " ".join(f"{t:.3f}" for t in game) + "; bare: " + " ".join(f"{t:.3f}" for t in plain))


def level4(ask, taps, frames, draw):
    """Level 4 open, then per tap: a free tile tapped, then draw({"cmd": "draw", ...}) for the frames of
    its flight, which the caller times. Gives the number of frames drawn."""
    ask({"cmd": "set_pref", "key": play.LEVEL_KEY, "value": json.dumps({"classicLevel": 3, "needTutorial": False})})
    ask({"cmd": "set_pref", "key": play.SETTING_KEY, "value": json.dumps(
        {"privacyAccepted": True, "soundEffectsOn": True, "musicOn": True, "hasRated": True})})
    play.to_home(ask)
    ask({"cmd": "tap", "path": play.HOME + "/btn_Classic"})
    ask({"cmd": "advance", "seconds": 3})
    drawn = 0
    for _ in range(taps):
        s = ask({"cmd": "state", "of": "tiles"})
        free = [t for t in s["tiles"] if t["place"] == "board" and not t["covered"]]
        if not free:
            break
        t = play.choose(s["tiles"], free)
        ask({"cmd": "tap", "path": f"{play.BOARD}/Layer_{t['layer']}/Tile_{t['index']}"})
        draw({"cmd": "draw", "frames": frames})
        drawn += frames
    return drawn


def cpu_ratio(build, desktop, taps=8, frames=30):
    game_args = ["--seed", "5", "--lang", "en"]
    with tempfile.TemporaryDirectory(prefix="tm-bench-") as profile:
        d = play.Desktop(desktop, profile, ["--data", str(ROOT / "data"), *game_args])
        try:
            desk = timed(d, taps, frames)
        finally:
            d.close()
    if not any("tilemergeDrive" in (build / f).read_text(errors="replace") for f in ("index.html", "tilemerge.js")):
        print(f"3. CPU per frame of level 4 mid-animation: desktop {desk * 1e3:.2f} ms; the page has no "
              "tilemergeDrive, so its side was not measured")
        return
    with cdp.Server(build) as server, cdp.Browser() as browser:
        page = browser.page()
        page.open(server.url + "?drive&" + "&".join("arg=" + a for a in game_args))
        page.wait_for("typeof window.tilemergeDrive === 'function'", 60, "the page's driver")
        ask = lambda c: page.drive(dict(c))  # noqa: E731
        spent = [0.0]

        def draw(c):
            # The page's one thread runs the command synchronously: its wall time is its CPU time.
            spent[0] += page.eval(f"(function () {{ var t = performance.now(); "
                                  f"window.tilemergeDrive({json.dumps(json.dumps(c))}); "
                                  f"return performance.now() - t; }})()") / 1000

        drawn = level4(ask, taps, frames, draw)
        web = spent[0] / drawn
    print(f"3. CPU per frame of level 4 mid-animation (up to {taps} flights, {frames} frames each): page {web * 1e3:.2f} ms, "
          f"desktop {desk * 1e3:.2f} ms: {web / desk:.2f}x")


def timed(desktop, taps, frames):
    """The desktop's CPU per drawn frame: its main thread's CPU time across the draw commands alone."""
    spent = [0]

    def draw(c):
        before = cpu_of(desktop.proc.pid)
        desktop.ask(c)
        spent[0] += cpu_of(desktop.proc.pid) - before

    drawn = level4(desktop.ask, taps, frames, draw)
    return spent[0] / os.sysconf("SC_CLK_TCK") / drawn


def cpu_of(pid):
    """The CPU ticks of the game's main thread (the one that draws), as the page has only that one."""
    with open(f"/proc/{pid}/task/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", type=pathlib.Path, default=ROOT / "build" / "web")
    ap.add_argument("--desktop", type=pathlib.Path, default=ROOT / "build" / "release" / "tilemerge")
    ap.add_argument("--loads", type=int, default=5)
    a = ap.parse_args()
    sizes(a.build)
    bare = build_bare(a.build.parent / "web-bench")
    load_times(a.build, bare, a.loads)
    cpu_ratio(a.build, a.desktop)


if __name__ == "__main__":
    main()
