#!/usr/bin/env bash
# Installs what is missing, then every gate in turn:
#   1. the format check;
#   2. the GCC build with warnings as errors, tests and benchmarks, and ctest;
#   3. clang-tidy over that build's compile commands;
#   4. a Clang build under the address and undefined-behaviour sanitizers
#      (tests only) running the whole suite again;
#   5. a thread-sanitizer build of the headless tests running those labelled
#      `threads`.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/setup.sh
bash scripts/check_format.sh

bash scripts/build.sh -DLUMIKADO_WERROR=ON
(cd build && ctest --output-on-failure -j"$jobs")

bash scripts/lint.sh build

# The second compiler is the sanitizer build, so CI does not grow by a build.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMIKADO_SANITIZE=ON -DLUMIKADO_WERROR=ON -DLUMIKADO_BENCH=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKADO_TSAN=ON \
  -DLUMIKADO_WERROR=ON -DLUMIKADO_SHELL=OFF -DLUMIKADO_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target lumikado_tests lumikado_threads_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -L threads --no-tests=ignore)
