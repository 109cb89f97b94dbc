#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a Release into build-release/ and makes the Debian package there,
# build-release/vantrel-tool_<version>_<arch>.deb (install it with
# `sudo apt install ./build-release/vantrel-tool_*.deb`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs the build may run.
cmake --build build-release -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cd build-release
cpack -G DEB
desktop-file-validate ../packaging/vantrel-tool.desktop
# Debian's policy: any error or warning fails the package.
lintian --fail-on error,warning vantrel-tool_*.deb
