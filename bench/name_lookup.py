#!/usr/bin/env python3
"""The way to a file: ROWPICK on a tiny file against cat, where the whole run
is starting the program, finding the file under its DOS name and reading a
few bytes.

The file has a lower-case host name (config.sys, found as CONFIG.SYS), so
the host has to read the directory to find it; the directory holds --entries
other files, as a working directory does. The two commands run in turn,
batch after batch, and the median time of one run of each is reported with
the ratio. With strace installed, the system calls of one run of each are
counted too, and those ROWPICK makes from asking for the current directory
to opening the file are listed: the calls its host spends on finding it.

Usage: bench/name_lookup.py BIN_DIR [--entries N] [--runs N] [--batches N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def time_batch(argv, cwd, runs):
    """Seconds per run of argv, over one batch of runs."""
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) / runs


def traced_calls(argv, cwd):
    """The system calls of one run of argv, one per line, as strace shows
    them; None without strace."""
    if shutil.which("strace") is None:
        return None
    out = os.path.join(cwd, "trace.out")
    subprocess.run(["strace", "-f", "-o", out] + argv, cwd=cwd,
                   stdout=subprocess.DEVNULL, check=True)
    with open(out, encoding="utf-8", errors="replace") as f:
        lines = [line.split(None, 1)[1].rstrip() for line in f if " " in line]
    os.remove(out)
    return [line for line in lines if not line.startswith("+++")]


def way_to_file(calls, host_name):
    """The calls from the first that asks for the current directory to the
    one that opens the file itself."""
    first = next((i for i, c in enumerate(calls) if c.startswith("getcwd")),
                 None)
    if first is None:
        return []
    for i in range(first, len(calls)):
        if calls[i].startswith("openat") and host_name + '"' in calls[i]:
            return calls[first:i + 1]
    return calls[first:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--entries", type=int, default=200)
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--batches", type=int, default=7)
    args = parser.parse_args()
    rowpick = os.path.abspath(os.path.join(args.bin_dir, "rowpick"))
    cat = shutil.which("cat")

    with tempfile.TemporaryDirectory(prefix="lookup") as work:
        with open(os.path.join(work, "config.sys"), "wb") as f:
            f.write(b"FILES=30\r\nBUFFERS=20\r\nDOS=HIGH\r\n")
        for n in range(args.entries):
            with open(os.path.join(work, f"file{n:04d}.txt"), "wb"):
                pass
        commands = [("rowpick", [rowpick, "config.sys", "2"]),
                    ("cat", [cat, "config.sys"])]
        times = {name: [] for name, _ in commands}
        for _ in range(args.batches):
            for name, argv in commands:
                times[name].append(time_batch(argv, work, args.runs))
        ours = statistics.median(times["rowpick"])
        peer = statistics.median(times["cat"])
        print(f"tiny file in a directory of {args.entries + 1} entries, "
              f"{args.batches} batches of {args.runs} runs")
        print(f"{'command':10} {'us per run':>10} {'calls':>6}")
        traces = {}
        for name, argv in commands:
            calls = traced_calls(argv, work)
            traces[name] = calls
            count = "-" if calls is None else str(len(calls))
            median = statistics.median(times[name]) * 1e6
            print(f"{name:10} {median:10.0f} {count:>6}")
        print(f"ratio rowpick/cat: {ours / peer:.2f}")
        if traces["rowpick"] is not None:
            way = way_to_file(traces["rowpick"], "config.sys")
            print(f"\nrowpick's way to the file ({len(way)} calls):")
            for call in way:
                print("  " + (call if len(call) < 100 else call[:97] + "..."))
    return 0


if __name__ == "__main__":
    sys.exit(main())
