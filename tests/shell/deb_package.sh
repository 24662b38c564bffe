#!/usr/bin/env bash
# Makes the Debian package from a built tree with scripts/package.sh, checks
# its control fields and files, runs lintian over it (no error allowed), and
# starts the program from the unpacked package on a virtual X server the way
# a desktop menu would: through the Exec line of the packaged desktop entry,
# on a JPEG file.
#
#   deb_package.sh <source folder> <build folder> <output folder> <version>
set -euo pipefail
export LC_ALL=C.UTF-8

if [ "${1:-}" != --inside ]; then
  for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file lintian xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$@"
fi
source=$2
build=$3
out=$4
version=$5-1
rm -rf "$out"
mkdir -p "$out"

fail() {
  echo "package: $*" >&2
  exit 1
}
# Waits until a visible window whose title matches the pattern exists, and
# prints its id.
window() {
  local ids
  ids=$(timeout 20 xdotool search --sync --onlyvisible --name "$1") || return 1
  echo "${ids%%$'\n'*}"
}

# A maintainer of the test's own, whatever the checkout knows.
name="Lumikado package test"
email="package-test@lumikado.invalid"
maintainer="$name <$email>"
deb=$(DEBFULLNAME=$name DEBEMAIL=$email bash "$source/scripts/package.sh" "$build" "$out" | tail -n 1)
[ "$(basename "$deb")" = "lumikado_${version}_amd64.deb" ] || fail "made '$deb', not lumikado_${version}_amd64.deb"

field() {
  dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = lumikado ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer)"
# The libraries the program links come from dpkg-shlibdeps; the SVG plugin
# that draws the icon and a Japanese font are named by hand.
depends=$(field Depends)
names=$(tr ',|' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libexif12 \
  zlib1g libtbb12 libhwy1 libqt6svg6 fonts-ipafont-gothic; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
description=$(field Description)
grep -q '^ Lumikado is a small' <<<"$description" || fail "no English description"
grep -q '^ ルミカドは写真を' <<<"$description" || fail "no Japanese description"

# Every file in its place, owned by root, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort >"$out/files.txt"
sort >"$out/expected.txt" <<'LIST'
-rwxr-xr-x root/root ./usr/bin/lumikado
-rw-r--r-- root/root ./usr/share/applications/lumikado.desktop
-rw-r--r-- root/root ./usr/share/doc/lumikado/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/lumikado/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/lumikado.svg
-rw-r--r-- root/root ./usr/share/lintian/overrides/lumikado
-rw-r--r-- root/root ./usr/share/man/man1/lumikado.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/org.lumikado.lumikado.metainfo.xml
LIST
diff -u "$out/expected.txt" "$out/files.txt" || fail "the package's files differ from the list above"

root="$out/root"
dpkg-deb -x "$deb" "$root"
cmp "$source/shell/lumikado.desktop" "$root/usr/share/applications/lumikado.desktop"
cmp "$source/shell/lumikado.svg" "$root/usr/share/icons/hicolor/scalable/apps/lumikado.svg"
cmp "$source/shell/org.lumikado.lumikado.metainfo.xml" \
  "$root/usr/share/metainfo/org.lumikado.lumikado.metainfo.xml"
# A new version wants its entry in packaging/changelog.Debian.
zcat "$root/usr/share/doc/lumikado/changelog.Debian.gz" >"$out/changelog"
[ "$(dpkg-parsechangelog -l "$out/changelog" -S Version)" = "$version" ] ||
  fail "the Debian changelog's last entry is not $version"
[ "$(dpkg-parsechangelog -l "$out/changelog" -S Maintainer)" = "$maintainer" ] ||
  fail "the Debian changelog does not name the maintainer"

# Lintian checks what Debian asks of a package: among others a stripped
# program without a search path into the build tree, the copyright file, the
# changelog, the manual page.
lintian --display-level '>=pedantic' --fail-on error "$deb" 2>&1 | tee "$out/lintian.txt" ||
  fail "lintian found errors"

# The program from the package, started as the menu starts it.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/lumikado.desktop")
[ "$exec_line" = "lumikado %F" ] || fail "unexpected Exec line '$exec_line'"
export PATH="$root/usr/bin:$PATH"
[ "$(command -v lumikado)" = "$root/usr/bin/lumikado" ] || fail "lumikado is not the packaged one"
convert -size 640x480 gradient:'#ff4000'-'#0040ff' "$out/photo.jpg"
read -r -a command <<<"$exec_line"
command[1]="$out/photo.jpg"  # %F
env -u LC_ALL "${command[@]}" >"$out/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

main=$(window '^photo\.jpg — ルミカド Ver\.1\.12$') || fail "no window titled photo.jpg — ルミカド Ver.1.12"
eval "$(xdotool getwindowgeometry --shell "$main")"
# The photo is fitted below the tab band: orange at its top, blue at its
# bottom. It opens after the window shows, so the screen is read until it is
# there.
for _ in $(seq 40); do
  sleep 0.25
  import -window root "$out/window.png"
  top=$(convert "$out/window.png" -format "%[pixel:p{$((X + 200)),$((Y + 100))}]" info:)
  bottom=$(convert "$out/window.png" -format "%[pixel:p{$((X + 200)),$((Y + 450))}]" info:)
  [ "$top" = "$bottom" ] || break
done
[ "$top" != "$bottom" ] || fail "the photo is not shown ($top)"

# Alt+F4, and はい on the question whether to close with a picture shown
# (いいえ is the default button: Shift+Tab moves to はい).
xdotool windowfocus --sync "$main"
xdotool key alt+F4
question=$(window '^ルミカド Ver\.1\.12$') || fail "no close question"
xdotool windowfocus --sync "$question"
xdotool key shift+Tab space
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "the program did not end"
wait $pid || fail "the program ended with status $?"
trap - EXIT
echo "package: $deb"
