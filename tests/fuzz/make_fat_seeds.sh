#!/bin/sh
# Makes the seed images of fuzz_fat_image with mkfs.fat and mtools: a small
# FAT12 volume with files, folders, a long name, attributes and a label, the
# same behind a master boot record, and an empty one.
set -eu
out=$(cd "$(dirname "$0")" && pwd)/seeds/fuzz_fat_image
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
img=$work/v.img
mkfs.fat -C -n SEED "$img" 64 >/dev/null
printf 'quit\r\n' > "$work/INSTALL.SCR"
head -c 3000 /dev/zero | tr '\0' 'x' > "$work/BIG.DAT"
printf 'long' > "$work/Long Name.txt"
mmd -i "$img" ::/SUB ::/SUB/DEEP
mcopy -i "$img" "$work/INSTALL.SCR" "$work/BIG.DAT" "$work/Long Name.txt" ::/
mcopy -i "$img" "$work/INSTALL.SCR" ::/SUB/DEEP/
mattrib -i "$img" +r +h ::/INSTALL.SCR
cp "$img" "$out/floppy.img"
# A master boot record with one FAT12 partition from sector 1.
python3 - "$img" "$out/harddisk.img" <<'PY'
import sys
vol = open(sys.argv[1], 'rb').read()
mbr = bytearray(512)
mbr[446:462] = bytes([0x80, 0, 0, 0, 0x01, 0, 0, 0]) + (1).to_bytes(4, 'little') + (len(vol) // 512).to_bytes(4, 'little')
mbr[510:512] = b'\x55\xaa'
open(sys.argv[2], 'wb').write(bytes(mbr) + vol)
PY
mkfs.fat -C "$work/e.img" 64 >/dev/null
cp "$work/e.img" "$out/empty.img"
