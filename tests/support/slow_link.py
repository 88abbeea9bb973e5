#!/usr/bin/env python3
"""A slow link between a terminal and a program, for the end-to-end tests.

Runs a command on a pseudo-terminal of its own, of the same size as this
one. What is typed on this terminal reaches the command DELAY milliseconds
late, as over a remote link; what the command writes is passed on at once.
Ends when the command ends, and after two minutes in any case.

Usage: slow_link.py DELAY_MS COMMAND [ARG...]
"""

import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

LIFETIME = 120.0


def main():
    delay = int(sys.argv[1]) / 1000.0
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(sys.argv[2], sys.argv[2:])
    saved = termios.tcgetattr(0)
    tty.setraw(0)  # every byte typed goes through, Ctrl-C and Ctrl-Z too
    queue = []  # (due time, bytes) typed and not yet passed on
    end = time.monotonic() + LIFETIME
    try:
        while time.monotonic() < end:
            now = time.monotonic()
            while queue and queue[0][0] <= now:
                os.write(master, queue.pop(0)[1])
            wait = min(queue[0][0] - now if queue else 0.5, end - now)
            ready, _, _ = select.select([0, master], [], [], max(wait, 0))
            if 0 in ready:
                typed = os.read(0, 4096)
                if not typed:
                    break
                queue.append((time.monotonic() + delay, typed))
            if master in ready:
                try:
                    shown = os.read(master, 4096)
                except OSError:
                    break  # the command has ended
                if not shown:
                    break
                os.write(1, shown)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
        os.waitpid(pid, os.WNOHANG)


if __name__ == "__main__":
    main()
