#!/usr/bin/env bash
# Decoding and extracting at three sizes, side by side with the peers:
#  - decode 100 MB: `dosinst-archive t` (decode and CRC of every member)
#    against `gzip -dc` of the same bytes as one file (gzip -6);
#  - extract 1, 10 and 100 MB headless (ExEcho& 0) against lhasa
#    extracting the same archive exported as a standard .lzh.
# The data are the first files of the host's programs, libraries and
# documents, in name order, up to each size. Prints "name value" lines,
# median seconds of RUNS runs (default 3), bytes for the sizes.
# Usage: bench/archive/scaling.sh DOSINST DOSINST-ARCHIVE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/lib.sh"
dosinst=$1
archiver=$2
runs=${RUNS:-3}
BENCH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/dosinst-scaling.XXXXXX")
trap 'rm -rf "$BENCH_WORK"' EXIT
W=$BENCH_WORK

mapfile -t pool < <(find /usr/bin /usr/lib /usr/share /usr/include -maxdepth 3 -type f -size +20k -size -3M \
                      2>/dev/null | LC_ALL=C sort)

# make_set NAME BYTES: copies files of the pool into $W/NAME/files until
# BYTES are reached, packs them into $W/NAME/C/B.AR and exports B.lzh.
make_set() {
  local name=$1 limit=$2 total=0 i=0 f
  mkdir -p "$W/$name/files" "$W/$name/C/OUT" "$W/$name/lhasa"
  for f in "${pool[@]}"; do
    [ -r "$f" ] || continue
    i=$((i + 1))
    cp "$f" "$W/$name/files/$(printf 'F%05d.DAT' "$i")"
    total=$((total + $(stat -c %s "$f")))
    [ "$total" -ge "$limit" ] && break
  done
  (cd "$W/$name/files" && "$archiver" a ../C/B.AR F*.DAT >/dev/null)
  "$archiver" export "$W/$name/C/B.AR" "$W/$name/B.lzh" >/dev/null
  printf 'let ExEcho& = 0\r\nextract "B.AR" "C:\\OUT" "*"\r\nquit\r\n' > "$W/$name/C/INSTALL.SCR"
  echo "size_$name $total"
}

extract_ours() { rm -rf "$W/$1/C/OUT" && mkdir "$W/$1/C/OUT" && "$dosinst" --headless --drive "C=$W/$1/C"; }
extract_lhasa() { rm -rf "$W/$1/lhasa" && mkdir "$W/$1/lhasa" && (cd "$W/$1/lhasa" && lhasa xqf ../B.lzh); }

for set in 1:1000000 10:10000000 100:100000000; do
  name=mb${set%%:*}
  make_set "$name" "${set#*:}"
  echo "extract_ours_$name $(median_of "$runs" extract_ours "$name")"
  command -v lhasa >/dev/null && echo "extract_lhasa_$name $(median_of "$runs" extract_lhasa "$name")"
  # Both must give the files back.
  for f in "$W/$name/files/"*; do
    cmp -s "$f" "$W/$name/C/OUT/$(basename "$f")" || { echo "dosinst extracted $(basename "$f") wrongly" >&2; exit 1; }
  done
done

# Decoding alone: the 100 MB set.
cat "$W/mb100/files/"* | gzip -6 > "$W/all.gz"
echo "decode_ours $(median_of "$runs" "$archiver" t "$W/mb100/C/B.AR")"
echo "decode_gzip $(median_of "$runs" gzip -dc "$W/all.gz")"
exit 0
