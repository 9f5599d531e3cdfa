#!/usr/bin/env bash
# The game writes only what is its own: a flag given a value is a usage error, --record refuses what is
# not a regular file and says when its write fails, a killed run's half-written replays are cleared, a
# screenshot makes no folder, and a replay replaces a profile's saves only when forced.
# Usage: outside_files.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: outside_files.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
. "$(dirname "$0")/lib/headless_common.sh"
sum() { cat "$1"/data/* 2>/dev/null | md5sum; }

# A profile with saves in it.
saved=$work/saved
"$bin" --profile "$saved" "${data[@]}" --headless --advance 1 2>/dev/null || fail "the first run failed"
[ -n "$(ls -A "$saved/data" 2>/dev/null)" ] || fail "the first run left no saves"
before=$(sum "$saved")

# 1. A value on a flag is a usage error; it never clears the saves nor turns ads off.
for flag in --clear-data=no --clear-data=0 --no-ads=0 --headless=false; do
  "$bin" --profile "$saved" "${data[@]}" --headless "$flag" 2>"$work/flag.err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "$flag exited $rc, not 2"
  grep -q "doesn't allow an argument" "$work/flag.err" || fail "$flag: $(cat "$work/flag.err")"
  grep -q "Try 'tilemerge --help'" "$work/flag.err" || fail "$flag: no usage line"
done
[ "$(sum "$saved")" = "$before" ] || fail "a refused flag changed the saves"

# 2. --record refuses, before playing, what a rename would replace and a folder that is not there.
mkdir "$work/folder"
mkfifo "$work/fifo"
# A device: as root a private one, so a regression replaces no device of the machine's; otherwise
# /dev/null, which a rename then could not replace anyway.
# A container without the right to make devices skips the device row rather than risk the machine's.
device=/dev/null
if [ "$(id -u)" -eq 0 ]; then
  device=$work/null
  if ! mknod -m 666 "$device" c 1 3 2>/dev/null; then
    echo "note: no device can be made here; the device row is skipped" >&2
    device=""
  fi
fi
ln -s "${device:-$work/fifo}" "$work/link"
for target in "$work/folder" $device "$work/fifo" "$work/link" "$work/missing/rec.json"; do
  kind=$(stat -c %F "$target" 2>/dev/null || echo none)
  timeout 20 "$bin" --profile "$work/p2" "${data[@]}" --headless --advance 1 --record "$target" 2>"$work/rec.err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "--record $target exited $rc, not 1"
  grep -q "cannot record the session" "$work/rec.err" || fail "--record $target: $(cat "$work/rec.err")"
  [ "$(stat -c %F "$target" 2>/dev/null || echo none)" = "$kind" ] || fail "--record replaced $target"
  [ ! -e "$target.part" ] || fail "--record left $target.part"
done
[ ! -e "$work/missing" ] || fail "--record made a folder"

# 3. A write that fails at the end (its folder gone mid-run) exits non-zero and says so.
mkdir "$work/gone"
coproc GAME { exec "$bin" --drive --profile "$work/p3" "${data[@]}" --record "$work/gone/rec.json" 2>"$work/gone.err"; }
pid=$GAME_PID
echo '{"cmd":"advance","seconds":1}' >&"${GAME[1]}"
read -r -t 30 answer <&"${GAME[0]}" || answer=""
case "$answer" in *'"ok":true'*) ;; *) fail "advance answered: $answer" ;; esac
rm -rf "$work/gone"
echo '{"cmd":"quit"}' >&"${GAME[1]}"
wait "$pid"
rc=$?
[ "$rc" -ne 0 ] || fail "a recording that could not be written exited 0"
grep -q "the session could not be recorded: cannot write $work/gone/rec.json.part" "$work/gone.err" ||
  fail "no recording error: $(cat "$work/gone.err")"

# 4. The halves a killed run left are cleared at the next start, the recording then written whole.
mkdir -p "$work/p4/state/replays"
echo '{"half' >"$work/rec.json.part"
echo '{"half' >"$work/p4/state/replays/replay-20260101-000000.json.part"
"$bin" --profile "$work/p4" "${data[@]}" --headless --advance 1 --record "$work/rec.json" 2>"$work/p4.err" ||
  fail "the run after a kill failed: $(cat "$work/p4.err")"
[ ! -e "$work/rec.json.part" ] || fail "the stale $work/rec.json.part is still there"
[ -z "$(ls "$work/p4/state/replays")" ] || fail "stale parts left in replays: $(ls "$work/p4/state/replays")"
[ -s "$work/rec.json" ] || fail "no recording written"

# 5. A screenshot into a folder that is not there fails with the reason and makes none.
"$bin" --profile "$work/p5" "${data[@]}" --headless --screenshot "$work/nope/deeper/shot.png" 2>"$work/shot.err"
rc=$?
[ "$rc" -ne 0 ] || fail "a screenshot into a missing folder exited 0"
grep -q "the folder $work/nope/deeper does not exist" "$work/shot.err" || fail "no reason: $(cat "$work/shot.err")"
[ ! -e "$work/nope" ] || fail "the screenshot made a folder"

# 6. A replay plays in a fresh profile of its own; into one with saves only with --force.
home=$work/home
mkdir -p "$home" "$work/tmp"
HOME=$home XDG_DATA_HOME=$home/d XDG_STATE_HOME=$home/s XDG_CONFIG_HOME=$home/c XDG_CACHE_HOME=$home/k \
  TMPDIR=$work/tmp "$bin" "${data[@]}" --replay "$work/rec.json" 2>"$work/replay.err" ||
  fail "the replay failed: $(cat "$work/replay.err")"
[ -z "$(ls -A "$home")" ] || fail "the replay wrote outside its own profile: $(find "$home")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the replay's profile is left: $(ls "$work/tmp")"
"$bin" "${data[@]}" --replay "$work/rec.json" --profile "$saved" 2>"$work/replay.err"
rc=$?
[ "$rc" -ne 0 ] || fail "a replay over a profile with saves exited 0"
grep -q "holds saves.*--force" "$work/replay.err" || fail "no refusal: $(cat "$work/replay.err")"
[ "$(sum "$saved")" = "$before" ] || fail "the refused replay changed the saves"
"$bin" "${data[@]}" --replay "$work/rec.json" --profile "$saved" --force 2>"$work/replay.err" ||
  fail "the forced replay failed: $(cat "$work/replay.err")"

exit "$failed"
