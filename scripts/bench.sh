#!/usr/bin/env bash
# Builds the optimised tree with the benchmarks and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF \
      -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
