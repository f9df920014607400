#!/usr/bin/env bash
# Whole-run cost of tarvex on long straps three zones wide, drawn across
# the page, up the page, bent into an L (and its mirror image) and into a
# U: the elapsed time and the peak resident memory of each run, with the
# printed result. The cost should follow the length of the conductor, not
# the way it is drawn.
#
#   bench/strips.sh [tarvex-binary] [lengths]
#       (default: build/tarvex, built if absent; lengths "25 50 100")
#
# Every net is 4800 wide and N zones of 1600 long in all, with its ports
# across its two ends:
#   across N  a straight strap along x
#   up N      the same strap along y
#   ell N     an L: an arm along x and an arm along y, each N/2 zones long
#             to the outer corner
#   mell N    the mirror image of that L (x reversed)
#   u N       a U: two arms along y joined by a base along x, each N/3
#             zones long to the outer corners
# Two grids:
#   default   M1 pitch 50 and 32 cells per zone side (zones of 1600), as a
#             plain run divides it; past 96 zones the division coarsens the
#             grid (see the pitch column), so the longer straps are fewer
#             zones wide
#   fixed     M1 pitch 100 and 16 cells per zone side, so that the zones
#             stay 1600 (three across the strap) at every length: the
#             division coarsens only at 32 cells per side
set -euo pipefail

source "$(dirname "$0")/lib.sh"
lengths="${2:-25 50 100}"

cat > "$work/default.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100
TECH
cat > "$work/fixed.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:200 min_space:200
TECH

W=4800  # strap width: three zones of 1600

across() {  # across N > file
  local l=$(( $1 * 1600 ))
  echo "M1 (0,0)($l,0)($l,$W)(0,$W)"
  echo "PORT M1 (0,0)(0,$W)"
  echo "PORT M1 ($l,0)($l,$W)"
}

up() {  # up N > file
  local l=$(( $1 * 1600 ))
  echo "M1 (0,0)($W,0)($W,$l)(0,$l)"
  echo "PORT M1 (0,0)($W,0)"
  echo "PORT M1 (0,$l)($W,$l)"
}

ell() {  # ell N > file: arm along x from the left end, arm along y at its right end
  local a=$(( $1 * 800 ))
  echo "M1 (0,0)($a,0)($a,$a)($(( a - W )),$a)($(( a - W )),$W)(0,$W)"
  echo "PORT M1 (0,0)(0,$W)"
  echo "PORT M1 ($(( a - W )),$a)($a,$a)"
}

mell() {  # mell N > file: the L above with x reversed
  local a=$(( $1 * 800 ))
  echo "M1 (0,0)($a,0)($a,$W)($W,$W)($W,$a)(0,$a)"
  echo "PORT M1 ($a,0)($a,$W)"
  echo "PORT M1 (0,$a)($W,$a)"
}

u() {  # u N > file: two arms along y on a base along x
  local a=$(( $1 * 1600 / 3 ))
  echo "M1 (0,0)($a,0)($a,$a)($(( a - W )),$a)($(( a - W )),$W)($W,$W)($W,$a)(0,$a)"
  echo "PORT M1 (0,$a)($W,$a)"
  echo "PORT M1 ($(( a - W )),$a)($a,$a)"
}

# row GRID NET LENGTH: writes the net, runs it and prints its line
row() {
  local secs kib res pitch cells=
  [ "$1" = fixed ] && cells=16
  "$2" "$3" > "$work/net.txt"
  read -r secs kib res < <(run "$work/$1.txt" "$work/net.txt" "$cells")
  pitch=$(awk '$1 == "M1" {print $2}' "$work/net.grid")
  printf '%-8s %-6s %6d %8s %10s  %9s  %s\n' "$1" "$2" "$3" "$pitch" "$secs" "$kib" "$res"
}

printf '%-8s %-6s %6s %8s %10s  %9s  %s\n' grid net zones "M1 pitch" seconds "peak KiB" result
for grid in default fixed; do
  for n in $lengths; do
    for net in across up ell mell u; do row "$grid" "$net" "$n"; done
  done
done
