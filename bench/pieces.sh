#!/usr/bin/env bash
# Cost of a net drawn in many small pieces against the same net drawn as
# one polygon: the elapsed time and the peak resident memory of whole runs
# of tarvex, with the printed result and the M1 pitch that the run chose.
#
#   bench/pieces.sh [tarvex-binary] [runs]
#       (default: build/tarvex, built if absent; 3 runs per net, the median
#        time and the largest peak are printed; run it once per binary to
#        set two builds side by side)
#
# Nets, on M1 of pitch 100 with the default 32 cells per zone side (the
# grid is coarsened as the net grows):
#   pieces N DIR   a wire 100 wide of N abutting squares of side 100, drawn
#                  along x (DIR across) or along y (DIR up), its ports across
#                  the two ends; resistance 0.08 * N
#   poly N DIR     the same wire as one rectangle
#   senses N DIR   the pieces and one clockwise square of side 100, 10000
#                  beside the wire's middle: the outline check compares the
#                  square with the pieces around it
set -euo pipefail

source "$(dirname "$0")/lib.sh"
runs="${2:-3}"

cat > "$work/tech.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100
TECH

# net KIND N DIR > file; the wire is written along x and transposed for up
# (points in reverse order, so that every polygon keeps its sense)
net() {
  awk -v kind="$1" -v n="$2" -v up=$([ "$3" = up ] && echo 1 || echo 0) '
    function poly(x0, y0, x1, y1, cw,    p, i, xs, ys, k) {
      xs[0] = x0; ys[0] = y0; xs[1] = x1; ys[1] = y0
      xs[2] = x1; ys[2] = y1; xs[3] = x0; ys[3] = y1
      p = "M1 "
      for (i = 0; i < 4; i++) {
        k = (cw != up) ? 3 - i : i
        p = p (up ? "(" ys[k] "," xs[k] ")" : "(" xs[k] "," ys[k] ")")
      }
      print p
    }
    function port(x0, y0, x1, y1) {
      if (up) print "PORT M1 (" y0 "," x0 ")(" y1 "," x1 ")"
      else print "PORT M1 (" x0 "," y0 ")(" x1 "," y1 ")"
    }
    BEGIN {
      len = 100 * n
      if (kind == "poly") {
        poly(0, 0, len, 100, 0)
      } else {
        for (i = 0; i < n; i++) poly(100 * i, 0, 100 * i + 100, 100, 0)
      }
      if (kind == "senses") {
        m = 100 * int(n / 2)
        poly(m, 10100, m + 100, 10200, 1)
      }
      port(0, 0, 0, 100)
      port(len, 0, len, 100)
    }'
}

# row KIND N DIR: writes the net, runs it RUNS times and prints its line
# with the median time and the largest peak
row() {
  local median peak res pitch
  net "$1" "$2" "$3" > "$work/net.txt"
  read -r median peak res < <(run_median "$runs" "$work/tech.txt" "$work/net.txt")
  pitch=$(awk '$1 == "M1" {print $2}' "$work/net.grid")
  printf '%-6s %7d %-6s %8s %10s  %8s  %s\n' "$1" "$2" "$3" "$pitch" "$median" "$peak" "$res"
}

printf '%-6s %7s %-6s %8s %10s  %8s  %s\n' net squares dir "M1 pitch" seconds "peak KiB" result
for n in 50000 200000; do
  for dir in across up; do
    row pieces "$n" "$dir"
    row poly "$n" "$dir"
    row senses "$n" "$dir"
  done
done
