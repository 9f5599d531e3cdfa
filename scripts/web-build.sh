#!/usr/bin/env bash
# Builds the browser build into build/web: the libraries first (scripts/web-deps.sh, which does
# nothing once its cache is complete), then the game with the "web" preset. The page is
# build/web/index.html with tilemerge.js, tilemerge.wasm and tilemerge.data beside it; serve the folder
# (scripts/web-serve.py) and open it. CMAKE_BUILD_PARALLEL_LEVEL sets the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
TM_WEB_DEPS=$(scripts/web-deps.sh)
# The fonts are cut with Debian's fonttools (scripts/web-fonts.py).
if ! dpkg-query -W -f='${Status}' fonttools 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "web-build: installing fonttools" >&2
  $sudo apt-get update -q >&2 && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends fonttools >&2
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# emcc needs Debian's node modules, its temporary files in the build, and wasm-opt the job count.
export TM_WEB_DEPS NODE_PATH=/usr/share/nodejs BINARYEN_CORES=$jobs
export EMCC_TEMP_DIR=$PWD/build/web/tmp TMPDIR=$PWD/build/web/tmp
mkdir -p "$TMPDIR"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
