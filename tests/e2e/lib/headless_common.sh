# Shared by the scripts that run the game without a window; sourced after each sets `bin` and `src`.
# Gives: `data` (the source tree's data when given, so an older installed copy never answers instead),
# `work` (a folder removed at exit), `failed` and fail (which notes a failure and goes on, so one run
# reports every broken check).

data=()
if [ -n "$src" ] && [ -f "$src/data/tilemerge.data" ]; then data=(--data "$src/data"); fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm_e2e_XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
