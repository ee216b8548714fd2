#!/usr/bin/env bash
# Renders the demo installer's welcome screen as docs/demo-screen.png: a
# headless run of the demo writes its --screen-html page, headless Chromium
# takes the screenshot of the first snapshot.
#   docs/make_demo_screen.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/c" "$work/profile"
cp "$build/examples/demo/INSTALL.EXE" "$work/a/"
cp examples/demo/hd/AUTOEXEC.BAT examples/demo/hd/CONFIG.SYS "$work/c/"
echo "snap Esc" > "$work/keys"
"$build/dosinst" --headless --keys "$work/keys" --screen-html "$work/page.html" \
  --drive "A=$work/a,floppy,label=DEMO" --drive "C=$work/c" --program "$work/a/INSTALL.EXE" || true
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --hide-scrollbars --run-all-compositor-stages-before-draw "${sandbox[@]}" --user-data-dir="$work/profile" --window-size=816,540 \
  --screenshot="$PWD/docs/demo-screen.png" "file://$work/page.html#s1" 2>/dev/null
echo "docs/demo-screen.png written"
