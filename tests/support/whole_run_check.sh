#!/usr/bin/env bash
# Runs every test program whole, as a developer runs one by hand (build/tests/test_*), each with a
# fresh home, a fresh temporary folder and a fresh current folder and no XDG variables, and checks
# what a user would: every program ends within its bound, and all three folders are empty after it,
# passing or failing. Programs run side by side, a few at a time.
#   tests/support/whole_run_check.sh [build folder] [programs at a time] [seconds a program]
set -uo pipefail

# One program: its verdict on a line of its own, "<program> <passed|FAILED|HUNG> <seconds> [left: ...]".
if [ "${1:-}" = --one ]; then
  program="$2"
  name="$(basename "$program")"
  own="$QOR_WHOLE_RUN_BASE/$name"
  mkdir -p "$own/home" "$own/tmp" "$own/work"
  rc=0
  (cd "$own/work" && exec env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
     -u XDG_RUNTIME_DIR -u APPDATA HOME="$own/home" TMPDIR="$own/tmp" \
     timeout -k 10 "$QOR_WHOLE_RUN_BOUND" "$program" --gtest_brief=1) > "$QOR_WHOLE_RUN_LOGS/$name.log" 2>&1 || rc=$?
  verdict=passed
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then verdict=HUNG; elif [ "$rc" != 0 ]; then verdict=FAILED; fi
  left="$(cd "$own" && find home tmp work -mindepth 1 -maxdepth 3 | sort | head -20 | tr '\n' ' ')"
  echo "$name $verdict ${SECONDS}s${left:+ left: $left}"
  exit 0
fi

build="$(cd "${1:-$(dirname "$0")/../../build}" && pwd)" && [ -d "$build/tests" ] ||
  { echo "whole_run_check: no built test programs in ${1:-build}/tests" >&2; exit 1; }
jobs="${2:-$(nproc)}"
bound="${3:-1800}"
base="$(mktemp -d "${TMPDIR:-/tmp}/whole-run-XXXXXX")" || exit 1
trap 'rm -rf "$base"' EXIT

# Each program's output, kept for a look afterwards in a folder of this run's own.
logs="$(mktemp -d "$build/whole-run-check-XXXXXX")" || exit 1
export QOR_WHOLE_RUN_BASE="$base" QOR_WHOLE_RUN_BOUND="$bound" QOR_WHOLE_RUN_LOGS="$logs"
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

# Xvfb for the programs that render, as ./qor test gives them; its own files stay outside the
# folders checked.
xvfb=()
if command -v xvfb-run >/dev/null && [ -z "${DISPLAY:-}" ]; then xvfb=(xvfb-run -a -s "-screen 0 1600x1000x24"); fi

started=$SECONDS
results="$(find "$build/tests" -maxdepth 1 -name 'test_*' -type f -executable |
  "${xvfb[@]}" xargs -P "$jobs" -I{} bash "$self" --one {})"
echo "$results" | sort
fault=0
if echo "$results" | grep -qE ' (FAILED|HUNG) '; then
  fault=1
  echo "whole_run_check: programs that failed or hung (their whole output is in $logs):"
  for name in $(echo "$results" | awk '$2 != "passed" {print $1}'); do
    echo "---- $name"; grep -E '^\[  FAILED  \]|: Failure$' "$logs/$name.log" | head -20
  done
fi
if echo "$results" | grep -q ' left: '; then
  fault=1
  echo "whole_run_check: FILES LEFT in a fresh home, temporary or current folder (above)"
fi
echo "whole_run_check: $(echo "$results" | grep -c ' passed ') of $(echo "$results" | wc -l) programs passed whole in $((SECONDS - started)) s"
exit "$fault"
