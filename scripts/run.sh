#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/shell/lumikado ]; then
  exec build/shell/lumikado
fi
echo "The window comes with the Qt front end (shell/), which is not built yet."
