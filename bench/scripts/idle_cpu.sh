#!/usr/bin/env bash
# Idle CPU of the windowed game: start it, let the launch screen finish, then read the CPU time the
# process uses over 10 s with nothing moving. Runs under Xvfb when there is no display.
# Usage: [TM_IDLE_MUSIC=0] bench/scripts/idle_cpu.sh BUILD/tilemerge [SECONDS]
set -euo pipefail
bin=${1:?usage: idle_cpu.sh TILEMERGE-BINARY [SECONDS]}
secs=${2:-10}
if [ -z "${DISPLAY:-}" ] && [ "${TM_IDLE_INNER:-}" != 1 ]; then
  export TM_IDLE_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi
profile=$(mktemp -d)
trap 'kill "$game" 2>/dev/null || true; rm -rf "$profile"' EXIT
# TM_IDLE_MUSIC=0: the player switched the music off, so nothing plays while the game idles.
if [ "${TM_IDLE_MUSIC:-1}" = 0 ]; then
  printf '%s\n' '{"cmd":"set_pref","key":"game_user_setting","value":"{\"soundEffectsOn\":true,\"musicOn\":false}"}' |
    "$bin" --drive --profile "$profile" >/dev/null
fi
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bin" --profile "$profile" -q &
game=$!
sleep 8  # the first launch counts for 5 s before the home page
ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
# Wake-ups: the context switches of every thread of the game.
switches() { cat /proc/"$game"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
w0=$(switches)
sleep "$secs"
t1=$(ticks)
w1=$(switches)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$secs" -v w0="$w0" -v w1="$w1" \
  'BEGIN { printf "idle CPU over %d s: %.2f s of CPU = %.2f %% of one core, %.1f wake-ups/s\n", s, (b - a) / hz, 100 * (b - a) / hz / s, (w1 - w0) / s }'
