#!/usr/bin/env bash
# Our whole save of a 24-megapixel photo (encode and write the file) beside
# cjpeg encoding the same pixels with the same settings, in one run:
#   bash bench/save_vs_cjpeg.sh [build-dir]
# Both sides start from the same PPM. Our tool's time for reading it into a
# bitmap (--read-only) is taken off its total, since the program saves a
# picture it already holds; cjpeg's time keeps its own reading, which is
# streamed row by row and costs little. The commands run in interleaved
# rounds, so that a change in the machine's load touches all of them alike;
# the script prints medians of wall time and of CPU time (user + system).
# OUT_DIR picks the folder written to (what fsync costs depends on its
# disk); ROUNDS the number of rounds.
set -euo pipefail

build=${1:-build}
rounds=${ROUNDS:-25}

need=()
command -v cjpeg >/dev/null || need+=(libjpeg-turbo-progs)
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

python3 - "$tool" "$work" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time

tool, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
ppm = f"{work}/photo.ppm"
commands = {
    "cjpeg": ["cjpeg", "-dct", "float", "-quality", "90", "-baseline",
              "-outfile", f"{work}/cjpeg.jpg", ppm],
    "read-only": [tool, "--read-only", ppm],
    "save": [tool, ppm, f"{work}/ours.jpg"],
    "save-without-fsync": [tool, "--no-fsync", ppm, f"{work}/ours-nofsync.jpg"],
}
wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}

def run(name):
    start = time.perf_counter()
    p = subprocess.Popen(commands[name], stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f"{name} failed")
    wall[name].append((time.perf_counter() - start) * 1000)
    cpu[name].append((usage.ru_utime + usage.ru_stime) * 1000)

names = list(commands)
for name in names:  # warm-up
    run(name)
for name in names:
    wall[name].clear()
    cpu[name].clear()
for r in range(rounds):
    for name in names[r % len(names):] + names[:r % len(names)]:
        run(name)

same = open(f"{work}/cjpeg.jpg", "rb").read() == open(f"{work}/ours.jpg", "rb").read()
print("The two files are byte for byte the same." if same else "The two files differ.")
print(f"{rounds} interleaved rounds, medians:")
med = {n: (statistics.median(wall[n]), statistics.median(cpu[n])) for n in names}
for n in names:
    print(f"  {n:>20}: wall {med[n][0]:7.1f} ms   cpu {med[n][1]:7.1f} ms")
base_wall, base_cpu = med["read-only"]
for n in ("save", "save-without-fsync"):
    w, c = med[n][0] - base_wall, med[n][1] - base_cpu
    print(f"  {n:>20} less reading: wall {w:7.1f} ms = {w / med['cjpeg'][0]:.3f} x cjpeg, "
          f"cpu {c:7.1f} ms = {c / med['cjpeg'][1]:.3f} x cjpeg")
PY
