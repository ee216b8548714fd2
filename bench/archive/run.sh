#!/usr/bin/env bash
# Archive benchmarks, side by side in one run:
#  1. extracting a ~30 MB archive headless (ExEcho& 0) with dosinst, against
#     lhasa extracting the same members from the equivalent .lzh (the same
#     compressed data with the method identifiers relabelled);
#  2. compressing the same files with dosinst-archive a, on all cores and
#     on one thread (-j1), and jlha c1o5; the peak memory of the first.
# Usage: bench/archive/run.sh [BUILD_DIR]   (default build-archive/release,
# configured as a Release build when missing). Needs lhasa and jlha.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-archive/release}
runs=${RUNS:-5}
for peer in lhasa jlha; do
  command -v "$peer" >/dev/null || { echo "missing peer: $peer (packages lhasa, jlha-utils)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOSINST_TESTS=OFF >/dev/null 2>&1
fi
cmake --build "$build" -j"$(nproc)" --target dosinst dosinst-archive >/dev/null 2>&1
dosinst=$build/dosinst
archiver=$build/tools/archive/dosinst-archive
relabel=$root/tests/fixtures/archive/relabel.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/C/OUT" "$work/lhasa"

# About 30 MB of what an installer ships: programs, libraries, texts.
total=0 i=0
while IFS= read -r f; do
  i=$((i + 1))
  cp "$f" "$work/files/$(printf 'F%04d.DAT' "$i")"
  total=$((total + $(stat -c %s "$f")))
  [ "$total" -ge 31000000 ] && break
done < <(find /usr/bin /usr/lib/x86_64-linux-gnu /usr/share/doc /usr/include -maxdepth 2 -type f \
           -size +20k -size -3M 2>/dev/null | LC_ALL=C sort)

# The median of $runs wall-clock seconds of a command: on a machine busy
# with other work the middle run moves least with the load.
best() {
  for _ in $(seq "$runs"); do
    "$@" >/dev/null 2>&1 || true
    cat "$work/.t"
  done | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
timed() { local s=$(date +%s.%N); "$@"; local e=$(date +%s.%N); awk "BEGIN{print $e - $s}" > "$work/.t"; }

compress_ours() { rm -f "$work/B.AR"; (cd "$work/files" && "$archiver" a ../B.AR F*.DAT >/dev/null); }
compress_one() { rm -f "$work/B1.AR"; (cd "$work/files" && "$archiver" a -j1 ../B1.AR F*.DAT >/dev/null); }
compress_jlha() { rm -f "$work/jlha.lzh"; (cd "$work/files" && jlha c1o5q ../jlha.lzh F*.DAT >/dev/null); }
extract_ours() {
  rm -f "$work/C/OUT/"*
  "$dosinst" --headless --drive "C=$work/C" >/dev/null
}
extract_lhasa() { rm -f "$work/lhasa/"*; (cd "$work/lhasa" && lhasa xqf ../B.lzh); }

t_ours_c=$(best timed compress_ours)
t_one_c=$(best timed compress_one)
cmp -s "$work/B.AR" "$work/B1.AR" || { echo "dosinst-archive: -j1 made another archive" >&2; exit 1; }
rm -f "$work/B.AR"
(cd "$work/files" && /usr/bin/time -f '%M' -o "$work/.rss" "$archiver" a ../B.AR F*.DAT >/dev/null)
rss_c=$(tail -n 1 "$work/.rss")
t_jlha_c=$(best timed compress_jlha)
cp "$work/B.AR" "$work/C/B.AR"
python3 "$relabel" to-lh "$work/B.AR" "$work/B.lzh"
printf 'let ExEcho& = 0\nextract "B.AR" "C:\\OUT" "*"\nquit\n' > "$work/C/INSTALL.SCR"
t_ours_x=$(best timed extract_ours)
t_lhasa_x=$(best timed extract_lhasa)

# Both extractions must give the original files.
for f in "$work/files/"*; do
  n=$(basename "$f")
  cmp -s "$f" "$work/C/OUT/$n" || { echo "dosinst extracted $n wrongly" >&2; exit 1; }
  [ -f "$work/lhasa/$n" ] || n=$(echo "$n" | tr 'A-Z' 'a-z')
  cmp -s "$f" "$work/lhasa/$n" || { echo "lhasa extracted $n wrongly" >&2; exit 1; }
done

size_ours=$(stat -c %s "$work/B.AR")
size_jlha=$(stat -c %s "$work/jlha.lzh")
mb=$(awk "BEGIN{print $total / 1000000}")
threads=$(nproc)
echo "data: $i files, $total bytes (median of $runs runs); threads: $threads"
printf '%-34s %10s %12s %10s\n' "task" "seconds" "MB/s" "bytes"
row() { printf '%-34s %10.3f %12.1f %10s\n' "$1" "$2" "$(awk "BEGIN{print $mb / $2}")" "$3"; }
row "extract: dosinst (ExEcho& 0)" "$t_ours_x" "-"
row "extract: lhasa" "$t_lhasa_x" "-"
row "compress: dosinst-archive all cores" "$t_ours_c" "$size_ours"
row "compress: dosinst-archive 1 thread" "$t_one_c" "$size_ours"
row "compress: jlha c1o5" "$t_jlha_c" "$size_jlha"
echo "memory: dosinst-archive a, all cores $rss_c kB"
awk "BEGIN{printf \"extract throughput dosinst/lhasa: %.2fx (goal 6x)\n\", $t_lhasa_x / $t_ours_x}"
awk "BEGIN{printf \"compressed size dosinst-archive/jlha: %.4f (goal <= 1), time %.2fx of jlha's (%.2fx on one thread)\n\", $size_ours / $size_jlha, $t_ours_c / $t_jlha_c, $t_one_c / $t_jlha_c}"
