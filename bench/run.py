#!/usr/bin/env python3
"""Benchmarks of the three programs against the tools an administrator would
use instead, in one run, side by side.

Every task runs on generated data in a scratch directory. The commands of a
task are run in turn, round after round, so that a slow moment of the
machine falls on all of them alike; each one's median time is reported, and
its peak memory as the child's resource usage reports it. Beside the peers,
each task on a large file measures its limit: `cat FILE > COPY` for a task
that reads and writes the file, `wc -l FILE` for one that only reads it.
A second table takes the small files of a logon script, where the start of
the processes is the cost. The tables go to standard output, the same rows
to results.csv and small.csv, and a plot of time against file size to
times.png in the output directory (default build/bench). The targets are
checked at the end.

With --windows, the programs of the Windows build in that folder also run
under Wine on the 100 MB file (TXTSWAP's replace, ROWPICK near the end),
each against the Linux build: for the record, with no target.

Usage: bench/run.py BIN_DIR [--out DIR] [--sizes 1,10,100,400] [--runs N]
                    [--small-runs N] [--windows WINDOWS_BIN_DIR]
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
    """One command of a task: its argv (or a list of argvs run one after the
    other), what to do untimed before each run, and where its standard
    output goes (None: the null device)."""

    def __init__(self, name, argv, prepare=None, stdout_path=None):
        self.name = name
        self.steps = argv if isinstance(argv[0], list) else [argv]
        self.prepare = prepare
        self.stdout_path = stdout_path
        self.times = []
        self.peak_kib = 0

    def result(self):
        return statistics.median(self.times), self.peak_kib


def spawn(argv, env, stdout_path=None):
    """Starts argv with standard input and error on the null device and
    standard output on stdout_path (or the null device); the current
    directory is this script's. posix_spawn costs the least of the ways
    Python has, which matters for runs of a millisecond."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout_path or os.devnull,
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    path = argv[0] if os.sep in argv[0] else shutil.which(argv[0])
    return os.posix_spawn(path, argv, env, file_actions=actions)


def run_once(cmd, cwd, env, peak_file=None):
    """One run of cmd: timed, or, with peak_file, under GNU time for its peak
    memory only (the wrapper's own start would count in the time). A command
    of several steps runs them one after the other, timed together."""
    if cmd.prepare:
        cmd.prepare()
    os.chdir(cwd)
    steps = cmd.steps
    if peak_file:
        steps = [[GNU_TIME, "-f", "%M", "-o", peak_file] + argv for argv in steps]
    peak = 0
    start = time.perf_counter()
    for argv in steps:
        pid = spawn(argv, env, cmd.stdout_path)
        _, status, usage = os.wait4(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"command failed ({code}): {' '.join(argv)}")
        if peak_file:
            with open(peak_file) as f:
                peak = max(peak, int(f.read().split()[-1]))
        else:
            peak = max(peak, usage.ru_maxrss)
    elapsed = time.perf_counter() - start
    if peak_file or not os.access(GNU_TIME, os.X_OK):
        cmd.peak_kib = max(cmd.peak_kib, peak)
    if not peak_file:
        cmd.times.append(elapsed)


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
    def __init__(self, bin_dir, out_dir, runs, small_runs, windows=None):
        self.bin = os.path.abspath(bin_dir)
        self.windows = os.path.abspath(windows) if windows else None
        self.out = out_dir
        self.runs = runs
        self.small_runs = small_runs
        self.rows = []
        self.small_rows = []
        self.env = dict(os.environ)
        # TXTSWAP copies through the interpreter installed beside it.
        self.env.pop("COMSPEC", None)

    def prog(self, name):
        return os.path.join(self.bin, name)

    def task(self, task, size_mb, cwd, ours, peers, limit=None, runs=None):
        """Measures our command, its peers and its limit together; one row
        per peer, each with the limit's time beside it."""
        commands = [ours] + peers + ([limit] if limit else [])
        measure(commands, cwd, self.env, runs or self.runs)
        for peer in peers:
            self.record(task, size_mb, ours.result(), peer.name, peer.result(),
                        limit)

    def record(self, task, size_mb, ours, peer_name, peer, limit):
        ratio = ours[0] / peer[0] if peer[0] > 0 else float("inf")
        limit_s = limit.result()[0] if limit else 0.0
        x_limit = ours[0] / limit_s if limit_s > 0 else 0.0
        row = {"task": task, "size_mb": size_mb, "ours_s": ours[0],
               "peer": peer_name, "peer_s": peer[0], "ratio": ratio,
               "ours_peak_kib": ours[1], "peer_peak_kib": peer[1],
               "limit": limit.name if limit else "", "limit_s": limit_s,
               "x_limit": x_limit}
        self.rows.append(row)
        limit_part = (f" {row['limit']:<10} {limit_s:>9.4f} {x_limit:>7.2f}"
                      if limit else "")
        print(f"{task:<22} {size_mb:>6} {ours[0]:>9.4f} {peer_name:<8} "
              f"{peer[0]:>9.4f} {ratio:>6.2f} {ours[1]:>9} {peer[1]:>9}"
              f"{limit_part}", flush=True)

    def small(self, task, cwd, ours, peer):
        """A small-file row: many interleaved runs, medians in milliseconds."""
        measure([ours, peer], cwd, self.env, self.small_runs)
        o, p = ours.result(), peer.result()
        row = {"task": task, "ours_ms": o[0] * 1000, "peer": peer.name,
               "peer_ms": p[0] * 1000, "ratio": o[0] / p[0]}
        self.small_rows.append(row)
        print(f"{task:<36} {row['ours_ms']:>8.3f} {peer.name:<26} "
              f"{row['peer_ms']:>8.3f} {row['ratio']:>6.2f}", flush=True)


def copier(source, target):
    """Copies source over target and writes the page cache out, so that no
    run pays for the write-back of the one before."""
    def prepare():
        shutil.copyfile(source, target)
        os.sync()
    return prepare


def remover(path):
    """Removes path (the copy `cat` makes) and writes the page cache out."""
    def prepare():
        if os.path.exists(path):
            os.remove(path)
        os.sync()
    return prepare


def run_on_wine(b, size, work, src, target, lines):
    """The Windows build under Wine against the Linux build. The command
    tail goes as separate words: Wine would quote one that holds blanks."""
    def exe(name):
        return ["wine", os.path.join(b.windows, name + ".exe")]
    b.task("txtswap replace, Wine", size, work,
           Command("windows", exe("txtswap") + ["target.bat", "word", "WORD"],
                   copier(src, target)),
           [Command("linux", [b.prog("txtswap"), "target.bat", "word", "WORD"],
                    copier(src, target))])
    shutil.copyfile(src, target)
    os.sync()
    n = lines - 3
    b.task("rowpick near end, Wine", size, work,
           Command("windows", exe("rowpick") + ["target.bat", str(n)]),
           [Command("linux", [b.prog("rowpick"), f"target.bat {n}"])])


def run_large(b, work, sizes):
    print(f"{'task':<22} {'MB':>6} {'ours s':>9} {'peer':<8} {'peer s':>9} "
          f"{'ratio':>6} {'ours KiB':>9} {'peer KiB':>9} {'limit':<10} "
          f"{'limit s':>9} {'x limit':>7}")
    for size in sizes:
        src = os.path.join(work, f"src{size}.bat")
        lines = make_text(src, size)
        blanks = os.path.join(work, f"blank{size}.bat")
        make_text(blanks, size, blank_every=4)
        target = os.path.join(work, "TARGET.BAT")
        out = os.path.join(work, "COPY.OUT")

        def cat_copy(source):
            # The limit of a task that reads the file and writes it again.
            return Command("cat > copy", ["cat", source], remover(out),
                           stdout_path=out)

        b.task("txtswap replace", size, work,
               Command("ours", [b.prog("txtswap"), "target.bat", "word", "WORD"],
                       copier(src, target)),
               [Command("sed -i", ["sed", "-i", "s/word/WORD/gI", target],
                        copier(src, target)),
                Command("perl -pi", ["perl", "-pi", "-e", "s/word/WORD/gi", target],
                        copier(src, target))],
               cat_copy(src))

        b.task("txtswap /REMBLANK", size, work,
               Command("ours", [b.prog("txtswap"), "target.bat", "/REMBLANK"],
                       copier(blanks, target)),
               [Command("sed -i", ["sed", "-i", r"/^\r\?$/d", target],
                        copier(blanks, target))],
               cat_copy(blanks))

        shutil.copyfile(src, target)
        os.sync()
        for label, n in (("middle", lines // 2), ("near end", lines - 3)):
            a, z = n - 2, n + 2
            b.task(f"rowpick {label}", size, work,
                   Command("ours", [b.prog("rowpick"), f"target.bat {n}"]),
                   [Command("sed -n", ["sed", "-n", f"{a},{z}p;{z}q", target]),
                    Command("awk", ["awk", f"NR>={a}{{print}} NR>={z}{{exit}}",
                                    target])],
                   Command("wc -l", ["wc", "-l", target]))

        if b.windows and size == 100:
            run_on_wine(b, size, work, src, target, lines)

        if os.path.exists(b.prog("line_copy")):
            b.task("line reader+writer", size, work,
                   Command("ours", [b.prog("line_copy"), "target.bat", "copy.out"],
                           remover(out)),
                   [cat_copy(target)])
        for p in (src, blanks, target, out):
            if os.path.exists(p):
                os.remove(p)


def run_small(b, work):
    """The files of a logon script: a few lines, run many times. Process
    start-up is the cost; the commands are run interleaved, many rounds."""
    print(f"\nsmall files ({b.small_runs} interleaved runs, medians, ms)")
    print(f"{'task':<36} {'ours ms':>8} {'peer':<26} {'peer ms':>8} {'ratio':>6}")
    config = os.path.join(work, "CONFIG.SYS")
    with open(config, "wb") as f:
        f.write(b"FILES=30\r\nBUFFERS=20\r\nDOS=HIGH\r\n")
    b.small("rowpick CONFIG.SYS 2, 3 lines", work,
            Command("ours", [b.prog("rowpick"), "CONFIG.SYS", "2"]),
            Command("cat CONFIG.SYS", ["cat", config]))

    # The same file under a lower-case host name in a directory of 200
    # other entries, as a working directory holds: the host reads the
    # directory to find it under its DOS name.
    crowded = os.path.join(work, "crowded")
    os.mkdir(crowded)
    shutil.copyfile(config, os.path.join(crowded, "config.sys"))
    for n in range(200):
        with open(os.path.join(crowded, f"file{n:04d}.txt"), "wb"):
            pass
    b.small("rowpick, config.sys among 200", crowded,
            Command("ours", [b.prog("rowpick"), "CONFIG.SYS", "2"]),
            Command("cat config.sys", ["cat", "config.sys"]))

    login = os.path.join(work, "LOGIN.BAT")
    original = os.path.join(work, "login.orig")
    with open(original, "wb") as f:
        f.write(b"NET USE F: \\\\myserver\\apps\r\n")
    b.small("txtswap LOGIN.BAT, 1 line", work,
            Command("ours", [b.prog("txtswap"), "LOGIN.BAT", "MYSERVER",
                             "NEWSERVER"], copier(original, login)),
            Command("sed -i", ["sed", "-i", "s/myserver/NEWSERVER/gI", login],
                    copier(original, login)))

    dated = os.path.join(work, time.strftime("%Y%m%d"))

    def absent():
        if os.path.isdir(dated):
            os.rmdir(dated)
    b.small("daydir, then daydir R", work,
            Command("ours", [[b.prog("daydir")], [b.prog("daydir"), "R"]], absent),
            Command("sh mkdir, sh rmdir, date",
                    [["sh", "-c", 'mkdir "$(date +%Y%m%d)"'],
                     ["sh", "-c", 'rmdir "$(date +%Y%m%d)"']], absent))


def run_crowd(b, work):
    """Runs at once: 16 TXTSWAP runs on 16 files of 1 MiB in one directory,
    started together (they take turns with the copy), against the same 16
    run one after the other."""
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


def list_calls(b, work):
    """The system calls of one ROWPICK run on the 3-line file, as strace
    shows them (nothing without strace)."""
    if shutil.which("strace") is None:
        print("\nstrace not found: no list of system calls")
        return
    trace = os.path.join(work, "trace.out")
    os.chdir(work)
    subprocess.run(["strace", "-o", trace, b.prog("rowpick"), "CONFIG.SYS", "2"],
                   stdout=subprocess.DEVNULL, check=True)
    with open(trace, encoding="utf-8", errors="replace") as f:
        calls = [line.rstrip() for line in f if not line.startswith("+++")]
    os.remove(trace)
    print(f"\nsystem calls of rowpick CONFIG.SYS 2 ({len(calls)}):")
    for call in calls:
        print("  " + (call if len(call) < 110 else call[:107] + "..."))


def run_all(b, sizes):
    work = tempfile.mkdtemp(prefix="dosutils-bench-")
    here = os.getcwd()
    try:
        if sizes:
            run_large(b, work, sizes)
            run_crowd(b, work)
        run_small(b, work)
        list_calls(b, work)
    finally:
        os.chdir(here)
        shutil.rmtree(work, ignore_errors=True)


def check_targets(b):
    """The targets: at 100 MB and above, TXTSWAP (replace and /REMBLANK) at
    most 4 times `cat > copy` and 0.4 times `sed -i`; ROWPICK near the end
    at most 2.5 times `wc -l` and 0.4 times `sed -n`; the line reader and
    writer at most 2 times `cat > copy`; peak memory at most 4 MB at every
    size. On small files: ROWPICK at most 0.8 times `cat`, TXTSWAP with its
    interpreter at most 1.0 times `sed -i`, DAYDIR's make and remove at most
    0.6 times the shell's."""
    print("\ntargets:")
    rows = b.rows

    def verdict(ok):
        return "met" if ok else "NOT met"
    goals = (("txtswap replace", "sed -i", 0.4, 4.0),
             ("txtswap /REMBLANK", "sed -i", 0.4, 4.0),
             ("rowpick near end", "sed -n", 0.4, 2.5),
             ("line reader+writer", "cat > copy", None, 2.0))
    for task, peer, peer_goal, limit_goal in goals:
        for r in rows:
            if r["task"] != task or r["peer"] != peer or r["size_mb"] < 100:
                continue
            # The line reader and writer has its limit as its peer.
            x_limit, limit = ((r["x_limit"], r["limit"]) if r["limit"]
                              else (r["ratio"], peer))
            ok = x_limit <= limit_goal and r["ours_peak_kib"] <= 4 * 1024
            text = f"  {task} {r['size_mb']} MB:"
            if peer_goal is not None:
                ok = ok and r["ratio"] <= peer_goal
                text += f" {r['ratio']:.2f} x {peer} (goal {peer_goal}),"
            text += (f" {x_limit:.2f} x {limit} (goal {limit_goal}),"
                     f" {r['ours_peak_kib']} KiB: {verdict(ok)}")
            print(text)
    for r in rows:
        if r["task"] == "txtswap 16 at once":
            print(f"  txtswap 16 at once: {r['ratio']:.2f} x 16 in turn "
                  f"(goal 1.0): {verdict(r['ratio'] <= 1.0)}")
    peaks = [r["ours_peak_kib"] for r in rows if r["task"] != "txtswap 16 at once"]
    if peaks:
        print(f"  peak memory at every size: {min(peaks)} to {max(peaks)} KiB "
              f"(goal 4096): {verdict(max(peaks) <= 4096)}")
    for r in b.small_rows:
        goal = 1.0 if r["task"].startswith("txtswap") else (
            0.6 if r["task"].startswith("daydir") else 0.8)
        print(f"  {r['task']}: {r['ratio']:.2f} x {r['peer']} (goal {goal}): "
              f"{verdict(r['ratio'] <= goal)}")
    for task in dict.fromkeys(r["task"] for r in rows):
        points = sorted({(r["size_mb"], r["ours_s"]) for r in rows
                         if r["task"] == task and r["size_mb"] >= 10})
        if len(points) >= 2:
            per_mb = ", ".join(f"{s} MB {t / s * 1000:.2f}" for s, t in points)
            print(f"  {task}: ms per MB {per_mb}")


def write_csv(path, rows):
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        w.writeheader()
        w.writerows(rows)


def write_outputs(b):
    os.makedirs(b.out, exist_ok=True)
    if b.small_rows:
        write_csv(os.path.join(b.out, "small.csv"), b.small_rows)
    if not b.rows:
        return
    csv_path = os.path.join(b.out, "results.csv")
    write_csv(csv_path, b.rows)
    print(f"\ntable: {csv_path}")
    if not shutil.which("gnuplot"):
        print("gnuplot not found: no plot")
        return
    tasks = list(dict.fromkeys(r["task"] for r in b.rows))
    # One panel per task, ours, its peers and its limit, on linear axes: a
    # straight line through the origin is a cost that grows linearly.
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
            limit = rows[0]["limit"]
            if limit and limit not in (s[0] for s in series):
                series.append((limit + " (limit)",
                               sorted({(r["size_mb"], r["limit_s"]) for r in rows})))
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
    ap.add_argument("--sizes", default=os.environ.get("BENCH_SIZES", "1,10,100,400"),
                    help="file sizes in MiB, comma-separated; empty: none")
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "5")))
    ap.add_argument("--small-runs", type=int,
                    default=int(os.environ.get("BENCH_SMALL_RUNS", "60")))
    ap.add_argument("--windows", help="the Windows build's bin, run under Wine")
    args = ap.parse_args()
    b = Bench(args.bin_dir, args.out, args.runs, args.small_runs, args.windows)
    if not os.access(GNU_TIME, os.X_OK):
        print(f"{GNU_TIME} not found: peak memory includes this script's own")
    print(time.strftime("run of %Y-%m-%d %H:%M %Z on ") + os.uname().nodename +
          f", {os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}")
    run_all(b, [int(s) for s in args.sizes.split(",") if s])
    check_targets(b)
    write_outputs(b)


if __name__ == "__main__":
    main()
