#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the tool polling the simulated unit under
# Xvfb: the light scheme, a dark scheme (a KDE colour scheme, which Qt reads
# from kdeglobals) and the light scheme at 150 % scaling. Needs a built tool
# and simulator (scripts/build.sh), xvfb-run and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build"
device="$build/ttyVANTREL"
ini="$build/vantrel-tool.ini"
out="$PWD/docs"
work="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$work"' EXIT

"$build/vantrel-sim" --link "$device" --pace --bad-crc 0.02 >/dev/null &
sim=$!
for _ in $(seq 50); do [ -e "$device" ] && break; sleep 0.1; done
[ -f "$ini" ] && cp "$ini" "$work/saved.ini"
printf '[COMMS]\nRTUPORT=%s\nRTUBAUD=57600\n[SETTINGS]\nTEMP=C\n' "$device" > "$ini"

mkdir -p "$work/dark/.config"
cat > "$work/dark/.config/kdeglobals" <<'KDE'
[General]
ColorScheme=BreezeDark
[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=255,255,255
KDE

# shot NAME SCREEN [VAR=VALUE ...]: runs the tool for a few seconds and grabs the screen.
shot() {
  local name=$1 screen=$2
  shift 2
  xvfb-run -a -s "-screen 0 ${screen}x24" env "$@" bash -c '
    "$0" & tool=$!
    sleep 6
    import -window root "$1"
    kill "$tool"; wait "$tool" 2>/dev/null || true' "$build/vantrel-tool" "$work/$name.png"
  convert "$work/$name.png" -trim +repage "$out/$name.png"
}

shot status-light 800x760 HOME="$work"
shot status-dark 800x760 HOME="$work/dark" KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_CURRENT_DESKTOP=KDE
shot status-150 1100x1100 HOME="$work" QT_SCALE_FACTOR=1.5

if [ -f "$work/saved.ini" ]; then cp "$work/saved.ini" "$ini"; else rm -f "$ini"; fi
