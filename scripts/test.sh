#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build with
# warnings as errors, then the whole suite again under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DLUMIKADO_WERROR=ON
(cd build && ctest --output-on-failure -j"$(nproc)")
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIKADO_SANITIZE=ON \
  -DLUMIKADO_WERROR=ON -DLUMIKADO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)")
