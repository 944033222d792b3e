#!/usr/bin/env python3
"""The browser build beside the native one: B1 (a whole run), per-pixel
drawing (/color and /pset, per pixel), B7 (per /mcopy) and B9 (per game
frame), each timed RUNS times on both sides.

Native figures are whole-process wall times of `qlumen --headless`; browser
figures are what the page measures from the start click to the end of the
run (loading the page and the engine is left out). Each round starts a new
browser: its first run (the first benchmark, timed on its own in one more
row) also waits for the browser to optimise the engine's code, which the
browser keeps for the later starts of the page, as it does for a player
who comes back; the table times the runs after it. For B7 and B9 the time of
one operation is (full run - the same run with a loop count of 1) /
(count - 1) on both sides, as bench/harness.py takes it; the per-pixel run
loops over whole pages, so its time of one page is divided by the page's
400 x 300 pixels.

Usage: web_bench.py QLUMEN BUILD_WEB [--runs N] [--only B1,PX,...]
Needs headless chromium and puppeteer-core (make web installs it in tests/web).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from harness import crlf, run  # noqa: E402

# id, what is timed, script, count of its main loop (None: the whole run),
# operations in one pass of that loop.
BENCHES = [
    ("B1", "arithmetic (whole run)", "b1_arithmetic.qsf", None, 1),
    ("PX", "per-pixel drawing (per /color + /pset)", "graphics_pset.qsf", 10, 400 * 300),
    ("B7", "sprites (per /mcopy)", "graphics_mcopy.qsf", 200000, 1),
    ("B9", "game frame (per frame)", "b9_frame.qsf", 10000, 1),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qlumen")
    ap.add_argument("build_web")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="", help="comma-separated ids, e.g. B1,PX")
    a = ap.parse_args()
    benches = [b for b in BENCHES if not a.only or b[0] in a.only.split(",")]
    if not benches:
        sys.exit("web_bench: no benchmark named %s" % a.only)
    web = os.path.join(SOURCE, "tests", "web")
    if not os.path.isdir(os.path.join(web, "node_modules", "puppeteer-core")):
        sys.exit("web_bench: no puppeteer-core in tests/web (make web)")

    work = tempfile.mkdtemp(prefix="qlumen-webbench-")
    try:
        game = os.path.join(work, "game")
        os.makedirs(game)
        scripts = []
        for bid, _, src, count, _ in benches:
            scripts.append(crlf(os.path.join(HERE, src), os.path.join(game, bid + ".qsf")))
            if count:
                scripts.append(crlf(os.path.join(HERE, src), os.path.join(game, bid + "_1.qsf"), 1))
        names = [os.path.basename(s) for s in scripts]
        site = os.path.join(work, "site")
        subprocess.run([os.path.join(SOURCE, "tools", "qlumen-export"), game, site,
                        "--start", names[0], "--engine", a.build_web], check=True, stdout=subprocess.DEVNULL)

        native = {n: [] for n in names}
        browser = {n: [] for n in names}
        turns = {n: [] for n in names}
        first = []
        for _ in range(a.runs):
            for s in scripts:
                native[os.path.basename(s)].append(run([a.qlumen, "--headless", s])[0])
            # Each round starts a new browser. Its first run also waits for
            # the browser to optimise the engine's code, which it then keeps
            # (with the page's other files) for every later start of the
            # page: that run is timed on its own, and the table times the
            # runs after it.
            out = subprocess.run(["node", os.path.join(HERE, "web_time.js"), site, names[0]] + names, cwd=web,
                                 check=True, capture_output=True, text=True).stdout
            for k, line in enumerate(out.splitlines()):
                name, seconds, count, turn_seconds = line.split()
                if k == 0:
                    first.append(float(seconds))
                    continue
                browser[name].append(float(seconds))
                turns[name].append((int(count), float(turn_seconds)))

        def figure(times, bid, count, per):
            if not count:
                return statistics.median(times[bid + ".qsf"]), "s"
            full = statistics.median(times[bid + ".qsf"])
            one = statistics.median(times[bid + "_1.qsf"])
            return (full - one) / (count - 1) / per * 1e6, "us"

        print("| | | native | browser | browser / native | the browser's turns in the run |")
        print("|---|---|---|---|---|---|")
        for bid, name, _, count, per in benches:
            n, unit = figure(native, bid, count, per)
            b, _ = figure(browser, bid, count, per)
            taken = sorted(turns[bid + ".qsf"])[len(turns[bid + ".qsf"]) // 2]
            print("| %s | %s | %.4g %s | %.4g %s | %.2f | %d, %.1f ms |"
                  % (bid, name, n, unit, b, unit, b / n, taken[0], taken[1] * 1000))
        bid, name, _, count, per = benches[0]
        if not count:
            n, _ = figure(native, bid, count, per)
            f = statistics.median(first)
            print("| %s | %s, the first run of a new browser | %.4g s | %.4g s | %.2f | |" % (bid, name, n, f, f / n))
        print("(medians of %d runs; chromium %s)" % (a.runs, chromium_version()))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def chromium_version():
    try:
        return subprocess.run([os.environ.get("CHROMIUM", "/usr/bin/chromium"), "--version"],
                              capture_output=True, text=True).stdout.split()[1]
    except (OSError, IndexError):
        return "?"


if __name__ == "__main__":
    main()
