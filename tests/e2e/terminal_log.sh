#!/usr/bin/env bash
# The terminal shows the game's warnings and errors only, every line with --verbose; the log file in the
# profile keeps every line either way.
# Usage: terminal_log.sh TILEMERGE-BINARY [SOURCE-DIR]
set -uo pipefail

bin=${1:?usage: terminal_log.sh TILEMERGE-BINARY [SOURCE-DIR]}
src=${2:-}
. "$(dirname "$0")/lib/headless_common.sh"

# A profile whose store holds an entry the game cannot read: each run warns that it skips it.
"$bin" --profile "$work/base" "${data[@]}" --headless --advance 0 2>"$work/base.err" ||
  { fail "the first run failed: $(cat "$work/base.err")"; exit 1; }
db=$(find "$work/base" -name settings.sqlite | head -n 1)
[ -n "$db" ] || { fail "no settings store in the profile"; exit 1; }
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is not installed; the terminal's filter was not checked"
  exit 0
fi
python3 -c 'import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("INSERT INTO settings (key, type, value) VALUES (?, ?, ?)", ("zz_probe", "no such type", 1))' "$db"
base_lines=$(wc -l <"$work/base/state/tilemerge.log")
warning='WARNING: settings: skipping unreadable entry "zz_probe"'
info='INFO: data folder:'  # every run logs it

for run in plain verbose; do
  cp -r "$work/base" "$work/$run"
  args=()
  [ "$run" = verbose ] && args=(--verbose)
  "$bin" --profile "$work/$run" "${data[@]}" --headless --advance 1 "${args[@]}" 2>"$work/$run.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "$run: the game exited with status $rc: $(cat "$work/$run.err")"
  log=$work/$run/state/tilemerge.log
  run_log=$work/$run.log
  # The file holds the first run's lines too; this run's follow them (without their timestamps).
  tail -n +"$((base_lines + 1))" "$log" | cut -c21- >"$run_log"
  grep -qF -- "$info" "$run_log" || fail "$run: the log file lacks \"$info\""
  grep -qF -- "$warning" "$run_log" || fail "$run: the log file lacks \"$warning\""
  grep -qF -- "$warning" "$work/$run.err" || fail "$run: the terminal lacks \"$warning\""
  if [ "$run" = verbose ]; then
    # Every line of the file reached the terminal, in order.
    diff "$run_log" "$work/$run.err" >"$work/diff" || fail "--verbose: the terminal and the log file differ: $(head -n 5 "$work/diff")"
  else
    # The terminal holds the file's warnings and errors, and nothing else.
    diff <(grep -E '^(WARNING|ERROR): ' "$run_log") "$work/$run.err" >"$work/diff" ||
      fail "the terminal is not the file's warnings and errors: $(head -n 5 "$work/diff")"
  fi
done

[ "$failed" -eq 0 ] && echo "PASS: the terminal shows warnings and errors, every line with --verbose"
exit "$failed"
