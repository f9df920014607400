#!/usr/bin/env bash
# Cost of joining the segments of one PORT record: the elapsed time and the
# peak resident memory of whole runs of tarvex on nets whose first port is
# written as N touching segments, with the printed result.
#
#   bench/portsegs.sh [tarvex-binary] [runs]
#       (default: build/tarvex, built if absent; 3 runs per net, the median
#        time and the largest peak are printed)
#
# Nets: a rectangle 2N by N on M1, its minimum width N/5 (pitch N/10), so
# that every net has the same cells whatever N is and the times differ by
# reading and joining the segments alone;
# the second port is its right side, the first its left side written as N
# touching segments of length 1:
#   upright  (0,k)(0,k+1) for k = 0 .. N-1, in order;
#   shuffled the same segments, every other one written backwards and the
#            record written from both ends toward the middle;
#   slanted  on a parallelogram with a left side of slope 7/3, segments
#            (3k,7k)(3k+3,7k+7), every other one backwards.
# Every net gives the resistance of the whole side as one port (a build
# that refuses the net prints its message in place of the result).
set -euo pipefail

source "$(dirname "$0")/lib.sh"
runs="${2:-3}"

tech() {  # tech N > file
  printf 'dbu:1000\nmetal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:%d min_space:%d\n' \
    $(( $1 / 5 )) $(( $1 / 5 ))
}

net() {  # net N KIND > file
  local n=$1 k lo hi
  if [ "$2" = slanted ]; then
    printf 'M1 (0,0)(%d,0)(%d,%d)(%d,%d)\n' $(( 6 * n )) $(( 9 * n )) $(( 7 * n )) $(( 3 * n )) $(( 7 * n ))
  else
    printf 'M1 (0,0)(%d,0)(%d,%d)(0,%d)\n' $(( 2 * n )) $(( 2 * n )) "$n" "$n"
  fi
  printf 'PORT'
  case "$2" in
    upright)
      for (( k = 0; k < n; k++ )); do printf ' M1 (0,%d)(0,%d)' "$k" $(( k + 1 )); done ;;
    shuffled)
      for (( lo = 0, hi = n - 1; lo <= hi; lo++, hi-- )); do
        printf ' M1 (0,%d)(0,%d)' $(( lo + 1 )) "$lo"
        (( lo < hi )) && printf ' M1 (0,%d)(0,%d)' "$hi" $(( hi + 1 ))
      done ;;
    slanted)
      for (( k = 0; k < n; k++ )); do
        if (( k % 2 == 0 )); then
          printf ' M1 (%d,%d)(%d,%d)' $(( 3 * k )) $(( 7 * k )) $(( 3 * k + 3 )) $(( 7 * k + 7 ))
        else
          printf ' M1 (%d,%d)(%d,%d)' $(( 3 * k + 3 )) $(( 7 * k + 7 )) $(( 3 * k )) $(( 7 * k ))
        fi
      done ;;
  esac
  printf '\n'
  if [ "$2" = slanted ]; then
    printf 'PORT M1 (%d,0)(%d,%d)\n' $(( 6 * n )) $(( 9 * n )) $(( 7 * n ))
  else
    printf 'PORT M1 (%d,0)(%d,%d)\n' $(( 2 * n )) $(( 2 * n )) "$n"
  fi
}

# row N KIND: writes the net, runs it RUNS times and prints its line with
# the median time and the largest peak
row() {
  local median peak res
  tech "$1" > "$work/tech.txt"
  net "$1" "$2" > "$work/net.txt"
  # a refused net (an older build refuses some) prints its message
  read -r median peak res < <(run_median "$runs" "$work/tech.txt" "$work/net.txt")
  printf '%-9s %8d %10s  %8s  %s\n' "$2" "$1" "$median" "$peak" "$res"
}

printf '%-9s %8s %10s  %8s  %s\n' net segments seconds "peak KiB" result
for kind in upright shuffled slanted; do
  for n in 10000 40000; do
    row "$n" "$kind"
  done
done
