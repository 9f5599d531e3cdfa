#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. --asan runs them under the sanitizers.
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
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
