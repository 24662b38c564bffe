#!/usr/bin/env bash
# Runs clang-tidy 14 with the project's .clang-tidy over every source file of
# the program, its tests and benchmarks, one file at a time on every core.
# Any finding fails.
#
# The static analyzer (clang-analyzer-*) runs over the program's own code.
# In the tests and benchmarks, whose bodies are GoogleTest's and Benchmark's
# macros expanded, it walked every path of those macros: about 40 s of
# processor time a test file against 6 s for every other check, most of
# lint's time, for findings in code that ships nowhere. They get every other
# check.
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
# The program's files first: with the analyzer they take longest, so the
# cores end together.
{
  printf '%s\n' "${files[@]}" | grep -vE "^$PWD/(tests|bench)/" | sed 's/^/program /'
  printf '%s\n' "${files[@]}" | grep -E "^$PWD/(tests|bench)/" | sed 's/^/test /'
} | xargs -P"$(nproc)" -L1 sh -c '
  build=$0 kind=$1 file=$2
  if [ "$kind" = test ]; then set -- --checks=-clang-analyzer-*; else set --; fi
  exec clang-tidy-14 -p "$build" --quiet --use-color=false "$@" "$file"' "$build"
echo "lint: ${#files[@]} files clean"
