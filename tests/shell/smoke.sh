#!/usr/bin/env bash
# Starts the real program on a virtual X server, finds its window by its
# title, opens a JPEG through the open dialog as a user would, opens the
# folder's next photo with PageDown, takes a screenshot of each working tab,
# then of the adjust and file tabs at the smallest client area, and closes it
# with Alt+F4, answering the question with Enter (yes). Then starts it again
# on a JPEG named on the command line, as a file manager's "Open with" does.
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

# Every wait below is for an event, never for a span of time; `patience`
# seconds only keep a broken program from hanging the test (a busy machine
# can be slow).
patience=60
# Waits until a visible window whose title matches the pattern exists, and
# prints its id.
window() {
  timeout $patience xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
# Waits until no visible window's title matches the pattern.
gone() {
  local end=$((SECONDS + patience))
  while [ $SECONDS -lt $end ]; do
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
# Takes screenshots until the view shows a picture: the gradient runs from
# orange at the top to blue at the bottom (640 x 480 fitted below the tab
# band is 497 x 373 at (0, 90)). Opening runs beside the window.
picture_shown() {
  local end=$((SECONDS + patience))
  while [ $SECONDS -lt $end ]; do
    shot "$1"
    top=$(pixel "$1" $((X + 200)) $((Y + 100)))
    bottom=$(pixel "$1" $((X + 200)) $((Y + 450)))
    [ "$top" != "$bottom" ] && return 0
  done
  return 1
}

convert -size 640x480 gradient:'#ff4000'-'#0040ff' "$out/photo.jpg"

# Starts the program, with no locale, on the given arguments.
start() {
  env -u LC_ALL -u LANG -u LANGUAGE -u LC_CTYPE -u LC_MESSAGES "$program" "$@" \
    >>"$out/program.log" 2>&1 &
  pid=$!
}
# Closes the window with Alt+F4. A picture is shown, so the question's title,
# the program's name alone, is not the window's, which names the file. Enter
# answers the question with its default, No, and the program goes on; asked
# again, Yes is chosen by hand, and the program ends.
close() {
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  question=$(window '^ルミカド Ver\.1\.12$') || fail "no close question"
  xdotool windowfocus --sync "$question"
  xdotool key Return
  gone '^ルミカド Ver\.1\.12$'
  kill -0 $pid 2>/dev/null || fail "Enter at the close question ended the program"
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
  question=$(window '^ルミカド Ver\.1\.12$') || fail "no close question the second time"
  xdotool windowfocus --sync "$question"
  xdotool key shift+Tab space
  local end=$((SECONDS + patience))
  while [ $SECONDS -lt $end ]; do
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
picture_shown file || fail "no picture in the view ($top)"
# The title names the file shown.
window '^photo\.jpg — ルミカド Ver\.1\.12$' >/dev/null || fail "the title does not name photo.jpg"

# PageDown (次の画像) replaces the unchanged photo by the folder's next one,
# photo2.jpg, a gradient of other colours.
convert -size 640x480 gradient:'#00c000'-'#c000c0' "$out/photo2.jpg"
xdotool windowfocus --sync "$main"
xdotool key Next
shot next
[ "$(pixel next $((X + 200)) $((Y + 100)))" != "$top" ] || fail "PageDown did not open photo2.jpg"

n=0
for tab in edit trimming resize adjust; do
  n=$((n + 1))
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+Tab
  shot "$n-$tab"
done

# At the smallest client area every control of the pages still has its
# place: the adjust tab, then back to the file tab.
xdotool windowsize --sync "$main" 561 110
shot min-adjust
for _ in 1 2 3 4; do xdotool key ctrl+shift+Tab; done
shot min-file

close

# "Open with": a file named on the command line, with a Japanese name, opens
# at start.
cp "$out/photo.jpg" "$out/写真.jpg"
start "$out/写真.jpg"
main=$(window '^写真\.jpg — ルミカド Ver\.1\.12$') || fail "no window for a file given on the command line"
eval "$(xdotool getwindowgeometry --shell "$main")"
picture_shown argument || fail "the file given on the command line is not shown ($top)"
# The serial-number save writes beside the photo: the program is in its folder.
[ "$(readlink "/proc/$pid/cwd")" = "$(realpath "$out")" ] ||
  fail "after Open with the program is in $(readlink "/proc/$pid/cwd"), not beside the photo"
close
trap - EXIT
echo "smoke: screenshots in $out"
