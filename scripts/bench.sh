#!/usr/bin/env bash
# Builds the benchmarks as a release build in build-bench/ and runs them. The benchmark program
# starts vantrel-sim itself, one per line case. Arguments go to the benchmark program, for
# example --benchmark_filter=paced_9600 or --benchmark_repetitions=3.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j"$(nproc)" --target link_bench vantrel-sim
exec build-bench/link_bench "$@"
