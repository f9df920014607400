#!/usr/bin/env python3
"""One via cell over many small M1 squares, each with a sheet_r of its own:
the exact via measure of a cell of many conductivities.

  bench/sheets.py [--bin TARVEX]... [--n N]... [--cols C] [--keep DIR]

Both metals have min_width 100000, so one via cell covers the whole net.
M1 is the bar (0,0)-(20000,49999); M2 and V1 the square (0,0)-(49999,49999);
then N squares of 10 x 10 on M1 at x = 25000 + 20 i, y = 100 + 20 j, the
k-th (from 0) at i = k mod C, j = k div C (C = --cols, default 1000) with
its own "M1 sheet_r" of 0.1 + 1e-6 k. Ports across the left end of M1 and
the right end of M2. The squares lie under the via but apart from the bar,
so the cell is measured exactly, with N + 3 pairs of layer and
conductivity.

Prints, for every N (default 16000 and 24000) and every binary (default
build/tarvex of this tree), the printed line, the wall time and the peak
resident memory of one run. --keep DIR writes the files into DIR and
leaves them there; otherwise they go to a temporary directory that is
removed at the end.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TECH = ("dbu:1000\n"
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100000 min_space:100000\n"
        "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:100000 min_space:100000\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n")


def net(n, cols):
    """The net described above with n squares in rows of cols."""
    lines = ["M1 (0,0)(20000,0)(20000,49999)(0,49999)",
             "M2 (0,0)(49999,0)(49999,49999)(0,49999)",
             "V1 (0,0)(49999,0)(49999,49999)(0,49999)"]
    for k in range(n):
        x = 25000 + 20 * (k % cols)
        y = 100 + 20 * (k // cols)
        lines.append("M1 sheet_r %.6f (%d,%d)(%d,%d)(%d,%d)(%d,%d)"
                     % (0.1 + 1e-6 * k, x, y, x + 10, y, x + 10, y + 10, x, y + 10))
    lines.append("PORT M1 (0,0)(0,49999)")
    lines.append("PORT M2 (49999,0)(49999,49999)")
    return "\n".join(lines) + "\n"


def run(cmd):
    """Runs cmd; returns its last output line, wall seconds and peak KiB."""
    start = time.time()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.time() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    out = out.strip()
    line = out.splitlines()[-1] if out else "status %d" % p.returncode
    return line, wall, usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", action="append")
    ap.add_argument("--n", type=int, action="append")
    ap.add_argument("--cols", type=int, default=1000)
    ap.add_argument("--keep")
    args = ap.parse_args()
    bins = args.bin or [os.path.join(ROOT, "build", "tarvex")]
    d = args.keep or tempfile.mkdtemp()
    os.makedirs(d, exist_ok=True)
    try:
        tf = os.path.join(d, "tech.txt")
        with open(tf, "w") as f:
            f.write(TECH)
        for n in args.n or [16000, 24000]:
            nf = os.path.join(d, "sheets%d.txt" % n)
            with open(nf, "w") as f:
                f.write(net(n, args.cols))
            for b in bins:
                line, wall, kib = run([b, tf, nf])
                print("N = %6d %-30s %-16s %6.2f s %8d KiB" % (n, b[-30:], line, wall, kib),
                      flush=True)
    finally:
        if args.keep is None:
            shutil.rmtree(d)


if __name__ == "__main__":
    main()
