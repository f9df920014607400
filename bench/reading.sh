#!/usr/bin/env bash
# Cost of reading the net polygon file: the instructions (callgrind) of a
# run that ends right after the file is read, and the elapsed time of a
# whole run on a net of many pieces, for one or more tarvex binaries side
# by side.
#
#   bench/reading.sh [pieces (100000)] [tarvex-binary ...]
#       (default binary: build/tarvex, built if absent)
#
# Nets, on M1 of pitch 50 (tech: sheet_r 0.08, thickness 400):
#   stop N    N abutting 100 x 100 squares along x, each its own record
#             "M1 (x,0)(x+100,0)(x+100,100)(x,100)"; its first PORT across
#             the left end, its second on M9, a layer the tech file lacks,
#             so the run ends with "-E-: PORT has no segment on a metal
#             layer." once the whole file is read: its cost is the reading
#   whole N   the same squares with both ports across the ends: a whole run
#             (resistance 0.08 * N up to the coarsened grid), timed, median
#             of 3, with the peak resident memory
# The instruction count needs valgrind; without it only times are printed.
set -euo pipefail

pieces="${1:-100000}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
bins=("$@")
if [ ${#bins[@]} -eq 0 ]; then
  bins=("$root/build/tarvex")
  if [ ! -x "${bins[0]}" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
    cmake --build "$root/build" -j2 --target tarvex >/dev/null
  fi
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/tech.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100
TECH

# squares N LAYER2 > file: the squares and the two ports, the second on LAYER2
squares() {
  awk -v n="$1" -v second="$2" 'BEGIN {
    for (i = 0; i < n; i++) {
      x = 100 * i
      printf "M1 (%d,0)(%d,0)(%d,100)(%d,100)\n", x, x + 100, x + 100, x
    }
    print "PORT M1 (0,0)(0,100)"
    printf "PORT %s (%d,0)(%d,100)\n", second, 100 * n, 100 * n
  }'
}
squares "$pieces" M9 > "$work/stop.txt"
squares "$pieces" M1 > "$work/whole.txt"

for bin in "${bins[@]}"; do
  echo "== $bin"
  if command -v valgrind >/dev/null; then
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" \
              "$work/tech.txt" "$work/stop.txt" 2>&1 >/dev/null \
            | awk '/Collected/ {print $NF}' || true)
    echo "stop $pieces: $count instructions, $("$bin" "$work/tech.txt" "$work/stop.txt" || true)"
  fi
  times=()
  for r in 1 2 3; do
    t=$( { /usr/bin/time -f "%e %M" "$bin" "$work/tech.txt" "$work/whole.txt" \
             > "$work/out"; } 2>&1 || true)
    times+=("$t")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
  echo "whole $pieces: ${median%% *} s (median of 3), $(printf '%s\n' "${times[@]}" | awk '{print $2}' | sort -n | tail -1) KiB peak, $(cat "$work/out")"
done
