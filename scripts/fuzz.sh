#!/usr/bin/env bash
# Runs each fuzz target from the seed corpus for its share of FUZZ_SECONDS
# (60 by default). The targets are libFuzzer programs of the Clang sanitizer
# build in build-clang-asan/ (scripts/asan_build.sh builds them, beside the
# tests, and does nothing more when they are built). Fails when a target finds
# a crash, a sanitizer report or a broken invariant; the input that did it is
# left in build-clang-asan/findings/.
#
#   bash scripts/fuzz.sh                 # about a minute in all
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
total=${FUZZ_SECONDS:-60}
# Absolute paths: the window target changes the current folder (the
# numbered save writes there).
build=$PWD/build-clang-asan

targets=(jpeg_fuzzer clipboard_fuzzer window_fuzzer)
bash scripts/asan_build.sh "${targets[@]}" fuzz_corpus

# Saves of the window fuzzer write files: on a memory disk they cost nothing.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings=$build/findings
mkdir -p "$findings"
corpus=$build/fuzz/corpus
# The window target's inputs are longer to run: it gets half the time.
declare -A share=([jpeg_fuzzer]=4 [clipboard_fuzzer]=2 [window_fuzzer]=6)
# A 64 x 64 picture in the widest clipboard format needs about 32 KB.
declare -A max_len=([jpeg_fuzzer]=16384 [clipboard_fuzzer]=40000 [window_fuzzer]=1024)
for t in "${targets[@]}"; do
  name=${t%_fuzzer}
  seconds=$((total * share[$t] / 12))
  [ "$seconds" -lt 1 ] && seconds=1
  # New inputs go to a scratch folder so the seed corpus stays as made.
  work=$build/fuzz/work/$name
  mkdir -p "$work"
  echo "== $t for ${seconds}s"
  "$build/fuzz/$t" "$work" "$corpus/$name" -max_total_time="$seconds" -timeout=10 \
    -max_len="${max_len[$t]}" -len_control=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name-"
done
