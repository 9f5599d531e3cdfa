#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the game. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/tilemerge "$@"
