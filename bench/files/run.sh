#!/usr/bin/env bash
# Folders of many files, side by side in one run, for 500, 5,000 and 20,000
# files of 1 to 20 KB (random bytes, the same set every run):
#  1. `copy "C:\SRC\*.*" "C:\DEST\"` headless against `cp -r` of the same
#     folder;
#  2. `extract` of an archive of the same files (stored, as random data
#     does not compress) against lhasa extracting the equivalent .lzh.
# Each figure is the median of ROUNDS runs (default 5); before each run the
# previous output is removed and the disk synced, outside the timing.
#
#   bench/files/run.sh [BUILD_DIR]
#
# Prints one line per measurement, "copy N OURS PEER" and
# "extract N OURS PEER" (seconds), which bench/run turns into table rows.
# Needs python3 (the data and the archive relabelling) and lhasa.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
rounds=${ROUNDS:-5}
counts=${FILE_COUNTS:-"500 5000 20000"}
dosinst=$build/dosinst
archiver=$build/tools/archive/dosinst-archive
relabel=$root/tests/fixtures/archive/relabel.py
. "$root/bench/common/lib.sh"
for tool in "$dosinst" "$archiver"; do [ -x "$tool" ] || { echo "bench/files: no $tool" >&2; exit 1; }; done
command -v lhasa >/dev/null || { echo "bench/files: missing peer lhasa" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dosinst-files.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_files DIR N: N files F00000.DAT ... of 1 to 20 KB.
make_files() {
  python3 - "$1" "$2" <<'PY'
import os, random, sys
folder, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(1)
os.makedirs(folder, exist_ok=True)
for i in range(n):
    with open(os.path.join(folder, "F%05d.DAT" % i), "wb") as f:
        f.write(rnd.randbytes(rnd.randint(1024, 20480)))
PY
}

# median_seconds PREPARE N COMMAND...: the median of N timed runs of
# COMMAND, PREPARE (a function name) run before each outside the timing.
median_seconds() {
  local prepare=$1 runs=$2 times=()
  shift 2
  for _ in $(seq "$runs"); do
    "$prepare"
    sync
    times+=("$(seconds_of "$@")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for n in $counts; do
  echo "files: $n ..." >&2
  c=$work/c$n
  make_files "$c/SRC" "$n"
  mkdir -p "$c/DEST" "$work/x$n/OUT" "$work/lh$n"
  printf 'copy "C:\\SRC\\*.*" "C:\\DEST\\"\r\nquit\r\n' > "$c/INSTALL.SCR"

  clear_copies() { rm -rf "$c/DEST" "$work/cp$n"; mkdir -p "$c/DEST"; }
  t_ours=$(median_seconds clear_copies "$rounds" "$dosinst" --headless --drive "C=$c")
  t_cp=$(median_seconds clear_copies "$rounds" cp -r "$c/SRC" "$work/cp$n")
  "$dosinst" --headless --drive "C=$c" >/dev/null 2>&1 || true
  diff -r "$c/SRC" "$c/DEST" >/dev/null || { echo "bench/files: the copy of $n files differs" >&2; exit 1; }
  echo "copy $n $t_ours $t_cp"

  (cd "$c/SRC" && "$archiver" a "$work/x$n/B.AR" F*.DAT >/dev/null)
  python3 "$relabel" to-lh "$work/x$n/B.AR" "$work/B$n.lzh"
  printf 'let ExEcho& = 0\nextract "B.AR" "C:\\OUT" "*"\nquit\n' > "$work/x$n/INSTALL.SCR"
  clear_extracts() { rm -rf "$work/x$n/OUT" "$work/lh$n"; mkdir -p "$work/x$n/OUT" "$work/lh$n"; }
  extract_lhasa() { (cd "$work/lh$n" && lhasa xqf "$work/B$n.lzh"); }
  t_ours=$(median_seconds clear_extracts "$rounds" "$dosinst" --headless --drive "C=$work/x$n")
  t_lhasa=$(median_seconds clear_extracts "$rounds" extract_lhasa)
  "$dosinst" --headless --drive "C=$work/x$n" >/dev/null 2>&1 || true
  diff -r "$c/SRC" "$work/x$n/OUT" >/dev/null || { echo "bench/files: the extract of $n files differs" >&2; exit 1; }
  echo "extract $n $t_ours $t_lhasa"
  rm -rf "$c" "$work/cp$n" "$work/x$n" "$work/lh$n" "$work/B$n.lzh"
done
