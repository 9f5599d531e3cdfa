#!/usr/bin/python3
"""Writes the fonts of the browser build into OUT, under the names the bundled font catalogue
(engine/sdl/FontCatalogBundled.cpp) looks for: Debian's Noto faces of the game's scripts, the CJK
faces, symbols and colour emoji, each cut to the characters the game's data holds and those the
number formats write (digits of every script, separators, signs, currency symbols).

Usage: web-fonts.py --data DATA --out OUT
Needs Debian's python3 with its fonttools, and the fonts of scripts/deps.sh."""
import argparse
import json
import pathlib
import sys

from fontTools import subset

NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
CJK = pathlib.Path("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
FACES = [f"NotoSans{script}-{weight}.ttf" for script in
         ("", "Arabic", "Hebrew", "Thai", "Devanagari", "Bengali", "Myanmar") for weight in ("Regular", "Bold")]
# Face of the collection, and the language whose table it draws (None: every table's, as the CJK face
# of every language that is not Chinese, Japanese or Korean).
CJK_FACES = {"jp": (0, "ja"), "kr": (1, "ko"), "sc": (2, None), "hk": (4, "zh-Hant-HK")}
ASCII = "".join(chr(c) for c in range(0x20, 0x7F))
# What ICU's number and money formats of the game's languages write beside the data's characters:
# Latin-1, the general punctuation (spaces, marks of direction), currency symbols, the minus sign,
# the Arabic, Persian, Devanagari, Bengali, Thai and Burmese digits and separators; and the dotted
# circle HarfBuzz draws under a mark with nothing to sit on.
NUMBERS = set(ASCII) | {chr(c) for lo, hi in (
    (0xA0, 0xFF), (0x2000, 0x206F), (0x20A0, 0x20C0), (0x2212, 0x2212), (0x25CC, 0x25CC), (0x061C, 0x061C),
    (0x0660, 0x066D), (0x06F0, 0x06F9), (0x0966, 0x096F), (0x09E6, 0x09EF), (0x0E50, 0x0E59),
    (0x1040, 0x1049)) for c in range(lo, hi + 1)}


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
    missing = [f for f in FACES if not (NOTO / f).exists()] + ([] if CJK.exists() else [str(CJK)])
    if missing:
        sys.exit("web-fonts: missing " + ", ".join(missing) + " (scripts/deps.sh installs them)")
    a.out.mkdir(parents=True, exist_ok=True)
    for f in FACES:
        cut(NOTO / f, a.out / f, every | NUMBERS)
    for name, (number, language) in CJK_FACES.items():
        chars = per_language[language] if language else every
        cut(CJK, a.out / f"NotoSansCJK{name}-Regular.otf", chars | NUMBERS, number)
    cut(NOTO / "NotoSansSymbols2-Regular.ttf", a.out / "NotoSansSymbols2-Regular.ttf", every)
    cut(NOTO / "NotoColorEmoji.ttf", a.out / "NotoColorEmoji.ttf", every)
    total = sum(p.stat().st_size for p in a.out.iterdir() if p.is_file())
    print(f"web-fonts: {len(list(a.out.iterdir()))} fonts, {total} bytes in {a.out}")


if __name__ == "__main__":
    main()
