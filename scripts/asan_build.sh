#!/usr/bin/env bash
# Configures the Clang build under the address and undefined-behaviour
# sanitizers in build-clang-asan/ and builds the given targets (every one by
# default): the program, all tests, and the fuzz targets as libFuzzer
# programs, so that the tests and the fuzzers share one build.
#
#   bash scripts/asan_build.sh                  # everything
#   bash scripts/asan_build.sh window_fuzzer    # one target
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# The compiler is named on the command line: CXX counts only when a build
# folder is first configured. Files are compiled together per target and the
# large headers precompiled: nobody edits in this folder, it is built whole.
cmake -S . -B build-clang-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMIKADO_SANITIZE=ON -DLUMIKADO_WERROR=ON -DLUMIKADO_BENCH=OFF -DLUMIKADO_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON -DLUMIKADO_PCH=ON
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build build-clang-asan -j"$(nproc)" "${targets[@]}"
