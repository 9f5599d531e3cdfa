#!/usr/bin/env bash
# Long fuzzing: every harness at once, each until ten million inputs or an hour, whichever comes first.
# Usage: scripts/fuzz_long.sh [--time S] [--runs N] [HARNESS...]
# Prints one line per harness (executions, seconds, exit) and fails when any harness found a crash.
set -uo pipefail
cd "$(dirname "$0")/.."
time_s=3600
runs=10000000
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time_s=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,4p' "$0"; exit 0 ;;
    *) names+=("$1"); shift ;;
  esac
done
[ ${#names[@]} -gt 0 ] || read -ra names <<<"$(fuzz/run.sh --list)"
fuzz/run.sh --build-only || exit 1
pids=()
for n in "${names[@]}"; do
  fuzz/run.sh --no-build --time "$time_s" --runs "$runs" "$n" >"${TM_FUZZ_OUT:-build/fuzz}/$n.summary" 2>&1 &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done

for n in "${names[@]}"; do cat "${TM_FUZZ_OUT:-build/fuzz}/$n.summary"; done
exit $failed
