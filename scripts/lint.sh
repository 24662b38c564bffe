#!/usr/bin/env bash
# Runs clang-tidy 14 with the project's .clang-tidy over every source file of
# the program, its tests and benchmarks, one file at a time on every core.
# Any finding fails.
#
# The compile commands come from a folder that is only configured, not built
# (default build-lint/): each file compiled on its own, without precompiled
# headers (clang-tidy cannot read GCC's), warnings as errors as in the
# builds. Another folder may be named; it is configured the same way.
#
#   bash scripts/lint.sh
#   clang-tidy-14 -p build-lint app/form1.cpp     # one file, once configured
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-lint}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIKADO_WERROR=ON -DCMAKE_UNITY_BUILD=OFF -DLUMIKADO_PCH=OFF >/dev/null
# Each source file once (CMake writes absolute paths), in the source tree only.
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\?$/\1/p' "$build/compile_commands.json" |
  grep "^$PWD/" | grep -v "^$PWD/build" | sort -u)
printf '%s\n' "${files[@]}" |
  xargs -P"$(nproc)" -n1 clang-tidy-14 -p "$build" --quiet --use-color=false
echo "lint: ${#files[@]} files clean"
