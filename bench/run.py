#!/usr/bin/env python3
"""Benchmarks of the three programs against the tools an administrator would
use instead, in one run, side by side.

Every task runs on generated data in a scratch directory. The commands of a
task are run in turn, round after round, so that a slow moment of the
machine falls on all of them alike; each one's median time is reported, and
its peak memory as the child's resource usage reports it. The table goes to
standard output, the same rows to results.csv, and a plot of time against
file size to times.png in the output directory (default build/bench). The
targets are checked at the end.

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

# GNU time starts each command from a small process of its own. A command
# started straight from Python would inherit Python's memory use as its
# peak (the peak of a process survives exec), about 17 MB for every command.
GNU_TIME = "/usr/bin/time"


class Command:
    """One command of a task: its argv, what to do untimed before each run,
    and where its standard output goes (None: the null device)."""

    def __init__(self, name, argv, prepare=None, stdout_path=None):
        self.name = name
        self.argv = argv
        self.prepare = prepare
        self.stdout_path = stdout_path
        self.times = []
        self.peak_kib = 0

    def result(self):
        return statistics.median(self.times), self.peak_kib


def run_once(cmd, cwd, env, peak_file=None):
    """One run of cmd: timed, or, with peak_file, under GNU time for its peak
    memory only (the wrapper's own start would count in the time)."""
    if cmd.prepare:
        cmd.prepare()
    argv = cmd.argv
    if peak_file:
        argv = [GNU_TIME, "-f", "%M", "-o", peak_file] + argv
    sink = (open(cmd.stdout_path, "wb") if cmd.stdout_path
            else open(os.devnull, "wb"))
    with sink:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"command failed ({proc.returncode}): {' '.join(argv)}")
    if peak_file:
        with open(peak_file) as f:
            cmd.peak_kib = max(cmd.peak_kib, int(f.read().split()[-1]))
    else:
        cmd.times.append(elapsed)
        if not os.access(GNU_TIME, os.X_OK):
            cmd.peak_kib = max(cmd.peak_kib, usage.ru_maxrss)


def measure(commands, cwd, env, runs):
    """A first round, untimed, takes each command's peak memory under GNU
    time; then `runs` timed rounds. Without GNU time the peak is the timed
    children's own, which then includes this script's."""
    if os.access(GNU_TIME, os.X_OK):
        peak_file = os.path.join(tempfile.gettempdir(),
                                 f"dosutils-bench-peak-{os.getpid()}")
        try:
            for cmd in commands:
                run_once(cmd, cwd, env, peak_file)
        finally:
            if os.path.exists(peak_file):
                os.remove(peak_file)
    for _ in range(runs):
        for cmd in commands:
            run_once(cmd, cwd, env)


def make_text(path, size_mb, blank_every=0):
    """A CR LF text of about size_mb MiB: one line in ten holds "word" (in
    mixed case); with blank_every, every n-th line is empty. Returns the
    number of lines."""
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
        # TXTSWAP copies through the interpreter installed beside it.
        self.env.pop("COMSPEC", None)

    def prog(self, name):
        return os.path.join(self.bin, name)

    def task(self, task, size_mb, cwd, ours, peers, runs=None):
        """Measures our command and its peers together; one row per peer."""
        measure([ours] + peers, cwd, self.env, runs or self.runs)
        for peer in peers:
            self.record(task, size_mb, ours.result(), peer.name, peer.result())

    def record(self, task, size_mb, ours, peer_name, peer):
        ratio = ours[0] / peer[0] if peer[0] > 0 else float("inf")
        row = {"task": task, "size_mb": size_mb, "ours_s": ours[0],
               "peer": peer_name, "peer_s": peer[0], "ratio": ratio,
               "ours_peak_kib": ours[1], "peer_peak_kib": peer[1]}
        self.rows.append(row)
        print(f"{task:<22} {size_mb:>6} {ours[0]:>9.4f} {peer_name:<8} "
              f"{peer[0]:>9.4f} {ratio:>6.2f} {ours[1]:>9} {peer[1]:>9}",
              flush=True)


def copier(source, target):
    """Copies source over target and writes the page cache out, so that no
    run pays for the write-back of the one before."""
    def prepare():
        shutil.copyfile(source, target)
        os.sync()
    return prepare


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

            b.task("txtswap replace", size, work,
                   Command("ours", [b.prog("txtswap"), "target.bat", "word", "WORD"],
                           copier(src, target)),
                   [Command("sed -i", ["sed", "-i", "s/word/WORD/gI", target],
                            copier(src, target)),
                    Command("perl -pi", ["perl", "-pi", "-e", "s/word/WORD/gi", target],
                            copier(src, target))])

            b.task("txtswap /REMBLANK", size, work,
                   Command("ours", [b.prog("txtswap"), "target.bat", "/REMBLANK"],
                           copier(blanks, target)),
                   [Command("sed -i", ["sed", "-i", r"/^\r\?$/d", target],
                            copier(blanks, target))])

            shutil.copyfile(src, target)
            os.sync()
            for label, n in (("middle", lines // 2), ("near end", lines - 3)):
                a, z = n - 2, n + 2
                b.task(f"rowpick {label}", size, work,
                       Command("ours", [b.prog("rowpick"), f"target.bat {n}"]),
                       [Command("sed -n", ["sed", "-n", f"{a},{z}p;{z}q", target]),
                        Command("awk", ["awk", f"NR>={a}{{print}} NR>={z}{{exit}}",
                                        target])])

            if os.path.exists(b.prog("line_copy")):
                out = os.path.join(work, "COPY.OUT")

                def drop_copy():
                    if os.path.exists(out):
                        os.remove(out)
                    os.sync()
                b.task("line reader+writer", size, work,
                       Command("ours", [b.prog("line_copy"), "target.bat", "copy.out"],
                               drop_copy),
                       [Command("cat", ["cat", target], drop_copy, stdout_path=out)])
            for p in (src, blanks, target):
                os.remove(p)
            if os.path.exists(os.path.join(work, "COPY.OUT")):
                os.remove(os.path.join(work, "COPY.OUT"))

        # Runs at once: 16 TXTSWAP runs on 16 files of 1 MiB in one
        # directory, started together (they take turns with the copy),
        # against the same 16 run one after the other.
        crowd = os.path.join(work, "crowd")
        os.makedirs(crowd)
        one = os.path.join(work, "one.bat")
        make_text(one, 1)

        def sixteen():
            for i in range(1, 17):
                shutil.copyfile(one, os.path.join(crowd, f"F{i}.BAT"))
            os.sync()
        swap = b.prog("txtswap").replace("'", "'\\''")
        each = f"for i in $(seq 1 16); do '{swap}' F$i.BAT word WORD"
        b.task("txtswap 16 at once", 16, crowd,
               Command("ours", ["sh", "-c", each + " & done; wait"], sixteen),
               [Command("16 in turn", ["sh", "-c", each + "; done"], sixteen)])
        shutil.rmtree(crowd)
        os.remove(one)

        # Process start-up: making and removing today's directory.
        dated = os.path.join(work, time.strftime("%Y%m%d"))

        def absent():
            if os.path.isdir(dated):
                os.rmdir(dated)

        def present():
            os.makedirs(dated, exist_ok=True)
        runs = max(b.runs, 20)
        b.task("daydir make", 0, work, Command("ours", [b.prog("daydir")], absent),
               [Command("mkdir", ["sh", "-c", 'mkdir "$(date +%Y%m%d)"'], absent)],
               runs)
        b.task("daydir remove", 0, work,
               Command("ours", [b.prog("daydir"), "R"], present),
               [Command("rmdir", ["sh", "-c", 'rmdir "$(date +%Y%m%d)"'], present)],
               runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_targets(b):
    """The targets: TXTSWAP at 100 MB and above at most 1.0 times `sed -i`
    under 8 MB; ROWPICK near the end of the largest file (400 MB) at most
    1.0 times `sed -n` under 4 MB; 16 TXTSWAP runs at once in one directory
    at most the time of the 16 run in turn; cost per MB about the same at
    every size from 10 MB on."""
    print("\ntargets:")
    rows = b.rows

    def verdict(ok):
        return "met" if ok else "NOT met"
    for task in ("txtswap replace", "txtswap /REMBLANK"):
        for r in rows:
            if r["task"] == task and r["peer"] == "sed -i" and r["size_mb"] >= 100:
                ok = r["ratio"] <= 1.0 and r["ours_peak_kib"] < 8 * 1024
                print(f"  {task} {r['size_mb']} MB: {r['ratio']:.2f} x sed -i, "
                      f"{r['ours_peak_kib']} KiB: {verdict(ok)}")
    ends = [r for r in rows if r["task"] == "rowpick near end" and r["peer"] == "sed -n"]
    if ends:
        r = max(ends, key=lambda x: x["size_mb"])
        ok = r["ratio"] <= 1.0 and r["ours_peak_kib"] < 4 * 1024
        print(f"  rowpick near end {r['size_mb']} MB: {r['ratio']:.2f} x sed -n, "
              f"{r['ours_peak_kib']} KiB: {verdict(ok)}")
    for r in rows:
        if r["task"] == "txtswap 16 at once":
            ok = r["ratio"] <= 1.0
            print(f"  txtswap 16 at once: {r['ratio']:.2f} x 16 in turn: "
                  f"{verdict(ok)}")
    for task in dict.fromkeys(r["task"] for r in rows):
        points = sorted({(r["size_mb"], r["ours_s"]) for r in rows
                         if r["task"] == task and r["size_mb"] >= 10})
        if len(points) >= 2:
            per_mb = ", ".join(f"{s} MB {t / s * 1000:.2f}" for s, t in points)
            print(f"  {task}: ms per MB {per_mb}")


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
    # One panel per task, ours and its peers, on linear axes: a straight
    # line through the origin is a cost that grows linearly with the size.
    data = os.path.join(b.out, "times.dat")
    panels = []
    index = 0
    with open(data, "w") as f:
        for task in tasks:
            rows = [r for r in b.rows if r["task"] == task]
            series = [("ours", sorted({(r["size_mb"], r["ours_s"]) for r in rows}))]
            for peer in dict.fromkeys(r["peer"] for r in rows):
                series.append((peer, sorted((r["size_mb"], r["peer_s"])
                                            for r in rows if r["peer"] == peer)))
            plots = []
            for name, points in series:
                for size, secs in points:
                    f.write(f"{size} {secs}\n")
                f.write("\n\n")
                plots.append(f"'{data}' index {index} with linespoints "
                             f"lw 2 title '{name}'")
                index += 1
            panels.append(f"set title '{task}'\nplot {', '.join(plots)}\n")
    png = os.path.join(b.out, "times.png")
    columns = 3
    rows_of_panels = (len(panels) + columns - 1) // columns
    script = (f"set terminal pngcairo size 1500,{450 * rows_of_panels} noenhanced\n"
              f"set output '{png}'\n"
              f"set multiplot layout {rows_of_panels},{columns}\n"
              "set xlabel 'file size (MiB)'\nset ylabel 'time (s)'\n"
              "set key top left\nset grid\nset xrange [0:*]\nset yrange [0:*]\n"
              + "".join(panels) + "unset multiplot\n")
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    print(f"plot:  {png}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--out", default="build/bench")
    ap.add_argument("--sizes", default=os.environ.get("BENCH_SIZES", "1,10,100,400"))
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "5")))
    args = ap.parse_args()
    b = Bench(args.bin_dir, args.out, args.runs)
    if not os.access(GNU_TIME, os.X_OK):
        print(f"{GNU_TIME} not found: peak memory includes this script's own")
    run_all(b, [int(s) for s in args.sizes.split(",")])
    check_targets(b)
    write_outputs(b)


if __name__ == "__main__":
    main()
