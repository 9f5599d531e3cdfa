#!/usr/bin/env bash
# Installs what is missing, builds the game in Release (the game alone, not the tests) and starts it.
# Extra arguments go to the game.
# --web instead builds the browser build into build/web (the libraries for WebAssembly first, once:
# scripts/web-deps.sh) and serves that folder on 127.0.0.1 (port 8080, or a free one when it is
# taken; TM_WEB_PORT picks another), printing the address to open.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
if [ "${1:-}" = "--web" ]; then
  [ $# -eq 1 ] || { echo "usage: ./run.sh --web (the page takes the game's options as ?arg=...)" >&2; exit 2; }
  scripts/web-build.sh
  echo "Serving build/web; open the address below in a browser (Ctrl+C stops):"
  exec /usr/bin/python3 scripts/web-serve.py --port "${TM_WEB_PORT:-8080}"
fi
cmake --preset release >/dev/null
cmake --build --preset release --target tilemerge
exec ./build/release/tilemerge "$@"
