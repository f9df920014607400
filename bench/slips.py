#!/usr/bin/env python3
"""Slips of a file's layout, and allowed spellings of random nets.

  bench/slips.py [tarvex-binary (build/tarvex)] [--ref reference-binary]
                 [--nets N (300)] [--seed S (41)] [--list]

Sweep: single edits of the sample files (examples/) and of a tech file with
temperature tables, each run against its intended value, the result of the
file as written (the via net's, the wire's, ...):
  blank / two blanks / tab inserted at every separator, every separator
  deleted or doubled, a plus sign before every number, CR LF line ends, a
  byte-order mark, trailing blanks and blank lines, gaps between the fields
  and the table tokens of the tech file, a field swapped with the next one,
  a table written one pair a line, a PORT segment continued on the next
  line (LF, CR LF) or after a tab.
Every edit ends as one of
  intended   the intended line, status 0
  refused    one "-E-: " line, status 1
  WRONG      another result line with status 0: a slip that became another net
  BROKEN     anything else (a crash, more lines, output on standard error)
An edit the README allows (blanks where it says blanks are read, plus signs,
CR LF, a table's blanks and line ends, ...) must give the intended line;
"allowed but refused" counts those that do not. A refusal whose message
names another record ("No metal polygon", "PORT is on a wrong layer",
"PORT is not on given net") is counted apart.

Random nets: N nets of abutting rectangles on M1 (some joined by a via to
M2, some with their own sheet_r), at random temperatures on a tech file with
tables; each in its canonical spelling and in four allowed spellings (blanks
inside and between points, plus signs, CR LF, trailing blanks, blank lines,
sheet_r spellings, tech spellings). Every spelling must print the canonical
line; with --ref, the canonical line must also be the reference binary's.

Exits 1 when any WRONG, BROKEN, allowed-but-refused or changed line is seen.
"""
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EX = os.path.join(ROOT, "examples")

TABLE_TECH = (
    "dbu:1000\n"
    "metal name:M1 temperature_r:-40 0.08 25 0.1 125 0.143 thickness:400 diel:3.9 "
    "min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 temperature_r:-40 1.5 25 2 125 2.8 "
    "thickness:500 diel:3.9\n")

NET_SEPS = set(" (),\n")
TECH_SEPS = set(" :\n")
OTHER_RECORD = ("No metal polygon", "PORT is on a wrong layer", "PORT is not on given net")


def read(name):
    with open(os.path.join(EX, name)) as f:
        return f.read()


class Runner:
    def __init__(self, binary):
        self.binary = binary
        self.dir = tempfile.mkdtemp(prefix="slips")
        self.count = 0

    def run(self, tech, net, options=()):
        # files of their own per run, so runs may go side by side
        self.count += 1
        k = self.count
        tp = os.path.join(self.dir, "t%d.txt" % k)
        np_ = os.path.join(self.dir, "n%d.txt" % k)
        with open(tp, "wb") as f:
            f.write(tech.encode("latin-1"))
        with open(np_, "wb") as f:
            f.write(net.encode("latin-1"))
        r = subprocess.run([self.binary, tp, np_] + list(options), capture_output=True)
        os.unlink(tp)
        os.unlink(np_)
        return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def outcome(r, want):
    status, out, err = r
    if err or out.count("\n") != 1:
        return "BROKEN"
    if status == 0 and out == want:
        return "intended"
    if status == 1 and out.startswith("-E-: "):
        return "refused"
    if status == 0 and out.startswith("res="):
        return "WRONG"
    return "BROKEN"


def is_number_start(text, i):
    c = text[i]
    return c.isdigit() or (c in "-." and i + 1 < len(text) and text[i + 1].isdigit())


def gaps(text, seps):
    """(i, before, after, line start) at every position next to a separator:
    where a blank or a tab may be inserted between two tokens."""
    n = len(text)
    for i in range(n + 1):
        before = text[i - 1] if i > 0 else "\n"
        after = text[i] if i < n else "\n"
        if before in seps or after in seps:
            yield i, before, after, text.rfind("\n", 0, i) + 1


def whole_file_edits(text):
    """Edits of every line alike, all read as they show."""
    return [("CR LF", text.replace("\n", "\r\n"), True),
            ("byte-order mark", "\ufeff".encode("utf-8").decode("latin-1") + text, True),
            ("trailing blanks", text.replace("\n", "  \n"), True),
            ("blank lines", text.replace("\n", "\n\n"), True)]


# --- edits of a net polygon file ------------------------------------------

def net_edits(net):
    """(kind, edited text, allowed) for one net polygon file."""
    edits = []
    n = len(net)
    for i, before, after, line_start in gaps(net, NET_SEPS):
        line = net[line_start:net.find("\n", i) if "\n" in net[i:] else n]
        head = net[line_start:i]
        # where the README reads blanks as they show: inside and around a
        # point, between points and segments, at a line end, at a line start;
        # not between a metal name and its option word, nor inside a word
        in_points = "(" in head
        at_edge = after == "\n" or i == line_start
        after_name = head.count(" ") == 1 and "(" not in head and before == " "
        option = "sheet_r" in line and not in_points
        allowed_blank = (in_points or at_edge or (after == "(" and not option)) and not after_name
        for kind, ins in (("blank", " "), ("two blanks", "  "), ("tab", "\t")):
            edits.append((kind, net[:i] + ins + net[i:], allowed_blank))
    for i, c in enumerate(net):
        if c in NET_SEPS:
            edits.append(("deleted " + repr(c), net[:i] + net[i + 1:], False))
            # a doubled blank between points is read as it shows; a doubled
            # parenthesis or comma is no point as the README writes one
            edits.append(("doubled " + repr(c), net[:i] + c + net[i:],
                          c == " " and "(" in net[net.rfind("\n", 0, i) + 1:i]))
    for i in range(n):
        if (is_number_start(net, i) and net[i] != "-"
                and (i == 0 or not (net[i - 1].isalnum() or net[i - 1] in "._-"))):
            edits.append(("plus sign", net[:i] + "+" + net[i:], True))
    return edits + whole_file_edits(net)


def tech_edits(tech):
    edits = []
    n = len(tech)
    for i, before, after, line_start in gaps(tech, TECH_SEPS):
        # blanks are read as they show between fields and between table
        # tokens, not right after a colon (a value left unread); the first
        # byte of the file starts the dbu record
        allowed = before != ":" and i != 0 and not (i == line_start and tech[i:].startswith("dbu"))
        for kind, ins in (("blank", " "), ("two blanks", "  "), ("tab", "\t"), ("line end", "\n"),
                          ("CR LF gap", "\r\n")):
            if kind in ("line end", "CR LF gap") and (before == ":" or i == 0):
                continue
            edits.append((kind, tech[:i] + ins + tech[i:], allowed))
    for i, c in enumerate(tech):
        if c in TECH_SEPS:
            edits.append(("deleted " + repr(c), tech[:i] + tech[i + 1:], False))
            edits.append(("doubled " + repr(c), tech[:i] + c + tech[i:], c in " \n"))
    for i in range(n):
        if is_number_start(tech, i) and tech[i] != "-" and tech[i - 1] in ": ":
            edits.append(("plus sign", tech[:i] + "+" + tech[i:], True))
    # a field swapped with the next one, in every record
    lines = tech.split("\n")
    for li, line in enumerate(lines):
        fields = line.split(" ")
        if not line.startswith(("metal", "via")):
            continue
        for k in range(1, len(fields) - 1):
            if ":" not in fields[k] or ":" not in fields[k + 1]:
                continue
            f2 = fields[:]
            f2[k], f2[k + 1] = f2[k + 1], f2[k]
            edits.append(("fields swapped", "\n".join(lines[:li] + [" ".join(f2)] + lines[li + 1:]),
                          False))
    # tables one pair a line, LF or CR LF
    for end in ("\n", "\r\n", " \n", " \r\n"):
        out = []
        for line in lines:
            if "temperature_r:" in line:
                head, rest = line.split("temperature_r:", 1)
                toks = rest.split(" ")
                k = 0
                pairs = []
                while k + 1 < len(toks) and ":" not in toks[k]:
                    pairs.append(toks[k] + " " + toks[k + 1])
                    k += 2
                line = head + "temperature_r:" + end.join(pairs) + end + " ".join(toks[k:])
            out.append(line)
        edits.append(("table a pair a line " + repr(end), "\n".join(out), True))
    return edits + whole_file_edits(tech)


def port_continued(net):
    """The first PORT written as two segments, the second continued."""
    lines = net.split("\n")
    edits = []
    for li, line in enumerate(lines):
        if line.startswith("PORT "):
            name, a, b = line.split(" ")[1], line.split(")(")[0] + ")", "(" + line.split(")(")[1]
            x0, y0 = a[a.index("(") + 1:-1].split(",")
            x1, y1 = b[1:-1].split(",")
            mid = "(%d,%d)" % ((int(x0) + int(x1)) // 2, (int(y0) + int(y1)) // 2)
            two = "%s%s %s %s%s" % (a, mid, name, mid, b)
            base = "\n".join(lines[:li] + [two] + lines[li + 1:])
            for kind, gap, allowed in (("PORT on the next line LF", "\n", False),
                                       ("PORT on the next line CR LF", "\r\n", False),
                                       ("PORT segment after a tab", "\t", True),
                                       ("PORT segment after blanks", "   ", True)):
                edits.append((kind, base.replace(mid + " " + name + " ", mid + gap + name + " ", 1),
                              allowed))
            return base, edits
    return net, edits


# --- random nets ------------------------------------------------------------

def random_net(rng):
    """A chain of abutting rectangles along x on M1, maybe ending on M2
    through a via; ports across both ends. Returns (points per record as
    (layer, option, points), ports)."""
    recs = []
    x = 0
    h = rng.choice([100, 200, 300])
    pieces = rng.randint(1, 4)
    for k in range(pieces):
        w = rng.choice([100, 200, 300, 500, 800])
        y0 = 0
        y1 = h
        pts = [(x, y0), (x + w, y0), (x + w, y1), (x, y1)]
        opt = "sheet_r %s" % rng.choice(["0.05", "0.2", "1"]) if rng.random() < 0.2 else None
        recs.append(("M1", opt, pts))
        x += w
    ports = [("M1", (0, 0), (0, h))]
    if rng.random() < 0.4:
        # M2 from the last 100 of M1 on, one via over the overlap
        w = rng.choice([300, 600, 1000])
        recs.append(("M2", None, [(x - 100, 0), (x + w, 0), (x + w, h), (x - 100, h)]))
        recs.append(("V1", None, [(x - 100, 0), (x, 0), (x, 100), (x - 100, 100)]))
        ports.append(("M2", (x + w, 0), (x + w, h)))
    else:
        ports.append(("M1", (x, 0), (x, h)))
    return recs, ports


def spell_net(recs, ports, s, rng):
    """The net in spelling s: 0 canonical, others with random allowed slips."""
    def num(v):
        return ("+" if s and rng.random() < 0.2 and v >= 0 else "") + str(v)

    def point(p):
        if not s:
            return "(%d,%d)" % p
        b = lambda: rng.choice(["", "", " ", "  ", "\t"])
        return "(" + b() + num(p[0]) + b() + "," + b() + num(p[1]) + b() + ")"

    def gap():
        return rng.choice(["", " ", "  ", "\t", " \t "]) if s else ""

    lines = []
    for layer, opt, pts in recs:
        head = layer
        if opt is not None:
            v = opt.split(" ")[1]
            head += " " + (rng.choice(["sheet_r " + v, "sheet_r:" + v, "sheet_r=" + v,
                                       "sheet_r +" + v, "sheet_r  " + v, "sheet_r\t" + v])
                           if s else opt)
        lines.append(head + " " + gap() + gap().join(point(p) for p in pts))
    for name, p0, p1 in ports:
        lines.append("PORT " + name + " " + gap() + point(p0) + gap() + point(p1))
    end = "\n"
    if s:
        end = rng.choice(["\n", "\r\n"])
        lines = [ln + rng.choice(["", " ", "  ", "\t"]) for ln in lines]
        if rng.random() < 0.5:
            lines.insert(rng.randint(0, len(lines)), "")
    return end.join(lines) + end


def random_tech(rng, s):
    t1 = "temperature_r:-40 0.08 25 0.1 125 0.143"
    tv = "temperature_r:-40 1.5 25 2 125 2.8"
    if s:
        sep = rng.choice(["  ", "\t", "\n", "\r\n", " \r\n"])
        t1 = "temperature_r:" + sep.join(["-40 0.08", "25 0.1", "125 0.143"])
        tv = "temperature_r: " + rng.choice([" ", "\t", "\n"]).join("-40 1.5 25 2 125 2.8".split(" "))
    g = (lambda: rng.choice([" ", "  ", "\t", "\n", " (in nm) "])) if s else (lambda: " ")
    end = rng.choice(["\n", "\r\n"]) if s else "\n"
    return ("dbu:1000" + end +
            "metal name:M1 " + t1 + g() + "thickness:400" + g() + "diel:3.9" + g() +
            "min_width:100" + g() + "min_space:100" + end +
            "metal name:M2 sheet_r:" + ("+" if s else "") + "0.05" + g() + "thickness:800" + g() +
            "diel:3.9 min_width:200 min_space:200" + end +
            "via name:V1 bottom:M1 top:M2 cut:100X100 " + tv + g() + "thickness:500 diel:3.9" + end)


def main():
    args = sys.argv[1:]
    ref = None
    nets = 300
    seed = 41
    listing = False
    binary = os.path.join(ROOT, "build", "tarvex")
    while args:
        a = args.pop(0)
        if a == "--ref":
            ref = args.pop(0)
        elif a == "--nets":
            nets = int(args.pop(0))
        elif a == "--seed":
            seed = int(args.pop(0))
        elif a == "--list":
            listing = True
        else:
            binary = a
    runner = Runner(binary)
    pool = ThreadPoolExecutor(3)
    bad = 0

    # the sweep: (file kind, base tech, base net, options)
    ex_tech = read("tech.txt")
    cases = []
    wire, ell, via = read("wire.txt"), read("ell.txt"), read("via.txt")
    own = wire.replace("M1 (", "M1 sheet_r 0.05 (", 1)
    for tech, net, opts in ((ex_tech, wire, []), (ex_tech, ell, []), (ex_tech, via, []),
                            (ex_tech, own, []), (TABLE_TECH, via, ["-t60"])):
        want = runner.run(tech, net, opts)
        assert want[0] == 0, want
        if tech is ex_tech:
            for kind, text, allowed in net_edits(net):
                cases.append(("net " + kind, tech, text, opts, want[1], allowed))
        if net is via:
            for kind, text, allowed in tech_edits(tech):
                cases.append(("tech " + kind, text, net, opts, want[1], allowed))
    for net in (wire, via):
        base, edits = port_continued(net)
        want = runner.run(ex_tech, base, [])
        for kind, text, allowed in edits:
            cases.append(("net " + kind, ex_tech, text, [], want[1], allowed))

    results = list(pool.map(lambda c: runner.run(c[1], c[2], c[3]), cases))
    counts = {}
    allowed_refused = 0
    other_record = 0
    for c, r in zip(cases, results):
        o = outcome(r, c[4])
        counts[o] = counts.get(o, 0) + 1
        if o == "refused" and any(m in r[1] for m in OTHER_RECORD):
            other_record += 1
            if listing:
                print("other record:", c[0], repr(c[2][:120]), r[1].strip())
        if o in ("WRONG", "BROKEN") or (c[5] and o != "intended"):
            if c[5] and o == "refused":
                allowed_refused += 1
            bad += 1
            if listing or o in ("WRONG", "BROKEN"):
                print("%s%s: %s\n  tech %r\n  net %r\n  -> %r (want %r)" %
                      (o, " (allowed)" if c[5] else "", c[0], c[1][:200], c[2][:200],
                       r[1].strip() + r[2].strip(), c[4].strip()))
    print("sweep: %d edits: %s; allowed %d, allowed but refused %d; refusals naming another record %d"
          % (len(cases), ", ".join("%s %d" % kv for kv in sorted(counts.items())),
             sum(1 for c in cases if c[5]), allowed_refused, other_record))

    # random nets in their canonical and four allowed spellings
    rng = random.Random(seed)
    jobs = []
    for k in range(nets):
        recs, ports = random_net(rng)
        t = rng.choice([None, "-t-20", "-t60", "-t100"])
        opts = [t] if t else []
        for s in range(5):
            jobs.append((k, s, random_tech(rng, s), spell_net(recs, ports, s, rng), opts))
    results = list(pool.map(lambda j: runner.run(j[2], j[3], j[4]), jobs))
    canon = {}
    for j, r in zip(jobs, results):
        if j[1] == 0:
            canon[j[0]] = r
    changed = 0
    refs = 0
    ref_changed = 0
    if ref is not None:
        refrun = Runner(ref)
        canon_jobs = [j for j in jobs if j[1] == 0]
        ref_results = list(pool.map(lambda j: refrun.run(j[2], j[3], j[4]), canon_jobs))
        for j, r in zip(canon_jobs, ref_results):
            refs += 1
            if r != canon[j[0]]:
                ref_changed += 1
                print("changed from the reference: net %d\n%s%s -> %r (reference %r)" %
                      (j[0], j[2], j[3], canon[j[0]][1], r[1]))
    for j, r in zip(jobs, results):
        if j[1] == 0:
            if r[0] != 0 or not r[1].startswith("res="):
                changed += 1
                print("canonical net %d fails: %r\n%s%s" % (j[0], r, j[2], j[3]))
            continue
        if r != canon[j[0]]:
            changed += 1
            print("spelling of net %d changes its line: %r, canonical %r\n%r\n%r" %
                  (j[0], r[1] + r[2], canon[j[0]][1], j[2], j[3]))
    print("random nets: %d, canonical and %d allowed spellings; %d lines changed%s"
          % (nets, len(jobs) - nets, changed,
             "; against the reference: %d canonical lines, %d changed" % (refs, ref_changed)
             if ref is not None else ""))
    bad += changed + ref_changed
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
