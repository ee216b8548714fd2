#!/usr/bin/env bash
# The interpreter's while loop at 1e5, 1e6 and 1e7 passes, headless, beside
# lua5.4 running the same loop with a local variable (1e6, 1e7), dash and
# bash (1e5, 1e6). Prints "name value" lines: median seconds of RUNS runs
# (default 5), and, with valgrind, the instructions of the 1e5 and 1e6
# runs of dosinst and lua5.4, from which the cost of one pass follows
# without start-up: (t(1e7) - t(1e6)) / 9e6, (i(1e6) - i(1e5)) / 9e5.
# Usage: bench/interpreter/per_pass.sh DOSINST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/lib.sh"
dosinst=$1
runs=${RUNS:-5}
BENCH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/dosinst-loop.XXXXXX")
trap 'rm -rf "$BENCH_WORK"' EXIT

loop_dir() {  # passes -> a drive folder whose INSTALL.SCR runs the loop
  local d="$BENCH_WORK/loop$1"
  mkdir -p "$d"
  sed "s/1000000/$1/" "$here/loop.scr" > "$d/INSTALL.SCR"
  echo "$d"
}

for n in 100000 1000000 10000000; do
  d=$(loop_dir "$n")
  echo "loop_$n $(median_of "$runs" "$dosinst" --headless --drive "C=$d")"
done
if command -v lua5.4 >/dev/null; then
  for n in 100000 1000000 10000000; do echo "lua_$n $(median_of "$runs" lua5.4 "$here/loop.lua" "$n")"; done
fi
for sh in dash bash; do
  command -v "$sh" >/dev/null || continue
  for n in 100000 1000000; do echo "${sh}_$n $(median_of "$runs" "$sh" "$here/loop.sh" "$n")"; done
done
if command -v valgrind >/dev/null && [ "${BENCH_CALLGRIND:-1}" = 1 ]; then
  for n in 100000 1000000; do
    echo "ins_loop_$n $(instructions_of "$dosinst" --headless --drive "C=$(loop_dir "$n")")"
    command -v lua5.4 >/dev/null && echo "ins_lua_$n $(instructions_of lua5.4 "$here/loop.lua" "$n")"
  done
fi
exit 0
