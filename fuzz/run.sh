#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset "fuzz", clang) and runs each from seeds of the shipped data.
#   fuzz/run.sh --runs 1500 --seed 1     the same short run of every harness on any machine (./test.sh)
#   fuzz/run.sh --runs 10000000 layout    ten million inputs into the layout harness
#   fuzz/run.sh --time 3600 --jobs 4      an hour of each, four processes per harness
#   scripts/fuzz_long.sh                  every harness at once, 10 million inputs or an hour each
# --time and --runs together: whichever comes first. --build-only builds; --no-build runs what is built;
# --list prints the harnesses' names.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the build's -j (else every core) and the most processes of
# one harness that run at once (--jobs J then runs J jobs, that many at a time).
# --seed N fixes libFuzzer's random seed and starts from the seeds alone, so a run of --runs inputs is the
# same run on every machine (./test.sh does this: a check that cannot fail by luck).
# The corpus grows in build/fuzz/corpus/NAME; a crash lands in build/fuzz/crashes/NAME and fails the run
# (replay it with build/fuzz/fuzz/fuzz_NAME FILE, then turn it into a regression test).
# Without clang, or with a clang that cannot build libFuzzer targets, it says so and exits 0.
set -uo pipefail
cd "$(dirname "$0")/.."

time_s=""
runs=""
seed=""
jobs=1
build=1
run=1
list=0
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time_s=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build-only) run=0; shift ;;
    --no-build) build=0; shift ;;
    --list) list=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "usage: fuzz/run.sh [--time S | --runs N] [--jobs J] [HARNESS...]" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
all=(layout template animator sprites language sounds records store_file driver options rules remote_config attribution wallet_records replay)
[ $list = 0 ] || { echo "${all[@]}"; exit 0; }
level=${CMAKE_BUILD_PARALLEL_LEVEL:-}
if [ -n "$level" ] && ! [[ $level =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz/run.sh: CMAKE_BUILD_PARALLEL_LEVEL=$level is not a number of jobs" >&2
  exit 2
fi
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")

if ! command -v clang++ >/dev/null; then
  echo "SKIP: fuzzing needs clang (apt-get install clang); no harness ran"
  exit 0
fi
probe=$(mktemp -d)
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  rm -rf "$probe"
  echo "SKIP: this clang cannot build libFuzzer targets (the compiler-rt package is missing); no harness ran"
  exit 0
fi
rm -rf "$probe"

if [ $build = 1 ]; then
  jobs_n=${level:-$(nproc 2>/dev/null || echo 2)}
  cmake --preset fuzz >/dev/null || exit 1
  cmake --build --preset fuzz --target fuzz_all -j "$jobs_n" >/dev/null || { echo "FAIL: the fuzz build failed" >&2; exit 1; }
fi
[ $run = 1 ] || exit 0
[ -n "$time_s$runs" ] || time_s=3

# Seeds: the shipped files each loader reads, and hand-made ones where nothing ships.
seeds_of() {
  case "$1" in
    layout) ls data/Datas/*.json tests/fixtures/tiles/*.json ;;
    template | animator) ls data/Resources/UIPrefab/*.json ;;
    sprites) ls data/Textures/*.json ;;
    language) ls data/Langs/*/content* ;;
    sounds) ls data/Audio/*.json ;;
    replay) ls tests/fixtures/replays/* ;;
    *) ls fuzz/seeds/"$1"/* ;;
  esac 2>/dev/null
}

# TM_FUZZ_OUT: where the harnesses, corpora and logs live (default the build folder).
out=${TM_FUZZ_OUT:-build/fuzz}
mkdir -p "$out" && out=$(cd "$out" && pwd)
# Every harness also starts from text nested far deeper than any reader allows, arrays and objects:
# copying or dumping such a value once overflowed the stack.
deep=$out/deep_seeds
mkdir -p "$deep"
head -c 100000 /dev/zero | tr '\0' '[' >"$deep/arrays"
{ printf '{"k":'; for _ in $(seq 10000); do printf '%s' '{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":'; done
  printf '0'; head -c 100000 /dev/zero | tr '\0' '}'; printf '}'; } >"$deep/objects"
failed=0
for name in "${names[@]}"; do
  bin=$out/fuzz/fuzz_$name
  [ -x "$bin" ] || { echo "FAIL: no harness $name" >&2; failed=1; continue; }
  corpus=$out/corpus/$name crashes=$out/crashes/$name
  [ -n "$seed" ] && corpus=$out/seeded/$name && rm -rf "$corpus"
  mkdir -p "$corpus" "$crashes"
  while IFS= read -r s; do cp -f "$s" "$corpus/seed_$(echo "$s" | tr '/' '_')"; done < <(seeds_of "$name")
  cp -f "$deep/arrays" "$corpus/seed_deep_arrays" && cp -f "$deep/objects" "$corpus/seed_deep_objects"
  limit=()
  [ -n "$time_s" ] && limit+=(-max_total_time="$time_s")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  [ -n "$seed" ] && limit+=(-seed="$seed")
  extra=()
  workers=$jobs
  [ -n "$level" ] && [ "$workers" -gt "$level" ] && workers=$level
  [ "$jobs" -gt 1 ] && extra=(-jobs="$jobs" -workers="$workers")
  log=$out/$name.log
  start=$(date +%s)
  # From the output folder: parallel jobs write their fuzz-N.log files where they run.
  (cd "$out" && exec "$bin" "$corpus" "${limit[@]}" "${extra[@]}" -timeout=10 -rss_limit_mb=2048 \
    -max_len=1048576 -artifact_prefix="$crashes/" -print_final_stats=1) >"$log" 2>&1
  rc=$?
  execs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
  echo "fuzz $name: $execs executions in $(( $(date +%s) - start )) s, exit $rc"
  if [ $rc -ne 0 ]; then
    failed=1
    echo "FAIL: fuzz $name found a crash; see $log and $crashes" >&2
    grep -m3 -E 'ERROR|runtime error|SUMMARY' "$log" >&2
  fi
done
exit $failed
