#!/bin/bash
# Installs the peers from Debian's packages, builds the imaging benchmark and
# prints our medians, on one thread and on every core, beside OpenCV, Pillow
# and libvips on one thread on the same pictures, with the ratios; or, with
# "sets", every kernel at every vector set this processor has beside OpenCV
# held to the same instructions, on one thread.
#
#   bash bench/imaging_peers.sh [build-dir] [repetitions] [all|opencv|sets] [part of a kernel's name]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-imaging}"
repetitions="${2:-9}"

if ! /usr/bin/python3 -c 'import cv2, PIL, numpy' 2>/dev/null || ! command -v vips >/dev/null; then
  apt-get update -qq
  apt-get install -y --no-install-recommends python3-opencv python3-pil python3-numpy libvips-tools
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKADO_SHELL=OFF
fi
ninja -C "$build" imaging_bench

# The Debian packages live in the system's Python, whatever python3 is first
# on the path.
/usr/bin/python3 "$here/bench/imaging_peers.py" "$build/bench/imaging_bench" "$repetitions" "${3:-all}" ${4:+"$4"}
