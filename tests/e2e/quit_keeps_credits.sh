#!/usr/bin/env bash
# Quitting keeps what is earned: a triple's credit still flying to the wallet when the driver quits is
# in the stored balance, and the next run's wallet shows exactly that balance.
# Usage: quit_keeps_credits.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: quit_keeps_credits.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
data=()
if [ -n "$src" ] && [ -f "$src/data/tilemerge.data" ]; then data=(--data "$src/data"); fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm_credits_XXXXXX")
trap 'rm -rf "$work"' EXIT
profile=$work/profile
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
run() { "$bin" --drive --online --seed 5 "${data[@]}" --profile "$profile" 2>>"$work/game.err"; }

# Privacy accepted, triple-tile level 2 without its tutorial: each triple pays 0.06 in English.
printf '%s\n' \
  '{"cmd":"set_pref","key":"game_user_setting","value":"{\"soundEffectsOn\":true,\"musicOn\":true,\"privacyAccepted\":true,\"hasRated\":true}"}' \
  '{"cmd":"set_pref","key":"game_user_classic_tripleTile","value":"{\"classicLevel\":1,\"needTutorial\":false}"}' |
  run >/dev/null || fail "the profile could not be prepared"

# One session: open the level, find three open tiles of one type, tap them, quit 0.3 s after the triple.
coproc GAME { run; }
say() {
  echo "$1" >&"${GAME[1]}"
  local line=""
  read -r -t 30 line <&"${GAME[0]}" || true
  echo "$line"
}
home='Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic'
board='Canvas/UIRoot/NormalLayer/UITripleTileWindow/go_Checkerboard/go_BoardArea'
say '{"cmd":"advance","seconds":6}' >/dev/null
say "{\"cmd\":\"tap\",\"path\":\"$home\"}" >/dev/null
say '{"cmd":"advance","seconds":3}' >/dev/null
tiles=$(say '{"cmd":"state","of":"tiles"}')
# "index layer" of the first three open board tiles that share a type.
triple=$(grep -o '"index":[0-9]*,"type":"[^"]*","layer":[0-9-]*,"place":"board","covered":false' <<<"$tiles" |
  sed 's/"index":\([0-9]*\),"type":"\([^"]*\)","layer":\([0-9-]*\).*/\2 \1 \3/' |
  awk '{ n[$1]++; at[$1] = at[$1] " " $2 " " $3; if (n[$1] == 3) { print at[$1]; exit } }')
read -r t1 l1 t2 l2 t3 l3 <<<"$triple"
[ -n "${l3:-}" ] || fail "no three open tiles of one type: $tiles"
for t in "$t1 $l1" "$t2 $l2" "$t3 $l3"; do
  read -r i l <<<"$t"
  hit=$(say "{\"cmd\":\"tap\",\"path\":\"$board/Layer_$l/Tile_$i\"}")
  case "$hit" in *"Tile_$i"*) ;; *) fail "the tap on tile $i answered: $hit" ;; esac
  say '{"cmd":"advance","seconds":0.5}' >/dev/null
done
# The triple goes 0.75 s after its last tap, 0.25 s from now; its credit then flies for 1.4 s.
say '{"cmd":"advance","seconds":0.55}' >/dev/null
wallet=$(say '{"cmd":"state","of":"wallet"}')
case "$wallet" in *'"inFlight":{"cash":1'*) ;; *) fail "no credit in the air 0.3 s after the triple: $wallet" ;; esac
case "$wallet" in *'"cash":0.0,'*) ;; *) fail "the balance had the credit before it landed: $wallet" ;; esac
say '{"cmd":"quit"}' >/dev/null
wait "$GAME_PID" || fail "the quit exited with status $?: $(cat "$work/game.err")"

# The next run: the stored balance, and the wallet showing it once it has opened.
answers=$(printf '%s\n' '{"cmd":"prefs"}' '{"cmd":"advance","seconds":8}' '{"cmd":"state","of":"wallet"}' \
  '{"cmd":"quit"}' | run) || fail "the second run failed"
stored=$(sed -n 1p <<<"$answers" | grep -o '"walletData":{[^}]*}' | grep -o 'cashBalance[^,}]*' | grep -o '[0-9.]*$')
shown=$(sed -n 3p <<<"$answers")
[ -n "$stored" ] || fail "no stored balance: $(sed -n 1p <<<"$answers")"
awk -v s="$stored" 'BEGIN { exit !(s > 0.0599 && s < 0.0601) }' || fail "the stored balance is $stored, not 0.06"
case "$shown" in *'"open":true'*'"balanceText":"$0.06"'*) ;; *) fail "the wallet shows: $shown" ;; esac
shownCash=$(grep -o '"cash":[0-9.e-]*' <<<"$shown" | head -1 | cut -d: -f2)
[ "$shownCash" = "$stored" ] || fail "the wallet holds $shownCash, the store $stored"
echo "PASS: the triple's credit in the air at quitting is stored ($stored) and shown after reopening"
