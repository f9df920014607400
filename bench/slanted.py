#!/usr/bin/env python3
"""Generated nets with slanted edges and ports, and the axis-aligned nets
that must keep their bits: runs hexconductance binaries on them and compares.

  bench/slanted.py rows     [--new BIN] [--old BIN]
      the nets of a shallow port across a square (two rows), the 45-degree
      strip and a 45-degree bend with a shallow port, in the 8 orientations
      (identity, mirror x, mirror y, transpose and the turns) and, for the
      square, as two abutting pieces; prints every value, the spread and
      the distance from the value by hand
  bench/slanted.py senses   [--new BIN] [--old BIN] [--count N] [--seed S]
      N generated slanted nets (parallelograms, trapezoids, hexagons,
      bends); each also written in the other sense and from another start
      vertex; counts the nets whose three drawings print the same line and
      the same conductance bits, and the relative change against --old
  bench/slanted.py axis     [--new BIN] [--old BIN] [--count N] [--seed S]
      N generated nets whose edges and ports are all horizontal or vertical
      (rectangles, L, U, combs, abutting pieces, vias, ports inside, along
      and across); counts the nets whose conductance bits differ
  bench/slanted.py refine   [--new BIN] [--old BIN]
      a few slanted nets at the default pitch and at pitches 2, 4 and 8
      times finer (smaller min_width and min_space), old and new binary
  bench/slanted.py converge [--new BIN] [--old BIN] [--count N] [--seed S]
      N generated slanted nets at the default pitch against a fine
      reference (min_width 12): the relative error of the new binary, of
      the old one as drawn and of the old one in the other sense

BIN is a hexconductance binary: --new defaults to build/hexconductance of
this tree; --old, a build of an earlier commit to compare with, must be
given for every mode but senses.
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TECH1 = "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:{w} min_space:{w}\n"
TECH2 = (TECH1 +
         "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:{w2} min_space:{w2}\n"
         "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n")

# the 8 orientations of the plane: identity, mirrors, transpose, turns
ORIENT = [
    ("identity", lambda x, y: (x, y)),
    ("mirror x", lambda x, y: (-x, y)),
    ("mirror y", lambda x, y: (x, -y)),
    ("transpose", lambda x, y: (y, x)),
    ("turn 90", lambda x, y: (-y, x)),
    ("turn 180", lambda x, y: (-x, -y)),
    ("turn 270", lambda x, y: (y, -x)),
    ("anti-transpose", lambda x, y: (-y, -x)),
]


class Net:
    """Polygons (layer, points, extra) and ports (layer, p0, p1)."""

    def __init__(self, polys, ports):
        self.polys = polys
        self.ports = ports

    def text(self):
        out = []
        for layer, pts, extra in self.polys:
            out.append(layer + (" " + extra if extra else "") + " " +
                       "".join("(%d,%d)" % p for p in pts))
        for layer, a, b in self.ports:
            out.append("PORT %s (%d,%d)(%d,%d)" % (layer, a[0], a[1], b[0], b[1]))
        return "\n".join(out) + "\n"

    def mapped(self, f):
        return Net([(l, [f(*p) for p in pts], e) for l, pts, e in self.polys],
                   [(l, f(*a), f(*b)) for l, a, b in self.ports])

    def reversed(self):
        return Net([(l, pts[::-1], e) for l, pts, e in self.polys], self.ports)

    def rotated(self, k):
        return Net([(l, pts[k % len(pts):] + pts[:k % len(pts)], e)
                    for l, pts, e in self.polys], self.ports)


class Runner:
    def __init__(self, binary):
        self.binary = binary
        self.dir = tempfile.mkdtemp()
        self.count = 0

    def run(self, tech, net):
        """(conductance or None, printed line)"""
        self.count += 1
        tf = os.path.join(self.dir, "tech.txt")
        nf = os.path.join(self.dir, "net%d.txt" % self.count)
        with open(tf, "w") as f:
            f.write(tech)
        with open(nf, "w") as f:
            f.write(net.text())
        p = subprocess.run([self.binary, tf, nf], capture_output=True, text=True)
        os.unlink(nf)
        line = (p.stdout.strip().splitlines() or [""])[-1]
        if p.returncode != 0 or not line.startswith("g="):
            return None, line or ("status %d %s" % (p.returncode, p.stderr.strip()[-80:]))
        g = float.fromhex(line.split()[0][2:])
        return g, line


def res(g):
    return 1.0 / g if g else float("inf")


# ---------------------------------------------------------------------------
# rows

SQUARE = [(0, 0), (1000, 0), (1000, 1000), (0, 1000)]


def square_rows():
    yield ("shallow ports 1000/2000", 0.08,
           Net([("M1", SQUARE, "")],
               [("M1", (-500, 100), (1500, 102)), ("M1", (-500, 900), (1500, 902))]))
    yield ("shallow ports 3000/-5", 0.05,
           Net([("M1", SQUARE, "")],
               [("M1", (-1000, 203), (2000, 198)), ("M1", (-1000, 703), (2000, 698))]))


def pieces(net):
    """The square as two abutting pieces, cut at x = 400."""
    return Net([("M1", [(0, 0), (400, 0), (400, 1000), (0, 1000)], ""),
                ("M1", [(400, 0), (1000, 0), (1000, 1000), (400, 1000)], "")],
               net.ports)


def strip():
    return Net([("M1", [(0, 0), (400, 400), (300, 500), (-100, 100)], "")],
               [("M1", (300, 500), (-100, 100)), ("M1", (-368, 605), (639, 398))])


def bend():
    """A bend 400 wide: a level arm from x = 0 to its outer corner at
    (2000, 0), then an arm at 45 degrees up to (5000, 3000); a port along the
    level arm's end, and a shallow port (8 units of rise over 1100) across
    the 45-degree arm near y = 2500."""
    outer = [(0, 0), (2000, 0), (5000, 3000), (4717, 3283), (1834, 400), (0, 400)]
    return Net([("M1", outer, "")],
               [("M1", (0, 0), (0, 400)),
                ("M1", (3700, 2508), (4800, 2500))])


def bend_close():
    """The bend of bend() with its ports 8 units apart: a port across the
    level arm at x = 1500 and a shallow port from (1508, 400) on the level
    arm's upper side, falling 8 units over 884, to (2392, 392) on the outer
    side of the 45-degree arm."""
    outer = [(0, 0), (2000, 0), (5000, 3000), (4717, 3283), (1834, 400), (0, 400)]
    return Net([("M1", outer, "")],
               [("M1", (1500, 0), (1500, 400)),
                ("M1", (1508, 400), (2392, 392))])


def cmd_rows(args):
    new = Runner(args.new)
    old = Runner(args.old)
    tech = TECH1.format(w=100)
    cases = list(square_rows())
    for name, want, net in cases + [(n + ", two pieces", w, pieces(t)) for n, w, t in cases]:
        print("%s (by hand %g)" % (name, want))
        worst = 0.0
        for oname, f in ORIENT:
            g, line = new.run(tech, net.mapped(f))
            go, lo = old.run(tech, net.mapped(f))
            r = res(g) if g else None
            err = abs(r - want) / want if r else float("inf")
            worst = max(worst, err)
            print("  %-15s new %-12s old %-12s  %+.3f %%" %
                  (oname, "%.6g" % r if r else line, "%.6g" % res(go) if go else lo,
                   100 * (r - want) / want if r else float("nan")))
        print("  largest distance from the hand value: %.3f %%" % (100 * worst))
    for name, net in (("45-degree strip", strip()), ("45-degree bend, shallow port", bend()),
                      ("45-degree bend, shallow port 8 units from the other", bend_close())):
        print(name)
        vals = []
        for oname, f in ORIENT:
            g, line = new.run(tech, net.mapped(f))
            go, lo = old.run(tech, net.mapped(f))
            vals.append(res(g) if g else None)
            print("  %-15s new %-28s old %s" % (oname, ("%.6g" % res(g)) if g else line,
                                                 ("%.6g" % res(go)) if go else lo))
        ok = [v for v in vals if v]
        if len(ok) == len(vals):
            print("  spread over the 8 orientations: %.3f %%" % (100 * (max(ok) - min(ok)) / min(ok)))
        else:
            print("  outcomes differ or fail: %d of 8 give a value" % len(ok))


# ---------------------------------------------------------------------------
# generated slanted nets


def bend_outline(L, w, sx, sy, m):
    """A level arm of length L and width w from x = 0, bent at (L, 0) into
    an arm of direction (sx, sy) whose outer side runs m steps of it: the
    six outline points, the inner corner where the level line y = w meets
    the inner side of the slanted arm (rounded)."""
    # outer corner at (L, 0), arm direction (sx, sy), normal (-sy, sx)
    ox, oy = L + sx * m, sy * m
    n = math.hypot(sx, sy)
    nx, ny = -sy * w / n, sx * w / n
    t = (w - ny) / sy
    ix = round(L + nx + t * sx)
    return [(0, 0), (L, 0), (ox, oy), (round(ox + nx), round(oy + ny)), (ix, w), (0, w)]


def slanted_net(rnd):
    kind = rnd.choice(["parallelogram", "trapezoid", "hexagon", "bend", "pieces", "chevron"])
    if kind == "pieces":
        # a parallelogram cut in two abutting pieces along a slanted line,
        # a shallow port across each end
        ax, ay = rnd.randint(1500, 3000), rnd.randint(-600, 600)
        bx, by = rnd.randint(-800, 800), rnd.randint(500, 1200)
        t = rnd.randint(35, 65) / 100.0
        c0 = (round(ax * t) + rnd.randint(-150, 150), round(ay * t))
        c1 = (round(ax * t) + bx + rnd.randint(-150, 150), round(ay * t) + by)
        pa = [(0, 0), c0, c1, (bx, by)]
        pb = [c0, (ax, ay), (ax + bx, ay + by), c1]
        mx0, mx1 = round(0.1 * ax + 0.5 * bx), round(0.9 * ax + 0.5 * bx)
        ports = [("M1", (mx0 - 40, round(0.1 * ay) - 200), (mx0 + 40, round(0.1 * ay) + by + 200)),
                 ("M1", (mx1 + 30, round(0.9 * ay) - 200), (mx1 - 30, round(0.9 * ay) + by + 200))]
        net = Net([("M1", pa, ""), ("M1", pb, "")], ports)
        return kind, net.rotated(rnd.randrange(4))
    if kind == "chevron":
        # a strip bent up and down at slopes of its own, ports at both ends
        w = rnd.randint(300, 600)
        xs = [0, rnd.randint(800, 1500)]
        xs.append(xs[1] + rnd.randint(800, 1500))
        ys = [0, rnd.randint(-900, 900), rnd.randint(-900, 900)]
        low = [(x, y) for x, y in zip(xs, ys)]
        high = [(x, y + w) for x, y in zip(xs, ys)][::-1]
        pts = low + high
        ports = [("M1", high[-1], low[0]), ("M1", low[-1], high[0])]
        return kind, Net([("M1", pts, "")], ports).rotated(rnd.randrange(len(pts)))
    if kind == "parallelogram":
        # sides (ax, ay) and (bx, by); ports along the two short sides
        ax, ay = rnd.randint(800, 3000), rnd.randint(-900, 900)
        bx, by = rnd.randint(-1300, 1300), rnd.randint(300, 1200)
        pts = [(0, 0), (ax, ay), (ax + bx, ay + by), (bx, by)]
        ports = [("M1", pts[3], pts[0]), ("M1", pts[1], pts[2])]
    elif kind == "trapezoid":
        w0, w1 = rnd.randint(1000, 3000), rnd.randint(600, 3000)
        h = rnd.randint(300, 1500)
        off = rnd.randint(-800, 800)
        pts = [(0, 0), (w0, 0), (off + w1, h), (off, h)]
        ports = [("M1", pts[3], pts[0]), ("M1", pts[1], pts[2])]
    elif kind == "hexagon":
        w, h = rnd.randint(1500, 3500), rnd.randint(400, 1200)
        d = rnd.randint(150, 700)
        e = rnd.randint(-200, 200)
        pts = [(0, 0), (w, e), (w + d, h // 2), (w, h), (0, h + e), (-d, h // 2)]
        ports = [("M1", pts[5], pts[0]), ("M1", pts[1], pts[2])]
        if rnd.random() < 0.5:
            # a port across the middle instead of along a side
            x = w // 2 + rnd.randint(-300, 300)
            ports[1] = ("M1", (x, -200), (x + rnd.randint(-300, 300), h + 300))
    else:
        # a level arm and an arm at slope s; ports across both arm ends
        L = rnd.randint(1200, 2500)
        wd = rnd.randint(250, 600)
        sx, sy = rnd.choice([(1, 1), (2, 1), (1, 2), (3, 2), (5, 3)])
        m = rnd.randint(4, 8) * 200
        pts = bend_outline(L, wd, sx, sy, m)
        ports = [("M1", (0, 0), (0, wd)), ("M1", pts[2], pts[3])]
    k = rnd.randrange(len(pts))
    return kind, Net([("M1", pts, "")], ports).rotated(k)


def cmd_senses(args):
    rnd = random.Random(args.seed)
    new = Runner(args.new)
    old = Runner(args.old) if args.old else None
    tech = TECH1.format(w=args.width)
    same_line = same_bits = valid = 0
    changes = []
    worst = []
    kinds = {}
    for i in range(args.count):
        kind, net = slanted_net(rnd)
        drawings = [net, net.reversed(), net.rotated(1 + rnd.randrange(3)),
                    net.reversed().rotated(1)]
        out = [new.run(tech, d) for d in drawings]
        lines = set(o[1].split()[-1] if o[0] else o[1] for o in out)
        bits = set(o[1].split()[0] if o[0] else o[1] for o in out)
        same_line += len(lines) == 1
        same_bits += len(bits) == 1
        kinds.setdefault(kind, [0, 0])[0] += 1
        kinds[kind][1] += len(lines) == 1
        if len(lines) != 1 and args.verbose:
            print("differs:", kind, [o[1] for o in out])
            print(net.text())
        if old and out[0][0]:
            go, _ = old.run(tech, net)
            if go:
                valid += 1
                changes.append(abs(go - out[0][0]) / out[0][0])
                worst.append((changes[-1], res(go), res(out[0][0]), net.text()))
    print("nets %d: same printed line in all 4 drawings %d, same bits %d" %
          (args.count, same_line, same_bits))
    for k, (n, s) in sorted(kinds.items()):
        print("  %-14s %4d nets, %4d same line" % (k, n, s))
    if args.verbose:
        for c, ro, rn, t in sorted(worst, key=lambda w: -w[0])[:3]:
            print("largest changes: %.3f %% old %.6g new %.6g\n%s" % (100 * c, ro, rn, t))
    if changes:
        changes.sort()
        print("change against old (as drawn first), %d nets: largest %.3f %%, median %.4f %%, "
              "mean %.4f %%, unchanged bits %d" %
              (valid, 100 * changes[-1], 100 * changes[len(changes) // 2],
               100 * sum(changes) / len(changes), sum(1 for c in changes if c == 0)))


# ---------------------------------------------------------------------------
# generated axis-aligned nets


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def axis_net(rnd):
    kind = rnd.choice(["rect", "ell", "u", "comb", "pieces", "via", "inner"])
    g = lambda a, b: rnd.randint(a, b) // 10 * 10 + rnd.choice([0, 0, 0, 3, 7])
    polys = []
    ports = []
    if kind in ("rect", "inner"):
        w, h = g(300, 4000), g(100, 1500)
        polys.append(("M1", rect(0, 0, w, h), ""))
        if kind == "rect":
            ports = [("M1", (0, 0), (0, h)), ("M1", (w, 0), (w, h))]
            r = rnd.random()
            if r < 0.25:
                ports[0] = ("M1", (0, -100), (0, h + 100))        # beyond the side
            elif r < 0.5:
                ports[0] = ("M1", (0, h // 4), (0, 3 * h // 4))   # along, within the side
            elif r < 0.75:
                ports[1] = ("M1", (w // 2, h), (w, h))            # along the top side
        else:
            x0, x1 = g(0, w // 3), g(2 * w // 3, w)
            ports = [("M1", (x0, -50), (x0, h + 50)), ("M1", (x1, 0), (x1, h))]
    elif kind == "ell":
        L, H, w = g(1000, 4000), g(1000, 4000), g(100, 600)
        polys.append(("M1", [(0, 0), (L, 0), (L, H), (L - w, H), (L - w, w), (0, w)], ""))
        ports = [("M1", (0, 0), (0, w)), ("M1", (L - w, H), (L, H))]
    elif kind == "u":
        L, H, w = g(1000, 4000), g(1000, 3000), g(100, 400)
        polys.append(("M1", [(0, 0), (L, 0), (L, H), (L - w, H), (L - w, w), (w, w), (w, H), (0, H)], ""))
        ports = [("M1", (0, H), (w, H)), ("M1", (L - w, H), (L, H))]
    elif kind == "comb":
        n, w, gap, H = rnd.randint(2, 6), g(100, 300), g(200, 500), g(500, 2000)
        L = n * w + (n - 1) * gap
        pts = [(0, 0), (L, 0)]
        for i in range(n - 1, -1, -1):
            x = i * (w + gap)
            pts += [(x + w, w if i < n - 1 else 0), (x + w, H), (x, H), (x, w if i > 0 else 0)]
        pts = [pts[0]] + [p for p in pts[1:] if p != pts[0]]
        polys.append(("M1", [(0, 0), (L, 0)] + pts[2:], ""))
        ports = [("M1", (0, H), (w, H)), ("M1", (L - w, H), (L, H))]
    elif kind == "pieces":
        w, h = g(1000, 4000), g(200, 1500)
        c = g(200, w - 200)
        polys.append(("M1", rect(0, 0, c, h), ""))
        polys.append(("M1", rect(c, 0, w, h), "sheet_r 0.05" if rnd.random() < 0.3 else ""))
        ports = [("M1", (0, 0), (0, h)), ("M1", (w, 0), (w, h))]
        if rnd.random() < 0.5:
            ports[1] = ("M1", (w - 300, -100), (w - 300, h + 100))
    else:
        L, w = g(1500, 4000), g(200, 400)
        H = g(1000, 3000)
        polys.append(("M1", rect(0, 0, L, w), ""))
        polys.append(("M2", rect(L - w, 0, L, H), ""))
        polys.append(("V1", rect(L - w + 50, 50, L - w + 150, 150), ""))
        ports = [("M1", (0, 0), (0, w)), ("M2", (L - w, H), (L, H))]
    net = Net(polys, ports)
    if rnd.random() < 0.5:
        net = net.reversed()
    f = rnd.choice(ORIENT)[1]
    return kind, net.mapped(f).rotated(rnd.randrange(4))


def cmd_axis(args):
    rnd = random.Random(args.seed)
    new = Runner(args.new)
    old = Runner(args.old)
    diff = ok = errs = 0
    kinds = {}
    for i in range(args.count):
        kind, net = axis_net(rnd)
        tech = TECH2.format(w=100, w2=200)
        a = new.run(tech, net)[1]
        b = old.run(tech, net)[1]
        kinds.setdefault(kind, [0, 0])[0] += 1
        if a != b:
            diff += 1
            kinds[kind][1] += 1
            print("differs:", kind, a, b)
            print(net.text())
        elif a.startswith("g="):
            ok += 1
        else:
            errs += 1
    print("axis-aligned nets %d: same bits %d (with a value %d, refused alike %d), differ %d" %
          (args.count, args.count - diff, ok, errs, diff))
    for k, (n, d) in sorted(kinds.items()):
        print("  %-8s %4d nets, %d differ" % (k, n, d))


# ---------------------------------------------------------------------------
# refinement


def cmd_refine(args):
    new = Runner(args.new)
    old = Runner(args.old)
    nets = [
        ("parallelogram", Net([("M1", [(0, 0), (2009, -273), (784, 222), (-1225, 495)], "")],
                              [("M1", (-1225, 495), (0, 0)), ("M1", (2009, -273), (784, 222))])),
        ("trapezoid", Net([("M1", [(0, 0), (2000, 0), (1700, 900), (300, 700)], "")],
                          [("M1", (300, 700), (0, 0)), ("M1", (2000, 0), (1700, 900))])),
        ("hexagon", Net([("M1", [(0, 0), (2500, 60), (3000, 450), (2500, 900), (0, 960), (-400, 450)], "")],
                        [("M1", (-400, 450), (0, 0)), ("M1", (2500, 60), (3000, 450))])),
        ("bend", bend()),
    ]
    for name, net in nets:
        for sense, d in (("as drawn", net), ("other sense", net.reversed())):
            row = []
            for w in (100, 50, 25, 12):
                tech = TECH1.format(w=w)
                g, l = new.run(tech, d)
                go, lo = old.run(tech, d)
                row.append((w, res(g) if g else l, res(go) if go else lo))
            print("%-13s %-11s " % (name, sense) +
                  "  ".join("w%-3d new %.6g old %.6g" % r for r in row))


def cmd_converge(args):
    """Distance from a fine reference at the default pitch: the new binary,
    the old one as drawn and the old one in the other sense; the reference
    is the new binary at min_width 12 (and the old one's mean of both
    senses there, to show that the references agree)."""
    from concurrent.futures import ThreadPoolExecutor
    rnd = random.Random(args.seed)
    nets = [slanted_net(rnd) for _ in range(args.count)]
    coarse = TECH1.format(w=args.width)
    fine = TECH1.format(w=12)

    def one(item):
        kind, net = item
        new, old = Runner(args.new), Runner(args.old)
        ref, _ = new.run(fine, net)
        fo, _ = old.run(fine, net)
        fr, _ = old.run(fine, net.reversed())
        gn, _ = new.run(coarse, net)
        go, _ = old.run(coarse, net)
        gr, _ = old.run(coarse, net.reversed())
        if None in (ref, fo, fr, gn, go, gr):
            return None
        r = res(ref)
        return (kind, (res(gn) - r) / r, (res(go) - r) / r, (res(gr) - r) / r,
                ((res(fo) + res(fr)) / 2 - r) / r)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = [x for x in pool.map(one, nets) if x]
    print("%-14s %9s %9s %9s %9s" % ("net", "new", "old", "old rev", "old ref"))
    for k, a, b, c, d in rows:
        print("%-14s %+8.3f%% %+8.3f%% %+8.3f%% %+8.3f%%" % (k, 100 * a, 100 * b, 100 * c, 100 * d))
    n = len(rows)
    for i, name in ((1, "new"), (2, "old as drawn"), (3, "old other sense")):
        errs = sorted(abs(r[i]) for r in rows)
        print("%-16s mean |error| %.3f %%, median %.3f %%, largest %.3f %% over %d nets" %
              (name, 100 * sum(errs) / n, 100 * errs[n // 2], 100 * errs[-1], n))
    closer = sum(1 for r in rows if abs(r[1]) <= max(abs(r[2]), abs(r[3])))
    print("new no farther than the worse old sense: %d of %d; than the better: %d of %d" %
          (closer, n, sum(1 for r in rows if abs(r[1]) <= min(abs(r[2]), abs(r[3]))), n))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["rows", "senses", "axis", "refine", "converge"])
    ap.add_argument("--new", default=os.path.join(ROOT, "build", "hexconductance"))
    ap.add_argument("--old", default=None)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--width", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    if args.old is None and args.mode != "senses":
        ap.error("--old BIN is needed for " + args.mode)
    {"rows": cmd_rows, "senses": cmd_senses, "axis": cmd_axis, "refine": cmd_refine,
     "converge": cmd_converge}[args.mode](args)


if __name__ == "__main__":
    main()
