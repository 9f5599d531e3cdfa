#!/usr/bin/env bash
# Launch to home page on the virtual clock, frame by frame at 60 frames a second as the window runs:
# the first launch of a profile, then a later one.
# Usage: bench/scripts/home_time.sh TILEMERGE-BINARY
set -euo pipefail
bin=${1:?usage: home_time.sh TILEMERGE-BINARY}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
home() {
  for _ in $(seq 480); do
    echo '{"cmd":"advance","seconds":0.016666666666666666}'
    echo '{"cmd":"find","name":"UIHomePageWindow"}'
  done | "$bin" --drive --profile "$profile" |
    awk '/"time"/ { split($0, a, "\"time\":"); t = a[2] + 0 } /"paths":\["/ && !done { printf "%.3f", t; done = 1 }'
}
first=$(home)
later=$(home)
echo "launch to home page: first launch ${first} s, later launch ${later} s"
