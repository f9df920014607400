#!/usr/bin/env bash
# Vias between metals of two grid pitches against the same nets at one
# pitch: the elapsed time (median of three runs) and the peak resident
# memory of each run, side by side, with the printed result and the grid
# pitches (M1, M2, V1). A via between a thin and a thick metal should cost
# about what it costs between metals of one pitch.
#
#   bench/pitches.sh [tarvex-binary] [field sizes]
#       (default: build/tarvex, built if absent; field sizes "40 60")
#
# Via fields: N x N cuts V1 of 100 x 100 at a spacing of 200 between M1
# (0,0)-(400N,200N) and M2 (200N,0)-(600N,200N), ports across the free ends;
# three tech files:
#   sample    examples/tech.txt: M1 min_width 100, M2 min_width 200 (the
#             coarse grid on M2)
#   M1 fine   M2 min_width 400: M1 four times finer than M2
#   one       M2 min_width 100: M2 at M1's pitch, the reference for both
# One cut of 2000 x 2000 between M1 (0,0)-(4000,2000) and M2
# (2000,0)-(6000,2000), M1 min_width 200 and M2 min_width 200/r: r = 1 is
# the one-pitch reference of r = 2, 4 and 8 (the coarse grid on M1).
set -euo pipefail

source "$(dirname "$0")/lib.sh"
sizes="${2:-40 60}"

tech() { # tech M1-min-width M2-min-width
  cat <<TECH
dbu:1000
metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:$1 min_space:$1
metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:$2 min_space:$2
via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9
TECH
}

field() { # field N
  awk -v n="$1" 'BEGIN {
    L = 200 * n
    printf "M1 (0,0)(%d,0)(%d,%d)(0,%d)\n", 2 * L, 2 * L, L, L
    printf "M2 (%d,0)(%d,0)(%d,%d)(%d,%d)\n", L, 3 * L, 3 * L, L, L, L
    for (i = 0; i < n; i++) for (j = 0; j < n; j++) {
      x = L + 50 + 200 * i; y = 50 + 200 * j
      printf "V1 (%d,%d)(%d,%d)(%d,%d)(%d,%d)\n", x, y, x + 100, y, x + 100, y + 100, x, y + 100
    }
    printf "PORT M1 (0,0)(0,%d)\nPORT M2 (%d,0)(%d,%d)\n", L, 3 * L, 3 * L, L
  }'
}

pitches() { tr '\n' ' ' < "${1%.txt}.grid" | awk '{print $2 "," $4 "," $6}'; }

# row TECH NET NAME
row() {
  local secs kib res
  read -r secs kib res < <(run_median 3 "$1" "$2")
  printf "%-24s %14s %8.2f s %9d KiB  %s\n" "$3" "$(pitches "$2")" "$secs" "$kib" "$res"
}

tech 100 200 > "$work/sample.txt"
tech 100 400 > "$work/fine.txt"
tech 100 100 > "$work/one.txt"
for n in $sizes; do
  field "$n" > "$work/field$n.txt"
  echo "$n x $n cuts"
  row "$work/sample.txt" "$work/field$n.txt" "  sample (M2 coarse)"
  row "$work/fine.txt" "$work/field$n.txt" "  M1 four times finer"
  row "$work/one.txt" "$work/field$n.txt" "  one pitch"
done

cat > "$work/cut.txt" <<'NET'
M1 (0,0)(4000,0)(4000,2000)(0,2000)
M2 (2000,0)(6000,0)(6000,2000)(2000,2000)
V1 (2000,0)(4000,0)(4000,2000)(2000,2000)
PORT M1 (0,0)(0,2000)
PORT M2 (6000,0)(6000,2000)
NET
echo "one cut of 2000 x 2000"
for r in 1 2 4 8; do
  tech 200 $((200 / r)) > "$work/cut$r.txt"
  row "$work/cut$r.txt" "$work/cut.txt" "  r = $r"
done

# One cut of 2400 x 2400 between M1 (0,0)-(4800,2400) and M2
# (2400,0)-(7200,2400), M1 min_width 50 and M2 min_width 50 r: ratios that
# do not divide the 32 cells of a zone, beside their one-pitch reference.
cat > "$work/cut2400.txt" <<'NET'
M1 (0,0)(4800,0)(4800,2400)(0,2400)
M2 (2400,0)(7200,0)(7200,2400)(2400,2400)
V1 (2400,0)(4800,0)(4800,2400)(2400,2400)
PORT M1 (0,0)(0,2400)
PORT M2 (7200,0)(7200,2400)
NET
echo "one cut of 2400 x 2400"
for r in 1 3 5 7; do
  tech 50 $((50 * r)) > "$work/cut2400_$r.txt"
  row "$work/cut2400_$r.txt" "$work/cut2400.txt" "  r = $r"
done

# A via from M1 to M3 (1000 x 200 where a wire on each meets) over a
# middle metal without conductor: M1 min_width 100, MX w, M3 W, so that
# the via's metals' pitches differ up to 32 x 32 times. The 200-long port
# on M3 refines every pitch until M3's is at most 200, so M1 and the via
# get pitch 200 / r and the via's cells grow with r^2; past a ratio of 128
# the via is refused (one line). One run each, under ulimit -v 4000000.
steep() { # steep MX-min-width M3-min-width
  cat <<TECH
dbu:1000
metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100
metal name:MX sheet_r:0.05 thickness:800 diel:3.9 min_width:$1 min_space:$1
metal name:M3 sheet_r:0.05 thickness:800 diel:3.9 min_width:$2 min_space:$2
via name:V1 bottom:M1 top:M3 cut:100X100 res_cut:2 thickness:500 diel:3.9
TECH
}
cat > "$work/steep.txt" <<'NET'
M1 (0,0)(4000,0)(4000,200)(0,200)
M3 (3000,0)(8000,0)(8000,200)(3000,200)
V1 (3000,0)(4000,0)(4000,200)(3000,200)
PORT M1 (0,0)(0,200)
PORT M3 (8000,0)(8000,200)
NET
pitches3() { tr '\n' ' ' < "${1%.txt}.grid" | awk '{print $2 "," $6 "," $8}'; }
echo "a via 1000 x 200 from M1 to M3 (pitches M1, M3, V1)"
for wW in "400 1600" "800 6400" "1000 10000" "1600 12800" "3200 102400"; do
  set -- $wW
  steep "$1" "$2" > "$work/steep_$2.txt"
  rm -f "$work/steep.grid"
  read -r secs kib res < <(ulimit -v 4000000; run_median 1 "$work/steep_$2.txt" "$work/steep.txt")
  p=$([ -f "$work/steep.grid" ] && pitches3 "$work/steep.txt" || echo "-")
  printf "%-24s %14s %8.2f s %9d KiB  %s\n" "  ratio $(($2 / 100))" "$p" "$secs" "$kib" "$res"
done
