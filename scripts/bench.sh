#!/usr/bin/env bash
# Builds the optimised tree with the benchmarks and runs them.
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

# Packages only the benchmarks need: tcmalloc, the allocator's peer.
bench_packages=(libgoogle-perftools-dev)
bench_missing=()
for p in "${bench_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    bench_missing+=("$p")
  fi
done
if [ ${#bench_missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${bench_missing[@]}"
fi

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF \
      -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=ON
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
