#!/usr/bin/env python3
"""How much processor time a program spends waiting for a key.

Runs `daydir ?` in an 80 by 25 tmux pane, lets it wait at its "--More--"
prompt for a few seconds, reads the user and system time of the waiting
process from /proc, then presses a key. Target: under 1% of the wall time.

Usage: bench/key_wait.py BIN_DIR [SECONDS]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def tmux(sock, *args):
    return subprocess.run(["tmux", "-S", sock, *args], capture_output=True,
                          text=True, check=False)


def find_pid(name):
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/comm") as f:
                    if f.read().strip() == name:
                        return int(entry)
            except OSError:
                pass
    return None


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def main():
    if not shutil.which("tmux"):
        sys.exit("tmux is needed")
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    work = tempfile.mkdtemp(prefix="dosutils-keywait-")
    sock = os.path.join(work, "tmux")
    try:
        tmux(sock, "new-session", "-d", "-x", "80", "-y", "25", "-c", work,
             f"{bin_dir}/daydir ?; sleep 1")
        deadline = time.time() + 5
        while "--More--" not in tmux(sock, "capture-pane", "-p").stdout:
            if time.time() > deadline:
                sys.exit("the prompt did not appear")
            time.sleep(0.05)
        pid = find_pid("daydir")
        start_cpu, start = cpu_seconds(pid), time.time()
        time.sleep(seconds)
        used, wall = cpu_seconds(pid) - start_cpu, time.time() - start
        tmux(sock, "send-keys", "Space")
        share = 100 * used / wall
        print(f"key wait: {used:.3f} s of processor time over {wall:.2f} s "
              f"({share:.2f}% of the wall time; target under 1%): "
              f"{'met' if share < 1 else 'NOT met'}")
    finally:
        tmux(sock, "kill-server")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
