#!/usr/bin/env bash
# A profile on a read-only disk, with no lock file made before, plays the stored game read-only: the
# stored values are there, the player is told nothing is saved, and nothing on the disk changes.
# Needs a private mount namespace (root, or a user allowed to make one); skipped without it.
# Usage: readonly_disk.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: readonly_disk.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
source "$(dirname "$0")/lib/headless_common.sh"

profile=$work/profile
printf '%s\n' '{"cmd":"set_pref","key":"e2e_marker","value":7}' '{"cmd":"quit"}' |
  timeout 30 "$bin" --drive --seed 5 "${data[@]}" --profile "$profile" >/dev/null 2>"$work/err1" ||
  fail "the first run exited with status $?: $(tail -3 "$work/err1")"
rm -f "$profile/data/settings.sqlite.lock"
before=$(cd "$profile" && find . -type f -exec md5sum {} + | sort)

if ! unshare -m true 2>/dev/null; then
  echo "SKIP: no private mount namespace here"
  exit $failed
fi
# The game reads its lines on stdin; unshare passes them through.
out=$(printf '%s\n' '{"cmd":"advance","seconds":6}' '{"cmd":"prefs"}' '{"cmd":"quit"}' |
  unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec timeout 30 "$@"' _ \
    "$profile" "$bin" --drive --seed 5 "${data[@]}" --profile "$profile" 2>"$work/err2")
rc=$?
[ $rc != 124 ] || fail "the game hung on a read-only disk"
case "$out" in *'"e2e_marker":{"type":"int","value":7}'*) ;; *) fail "the stored game was not played: $out" ;; esac
grep -q 'read-only disk with no lock file' "$work/err2" "$profile/state/tilemerge.log" 2>/dev/null ||
  grep -q 'nothing of it is saved' "$work/err2" || fail "nothing said the game is not saved: $(tail -5 "$work/err2")"
after=$(cd "$profile" && find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "the read-only profile changed"
exit $failed
