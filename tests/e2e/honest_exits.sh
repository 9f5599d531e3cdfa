#!/usr/bin/env bash
# Exit codes and answers tell the truth: a screenshot on a full disk, a second copy on one profile, a
# save that fails under the driver and at quitting.
# Usage: honest_exits.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: honest_exits.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
data=()
if [ -n "$src" ] && [ -f "$src/data/tilemerge.data" ]; then data=(--data "$src/data"); fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm_exits_XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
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
  sleep 0.2  # the stderr pipe drains
  [ "$rc" -ne 0 ] || fail "quitting with a failed final save exited 0"
  grep -q "the final save failed" "$work/game.err" || fail "no final-save error: $(cat "$work/game.err")"
else
  echo "SKIP: prlimit is not installed; the full-disk save checks did not run"
  say '{"cmd":"quit"}' >/dev/null
  wait "$pid"
fi

[ "$failed" -eq 0 ] && echo "PASS: honest exit codes"
exit "$failed"
