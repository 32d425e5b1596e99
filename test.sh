#!/usr/bin/env bash
# Builds everything and runs every test: first the display-free modules under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz targets), then the full build. The last lines printed are
# CTest's summary of the full build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export SCRIVEL_UNATTENDED=1
jobs=$(nproc)

san_compilers=()
if command -v clang++ >/dev/null 2>&1; then
    san_compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B build-asan -G Ninja -DSCRIVEL_SANITIZE=ON -DSCRIVEL_DEBUG_INFO=OFF "${san_compilers[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build -G Ninja -DSCRIVEL_DEBUG_INFO=OFF >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
