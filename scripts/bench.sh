#!/usr/bin/env bash
# Builds the benchmarks as a release build in build-bench/ and runs them: link_bench (one poll of
# the link, beside libmodbus), then tool_bench.py (the whole tool polling the simulator). Each
# starts vantrel-sim itself. Arguments go to link_bench, for example
# --benchmark_filter=paced_9600 or --benchmark_repetitions=3; TOOL_BENCH_ARGS goes to
# tool_bench.py, for example TOOL_BENCH_ARGS="--seconds 60 --baud 9600".
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j"$(nproc)" --target link_bench vantrel-sim vantrel-tool
build-bench/link_bench "$@"
# shellcheck disable=SC2086  # the extra arguments are meant to split
/usr/bin/python3 bench/tool_bench.py build-bench/vantrel-tool build-bench/vantrel-sim \
  ${TOOL_BENCH_ARGS:-}
