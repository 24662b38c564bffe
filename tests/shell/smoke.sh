#!/usr/bin/env bash
# Starts the real program on a virtual X server, finds its window by its
# title, opens a JPEG through the open dialog as a user would, takes a
# screenshot of each working tab, and closes it with Alt+F4, answering the
# question with Enter (yes). Then starts it again on a JPEG named on the
# command line, as a file manager's "Open with" does.
#
#   smoke.sh <program> <folder for the screenshots>
#
# The result does not depend on the caller's locale: the tools match the
# Japanese titles in UTF-8, and the program starts with no locale at all, as
# in a bare container.
set -euo pipefail
export LC_ALL=C.UTF-8

if [ "${1:-}" != --inside ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$@"
fi
program=$2
out=$3
mkdir -p "$out"
rm -f "$out"/*.png

fail() {
  echo "smoke: $*" >&2
  exit 1
}

# Waits until a visible window whose title matches the pattern exists, and
# prints its id.
window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
# Waits until no visible window's title matches the pattern.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null || return 0
    sleep 0.1
  done
  fail "a window '$1' did not go away"
}
shot() {
  sleep 0.4
  import -window root "$out/$1.png"
}
# The colour of one screen pixel, as ImageMagick writes it.
pixel() {
  convert "$out/$1.png" -format "%[pixel:p{$2,$3}]" info:
}

convert -size 640x480 gradient:'#ff4000'-'#0040ff' "$out/photo.jpg"

# Starts the program, with no locale, on the given arguments.
start() {
  env -u LC_ALL -u LANG -u LANGUAGE -u LC_CTYPE -u LC_MESSAGES "$program" "$@" \
    >>"$out/program.log" 2>&1 &
  pid=$!
}
# Closes the window with Alt+F4. Enter answers the question with its
# default, No, and the program goes on; asked again, Yes is chosen by hand,
# and the program ends.
close() {
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  question=$(window '^ルミカド$') || fail "no close question"
  xdotool windowfocus --sync "$question"
  xdotool key Return
  gone '^ルミカド$'
  kill -0 $pid 2>/dev/null || fail "Enter at the close question ended the program"
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  question=$(window '^ルミカド$') || fail "no close question the second time"
  xdotool windowfocus --sync "$question"
  xdotool key shift+Tab space
  for _ in $(seq 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill -0 $pid 2>/dev/null && fail "the program did not end"
  wait $pid || fail "the program ended with status $?"
}

: >"$out/program.log"
start
trap 'kill $pid 2>/dev/null || true' EXIT

main=$(window '^ルミカド Ver\.1\.12$') || fail "no window titled ルミカド Ver.1.12"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 577 ] && [ "$HEIGHT" = 463 ] || fail "client area ${WIDTH}x$HEIGHT, not 577x463"
# Centred on the 1024 x 768 screen.
[ $((X + WIDTH / 2 - 512)) -le 1 ] && [ $((512 - X - WIDTH / 2)) -le 1 ] || fail "not centred: x $X"
shot start

# 開く is the first button of the file tab's page, below the tab buttons.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 36 45 click 1
dialog=$(window '^開く$') || fail "no open dialog"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$out/photo.jpg"
xdotool key Return
gone '^開く$'
shot file

# The view: 640 x 480 fitted below the tab band is 497 x 373 at (0, 90);
# the gradient runs from orange at the top to blue at the bottom.
top=$(pixel file $((X + 200)) $((Y + 100)))
bottom=$(pixel file $((X + 200)) $((Y + 450)))
[ "$top" != "$bottom" ] || fail "no picture in the view ($top)"

n=0
for tab in edit trimming resize adjust; do
  n=$((n + 1))
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+Tab
  shot "$n-$tab"
done

close

# "Open with": a file named on the command line, with a Japanese name, opens
# at start.
cp "$out/photo.jpg" "$out/写真.jpg"
start "$out/写真.jpg"
main=$(window '^ルミカド Ver\.1\.12$') || fail "no window for a file given on the command line"
eval "$(xdotool getwindowgeometry --shell "$main")"
sleep 0.5
shot argument
top=$(pixel argument $((X + 200)) $((Y + 100)))
bottom=$(pixel argument $((X + 200)) $((Y + 450)))
[ "$top" != "$bottom" ] || fail "the file given on the command line is not shown ($top)"
# The serial-number save writes beside the photo: the program is in its folder.
[ "$(readlink "/proc/$pid/cwd")" = "$(realpath "$out")" ] ||
  fail "after Open with the program is in $(readlink "/proc/$pid/cwd"), not beside the photo"
close
trap - EXIT
echo "smoke: screenshots in $out"
