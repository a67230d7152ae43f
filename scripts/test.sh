#!/usr/bin/env bash
# Builds the framework and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs all tests. CMAKE_BUILD_PARALLEL_LEVEL
# limits the build's jobs and the tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build=build-test
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
# Line tables only, compressed: sanitizer reports keep file and line while
# some two hundred test programs fit on a small build disk.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON \
      -DOSTREL_BUILD_TESTS=ON -DOSTREL_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1 -gz -O1"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
