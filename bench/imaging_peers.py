"""The image adjustments beside their peers on the same pictures.

Times OpenCV, Pillow and libvips, single-threaded and writing into arrays
made beforehand where they can, on the shared test photos that
build-*/bench/imaging_bench decodes (the JPEG files it leaves in /tmp), runs
imaging_bench in the same go, task by task, and prints the medians and the
ratios ours / peer on one thread (below 1: ours is faster), and ours on every
core against ours on one.

    python3 bench/imaging_peers.py build/bench/imaging_bench [repetitions] [all|opencv|sets] [part]

sets: every kernel at every vector set this processor has, one thread, ours
forced to the set (LUMIKADO_SIMD_TARGET) beside OpenCV held to the same
instructions (OPENCV_CPU_DISABLE), in CPU time of the one thread; with a
part of a kernel's name (6000x4000_to_3000x2000), only the kernels that
contain it.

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


# Every set, one thread: ours forced to a vector set beside OpenCV held to the
# same instructions.

# OpenCV's names of the processor features its dispatch tests, with its ids
# for cv2.checkHardwareSupport, in the order of the sets that add them.
OPENCV_FEATURES = [
    ("SSE4.1", 6), ("SSE4.2", 7), ("POPCNT", 8),
    ("FP16", 9), ("AVX", 10), ("AVX2", 11), ("FMA3", 12),
    ("AVX512F", 13), ("AVX512BW", 14), ("AVX512CD", 15), ("AVX512DQ", 16), ("AVX512VL", 21),
    ("AVX512-COMMON", 257), ("AVX512-SKX", 256),
    ("AVX512ER", 17), ("AVX512IFMA", 18), ("AVX512PF", 19), ("AVX512VBMI", 20),
    ("AVX512VBMI2", 22), ("AVX512VNNI", 23), ("AVX512BITALG", 24), ("AVX512VPOPCNTDQ", 25),
    ("AVX5124VNNIW", 26), ("AVX5124FMAPS", 27),
    ("AVX512-KNL", 258), ("AVX512-KNM", 259), ("AVX512-CNL", 260), ("AVX512-CLX", 261),
    ("AVX512-ICL", 262),
]
# Highway's sets, and how many of those features each includes: SSE4 is
# SSE4.2 (OpenCV's group brings POPCNT), AVX2 adds F16C, AVX and FMA, AVX3 is
# AVX-512 F, VL, DQ and BW, OpenCV's Skylake-X group.
HELD = {"SSSE3": 0, "SSE4": 3, "AVX2": 7, "AVX3": 14}


def cpu_ms(action, repetitions):
    """Median CPU time of the calling thread, in ms: on a busy machine the
    wall time of one thread counts the time it waited for a core."""
    action()
    times = []
    for _ in range(repetitions):
        start = time.thread_time()
        action()
        times.append(time.thread_time() - start)
    return statistics.median(times) * 1e3


# The kernels, by our benchmark's case name; opencv_action gives OpenCV's
# call for each.
SET_TASKS = [f"BM_AreaResample/{size}" for size in (
    "6000x4000_to_3000x2000", "6000x4000_to_2000x1333", "6000x4000_to_4000x2667",
    "6000x4000_to_1500x1000", "6000x4000_to_4500x3000", "6000x4000_to_1234x823",
    "2000x1333_to_3000x2000", "2000x1333_to_4000x2666")] + [
    "BM_Convolve3x3/sharpen_6000x4000", "BM_Convolve3x3/blur_6000x4000", "BM_SliderStep"]


def opencv_action(task):
    large = cv2.imread(LARGE, cv2.IMREAD_COLOR)
    if task.startswith("BM_AreaResample/"):
        size, target = task.split("/")[1].split("_to_")
        src = large if size == "6000x4000" else cv2.imread(SMALL, cv2.IMREAD_COLOR)
        w2, h2 = (int(v) for v in target.split("x"))
        dst = np.empty((h2, w2, 3), np.uint8)
        return lambda: cv2.resize(src, (w2, h2), dst=dst, interpolation=cv2.INTER_AREA)
    dst = np.empty_like(large)
    if task.startswith("BM_Convolve3x3/"):
        if "sharpen" in task:
            kernel = np.full((3, 3), -1, np.float32)
            kernel[1, 1] = 24
            kernel /= 16
        else:
            kernel = np.ones((3, 3), np.float32) / 9
        return lambda: cv2.filter2D(large, -1, kernel, dst=dst, borderType=cv2.BORDER_REPLICATE)
    lut = np.arange(256, dtype=np.uint8)
    return lambda: cv2.LUT(large, lut, dst=dst)


def opencv_worker():
    """Runs in its own process, where OPENCV_CPU_DISABLE took effect when cv2
    was imported: reports the features OpenCV uses, then times each task
    named on its input."""
    print(json.dumps({"line": cv2.getCPUFeaturesLine(),
                      "on": [i for _, i in OPENCV_FEATURES if cv2.checkHardwareSupport(i)]}),
          flush=True)
    for request in sys.stdin:
        task, repetitions = request.split()
        print(cpu_ms(opencv_action(task), int(repetitions)), flush=True)


class HeldOpenCV:
    """OpenCV in a process of its own, held to the features of one of our sets."""

    def __init__(self, target):
        keep = OPENCV_FEATURES[:HELD[target]]
        drop = [(n, i) for n, i in OPENCV_FEATURES[HELD[target]:] if cv2.checkHardwareSupport(i)]
        self.disable = ",".join(n for n, _ in drop)
        env = dict(os.environ, OPENCV_CPU_DISABLE=self.disable)
        # Its warnings, such as a feature name this OpenCV does not know, go
        # to our standard error.
        self.proc = subprocess.Popen(
            [sys.executable, __file__, "--opencv-worker"], env=env, text=True,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        hello = json.loads(self.proc.stdout.readline())
        self.line = hello["line"]
        on = set(hello["on"])
        wanted = {i for _, i in keep if cv2.checkHardwareSupport(i)}
        if on != wanted:
            self.proc.kill()
            sys.exit(f"OpenCV not held to {target} by OPENCV_CPU_DISABLE={self.disable}: "
                     f"features on {sorted(on)}, wanted {sorted(wanted)}")

    def ms(self, task, repetitions):
        self.proc.stdin.write(f"{task} {repetitions}\n")
        self.proc.stdin.flush()
        return float(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def ours_at(bench, target, repetitions, task):
    """Our median CPU time of one case on one thread, forced to a set, in ms."""
    out = subprocess.run(
        [bench, f"--benchmark_filter=^{task}/threads:1/", f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True,
        env=dict(os.environ, LUMIKADO_SIMD_TARGET=target)).stdout
    report = json.loads(out)
    if report["context"]["simd_target"] != target:
        sys.exit(f"imaging_bench ran {report['context']['simd_target']}, not {target}")
    medians = [b["cpu_time"] for b in report["benchmarks"] if b.get("aggregate_name") == "median"]
    if len(medians) != 1:
        sys.exit(f"no single median for {task}")
    return medians[0]


def sets_main(bench, repetitions, part=""):
    tasks = [t for t in SET_TASKS if part in t]
    first = json.loads(subprocess.run(
        [bench, "--benchmark_filter=BM_CopyPictureBytes|2000x1333_to_3000x2000/threads:1",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout)
    targets = [t for t in first["context"]["simd_targets"].split(",") if t in HELD]
    peers = {t: HeldOpenCV(t) for t in targets}
    for t in targets:
        print(f"{t:6} OPENCV_CPU_DISABLE={peers[t].disable or '(none)'}: {peers[t].line}")
    # Task by task, every set in turn, ours right before its peer.
    results = {}
    for task in tasks:
        for t in targets:
            results[t, task] = (ours_at(bench, t, repetitions, task), peers[t].ms(task, repetitions))
    for p in peers.values():
        p.close()
    print(f"\nmedians of {repetitions}, CPU time of one thread, ms; ratio ours / OpenCV "
          "(* above 1)")
    print(f"{'set':6} {'kernel':40} {'ours':>8} {'OpenCV':>8} {'ratio':>6}")
    for t in targets:
        for task in tasks:
            mine, theirs = results[t, task]
            name = task.removeprefix("BM_").replace("AreaResample/", "resample ")
            name = name.replace("Convolve3x3/", "").replace("SliderStep", "slider step 6000x4000")
            over = " *" if mine > theirs else ""
            print(f"{t:6} {name:40} {mine:8.2f} {theirs:8.2f} {mine / theirs:6.2f}{over}")


def main():
    if sys.argv[1] == "--opencv-worker":
        opencv_worker()
        return
    bench = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    if len(sys.argv) > 3 and sys.argv[3] == "sets":
        sets_main(bench, repetitions, sys.argv[4] if len(sys.argv) > 4 else "")
        return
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
