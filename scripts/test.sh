#!/usr/bin/env bash
# Installs what is missing, then every gate in turn:
#   1. the format check;
#   2. the GCC build with warnings as errors, tests and benchmarks, and ctest;
#   3. clang-tidy over every source file of that build;
#   4. a Clang build under the address and undefined-behaviour sanitizers
#      (tests and fuzz targets) running the whole suite again;
#   5. a thread-sanitizer build of the two headless test programs running the
#      tests labelled `threads`;
#   6. the fuzz targets of the sanitizer build, about a minute in all.
# Each stage prints its wall time and the processor time of what it ran, and
# a table of all of them closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Processor seconds (user and system) of every command this script has run
# to its end.
ticks=$(getconf CLK_TCK)
cpu_seconds() {
  local stat
  read -ra stat </proc/$$/stat
  echo $(((stat[15] + stat[16]) / ticks))
}
timings=()
stage() {
  local name=$1 start=$SECONDS cpu
  shift
  cpu=$(cpu_seconds)
  echo "== $name"
  "$@"
  timings+=("$(printf '%6d s %7d s  %s' $((SECONDS - start)) $(($(cpu_seconds) - cpu)) "$name")")
  echo "== $name: $((SECONDS - start)) s"
}
report() {
  local status=$?
  echo "== stage times (exit $status): wall, processor"
  [ ${#timings[@]} -eq 0 ] || printf '%s\n' "${timings[@]}"
  printf '%6d s %7d s  total\n' "$SECONDS" "$(cpu_seconds)"
}
trap report EXIT

stage setup bash scripts/setup.sh
stage format bash scripts/check_format.sh

# A build folder made here compiles each target's files together and
# precompiles the large headers, which is what a build from scratch gains
# most from; one configured before (an engineer's, with ccache) keeps its
# own settings.
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-DCMAKE_UNITY_BUILD=ON -DLUMIKADO_PCH=ON)
stage "gcc build" bash scripts/build.sh -DLUMIKADO_WERROR=ON "${fresh[@]}"
gcc_ctest() { (cd build && ctest --output-on-failure -j"$jobs"); }
stage "gcc ctest" gcc_ctest

stage lint bash scripts/lint.sh

# The second compiler is the sanitizer build, so CI does not grow by a
# build; the fuzz targets are built in it too.
asan_ctest() { (cd build-clang-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs"); }
stage "asan build" bash scripts/asan_build.sh
stage "asan ctest" asan_ctest

tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKADO_TSAN=ON \
    -DLUMIKADO_WERROR=ON -DLUMIKADO_SHELL=OFF -DLUMIKADO_BENCH=OFF \
    -DCMAKE_UNITY_BUILD=ON -DLUMIKADO_PCH=ON
  cmake --build build-tsan -j"$jobs" --target lumikado_tests lumikado_threads_tests
}
tsan_ctest() {
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -L threads --no-tests=ignore)
}
stage "tsan build" tsan_build
stage "tsan ctest" tsan_ctest

stage fuzz bash scripts/fuzz.sh
