#!/usr/bin/env python3
"""Checks a screenshot's edges for bars of the clear colour (opaque black, what the painter clears to).

Usage: png_edges.py FILE W H
Exits 0 when FILE is a W x H PNG whose two outermost rows and columns on every side are drawn (under
5 % of their pixels exactly the clear colour); otherwise prints what is wrong and exits 1. Reads the
8-bit RGB and RGBA PNGs SDL_image writes, with the standard library alone.
"""
import struct
import sys
import zlib

CLEAR = (0, 0, 0)
DEPTH = 2  # rows and columns looked at on each side
MOST = 0.05  # share of clear pixels an edge line may have


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unread PNG kind: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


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
