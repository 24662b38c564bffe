#!/usr/bin/env bash
# Start-up time of the program beside a bare Qt 6 window (bench/bare_qt_window
# .cpp), each from starting it to its window being mapped on a virtual X
# server. The two run in turns, so that a change in the machine's load
# touches both alike; prints the medians and their ratio, of the wall time
# and of the CPU time the process (all its threads) used until the map,
# which a busy machine disturbs far less.
# One xev client, connected before each start, reports the map at once (a
# polling X client would add its own connection time to every poll).
#
#   bench/shell_startup.sh [program] [runs] [peer] [peer's arguments...]
#       (defaults: build/shell/lumikado, 15, build/bench/bare_qt_window)
#   bench/shell_startup.sh build/shell/lumikado 15 build/bench/bare_qt_window --text
#       (the peer window shows a line of Japanese text, as ours does)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/shell/lumikado}")
runs=${2:-15}
peer=$(realpath "${3:-build/bench/bare_qt_window}")
peer_args=("${@:4}")

if [ -z "${LUMIKADO_BENCH_INSIDE:-}" ]; then
  LUMIKADO_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$0" "$program" "$runs" "$peer" "${@:4}"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/events"

# CPU time in microseconds that all threads of process $1 have used so far.
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s / 1000 }'
}

# "wall-ms cpu-ms" from starting the command to its window's MapNotify.
time_to_map() {
  stdbuf -oL xev -root -event substructure >"$dir/events" &
  local xev=$!
  exec 3<"$dir/events"
  sleep 0.3  # xev is connected and listening
  local t0 t1 pid line
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while read -r line <&3; do
    [[ $line == MapNotify* ]] && break
  done
  t1=$(date +%s%N)
  local cpu
  cpu=$(cpu_us "$pid")
  kill "$pid" "$xev"
  wait "$pid" "$xev" 2>/dev/null || true
  exec 3<&-
  echo "$(((t1 - t0) / 1000000)) $(awk -v c="$cpu" 'BEGIN { printf "%.1f", c / 1000 }')"
}

median() {
  printf '%s\n' "$@" | sort -n |
    awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

time_to_map "$program" >/dev/null  # warm-up: libraries and fonts into the page cache
time_to_map "$peer" "${peer_args[@]}" >/dev/null
ours=()
bare=()
ours_cpu=()
bare_cpu=()
for i in $(seq "$runs"); do
  # Alternate which goes first in a round.
  for who in $( ((i % 2)) && echo "program peer" || echo "peer program"); do
    if [ "$who" = program ]; then
      read -r wall cpu < <(time_to_map "$program")
      ours+=("$wall")
      ours_cpu+=("$cpu")
    else
      read -r wall cpu < <(time_to_map "$peer" "${peer_args[@]}")
      bare+=("$wall")
      bare_cpu+=("$cpu")
    fi
  done
  echo "round $i: program ${ours[-1]} ms (cpu ${ours_cpu[-1]}), bare Qt window ${bare[-1]} ms (cpu ${bare_cpu[-1]})"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
m_ours=$(median "${ours[@]}")
m_bare=$(median "${bare[@]}")
c_ours=$(median "${ours_cpu[@]}")
c_bare=$(median "${bare_cpu[@]}")
echo "start-up to window mapped, medians of $runs interleaved runs:"
echo "  wall: program $m_ours ms, bare Qt window $m_bare ms, ratio $(ratio "$m_ours" "$m_bare")"
echo "  cpu:  program $c_ours ms, bare Qt window $c_bare ms, ratio $(ratio "$c_ours" "$c_bare")"
