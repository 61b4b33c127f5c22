#!/usr/bin/env bash
# Runs the built test suite with a full /tmp and checks what a user would: the files the user had
# there are kept byte for byte, and no test program crashed (failures that say why are expected).
# As root: a private mount namespace lays a small tmpfs with no inode left over /tmp for this run
# only.
#   tests/support/full_tmp_check.sh [build folder] [ctest arguments...]
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "full_tmp_check: run as root (it mounts over /tmp in a namespace of its own)" >&2; exit 1; }
  build="$(cd "${1:-$(dirname "$0")/../../build}" && pwd)"
  shift || true
  exec unshare --mount --propagation private bash "$0" --inside "$build" "$@"
fi
shift
build="$1"
shift
log="$build/full-tmp-check.log"

mount -t tmpfs -o size=1m,nr_inodes=8 tmpfs /tmp
mkdir /tmp/my-work
printf 'Chapter 1. The transmission-line matrix method\n' > /tmp/my-work/thesis.txt
printf 'S21 at 10 GHz: -0.4 dB\n' > /tmp/notes.txt
i=0
while : 2>/dev/null > "/tmp/.fill$i"; do i=$((i + 1)); done
before="$(cd /tmp && sha256sum my-work/thesis.txt notes.txt)"
echo "full_tmp_check: /tmp $(df --output=iavail /tmp | tail -1 | tr -d ' ') inodes free; running ctest in $build"

status=0
(cd "$build" && ctest -j3 --timeout 300 --output-on-failure "$@") > "$log" 2>&1 || status=$?

after="$(cd /tmp && sha256sum my-work/thesis.txt notes.txt 2>&1)" || true
fault=0
if [ "$before" = "$after" ]; then
  echo "full_tmp_check: the user's files are intact"
else
  echo "full_tmp_check: THE USER'S FILES CHANGED:"; echo "$after"; fault=1
fi
# CTest's words for a program ended by a signal or an uncaught exception.
crashes="$(grep -E '\*\*\*Exception|Subprocess aborted|Child aborted|terminate called' "$log" || true)"
if [ -n "$crashes" ]; then
  echo "full_tmp_check: CRASHES:"; echo "$crashes"; fault=1
else
  echo "full_tmp_check: no test program crashed"
fi
grep -E 'tests passed|tests failed' "$log" || true
echo "full_tmp_check: ctest exited $status; its output is in $log"
exit "$fault"
