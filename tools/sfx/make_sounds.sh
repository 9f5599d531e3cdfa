#!/usr/bin/env bash
# Renders every game sound with the sfx tool and stores it in data/Audio/ as Ogg Vorbis, plus the
# sound list sounds.json. Run it after changing a sound, and commit data/Audio; the game build never
# runs it. Needs oggenc (apt-get install vorbis-tools).
# Effects are short and sharp, so they get the higher quality: at 5 their attacks keep no audible
# smear, and all of them together are some 170 kB against 1.1 MB as WAV. The music is a soft bed.
# Usage: tools/sfx/make_sounds.sh [BUILD_DIR]   (default: build/dev, configured with the dev preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/dev}
out=$root/data/Audio

command -v oggenc >/dev/null || { echo "make_sounds: oggenc is missing (apt-get install vorbis-tools)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset dev >/dev/null)
fi
cmake --build "$build" --target sfx >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/tools/sfx/sfx" "$tmp" >"$tmp/manifest"

mkdir -p "$out"
rm -f "$out"/*.wav "$out"/*.ogg
while read -r rendered clip type; do
  quality=5
  [ "$type" = Music ] && quality=3
  # A fixed stream serial keeps the encoded file the same from one run to the next.
  oggenc --quiet --quality "$quality" --serial 1 --output "$out/$clip" "$tmp/$rendered"
done <"$tmp/manifest"
cp "$tmp/sounds.json" "$out/sounds.json"
echo "make_sounds: $(ls "$out" | wc -l) files, $(du -cb "$out"/* | tail -1 | cut -f1) bytes in $out"
