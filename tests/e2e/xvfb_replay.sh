#!/usr/bin/env bash
# A session played with the mouse in the real window under a virtual X server, recorded with --record,
# then played back headless: the replay must end in the recorded state (the board, the row and every
# stored record), which the driver then reads.
# Usage: xvfb_replay.sh TILEMERGE-BINARY [SOURCE-DIR]
set -euo pipefail

bin=${1:?usage: xvfb_replay.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}

limit=150
logs=(drive.err game.err replay.err replay.out)
. "$(dirname "$0")/lib/xvfb_common.sh"
rec=$work/session.json

# Both profiles start the same: privacy accepted, level 2 without the tutorial, a player who has
# launched before (so the launch screen counts for 1 s, not 5).
prefs=(
  '{"cmd":"set_pref","key":"firstOpen","value":1}'
  '{"cmd":"set_pref","key":"game_user_setting","value":"{\"soundEffectsOn\":true,\"musicOn\":true,\"privacyAccepted\":true,\"hasRated\":true}"}'
  '{"cmd":"set_pref","key":"game_user_classic_tripleTile","value":"{\"classicLevel\":1,\"needTutorial\":false}"}'
)
for p in window drive; do
  printf '%s\n' "${prefs[@]}" | "$bin" --drive "${data[@]}" --profile "$work/$p" >/dev/null 2>>"$work/drive.err" ||
    fail "the profile $p could not be prepared"
done

# Where the home page's button and two open tiles are, asked of the driven game (rects are
# reference-canvas pixels from the top left). The layout places and covers its tiles the same whatever
# the pictures; a tile's node is go_BoardArea/Layer_<layer>/Tile_<index>.
home='Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic'
board='Canvas/UIRoot/NormalLayer/UITripleTileWindow/go_Checkerboard/go_BoardArea'
drive() {
  printf '%s\n' '{"cmd":"advance","seconds":6}' "{\"cmd\":\"node\",\"path\":\"$home\"}" \
    "{\"cmd\":\"tap\",\"path\":\"$home\"}" '{"cmd":"advance","seconds":3}' "$@" |
    "$bin" --drive "${data[@]}" --profile "$work/drive" --online 2>>"$work/drive.err"
}
rect_of() { sed -n 's/.*"rect":\[\([^]]*\)\].*/\1/p' <<<"$1"; }
answers=$(drive '{"cmd":"state","of":"tiles"}') || fail "the driven game failed"
home_rect=$(rect_of "$(sed -n 2p <<<"$answers")")
# The first two tiles that lie open, as "index layer".
open_tiles=$(sed -n 5p <<<"$answers" | grep -o '"index":[0-9]*,"type":"[^"]*","layer":[0-9-]*,"place":"board","covered":false' |
  sed 's/"index":\([0-9]*\),"type":"[^"]*","layer":\([0-9-]*\).*/\1 \2/' | head -n 2)
read -r t1 l1 t2 l2 <<<"$(tr '\n' ' ' <<<"$open_tiles")"
[ -n "$home_rect" ] && [ -n "${l2:-}" ] || fail "no button or open tiles from the driver: $answers"
answers=$(drive "{\"cmd\":\"node\",\"path\":\"$board/Layer_$l1/Tile_$t1\"}" \
  "{\"cmd\":\"node\",\"path\":\"$board/Layer_$l2/Tile_$t2\"}") || fail "the driven game failed"
rect1=$(rect_of "$(sed -n 5p <<<"$answers")")
rect2=$(rect_of "$(sed -n 6p <<<"$answers")")
[ -n "$rect1" ] && [ -n "$rect2" ] || fail "no rects for tiles $t1 and $t2: $answers"

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bin" --window 540x960 "${data[@]}" --profile "$work/window" \
  --online --record "$rec" >"$work/game.out" 2>"$work/game.err" &
game=$!

open_window

# A click that comes before the home page takes taps is clicked again. Each tile the board takes logs
# its sound; a click while the board is still busy with the tile before is refused and clicked again.
wait_log "InGame: scene started" 30
click_until "$home_rect" "home: Classic tapped" 1 1 30
wait_log "UITripleTileWindow: level 1 with" 20
tile_tap="sound: play ClickPiece"
click_until "$rect1" "$tile_tap" 1 0.5 10
click_until "$rect2" "$tile_tap" 2 0.5 10

end_game
[ -s "$rec" ] || fail "no recording at $rec"
grep -q '"down"' "$rec" || fail "the recording holds no pointer input"

# Headless now, on the virtual clock; the driver reads where the replay ended.
printf '%s\n' '{"cmd":"state","of":"replay"}' '{"cmd":"state","of":"tiles"}' |
  "$bin" --replay "$rec" --drive "${data[@]}" >"$work/replay.out" 2>"$work/replay.err" ||
  fail "the replay exited with status $?"
grep -q '"matched":true' "$work/replay.out" || fail "the replay did not end in the recorded state"
row=$(sed -n '2s/.*"row":\[\([^]]*\)\].*/\1/p' "$work/replay.out")
[ "$row" = "$t1,$t2" ] || [ "$row" = "$t2,$t1" ] || fail "the row after the replay is [$row], not the two clicked tiles"
echo "the window's session replayed headless to the row [$row] and the recorded store"
echo "PASS"
