#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One command from a fresh Debian 12 machine to every test passing: the unit,
# widget and end-to-end tests in build/, then the soak under AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ (VANTREL_SOAK_TRANSACTIONS or
# VANTREL_SOAK_SECONDS change its length).
#
# The sanitizer build runs beside the main build, and the soak beside the
# tests of build/: the main build leaves a core idle while it waits on a
# precompiled header or a link, the tests while they wait on a pseudo-terminal
# or a timer. What the two print goes to build-asan/build.log and
# build-asan/soak.log and is shown when each has ended.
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
setsid --wait cmake --build build-asan -j"$(nproc)" --target soak_tests >build-asan/build.log 2>&1 &
asan_build=$!
background+=("$asan_build")
scripts/build.sh
finish "$asan_build" build-asan/build.log

(cd build-asan && exec setsid --wait ctest --output-on-failure -L soak) >build-asan/soak.log 2>&1 &
soak=$!
background+=("$soak")
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" -LE soak "$@")
finish "$soak" build-asan/soak.log
