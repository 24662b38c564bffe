#!/usr/bin/env bash
# Our whole save of a 24-megapixel photo (encode and write the file) beside
# cjpeg encoding the same pixels with the same settings, in one run:
#   bash bench/save_vs_cjpeg.sh [build-dir]
# Both sides start from the same PPM. Our tool's time for reading it into a
# bitmap (--read-only) is taken off its total, since the program saves a
# picture it already holds; cjpeg's time keeps its own reading, which is
# streamed row by row and costs little. OUT_DIR picks the folder written to
# (fsync costs depend on its disk); RUNS the number of timed runs.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-20}

need=()
command -v cjpeg >/dev/null || need+=(libjpeg-turbo-progs)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v python3 >/dev/null || need+=(python3)
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y "${need[@]}"
fi

tool=$build/bench/save_tool
cmake --build "$build" --target save_tool >/dev/null

work=$(mktemp -d "${OUT_DIR:-${TMPDIR:-/tmp}}/save-vs-cjpeg.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$tool" --make-ppm "$work/photo.ppm"

hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n cjpeg "cjpeg -dct float -quality 90 -baseline -outfile $work/cjpeg.jpg $work/photo.ppm" \
  -n read-only "$tool --read-only $work/photo.ppm" \
  -n save "$tool $work/photo.ppm $work/ours.jpg" \
  -n save-without-fsync "$tool --no-fsync $work/photo.ppm $work/ours-nofsync.jpg"

if cmp -s "$work/cjpeg.jpg" "$work/ours.jpg"; then
  echo "The two files are byte for byte the same."
else
  echo "The two files differ." >&2
fi

python3 - "$work/times.json" <<'PY'
import json, sys
median = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
for name, ms in median.items():
    print(f"{name:>20}: median {ms:7.1f} ms")
for name in ("save", "save-without-fsync"):
    ours = median[name] - median["read-only"]
    print(f"{name:>20}: {ours:7.1f} ms without reading the PPM, "
          f"{ours / median['cjpeg']:.3f} x cjpeg")
PY
