#!/bin/sh
# Times the interpreter's 1,000,000-iteration while loop headless against
# bash and dash running the same loop. Builds a Release binary into
# build-bench when there is none yet.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"
bin="$build/dosinst"

if [ ! -x "$bin" ]; then
  # -Wno-restrict: GCC 12 reports a false overlap in optimised string code.
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOSINST_TESTS=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
  cmake --build "$build" -j4 --target dosinst >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/loop.scr" "$work/INSTALL.SCR"

# Best of three wall-clock runs, in seconds.
best_of_three() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

printf '%-28s %s\n' "runner" "seconds (best of 3)"
printf '%-28s %s\n' "dosinst --headless" "$(cd "$work" && best_of_three "$bin" --headless)"
for sh in bash dash; do
  if command -v "$sh" >/dev/null 2>&1; then
    printf '%-28s %s\n' "$sh" "$(best_of_three "$sh" "$here/loop.sh")"
  else
    printf '%-28s %s\n' "$sh" "not installed"
  fi
done
