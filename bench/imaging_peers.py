"""The image adjustments beside their peers on the same pictures.

Times OpenCV, Pillow and libvips, single-threaded and writing into arrays
made beforehand where they can, on the shared test photos that
build-*/bench/imaging_bench decodes (the JPEG files it leaves in /tmp), runs
imaging_bench in the same go, task by task, and prints the medians and the
ratios ours / peer on one thread (below 1: ours is faster), and ours on every
core against ours on one.

    python3 bench/imaging_peers.py build/bench/imaging_bench [repetitions] [all|opencv]

bench/imaging_peers.sh installs the peers and builds the benchmark first.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

os.environ["VIPS_CONCURRENCY"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"

import cv2  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

cv2.setNumThreads(1)

LARGE = "/tmp/lumikado-bench-6000x4000.jpg"
SMALL = "/tmp/lumikado-bench-2000x1333.jpg"


def median_ms(action, repetitions):
    action()  # warm up: first-touch of buffers, lazy initialisation
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def ours(bench, repetitions, pattern):
    """Medians of the imaging_bench cases matching pattern, by case name, in ms."""
    out = subprocess.run(
        [bench, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name = b["run_name"].removesuffix("/real_time")
            result[name] = b["real_time"]
    return result


def vips_ms(args, repetitions):
    """libvips from its command line, on an uncompressed .v file in memory-backed /tmp:
    includes reading and writing that file, so it flatters nobody."""
    return median_ms(lambda: subprocess.run(["vips"] + args, check=True), repetitions)


def main():
    bench = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    # Pillow and vips too, or only OpenCV.
    full = (sys.argv[3] if len(sys.argv) > 3 else "all") != "opencv"
    ours(bench, 1, "BM_CopyPictureBytes|2000x1333_to_3000x2000/threads:0")  # writes the photos

    large = cv2.imread(LARGE, cv2.IMREAD_COLOR)
    small = cv2.imread(SMALL, cv2.IMREAD_COLOR)
    large_pil = Image.fromarray(large[:, :, ::-1])
    small_pil = Image.fromarray(small[:, :, ::-1])
    work = tempfile.mkdtemp(prefix="lumikado-peers-")
    large_v = os.path.join(work, "large.v")
    small_v = os.path.join(work, "small.v")
    out_v = os.path.join(work, "out.v")
    subprocess.run(["vips", "copy", LARGE, large_v], check=True)
    subprocess.run(["vips", "copy", SMALL, small_v], check=True)

    # Each task runs ours right before its peers, so that a change in the
    # machine's load between tasks affects both sides alike.
    rows = []
    mine = {}

    def row(task, our_name, peers):
        times = (mine[f"{our_name}/threads:1"], mine[f"{our_name}/threads:0"])
        for peer, ms in peers:
            rows.append((task, times, peer, ms))

    resamples = [
        ("6000x4000_to_3000x2000", large, large_pil, large_v, 3000, 2000),
        ("6000x4000_to_2000x1333", large, large_pil, large_v, 2000, 1333),
        ("6000x4000_to_4000x2667", large, large_pil, large_v, 4000, 2667),
        ("6000x4000_to_1500x1000", large, large_pil, large_v, 1500, 1000),
        ("6000x4000_to_4500x3000", large, large_pil, large_v, 4500, 3000),
        ("6000x4000_to_1234x823", large, large_pil, large_v, 1234, 823),
        ("2000x1333_to_3000x2000", small, small_pil, small_v, 3000, 2000),
        ("2000x1333_to_4000x2666", small, small_pil, small_v, 4000, 2666),
    ]
    for name, src, src_pil, src_v, w2, h2 in resamples:
        mine.update(ours(bench, repetitions, f"BM_AreaResample/{name}/"))
        scale = w2 / src.shape[1]
        dst = np.empty((h2, w2, 3), np.uint8)
        peers = [("OpenCV INTER_AREA", median_ms(
            lambda: cv2.resize(src, (w2, h2), dst=dst, interpolation=cv2.INTER_AREA),
            repetitions))]
        if full:
            peers += [
                ("Pillow BOX", median_ms(
                    lambda: src_pil.resize((w2, h2), Image.Resampling.BOX), repetitions)),
                ("vips resize (with file I/O)", vips_ms(
                    ["resize", src_v, out_v, f"{scale}", "--kernel", "linear"], repetitions)),
            ]
        row(f"resample {name}", f"BM_AreaResample/{name}", peers)

    box = np.ones((3, 3), np.float32)
    sharpen = np.full((3, 3), -1, np.float32)
    sharpen[1, 1] = 24
    mine.update(ours(bench, repetitions, "BM_Convolve3x3"))
    filtered = np.empty_like(large)
    for our_name, kernel, divisor in (("sharpen_6000x4000", sharpen, 16), ("blur_6000x4000", box, 9)):
        peers = [("OpenCV filter2D", median_ms(lambda: cv2.filter2D(
            large, -1, kernel / divisor, dst=filtered, borderType=cv2.BORDER_REPLICATE),
            repetitions))]
        if full:
            peers.append(("Pillow Kernel", median_ms(lambda: large_pil.filter(ImageFilter.Kernel(
                (3, 3), kernel.flatten().tolist(), divisor)), repetitions)))
        row(f"3x3 {our_name}", f"BM_Convolve3x3/{our_name}", peers)

    mine.update(ours(bench, repetitions, "BM_SliderStep|BM_TrimCopy|BM_CopyPictureBytes"))
    lut = np.arange(256, dtype=np.uint8)
    adjusted = np.empty_like(large)
    peers = [("OpenCV LUT", median_ms(lambda: cv2.LUT(large, lut, dst=adjusted), repetitions))]
    if full:
        peers.append(("Pillow point", median_ms(
            lambda: large_pil.point(lut.tolist() * 3), repetitions)))
    peers.append(("our memcpy of the picture", mine["BM_CopyPictureBytes"]))
    row("slider step 6000x4000", "BM_SliderStep", peers)
    # What a resample's result costs before a pixel is computed: ours makes a
    # new picture, where the peers above write into an array made beforehand.
    mine.update(ours(bench, repetitions, "BM_NewPicture"))
    for w2, h2 in ((3000, 2000), (4000, 2666)):
        rows.append((f"new picture {w2}x{h2}, written once", (mine[f"BM_NewPicture/{w2}x{h2}"],) * 2,
                     "numpy empty + fill", median_ms(
                         lambda: np.empty((h2, w2, 3), np.uint8).fill(0), repetitions)))
    cut = large[200:3800, 300:5700]
    row("trim copy 5400x3600 of 6000x4000", "BM_TrimCopy", [
        ("numpy copy of the cut", median_ms(lambda: np.array(cut, copy=True), repetitions))])

    print(f"{'task':34} {'ours 1t':>8} {'ours all':>8} {'all/1t':>6}  "
          f"{'peer (1 thread)':28} {'peer ms':>8} {'1t/peer':>7}")
    for task, (one, every), peer, peer_ms in rows:
        print(f"{task:34} {one:8.2f} {every:8.2f} {every / one:6.2f}  "
              f"{peer:28} {peer_ms:8.2f} {one / peer_ms:7.2f}")


if __name__ == "__main__":
    main()
