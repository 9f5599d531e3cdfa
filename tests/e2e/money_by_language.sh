#!/usr/bin/env bash
# The wallet's balance as each language writes money, read through the driver after a credit: a
# fresh profile's first merge game combines once (the merge mode pays 0.08 in euros, 7.6 in roubles,
# 0.07 in dollars) and the "state wallet" answer's balance text follows the language chosen by --lang.
# Usage: money_by_language.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: money_by_language.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
. "$(dirname "$0")/lib/headless_common.sh"
nbsp=$(printf '\302\240')

W=Canvas/UIRoot/NormalLayer/UICompositingModeWindow
C=$W/spr_Bg/Body/go_Chessboard/go_Containers
balance() {
  printf '%s\n' '{"cmd":"advance","seconds":8}' \
    '{"cmd":"tap","path":"Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Mystery"}' \
    '{"cmd":"advance","seconds":2}' "{\"cmd\":\"tap\",\"path\":\"$W/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy\"}" \
    "{\"cmd\":\"tap\",\"path\":\"$C/Container_1\"}" '{"cmd":"advance","seconds":0.5}' \
    "{\"cmd\":\"tap\",\"path\":\"$C/Container_0\"}" '{"cmd":"advance","seconds":1}' \
    "{\"cmd\":\"tap\",\"path\":\"$W/spr_Bg/Feet/GameObject/GameObject/btn_Composition\"}" \
    '{"cmd":"advance","seconds":3}' '{"cmd":"state","of":"wallet"}' '{"cmd":"quit"}' |
    "$bin" --drive "${data[@]}" --profile "$work/$1" --clear-data --no-ads --lang "$1" 2>>"$work/game.err" |
    grep '"balanceText"'
}

for expect in "de 0,08${nbsp}€" "ru 7,60${nbsp}₽" 'en $0.07'; do
  lang=${expect%% *}
  text=${expect#* }
  answer=$(balance "$lang")
  case "$answer" in
    *"\"balanceText\":\"$text\""*) echo "$lang: $text" ;;
    *) fail "$lang: expected the balance \"$text\", the driver answered: $answer" ;;
  esac
done

[ "$failed" -eq 0 ] && echo "PASS: the balance as each language writes money"
exit "$failed"
