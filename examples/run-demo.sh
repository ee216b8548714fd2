#!/usr/bin/env bash
# Runs the example installer in this terminal: its folder is the floppy A:,
# a fresh scratch folder is the hard disk C:.
set -euo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dosinst-c.XXXXXX")
example="$here/hello"
"$top/$build/dosinst" --drive "A=$example,floppy,label=HELLO" --drive "C=$scratch,hd" \
  -f"A:\\INSTALL.SCR" || status=$?
echo "The installer's hard disk C: is the folder $scratch"
exit "${status:-0}"
