#!/usr/bin/env bash
# Exit codes and answers tell the truth: a screenshot on a full disk, a second copy on one profile, a
# save that fails under the driver and at quitting.
# Usage: honest_exits.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: honest_exits.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
. "$(dirname "$0")/lib/headless_common.sh"
# Whether the file gets a line with the text within $3 seconds (a pipe may still be draining into it).
gets_line() {
  local deadline=$((${EPOCHREALTIME/./} + $3 * 1000000))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# 1. A screenshot that cannot be written is an error, not a truncated file and exit 0.
"$bin" --profile "$work/shot" "${data[@]}" --headless --advance 1 --screenshot /dev/full 2>"$work/shot.err"
rc=$?
[ "$rc" -ne 0 ] || fail "screenshot on a full disk exited 0"
grep -q "cannot write the screenshot /dev/full" "$work/shot.err" || fail "no screenshot error: $(cat "$work/shot.err")"

# 2. A second copy on a profile in use says so, exits non-zero and changes nothing.
profile=$work/shared
# Its stderr goes through a pipe: a file would share the game's file-size limit below.
coproc GAME { exec "$bin" --drive --profile "$profile" "${data[@]}" 2> >(cat >"$work/game.err"); }
pid=$GAME_PID
say() {
  echo "$1" >&"${GAME[1]}"
  local line=""
  read -r -t 30 line <&"${GAME[0]}" || true
  echo "$line"
}
answer=$(say '{"cmd":"advance","seconds":2}')
case "$answer" in *'"ok":true'*) ;; *) fail "advance answered: $answer" ;; esac
db=$(find "$profile" -name settings.sqlite | head -1)
[ -n "$db" ] || fail "no settings file in the profile"
before=$(cat "$db"* 2>/dev/null | md5sum)
"$bin" --profile "$profile" "${data[@]}" --headless --advance 1 2>"$work/second.err"
rc=$?
[ "$rc" -ne 0 ] || fail "a second copy on the same profile exited 0"
grep -q "in use by another copy" "$work/second.err" || fail "the second copy did not say why: $(cat "$work/second.err")"
[ "$(cat "$db"* 2>/dev/null | md5sum)" = "$before" ] || fail "the second copy changed the profile's files"

# 3. With no room left on the disk a set_pref answers ok:false, and quitting exits non-zero.
if command -v prlimit >/dev/null; then
  prlimit --pid "$pid" --fsize=1:1
  answer=$(say '{"cmd":"set_pref","key":"probe","value":"must reach the disk"}')
  case "$answer" in *'"ok":false'*'saving it failed'*) ;; *) fail "set_pref on a full disk answered: $answer" ;; esac
  say '{"cmd":"quit"}' >/dev/null
  wait "$pid"
  rc=$?
  [ "$rc" -ne 0 ] || fail "quitting with a failed final save exited 0"
  gets_line "$work/game.err" "the final save failed" 5 || fail "no final-save error: $(cat "$work/game.err")"
else
  echo "SKIP: prlimit is not installed; the full-disk save checks did not run"
  say '{"cmd":"quit"}' >/dev/null
  wait "$pid"
fi

[ "$failed" -eq 0 ] && echo "PASS: honest exit codes"
exit "$failed"
