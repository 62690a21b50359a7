#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --tests
cmake -S . -B build-test -G Ninja -DGLAZEMIX_WERROR=ON -DGLAZEMIX_BENCHMARKS=ON >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
