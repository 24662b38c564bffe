#!/usr/bin/env bash
# Installs what is missing, checks the format, then runs the gates in two
# lanes side by side. The stages of a lane depend on each other and run in
# order; the lanes share nothing but the cores, so the serial stretches of
# one (linking, the last long tests of a ctest run) leave room for the other:
#   lane 1: the GCC build with warnings as errors, tests and benchmarks, and
#           ctest; then a thread-sanitizer build of the two headless test
#           programs running the tests labelled `threads`;
#   lane 2: clang-tidy over every source file of the program; then a Clang
#           build under the address and undefined-behaviour sanitizers (tests
#           and fuzz targets) running the whole suite again, and the fuzz
#           targets of that build, about a minute in all.
# Each stage prints its wall time and the processor time of what it ran, and
# a table of all of them closes the run. Lane 2 writes to build-logs/lane2.log,
# which is printed once lane 1 has ended; a lane stops at its first failure,
# and the run fails when either lane failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Processor seconds (user and system) of every command the lane's shell (the
# script's, or lane 2's own) has run to its end. Read from the lane's shell,
# not from the subshell of the command substitution that asks.
ticks=$(getconf CLK_TCK)
lane_pid=$$
cpu_seconds() {
  local stat
  read -ra stat </proc/$lane_pid/stat
  echo $(((stat[15] + stat[16]) / ticks))
}
mkdir -p build-logs
timings=build-logs/stage-times
: >"$timings"
stage() {
  local name=$1 start=$SECONDS cpu
  shift
  cpu=$(cpu_seconds)
  echo "== $name"
  "$@"
  printf '%6d s %7d s  %s\n' $((SECONDS - start)) $(($(cpu_seconds) - cpu)) "$name" >>"$timings"
  echo "== $name: $((SECONDS - start)) s"
}
report() {
  echo "== stage times (exit $1): wall, processor"
  cat "$timings"
  printf '%6d s %7d s  total\n' "$SECONDS" "$(cpu_seconds)"
}
lane2_pid=
finish() {
  local status=$?
  # Lane 2 goes on by itself when lane 1 fails: stop it, as the run has failed.
  if [ -n "$lane2_pid" ] && kill -0 "$lane2_pid" 2>/dev/null; then
    kill -- "-$lane2_pid" 2>/dev/null || true
    wait "$lane2_pid" 2>/dev/null || true
    echo "== lane 2 stopped; its log so far:"
    cat build-logs/lane2.log
  fi
  report "$status"
}
trap finish EXIT

stage setup bash scripts/setup.sh
stage format bash scripts/check_format.sh

# A build folder made here compiles each target's files together and
# precompiles the large headers, which is what a build from scratch gains
# most from; one configured before (an engineer's, with ccache) keeps its
# own settings.
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-DCMAKE_UNITY_BUILD=ON -DLUMIKADO_PCH=ON)
gcc_ctest() { (cd build && ctest --output-on-failure -j"$jobs"); }
# The second compiler is the sanitizer build, so CI does not grow by a
# build; the fuzz targets are built in it too.
asan_ctest() { (cd build-clang-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs"); }
tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKADO_TSAN=ON \
    -DLUMIKADO_WERROR=ON -DLUMIKADO_SHELL=OFF -DLUMIKADO_BENCH=OFF \
    -DCMAKE_UNITY_BUILD=ON -DLUMIKADO_PCH=ON
  cmake --build build-tsan -j"$jobs" --target lumikado_tests lumikado_threads_tests
}
tsan_ctest() {
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -L threads --no-tests=ignore)
}

lane2() {
  set -e
  stage lint bash scripts/lint.sh
  stage "asan build" bash scripts/asan_build.sh
  stage "asan ctest" asan_ctest
  stage fuzz bash scripts/fuzz.sh
}
# A process group of its own (job control), so that it can be stopped whole.
set -m
(
  trap - EXIT
  lane_pid=$BASHPID
  lane2
) >build-logs/lane2.log 2>&1 &
lane2_pid=$!
set +m

stage "gcc build" bash scripts/build.sh -DLUMIKADO_WERROR=ON "${fresh[@]}"
stage "gcc ctest" gcc_ctest
stage "tsan build" tsan_build
stage "tsan ctest" tsan_ctest

echo "== lane 1 passed; waiting for lane 2 (lint, asan, fuzz)"
lane2_status=0
wait "$lane2_pid" || lane2_status=$?
lane2_pid=
echo "== lane 2 as it ran (exit $lane2_status):"
cat build-logs/lane2.log
exit "$lane2_status"
