#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks as a release build in build-bench/ and runs them: link_bench (the link
# beside libmodbus, reading the live block in turns), then tool_bench.py (the whole tool polling
# the simulator, beside mbpoll and the plain-Qt floor label_floor, and --report), then
# relay_bench.py (the tool, mbpoll and a plain libmodbus loop through a relay that hands replies
# over in a USB adapter's packets), then stopped_master_bench.py (the tool's link and libmodbus,
# each stopped with SIGSTOP for a while after every request). Each starts vantrel-sim itself; the tool runs as a copy under
# a name of its own, so it runs beside any other vantrel-tool. Arguments go to link_bench, for
# example --case paced_9600 or --rounds 5; TOOL_BENCH_ARGS goes to tool_bench.py, for example
# TOOL_BENCH_ARGS="--seconds 60 --baud 9600", RELAY_BENCH_ARGS to relay_bench.py, for example
# RELAY_BENCH_ARGS="--timer-ms 16 --rounds 5", and STOPPED_BENCH_ARGS to stopped_master_bench.py,
# for example STOPPED_BENCH_ARGS="--stop-ms 8 113".
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j"$(nproc)" --target link_bench label_floor modbus_loop autobaud_bench \
  link_loop vantrel-sim vantrel-tool
build-bench/link_bench "$@"
# shellcheck disable=SC2086  # the extra arguments are meant to split
/usr/bin/python3 bench/tool_bench.py build-bench/vantrel-tool build-bench/vantrel-sim \
  build-bench/label_floor ${TOOL_BENCH_ARGS:-}
# shellcheck disable=SC2086  # the extra arguments are meant to split
/usr/bin/python3 bench/relay_bench.py build-bench/vantrel-tool build-bench/vantrel-sim \
  build-bench/modbus_loop build-bench/autobaud_bench ${RELAY_BENCH_ARGS:-}
# shellcheck disable=SC2086  # the extra arguments are meant to split
/usr/bin/python3 bench/stopped_master_bench.py build-bench/link_loop build-bench/modbus_loop \
  build-bench/vantrel-sim ${STOPPED_BENCH_ARGS:-}
