#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One command from a fresh Debian 12 machine to every test passing: the unit,
# widget and end-to-end tests in build/, then the soak under AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ (VANTREL_SOAK_TRANSACTIONS or
# VANTREL_SOAK_SECONDS change its length), and beside it the configuration
# soak (VANTREL_CONFIG_SOAK_TRANSACTIONS).
#
# The sanitizer build and the Windows platform tests run beside the main
# build, and the soak beside the tests of build/: the main build leaves a core
# idle while it waits on a precompiled header or a link, the tests while they
# wait on a pseudo-terminal or a timer. What each prints goes to
# build-asan/build.log, build/windows.log and build-asan/soak.log and is shown
# when it has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh

# Each step in the background runs in a process group of its own, so that a
# failure elsewhere stops it with everything it started.
background=()
trap 'for group in "${background[@]}"; do kill -- "-$group" 2>/dev/null || true; done' EXIT

# Waits for the background step $1, shows its log $2 and returns its status.
finish() {
  local status=0
  wait "$1" || status=$?
  cat "$2"
  return "$status"
}

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
setsid --wait cmake --build build-asan -j"$(nproc)" --target soak_tests config_soak_tests >build-asan/build.log 2>&1 &
asan_build=$!
background+=("$asan_build")

# The Windows platform tests cross-compile into a folder of their own and make
# a wine prefix there: they need nothing of build/ but its test list, so they
# run beside its build too. Tests picked by arguments run with the others.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
not_here=soak
if [ $# -eq 0 ]; then
  (cd build && exec setsid --wait ctest --output-on-failure -L windows) >build/windows.log 2>&1 &
  windows=$!
  background+=("$windows")
  not_here='soak|windows'
fi
cmake --build build -j"$(nproc)"
finish "$asan_build" build-asan/build.log
# Ended before the tests of build/ start, which time windows and replies of
# their own: only the soak runs beside them.
if [ -n "${windows:-}" ]; then finish "$windows" build/windows.log; fi

(cd build-asan && exec setsid --wait ctest --output-on-failure -L soak) >build-asan/soak.log 2>&1 &
soak=$!
background+=("$soak")
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" -LE "$not_here" "$@")
finish "$soak" build-asan/soak.log
