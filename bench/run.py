#!/usr/bin/env python3
"""Benchmarks of the three programs against the tools an administrator would
use instead, in one run, side by side.

Every task runs on generated data in a scratch directory. Each command is
timed several times (the median is reported) and its peak memory is read
from the child's resource usage. The table goes to standard output, the same
rows to results.csv, and a plot of time against file size to times.png in
the output directory (default build/bench).

Usage: bench/run.py BIN_DIR [--out DIR] [--sizes 1,10,100,400] [--runs N]
"""

import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1024 * 1024


def measure(argv, cwd, prepare=None, runs=3, stdout=subprocess.DEVNULL):
    """Median wall time in seconds and the largest peak RSS in KiB of `runs`
    runs of argv; `prepare` runs untimed before each."""
    times, peak = [], 0
    for _ in range(runs):
        if prepare:
            prepare()
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=stdout, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        times.append(time.perf_counter() - start)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            sys.exit(f"command failed ({proc.returncode}): {' '.join(argv)}")
        peak = max(peak, usage.ru_maxrss)
    return statistics.median(times), peak


def make_text(path, size_mb, blank_every=0):
    """A CR LF text of about size_mb MiB: one line in ten holds "word"; with
    blank_every, every n-th line is empty."""
    lines = []
    for i in range(1000):
        if blank_every and i % blank_every == 0:
            lines.append(b"")
        elif i % 10 == 3:
            lines.append(b"set path=c:\\dos;c:\\tools & echo the Word is here %d" % i)
        else:
            lines.append(b"rem a line of an ordinary batch file, number %06d" % i)
    block = b"\r\n".join(lines) + b"\r\n"
    target = size_mb * MB
    with open(path, "wb") as f:
        written = 0
        while written < target:
            f.write(block)
            written += len(block)
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(MB), b""))


class Bench:
    def __init__(self, bin_dir, out_dir, runs):
        self.bin = os.path.abspath(bin_dir)
        self.out = out_dir
        self.runs = runs
        self.rows = []
        self.env = dict(os.environ)
        self.env.pop("COMSPEC", None)

    def prog(self, name):
        return os.path.join(self.bin, name)

    def record(self, task, size_mb, ours, peer_name, peer):
        ratio = ours[0] / peer[0] if peer[0] > 0 else float("inf")
        row = {"task": task, "size_mb": size_mb, "ours_s": ours[0],
               "peer": peer_name, "peer_s": peer[0], "ratio": ratio,
               "ours_peak_kib": ours[1], "peer_peak_kib": peer[1]}
        self.rows.append(row)
        print(f"{task:<22} {size_mb:>6} {ours[0]:>9.4f} {peer_name:<8} "
              f"{peer[0]:>9.4f} {ratio:>6.2f} {ours[1]:>9} {peer[1]:>9}",
              flush=True)


def run_all(b, sizes):
    work = tempfile.mkdtemp(prefix="dosutils-bench-")
    try:
        print(f"{'task':<22} {'MB':>6} {'ours s':>9} {'peer':<8} {'peer s':>9} "
              f"{'ratio':>6} {'ours KiB':>9} {'peer KiB':>9}")
        for size in sizes:
            src = os.path.join(work, f"src{size}.bat")
            lines = make_text(src, size)
            blanks = os.path.join(work, f"blank{size}.bat")
            make_text(blanks, size, blank_every=4)
            target = os.path.join(work, "TARGET.BAT")

            def fresh(from_path=src):
                return lambda: shutil.copyfile(from_path, target)

            ours = measure([b.prog("txtswap"), "target.bat", "word", "WORD"],
                           work, fresh(), b.runs)
            for name, argv in (("sed -i", ["sed", "-i", "s/word/WORD/gI", target]),
                               ("perl -pi", ["perl", "-pi", "-e", "s/word/WORD/gi", target])):
                b.record("txtswap replace", size, ours, name,
                         measure(argv, work, fresh(), b.runs))

            ours = measure([b.prog("txtswap"), "target.bat", "/REMBLANK"],
                           work, fresh(blanks), b.runs)
            b.record("txtswap /REMBLANK", size, ours, "sed -i",
                     measure(["sed", "-i", r"/^\r\?$/d", target], work,
                             fresh(blanks), b.runs))

            shutil.copyfile(src, target)
            for label, n in (("middle", lines // 2), ("near end", lines - 3)):
                a, z = n - 2, n + 2
                ours = measure([b.prog("rowpick"), f"target.bat {n}"], work,
                               None, b.runs)
                b.record(f"rowpick {label}", size, ours, "sed -n",
                         measure(["sed", "-n", f"{a},{z}p;{z}q", target], work,
                                 None, b.runs))
                b.record(f"rowpick {label}", size, ours, "awk",
                         measure(["awk", f"NR>={a}{{print}} NR>={z}{{exit}}",
                                  target], work, None, b.runs))

            if os.path.exists(b.prog("line_copy")):
                out = os.path.join(work, "COPY.OUT")
                ours = measure([b.prog("line_copy"), "target.bat", "copy.out"],
                               work, None, b.runs)
                with open(out, "wb") as sink:
                    peer = measure(["cat", target], work, None, b.runs, stdout=sink)
                b.record("line reader+writer", size, ours, "cat", peer)
            for p in (src, blanks, target):
                os.remove(p)

        # Process start-up: making and removing today's directory.
        dated = time.strftime("%Y%m%d")
        runs = max(b.runs, 20)
        ours = measure([b.prog("daydir")], work,
                       lambda: os.path.isdir(os.path.join(work, dated))
                       and os.rmdir(os.path.join(work, dated)), runs)
        b.record("daydir make", 0, ours, "mkdir",
                 measure(["sh", "-c", 'mkdir "$(date +%Y%m%d)"'], work,
                         lambda: os.path.isdir(os.path.join(work, dated))
                         and os.rmdir(os.path.join(work, dated)), runs))
        ours = measure([b.prog("daydir"), "R"], work,
                       lambda: os.makedirs(os.path.join(work, dated), exist_ok=True),
                       runs)
        b.record("daydir remove", 0, ours, "rmdir",
                 measure(["sh", "-c", 'rmdir "$(date +%Y%m%d)"'], work,
                         lambda: os.makedirs(os.path.join(work, dated), exist_ok=True),
                         runs))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_outputs(b):
    os.makedirs(b.out, exist_ok=True)
    csv_path = os.path.join(b.out, "results.csv")
    with open(csv_path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(b.rows[0].keys()))
        w.writeheader()
        w.writerows(b.rows)
    print(f"\ntable: {csv_path}")
    if not shutil.which("gnuplot"):
        print("gnuplot not found: no plot")
        return
    tasks = [t for t in dict.fromkeys(r["task"] for r in b.rows)
             if not t.startswith("daydir")]
    series = []
    for task in tasks:
        rows = [r for r in b.rows if r["task"] == task]
        series.append((f"{task} (ours)", sorted({(r['size_mb'], r['ours_s']) for r in rows})))
        for peer in dict.fromkeys(r["peer"] for r in rows):
            series.append((f"{task} ({peer})",
                           sorted((r["size_mb"], r["peer_s"]) for r in rows if r["peer"] == peer)))
    data = os.path.join(b.out, "times.dat")
    with open(data, "w") as f:
        for _, points in series:
            for size, secs in points:
                f.write(f"{size} {secs}\n")
            f.write("\n\n")
    png = os.path.join(b.out, "times.png")
    plots = ", ".join(f"'{data}' index {i} with linespoints title '{name}'"
                      for i, (name, _) in enumerate(series))
    script = (f"set terminal pngcairo size 1100,700 noenhanced\nset output '{png}'\n"
              "set xlabel 'file size (MiB)'\nset ylabel 'time (s)'\n"
              "set key outside right\nset grid\n"
              f"plot {plots}\n")
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    print(f"plot:  {png}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--out", default="build/bench")
    ap.add_argument("--sizes", default=os.environ.get("BENCH_SIZES", "1,10,100,400"))
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "3")))
    args = ap.parse_args()
    b = Bench(args.bin_dir, args.out, args.runs)
    run_all(b, [int(s) for s in args.sizes.split(",")])
    write_outputs(b)


if __name__ == "__main__":
    main()
