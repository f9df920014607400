#!/usr/bin/env python3
"""Generated via nets: how a via's conductance depends on where the grid
lines cut it. Runs hexconductance binaries on them and compares.

  bench/vias.py moves    [--new BIN] [--old BIN]
      one via 100 x 100 (lower left at (1450,450)) joining an M1 plate and
      an M2 plate, and a 4 x 4 array of such vias on a 230 pitch (lower
      left at (1100,100)), moved by 0, 5, 10, 25, 37 and 50 in x and y, at
      pitch 50 (min_width 100) and pitch 10 (min_width 20 on both metals);
      prints each resistance and its distance from the unmoved net
  bench/vias.py hang     [--new BIN] [--old BIN]
      a via hanging 30 or 50 past the end of M1 (or before the start of
      M2), flush and drawn twice, the whole net moved against the grid
      lines; and two nets with a via over a metal's end or over a slanted
      metal edge in their 8 orientations; prints every value and spread
  bench/vias.py keep     [--new BIN] --old BIN [--count N] [--seed S]
      N generated nets whose vias lie wholly over both metals (single
      vias, arrays, at a metal edge or corner, chamfered, octagons, in two
      abutting pieces; sides 100 and 200 at multiples of 100 from the grid origin),
      and N one-layer nets without a via; counts the nets whose
      conductance bits differ between the two binaries
  bench/vias.py change   [--new BIN] --old BIN [--count N] [--seed S]
      N generated nets with vias off the grid lines (single vias, arrays,
      vias flush with a metal edge, in a metal corner, hanging over a metal
      edge, chamfered vias, vias over a slanted metal edge, hanging past a
      metal's end, drawn twice, drawn in two abutting pieces, L-shaped vias
      over an M2 notched around them, octagons, diamonds flush with a 45
      degree side of a V cut into M1; M2 at the pitch of M1 or twice it);
      the relative change of the resistance from --old to --new, by kind;
      and every L against the same L drawn as two rectangles
  bench/vias.py converge [--new BIN] --old BIN [--count N] [--seed S]
      N generated off-grid nets whose coordinates are multiples of 10, at
      the default pitch against the same net at a fine pitch (min_width 20
      on both metals, so pitch 10 and every via on grid lines, where the
      two binaries agree): |old - fine| and |new - fine|, by kind
  bench/vias.py cost     [--new BIN] --old BIN
      3600 vias hanging over the edges of narrow M1 stripes under an M2
      plate: instructions of one run of each binary under callgrind

BIN is a hexconductance binary: --new defaults to build/hexconductance of
this tree; --old, a build of an earlier commit, is needed by every mode but
hang.
Every net starts at (0,0), so its grid lines lie at multiples of the pitch.
"""
import argparse
import atexit
import os
import random
import statistics
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TECH = ("dbu:1000\n"
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:{w1} min_space:{w1}\n"
        "metal name:M2 sheet_r:{r2} thickness:400 diel:3.9 min_width:{w2} min_space:{w2}\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n")


def tech(w1=100, w2=100, r2=0.1):
    return TECH.format(w1=w1, w2=w2, r2=r2)


def rect(layer, x0, y0, x1, y1):
    return (layer, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def chamfered(x0, y0, s, c):
    """A via of side s with its four corners cut by c: eight vertices."""
    return ("V1", [(x0 + c, y0), (x0 + s - c, y0), (x0 + s, y0 + c), (x0 + s, y0 + s - c),
                   (x0 + s - c, y0 + s), (x0 + c, y0 + s), (x0, y0 + s - c), (x0, y0 + c)])


def text(polys, ports):
    out = [l + " " + "".join("(%d,%d)" % p for p in pts) for l, pts in polys]
    out += ["PORT %s (%d,%d)(%d,%d)" % (l, a[0], a[1], b[0], b[1]) for l, a, b in ports]
    return "\n".join(out) + "\n"


class Runner:
    def __init__(self, binary):
        self.binary = binary
        self.dir = tempfile.mkdtemp()
        atexit.register(shutil.rmtree, self.dir, True)  # also after an error or Ctrl-C
        self.count = 0

    def run(self, tech_text, net_text):
        """(conductance or None, printed line)"""
        self.count += 1
        tf = os.path.join(self.dir, "tech%d.txt" % self.count)
        nf = os.path.join(self.dir, "net%d.txt" % self.count)
        with open(tf, "w") as f:
            f.write(tech_text)
        with open(nf, "w") as f:
            f.write(net_text)
        p = subprocess.run([self.binary, tf, nf], capture_output=True, text=True)
        os.unlink(tf)
        os.unlink(nf)
        line = (p.stdout.strip().splitlines() or [""])[-1]
        if p.returncode != 0 or not line.startswith("g="):
            return None, line or ("status %d" % p.returncode)
        return float.fromhex(line.split()[0][2:]), line


def res(g):
    return 1.0 / g if g else float("inf")


# ---------------------------------------------------------------------------
# nets

def plates(vias):
    """The two plates of the issue's net with the given vias."""
    polys = [rect("M1", 0, 0, 2000, 1000), rect("M2", 1000, 0, 4000, 1000)] + vias
    return text(polys, [("M1", (0, 0), (0, 1000)), ("M2", (4000, 0), (4000, 1000))])


def single(d):
    return plates([rect("V1", 1450 + d, 450 + d, 1550 + d, 550 + d)])


def array(d):
    return plates([rect("V1", 1100 + 230 * i + d, 100 + 230 * j + d,
                        1200 + 230 * i + d, 200 + 230 * j + d)
                   for i in range(4) for j in range(4)])


def cross(rnd, kind, step, ongrid):
    """A horizontal M1 wire from x = 0 crossed by a vertical M2 wire from
    y = 0, vias in or at the edges of their overlap. Coordinates of the
    metal are multiples of step; via positions multiples of 100 when ongrid,
    else multiples of step that avoid the multiples of 50."""
    def pos(lo, hi):
        if ongrid:
            return 100 * rnd.randint(-(-lo // 100), hi // 100)
        while True:
            v = step * rnd.randint(-(-lo // step), hi // step)
            if v % 50 or lo == hi:
                return v

    w1 = 100 * rnd.randint(4, 12)   # M1 width
    w2 = 100 * rnd.randint(4, 12)   # M2 width
    y0 = 100 * rnd.randint(2, 8)    # M1 from y0
    x0 = 100 * rnd.randint(5, 15)   # M2 from x0
    if not ongrid:  # the overlap's upper and right edges off the grid lines
        w1 += rnd.choice(range(step, 50, step))
        w2 += rnd.choice(range(step, 50, step))
    l1 = x0 + w2 + 100 * rnd.randint(0, 10)  # M1 runs from 0 to l1
    l2 = y0 + w1 + 100 * rnd.randint(5, 15)  # M2 runs from 0 to l2
    polys = [rect("M1", 0, y0, l1, y0 + w1), rect("M2", x0, 0, x0 + w2, l2)]
    ox0, ox1, oy0, oy1 = x0, min(l1, x0 + w2), y0, y0 + w1  # the overlap
    s = rnd.choice([100, 100, 200])
    vias = []
    if kind == "slanted":
        # M1's upper edge rises by rise over its length; the via straddles
        # it, about half of it over M1
        rise = step * rnd.randint(1, 100 // step)
        polys[0] = ("M1", [(0, y0), (l1, y0), (l1, y0 + w1 + rise), (0, y0 + w1)])
        vx = pos(ox0, ox1 - s)
        top = y0 + w1 + rise * (vx + s // 2) // l1  # the edge at the via's middle
        vias.append(rect("V1", *box(vx, top - top % step - s // 2, s)))
    elif kind == "hangend":
        # M1 ends inside the M2 wire; the via hangs past its end, over M2
        l1 = x0 + w2 // 2 + (0 if ongrid else rnd.choice(range(step, 50, step)))
        polys[0] = rect("M1", 0, y0, l1, y0 + w1)
        out = 100 if ongrid else step * rnd.randint(1, (s // 2) // step)
        vias.append(rect("V1", *box(l1 - s + out, pos(oy0, oy1 - s), s)))
    elif kind in ("twice", "halves"):
        vx, vy = pos(ox0, ox1 - s), pos(oy0, oy1 - s)
        if kind == "twice":
            vias += [rect("V1", *box(vx, vy, s))] * 2
        else:  # two pieces abutting at a joint across the via
            cut = vx + step * rnd.randint(1, s // step - 1)
            vias += [rect("V1", vx, vy, cut, vy + s), rect("V1", cut, vy, vx + s, vy + s)]
    elif kind == "ell":
        # an L (its upper right quarter cut away) over an M2 notched from its
        # right edge around that quarter: the L lies wholly over both metals,
        # its box does not
        vx, vy = pos(ox0, ox1 - s), pos(oy0, oy1 - s)
        h = s // 2
        vias.append(("V1", [(vx, vy), (vx + s, vy), (vx + s, vy + h), (vx + h, vy + h),
                            (vx + h, vy + s), (vx, vy + s)]))
        xr = x0 + w2
        polys[1] = ("M2", [(x0, 0), (xr, 0), (xr, vy + h), (vx + h, vy + h), (vx + h, vy + s + 50),
                           (xr, vy + s + 50), (xr, l2), (x0, l2)])
    elif kind == "diamond":
        # M1's upper edge dips in a V of 45 degree sides inside the overlap;
        # a diamond lies flush with the V's left side (or one unit off it)
        h = 200
        cx = ox0 + (ox1 - ox0) // 2 // step * step
        top = oy1
        polys[0] = ("M1", [(0, y0), (l1, y0), (l1, top), (cx + h, top), (cx, top - h),
                           (cx - h, top), (0, top)])
        r = step * rnd.randint(max(1, 30 // step), 60 // step)  # half diagonal
        u = step * rnd.randint(0, (h - r) // step)
        px, py = cx - h + u, top - u          # its upper vertex, on the V's side
        off = 0 if ongrid or step > 1 else rnd.choice([0, 0, -1, 1])
        dx, dy = px + off, py - r
        vias.append(("V1", [(dx, dy - r), (dx + r, dy), (dx, dy + r), (dx - r, dy)]))
    elif kind == "octagon":
        # wholly over both metals, a third of its side cut at each corner
        c = max(step, 200 // 3 // step * step)
        vias.append(chamfered(pos(ox0, ox1 - 200), pos(oy0, oy1 - 200), 200, c))
    if kind == "single":
        vias.append(rect("V1", *box(pos(ox0, ox1 - s), pos(oy0, oy1 - s), s)))
    elif kind == "array":
        p = rnd.choice([150, 200, 230, 300]) if not ongrid else rnd.choice([200, 300])
        s = 100
        nx = max(1, min(5, (ox1 - ox0 - s) // p + 1))
        ny = max(1, min(5, (oy1 - oy0 - s) // p + 1))
        ax = pos(ox0, ox1 - s - (nx - 1) * p)
        ay = pos(oy0, oy1 - s - (ny - 1) * p)
        vias += [rect("V1", *box(ax + i * p, ay + j * p, s)) for i in range(nx) for j in range(ny)]
    elif kind == "edge":
        # flush with the upper edge of M1
        vias.append(rect("V1", *box(pos(ox0, ox1 - s), oy1 - s, s)))
    elif kind == "corner":
        # in the upper right corner of the overlap: M1's upper edge and the
        # M2 wire's right edge (or M1's end)
        vias.append(rect("V1", *box(ox1 - s, oy1 - s, s)))
    elif kind == "overhang":
        # about a third of the via beyond the upper edge of M1, over M2 alone
        out = 100 if ongrid else s // 3 // step * step
        vias.append(rect("V1", *box(pos(ox0, ox1 - s), oy1 - s + out, s)))
    elif kind == "chamfered":
        vias.append(chamfered(pos(ox0, ox1 - 200), pos(oy0, oy1 - 200), 200, 40))
    ports = [("M1", (0, y0), (0, y0 + w1)), ("M2", (x0, l2), (x0 + w2, l2))]
    return text(polys + vias, ports)


def box(x, y, s):
    return (x, y, x + s, y + s)


def wire(rnd):
    """One-layer net: an L or a plate with a notch, ports at both ends."""
    w = 100 * rnd.randint(2, 8) + 10 * rnd.randint(0, 9)
    l = 100 * rnd.randint(10, 40) + 10 * rnd.randint(0, 9)
    h = 100 * rnd.randint(10, 30)
    if rnd.random() < 0.5:
        pts = [(0, 0), (l, 0), (l, h), (l - w, h), (l - w, w), (0, w)]
        return text([("M1", pts)], [("M1", (0, 0), (0, w)), ("M1", (l - w, h), (l, h))])
    n = rnd.randint(w // 2, w)
    pts = [(0, 0), (l, 0), (l, w), (l // 2 + 50, w), (l // 2 + 50, w - n // 2),
           (l // 2, w - n // 2), (l // 2, w), (0, w)]
    return text([("M1", pts)], [("M1", (0, 0), (0, w)), ("M1", (l, 0), (l, w))])


KINDS = ["single", "array", "edge", "corner", "overhang", "chamfered", "slanted", "hangend",
         "twice", "halves", "ell", "octagon", "diamond"]
# the kinds whose vias lie wholly over both metals and whose metal is
# uniform under every via piece's box
WHOLE_KINDS = ["single", "array", "edge", "corner", "chamfered", "halves", "octagon"]
# (name, min_width of M1, of M2, sheet resistance of M2)
TECHS = [("M2 as M1", 100, 100, 0.1), ("M2 rate 2", 100, 200, 0.05),
         ("M1 rate 2", 200, 100, 0.1)]


def generated(rnd, count, step, ongrid, kinds=KINDS):
    for k in range(count):
        kind = kinds[k % len(kinds)]
        tname, w1, w2, r2 = TECHS[(k // len(kinds)) % len(TECHS)]
        yield kind, tname, (w1, w2, r2), cross(rnd, kind, step, ongrid)


def pair(args, tech_text, net):
    new, old = Runner(args.new), Runner(args.old)
    return new.run(tech_text, net)[0], old.run(tech_text, net)[0]


# ---------------------------------------------------------------------------
# modes

def cmd_moves(args):
    for name, make in (("single via", single), ("4 x 4 array", array)):
        for pname, t in (("pitch 50", tech()), ("pitch 10", tech(20, 20))):
            print("%s, %s" % (name, pname))
            g0n, g0o = pair(args, t, make(0))
            for d in (0, 5, 10, 25, 37, 50):
                gn, go = pair(args, t, make(d))
                print("  moved %2d  old %-10.6g %+7.3f %%   new %-10.6g %+7.3f %%" %
                      (d, res(go), 100 * (res(go) - res(g0o)) / res(g0o),
                       res(gn), 100 * (res(gn) - res(g0n)) / res(g0n)))


def hanging(s, past=30, twice=False, before_m2=False):
    """M1 and M2 wires overlapping on 1000..2000, a far square fixing the
    grid's origin, all but the square moved by s. The via hangs past M1's
    end by past (or before M2's start); twice draws it two times."""
    if before_m2:
        via = rect("V1", 1000 - past + s, 450 + s, 1100 - past + s, 550 + s)
    else:
        via = rect("V1", 1900 + past + s, 450 + s, 2000 + past + s, 550 + s)
    polys = [rect("M1", -3000, -3000, -2900, -2900), rect("M1", s, s, 2000 + s, 1000 + s),
             rect("M2", 1000 + s, s, 4000 + s, 1000 + s)] + [via] * (2 if twice else 1)
    return text(polys, [("M1", (s, s), (s, 1000 + s)), ("M2", (4000 + s, s), (4000 + s, 1000 + s))])


def oriented(polys, ports, k):
    """The net turned and mirrored: k & 1 mirrors x, k & 2 mirrors y, k & 4
    exchanges x and y."""
    def o(p):
        x, y = p
        x, y = (-x if k & 1 else x), (-y if k & 2 else y)
        return (y, x) if k & 4 else (x, y)
    return text([(l, [o(p) for p in pts]) for l, pts in polys],
                [(l, o(a), o(b)) for l, a, b in ports])


def cmd_hang(args):
    runners = [("new", Runner(args.new))] + ([("old", Runner(args.old))] if args.old else [])
    rows = [("hanging 30 past M1's end", tech(), lambda s: hanging(s), (0, 13, 25, 37)),
            ("hanging 50 past M1's end", tech(), lambda s: hanging(s, 50), (0, 13, 25, 37)),
            ("hanging 30, pitch 10", tech(20, 20), lambda s: hanging(s), (0, 3, 5, 7)),
            ("hanging 30 before M2's start", tech(), lambda s: hanging(s, before_m2=True),
             (0, 13, 25, 37)),
            ("the same, M2 at pitch 100", tech(100, 200), lambda s: hanging(s, before_m2=True),
             (0, 13, 25, 37)),
            ("flush with M1's end, drawn twice", tech(), lambda s: hanging(s, 0, True),
             (0, 13, 25, 37)),
            ("flush with M1's end, drawn once", tech(), lambda s: hanging(s, 0), (0, 13, 25, 37))]
    for name, t, make, moves in rows:
        for rname, r in runners:
            vals = [res(r.run(t, make(d))[0]) for d in moves]
            print("%-34s %s  moved %s: %s  spread %.3f %%" %
                  (name, rname, "/".join(map(str, moves)), " ".join("%.6g" % v for v in vals),
                   100 * (max(vals) - min(vals)) / min(vals)))
    nets = [("a via over M1's end, 8 orientations", tech(),
             [rect("M1", 0, 0, 1688, 735), rect("M2", 1003, 0, 3280, 735),
              rect("V1", 985, 628, 1085, 728)],
             [("M1", (0, 0), (0, 735)), ("M2", (3280, 0), (3280, 735))]),
            ("a via over a slanted edge of M2, 8 orientations", tech(r2=0.05, w2=200)
             .replace("thickness:400 diel:3.9 min_width:200", "thickness:800 diel:3.9 min_width:200"),
             [rect("M1", -300, -60, 150, 40),
              ("M2", [(0, -18), (1000, 0), (2000, -397), (2000, 118), (1000, 95), (0, 200)]),
              rect("V1", 20, -40, 120, 20)],
             [("M1", (-300, -60), (-300, 40)), ("M2", (1000, -150), (1000, 245))])]
    for name, t, polys, ports in nets:
        for rname, r in runners:
            vals = [res(r.run(t, oriented(polys, ports, k))[0]) for k in range(8)]
            print("%-34s %s  %s  spread %.3f %%" %
                  (name, rname, " ".join("%.6g" % v for v in vals),
                   100 * (max(vals) - min(vals)) / min(vals)))


def cmd_keep(args):
    rnd = random.Random(args.seed)
    items = [(k, tn, t, n) for k, tn, t, n in
             generated(rnd, args.count, 10, True, WHOLE_KINDS)]
    items += [("no via", "M1", (100, 100, 0.1), wire(rnd)) for _ in range(args.count)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(lambda it: (it[0], it[1]) + pair(args, tech(*it[2]), it[3]), items))
    bad = [r for r in rows if r[2] != r[3] or r[2] is None]
    for r in bad:
        print("differs or fails: %s, %s: new %r old %r" % r)
    vias = sum(1 for r in rows if r[0] != "no via")
    print("%d via nets on grid lines and %d nets without a via; bits differ in %d" %
          (vias, len(rows) - vias, len(bad)))


def summary(title, changes):
    a = sorted(abs(c) for c in changes)
    print("%-12s %4d nets  median |change| %7.3f %%  largest %7.3f %%  change from %+7.3f %% to %+7.3f %%" %
          (title, len(a), 100 * statistics.median(a), 100 * a[-1],
           100 * min(changes), 100 * max(changes)))


def as_rectangles(net):
    """The net with every L-shaped via (six vertices, as cross() draws it)
    drawn as two abutting rectangles."""
    out = []
    for line in net.splitlines():
        pts = [tuple(map(int, p.split(","))) for p in line[3:].strip("()").split(")(")] \
            if line.startswith("V1 ") else []
        if len(pts) == 6:
            (vx, vy), (xs, _), (_, yh), (xh, _), (_, ys), _ = pts
            out += [text([rect("V1", vx, vy, xs, yh)], []).strip(),
                    text([rect("V1", vx, yh, xh, ys)], []).strip()]
        else:
            out.append(line)
    return "\n".join(out) + "\n"


def cmd_change(args):
    rnd = random.Random(args.seed)
    items = list(generated(rnd, args.count, 1, False))
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(lambda it: (it[0], it[1]) + pair(args, tech(*it[2]), it[3]), items))
    rows = [r for r in rows if r[2] and r[3]]
    ch = [(k, t, (res(gn) - res(go)) / res(go)) for k, t, gn, go in rows]
    for kind in KINDS:
        summary(kind, [c for k, t, c in ch if k == kind])
    for tname, _, _, _ in TECHS:
        summary(tname, [c for k, t, c in ch if t == tname])
    summary("all", [c for k, t, c in ch])

    # an L against the same L drawn as two rectangles, which both binaries
    # measure alike: how far each binary's L is from it
    ells = [it for it in items if it[0] == "ell"]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        refs = list(pool.map(lambda it: pair(args, tech(*it[2]), it[3])
                             + pair(args, tech(*it[2]), as_rectangles(it[3])), ells))
    dn = [abs(res(gn) - res(rn)) / res(rn) for gn, go, rn, ro in refs]
    do = [abs(res(go) - res(ro)) / res(ro) for gn, go, rn, ro in refs]
    same = sum(1 for gn, go, rn, ro in refs if rn == ro)
    if refs:
        print("ell against two rectangles, %d nets (rectangle bits equal in both: %d): median "
              "|old - rects| %.4f %% largest %.4f %%; |new - rects| %.2e %% largest %.2e %%" %
              (len(refs), same, 100 * statistics.median(do), 100 * max(do),
               100 * statistics.median(dn), 100 * max(dn)))


def cmd_converge(args):
    rnd = random.Random(args.seed)
    items = list(generated(rnd, args.count, 10, False))

    def one(it):
        kind, tname, (w1, w2, r2), net = it
        gn, go = pair(args, tech(w1, w2, r2), net)
        fn, fo = pair(args, tech(20, 20, r2), net)
        return kind, tname, gn, go, fn, fo

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = [r for r in pool.map(one, items) if None not in r[2:]]
    print("%-10s %-10s %10s %10s %10s %9s %9s" %
          ("kind", "tech", "fine", "old", "new", "|old-fine|", "|new-fine|"))
    eo, en = [], []
    for kind, tname, gn, go, fn, fo in rows:
        f = res(fn)
        eo.append(abs(res(go) - f) / f)
        en.append(abs(res(gn) - f) / f)
        same = "" if fn == fo else "  (fine values differ: old %.6g)" % res(fo)
        print("%-10s %-10s %10.6g %10.6g %10.6g %8.3f%% %8.3f%%%s" %
              (kind, tname, f, res(go), res(gn), 100 * eo[-1], 100 * en[-1], same))
    for kind in KINDS:
        ko = [a for a, r in zip(eo, rows) if r[0] == kind]
        kn = [b for b, r in zip(en, rows) if r[0] == kind]
        if ko:
            print("%-10s %3d nets  median |old-fine| %7.3f %%  |new-fine| %7.3f %%  new closer or "
                  "equal in %d" % (kind, len(ko), 100 * statistics.median(ko),
                                   100 * statistics.median(kn),
                                   sum(1 for a, b in zip(ko, kn) if b <= a)))
    print("median |old-fine| %.3f %%, |new-fine| %.3f %%; largest %.3f %% and %.3f %%; "
          "new closer in %d of %d" %
          (100 * statistics.median(eo), 100 * statistics.median(en), 100 * max(eo),
           100 * max(en), sum(1 for a, b in zip(eo, en) if b <= a), len(rows)))


def cmd_cost(args):
    """3600 vias 100 x 100 on a 666 pitch, off the grid lines by 13, between
    an M2 plate of 40 x 40 um and M1 stripes 70 wide under every via row,
    so that every via hangs over both edges of its stripe: instructions of
    one run of each binary (valgrind --tool=callgrind)."""
    polys = [rect("M2", 0, 0, 40000, 40000)]
    polys += [rect("M1", 0, 100 + 666 * j + 13 + 15, 40000, 100 + 666 * j + 13 + 85)
              for j in range(60)]
    polys += [rect("V1", 100 + 666 * i + 13, 100 + 666 * j + 13, 200 + 666 * i + 13,
                   200 + 666 * j + 13) for i in range(60) for j in range(60)]
    net = text(polys, [("M1", (0, 128), (0, 198)), ("M2", (40000, 0), (40000, 40000))])
    d = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, d, True)
    tf, nf = os.path.join(d, "tech.txt"), os.path.join(d, "net.txt")
    with open(tf, "w") as f:
        f.write(tech())
    with open(nf, "w") as f:
        f.write(net)
    for name, b in (("new", args.new), ("old", args.old)):
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", b, tf,
                            nf], capture_output=True, text=True)
        n = [l for l in p.stderr.splitlines() if "Collected" in l]
        print("%s %s: %s, %s" % (name, b, p.stdout.strip(), n[0].split(":")[-1].strip() if n
                                 else "no count"))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["moves", "hang", "keep", "change", "converge", "cost"])
    ap.add_argument("--new", default=os.path.join(ROOT, "build", "hexconductance"))
    ap.add_argument("--old", default=None)
    ap.add_argument("--count", type=int, default=120)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    if args.old is None and args.mode != "hang":
        ap.error("--old BIN is needed")
    {"moves": cmd_moves, "hang": cmd_hang, "keep": cmd_keep, "change": cmd_change,
     "converge": cmd_converge, "cost": cmd_cost}[args.mode](args)


if __name__ == "__main__":
    main()
