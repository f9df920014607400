#!/usr/bin/env bash
# Whole-run cost of tarvex on shapes whose elimination order is not a
# plain strap: a comb, a square spiral, straps on two metals joined by
# cuts, and a wire of many abutting pieces. Every net runs drawn across
# the page and drawn up it (the same net with x and y exchanged), and the
# two runs should cost about the same and print the same result.
#
#   bench/shapes.sh [tarvex-binary] [rows]
#       (default: build/tarvex, built if absent; rows, a list of names
#       from the table below, default all of them)
#
# Run it once per binary to compare two builds side by side, e.g.
#   bench/shapes.sh ../old/build/tarvex "comb spiral"
#
# Rows (a zone is 1600 on a side: pitch 100, 16 cells per zone side, on
# the tech below; "pieces" runs at the default 32 cells per side):
#   comb        a spine 50 x 2 zones along x with teeth 1 zone wide and 40
#               long every 2 zones along it; ports across the spine's ends
#   spiral      a square spiral of arms 400 wide with gaps of 400, 20
#               turns, in abutting rectangles; ports across its two ends
#   strap2 N    a strap 3 zones wide and N zones long (N = 25, 50, 100) on
#               M1 and on M2, a cut in every zone; ports across the left
#               end on M1 and the right end on M2
#   ends2       the same strap of 100 zones with cuts in its two end
#               columns of zones only
#   strap1      the strap of 100 zones on M1 alone, ports across its ends
#   pieces N    a wire of N abutting 100 x 100 pieces (N = 50000, 200000)
#               on M1, at the default grid
set -euo pipefail

source "$(dirname "$0")/lib.sh"
rows="${2:-comb spiral strap2 ends2 strap1 pieces}"

cat > "$work/tech.txt" <<'TECH'
metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:200 min_space:200
metal name:M2 sheet_r:0.08 thickness:400 diel:3.9 min_width:200 min_space:200
via name:V1 bottom:M1 top:M2 cut:100X100 res:2.0 thickness:400 diel:3.9
TECH

Z=1600  # zone side
W=4800  # strap width: three zones

rect() {  # rect LAYER X0 Y0 X1 Y1: a counter-clockwise rectangle
  echo "$1 ($2,$3)($4,$3)($4,$5)($2,$5)"
}

comb() {  # comb > file
  local l=$(( 50 * Z )) h=$(( 2 * Z )) t=$(( 40 * Z )) x
  rect M1 0 0 "$l" "$h"
  for (( x = 0; x < l; x += 2 * Z )); do
    rect M1 "$x" "$h" $(( x + Z )) $(( h + t ))
  done
  echo "PORT M1 (0,0)(0,$h)"
  echo "PORT M1 ($l,0)($l,$h)"
}

spiral() {  # spiral > file: 80 arms, the k-th 800 * ceil(k / 2) long
  awk -v turns=20 'BEGIN {
    w = 200; x = 0; y = 0; dx = 1; dy = 0
    x0 = x - w * dx; y0 = y - w * dy
    n = 4 * turns
    for (k = 1; k <= n; k++) {
      len = 800 * int((k + 1) / 2)
      nx = x + len * dx; ny = y + len * dy
      # the arm from the square around its start to that around its end,
      # the latter left to the next arm; the last arm takes its end square
      e = (k == n) ? w : -w
      ax = x - w * dx; ay = y - w * dy
      bx = nx + e * dx; by = ny + e * dy
      if (dx != 0) { lo = (ax < bx) ? ax : bx; hi = (ax < bx) ? bx : ax
                     printf "M1 (%d,%d)(%d,%d)(%d,%d)(%d,%d)\n", lo, y - w, hi, y - w, hi, y + w, lo, y + w }
      else         { lo = (ay < by) ? ay : by; hi = (ay < by) ? by : ay
                     printf "M1 (%d,%d)(%d,%d)(%d,%d)(%d,%d)\n", x - w, lo, x + w, lo, x + w, hi, x - w, hi }
      x = nx; y = ny
      t = dx; dx = -dy; dy = t   # turn left
    }
    # ports across the inner start and the outer end
    printf "PORT M1 (%d,%d)(%d,%d)\n", x0, -w, x0, w
    t = dx; dx = dy; dy = -t     # back to the last arm direction
    if (dx != 0) printf "PORT M1 (%d,%d)(%d,%d)\n", x + w * dx, y - w, x + w * dx, y + w
    else         printf "PORT M1 (%d,%d)(%d,%d)\n", x - w, y + w * dy, x + w, y + w * dy
  }'
}

strap2() {  # strap2 N [ends] > file
  local n=$1 l=$(( $1 * Z )) i j
  rect M1 0 0 "$l" "$W"
  rect M2 0 0 "$l" "$W"
  for (( i = 0; i < n; i++ )); do
    if [ "${2:-}" = ends ] && [ "$i" -ne 0 ] && [ "$i" -ne $(( n - 1 )) ]; then
      continue
    fi
    for (( j = 0; j < 3; j++ )); do
      rect V1 $(( i * Z + 750 )) $(( j * Z + 750 )) $(( i * Z + 850 )) $(( j * Z + 850 ))
    done
  done
  echo "PORT M1 (0,0)(0,$W)"
  echo "PORT M2 ($l,0)($l,$W)"
}

ends2() { strap2 "$1" ends; }

strap1() {  # strap1 N > file
  local l=$(( $1 * Z ))
  rect M1 0 0 "$l" "$W"
  echo "PORT M1 (0,0)(0,$W)"
  echo "PORT M1 ($l,0)($l,$W)"
}

pieces() {  # pieces N > file
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "M1 (%d,0)(%d,0)(%d,100)(%d,100)\n", 100 * i, 100 * i + 100, 100 * i + 100, 100 * i
    printf "PORT M1 (0,0)(0,100)\nPORT M1 (%d,0)(%d,100)\n", 100 * n, 100 * n
  }'
}

# the same net drawn up: x and y exchanged in every point
turn() {
  sed -E 's/\(([-0-9]+),([-0-9]+)\)/(\2,\1)/g'
}

# line NET SIZE CELLS: writes the net both ways, runs both, prints two lines
line() {
  local dir secs kib res
  "$1" "$2" > "$work/across.txt"
  turn < "$work/across.txt" > "$work/up.txt"
  for dir in across up; do
    read -r secs kib res < <(run "$work/tech.txt" "$work/$dir.txt" "$3")
    printf '%-7s %7s %-7s %10s  %9s  %s\n' "$1" "$2" "$dir" "$secs" "$kib" "$res"
  done
}

printf '%-7s %7s %-7s %10s  %9s  %s\n' net size drawn seconds "peak KiB" result
for r in $rows; do
  case "$r" in
    comb) line comb 50 16 ;;
    spiral) line spiral 20 16 ;;
    strap2) for n in 25 50 100; do line strap2 "$n" 16; done ;;
    ends2) line ends2 100 16 ;;
    strap1) line strap1 100 16 ;;
    pieces) for n in 50000 200000; do line pieces "$n" ""; done ;;
    *) echo "unknown row: $r" >&2; exit 2 ;;
  esac
done
