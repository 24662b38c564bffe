#!/usr/bin/env bash
# Start-up time of the program: from starting it to its window being mapped
# on a virtual X server, over several runs; prints every run and the median.
# One xev client, connected before each start, reports the map at once (a
# polling X client would add its own connection time to every poll).
#
#   bench/shell_startup.sh [program] [runs]    (default build/shell/lumikado, 15)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/shell/lumikado}")
runs=${2:-15}

if [ -z "${LUMIKADO_BENCH_INSIDE:-}" ]; then
  LUMIKADO_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program" "$runs"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/events"
ms=()
for i in $(seq "$runs"); do
  stdbuf -oL xev -root -event substructure >"$dir/events" &
  xev=$!
  exec 3<"$dir/events"
  sleep 0.3  # xev is connected and listening
  t0=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  while read -r line <&3; do
    [[ $line == MapNotify* ]] && break
  done
  t1=$(date +%s%N)
  kill "$pid" "$xev"
  wait "$pid" "$xev" 2>/dev/null || true
  exec 3<&-
  ms+=($(((t1 - t0) / 1000000)))
  echo "run $i: $((${ms[-1]})) ms"
done
median=$(printf '%s\n' "${ms[@]}" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
echo "start-up to window mapped, median of $runs runs: $median ms"
