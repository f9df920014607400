#!/usr/bin/env python3
"""A via whose side zigzags t times across one cell over an M1 end cut
into t tall teeth: every via edge crosses every tooth edge, so the cell
holds about 4 t^2 crossings of its edges. Both metals have min_width 10000
(pitch 5000), so the via and the teeth lie in one via cell.

  bench/zigzag.py [--bin TARVEX]... [--t T]... [--rects N]... [--flipped]
                  [--callgrind]

--rects N adds N nested M1 rectangles over that cell, each with its own
sheet_r: (100,100)-(4900,4900) with sheet_r 0.1, the next 10 units smaller
on every side with 0.11, and so on, so the cell holds N + 3 pairs of layer
and conductivity (default: 0, 8 and 24 rectangles, side by side).
--flipped builds a like net instead: the same net upside down with M1 and
M2 exchanged, so the teeth and the rectangles lie on the upper metal and
the via zigzags against them from the other side.

Prints, for every binary and every t (default 200, 400, 800), one line
with, for every number of rectangles, the printed resistance and the wall
time of one run, or with --callgrind the instruction count (valgrind
--tool=callgrind). --bin defaults to build/tarvex of this tree. The nets
are written to a temporary directory, removed when the script ends.
"""
import argparse
import atexit
import os
import re
import shutil
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TECH = ("metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:10000 min_space:10000\n"
        "metal name:M2 sheet_r:0.1 thickness:400 diel:3.9 min_width:10000 min_space:10000\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n")


def net(t, rects=0, flipped=False):
    """M1 from x = -20000 ending in t teeth (width 2, pitch 5) standing on a
    spine at y 0..100 within x 600..4600; the via from x = 500 whose right
    side runs t times from x = 650 to 4550 and back between y 200 and 4800;
    M2 a plate over all of it. Ports at the far ends of M1 and M2. rects
    nested rectangles of their own sheet_r on the metal of the teeth;
    flipped turns y into 5000 - y, reversing every outline to keep its
    sense, and exchanges M1 and M2."""
    m1 = [(-20000, 0), (4600, 0)]
    for k in range(t):
        right = 4600 - 5 * k
        m1 += [(right, 4900), (right - 2, 4900), (right - 2, 100), (right - 5, 100)]
    m1[-1] = (4600 - 5 * t + 3, 4900)  # the last tooth's left side runs up to the wire
    m1 += [(-20000, 4900)]
    via = [(500, 200)]
    for k in range(2 * t + 1):
        y = 200 + (k * 4600) // (2 * t)
        via.append((650 if k % 2 == 0 else 4550, y))
    via.append((500, 4800))
    m2 = [(0, 0), (30000, 0), (30000, 5000), (0, 5000)]
    boxes = [[(100 + 10 * k, 100 + 10 * k), (4900 - 10 * k, 100 + 10 * k),
              (4900 - 10 * k, 4900 - 10 * k), (100 + 10 * k, 4900 - 10 * k)]
             for k in range(rects)]
    ports = [("M1", (-20000, 0), (-20000, 4900)), ("M2", (30000, 0), (30000, 5000))]

    def pts(poly):
        if flipped:
            poly = [(x, 5000 - y) for x, y in reversed(poly)]
        return "".join("(%d,%d)" % p for p in poly)

    lower, upper = ("M2", "M1") if flipped else ("M1", "M2")
    lines = [lower + " " + pts(m1), upper + " " + pts(m2), "V1 " + pts(via)]
    lines += ["%s sheet_r %.2f %s" % (lower, 0.1 + 0.01 * k, pts(b)) for k, b in enumerate(boxes)]
    lines += ["PORT %s %s" % (lower if l == "M1" else upper, pts([a, b])) for l, a, b in ports]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", action="append")
    ap.add_argument("--t", type=int, action="append")
    ap.add_argument("--rects", type=int, action="append")
    ap.add_argument("--flipped", action="store_true")
    ap.add_argument("--callgrind", action="store_true")
    args = ap.parse_args()
    bins = args.bin or [os.path.join(ROOT, "build", "tarvex")]
    d = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, d, True)  # also after an error or Ctrl-C
    tf = os.path.join(d, "tech.txt")
    with open(tf, "w") as f:
        f.write(TECH)
    rects = args.rects or [0, 8, 24]
    print("%-8s %-30s" % ("", "binary") + "".join("  %-28s" % ("%d rectangles" % n) for n in rects))
    for t in args.t or [200, 400, 800]:
        for b in bins:
            cols = []
            for n in rects:
                nf = os.path.join(d, "zigzag%d_%d%s.txt" % (t, n, "f" if args.flipped else ""))
                with open(nf, "w") as f:
                    f.write(net(t, n, args.flipped))
                cmd = [b, tf, nf]
                if args.callgrind:
                    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd
                start = time.time()
                p = subprocess.run(cmd, capture_output=True, text=True)
                wall = time.time() - start
                out = p.stdout.strip()
                line = out.splitlines()[-1] if out else "status %d" % p.returncode
                m = re.search(r"Collected : (\d+)", p.stderr)
                cost = ("%d Ir" % int(m.group(1))) if m else ("%.2f s" % wall)
                cols.append("%-14s %-13s" % (line, cost))
            print("t = %4d %-30s" % (t, b[-30:]) + "".join("  %s" % c for c in cols), flush=True)


if __name__ == "__main__":
    main()
