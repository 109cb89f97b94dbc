#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One command from a fresh Debian 12 machine to every test passing: the unit,
# widget and end-to-end tests in build/, then the soak under AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ (VANTREL_SOAK_TRANSACTIONS or
# VANTREL_SOAK_SECONDS change its length).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" -LE soak "$@")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target soak_tests
cd build-asan
ctest --output-on-failure -L soak
