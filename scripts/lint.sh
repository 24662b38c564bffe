#!/usr/bin/env bash
# Runs clang-tidy 14 with the project's .clang-tidy over every source file of
# the program, its tests and benchmarks, using the compile commands of a
# configured build folder (default build/). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; configure first (bash scripts/build.sh)" >&2
  exit 1
fi
# Each source file once (CMake writes absolute paths), in the source tree only.
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$build/compile_commands.json" |
  grep "^$PWD/" | grep -v "^$PWD/build" | sort -u)
printf '%s\n' "${files[@]}" |
  xargs -P"$(nproc)" -n1 clang-tidy-14 -p "$build" --quiet --use-color=false
echo "lint: ${#files[@]} files clean"
