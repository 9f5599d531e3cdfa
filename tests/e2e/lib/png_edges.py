#!/usr/bin/env python3
"""Checks a screenshot's edges for bars of the clear colour (opaque black, what the painter clears to).

Usage: png_edges.py FILE W H
Exits 0 when FILE is a W x H PNG whose two outermost rows and columns on every side are drawn (under
5 % of their pixels exactly the clear colour); otherwise prints what is wrong and exits 1. Reads the
8-bit RGB and RGBA PNGs SDL_image writes, with the standard library alone (tests/web/lib/image.py).
"""
import os
import sys

# The one PNG reader of the tests, beside the browser tests' screenshot comparison.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "lib"))
import image as png  # noqa: E402

CLEAR = (0, 0, 0)
DEPTH = 2  # rows and columns looked at on each side
MOST = 0.05  # share of clear pixels an edge line may have


def read_png(path):
    image = png.read_png(path)
    if image["channels"] < 3:
        raise ValueError("unread PNG kind: grey")
    return image["width"], image["height"], image["channels"], image["rows"]


def main():
    path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    w, h, bpp, rows = read_png(path)
    if (w, h) != (want_w, want_h):
        print(f"{path}: {w} x {h}, not {want_w} x {want_h}")
        return 1

    def pixel(x, y):
        return tuple(rows[y][x * bpp:x * bpp + 3])

    lines = []
    for d in range(DEPTH):
        lines.append((f"row {d} from the top", [pixel(x, d) for x in range(w)]))
        lines.append((f"row {d} from the bottom", [pixel(x, h - 1 - d) for x in range(w)]))
        lines.append((f"column {d} from the left", [pixel(d, y) for y in range(h)]))
        lines.append((f"column {d} from the right", [pixel(w - 1 - d, y) for y in range(h)]))
    bad = 0
    for name, line in lines:
        share = sum(p == CLEAR for p in line) / len(line)
        if share >= MOST:
            print(f"{path}: {name} is {share:.0%} the clear colour")
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main())
