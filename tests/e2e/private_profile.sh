#!/usr/bin/env bash
# A fresh profile is the player's alone: every folder the game makes is 0700 and every file 0600,
# whatever the umask lets through; the log never holds the device id; the log and the analytics
# events turn over at their caps, keeping one older file each.
# Usage: private_profile.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: private_profile.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
source "$(dirname "$0")/lib/headless_common.sh"

umask 022
profile=$work/profile
play() {
  # Into a level, so the events of its start are written too.
  printf '%s\n' '{"cmd":"advance","seconds":6}' \
    '{"cmd":"tap","path":"Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic"}' \
    '{"cmd":"advance","seconds":3}' '{"cmd":"quit"}' |
    timeout 30 "$bin" --drive --online --seed 5 "${data[@]}" --profile "$profile" >/dev/null 2>"$work/err"
}
play || fail "the game exited with status $?: $(tail -5 "$work/err")"

[ -f "$profile/data/settings.sqlite" ] || fail "no settings file was made"
while IFS= read -r line; do
  mode=${line%% *} path=${line#* }
  fail "$path was made with mode $mode"
done < <(find "$profile" -type d ! -perm 700 -printf '%m %p\n'; find "$profile" -type f ! -perm 600 -printf '%m %p\n')

log=$profile/state/tilemerge.log
[ -s "$log" ] || fail "no log was written"
if grep -Eq '[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}' "$log"; then
  fail "the log holds an id: $(grep -Eo '.{30}[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}' "$log" | head -2)"
fi

# Files at their caps before a launch: each turns over at once, its lines kept in NAME.1.
head -c 3000000 /dev/zero | tr '\0' 'x' >"$log"
head -c 1100000 /dev/zero | tr '\0' 'y' >"$profile/state/analytics.jsonl"
play || fail "the second run exited with status $?"
for f in "$log" "$profile/state/analytics.jsonl"; do
  [ -f "$f.1" ] || { fail "$(basename "$f") did not turn over"; continue; }
  [ "$(head -c 1 "$f.1")" != "" ] || fail "$(basename "$f").1 is empty"
  size=$(stat -c %s "$f")
  [ "$size" -lt 1000000 ] || fail "$(basename "$f") still holds $size bytes"
done
grep -q 'language: ' "$log" || fail "the turned-over log has no lines of the new run"

exit $failed
