#!/usr/bin/env python3
"""Generated nets with extreme values: every run must end with one result
line or one input error line, never with an abort, a sanitizer report, a
NaN, or an infinite resistance for a net whose ports are joined.

  bench/extreme.py [--bin BIN] [--count N] [--seed S] [--jobs J] [--show]
  bench/extreme.py --corners [--bin BIN] [--jobs J] [--show]

Each net is one of a few small base nets (a wire, an L, a via between two
metals, a via array, a via on a strip one unit wide, a slanted L with a
chamfered via, a wire whose ports sit on two pieces that do not touch) with one to four of its values swapped for extreme ones: sheet and
via resistances (a single value or a temperature table), thicknesses,
`dbu`, the net file's own `sheet_r` and the run temperature (-t), drawn
from the ends of double's range, the edges of the accepted conductivities
and realistic values. A run passes when
  - it exits with status 0 and prints exactly one line `res=<value>`, the
    value finite and positive, or `inf` only for the base net whose ports
    are apart; or
  - it exits with status 1 and prints exactly one line beginning `-E-: `;
and it writes nothing on standard error (so an assertion, a signal or a
sanitizer report fails it). The summary counts results, refusals per
message, and failures; with --show each failure's files are printed.

--corners runs, in place of generated nets, every base net at every corner
of what is accepted: dbu 1, 1000 or 2147483647, each thickness 2, 400 or
2147483646, and each of the three layers (and, on its own, M1's polygon
through its sheet_r) at a conductivity just inside 1e-50 or 1e50; every
such run must print a finite resistance (or inf for the net whose ports
are apart), or the line of a result the reduction could not compute
(a well-conducting piece in series between pieces some 1e16 times less
conducting loses their share to rounding, which can give a negative
conductance);
a refusal of the values fails it.

BIN defaults to build/tarvex of this tree; for the sanitizer build pass
--bin build-asan/tarvex.
"""
import argparse
import os
import random
import subprocess
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# placeholders: {dbu} {r1} {r2} {rv} {t1} {t2} {tv}
TECH = ("dbu:{dbu}\n"
        "metal name:M1 {r1} thickness:{t1} diel:3.9 min_width:100 min_space:100\n"
        "metal name:M2 {r2} thickness:{t2} diel:3.9 min_width:200 min_space:200\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 {rv} thickness:{tv} diel:3.9\n")

DEFAULTS = {"dbu": "1000", "r1": "sheet_r:0.1", "r2": "sheet_r:0.05", "rv": "res:2",
            "t1": "400", "t2": "800", "tv": "500"}

# base nets: (name, text with {s1} where M1's polygons may take a sheet_r,
# ports joined)
NETS = [
    ("wire", "M1{s1}(0,0)(1000,0)(1000,100)(0,100)\n"
             "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n", True),
    ("ell", "M1{s1}(0,0)(1000,0)(1000,1000)(900,1000)(900,100)(0,100)\n"
            "PORT M1 (0,0)(0,100)\nPORT M1 (900,1000)(1000,1000)\n", True),
    ("via", "M1{s1}(0,0)(1000,0)(1000,100)(0,100)\n"
            "M2 (900,0)(2000,0)(2000,100)(900,100)\n"
            "V1 (900,0)(1000,0)(1000,100)(900,100)\n"
            "PORT M1 (0,0)(0,100)\nPORT M2 (2000,0)(2000,100)\n", True),
    ("array", "M1{s1}(0,0)(3000,0)(3000,1000)(0,1000)\n"
              "M2 (2000,0)(6000,0)(6000,1000)(2000,1000)\n"
              + "".join("V1 (%d,%d)(%d,%d)(%d,%d)(%d,%d)\n"
                        % (x, y, x + 100, y, x + 100, y + 100, x, y + 100)
                        for x in (2100, 2350, 2600) for y in (150, 450, 750))
              + "PORT M1 (0,0)(0,1000)\nPORT M2 (6000,0)(6000,1000)\n", True),
    ("sliver", "M1{s1}(0,0)(1000,0)(1000,100)(0,100)\n"
               "M1 (1000,0)(1001,0)(1001,3000)(1000,3000)\n"
               "M2 (900,2900)(2000,2900)(2000,3000)(900,3000)\n"
               "V1 (1000,2900)(1001,2900)(1001,3000)(1000,3000)\n"
               "PORT M1 (0,0)(0,100)\nPORT M2 (2000,2900)(2000,3000)\n", True),
    ("slant", "M1{s1}(0,0)(1000,0)(1000,1000)(900,1000)(900,130)(870,100)(0,100)\n"
              "M2 (850,900)(3000,900)(3000,1000)(850,1000)\n"
              "V1 (900,900)(1000,900)(1000,1000)(930,1000)(900,970)\n"
              "PORT M1 (0,0)(0,100)\nPORT M2 (3000,900)(3000,1000)\n", True),
    ("apart", "M1{s1}(0,0)(1000,0)(1000,100)(0,100)\n"
              "M1 (1200,0)(2200,0)(2200,100)(1200,100)\n"
              "PORT M1 (0,0)(0,100)\nPORT M1 (2200,0)(2200,100)\n", False),
]

# the ends of double's range, around the accepted conductivities (1e-50 to
# 1e50: a sheet resistance of 2.5e-50 on 400 units gives 1e50, one of
# 2.5e50 gives 1e-50; a cut resistance of 5e51 gives 1e-50) and
# realistic ones
POSITIVE = ["5e-324", "2.2250738585072014e-308", "1e-305", "1e-300", "1e-250", "1e-200",
            "1e-150", "1e-100", "2.5e-50", "2.4999e-50", "2.5001e-50", "1e-30", "1e-6", "0.1",
            "2", "1e6", "1e30", "2.4999e50", "2.5e50", "2.5001e50", "5e51", "5.0001e51", "4.9999e51",
            "1e100", "1e150", "1e200", "1e250", "1e300", "1.7976931348623157e308"]
WILD = ["0", "-0", "-1", "1e309", "inf", "nan", "-1e308"]
THICKNESSES = ["1", "2", "3", "400", "1000000", "2147483646", "2147483647"]
WILD_THICKNESSES = ["0", "-2"]
DBUS = ["1", "2", "1000", "1000000", "2147483647"]
TEMPERATURES = ["-t-1.7976931348623157e308", "-t-1e308", "-t-1e300", "-t-273.15",
                "-t-208.6448598", "-t-208", "-t-200", "-t0", "-t85", "-t1000", "-t1e6",
                "-t1e300", "-t1e308", "-t1.7976931348623157e308"]


NO_RESULT = "-E-: Resistance cannot be computed"


def resistance(rng, pool=POSITIVE):
    """Mostly a positive value of pool, now and then one that gives no
    conductivity at all."""
    return rng.choice(WILD) if rng.random() < 0.1 else rng.choice(pool)


def thickness(rng):
    return rng.choice(WILD_THICKNESSES) if rng.random() < 0.1 else rng.choice(THICKNESSES)


def table(rng):
    """A temperature table of two or three pairs, extreme values inside."""
    n = rng.choice((2, 3))
    temps = sorted(rng.sample(["-1e308", "-1e300", "-273", "0", "25", "125", "1000",
                               "1e300", "1e308"], n), key=float)
    return "temperature_r:" + " ".join("%s %s" % (t, resistance(rng)) for t in temps)


def make(rng):
    """(tech text, net text, options, ports joined, description)"""
    values = dict(DEFAULTS)
    name, net, joined = rng.choice(NETS)
    s1 = " "
    options = []
    swaps = []
    # half of the nets pull the metals to one end of the range and the via
    # to the other, where their conductances lie furthest apart
    metal_pool = via_pool = POSITIVE
    if rng.random() < 0.5:
        low, high = POSITIVE[:len(POSITIVE) // 2], POSITIVE[len(POSITIVE) // 2:]
        metal_pool, via_pool = (low, high) if rng.random() < 0.5 else (high, low)
    for _ in range(rng.randint(2, 6)):
        what = rng.choice(("r1", "r1", "r2", "r2", "rv", "rv", "s1", "s1", "t1", "t2", "tv",
                           "dbu", "temp", "table"))
        if what in ("r1", "r2"):
            values[what] = "sheet_r:" + resistance(rng, metal_pool)
        elif what == "rv":
            values[what] = "res:" + resistance(rng, via_pool)
        elif what in ("t1", "t2", "tv"):
            values[what] = thickness(rng)
        elif what == "dbu":
            values[what] = rng.choice(DBUS)
        elif what == "s1":
            s1 = " sheet_r " + resistance(rng, metal_pool) + " "
        elif what == "temp":
            options = [rng.choice(TEMPERATURES)]
        else:
            values[rng.choice(("r1", "r2", "rv"))] = table(rng)
        swaps.append(what)
    tech = TECH.format(**values)
    return tech, net.replace("{s1}", s1), options, joined, name + ":" + ",".join(swaps)


def corners():
    """Every accepted corner: (tech, net, options, joined, description)."""
    import itertools
    out = []
    inside = {1e-50: 1 + 1e-9, 1e50: 1 - 1e-9}  # conductivity factor just inside
    for dbu, t1, t2, tv in itertools.product((1, 1000, 2147483647),
                                             (2, 400, 2147483646), (2, 400, 2147483646),
                                             (2, 400, 2147483646)):
        for e1, e2, ev, own in itertools.product((1e-50, 1e50), (1e-50, 1e50), (1e-50, 1e50),
                                                 (False, True)):
            # metal dbu / (t R), via dbu t / (100 * 100 * R)
            r1 = dbu / (t1 * e1 * inside[e1])
            r2 = dbu / (t2 * e2 * inside[e2])
            rv = dbu * tv / (1e4 * ev * inside[ev])
            values = {"dbu": str(dbu), "r1": "sheet_r:0.1" if own else "sheet_r:%r" % r1,
                      "r2": "sheet_r:%r" % r2, "rv": "res:%r" % rv,
                      "t1": str(t1), "t2": str(t2), "tv": str(tv)}
            # a plus sign separates words in the net file: none in the exponent
            s1 = " sheet_r %s " % repr(r1).replace("e+", "e") if own else " "
            for name, net, joined in NETS:
                out.append((TECH.format(**values), net.replace("{s1}", s1), [], joined,
                            "%s:dbu=%d,t=%d/%d/%d,eps=%g/%g/%g%s"
                            % (name, dbu, t1, t2, tv, e1, e2, ev, ",own" if own else "")))
    return out


def check(binary, tmp, k, case):
    tech, net, options, joined, desc = case
    tf = os.path.join(tmp, "tech%d.txt" % k)
    nf = os.path.join(tmp, "net%d.txt" % k)
    with open(tf, "w") as f:
        f.write(tech)
    with open(nf, "w") as f:
        f.write(net)
    p = subprocess.run([binary, tf, nf] + options, capture_output=True, text=True,
                       timeout=120)
    lines = p.stdout.splitlines()
    verdict = None
    kind = None
    if p.stderr:
        verdict = "stderr: " + p.stderr.strip().splitlines()[-1][:200]
    elif p.returncode == 1 and len(lines) == 1 and lines[0].startswith("-E-: "):
        kind = lines[0]
    elif p.returncode == 0 and len(lines) == 1 and lines[0].startswith("res="):
        text = lines[0][4:]
        value = float(text)
        if value != value:
            verdict = "nan: " + lines[0]
        elif value == float("inf"):
            kind = "res=inf"
            if joined:
                verdict = "inf for joined ports"
        elif value <= 0:
            verdict = "not positive: " + lines[0]
        else:
            kind = "res=finite"
    else:
        verdict = "status %d, output %r" % (p.returncode, p.stdout[:200])
    return desc, kind, verdict, tech, net, options


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "tarvex"))
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--show", action="store_true")
    ap.add_argument("--corners", action="store_true")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    cases = corners() if args.corners else [make(rng) for _ in range(args.count)]
    env_note = os.environ.get("ASAN_OPTIONS", "")
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(args.jobs) as ex:
        results = list(ex.map(lambda kc: check(args.bin, tmp, *kc), enumerate(cases)))

    kinds = Counter(r[1] for r in results if r[2] is None)
    failures = [r for r in results if r[2] is not None]
    if args.corners:
        # every corner is accepted: a refusal of its values fails it; the
        # line for a result the reduction could not compute does not
        failures += [r for r in results if r[2] is None and r[1].startswith("-E-")
                     and not r[1].startswith(NO_RESULT)]
    print("nets: %d  (binary %s%s)" % (len(results), args.bin,
                                       ", ASAN_OPTIONS=" + env_note if env_note else ""))
    for kind, n in sorted(kinds.items(), key=lambda kv: -kv[1]):
        print("  %5d  %s" % (n, kind))
    print("failures: %d" % len(failures))
    for desc, _, verdict, tech, net, options in failures:
        print("  %s: %s" % (desc, verdict))
        if args.show:
            print("    options: %s\n%s%s" % (" ".join(options), tech, net))
    print("%d passed, %d failed" % (len(results) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    raise SystemExit(main())
