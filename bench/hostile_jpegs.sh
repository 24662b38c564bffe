#!/usr/bin/env bash
# Opening hostile and odd JPEG files, beside djpeg: makes the files with
# cjpeg, jpegtran and a few bytes of its own (every hostile one below 1 MB),
# then prints for each the CPU time of our whole open (decode_tool: the file
# read up to its end, the header, the decode), the longest stretch of CPU time
# between two looks at キャンセル, what came of it, and djpeg -dct float's CPU
# time (stopped after a minute of CPU); the worst of each last.
#
#   bash bench/hostile_jpegs.sh [build-dir] [file.jpg...]
#
# Files named after the build folder are measured too (real photos, test
# images of other decoders). CPU times are user + system of one run; a busy
# machine varies them by a third, so look at a few runs.
set -euo pipefail

build=${1:-build}
shift || true
tool="$build/bench/decode_tool"
[ -x "$tool" ] || { echo "build $tool first (cmake --build $build --target decode_tool)" >&2; exit 2; }
for need in cjpeg jpegtran djpeg python3; do
  command -v "$need" >/dev/null || { echo "needs $need (libjpeg-turbo-progs, python3)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hostile-jpegs.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import math, os, struct, subprocess, sys

work = sys.argv[1]
def path(name): return os.path.join(work, name)
def write(name, data):
    with open(path(name), "wb") as f: f.write(data)
def run(*args): subprocess.run(args, check=True)

def pnm(name, w, h, row_of):
    """A PGM or PPM of w x h whose rows repeat with period 8."""
    rows = [row_of(y) for y in range(8)]
    channels = len(rows[0]) // w
    with open(path(name), "wb") as f:
        f.write(b"P%d\n%d %d\n255\n" % (6 if channels == 3 else 5, w, h))
        for y in range(h): f.write(rows[y % 8])
    return path(name)

def cjpeg(src, out, *options):
    run("cjpeg", *options, "-outfile", path(out), src)
    return open(path(out), "rb").read()

def segments(b):
    """(start, marker, end) of each segment; a scan's end includes its data."""
    out, i = [], 2
    while i + 1 < len(b):
        if b[i] != 0xFF: i += 1; continue
        m = b[i + 1]
        if m in (0xFF, 0x00) or 0xD0 <= m <= 0xD7: i += 1 if m == 0xFF else 2; continue
        if m == 0xD9: out.append((i, m, i + 2)); break
        end = i + 2 + (b[i + 2] << 8 | b[i + 3])
        if m == 0xDA:
            while end + 1 < len(b) and not (b[end] == 0xFF and b[end + 1] != 0 and not 0xD0 <= b[end + 1] <= 0xD7):
                end += 1
        out.append((i, m, end)); i = end
    return out

def scans(b): return [(s, e) for s, m, e in segments(b) if m == 0xDA]

def repeat_scan(b, k, limit=1000000, times=None):
    s, e = scans(b)[k]
    piece = b[s:e]
    n = times if times is not None else max(0, (limit - len(b)) // len(piece))
    return b[:-2] + piece * n + b[-2:]

def claim(b, w, h):
    b = bytearray(b)
    for s, m, e in segments(b):
        if m in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA):
            b[s + 5:s + 7] = h.to_bytes(2, "big"); b[s + 7:s + 9] = w.to_bytes(2, "big")
            return bytes(b)

def segment(marker, data): return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data

def after_soi(b, extra): return b[:2] + extra + b[2:]

# Small pictures the hostile files are made from.
small_ppm = pnm("small.ppm", 64, 48, lambda y: bytes((x * 4 + y * 9) % 256 for x in range(64) for _ in range(3)))
small = cjpeg(small_ppm, "small.jpg")
tiny_ppm = pnm("tiny.ppm", 16, 16, lambda y: bytes((x * 16 + y) % 256 for x in range(16) for _ in range(3)))
tiny = {
    "grey": cjpeg(tiny_ppm, "t1.jpg", "-grayscale"),
    "colour": cjpeg(tiny_ppm, "t2.jpg"),
    "444": cjpeg(tiny_ppm, "t3.jpg", "-sample", "1x1"),
    "grey-progressive": cjpeg(tiny_ppm, "t4.jpg", "-grayscale", "-progressive"),
    "colour-progressive": cjpeg(tiny_ppm, "t5.jpg", "-progressive"),
    "444-progressive": cjpeg(tiny_ppm, "t6.jpg", "-sample", "1x1", "-progressive"),
}
flat = pnm("flat.pgm", 4000, 4000, lambda y: bytes([128]) * 4000)
flat_huffman = cjpeg(flat, "flat-h.jpg", "-progressive")
flat_arith = cjpeg(flat, "flat-a.jpg", "-progressive", "-arithmetic")

# Segment floods: each segment is read once, and キャンセル looked at.
write("flood-app1-120k.jpg", after_soi(small, segment(0xE1, b"") * 120000))
write("flood-app2-249k.jpg", after_soi(small, segment(0xE2, b"") * 249000))
write("flood-com-249k.jpg", after_soi(small, segment(0xFE, b"") * 249000))
icc = b"ICC_PROFILE\0\x01\x01" + bytes(65000)
write("flood-icc-chunks.jpg", after_soi(small, segment(0xE2, icc) * 15))
exif = b"Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0"
write("flood-exif.jpg", after_soi(small, segment(0xE1, exif + bytes(60000)) * 16))
dqt = [seg for seg in segments(small) if seg[1] == 0xDB][0]
write("flood-dqt.jpg", after_soi(small, small[dqt[0]:dqt[2]] * (990000 // (dqt[2] - dqt[0]))))

# Scans repeated over a large flat picture (4000 x 4000, 250,000 blocks).
for k, name in ((5, "refinements"), (2, "ac-first"), (4, "dc-refinements")):
    write("flood-%s.jpg" % name, repeat_scan(flat_huffman, k))
    write("flood-arithmetic-%s.jpg" % name, repeat_scan(flat_arith, k))
write("flood-arithmetic-dc-first.jpg", repeat_scan(flat_arith, 0))
# Scans over 169 MP claimed by a few bytes, over and over.
write("empty-scans-999.jpg", repeat_scan(claim(tiny["grey-progressive"], 13000, 13000), 5, times=999))
write("empty-scans-1mb.jpg", repeat_scan(claim(tiny["grey-progressive"], 13000, 13000), 5))

# Arithmetic coding walking to the last coefficient of every block on
# almost no data.
def walk_row(y, channels):
    return bytes(max(0, min(255, round(128 + 5 * math.cos((2 * (x % 8) + 1) * 7 * math.pi / 16) *
                                         math.cos((2 * y + 1) * 7 * math.pi / 16))))
                 for x in range(8) for _ in range(channels))
for w, h, channels, name in ((13000, 13000, 1, "walk-grey-13k"), (8000, 8000, 3, "walk-444-8k")):
    rows = [walk_row(y, channels) * (w // 8) for y in range(8)]
    src = pnm(name + (".pgm" if channels == 1 else ".ppm"), w, h, lambda y: rows[y])
    options = ["-arithmetic"] + (["-sample", "1x1"] if channels == 3 else ["-grayscale"])
    cjpeg(src, name + ".jpg", *options)
    os.remove(src)
walk = pnm("walk.pgm", 4000, 4000, lambda y: walk_row(y, 1) * 500)
walk_prog = cjpeg(walk, "walk-p.jpg", "-arithmetic", "-progressive", "-grayscale")
write("flood-arithmetic-walks.jpg", repeat_scan(walk_prog, 2, times=40))

# Headers that claim huge pictures with next to no data: shown, grey.
for kind, data in tiny.items():
    write("claims-13k-%s.jpg" % kind, claim(data, 13000, 13000))
write("claims-65500x2732-grey-progressive.jpg", claim(tiny["grey-progressive"], 65500, 2732))
write("claims-13k-progressive-turned.jpg",
      after_soi(claim(tiny["colour-progressive"], 13000, 13000), segment(0xE1, exif)))

# Blank pages coded arithmetically: a few hundred bytes.
for side in (8000, 13000):
    src = pnm("blank.ppm", side, side, lambda y: bytes([255]) * (side * 3))
    cjpeg(src, "blank-arithmetic-%d.jpg" % side, "-arithmetic")
    os.remove(src)

# Photos cut short, as a broken download leaves them.
photo = pnm("photo.ppm", 5760, 3840, lambda y: bytes(((x * 7 + y * 13) ^ (x >> 3)) % 256 for x in range(5760) for _ in range(3)))
whole = cjpeg(photo, "photo.jpg", "-quality", "90")
os.remove(photo)
write("cut-60k.jpg", whole[:60000])
write("cut-quarter.jpg", whole[:len(whole) // 4])
write("cut-no-data.jpg", whole[:scans(whole)[0][0] + 14])
os.remove(path("photo.jpg"))

# Padded far past its end: the padding is never read.
write("padded.jpg", small)
with open(path("padded.jpg"), "r+b") as f: f.truncate(3 << 30)

for name in ("small.ppm", "tiny.ppm", "flat.pgm", "walk.pgm", "small.jpg",
             "flat-h.jpg", "flat-a.jpg", "walk-p.jpg") + tuple("t%d.jpg" % i for i in range(1, 7)):
    if os.path.exists(path(name)): os.remove(path(name))
PY

printf "%-44s %8s %8s %8s  %s\n" file ours-s wait-ms djpeg-s result
worst_ours=0 worst_wait=0 worst_name="" wait_name=""
for f in "$work"/*.jpg "$@"; do
  line=$("$tool" "$f")
  ours=$(cut -f2 <<<"$line") wait=$(cut -f3 <<<"$line") result=$(cut -f4 <<<"$line")
  # djpeg counts no cost: a hostile file can keep it busy for many minutes,
  # so it gets a minute of CPU.
  /usr/bin/time -f "%U %S" -o "$work/time" \
    bash -c 'ulimit -t 60; exec djpeg -dct float -outfile /dev/null "$1"' _ "$f" 2>/dev/null || true
  djpeg_s=$(tail -1 "$work/time" | awk '{s = $1 + $2; print (s >= 59 ? ">60" : s)}')
  printf "%-44s %8s %8s %8s  %s\n" "$(basename "$f")" "$ours" "$wait" "$djpeg_s" "$result"
  if awk "BEGIN{exit !($ours > $worst_ours)}"; then worst_ours=$ours worst_name=$(basename "$f"); fi
  if awk "BEGIN{exit !($wait > $worst_wait)}"; then worst_wait=$wait wait_name=$(basename "$f"); fi
done
echo "worst CPU time: $worst_ours s ($worst_name); longest wait for a cancel: $worst_wait ms ($wait_name)"
