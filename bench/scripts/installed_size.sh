#!/usr/bin/env bash
# The shipped size: installs BUILD-DIR (default build/release, as ./run.sh builds it) into a scratch
# prefix with `cmake --install`, and counts the program as installed there plus its data folder,
# against the goal of 4 MB (10^6 bytes). The rest the install writes (desktop entry, icons, licence)
# is listed apart.
# Usage: bench/scripts/installed_size.sh [BUILD-DIR]
set -euo pipefail
build=${1:-build/release}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$(stat -c %s "$prefix/bin/tilemerge")
data=$(du -sb "$prefix/share/tilemerge" | cut -f1)
audio=$(du -sb "$prefix/share/tilemerge/Audio" | cut -f1)
all=$(du -sb "$prefix" | cut -f1)
stripped=no
file "$prefix/bin/tilemerge" | grep -q "not stripped" || stripped=yes
awk -v b="$bin" -v d="$data" -v a="$audio" -v all="$all" -v s="$stripped" 'BEGIN {
  mb = 1e6
  printf "installed: program %.2f MB (stripped: %s) + data %.2f MB (sounds %.2f MB) = %.2f MB, goal 4.00 MB\n",
    b / mb, s, d / mb, a / mb, (b + d) / mb
  printf "the whole install, with the desktop entry, icons and licence: %.2f MB\n", all / mb
}'
