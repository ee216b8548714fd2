#!/bin/sh
# Builds the two floppy images of the two-disk example from the files next
# to this script: DISK1.IMG (label DISK1) with INSTALL.EXE, which carries
# the script and the archive of disk1/ as linked records, and DISK2.IMG
# (label DISK2) with the archive TEIL2.AR of disk2/.
#   examples/twodisk/make_disks.sh BUILD_DIR OUT_DIR
# Needs mkfs.fat (dosfstools) and mcopy (mtools). Then:
#   BUILD_DIR/dosinst --drive A=OUT_DIR/DISK1.IMG --drive A=OUT_DIR/DISK2.IMG \
#     --drive C=SOME_FOLDER --program 'A:\INSTALL.EXE'
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build directory}
out=${2:?output directory}
records=$build/tools/records/dosinst-records
archiver=$build/tools/archive/dosinst-archive
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

(cd "$here/disk1" && "$archiver" a "$work/install.AR" LIESMICH.TXT ZWEI.BAT >/dev/null)
(cd "$here/disk2" && "$archiver" a "$work/TEIL2.AR" TEIL2.DAT KARTEN.TXT >/dev/null)
"$records" new "$work/INSTALL.EXE" >/dev/null
"$records" add "$work/INSTALL.EXE" SELF.SCR "$here/INSTALL.SCR" --scramble >/dev/null
"$records" add "$work/INSTALL.EXE" :install.AR "$work/install.AR" >/dev/null

rm -f "$out/DISK1.IMG" "$out/DISK2.IMG"
mkfs.fat -C -n DISK1 "$out/DISK1.IMG" 1440 >/dev/null
mcopy -i "$out/DISK1.IMG" "$work/INSTALL.EXE" ::/
mkfs.fat -C -n DISK2 "$out/DISK2.IMG" 1440 >/dev/null
mcopy -i "$out/DISK2.IMG" "$work/TEIL2.AR" ::/
