#!/usr/bin/env bash
# Installs what is missing, then every gate in turn:
#   1. the format check;
#   2. the GCC build with warnings as errors, tests and benchmarks, and ctest;
#   3. clang-tidy over that build's compile commands;
#   4. a Clang build under the address and undefined-behaviour sanitizers
#      (tests only) running the whole suite again;
#   5. a thread-sanitizer build of the headless tests running those labelled
#      `threads`;
#   6. the fuzz targets under Clang's libFuzzer, about a minute in all.
# Each stage prints how long it took, and a table of all of them closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

timings=()
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%6d s  %s' $((SECONDS - start)) "$name")")
  echo "== $name: $((SECONDS - start)) s"
}
report() {
  local status=$?
  echo "== stage times (exit $status)"
  [ ${#timings[@]} -eq 0 ] || printf '%s\n' "${timings[@]}"
  printf '%6d s  total\n' "$SECONDS"
}
trap report EXIT

stage setup bash scripts/setup.sh
stage format bash scripts/check_format.sh

stage "gcc build" bash scripts/build.sh -DLUMIKADO_WERROR=ON
gcc_ctest() { (cd build && ctest --output-on-failure -j"$jobs"); }
stage "gcc ctest" gcc_ctest

stage lint bash scripts/lint.sh build

# The second compiler is the sanitizer build, so CI does not grow by a build.
# The compiler is named on the command line: CXX counts only when a
# build folder is first configured.
asan_build() {
  cmake -S . -B build-clang-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMIKADO_SANITIZE=ON -DLUMIKADO_WERROR=ON -DLUMIKADO_BENCH=OFF
  cmake --build build-clang-asan -j"$jobs"
}
asan_ctest() { (cd build-clang-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs"); }
stage "asan build" asan_build
stage "asan ctest" asan_ctest

tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKADO_TSAN=ON \
    -DLUMIKADO_WERROR=ON -DLUMIKADO_SHELL=OFF -DLUMIKADO_BENCH=OFF
  cmake --build build-tsan -j"$jobs" --target lumikado_tests lumikado_threads_tests
}
tsan_ctest() {
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -L threads --no-tests=ignore)
}
stage "tsan build" tsan_build
stage "tsan ctest" tsan_ctest

stage fuzz bash scripts/fuzz.sh
