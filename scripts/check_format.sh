#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format 14 makes of it
# with the project's .clang-format. To mend: clang-format-14 -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inc')
clang-format-14 --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files match .clang-format"
