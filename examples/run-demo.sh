#!/usr/bin/env bash
# Runs the demo installer in this terminal: its program file INSTALL.EXE
# on a labelled floppy A:, a fresh scratch folder with a small AUTOEXEC.BAT
# and CONFIG.SYS as the hard disk C:. At the end it says where the
# installed files went.
#   examples/run-demo.sh BUILD_DIR [more dosinst options, e.g. --log FILE]
set -euo pipefail
build=${1:-build-release}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
case "$build" in /*) ;; *) build="$top/$build" ;; esac

program="$build/examples/demo/INSTALL.EXE"
if [ ! -f "$program" ]; then
  echo "run-demo: $program is missing; build it with: cmake --build $build --target demo_installer" >&2
  exit 2
fi

base=$(mktemp -d "${TMPDIR:-/tmp}/dosinst-demo.XXXXXX")
floppy="$base/floppy-a"
disk="$base/drive-c"
mkdir -p "$floppy" "$disk"
cp "$program" "$floppy/INSTALL.EXE"
cp "$here/demo/hd/"* "$disk/"

status=0
"$build/dosinst" --drive "A=$floppy,floppy,label=DEMO" --drive "C=$disk,hd" \
  --program "$floppy/INSTALL.EXE" "$@" || status=$?

echo "The demo installer ended with exit code $status."
echo "Its hard disk C: is the folder $disk"
if [ -d "$disk" ]; then
  (cd "$disk" && find . -mindepth 1 | sort | sed 's|^\./|  C:/|')
fi
exit "$status"
