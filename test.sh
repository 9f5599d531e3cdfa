#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, checks the formatting and (when clang-tidy-14
# is installed) runs clang-tidy, then a few seconds of each fuzzing harness, then every test.
# --asan runs the tests under the sanitizers (clang's whole UBSan when clang is there, else GCC's).
# TM_FUZZ_RUNS sets the inputs per harness (0 skips fuzzing); fuzz/run.sh skips itself without clang.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is how many jobs each step runs at once (else one per core).
set -euo pipefail
cd "$(dirname "$0")"
preset=dev
for a in "$@"; do
  case "$a" in
    --asan) preset=asan ;;
    *) echo "usage: ./test.sh [--asan]" >&2; exit 2 ;;
  esac
done
./scripts/deps.sh --test
# clang's sanitizers when its runtimes are there (a bare clang without compiler-rt cannot link them).
if [ "$preset" = asan ] && command -v clang++ >/dev/null; then
  probe=$(mktemp -d)
  echo 'int main() {}' >"$probe/p.cpp"
  if clang++ -fsanitize=address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then preset=asan-clang; fi
  rm -rf "$probe"
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
./scripts/check_format.sh
# About eight minutes on two cores; it skips itself without clang-tidy-14.
./scripts/tidy.sh -j "$jobs" -p "build/$preset"
# The browser tests where emscripten and Chromium are installed (one line says they are skipped where
# not): the libraries for WebAssembly are built once into ~/.cache (about nine minutes on two cores),
# then the browser build and the tests take a few minutes. Not with --asan, whose preset tests the
# desktop game alone. Their failure fails the run once the unit tests have run too.
web_status=0
if [ "$preset" = dev ]; then
  TM_DESKTOP=$PWD/build/$preset/tilemerge tests/web/run.sh || web_status=$?
fi
# The fuzzing first, so the test runner's summary closes the output. A fixed seed and count make it the
# same check on every machine; long, exploring runs are fuzz/run.sh --time and scripts/fuzz_long.sh.
fuzz_runs=${TM_FUZZ_RUNS:-1500}
if [ "$fuzz_runs" != 0 ]; then ./fuzz/run.sh --runs "$fuzz_runs" --seed 1; fi
ctest --preset "$preset" -j "$jobs"
if [ "$web_status" != 0 ]; then
  echo "FAILED: the browser tests (above, tests/web/run.sh)" >&2
  exit "$web_status"
fi
