#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no
# benchmarks) in its own folder, and starts it; arguments go to the program
# (files to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIKADO_TESTS=OFF -DLUMIKADO_BENCH=OFF >/dev/null
cmake --build build-app -j"$(nproc)" --target lumikado
if [ -x build-app/shell/lumikado ]; then
  exec build-app/shell/lumikado "$@"
fi
echo "The window needs Qt 6 Widgets (scripts/setup.sh installs it); it was not found."
exit 1
