#!/usr/bin/env bash
# A profile whose files are FIFOs, links to /dev/zero or loops of links still starts: the game reads
# each as missing or damaged, says so, plays and quits, well inside the time a blocked open would take.
# Usage: fifo_profile.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: fifo_profile.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
source "$(dirname "$0")/lib/headless_common.sh"

# Each layout puts one kind of thing at every file the game reads or appends to.
for kind in fifo devzero loop; do
  profile=$work/$kind
  mkdir -p "$profile/config" "$profile/state" "$profile/cache/rasters"
  for f in config/remote-config.json config/attribution.json state/analytics.jsonl state/tilemerge.log; do
    case $kind in
      fifo) mkfifo "$profile/$f" ;;
      devzero) ln -s /dev/zero "$profile/$f" ;;
      loop) ln -s "$(basename "$f")" "$profile/$f" ;;
    esac
  done
  out=$(printf '%s\n' '{"cmd":"advance","seconds":6}' '{"cmd":"quit"}' |
    timeout 20 "$bin" --drive --online --seed 5 "${data[@]}" --profile "$profile" 2>"$work/$kind.err")
  rc=$?
  if [ $rc = 124 ]; then
    fail "$kind: the game hung on its profile files: $(tail -5 "$work/$kind.err")"
    continue
  fi
  [ $rc = 0 ] || fail "$kind: the game exited with status $rc: $(tail -5 "$work/$kind.err")"
  case "$out" in *'"ok":true'*) ;; *) fail "$kind: the driver did not answer: $out" ;; esac
  grep -q 'cannot open the log file' "$work/$kind.err" || fail "$kind: the refused log file was not reported"
  # The things stay as they were: nothing was written through the link or in place of the FIFO.
  [ "$kind" != fifo ] || [ -p "$profile/state/analytics.jsonl" ] || fail "fifo: the FIFO was replaced"
done

# The settings store in place of each: SQLite refuses it, the settings live in memory for the run and
# the final save reports that it failed (status 1), but nothing hangs.
for kind in fifo devzero loop; do
  profile=$work/store-$kind
  mkdir -p "$profile/data"
  f=$profile/data/settings.sqlite
  case $kind in
    fifo) mkfifo "$f" ;;
    devzero) ln -s /dev/zero "$f" ;;
    loop) ln -s settings.sqlite "$f" ;;
  esac
  printf '%s\n' '{"cmd":"advance","seconds":2}' '{"cmd":"quit"}' |
    timeout 20 "$bin" --drive --seed 5 "${data[@]}" --profile "$profile" >/dev/null 2>"$work/store-$kind.err"
  rc=$?
  [ $rc != 124 ] || fail "store $kind: the game hung on its settings file"
  grep -q 'settings are kept in memory only' "$work/store-$kind.err" ||
    fail "store $kind: the refused store was not reported (status $rc): $(tail -3 "$work/store-$kind.err")"
done

[ $failed = 0 ] && echo "fifo_profile: ok"
exit $failed
