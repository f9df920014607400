#!/usr/bin/env python3
"""Ports drawn across a slanted conductor through one of its outline
vertices, or clear of every vertex: compares two hexconductance builds,
conductance bits and grid file (-g), and tries each net in the other sense
and from other start vertices.

  bench/portvertex.py --old BIN [--new BIN] [--count N] [--seed S] [-v]

Nets (two metals: M1 pitch 50, M2 pitch 100, so an M2 port shorter than 100
refines the grid): a slanted strip on M2 (parallelogram, trapezoid, hexagon
or bend, 60 to 300 wide) joined by a via to a short M1 wire that holds the
first port; the second port is drawn across the M2 strip, through a vertex
(convex or reflex, in a random direction between the two edges there) or
through no vertex. The generated slanted and axis-aligned nets of
bench/slanted.py are run too, on one metal and on two.

Prints, per class of net, how many keep their bits and grid file against
--old, and how many print one line and write one grid file in all their
drawings with either build. A net is of the vertex class when a port
segment holds an outline vertex of its layer exactly.
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from slanted import ROOT, TECH1, TECH2, Net, axis_net, bend_outline, slanted_net  # noqa: E402


def run(binary, tech, net, work):
    """(printed line, grid file text) of one run with -g."""
    tf = os.path.join(work, "tech.txt")
    nf = os.path.join(work, "net.txt")
    gf = os.path.join(work, "net.grid")
    with open(tf, "w") as f:
        f.write(tech)
    with open(nf, "w") as f:
        f.write(net.text())
    if os.path.exists(gf):
        os.unlink(gf)
    p = subprocess.run([binary, tf, nf, "-g"], capture_output=True, text=True)
    line = (p.stdout.strip().splitlines() or ["status %d" % p.returncode])[-1]
    grid = open(gf).read() if os.path.exists(gf) else ""
    return line, grid


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def holds(a, b, p):
    """Whether the segment a-b holds p exactly."""
    return (cross(a, b, p) == 0 and min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and
            min(a[1], b[1]) <= p[1] <= max(a[1], b[1]))


def through_vertex(net):
    """Whether a port segment passes through an outline vertex of its layer:
    holds it, with the two edges there on either side of its line."""
    for layer, a, b in net.ports:
        for l, pts, _ in net.polys:
            if l != layer:
                continue
            for k, v in enumerate(pts):
                u, w = pts[k - 1], pts[(k + 1) % len(pts)]
                if holds(a, b, v) and cross(a, b, u) * cross(a, b, w) < 0:
                    return True
    return False


def strip(rnd):
    """A slanted strip on M2 and a point inside it."""
    kind = rnd.choice(["parallelogram", "trapezoid", "hexagon", "bend"])
    w = rnd.randint(60, 300)
    if kind == "parallelogram":
        ax, ay = rnd.randint(1500, 3000), rnd.randint(-900, 900)
        n = math.hypot(ax, ay)
        # the short side at an angle to the normal; its width across is w
        bx = round(-ay / n * w) + rnd.randint(-150, 150)
        by = round(ax / n * w)
        pts = [(0, 0), (ax, ay), (ax + bx, ay + by), (bx, by)]
        inside = ((ax + bx) // 2, (ay + by) // 2)
    elif kind == "trapezoid":
        w0, w1 = rnd.randint(1500, 3000), rnd.randint(1200, 3000)
        off = rnd.randint(-300, 300)
        pts = [(0, 0), (w0, 0), (off + w1, w), (off, w)]
        inside = (min(w0, off + w1) // 2, w // 2)
    elif kind == "hexagon":
        L, d, e = rnd.randint(1500, 3000), rnd.randint(60, 400), rnd.randint(-100, 100)
        pts = [(0, 0), (L, e), (L + d, w // 2), (L, w), (0, w + e), (-d, w // 2)]
        inside = (L // 2, w // 2)
    else:
        L = rnd.randint(1200, 2500)
        sx, sy = rnd.choice([(1, 1), (2, 1), (1, 2), (3, 2), (5, 3)])
        m = rnd.randint(4, 8) * 200
        pts = bend_outline(L, w, sx, sy, m)
        inside = (L // 2, w // 2)
    return kind, pts, inside


def vertex_net(rnd):
    kind, pts, inside = strip(rnd)
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    span = (max(xs) - min(xs)) + (max(ys) - min(ys)) + 200
    if rnd.random() < 0.6:
        # through a vertex, between its two edges (or their continuations)
        k = rnd.randrange(len(pts))
        v, u, s = pts[k], pts[k - 1], pts[(k + 1) % len(pts)]
        # a direction spread evenly over the angle between the two edges
        nu = math.hypot(u[0] - v[0], u[1] - v[1])
        ns = math.hypot(s[0] - v[0], s[1] - v[1])
        p = rnd.uniform(0.02, 1.0) / nu
        q = rnd.uniform(0.02, 1.0) / ns
        dx = round(1000 * (p * (u[0] - v[0]) + q * (s[0] - v[0])))
        dy = round(1000 * (p * (u[1] - v[1]) + q * (s[1] - v[1])))
        kind += ", vertex"
    else:
        v = (inside[0] + rnd.randint(-20, 20), inside[1])
        dx, dy = rnd.randint(-400, 400), rnd.randint(200, 1000)
    g = math.gcd(dx, dy) or 1
    dx, dy = dx // g, dy // g
    t = span // max(abs(dx), abs(dy)) + 1
    port = ((v[0] - t * dx, v[1] - t * dy), (v[0] + t * dx, v[1] + t * dy))
    cx, cy = inside
    polys = [("M2", pts, ""),
             ("M1", [(cx - 700, cy - 50), (cx + 50, cy - 50), (cx + 50, cy + 50), (cx - 700, cy + 50)], ""),
             ("V1", [(cx - 20, cy - 20), (cx + 20, cy - 20), (cx + 20, cy + 20), (cx - 20, cy + 20)], "")]
    ports = [("M1", (cx - 700, cy - 50), (cx - 700, cy + 50)), ("M2",) + port]
    net = Net(polys, ports)
    if rnd.random() < 0.5:
        net = net.reversed()
    return kind, net.rotated(rnd.randrange(4))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--new", default=os.path.join(ROOT, "build", "hexconductance"))
    ap.add_argument("--old", required=True)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    work = tempfile.mkdtemp()
    techs = {"one": TECH1.format(w=100), "two": TECH2.format(w=100, w2=200)}
    nets = []
    for i in range(args.count):
        nets.append(("strip", "two") + vertex_net(rnd))
        kind, net = slanted_net(rnd)
        nets.append(("slanted", rnd.choice(["one", "two"]), kind, net))
        kind, net = axis_net(rnd)
        nets.append(("axis", "two", kind, net))
    # class: [nets, same bits and grid as old, new one line in all drawings,
    #         old one line in all drawings]
    stats = {}
    for src, tech_name, kind, net in nets:
        tech = techs[tech_name]
        cls = "vertex" if through_vertex(net) else "no vertex"
        s = stats.setdefault(cls, [0, 0, 0, 0])
        s[0] += 1
        new = run(args.new, tech, net, work)
        old = run(args.old, tech, net, work)
        s[1] += new == old
        drawings = [net.reversed(), net.rotated(1), net.reversed().rotated(2)]
        nd = [new] + [run(args.new, tech, d, work) for d in drawings]
        od = [old] + [run(args.old, tech, d, work) for d in drawings]
        key = lambda r: (r[0].split()[-1], r[1])  # printed res and grid file
        s[2] += len(set(map(key, nd))) == 1
        s[3] += len(set(map(key, od))) == 1
        if args.verbose and new != old:
            print("changed (%s, %s): old %s [%s] new %s [%s]" %
                  (kind, cls, old[0], old[1].replace("\n", " "), new[0], new[1].replace("\n", " ")))
            print("  other drawings, old: %s" % " | ".join(o[0].split()[-1] for o in od[1:]))
            print(net.text())
    for cls, (n, same, new1, old1) in sorted(stats.items()):
        print("%-9s %4d nets: same bits and grid file as old %4d; one line and grid file in all "
              "4 drawings: new %4d, old %4d" % (cls, n, same, new1, old1))


if __name__ == "__main__":
    main()
