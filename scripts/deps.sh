#!/usr/bin/env bash
# Installs the Debian packages the game needs, only those that are missing. With --test it also tries
# the tools of the real-window test, clang with its sanitizer and libFuzzer runtimes (the fuzzing
# harnesses and the clang sanitizer preset), and those of the browser tests (emscripten, fonttools,
# Chromium and python3-websocket, the DevTools protocol's client); without them those skip, so failing
# to get them is a warning.
# The format check needs its pinned clang-format, so --test fails without it.
set -euo pipefail

required=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libfribidi-dev libicu-dev nlohmann-json3-dev libsqlite3-dev libfontconfig-dev
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  libgtest-dev libgmock-dev libbenchmark-dev
)
checks=()
optional=()
if [ "${1:-}" = "--test" ]; then
  # Pinned: another version formats some lines differently (scripts/check_format.sh).
  checks=(clang-format-14)
  optional=(xvfb xauth xdotool clang libclang-rt-dev emscripten fonttools chromium python3-websocket)
fi

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

sudo=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then sudo="sudo"; fi
updated=""
apt_install() {
  if [ "$(id -u)" -ne 0 ] && [ -z "$sudo" ]; then
    echo "These packages are missing, and I am neither root nor have sudo: $*" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$updated" ]; then
    $sudo apt-get update -q && updated=1
  fi
  $sudo apt-get install -y -q --no-install-recommends "$@"
}

mapfile -t need < <(missing_of "${required[@]}" "${checks[@]}")
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  apt_install "${need[@]}"
fi
if [ ${#optional[@]} -gt 0 ]; then
  mapfile -t want < <(missing_of "${optional[@]}")
  if [ ${#want[@]} -gt 0 ]; then
    echo "Installing the test tools: ${want[*]}"
    apt_install "${want[@]}" ||
      echo "warning: could not install ${want[*]}; the real-window test, the fuzzing or the browser tests" \
        "will skip" >&2
  fi
fi
