#!/usr/bin/env bash
# Cost of measuring the distance between the two ports when both are written
# as many segments that do not join: the elapsed time and the peak resident
# memory of whole runs of tarvex, with the printed result.
#
#   bench/portdist.sh [tarvex-binary] [runs] [N ...]
#       (default: build/tarvex, built if absent; 3 runs per net, the median
#        time and the largest peak are printed; N = 10000 40000)
#
# Net: a wire 20000 by 1000 on M1 (min_width 100, so pitch 50), each end
# crossed by a fan of N slanted segments in one PORT record. Segment k of
# the left fan runs from (5a+1, 0) to (5c+2, 1000) with a = k mod 200 and
# c = k div 200: every segment spans the wire from its bottom to its top
# side, no two lie on one line, and their boxes overlap one another. The
# right fan is the left one mirrored to x = 20000 - x. The ports lie about
# 18000 apart, so the distance refines nothing and every N gives the same
# cells; the times differ by the port segments alone.
#
#   fan-both    N segments in each record
#   fan-one     N segments in the left record, one (the first) in the right
set -euo pipefail

source "$(dirname "$0")/lib.sh"
runs="${2:-3}"
shift $(( $# < 2 ? $# : 2 ))
sizes=(10000 40000)
[ $# -gt 0 ] && sizes=("$@")

tech() {
  printf 'metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n'
}

# fan N SIDE COUNT: COUNT segments of the fan, mirrored when SIDE is right
fan() {
  awk -v n="$2" -v side="$1" 'BEGIN {
    for (k = 0; k < n; k++) {
      x0 = 5 * (k % 200) + 1; x1 = 5 * int(k / 200) + 2
      if (side == "right") { x0 = 20000 - x0; x1 = 20000 - x1 }
      printf " M1 (%d,0)(%d,1000)", x0, x1
    }
  }'
}

net() {  # net N KIND > file
  printf 'M1 (0,0)(20000,0)(20000,1000)(0,1000)\n'
  printf 'PORT%s\n' "$(fan left "$1")"
  if [ "$2" = fan-both ]; then
    printf 'PORT%s\n' "$(fan right "$1")"
  else
    printf 'PORT%s\n' "$(fan right 1)"
  fi
}

# row N KIND: writes the net, runs it RUNS times and prints its line with
# the median time and the largest peak
row() {
  local median peak res
  tech > "$work/tech.txt"
  net "$1" "$2" > "$work/net.txt"
  read -r median peak res < <(run_median "$runs" "$work/tech.txt" "$work/net.txt")
  printf '%-9s %8d %10s  %8s  %s\n' "$2" "$1" "$median" "$peak" "$res"
}

printf '%-9s %8s %10s  %8s  %s\n' net segments seconds "peak KiB" result
for kind in fan-both fan-one; do
  for n in "${sizes[@]}"; do
    row "$n" "$kind"
  done
done
