#!/usr/bin/env python3
"""Slips of the net polygon file beyond bench/slips.py's layout edits.

  bench/netslips.py [tarvex-binary (build/tarvex)] [--list] [--pairs N (400)]

Edits of the sample nets (examples/wire.txt, ell.txt, via.txt, and the wire
with its own sheet_r), each run with examples/tech.txt against the line of
the net as written:
  a byte inserted at every position (blanks, tab, zero, control bytes,
  no-break spaces, line ends, marks, letters, e), every byte deleted, every
  two neighbouring bytes swapped, the case of every letter flipped, every
  line behind a comment mark or a stray byte (#, ;, //, @, 1, ., -, ?, *),
  every line joined to the one before by a blank or a tab, and N random
  pairs of such single edits.
Outcomes as in bench/slips.py (intended, refused, WRONG, BROKEN). A WRONG
edit whose file is still a net written in the canonical spelling (a digit
deleted or swapped, a point deleted from a number) is another net, not a
slip the reader could see, and so is a pair whose first edit gives such a
net and the same line; the others are listed and make the exit status 1.
"""
import os
import random
import re
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import slips  # noqa: E402

INSERTS = [" ", "\t", "\0", "\x01", "\x0b", "\x0c", "\xa0", "\xc2\xa0", ",", "#", ";", "/", "@",
           "?", ":", "=", "(", ")", "\n", "\r\n", "\r", "x", "O", "e", "E", "_", "*", "!", '"']
PREFIXES = ["#", "# ", ";", "; ", "//", "// ", "@", "1", ".", "-", "?", "*", "\xa0", "\t#"]

NUM = r"[+-]?(\d+\.?\d*|\.\d+)"
POINT = r"\(" + NUM + "," + NUM + r"\)"
CANONICAL = re.compile(r"^((M1|M2|V1)( sheet_r " + NUM + ")? (" + POINT + "){3,}|PORT (M1|M2) ("
                       + POINT + "){2}|)$")


def canonical(text):
    return all(CANONICAL.match(line) for line in text.split("\n"))


def single_edits(net):
    out = []
    n = len(net)
    for i in range(n + 1):
        for b in INSERTS:
            out.append(("insert %r" % b, net[:i] + b + net[i:]))
    for i in range(n):
        out.append(("delete %r" % net[i], net[:i] + net[i + 1:]))
        if i + 1 < n and net[i] != net[i + 1]:
            out.append(("swap", net[:i] + net[i + 1] + net[i] + net[i + 2:]))
        if net[i].isalpha():
            out.append(("case", net[:i] + net[i].swapcase() + net[i + 1:]))
    return out


def line_edits(net):
    out = []
    lines = net.split("\n")
    for k, line in enumerate(lines):
        if not line:
            continue
        for pre in PREFIXES:
            out.append(("line after %r" % pre, "\n".join(lines[:k] + [pre + line] + lines[k + 1:])))
        if k:
            for gap in (" ", "\t"):
                out.append(("line joined by %r" % gap,
                            "\n".join(lines[:k - 1] + [lines[k - 1] + gap + line] + lines[k + 1:])))
    return out


def main():
    args = sys.argv[1:]
    binary = os.path.join(slips.ROOT, "build", "tarvex")
    listing = False
    pairs = 400
    while args:
        a = args.pop(0)
        if a == "--list":
            listing = True
        elif a == "--pairs":
            pairs = int(args.pop(0))
        else:
            binary = a
    runner = slips.Runner(binary)
    tech = slips.read("tech.txt")
    wire = slips.read("wire.txt")
    nets = [("wire", wire), ("ell", slips.read("ell.txt")), ("via", slips.read("via.txt")),
            ("own sheet_r", wire.replace("M1 (", "M1 sheet_r 0.05 (", 1))]
    rng = random.Random(46)
    cases = []
    for name, net in nets:
        want = runner.run(tech, net)
        assert want[0] == 0, want
        singles = single_edits(net)
        edits = singles + line_edits(net)
        for _ in range(pairs):
            kind, text = rng.choice(singles)
            kind2, text2 = rng.choice(single_edits(text))
            edits.append(("two: %s + %s" % (kind, kind2), text2, text))
        cases += [(name, e[0], e[1], want[1], e[2] if len(e) > 2 else None)
                  for e in edits if e[1] != net]

    pool = ThreadPoolExecutor(3)
    results = list(pool.map(lambda c: runner.run(tech, c[2]), cases))
    counts = {}
    other_net = 0
    bad = []
    for c, r in zip(cases, results):
        o = slips.outcome(r, c[3])
        counts[o] = counts.get(o, 0) + 1
        if o in ("WRONG", "BROKEN"):
            first = c[4]
            if o == "WRONG" and (canonical(c[2]) or (first is not None and canonical(first)
                                                     and runner.run(tech, first) == r)):
                other_net += 1
                if listing:
                    print("another net: %s %s %r -> %s" % (c[0], c[1], c[2], r[1].strip()))
            else:
                bad.append((c, r))
    for c, r in bad:
        print("%s: %s %r\n  -> %r (want %r)" % (c[0], c[1], c[2], r[1].strip() + r[2].strip(),
                                                 c[3].strip()))
    print("net slips: %d edits: %s; WRONG that are another canonical net %d; others %d"
          % (len(cases), ", ".join("%s %d" % kv for kv in sorted(counts.items())), other_net,
             len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
