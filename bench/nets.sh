#!/usr/bin/env bash
# Whole-run cost of tarvex on generated nets of growing size: the elapsed
# time and the peak resident memory of each run, with the printed result.
#
#   bench/nets.sh [tarvex-binary]     (default: build/tarvex, built if absent)
#
# Nets:
#   wire N   one wire of N zones (each zone 1600 x 1600, 32 x 32 cells of
#            pitch 50) with its ports on its two short sides; its resistance
#            is 0.08 * N ohms
#   plate N  one square plate of N x N zones (each zone 1600 x 1600, 32 x 32
#            cells of pitch 50) with its ports on its left and right sides;
#            its resistance is 0.08 ohms
#   mesh K   K horizontal lines on the lower metal and K vertical lines on
#            the upper metal, 400 apart, joined by a via at every crossing;
#            ports at the left end of the first lower line and at the top
#            end of the last upper line
#   vplate N two plates of N x N zones, one on each metal, joined by a cut
#            every 200 in both directions (a quarter of the cells under a
#            cut); ports across the left side of the lower plate and the
#            right side of the upper plate
#   ell A    a thin L on the lower metal: two arms A micrometres long and 100
#            wide from a common corner at the origin, its ports across the
#            two arm ends; all but a sliver of its bounding box is empty, so
#            it shows what the empty zones of the division cost
set -euo pipefail

source "$(dirname "$0")/lib.sh"

cat > "$work/tech.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100
metal name:M2 sheet_r:0.04 thickness:800 diel:3.9 min_width:200 min_space:200
via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9
TECH

wire() {  # wire N > file
  local len=$(( $1 * 1600 ))
  echo "M1 (0,0)($len,0)($len,1600)(0,1600)"
  echo "PORT M1 (0,0)(0,1600)"
  echo "PORT M1 ($len,0)($len,1600)"
}

plate() {  # plate N > file
  local side=$(( $1 * 1600 ))
  echo "M1 (0,0)($side,0)($side,$side)(0,$side)"
  echo "PORT M1 (0,0)(0,$side)"
  echo "PORT M1 ($side,0)($side,$side)"
}

cut() {  # cut X Y: a via cut of 100 x 100 with its lower left corner at (X,Y)
  echo "V1 ($1,$2)($(( $1 + 100 )),$2)($(( $1 + 100 )),$(( $2 + 100 )))($1,$(( $2 + 100 )))"
}

mesh() {  # mesh K > file
  local k=$1 span=$(( $1 * 400 )) i j x y
  for (( i = 0; i < k; i++ )); do
    y=$(( i * 400 ))
    echo "M1 (0,$y)($span,$y)($span,$(( y + 100 )))(0,$(( y + 100 )))"
  done
  for (( j = 0; j < k; j++ )); do
    x=$(( j * 400 ))
    echo "M2 ($x,0)($(( x + 200 )),0)($(( x + 200 )),$span)($x,$span)"
  done
  for (( i = 0; i < k; i++ )); do
    for (( j = 0; j < k; j++ )); do
      cut $(( j * 400 + 50 )) $(( i * 400 ))
    done
  done
  echo "PORT M1 (0,0)(0,100)"
  x=$(( (k - 1) * 400 ))
  echo "PORT M2 ($x,$span)($(( x + 200 )),$span)"
}

vplate() {  # vplate N > file
  local side=$(( $1 * 1600 )) x y
  echo "M1 (0,0)($side,0)($side,$side)(0,$side)"
  echo "M2 (0,0)($side,0)($side,$side)(0,$side)"
  for (( y = 50; y < side; y += 200 )); do
    for (( x = 50; x < side; x += 200 )); do
      cut "$x" "$y"
    done
  done
  echo "PORT M1 (0,0)(0,$side)"
  echo "PORT M2 ($side,0)($side,$side)"
}

ell() {  # ell A > file
  local a=$(( $1 * 1000 ))
  echo "M1 (0,0)($a,0)($a,100)(100,100)(100,$a)(0,$a)"
  echo "PORT M1 ($a,0)($a,100)"
  echo "PORT M1 (0,$a)(100,$a)"
}

# row NET SIZE POLYGONS: writes the net, runs it and prints its line
row() {
  local secs kib res pitch
  "$1" "$2" > "$work/net.txt"
  read -r secs kib res < <(run "$work/tech.txt" "$work/net.txt")
  pitch=$(awk '$1 == "M1" {print $2}' "$work/net.grid")
  printf '%-6s %5d %10d %8s %12s  %8s  %s\n' "$1" "$2" "$3" "$pitch" "$secs" "$kib" "$res"
}

printf '%-6s %5s %10s %8s %12s  %8s  %s\n' net size polygons "M1 pitch" seconds "peak KiB" result
for n in 1 2 4 8 16 32 64 96; do row wire "$n" 1; done
for n in 3 9; do row plate "$n" 1; done
for k in 2 4 8 16 24 32 48; do row mesh "$k" $(( 2 * k + k * k )); done
for n in 2 4; do row vplate "$n" $(( 2 + 64 * n * n )); done
for a in 2000; do row ell "$a" 1; done
