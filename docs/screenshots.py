#!/usr/bin/env python3
"""Makes the README's pictures of the console from real runs.

Each program is run in a detached tmux session of 80 by 25 cells; the pane
is captured with its colours (capture-pane -e) and drawn as an SVG picture
of the terminal. Usage: docs/screenshots.py BIN_DIR [OUT_DIR]
"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The terminal's sixteen colours.
PALETTE = ["#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa",
           "#00aaaa", "#aaaaaa", "#555555", "#ff5555", "#55ff55", "#ffff55",
           "#5555ff", "#ff55ff", "#55ffff", "#ffffff"]
# The terminal's own colours (text, background, frame) in a dark and a light
# theme: the programs' colour 7 is drawn in them.
THEMES = {"dark": ("#aaaaaa", "#000000", "#1c1c1c"),
          "light": ("#202020", "#fdfdf6", "#d8d8d0")}
CELL_W, CELL_H = 9, 18
BIN = ""  # the folder of the programs, put first on the pane's PATH

SAMPLE = b"".join(b"rem line %d of the login script\r\n" % i for i in range(1, 13))


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", "dosutils-shots", *args], check=check,
                          capture_output=True)


def capture(command, cwd, keys=()):
    tmux("kill-server", check=False)
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd,
         "env", "TERM=xterm-256color", "LANG=C.UTF-8", f"PATH={BIN}:/usr/bin:/bin",
         "bash", "--norc", "--noprofile")
    tmux("send-keys", "PS1='C> '; clear", "Enter")
    time.sleep(0.3)
    tmux("send-keys", command, "Enter")
    time.sleep(0.8)
    for key in keys:
        tmux("send-keys", key)
        time.sleep(0.5)
    out = tmux("capture-pane", "-p", "-e").stdout.decode("utf-8", "replace")
    tmux("kill-server", check=False)
    return out.split("\n")[:25]


def sgr_colour(state, params):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, blink=False)
        elif c == 1:
            state["bold"] = True
        elif c == 5:
            state["blink"] = True
        elif c == 22:
            state["bold"] = False
        elif c == 25:
            state["blink"] = False
        elif 30 <= c <= 37:
            state["fg"] = c - 30
        elif 90 <= c <= 97:
            state["fg"] = c - 90 + 8
        elif c == 39:
            state["fg"] = None
        elif 40 <= c <= 47:
            state["bg"] = c - 40
        elif 100 <= c <= 107:
            state["bg"] = c - 100 + 8
        elif c == 49:
            state["bg"] = None
        elif c in (38, 48) and i + 1 < len(codes):
            if codes[i + 1] == 5 and i + 2 < len(codes):
                n = codes[i + 2]
                if n < 16:
                    state["fg" if c == 38 else "bg"] = n
                i += 2
            elif codes[i + 1] == 2:
                i += 4
        i += 1


def to_svg(lines, title, theme="dark"):
    default_fg, default_bg, frame = THEMES[theme]
    state = {"fg": None, "bg": None, "bold": False, "blink": False}
    rows = []
    for line in lines:
        cells = []
        for m in re.finditer(r"\x1b\[([0-9;]*)m|([^\x1b])", line):
            if m.group(1) is not None:
                sgr_colour(state, m.group(1))
            else:
                fg = state["fg"]
                if fg is not None and fg < 8 and state["bold"]:
                    fg += 8
                cells.append((m.group(2),
                              PALETTE[fg] if fg is not None else default_fg,
                              PALETTE[state["bg"]] if state["bg"] is not None else default_bg))
        rows.append(cells)
    width, height = 80 * CELL_W + 20, 25 * CELL_H + 44
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="DejaVu Sans Mono, monospace" font-size="15">',
           f'<rect width="{width}" height="{height}" rx="8" fill="{frame}"/>',
           f'<text x="10" y="20" fill="#888888" font-size="13">{html.escape(title)}</text>',
           f'<rect x="10" y="30" width="{80 * CELL_W}" height="{25 * CELL_H}" fill="{default_bg}"/>']
    for r, cells in enumerate(rows):
        y = 30 + r * CELL_H
        for c, (ch, fg, bg) in enumerate(cells):
            x = 10 + c * CELL_W
            if bg != default_bg:
                out.append(f'<rect x="{x}" y="{y}" width="{CELL_W}" height="{CELL_H}" fill="{bg}"/>')
            if ch != " ":
                out.append(f'<text x="{x}" y="{y + 14}" fill="{fg}" xml:space="preserve">'
                           f'{html.escape(ch)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    global BIN
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    BIN = bin_dir
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
    if not shutil.which("tmux"):
        sys.exit("tmux is needed")
    work = tempfile.mkdtemp(prefix="dosutils-shots-")
    try:
        with open(os.path.join(work, "login.bat"), "wb") as f:
            f.write(SAMPLE)
        # name, title, command, keys, themes: rowpick's highlighted row is
        # shown on a dark and on a light terminal.
        shots = [
            ("rowpick", "rowpick", "rowpick login.bat 6", (), ("dark", "light")),
            ("txtswap-help", "txtswap", "txtswap", (), ("dark",)),
            ("daydir-help", "daydir ?", "daydir ?", (), ("dark",)),
        ]
        for name, title, command, keys, themes in shots:
            lines = capture(command, work, keys)
            for theme in themes:
                path = os.path.join(out_dir, name + ("" if theme == "dark" else "-" + theme) + ".svg")
                with open(path, "w") as f:
                    f.write(to_svg(lines, f"{title} ({theme} theme)" if len(themes) > 1 else title, theme))
                print(f"wrote {path}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
