#!/bin/sh
# Copies one large file with the installer's copy command, headless and
# with the progress window on, and the same file with cp, and prints both
# times side by side (each up to the end of a sync). Usage:
#   DOSINST_BENCH_BUILD=DIR bench/copy/run.sh [size in MB, default 256]
set -eu
SIZE_MB=${1:-256}
SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${DOSINST_BENCH_BUILD:-$SRC_DIR/build-release}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$SRC_DIR" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DDOSINST_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" --target dosinst -j4 >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c/SRC" "$WORK/c/DEST" "$WORK/cp"
head -c "$((SIZE_MB * 1024 * 1024))" /dev/urandom > "$WORK/c/SRC/BIG.DAT"
printf 'copy "C:\\SRC\\BIG.DAT" "C:\\DEST\\"\r\nquit\r\n' > "$WORK/c/INSTALL.SCR"

now() { date +%s.%N; }

sync
t0=$(now)
cp "$WORK/c/SRC/BIG.DAT" "$WORK/cp/BIG.DAT"
sync
t1=$(now)
"$BUILD/dosinst" --headless --drive "C=$WORK/c" --screen "$WORK/screens.txt" >/dev/null
sync
t2=$(now)

cmp -s "$WORK/c/SRC/BIG.DAT" "$WORK/c/DEST/BIG.DAT" || { echo "copy differs from its source" >&2; exit 1; }
cmp -s "$WORK/c/SRC/BIG.DAT" "$WORK/cp/BIG.DAT" || { echo "cp copy differs" >&2; exit 1; }

awk -v cp="$(echo "$t1 - $t0" | bc)" -v ds="$(echo "$t2 - $t1" | bc)" -v mb="$SIZE_MB" 'BEGIN {
  printf "%-28s %10s %10s\n", "copy of " mb " MB", "seconds", "x cp";
  printf "%-28s %10.3f %10.2f\n", "cp", cp, 1.0;
  printf "%-28s %10.3f %10.2f\n", "dosinst copy (window on)", ds, ds / cp;
}'
