#!/usr/bin/env python3
"""The merge board's artwork: the 15 palette pieces, their target badges, the face-down piece, the
group cover, the container frame, its covers, locks, badges and outline, and the sprite catalogue.

    python3 merge/board/art/make_merge_art.py            # writes data/Textures/merge/ and the catalogue
    python3 merge/board/art/make_merge_art.py --check    # only the colour check
    python3 merge/board/art/make_merge_art.py --search 22 20000   # looks for a new palette

The colour check simulates the three common colour deficiencies (protanopia, deuteranopia,
tritanopia: Machado, Oliveira and Fernandes 2009, severity 1, applied in linear sRGB) and measures
every pair of palette colours with CIEDE2000. A level shows palette entries 0-9 or 5-14 together,
so "co-occurring" pairs are those that can share a board. The face-down slab and the container
frame are measured against every palette colour too.
"""
import math
import os
import random
import sys

PALETTE = ["#D4A306", "#FF73A2", "#4B38FF", "#CDDFFF", "#3C5D90", "#158319", "#72956A", "#DFE3D6",
           "#497AFF", "#675C55", "#C79EE4", "#13BAAB", "#7BF19F", "#E7E71B", "#F81236"]
HIDE = "#6B6F7E"       # the face-down slab
FRAME = "#22304F"      # the container's inside
LABEL = "#FFF8EC"      # the label the number is printed on

SIMS = {
    "protanopia": [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
    "deuteranopia": [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]],
    "tritanopia": [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]],
}


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexof(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in c)


def lin(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def lab(c, sim=None):
    r, g, b = (lin(v) for v in c)
    if sim:
        m = SIMS[sim]
        r, g, b = (min(1.0, max(0.0, m[i][0] * r + m[i][1] * g + m[i][2] * b)) for i in range(3))
    x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    fx, fy, fz = f(x / 0.95047), f(y), f(z / 1.08883)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def de2000(p, q):
    L1, a1, b1 = p
    L2, a2, b2 = q
    cb = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(cb ** 7 / (cb ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0
    dL, dC = L2 - L1, c2p - c1p
    dh = 0.0
    if c1p * c2p:
        dh = h2p - h1p
        dh = dh - 360 if dh > 180 else dh + 360 if dh < -180 else dh
    dH = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh / 2))
    Lb, cbp = (L1 + L2) / 2, (c1p + c2p) / 2
    if not c1p * c2p:
        hb = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        hb = (h1p + h2p) / 2
    else:
        hb = (h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(hb - 30)) + 0.24 * math.cos(math.radians(2 * hb))
         + 0.32 * math.cos(math.radians(3 * hb + 6)) - 0.20 * math.cos(math.radians(4 * hb - 63)))
    dth = 30 * math.exp(-((hb - 275) / 25) ** 2)
    rc = 2 * math.sqrt(cbp ** 7 / (cbp ** 7 + 25 ** 7))
    sl = 1 + 0.015 * (Lb - 50) ** 2 / math.sqrt(20 + (Lb - 50) ** 2)
    sc, sh = 1 + 0.045 * cbp, 1 + 0.015 * cbp * t
    rt = -math.sin(math.radians(2 * dth)) * rc
    return math.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh))


def together(i, j):
    return (i < 10 and j < 10) or (i >= 5 and j >= 5)


def distances(colours, sim):
    labs = [lab(rgb(c), sim) for c in colours]
    fixed = [lab(rgb(c), sim) for c in (HIDE, FRAME)]
    n = len(labs)
    co = min((de2000(labs[i], labs[j]), i + 1, j + 1) for i in range(n) for j in range(i + 1, n) if together(i, j))
    every = min((de2000(labs[i], labs[j]), i + 1, j + 1) for i in range(n) for j in range(i + 1, n))
    against = min(de2000(labs[i], f) for i in range(n) for f in fixed)
    return co, every, against


def luminance(c):
    r, g, b = (lin(v) for v in rgb(c))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


NUMBER_COLOURS = ["#9B4A12", "#7D2324", "#56255D", "#1A236E", "#1A4674", "#133F3B", "#405826", "#6A6022",
                  "#263E4B", "#4B312B", "#32284E", "#28515B", "#30442C", "#4F5122", "#933118"]


def check():
    print("min CIEDE2000 between palette colours (worst pair, 1-based pieceColor numbers)")
    for sim in (None, "protanopia", "deuteranopia", "tritanopia"):
        co, every, against = distances(PALETTE, sim)
        print("  %-12s  co-occurring %5.1f (%02d-%02d)  all pairs %5.1f (%02d-%02d)  vs face-down and frame %5.1f"
              % (sim or "normal", co[0], co[1], co[2], every[0], every[1], every[2], against))
    worst = min((luminance(LABEL) + 0.05) / (luminance(c) + 0.05) for c in NUMBER_COLOURS)
    print("  number on its label: lowest contrast ratio %.1f:1" % worst)


def search(seed, steps):
    """Simulated annealing on the smallest distance over the four visions."""
    random.seed(seed)
    cols = [tuple(random.randint(30, 230) for _ in range(3)) for _ in range(15)]

    def score(cs):
        hexes = [hexof(c) for c in cs]
        worst = min(min(distances(hexes, s)[0][0], distances(hexes, s)[2]) for s in (None, *SIMS))
        every = min(distances(hexes, s)[1][0] for s in (None, *SIMS))
        return worst + 0.25 * every
    best, temp = score(cols), 3.0
    for _ in range(steps):
        i = random.randrange(15)
        old = cols[i]
        step = int(8 + 40 * temp / 3)
        cols[i] = tuple(min(255, max(0, v + random.randint(-step, step))) for v in old)
        s = score(cols)
        if s >= best or random.random() < math.exp((s - best) / max(temp, 1e-3)):
            best = s
        else:
            cols[i] = old
        temp *= 0.9993 ** (6000 / steps)
    print(" ".join(hexof(c) for c in cols))


def shade(c, k):
    return hexof(tuple(v * k for v in rgb(c)))


def tint(c, k):
    return hexof(tuple(v + (255 - v) * k for v in rgb(c)))


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
            % (w, h, w, h, body))


def piece(colour):
    # 160 x 28: the piece above covers the top 6 px, so the label sits in the 22 px below.
    return svg(160, 28, (
        '  <rect x="1" y="0" width="158" height="28" rx="8" fill="%s"/>\n'
        '  <rect x="1" y="21" width="158" height="7" rx="4" fill="%s"/>\n'
        '  <rect x="6" y="1.5" width="148" height="4" rx="2" fill="#FFFFFF" fill-opacity="0.35"/>\n'
        '  <rect x="48" y="6" width="64" height="16" rx="8" fill="%s" stroke="%s" stroke-width="1"/>\n'
    ) % (colour, shade(colour, 0.72), LABEL, shade(colour, 0.6)))


def hidden_piece():
    stripes = "".join('  <rect x="%d" y="2" width="6" height="19" rx="2" fill="#8A8FA0"/>\n' % x
                      for x in range(14, 150, 16))
    return svg(160, 28, (
        '  <rect x="1" y="0" width="158" height="28" rx="8" fill="%s"/>\n'
        '  <rect x="1" y="21" width="158" height="7" rx="4" fill="%s"/>\n%s'
    ) % (HIDE, shade(HIDE, 0.7), stripes))


def target(colour):
    return svg(96, 96, (
        '  <circle cx="48" cy="48" r="46" fill="#FFFFFF"/>\n'
        '  <circle cx="48" cy="48" r="40" fill="%s"/>\n'
        '  <circle cx="48" cy="40" r="24" fill="#FFFFFF" fill-opacity="0.22"/>\n'
    ) % colour)


def padlock(body, shackle, open_=False):
    arc = "M22 34 V22 a14 14 0 0 1 28 0 V26" if open_ else "M22 34 V22 a14 14 0 0 1 28 0 V34"
    return svg(72, 72, (
        '  <path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>\n'
        '  <rect x="12" y="32" width="48" height="34" rx="8" fill="%s"/>\n'
        '  <circle cx="36" cy="46" r="5" fill="%s"/>\n'
        '  <rect x="33.5" y="48" width="5" height="10" rx="2" fill="%s"/>\n'
    ) % (arc, shackle, body, shade(body, 0.5), shade(body, 0.5)))


def cover(top, bottom, stripe):
    stripes = "".join('  <path d="M%d 300 L%d 0" stroke="%s" stroke-width="14" stroke-opacity="0.35"/>\n'
                      % (x, x + 120, stripe) for x in range(-120, 240, 40))
    return svg(196, 300, (
        '  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>\n'
        '  <rect x="2" y="2" width="192" height="296" rx="22" fill="url(#g)" stroke="#0E1526" stroke-width="3"/>\n'
        '%s'
        '  <rect x="10" y="10" width="176" height="280" rx="16" fill="none" stroke="#FFFFFF" stroke-opacity="0.25"'
        ' stroke-width="3"/>\n'
    ) % (top, bottom, stripes))


ART = {
    "container": lambda: svg(196, 300, (
        '  <rect x="2" y="2" width="192" height="296" rx="24" fill="%s" stroke="#5C6E99" stroke-width="4"/>\n'
        '  <rect x="14" y="14" width="168" height="272" rx="16" fill="#1A2540"/>\n'
        '  <rect x="14" y="262" width="168" height="24" rx="10" fill="#33446D"/>\n') % FRAME),
    "outline": lambda: svg(220, 324, (
        '  <rect x="5" y="5" width="210" height="314" rx="30" fill="none" stroke="#FFD54A" stroke-width="8"/>\n'
        '  <rect x="11" y="11" width="198" height="302" rx="26" fill="none" stroke="#FFF4C2" stroke-width="3"/>\n')),
    "group_hide": lambda: svg(60, 40, (
        '  <rect x="1.5" y="1.5" width="57" height="37" rx="10" fill="#10182B" fill-opacity="0.28"'
        ' stroke="#C9CEDB" stroke-width="3" stroke-dasharray="6 4"/>\n')),
    "piece_hide": hidden_piece,
    "over_base": lambda: cover("#4A5573", "#2C3550", "#1B2236"),
    "over_base_wait": lambda: cover("#6A7FB8", "#3D4D80", "#C9D6FF"),
    "over_disposable": lambda: cover("#7A4FB5", "#4B2C7A", "#E3CCFF"),
    "lock_gray": lambda: padlock("#9AA3B5", "#C5CBD8"),
    "lock_black": lambda: padlock("#20242E", "#4A5060"),
    "unlock_yellow": lambda: padlock("#FFC928", "#FFE58A", open_=True),
    "badge_plus1": lambda: svg(76, 48, (
        '  <rect x="2" y="2" width="72" height="44" rx="22" fill="#2FBF71" stroke="#FFFFFF" stroke-width="3"/>\n'
        '  <rect x="14" y="21" width="20" height="6" rx="2" fill="#FFFFFF"/>\n'
        '  <rect x="21" y="14" width="6" height="20" rx="2" fill="#FFFFFF"/>\n'
        '  <path d="M44 18 L52 12 H56 V36 H50 V20 L46 23 Z" fill="#FFFFFF"/>\n')),
    "badge_video": lambda: svg(84, 60, (
        '  <rect x="2" y="2" width="80" height="56" rx="14" fill="#FF4D5E" stroke="#FFFFFF" stroke-width="3"/>\n'
        '  <path d="M33 17 L57 30 L33 43 Z" fill="#FFFFFF"/>\n')),
    "spark": lambda: svg(32, 32, (
        '  <path d="M16 1 L19 13 L31 16 L19 19 L16 31 L13 19 L1 16 L13 13 Z" fill="#FFFFFF"/>\n')),
}

# Nine-sliced art keeps its corners at any size.
BORDERS = {"container": 26, "outline": 34, "group_hide": 12}


def write(root):
    out = os.path.join(root, "data", "Textures", "merge")
    os.makedirs(out, exist_ok=True)
    catalogue = []
    for i, colour in enumerate(PALETTE, 1):
        with open(os.path.join(out, "piece_%02d.svg" % i), "w") as f:
            f.write(piece(colour))
        with open(os.path.join(out, "target_%02d.svg" % i), "w") as f:
            f.write(target(colour))
        catalogue.append('  "pieceColor%02d": {"texture": "Textures/merge/piece_%02d"}' % (i, i))
    for i in range(1, len(PALETTE) + 1):
        catalogue.append('  "merge/target_%02d": {"texture": "Textures/merge/target_%02d"}' % (i, i))
    for name, draw in ART.items():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(draw())
        border = ', "border": %d' % BORDERS[name] if name in BORDERS else ""
        catalogue.append('  "merge/%s": {"texture": "Textures/merge/%s"%s}' % (name, name, border))
    with open(os.path.join(root, "data", "Textures", "merge.sprites.json"), "w") as f:
        f.write("{\n" + ",\n".join(catalogue) + "\n}\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(os.path.join(here, "..", "..", ".."))
    if "--search" in sys.argv:
        at = sys.argv.index("--search")
        search(int(sys.argv[at + 1]), int(sys.argv[at + 2]))
    else:
        if "--check" not in sys.argv:
            write(root)
        check()
