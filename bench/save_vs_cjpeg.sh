#!/usr/bin/env bash
# Our whole save of a photo (encode and write the file) beside cjpeg encoding
# the same pixels with the same settings, in one run, at 24, 45 and 150
# megapixels (SIZES picks others, as WxH words):
#   bash bench/save_vs_cjpeg.sh [build-dir]
# The save button makes the file durable (fsync) before it replaces the old
# one; cjpeg does not. So each side is timed both ways: cjpeg followed by an
# fsync of its file (taken by this script, inside the timing) against our
# save, and plain cjpeg against our save without fsync.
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
rounds=${ROUNDS:-11}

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

for size in ${SIZES:-6000x4000 8192x5464 15000x10000}; do
echo "== $size"
"$tool" --make-ppm "$work/photo.ppm" "$size"

python3 - "$tool" "$work" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time

tool, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
ppm = f"{work}/photo.ppm"
cjpeg = ["cjpeg", "-dct", "float", "-quality", "90", "-baseline"]
commands = {
    "cjpeg": cjpeg + ["-outfile", f"{work}/cjpeg.jpg", ppm],
    "cjpeg+fsync": cjpeg + ["-outfile", f"{work}/cjpeg-fsync.jpg", ppm],
    "read-only": [tool, "--read-only", ppm],
    "save": [tool, ppm, f"{work}/ours.jpg"],
    "save-without-fsync": [tool, "--no-fsync", ppm, f"{work}/ours-nofsync.jpg"],
}
# Files that the command writes and that must reach the disk before it counts as done.
synced = {"cjpeg+fsync": f"{work}/cjpeg-fsync.jpg"}
wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}

def run(name):
    start = time.perf_counter()
    p = subprocess.Popen(commands[name], stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f"{name} failed")
    if name in synced:
        fd = os.open(synced[name], os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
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
for n, peer in (("save", "cjpeg+fsync"), ("save-without-fsync", "cjpeg")):
    w, c = med[n][0] - base_wall, med[n][1] - base_cpu
    print(f"  {n:>20} less reading: wall {w:7.1f} ms = {w / med[peer][0]:.3f} x {peer}, "
          f"cpu {c:7.1f} ms = {c / med[peer][1]:.3f} x {peer}")
PY
done
