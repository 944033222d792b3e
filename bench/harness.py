#!/usr/bin/env python3
"""Runs the benchmark suite: our scripts against their peers, side by side.

Each benchmark runs RUNS times, ours and each peer in turn (A B C A B C ...),
after one untimed run whose output is checked: every peer must print the same
values as our variable dump. Times are whole-process wall times; the table
gives medians, and the ratio ours/peer is the median of the ratios of the
rounds (ours and the peer run back to back in each). For the page copies, the
sprites and the game frame the time of one operation is taken instead: (full
run - the same run with a loop count of 1) / (count - 1), for both sides, so
start-up costs cancel out. Peak memory is measured in one more run of ours
through bench/peak_rss.c, so the figure is ours alone.

S1 is the start-up itself: a script of one statement against `lua5.4 -e x=1`,
through the launcher (`qlumen --headless`) and as the headless program alone.
Each round of B1-B5 also runs every side's start-up (ours, and each peer on
an empty program), so a second ratio takes each side's start-up away:
(whole run - start-up) / (peer's whole run - peer's start-up), the median of
the rounds. With --callgrind (the default when valgrind is there) our run
and the Lua peer of each interpreter benchmark are also counted in
instructions, which the load on the machine does not move.
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1024 * 1024


def run(cmd, capture=False):
    """Runs cmd; returns (wall seconds, peak resident KiB, stdout text, status)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                         stderr=subprocess.PIPE if capture else subprocess.DEVNULL)
    out = p.stdout.read().decode("utf-8", "replace") if capture else ""
    err = p.stderr.read().decode("utf-8", "replace") if capture else ""
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if capture and p.returncode != 0:
        sys.exit("bench: %s failed (%d):\n%s%s" % (" ".join(cmd), p.returncode, out, err))
    return wall, usage.ru_maxrss, out, p.returncode


def crlf(src, dst, count=None):
    """Copies a script with CR LF line ends; count replaces the main loop's count."""
    with open(src, encoding="utf-8") as f:
        text = f.read()
    if count is not None:
        text = re.sub(r"^(/repeat \$\w+,1,)\d+$", r"\g<1>%d" % count, text, count=1, flags=re.M)
    with open(dst, "wb") as f:
        f.write(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932"))
    return dst


def generate(work):
    """B3 and B8: scripts too long to keep, in our language and the peers'."""
    # B3: 2000 variables, then 5000000 passes reading two of them.
    names = ["v%d" % k for k in range(1, 2001)]
    ours = ["$%s=%d" % (n, k) for k, n in enumerate(names, 1)]
    ours += ["$sum=0", "/repeat $i,1,5000000", "$sum=$sum+$v1000+$v2000", "/loop"]
    with open(os.path.join(work, "b3_variables.qsf"), "w") as f:
        f.write("\n".join(ours) + "\n")
    lua = ["%s = %d" % (n, k) for k, n in enumerate(names, 1)]
    lua += ["sum = 0", "for i = 1, 5000000 do", "  sum = sum + v1000 + v2000", "end",
            'print("sum=" .. sum)']
    py = ["%s = %d" % (n, k) for k, n in enumerate(names, 1)]
    py += ["sum = 0", "for i in range(1, 5000001):", "    sum = sum + v1000 + v2000",
           'print("sum=%d" % sum)']
    tcl = ["set %s %d" % (n, k) for k, n in enumerate(names, 1)]
    tcl += ["set sum 0", "for {set i 1} {$i <= 5000000} {incr i} {",
            "    set sum [expr {$sum + $v1000 + $v2000}]", "}", 'puts "sum=$sum"']
    for ext, lines in (("lua", lua), ("py", py), ("tcl", tcl)):
        with open(os.path.join(work, "b3." + ext), "w") as f:
            f.write("\n".join(lines) + "\n")

    # B8: 9999 assignment statements (the most a script holds): 1000 variables
    # set, then each of them updated from another one.
    ours, peer = [], []
    for i in range(9999):
        if i < 1000:
            ours.append("$v%d=%d" % (i, i))
            peer.append("v%d = %d" % (i, i))
        else:
            ours.append("$v%d=$v%d+%d" % (i % 1000, i * 7 % 1000, i))
            peer.append("v%d = v%d + %d" % (i % 1000, i * 7 % 1000, i))
    with open(os.path.join(work, "b8_loading.qsf"), "w") as f:
        f.write("\n".join(ours) + "\n")
    shown = ["v%d" % k for k in range(1000)]
    with open(os.path.join(work, "b8.lua"), "w") as f:
        f.write("\n".join(peer) + "\n")
        f.write("for _, n in ipairs({%s}) do print(n .. '=' .. _G[n]) end\n"
                % ",".join('"%s"' % n for n in shown))
    with open(os.path.join(work, "b8.py"), "w") as f:
        f.write("\n".join(peer) + "\n")
        f.write("for n in %r:\n    print('%%s=%%d' %% (n, globals()[n]))\n" % shown)
    # S1: one statement, and the peers' empty programs (their start-up).
    with open(os.path.join(work, "s1.qsf"), "w") as f:
        f.write("$x=1\n")
    for ext in ("py", "tcl"):
        with open(os.path.join(work, "empty." + ext), "w") as f:
            f.write("\n")
    return shown


def dump_values(text, names):
    values = {}
    for line in text.splitlines():
        if line.startswith("$") and "=" in line:
            k, v = line[1:].split("=", 1)
            values[k] = v
    return {n: values.get(n) for n in names}


def peer_values(text, names):
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    return {n: values.get(n) for n in names}


def instructions(cmd):
    """Instructions of one run of cmd under callgrind (None when it cannot run)."""
    # Through the launcher too: each process counted, and the counts added.
    p = subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes", "--callgrind-out-file=/dev/null"]
                       + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    counts = [int(n) for n in re.findall(r"Collected : (\d+)", p.stderr)]
    return sum(counts) if counts and p.returncode == 0 else None


def count_text(n):
    return "-" if n is None else "%.1fM" % (n / 1e6) if n < 1e9 else "%.2fG" % (n / 1e9)


def load_average():
    try:
        return "%.1f, %.1f, %.1f" % os.getloadavg()
    except OSError:
        return "unknown"


def cpu_name():
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("Model name:"):
                return line.split(":", 1)[1].strip() + ", %d CPUs" % os.cpu_count()
    except OSError:
        pass
    return platform.processor() or "unknown"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qlumen", required=True)
    ap.add_argument("--headless-program", default="", help="qlumen-headless, for the start-up without the launcher")
    ap.add_argument("--blits", required=True, help="bench_frame_blits executable")
    ap.add_argument("--peak-rss", required=True, help="peak_rss executable (bench/peak_rss.c)")
    ap.add_argument("--work", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="", help="comma-separated ids, e.g. B1,B6")
    ap.add_argument("--callgrind", choices=("auto", "yes", "no"), default="auto",
                    help="count instructions under callgrind (auto: when valgrind is installed)")
    args = ap.parse_args()
    work = args.work
    q = [args.qlumen, "--headless"]
    P = lambda name: os.path.join(HERE, "peers", name)
    W = lambda name: os.path.join(work, name)
    b8_names = generate(work)
    count_instructions = args.callgrind == "yes" or (args.callgrind == "auto" and shutil.which("valgrind"))
    load_before = load_average()

    lua, py, tcl = ["lua5.4"], ["python3"], ["tclsh"]
    # Each peer with its own start-up: the same interpreter on an empty program.
    starts = {"Lua 5.4": lua + ["-e", "x=1"], "Python 3": py + [W("empty.py")], "Tcl 8.6": tcl + [W("empty.tcl")]}
    three = lambda stem, where=P: [("Lua 5.4", lua + [where(stem + ".lua")]),
                                   ("Python 3", py + [where(stem + ".py")]),
                                   ("Tcl 8.6", tcl + [where(stem + ".tcl")])]
    one = lambda p: 1.0
    s1 = crlf(W("s1.qsf"), W("s1_crlf.qsf"))
    benches = [
        dict(id="S1", name="start-up (one statement, through the launcher)", script=s1, check=["x"],
             peers=[("Lua 5.4", starts["Lua 5.4"])], target=one, nocheck=True),
        dict(id="B1", name="arithmetic", script=crlf(os.path.join(HERE, "b1_arithmetic.qsf"), W("b1.qsf")),
             check=["s"], peers=three("b1"), target=one, startup=True),
        dict(id="B2", name="text", script=crlf(os.path.join(HERE, "b2_text.qsf"), W("b2.qsf")),
             check=["t", "n", "m", "p", "u"], peers=three("b2"), target=one, startup=True),
        dict(id="B3", name="many variables", script=crlf(W("b3_variables.qsf"), W("b3.qsf")),
             check=["sum"], peers=three("b3", W), target=one, startup=True),
        dict(id="B4", name="arrays", script=crlf(os.path.join(HERE, "b4_arrays.qsf"), W("b4.qsf")),
             check=["sum"], peers=three("b4"), target=one, startup=True),
        dict(id="B5", name="subroutines", script=crlf(os.path.join(HERE, "b5_subroutines.qsf"), W("b5.qsf")),
             check=["n"], peers=three("b5"), target=one, startup=True),
        dict(id="B6", name="page copies (per /copy)", count=20000,
             script=crlf(os.path.join(HERE, "graphics_copy.qsf"), W("b6.qsf")),
             base=crlf(os.path.join(HERE, "graphics_copy.qsf"), W("b6_1.qsf"), 1),
             check=["c1", "c2"], peers=[("C memcpy", [W("copy")], [W("copy"), "1"])],
             target=lambda p: 1.1),
        dict(id="B7", name="sprites (per /mcopy)", count=200000,
             script=crlf(os.path.join(HERE, "graphics_mcopy.qsf"), W("b7.qsf")),
             base=crlf(os.path.join(HERE, "graphics_mcopy.qsf"), W("b7_1.qsf"), 1),
             check=["c1", "c2", "c3"], peers=[("C loop", [W("mcopy")], [W("mcopy"), "1"])],
             target=lambda p: 1.5),
        dict(id="B8", name="loading 9999 statements",
             script=crlf(W("b8_loading.qsf"), W("b8.qsf")), check=b8_names,
             peers=[("Lua 5.4", lua + [W("b8.lua")]), ("Python 3", py + [W("b8.py")])],
             target=lambda p: 2.0 if p == "Lua 5.4" else None),
        dict(id="B9", name="game frame (per frame)", count=10000,
             script=crlf(os.path.join(HERE, "b9_frame.qsf"), W("b9.qsf")),
             base=crlf(os.path.join(HERE, "b9_frame.qsf"), W("b9_1.qsf"), 1),
             check=[], peers=[("its blits alone", [args.blits, "10000"], [args.blits, "1"])],
             target=lambda p: 1.5),
        # No peer: the time of our own /print of a Japanese text, kept to compare rounds.
        dict(id="B10", name="Japanese /print (per /print)", count=100000,
             script=crlf(os.path.join(HERE, "b10_print.qsf"), W("b10.qsf")),
             base=crlf(os.path.join(HERE, "b10_print.qsf"), W("b10_1.qsf"), 1),
             check=["i"], peers=[], target=lambda p: None),
        # No peer: a 400 x 300 frame drawn pixel by pixel, /color and /pset for each.
        dict(id="B11", name="per-pixel frame (per frame)", count=20, limit_ms=5.0,
             script=crlf(os.path.join(HERE, "b11_pixels.qsf"), W("b11.qsf")),
             base=crlf(os.path.join(HERE, "b11_pixels.qsf"), W("b11_1.qsf"), 1),
             check=["c1"], peers=[], target=lambda p: None),
    ]
    if args.headless_program:
        benches.insert(1, dict(id="S1", name="start-up (one statement, qlumen-headless alone)", script=s1,
                               check=["x"], peers=[("Lua 5.4", starts["Lua 5.4"])], target=one, nocheck=True,
                               ours=[args.headless_program, "--headless"]))
    only = set(filter(None, args.only.split(",")))
    rows, failures, peak, notes = [], [], 0, []
    for b in benches:
        if only and b["id"] not in only:
            continue
        qb = b.get("ours", q)
        ours = qb + [b["script"]]
        # The untimed first run: results must agree.
        _, _, out, _ = run(qb + ["--dump-vars", "-", b["script"]], capture=True)
        mine = dump_values(out, b["check"])
        if None in mine.values():
            sys.exit("bench: %s: our run did not set %s" % (b["id"], mine))
        for peer in b["peers"]:
            if b.get("nocheck"):
                continue
            _, _, pout, _ = run(peer[1], capture=True)
            theirs = peer_values(pout, b["check"])
            if theirs != mine:
                diff = [n for n in b["check"] if theirs[n] != mine[n]][:5]
                sys.exit("bench: %s: %s disagrees on %s: ours %s, peer %s" % (
                    b["id"], peer[0], diff, [mine[n] for n in diff], [theirs[n] for n in diff]))
        # Timed runs, in turn.
        cmds = [("ours", ours)] + [(p[0], p[1]) for p in b["peers"]]
        if "base" in b:
            cmds += [("ours base", qb + [b["base"]])] + [(p[0] + " base", p[2]) for p in b["peers"]]
        if b.get("startup"):
            cmds += [("ours start", qb + [s1])] + [(p[0] + " start", starts[p[0]]) for p in b["peers"]]
        times = {name: [] for name, _ in cmds}
        for _ in range(args.runs):
            for name, cmd in cmds:
                t, _, _, status = run(cmd)
                if status != 0:
                    sys.exit("bench: %s: %s exited with %d" % (b["id"], " ".join(cmd), status))
                times[name].append(t)
        # Peak memory of our run alone, measured once outside the timed runs.
        _, _, rss_out, _ = run([args.peak_rss] + ours, capture=True)
        mem = [int(rss_out.split()[0])]
        med = {name: statistics.median(v) for name, v in times.items()}
        peak = max(peak, max(mem))
        counted = {}
        if count_instructions and (b.get("startup") or b["id"] in ("S1", "B8")):
            counted["ours"] = instructions(ours)
            for pname, cmd in [(p[0], p[1]) for p in b["peers"] if p[0] == "Lua 5.4"]:
                counted[pname] = instructions(cmd)
        if not b["peers"]:
            per = (med["ours"] - med["ours base"]) / (b["count"] - 1)
            limit = b.get("limit_ms")
            met = "-" if limit is None else ("yes" if per * 1e3 <= limit else "NO")
            if met == "NO":
                failures.append(b["id"])
            shown = "%.3g ms" % (per * 1e3) if limit is not None else "%.4g us" % (per * 1e6)
            rows.append((b["id"], b["name"], shown, "-", "-", "-", "-", "-",
                         "-" if limit is None else "<= %g ms" % limit, met, "%.1f" % (max(mem) / 1024)))
        for peer in b["peers"]:
            pname = peer[0]
            if "base" in b:
                n = b["count"] - 1
                mine_t = (med["ours"] - med["ours base"]) / n
                their_t = (med[pname] - med[pname + " base"]) / n
                unit = "us"
                mine_s, their_s = mine_t * 1e6, their_t * 1e6
            else:
                mine_t, their_t = med["ours"], med[pname]
                unit = "s"
                mine_s, their_s = mine_t, their_t
            # The ratio is the median of the runs' own ratios: each round runs
            # ours and the peer back to back, so a burst of load on this shared
            # machine moves both sides of a pair, not just one median.
            ratios, bare = [], []
            for i in range(args.runs):
                if "base" in b:
                    a = times["ours"][i] - times["ours base"][i]
                    p = times[pname][i] - times[pname + " base"][i]
                else:
                    a, p = times["ours"][i], times[pname][i]
                ratios.append(a / p if p > 0 else float("inf"))
                if b.get("startup"):
                    a0 = times["ours"][i] - times["ours start"][i]
                    p0 = times[pname][i] - times[pname + " start"][i]
                    bare.append(a0 / p0 if p0 > 0 else float("inf"))
            ratio = statistics.median(ratios)
            limit = b["target"](pname)
            met = "" if limit is None else ("yes" if ratio <= limit else "NO")
            if met == "NO":
                failures.append("%s vs %s" % (b["id"], pname))
            note = ""
            if b["id"] == "B9":
                note = " (%.0f frames/s)" % (1 / mine_t if mine_t > 0 else 0)
            if b.get("startup") and pname == "Lua 5.4":
                share = max(med["ours start"] / med["ours"], med[pname + " start"] / med[pname])
                notes.append("%s: start-up is %.0f%% of the longer share of a run" % (b["id"], share * 100))
            inst = "-"
            if counted.get("ours") and counted.get(pname):
                inst = "%s / %s = %.2f" % (count_text(counted["ours"]), count_text(counted[pname]),
                                           counted["ours"] / counted[pname])
            rows.append((b["id"], b["name"] + note, "%.4g %s" % (mine_s, unit), pname,
                         "%.4g %s" % (their_s, unit), "%.2f" % ratio,
                         "%.2f" % statistics.median(bare) if bare else "-", inst,
                         "-" if limit is None else "<= %g" % limit, met or "-",
                         "%.1f" % (max(mem) / 1024)))
        sys.stdout.flush()

    print()
    print("Date: %s; machine: %s, %s %s; load average %s at the start, %s at the end; "
          "%d runs each; medians, and ratios as the median of each round's ratio." % (
              datetime.date.today().isoformat(), cpu_name(), platform.system(), platform.release(),
              load_before, load_average(), args.runs))
    print()
    head = ("", "benchmark", "ours", "peer", "peer time", "ours/peer", "without start-up",
            "instructions ours / peer", "target", "met", "our peak MiB")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print()
    for n in notes:
        print(n)
    mem_ok = peak < 32 * 1024
    print("Peak memory of our runs: %.1f MiB (target < 32 MiB: %s)" % (peak / 1024, "yes" if mem_ok else "NO"))
    if not mem_ok:
        failures.append("memory")
    print("Targets not met: %s" % (", ".join(failures) if failures else "none"))


if __name__ == "__main__":
    main()
