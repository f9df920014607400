#!/usr/bin/env python3
"""The crossing check of one polygon: whole-run cost on polygons of many
vertices drawn across and up the page, and old and new binaries compared on
generated nets whose outlines touch, cross and come near each other.

  bench/crossing.py time    [--new BIN] [--old BIN] [--sizes K,...] [--runs N]
      tarvex on each net below (sizes in thousands of vertices, default
      16,64,128) with the tech line of TECH: the median seconds of N runs
      (default 3) and the printed line, for --new and, if given, --old
  bench/crossing.py compare --old BIN [--new BIN] [--count N] [--seed S]
      N generated nets (default 2000) run through both binaries, which may
      be tarvex or hexconductance builds: counts the outcomes (a result, the
      refusal of crossing edges, of opposite senses, any other message) and
      the nets whose output or exit status differ; writes each such net
      into the working directory as crossing-diff-K.txt

BIN defaults to build/tarvex of this tree (built if absent).

Nets of the time mode, each one polygon with its ports across its two ends:
  zig across K   a zigzag strip of K thousand vertices: arms advancing 400
                 along x and swinging 2000 in y, 300 wide in y
  zig up K       the same with x and y exchanged: every edge spans the same
                 x range
  saw across K   a wire with a straight side along y = 0 and a sawtooth
                 side of K/2 thousand teeth on a 100 pitch, each tooth two
                 edges 3000 long along x, rising 300 (from y = 1000 to
                 1300): the box of each edge overlaps those of 60 others
  saw up K       the same with x and y exchanged

Generated nets of the compare mode: a base rectangle with ports across its
two ends, and up to four more polygons around and on it: random points on a
small grid, steps along x and y, stars (sound, or with one vertex moved),
zigzag strips and sheared saws (sound or with one vertex moved), keyholes
(edges along each other), lobes meeting at one vertex, tiny triangles, and
rectangles a pitch or so from the base; each in either sense, from any
start vertex, the whole net in one of the 8 orientations of the plane.
"""
import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TECH = "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"

ORIENT = [
    lambda x, y: (x, y), lambda x, y: (-x, y), lambda x, y: (x, -y), lambda x, y: (y, x),
    lambda x, y: (-y, x), lambda x, y: (-x, -y), lambda x, y: (y, -x), lambda x, y: (-y, -x),
]


def net_text(polys, ports, f=ORIENT[0]):
    """polys: lists of points; ports: (a, b) pairs; f maps every point"""
    pt = lambda p: "(%d,%d)" % f(*p)
    lines = ["M1 " + "".join(pt(p) for p in poly) for poly in polys]
    lines += ["PORT M1 %s%s" % (pt(a), pt(b)) for a, b in ports]
    return "\n".join(lines) + "\n"


def ensure_binary(path):
    if not os.path.exists(path):
        subprocess.run(["cmake", "-S", ROOT, "-B", os.path.join(ROOT, "build")],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(ROOT, "build"), "-j2", "--target",
                        "tarvex"], check=True, stdout=subprocess.DEVNULL)
    return path


# ---------------------------------------------------------------------------
# time

def zigzag(n):
    """n vertices: arms advancing 400 along x, swinging 2000 in y, 300 wide"""
    m = n // 2 - 1
    low = [(k * 400, (k % 2) * 2000) for k in range(m + 1)]
    high = [(x, y + 300) for x, y in reversed(low)]
    return low + high, [(low[0], high[-1]), (low[-1], high[0])]


def saw(n):
    """n vertices: a straight side along y = 0 and teeth 3000 long on a
    100 pitch, rising from y = 1000 to 1300"""
    t = n // 2 - 1
    xe = 100 * (t - 1) + 3000
    poly = [(0, 0), (xe, 0)]
    for k in range(t - 1, -1, -1):
        poly += [(100 * k + 3000, 1300), (100 * k, 1000)]
    return poly, [((0, 0), (0, 1000)), ((xe, 0), (xe, 1300))]


def timed(binary, tech, net, runs):
    secs = []
    line = ""
    for _ in range(runs):
        start = time.monotonic()
        p = subprocess.run([binary, tech, net], capture_output=True, text=True)
        secs.append(time.monotonic() - start)
        line = (p.stdout.strip().splitlines() or ["status %d" % p.returncode])[-1]
    return statistics.median(secs), line


def cmd_time(args):
    work = tempfile.mkdtemp()
    tech = os.path.join(work, "tech.txt")
    with open(tech, "w") as f:
        f.write(TECH)
    bins = [("new", ensure_binary(args.new))] + ([("old", args.old)] if args.old else [])
    print("%-4s %-7s %6s  %s" % ("net", "drawn", "verts", "  ".join(
        "%9s  %-12s" % (name + " s", "result") for name, _ in bins)))
    for k in [int(s) for s in args.sizes.split(",")]:
        for shape, make in (("zig", zigzag), ("saw", saw)):
            poly, ports = make(k * 1024)
            for drawn, f in (("across", ORIENT[0]), ("up", ORIENT[3])):
                net = os.path.join(work, "net.txt")
                with open(net, "w") as out:
                    out.write(net_text([poly], ports, f))
                cells = []
                for _, b in bins:
                    secs, line = timed(b, tech, net, args.runs)
                    cells.append("%9.2f  %-12s" % (secs, line[:12]))
                print("%-4s %-7s %5dk  %s" % (shape, drawn, k, "  ".join(cells)), flush=True)


# ---------------------------------------------------------------------------
# compare

def star(rng, cx, cy, r):
    pts = [(rng.randint(-r, r), rng.randint(-r, r)) for _ in range(rng.randint(3, 40))]
    pts = [p for p in pts if p != (0, 0)] or [(1, 0), (0, 1), (-1, -1)]
    pts.sort(key=lambda p: math.atan2(p[1], p[0]))
    return [(cx + x, cy + y) for x, y in pts]


def moved(rng, poly, d):
    poly = list(poly)
    k = rng.randrange(len(poly))
    poly[k] = (poly[k][0] + rng.randint(-d, d), poly[k][1] + rng.randint(-d, d))
    return poly


def extra_poly(rng, w, h):
    """one polygon around the base rectangle (0,0)-(w,h)"""
    kind = rng.randrange(10)
    cx, cy = rng.randint(-200, w + 200), rng.randint(-200, h + 200)
    u = rng.choice([1, 10, 50, 100])
    if kind == 0:  # random points on a small grid
        side = rng.randint(2, 10)
        return [(cx + u * rng.randint(0, side), cy + u * rng.randint(0, side))
                for _ in range(rng.randint(3, 20))]
    if kind == 1:  # steps along x and y
        poly, x, y = [], cx, cy
        for _ in range(rng.randint(2, 12)):
            poly.append((x, y))
            x += u * rng.randint(-5, 5)
            poly.append((x, y))
            y += u * rng.randint(-5, 5)
        return poly
    if kind == 2:  # a star, perhaps one vertex moved
        p = star(rng, cx, cy, 20 * u)
        return moved(rng, p, 20 * u) if rng.random() < 0.5 else p
    if kind == 3:  # a zigzag strip
        arms, wide, rise = rng.randint(2, 30), rng.randint(1, 4) * u, rng.randint(1, 3) * u
        right = [(cx + (k % 2) * 10 * u + wide, cy + k * rise) for k in range(arms + 1)]
        left = [(cx + (k % 2) * 10 * u, cy + k * rise) for k in range(arms + 1)]
        p = right + left[::-1]
        return moved(rng, p, 3 * u) if rng.random() < 0.5 else p
    if kind == 4:  # a sheared saw on a straight side
        teeth, pitch, shear = rng.randint(2, 30), rng.randint(1, 3) * u, rng.randint(0, 12) * u
        p = [(cx, cy), (cx + teeth * pitch + shear, cy)]
        for k in range(teeth, 0, -1):
            p += [(cx + k * pitch + shear, cy + 5 * u), (cx + (k - 1) * pitch, cy + 2 * u)]
        return moved(rng, p, 2 * u) if rng.random() < 0.5 else p
    if kind == 5:  # a keyhole: a slit run in both directions
        s = 3 * u
        p = [(cx, cy), (cx + 3 * s, cy), (cx + 3 * s, cy + 3 * s), (cx, cy + 3 * s),
             (cx, cy + 2 * s), (cx + s, cy + 2 * s), (cx + s, cy + s), (cx + 2 * s, cy + s),
             (cx + 2 * s, cy + 2 * s), (cx, cy + 2 * s)]
        return moved(rng, p, s) if rng.random() < 0.3 else p
    if kind == 6:  # lobes meeting at one vertex, of one sense or of two
        a = 2 * u
        b = rng.choice([a, 2 * a, 3 * a])
        if rng.random() < 0.5:
            return [(cx - a, cy - a), (cx + a, cy - a), (cx, cy), (cx + b, cy + b),
                    (cx - b, cy + b), (cx, cy)]
        return [(cx - a, cy - a), (cx + a, cy - a), (cx, cy), (cx - b, cy + b),
                (cx + b, cy + b), (cx, cy)]
    if kind == 7:  # tiny
        s = rng.randint(1, 3)
        return rng.choice([[(cx, cy), (cx + s, cy), (cx, cy + s)],
                           [(cx, cy), (cx + s, cy + s), (cx + s, cy), (cx, cy + s)],
                           [(cx, cy), (cx + s, cy), (cx + s, cy + s), (cx, cy + s)]])
    # a rectangle a pitch or so from the base, or overlapping it
    d = 100 + rng.randint(-2, 2)
    s = rng.randint(10, 400)
    x0 = rng.choice([-d - s, w + d, rng.randint(0, w)])
    y0 = rng.choice([-d - s, h + d, rng.randint(0, h)])
    return [(x0, y0), (x0 + s, y0), (x0 + s, y0 + s), (x0, y0 + s)]


def generated_net(rng):
    w, h = rng.choice([(3000, 1000), (2000, 600), (5000, 2000)])
    polys = [[(0, 0), (w, 0), (w, h), (0, h)]]
    for _ in range(rng.randint(0, 4)):
        p = extra_poly(rng, w, h)
        if rng.random() < 0.5:
            p = p[::-1]
        k = rng.randrange(len(p))
        polys.append(p[k:] + p[:k])
    if rng.random() < 0.3:
        polys[0] = polys[0][::-1]
    rng.shuffle(polys)
    ports = [((0, 0), (0, h)), ((w, 0), (w, h))]
    return net_text(polys, ports, rng.choice(ORIENT))


def run(binary, tech, net):
    p = subprocess.run([binary, tech, net], capture_output=True, text=True)
    return p.returncode, p.stdout


def outcome(out):
    if "overlaps between polygons" in out:
        return "crossing refused"
    if "opposite senses" in out:
        return "senses refused"
    if "-E-" in out:
        return "other message"
    return "result" if out.strip() else "nothing"


def cmd_compare(args):
    work = tempfile.mkdtemp()
    tech = os.path.join(work, "tech.txt")
    with open(tech, "w") as f:
        f.write(TECH)
    new = ensure_binary(args.new)
    rng = random.Random(args.seed)
    counts = {}
    diffs = 0
    for k in range(args.count):
        text = generated_net(rng)
        net = os.path.join(work, "net.txt")
        with open(net, "w") as f:
            f.write(text)
        a = run(new, tech, net)
        b = run(args.old, tech, net)
        counts[outcome(a[1])] = counts.get(outcome(a[1]), 0) + 1
        if a != b:
            diffs += 1
            with open("crossing-diff-%d.txt" % k, "w") as f:
                f.write(text)
    for name in sorted(counts):
        print("%-17s %6d" % (name, counts[name]))
    print("nets %d, output or status differing %d" % (args.count, diffs))
    return 1 if diffs else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["time", "compare"])
    ap.add_argument("--new", default=os.path.join(ROOT, "build", "tarvex"))
    ap.add_argument("--old")
    ap.add_argument("--sizes", default="16,64,128")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.mode == "time":
        cmd_time(args)
        return 0
    if not args.old:
        ap.error("compare needs --old")
    return cmd_compare(args)


if __name__ == "__main__":
    sys.exit(main())
