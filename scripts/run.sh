#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One command from a fresh Debian 12 machine to the tool talking to a
# simulated unit: installs what is missing, builds, starts vantrel-sim on a
# pseudo-terminal, points the tool's settings file at it and opens the tool.
# Extra arguments go to vantrel-sim (for example: --type 10007 --bad-crc 0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh

build="$PWD/build"
device="$build/ttyVANTREL"
ini="$build/vantrel-tool.ini"

"$build/vantrel-sim" --link "$device" "$@" >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$device" ] && break; sleep 0.1; done

# Point RTUPORT at the simulator, keeping the rest of an existing file.
if [ -f "$ini" ] && grep -q '^RTUPORT=' "$ini"; then
  sed -i "s|^RTUPORT=.*|RTUPORT=$device|" "$ini"
elif [ -f "$ini" ] && grep -q '^\[COMMS\]' "$ini"; then
  sed -i "/^\[COMMS\]/a RTUPORT=$device" "$ini"
else
  printf '[COMMS]\nRTUPORT=%s\n' "$device" >> "$ini"
fi

"$build/vantrel-tool"
