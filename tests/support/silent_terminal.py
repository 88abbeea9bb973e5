#!/usr/bin/env python3
"""A terminal that never answers, for the end-to-end tests.

Runs a command on a pseudo-terminal of ROWS by COLUMNS (0 0: a terminal of
no size, as one that no terminal draws) on which nothing is typed and
nothing is ever answered; what the command writes goes to standard output.
Ends when the command ends, and after two minutes in any case.

Usage: silent_terminal.py ROWS COLUMNS COMMAND [ARG...]
"""

import fcntl
import os
import pty
import select
import struct
import sys
import termios

LIFETIME = 120.0


def main():
    rows, columns = int(sys.argv[1]), int(sys.argv[2])
    pid, master = pty.fork()
    if pid == 0:
        size = struct.pack("HHHH", rows, columns, 0, 0)
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(sys.argv[3], sys.argv[3:])
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], LIFETIME)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break  # the command has ended
        if not chunk:
            break
        shown += chunk
    os.waitpid(pid, 0)
    sys.stdout.buffer.write(shown)


if __name__ == "__main__":
    main()
