#!/usr/bin/python3
"""Makes the browser build installable and playable offline, after the link: the icons rendered from
the game's own SVG icon (by packaging/svg2png.cpp, built for this machine against its SDL2_image, as
the desktop's icons are), the web app manifest, the service worker's registration, and the service
worker (web/sw.js) with the build's file list and a name made of their content, so that a new build's
worker replaces the old cache and an unchanged build keeps it.

Usage: web-offline.py --source SOURCE-DIR --out BUILD-DIR"""
import argparse
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys

SIZES = (192, 512)
ICON = "packaging/icons/io.github.tilemerge.TileMerge.svg"


def svg2png(source, out):
    """The renderer, rebuilt when its source is newer; the system's pkg-config, not the wasm prefix's."""
    tool = out / "tmp" / "svg2png"
    src = source / "packaging" / "svg2png.cpp"
    if tool.exists() and tool.stat().st_mtime >= src.stat().st_mtime:
        return tool
    tool.parent.mkdir(parents=True, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("PKG_CONFIG") and k != "EM_PKG_CONFIG_PATH"}
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2", "SDL2_image"], env=env,
                           capture_output=True, text=True)
    if flags.returncode != 0:
        sys.exit("web-offline: the icons need SDL2_image's development files (scripts/deps.sh installs them): "
                 + flags.stderr.strip())
    compiler = shutil.which("c++") or shutil.which("g++")
    subprocess.run([compiler, "-O1", str(src), "-o", str(tool), *flags.stdout.split()], env=env, check=True)
    return tool


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", required=True, type=pathlib.Path)
    ap.add_argument("--out", required=True, type=pathlib.Path)
    a = ap.parse_args()
    tool = svg2png(a.source, a.out)
    icons = []
    for size in SIZES:
        png = a.out / f"icon-{size}.png"
        subprocess.run([str(tool), str(a.source / ICON), str(size), str(png)], check=True,
                       env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
        icons.append(png.name)
    shutil.copyfile(a.source / ICON, a.out / "icon.svg")
    for name in ("manifest.webmanifest", "offline.js"):
        shutil.copyfile(a.source / "web" / name, a.out / name)
    files = ["index.html", "tilemerge.js", "tilemerge.wasm", "tilemerge.data", "manifest.webmanifest",
             "offline.js", "icon.svg", *icons]
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0" + (a.out / name).read_bytes())
    build = digest.hexdigest()[:16]
    worker = (a.source / "web" / "sw.js").read_text()
    worker = worker.replace('"@BUILD@"', json.dumps(build)).replace("@FILES@", json.dumps(["./", *files]))
    (a.out / "sw.js").write_text(worker)
    print(f"web-offline: build {build}, {len(files)} files cached by sw.js")


if __name__ == "__main__":
    main()
