#!/usr/bin/env bash
# Saves every JPEG of a folder unedited through the program's encoder (as
# 'k-' saves it) and compares what exiftool reads in the EXIF, XMP, IPTC and
# ICC groups of the original and the saved file. The tags a save makes true
# of the saved picture (orientation, size, thumbnail, time of the change) are
# left out of the comparison. Checks that djpeg opens every saved file.
#   bash bench/metadata_roundtrip.sh BUILD_DIR FOLDER
set -euo pipefail
build=${1:?build folder}
folder=${2:?folder of JPEG files}
tool="$build/bench/resave_tool"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Tags a save changes on purpose (the thumbnail's among them, rebuilt from the
# saved picture), and the ones that only say where a block
# lies in the file.
changed='StripOffsets|StripByteCounts|RowsPerStrip|Orientation|ExifImageWidth|ExifImageHeight|ImageWidth|ImageHeight|ImageLength|PixelXDimension|PixelYDimension|ModifyDate|OffsetTime|ThumbnailOffset|ThumbnailLength|ThumbnailImage|PreviewImageStart|PreviewImageLength|Thumbnails|MakerNoteOffset|ExifByteOrder|CurrentIPTCDigest|IPTCDigest|NativeDigest|XMPToolkit|Compression'
groups='^-(IFD0|IFD1|ExifIFD|GPS|InteropIFD|SubIFD|XMP-[^:]*|IPTC|Photoshop|ICC-[^:]*|ICC_Profile|MakerNotes|Canon|Nikon|Sony|Olympus|Panasonic|Pentax|Fujifilm|Samsung|Apple|[A-Za-z]*MakerNote[^:]*):'

files=0 same=0 differ=0 failed=0 djpeg_failed=0
for f in "$folder"/*.jpg "$folder"/*.JPG "$folder"/*.jpeg; do
  [ -s "$f" ] || continue
  files=$((files + 1))
  name=$(basename "$f")
  saved="$out/k-$name"
  if ! "$tool" "$f" "$saved" >"$out/log" 2>&1; then
    echo "FAILED to save: $name: $(cat "$out/log")"
    failed=$((failed + 1))
    continue
  fi
  if [ -s "$out/log" ]; then echo "$name: $(cat "$out/log")"; fi
  djpeg "$saved" >/dev/null 2>&1 || { echo "djpeg refuses $name"; djpeg_failed=$((djpeg_failed + 1)); }
  tags() { exiftool -args -a -G1 -n "$1" | { grep -E "$groups" || true; } |
    { grep -Ev "^-[^:]*:($changed)=" || true; } | sort; }
  tags "$f" >"$out/a"
  tags "$saved" >"$out/b"
  if cmp -s "$out/a" "$out/b"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "== $name: $(wc -l <"$out/a") tags before; lost or changed (<), new (>):"
    comm -23 "$out/a" "$out/b" | cut -c1-160 | head -20 | sed 's/^/  < /'
    comm -13 "$out/a" "$out/b" | cut -c1-160 | head -5 | sed 's/^/  > /'
  fi
done
echo "files $files, every tag kept $same, some tag lost or changed $differ, save failed $failed, djpeg refused $djpeg_failed"
