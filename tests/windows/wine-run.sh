#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine in a private wine prefix, without a display.
#   wine-run.sh PREFIX                      creates the prefix if it is missing
#   wine-run.sh PREFIX PROGRAM [ARGS...]    runs the program; its exit status is ours
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # The build of the programs may not have made the build folder yet.
    mkdir -p "$WINEPREFIX"
    wineboot --init
    wineserver --wait
fi
if [ $# -gt 0 ]; then
    exec wine "$@"
fi
