#!/usr/bin/env bash
# The entry script's usage: --help and -h print it on standard output and succeed; an unknown
# command prints it on standard error and exits 2. Nothing is installed or built for either.
#   tests/support/qor_usage_check.sh path/to/qor
set -uo pipefail
qor="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qor-usage-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
fault=0
check() {  # what, expected exit, expected stream holding the usage, arguments...
  local what="$1" want="$2" stream="$3"
  shift 3
  local rc=0
  "$qor" "$@" >"$work/out" 2>"$work/err" || rc=$?
  local other=err
  [ "$stream" = err ] && other=out
  if [ "$rc" != "$want" ]; then echo "$what: exit $rc, expected $want"; fault=1; fi
  if ! head -1 "$work/$stream" | grep -q '^usage: ./qor'; then echo "$what: no usage on std$stream"; fault=1; fi
  if [ -s "$work/$other" ]; then echo "$what: unexpected std$other:"; cat "$work/$other"; fault=1; fi
}
check "--help" 0 out --help
check "-h" 0 out -h
check "an unknown command" 2 err frobnicate
check "no command" 2 err
exit "$fault"
