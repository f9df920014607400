#!/usr/bin/env bash
# Slanted plates against a finite-element reference: parallelograms and
# other convex quadrilaterals (near-trapezoids) of sheet resistance 0.1 on
# M1 at pitch 10, with ports on two opposite sides, each drawn four ways:
# counter-clockwise and clockwise, each from two start vertices. Prints per
# net the reference (platereference, extrapolated), the rate of its
# convergence, and tarvex's result in each drawing with its relative error;
# a summary line gives the largest and the mean error per drawing.
#
#   bench/plates.sh [tarvex-binary] [count] [seed]
#       (default: build/tarvex, built if absent; 24 generated nets besides
#        the fixed ones; seed 1)
#
# The reference runs on meshes of 32, 64 and 128 cells along the contacts
# (as many between them as keep the cells about square) and extrapolates
# the last two at the rate of its largest obtuse corner ("rate"); "seen" is
# the rate observed over the three meshes, which should be near it.
#
# Nets (corners counter-clockwise as generated; ports on sides 1-2 and 3-0
# with pair 1, on 0-1 and 2-3 with pair 0; each port is written as the whole
# side, from its first corner in counter-clockwise order):
#   issue    (0,0)(2009,-273)(784,222)(-1225,495), ports on its short sides
#   para k   a parallelogram turned by a random angle, contacts 150 to 1500
#            long, 0.5 to 3 times as far apart, slanted by up to 70 degrees
#   trap k   the same with the far contact scaled by 0.4 to 1.8 (a
#            trapezoid up to rounding of the corners); its ports on the
#            scaled pair or, every other net, on the two other sides
set -euo pipefail

source "$(dirname "$0")/lib.sh"
count="${2:-24}"
seed="${3:-1}"

ref="$root/build/platereference"
if [ ! -x "$ref" ]; then
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j2 --target platereference >/dev/null
fi

cat > "$work/tech.txt" <<'TECH'
metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20
TECH

# the nets: "name pair x0 y0 x1 y1 x2 y2 x3 y3", counter-clockwise
{
  echo "issue 1 0 0 2009 -273 784 222 -1225 495"
  awk -v count="$count" -v seed="$seed" 'BEGIN {
    srand(seed)
    pi = atan2(0, -1)
    for (k = 0; k < count; ++k) {
      phi = 2 * pi * rand()                  # direction of the contacts
      w = 150 + 1350 * rand()                # contact length
      l = w * (0.5 + 2.5 * rand())           # distance between the contacts
      slant = (2 * rand() - 1) * 70 * pi / 180
      ux = cos(phi); uy = sin(phi)           # along the contacts
      nx = uy; ny = -ux                      # across, so that the walk turns left
      ax = l * (nx + ux * sin(slant) / cos(slant))
      ay = l * (ny + uy * sin(slant) / cos(slant))
      x0 = int(2000 * rand()) - 1000; y0 = int(2000 * rand()) - 1000
      x1 = x0 + int(ax); y1 = y0 + int(ay)
      x2 = x1 + int(w * ux); y2 = y1 + int(w * uy)
      if (k % 2 == 0) {
        x3 = x0 + int(w * ux); y3 = y0 + int(w * uy)
        printf "para%d 1 %d %d %d %d %d %d %d %d\n", k, x0, y0, x1, y1, x2, y2, x3, y3
      } else {
        f = 0.4 + 1.4 * rand()
        x3 = x0 + int(f * w * ux); y3 = y0 + int(f * w * uy)
        printf "trap%d %d %d %d %d %d %d %d %d %d\n", k, (k % 4 == 1) ? 1 : 0, \
               x0, y0, x1, y1, x2, y2, x3, y3
      }
    }
  }'
} > "$work/nets.txt"

# net ORDER PAIR X0 Y0 X1 Y1 X2 Y2 X3 Y3 > file: the polygon with its
# corners in ORDER (a list of corner numbers), the ports as the sides of
# PAIR written from their first counter-clockwise corner
net() {
  local order=$1 pair=$2
  shift 2
  local x=($1 $3 $5 $7) y=($2 $4 $6 $8) i a b
  printf 'M1 '
  for i in $order; do printf '(%d,%d)' "${x[$i]}" "${y[$i]}"; done
  printf '\n'
  for a in "$pair" $(( pair + 2 )); do
    b=$(( (a + 1) % 4 ))
    printf 'PORT M1 (%d,%d)(%d,%d)\n' "${x[$a]}" "${y[$a]}" "${x[$b]}" "${y[$b]}"
  done
}

drawings=("0 1 2 3" "0 3 2 1" "1 2 3 0" "1 0 3 2")
names=(ccw cw ccw1 cw1)

printf '%-7s %4s %11s %6s %6s' net pair reference rate seen
for d in "${names[@]}"; do printf ' %9s %7s' "$d" "err%"; done
printf '\n'

: > "$work/errors.txt"
while read -r name pair x0 y0 x1 y1 x2 y2 x3 y3; do
  quad="($x0,$y0)($x1,$y1)($x2,$y2)($x3,$y3)"
  if ! "$ref" "$quad" 0.1 "$pair" 32 3 > "$work/ref.txt"; then
    echo "$name: no reference: $(head -1 "$work/ref.txt")"
    continue
  fi
  r=$(sed -n 's/^res=//p' "$work/ref.txt" | tail -1)
  read -r rate seen < <(sed -n 's/^rate=\([^ ]*\) observed=\(.*\)$/\1 \2/p' "$work/ref.txt")
  printf '%-7s %4s %11.6g %6.3f %6.3f' "$name" "$pair" "$r" "$rate" "$seen"
  for k in 0 1 2 3; do
    net "${drawings[$k]}" "$pair" "$x0" "$y0" "$x1" "$y1" "$x2" "$y2" "$x3" "$y3" \
      > "$work/net.txt"
    out=$("$bin" "$work/tech.txt" "$work/net.txt" || true)
    case "$out" in
      res=*)
        v=${out#res=}
        e=$(awk -v v="$v" -v r="$r" 'BEGIN { printf "%.3f", 100 * (v - r) / r }')
        printf ' %9s %7s' "$v" "$e"
        echo "${names[$k]} $e" >> "$work/errors.txt"
        ;;
      *)
        printf ' %9s %7s' failed "-"
        echo "${names[$k]}: $out" >&2
        ;;
    esac
  done
  printf '\n'
done < "$work/nets.txt"

awk '{ e = $2 < 0 ? -$2 : $2; n[$1]++; s[$1] += e; if (e > m[$1]) m[$1] = e }
     END { printf "largest |err%%|:"
           split("ccw cw ccw1 cw1", d, " ")
           for (i = 1; i <= 4; ++i) printf " %s %.3f (mean %.3f, %d nets)", d[i], m[d[i]], s[d[i]] / n[d[i]], n[d[i]]
           printf "\n" }' "$work/errors.txt"
