#!/usr/bin/env bash
# Builds an example installer with the two tools: one program file that
# carries its script (:SELF.SCR, scrambled) and its archive (:install.AR,
# plain, as extract reads it) as linked records.
#   tools/make_example_installer.sh BUILD_DIR OUT_DIR
# Then: BUILD_DIR/dosinst --drive C=OUT_DIR --program OUT_DIR/INSTALL.EXE
set -euo pipefail
build=${1:?build directory}
out=${2:?output directory}
records=$build/tools/records/dosinst-records
archiver=$build/tools/archive/dosinst-archive
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files to install.
printf 'Beispielspiel 1.0\r\nViel Spa\xe1!\r\n' > "$work/LIESMICH.TXT"
head -c 60000 /dev/urandom > "$work/SPIEL.DAT"
for i in $(seq 1 3000); do printf 'Level %d: Monster %d, Schatz %d\r\n' "$i" $((i * 7 % 13)) $((i * 3 % 11)); done > "$work/LEVELS.TXT"

printf '%s\n' \
  'md "C:\SPIEL"' \
  'extract ":install.AR" "C:\SPIEL"' \
  'quit' > "$work/SELF.SCR"

(cd "$work" && "$archiver" a install.AR LIESMICH.TXT SPIEL.DAT LEVELS.TXT >/dev/null)
"$records" new "$out/INSTALL.EXE" >/dev/null
"$records" add "$out/INSTALL.EXE" SELF.SCR "$work/SELF.SCR" --scramble >/dev/null
"$records" add "$out/INSTALL.EXE" :install.AR "$work/install.AR" >/dev/null
"$records" list "$out/INSTALL.EXE"
