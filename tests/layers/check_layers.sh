#!/usr/bin/env bash
# Every folder includes only itself and the floors below it (docs/ARCHITECTURE.md). The link graph
# catches a call upward only when something links the lower library alone; this catches the include.
# Usage: check_layers.sh SOURCE-DIR
set -euo pipefail
cd "${1:?usage: check_layers.sh SOURCE-DIR}"

core="engine/core engine/tween engine/timer engine/store engine/util engine/res"
engine="$core engine/loop engine/audio engine/device engine/driver"
base="$engine sdk foundation"
declare -A allowed=(
  [engine/core]="$core" [engine/tween]="$core" [engine/timer]="$core" [engine/store]="$core"
  [engine/util]="$core" [engine/res]="$core"
  [engine/loop]="$engine" [engine/audio]="$engine" [engine/device]="$engine" [engine/driver]="$engine"
  [engine/sdl]="$engine engine/sdl"
  [sdk]="$engine sdk"
  [foundation]="$base"
  [audio_text]="$base audio_text"
  [ui]="$base audio_text ui"
  [app]="$base audio_text ui app"
  [pages]="$base audio_text ui app pages"
  [wallet]="$base audio_text ui app wallet"
  [tiles]="$base audio_text ui app pages wallet tiles"
  [merge/board]="$base audio_text ui app merge/board"
  [merge/flow]="$base audio_text ui app pages wallet merge/board merge/flow"
  [home]="$base audio_text ui app pages wallet tiles merge/board merge/flow home"
)

# The folder a file belongs to: the longest key that prefixes its path.
floor_of() {
  local f=$1 best="" k
  for k in "${!allowed[@]}"; do
    if [[ $f == "$k"/* && ${#k} -gt ${#best} ]]; then best=$k; fi
  done
  echo "$best"
}

# The folder an include names, by the same rule.
target_of() { floor_of "$1"; }

bad=0
while IFS= read -r file; do
  floor=$(floor_of "$file")
  [ -n "$floor" ] || continue
  while IFS= read -r inc; do
    to=$(target_of "$inc")
    [ -n "$to" ] || continue
    ok=0
    for a in ${allowed[$floor]}; do [ "$a" = "$to" ] && ok=1; done
    if [ $ok = 0 ]; then
      echo "FAIL: $file ($floor) includes $inc ($to), which lies above it"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find . -name '*.h' -o -name '*.cpp')

[ $bad = 0 ] && echo "layers: every include points down"
exit $bad
