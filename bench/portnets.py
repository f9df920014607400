#!/usr/bin/env python3
"""Generated nets whose two ports are written as several segments, run by two
hexconductance (or tarvex) binaries: counts the nets whose output line or
exit status differ.

  bench/portnets.py --old BIN [--new BIN] [--count N] [--seed S] [--keep DIR]

--new defaults to build/hexconductance of this tree; --keep writes every
net that differs into DIR.

Each net is a wire, an L or a slanted strip on M1 (tech: min_width and
min_space 100, so pitch 50) with two PORT records of 1 to 40 segments, in
one of these arrangements:
  apart       fans of slanted and upright segments across the wire, the
              two records from 5000 down to 1 unit apart (the closer ones
              refine the grid)
  touch       a segment of the second record starts where one of the
              first ends
  overlap     a segment of each record on one line, overlapping
  cross       a segment of the second record crosses one of the first
  boxes-meet  slants of the two records side by side across the wire,
              their boxes meeting while the segments stay apart
  inside      short segments of both records across the bottom or top side
              anywhere along the wire, near each other or crossing
Every arrangement is also written with the records swapped.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TECH = "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"


def outline(rng):
    """A conductor polygon and its x range and height."""
    w = rng.choice([2000, 3000, 5000])
    h = rng.choice([400, 600, 1000])
    kind = rng.choice(["wire", "wire", "ell", "slant"])
    if kind == "wire":
        return [(0, 0), (w, 0), (w, h), (0, h)], w, h
    if kind == "ell":
        return [(0, 0), (w, 0), (w, 3 * h), (w - h, 3 * h), (w - h, h), (0, h)], w, h
    s = rng.randint(1, h)
    return [(0, 0), (w, 0), (w + s, h), (s, h)], w, h


def fan(rng, x0, x1, h, n):
    """n segments from the bottom to the top of the wire within [x0, x1]."""
    segs = []
    for _ in range(n):
        a = rng.randint(x0, x1)
        b = a if rng.random() < 0.3 else rng.randint(x0, x1)
        segs.append(((a, rng.choice([-20, 0])), (b, h + rng.choice([0, 20]))))
    return segs


def arrangement(rng, kind, w, h):
    n0 = rng.randint(1, 40)
    n1 = rng.randint(1, 40)
    if kind == "apart":
        gap = rng.choice([5000, 1000, 300, 60, 30, 12, 5, 1])
        lo = max(0, min(w - 400, w // 2 - gap // 2 - 200))
        hi = min(w, lo + 200 + gap)
        r0 = fan(rng, lo, lo + 200, h, n0) if hi - gap > lo + 200 else fan(rng, lo, lo + 100, h, n0)
        start = max(lo + 201, hi - 200) if hi - gap > lo + 200 else lo + 100 + gap
        start = min(start, w)
        r1 = fan(rng, start, min(w, start + 200), h, n1)
        return r0, r1
    if kind == "touch":
        r0 = fan(rng, 100, 600, h, n0)
        p, q = r0[rng.randrange(len(r0))]
        end = rng.choice([p, q])
        other = (end[0] + rng.randint(0, 300), h + 20 if end[1] <= 0 else -20)
        r1 = fan(rng, 1200, 1600, h, n1 - 1) + [(end, other)]
        return r0, r1
    if kind == "overlap":
        r0 = fan(rng, 100, 600, h, n0)
        x = rng.randint(700, 900)
        r0.append(((x, -20), (x, h // 2 + 50)))
        r1 = fan(rng, 1200, 1600, h, n1 - 1) + [((x, h // 2 - 50), (x, h + 20))]
        return r0, r1
    if kind == "cross":
        r0 = fan(rng, 100, 600, h, n0)
        (a, b) = r0[rng.randrange(len(r0))]
        r1 = fan(rng, 1200, 1600, h, n1 - 1) + [((min(a[0], b[0]) - 50, -20), (max(a[0], b[0]) + 50, h + 20))]
        return r0, r1
    if kind == "boxes-meet":
        base = rng.randint(100, 800)
        run = rng.randint(200, 800)
        sep = rng.choice([400, 150, 70, 20, 6, 2])
        r0 = [((base + k, -20), (base + run + k, h + 20)) for k in range(0, 3 * n0, 3)]
        top = base + 3 * n0 + sep
        r1 = [((top + k, -20), (top + run + k, h + 20)) for k in range(0, 3 * n1, 3)]
        return r0, r1
    # inside: short segments across the bottom or the top side anywhere
    # along the wire, the records mixed; a few start inside and leave
    def scatter(n):
        out = []
        for _ in range(n):
            x = rng.randint(0, w)
            y = rng.choice([0, h])
            r = rng.randint(10, 120)
            a = (x, y - r) if rng.random() < 0.8 else (x, y + (r if y == 0 else -r) // 2)
            out.append((a, (x + rng.randint(-30, 30), y + r)))
        return out
    return scatter(min(n0, 8)), scatter(min(n1, 8))


def net_text(poly, r0, r1):
    lines = ["M1 " + "".join("(%d,%d)" % p for p in poly)]
    for rec in (r0, r1):
        lines.append("PORT" + "".join(" M1 (%d,%d)(%d,%d)" % (a[0], a[1], b[0], b[1]) for a, b in rec))
    return "\n".join(lines) + "\n"


def run(binary, tech, net):
    p = subprocess.run([binary, tech, net], capture_output=True, text=True, timeout=600)
    return p.returncode, p.stdout.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", default=os.path.join(ROOT, "build", "hexconductance"))
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=29)
    ap.add_argument("--keep")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp()
    tech = os.path.join(work, "tech.txt")
    with open(tech, "w") as f:
        f.write(TECH)
    kinds = ["apart", "touch", "overlap", "cross", "boxes-meet", "inside"]
    seen = {}
    differ = 0
    for i in range(args.count):
        kind = kinds[i % len(kinds)]
        poly, w, h = outline(rng)
        r0, r1 = arrangement(rng, kind, w, h)
        if rng.random() < 0.5:
            r0, r1 = r1, r0
        text = net_text(poly, r0, r1)
        net = os.path.join(work, "net.txt")
        with open(net, "w") as f:
            f.write(text)
        old = run(args.old, tech, net)
        new = run(args.new, tech, net)
        outcome = "refused" if old[0] != 0 else "result"
        key = (kind, outcome, old[1] if old[0] != 0 else "")
        seen[key] = seen.get(key, 0) + 1
        if old != new:
            differ += 1
            print("net %d (%s) differs: old %r, new %r" % (i, kind, old, new))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "net%d.txt" % i), "w") as f:
                    f.write(text)
    for (kind, outcome, msg), n in sorted(seen.items()):
        print("%-10s %-7s %4d  %s" % (kind, outcome, n, msg))
    print("%d nets, %d differ" % (args.count, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
