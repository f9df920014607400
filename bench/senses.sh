#!/usr/bin/env bash
# Cost of the outline check on a net where polygons of both senses lie close
# together: the elapsed time and the peak resident memory of whole runs of
# tarvex, with the printed result.
#
#   bench/senses.sh [tarvex-binary] [runs]
#       (default: build/tarvex, built if absent; 3 runs per net, the median
#        time and the largest peak are printed)
#
# Net: comb N SENSE
#   one polygon on M1: a spine 100 high along the bottom and N teeth 100
#   wide and 700 tall above it, 800 apart (gaps of 700), its ports across
#   the two ends of the spine; and in every gap a square of side 100 without
#   a port, 300 from both teeth and from the spine. With SENSE "same" the
#   squares run counter-clockwise like the comb, with "opposite" clockwise,
#   so every square is checked against the comb. The squares are apart from
#   the comb by more than the M1 pitch, and the net runs to a result either
#   way; both give the resistance of the comb alone.
set -euo pipefail

source "$(dirname "$0")/lib.sh"
runs="${2:-3}"

cat > "$work/tech.txt" <<'TECH'
dbu:1000
metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100
metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:100 min_space:100
via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9
TECH

comb() {  # comb N SENSE > file
  local n=$1 len=$(( ($1 - 1) * 800 + 100 )) i x
  # counter-clockwise: along the bottom, then tooth by tooth from the right
  printf 'M1 (0,0)(%d,0)(%d,800)' "$len" "$len"
  for (( i = n - 1; i >= 0; i-- )); do
    x=$(( i * 800 ))
    if (( i < n - 1 )); then
      printf '(%d,100)(%d,800)' $(( x + 100 )) $(( x + 100 ))
    fi
    printf '(%d,800)(%d,100)' "$x" "$x"
  done
  printf '\n'
  for (( i = 0; i < n - 1; i++ )); do
    x=$(( i * 800 + 400 ))
    if [ "$2" = same ]; then
      printf 'M1 (%d,400)(%d,400)(%d,500)(%d,500)\n' "$x" $(( x + 100 )) $(( x + 100 )) "$x"
    else
      printf 'M1 (%d,400)(%d,500)(%d,500)(%d,400)\n' "$x" "$x" $(( x + 100 )) $(( x + 100 ))
    fi
  done
  echo "PORT M1 (0,0)(0,100)"
  echo "PORT M1 ($len,0)($len,100)"
}

# row TEETH SENSE: writes the net, runs it RUNS times and prints its line
# with the median time and the largest peak
row() {
  local median peak res pitch
  comb "$1" "$2" > "$work/net.txt"
  read -r median peak res < <(run_median "$runs" "$work/tech.txt" "$work/net.txt")
  pitch=$(awk '$1 == "M1" {print $2}' "$work/net.grid")
  printf '%-5s %6d %-9s %8s %10s  %8s  %s\n' comb "$1" "$2" "$pitch" "$median" "$peak" "$res"
}

printf '%-5s %6s %-9s %8s %10s  %8s  %s\n' net teeth squares "M1 pitch" seconds "peak KiB" result
for n in 5000 20000; do
  row "$n" same
  row "$n" opposite
done
