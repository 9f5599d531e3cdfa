#!/usr/bin/python3
"""Writes the fonts of the browser build into OUT, under the names the bundled font catalogue
(engine/sdl/FontCatalogBundled.cpp) looks for: Debian's Noto faces of the game's scripts whole, and
the large ones (CJK, symbols, colour emoji) cut to the characters the game's data holds.

Usage: web-fonts.py --data DATA --out OUT
Needs Debian's python3 with its fonttools, and the fonts of scripts/deps.sh."""
import argparse
import json
import pathlib
import shutil
import sys

from fontTools import subset

NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
CJK = pathlib.Path("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
WHOLE = [f"NotoSans{script}-{weight}.ttf" for script in
         ("", "Arabic", "Hebrew", "Thai", "Devanagari", "Bengali", "Myanmar") for weight in ("Regular", "Bold")]
# Face of the collection, and the language whose table it draws (None: every table's, as the CJK face
# of every language that is not Chinese, Japanese or Korean).
CJK_FACES = {"jp": (0, "ja"), "kr": (1, "ko"), "sc": (2, None), "hk": (4, "zh-Hant-HK")}
ASCII = "".join(chr(c) for c in range(0x20, 0x7F))


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def texts(data):
    """Every character of the data's JSON files, and per language the characters of its table."""
    every, per_language = set(), {}
    files = list(data.rglob("*.json")) + list((data / "Langs").glob("*/content"))
    for f in files:
        try:
            value = json.loads(f.read_text(encoding="utf-8-sig"))
        except (ValueError, UnicodeDecodeError) as e:
            sys.exit(f"web-fonts: {f}: {e}")
        chars = set("".join(strings(value)))
        every |= chars
        if f.name == "content":
            per_language[f.parent.name] = chars
    return every, per_language


def cut(source, out, chars, number=0):
    args = [str(source), f"--font-number={number}", f"--output-file={out}", "--layout-features=*",
            "--text=" + "".join(sorted(chars)).replace("\n", "")]
    subset.main(args)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", required=True, type=pathlib.Path)
    ap.add_argument("--out", required=True, type=pathlib.Path)
    a = ap.parse_args()
    every, per_language = texts(a.data)
    missing = [f for f in WHOLE if not (NOTO / f).exists()] + ([] if CJK.exists() else [str(CJK)])
    if missing:
        sys.exit("web-fonts: missing " + ", ".join(missing) + " (scripts/deps.sh installs them)")
    a.out.mkdir(parents=True, exist_ok=True)
    for f in WHOLE:
        shutil.copyfile(NOTO / f, a.out / f)
    for name, (number, language) in CJK_FACES.items():
        chars = per_language[language] if language else every
        cut(CJK, a.out / f"NotoSansCJK{name}-Regular.otf", chars | set(ASCII), number)
    cut(NOTO / "NotoSansSymbols2-Regular.ttf", a.out / "NotoSansSymbols2-Regular.ttf", every)
    cut(NOTO / "NotoColorEmoji.ttf", a.out / "NotoColorEmoji.ttf", every)
    total = sum(p.stat().st_size for p in a.out.iterdir() if p.is_file())
    print(f"web-fonts: {len(list(a.out.iterdir()))} fonts, {total} bytes in {a.out}")


if __name__ == "__main__":
    main()
