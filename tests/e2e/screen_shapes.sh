#!/usr/bin/env bash
# The screen takes any phone's or tablet's shape: run headless as windows of 1080 × 2400, 1080 × 1920
# and 1536 × 2048 would show it, the home page, a Classic level with its privacy pop-up and without,
# and a merge level are drawn with no bar of the clear colour at any edge (lib/png_edges.py); the
# canvas is the window's shape, the wallet's head sits at the top, the Classic props and the merge
# buttons at the bottom, the boards and the pop-up in the middle, and the pop-up's dim covers it all.
# A screenshot of another size draws the same screen in that shape and leaves the run's shape as it
# was; a landscape one shows the widest column between bars, which the edge check does see. A session
# recorded in a tall shape replays in it.
# Usage: screen_shapes.sh TILEMERGE-BINARY [SOURCE-DIR]   (SHAPES_OUT=DIR keeps the screenshots there)
set -uo pipefail

bin=${1:?usage: screen_shapes.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
. "$(dirname "$0")/lib/headless_common.sh"
edges="$(dirname "$0")/lib/png_edges.py"
command -v python3 >/dev/null || {
  echo "SKIP: no python3 to read the screenshots"
  exit 0
}

home=Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg
tiles=Canvas/UIRoot/NormalLayer/UITripleTileWindow
merge=Canvas/UIRoot/NormalLayer/UICompositingModeWindow
head=Canvas/UIRoot/WindowLayer/UIWalletWindow/spr_Bg/go_Head
node() { printf '{"cmd":"node","path":"%s"}' "$1"; }
shot() { printf '{"cmd":"screenshot","file":"%s","size":[%d,%d]}' "$1" "$2" "$3"; }

# The rect of every "node" answer in order, one "x y w h" line each.
rects() { python3 -c '
import json, sys
for line in sys.stdin:
    a = json.loads(line)
    if "rect" in a: print(*[round(v, 1) for v in a["rect"]])
    elif not a.get("ok"): print("error", a.get("error"))'; }

# near A B [SLACK]: whether two numbers are within SLACK (1 px) of each other.
near() { python3 -c "import sys; sys.exit(0 if abs($1 - ($2)) <= ${3:-1} else 1)"; }

check_size() {
  local w=$1 h=$2 name=$1x$2 ch cw
  # The canvas keeps 1080 across a tall screen and 1920 down a wide one.
  read -r cw ch < <(python3 -c "w, h = $w, $h; print(*((1080, 1080 * h / w) if w / h <= 1080 / 1920 else (1920 * w / h, 1920)))")
  local out="$work/$name"
  mkdir -p "$out"
  printf '%s\n' '{"cmd":"advance","seconds":8}' "$(shot "$out/home.png" "$w" "$h")" "$(node Canvas)" "$(node "$head")" \
    "{\"cmd\":\"tap\",\"path\":\"$home/btn_Classic\"}" '{"cmd":"advance","seconds":3}' \
    "$(shot "$out/popup.png" "$w" "$h")" "$(node "$tiles/go_PrivacyPolicy/spr_Dim")" \
    "$(node "$tiles/go_PrivacyPolicy/go_PrivacyPanel")" \
    "{\"cmd\":\"tap\",\"path\":\"$tiles/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy\"}" \
    '{"cmd":"advance","seconds":3}' "$(shot "$out/classic.png" "$w" "$h")" "$(node "$head")" \
    "$(node "$tiles/go_Props")" "$(node "$tiles/go_Checkerboard/go_BoardArea")" '{"cmd":"quit"}' |
    "$bin" --drive --window "${w}x${h}" "${data[@]}" --profile "$out/p" --clear-data --no-ads 2>>"$work/game.err" |
    rects >"$out/tiles.rects"
  printf '%s\n' '{"cmd":"advance","seconds":8}' "{\"cmd\":\"tap\",\"path\":\"$home/btn_Mystery\"}" \
    '{"cmd":"advance","seconds":2}' \
    "{\"cmd\":\"tap\",\"path\":\"$merge/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy\"}" \
    '{"cmd":"advance","seconds":2}' "$(shot "$out/merge.png" "$w" "$h")" "$(node "$head")" \
    "$(node "$merge/spr_Bg/Feet/GameObject/GameObject/btn_Send")" \
    "$(node "$merge/spr_Bg/Feet/GameObject/GameObject/btn_Composition")" \
    "$(node "$merge/spr_Bg/Body/go_Chessboard")" '{"cmd":"quit"}' |
    "$bin" --drive --window "${w}x${h}" "${data[@]}" --profile "$out/p2" --clear-data --no-ads 2>>"$work/game.err" |
    rects >"$out/merge.rects"

  for png in home popup classic merge; do
    [ -f "$out/$png.png" ] || {
      fail "$name: no $png screenshot"
      continue
    }
    python3 "$edges" "$out/$png.png" "$w" "$h" >&2 || fail "$name: the $png screenshot has a bar at an edge"
  done

  local x y rw rh
  mapfile -t t <"$out/tiles.rects"
  mapfile -t m <"$out/merge.rects"
  [ "${#t[@]}" -eq 7 ] && [ "${#m[@]}" -eq 4 ] || {
    fail "$name: expected 7 and 4 rects, the driver answered: ${t[*]} / ${m[*]}"
    return
  }
  read -r x y rw rh <<<"${t[0]}"
  near "$rw" "$cw" && near "$rh" "$ch" || fail "$name: the canvas is $rw x $rh, not $cw x $ch"
  for r in "${t[1]}" "${t[4]}" "${m[0]}"; do
    read -r x y rw rh <<<"$r"
    near "$y" 0 || fail "$name: the wallet's head starts at $y, not at the top"
  done
  read -r x y rw rh <<<"${t[2]}"
  near "$rw" "$cw" && near "$rh" "$ch" || fail "$name: the pop-up's dim is $rw x $rh, not the whole $cw x $ch"
  read -r x y rw rh <<<"${t[3]}"
  near "$y + $rh / 2" "$ch / 2 - 40" || fail "$name: the pop-up's panel is centred at $y + $rh / 2, not mid-screen"
  read -r x y rw rh <<<"${t[6]}"
  near "$y + $rh / 2" "$ch / 2 - 150" || fail "$name: the Classic board is centred at $y + $rh / 2, not mid-screen"
  read -r x y rw rh <<<"${t[5]}"
  near "$y + $rh" "$ch - 40" || fail "$name: the props end at $y + $rh, not 40 px above the bottom"
  for r in "${m[1]}" "${m[2]}"; do
    read -r x y rw rh <<<"$r"
    near "$y + $rh / 2" "$ch - 170" || fail "$name: a merge button is centred at $y + $rh / 2, not in the bottom strip"
  done
  # The merge board sits where the reference shape has it, measured from the middle.
  read -r x y rw rh <<<"${m[3]}"
  local off
  off=$(python3 -c "print($y + $rh / 2 - $ch / 2)")
  boardOff=${boardOff:-$off}
  near "$off" "$boardOff" || fail "$name: the merge board is $off px off the middle, not $boardOff as at 1080 x 1920"
  echo "$name: the canvas $cw x $ch, no bars, the head at the top, props and buttons at the bottom"
  if [ -n "${SHAPES_OUT:-}" ]; then for f in "$out"/*.png; do cp "$f" "$SHAPES_OUT/${name}_${f##*/}"; done; fi
}

boardOff=
check_size 1080 1920
check_size 1080 2400
check_size 1536 2048

# A run of the reference shape drawn as a 9:20 phone and as a landscape screen, then asked again.
out="$work/other"
mkdir -p "$out"
printf '%s\n' '{"cmd":"advance","seconds":8}' "$(shot "$out/tall.png" 1080 2400)" "$(shot "$out/wide.png" 2400 1080)" \
  "$(node Canvas)" '{"cmd":"quit"}' |
  "$bin" --drive "${data[@]}" --profile "$out/p" --clear-data --no-ads 2>>"$work/game.err" | rects >"$out/rects"
python3 "$edges" "$out/tall.png" 1080 2400 >&2 || fail "a tall screenshot of a reference run has a bar at an edge"
python3 "$edges" "$out/wide.png" 2400 1080 >"$out/wide.txt"
grep -q "column 0 from the left is 100%" "$out/wide.txt" && grep -q "column 0 from the right is 100%" "$out/wide.txt" ||
  fail "a landscape screenshot shows no bars beside its column: $(cat "$out/wide.txt")"
read -r x y rw rh <"$out/rects"
near "$rw" 1080 && near "$rh" 1920 || fail "after the screenshots the canvas is $rw x $rh, not 1080 x 1920"

# A session recorded on a tall screen replays in its shape: the withdrawal button at the top of a
# 1080 × 2400 canvas lies above the top of the reference one, so a replay in the wrong shape would miss
# it and not end where the recording did.
out="$work/replay"
mkdir -p "$out"
printf '%s\n' '{"cmd":"advance","seconds":8}' \
  '{"cmd":"tap","path":"Canvas/UIRoot/WindowLayer/UIWalletWindow/spr_Bg/go_Head/go_Left/btn_Withdrawal"}' \
  '{"cmd":"advance","seconds":1}' '{"cmd":"quit"}' |
  "$bin" --drive --window 1080x2400 --record "$out/tall.json" "${data[@]}" --profile "$out/p" --clear-data \
    --no-ads >"$out/recorded" 2>>"$work/game.err"
grep -q '"hit":"Canvas/UIRoot/WindowLayer/UIWalletWindow/spr_Bg/go_Head/go_Left/btn_Withdrawal"' "$out/recorded" ||
  fail "the recorded tap missed the withdrawal button: $(cat "$out/recorded")"
played=$(printf '%s\n' '{"cmd":"state","of":"replay"}' '{"cmd":"state","of":"wallet"}' '{"cmd":"quit"}' |
  "$bin" --replay "$out/tall.json" --drive "${data[@]}" 2>>"$work/game.err")
case "$played" in
  *'"matched":true'*'"popups":["withdrawal"]'*) echo "a tall screen's session replays in its shape" ;;
  *) fail "a tall screen's session did not replay in its shape: $played" ;;
esac

if [ "$failed" -ne 0 ] && [ -s "$work/game.err" ]; then tail -5 "$work/game.err" >&2; fi
[ "$failed" -eq 0 ] && echo "PASS: every screen shape is filled, its bars at their edges"
exit "$failed"
