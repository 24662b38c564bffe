#!/usr/bin/env bash
# Builds the Debian package lumikado_1.12-1_amd64.deb.
#
#   package.sh                      installs what is missing, builds the program
#                                   alone in build-app/ and packages it there
#   package.sh <build> [<folder>]   packages a build folder that is already built
#                                   (with the front end), into <folder> or <build>
#
# The package's maintainer is DEBFULLNAME <DEBEMAIL>, as Debian's own tools
# read them, or else the author of the commit being packaged.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  bash scripts/setup.sh
  cmake -S . -B build-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMIKADO_TESTS=OFF -DLUMIKADO_BENCH=OFF >/dev/null
  cmake --build build-app -j"$(nproc)"
  set -- build-app
fi
build=$(realpath "$1")
out=$(realpath -m "${2:-$1}")
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "package: $build is not a build folder of the program with its front end"
  exit 1
fi

if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
  maintainer=$(git log -1 --format='%an <%ae>' 2>/dev/null) || maintainer=""
fi
if [[ ! "$maintainer" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]]; then
  echo "package: no maintainer; set DEBFULLNAME and DEBEMAIL (got '$maintainer')"
  exit 1
fi

# The Debian changelog with the maintainer's name, compressed as policy asks.
mkdir -p "$out/debian"
changelog=$(<packaging/changelog.Debian)
shopt -u patsub_replacement 2>/dev/null || true
printf '%s\n' "${changelog//@MAINTAINER@/$maintainer}" >"$out/debian/changelog.Debian"
gzip -9nf "$out/debian/changelog.Debian"

LUMIKADO_DEBIAN_CHANGELOG="$out/debian/changelog.Debian.gz" \
  cpack --config "$build/CPackConfig.cmake" -B "$out" \
  -D CPACK_DEBIAN_PACKAGE_MAINTAINER="$maintainer" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
# CPack names the package: lumikado_<version>-<revision>_<architecture>.deb.
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$out/cpack.log")
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  cat "$out/cpack.log"
  echo "package: no package was made"
  exit 1
fi
echo "$deb"
