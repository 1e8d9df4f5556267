#!/usr/bin/env python3
"""Runs the instrument once in quick mode and checks that it still produces
its whole table: every figure, for the three floors a measured value, for each
program a value or a plain reason. It does not judge the figures.

    check_quick.py --run bench/run --work DIR -- [arguments for bench/run]
"""

import argparse
import os
import re
import subprocess
import sys

# Every figure the table must carry, as its row starts.
FIGURES = [
    "Start-up, warm font cache",
    "Start-up, cold font cache",
    "Resident memory once started",
    "Peak resident memory at start-up",
    "Peak resident memory after the extent sweep",
    "Threads once started",
    "Idle CPU ticks",
    "Idle CPU time",
    "Idle wake-ups",
    "Focused field, idle wake-ups",
    "Idle after mixed use, CPU ticks",
    "Idle after mixed use, wake-ups",
    "Extent change, median",
    "Extent change, 99th percentile",
    "Extent change, the program's CPU time per step",
    "Wake-ups in the 1 s after a nudge",
    "Wake-ups in the 1 s from the move on the server",
    "Extent step at 2 divisions, CPU time",
    "Extent step at 2 divisions, page faults",
    "Extent step at 2 divisions, image requests",
    "Extent step at 9 divisions, CPU time",
    "Extent step at 9 divisions, page faults",
    "Extent step at 9 divisions, image requests",
    "FormCreate, in process",
    "Extent change, in process",
    "Binary size",
    "Stripped size",
    "Linked libraries",
]
IN_PROCESS = ("FormCreate, in process", "Extent change, in process")
# Figures the floors have no part in: their cells say n/a (but for the
# focused field and the mixed use, which the widgets floor has).
PROGRAMS_ONLY = IN_PROCESS + ("Focused field, idle wake-ups", "Idle after mixed use, CPU ticks",
                              "Idle after mixed use, wake-ups")
# What a program's cell may say instead of a number.
# "failed" is not among them: a figure the instrument could not take is a
# broken instrument, whichever row it is in.
REASONS = ("not built", "no probe settings", "no rowguide_bench yet", "no colguide_bench yet", "no mixed use set",
           "no division use set", "no nudge set", "n/a")
NUMBER = re.compile(r"^\d+(\.\d+)?( \[\d+(\.\d+)?-\d+(\.\d+)?\]| / \d+)?$")


def markdown_rows(text):
    rows = []
    for line in text.splitlines():
        if line.startswith("| ") and not line.startswith("| Figure"):
            rows.append([c.strip() for c in line.strip().strip("|").split(" | ")])
    return rows


def counter_problems(rows):
    """The image requests are counted at the server for one client. The Qt
    floor must send the server its pixels at every step, the Xlib floor fills
    its window with a core fill and sends none: a count that says otherwise
    counts nothing, or another client's requests."""
    problems = []
    for row in rows:
        if not row[0].startswith("Extent step at") or "image requests" not in row[0]:
            continue
        qt, xlib = row[5].split(" ")[0], row[6].split(" ")[0]
        if not NUMBER.match(qt) or float(qt) < 1:
            problems.append(f"{row[0]}: the Qt floor sent {qt!r} images per step, not one or more")
        if not NUMBER.match(xlib) or float(xlib) != 0:
            problems.append(f"{row[0]}: the Xlib floor sent {xlib!r} images per step, not none")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("rest", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    rest = args.rest[1:] if args.rest[:1] == ["--"] else args.rest

    os.makedirs(args.work, exist_ok=True)
    out_md = os.path.join(args.work, "RESULTS.md")
    if os.path.exists(out_md):
        os.unlink(out_md)
    cmd = [sys.executable, args.run, "--quick", "--out", out_md] + rest
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=170)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)

    problems = []
    if r.returncode != 0:
        problems.append(f"bench/run exited with status {r.returncode}")
    if not os.path.exists(out_md):
        problems.append("no Markdown written")
        md = ""
    else:
        with open(out_md) as f:
            md = f.read()
    if "probe self-check:" not in r.stdout or "all refused" not in r.stdout:
        problems.append("the probe's self-check did not report that it refused every wrong expectation")
    if "after-count self-check: the widgets floor's blinking cursor counted" not in r.stdout:
        problems.append("the after-count self-check did not report that it counted the blinking cursor")
    for needed in ("Command: `bench/run", "Date: ", "Machine: ", "Session bus: a private session bus"):
        if needed not in md:
            problems.append(f"Markdown lacks {needed!r}")

    rows = markdown_rows(md)
    for figure in FIGURES:
        if not any(line.startswith(figure) for line in r.stdout.splitlines()):
            problems.append(f"printed table lacks {figure!r}")
        mine = [row for row in rows if row[0].startswith(figure)]
        if not mine:
            problems.append(f"Markdown table lacks {figure!r}")
            continue
        for row in mine:
            if len(row) != 11:
                problems.append(f"{figure}: {len(row)} cells, not 11")
                continue
            program, value, widgets, qt, xlib = row[2], row[3], row[4], row[5], row[6]
            for name, floor in (("Widgets floor", widgets), ("Qt floor", qt), ("Xlib floor", xlib)):
                # The widgets floor has a text field of its own to focus, and
                # the row guide's places to use.
                want_number = figure not in PROGRAMS_ONLY or (name == "Widgets floor" and figure not in IN_PROCESS)
                if want_number and not NUMBER.match(floor):
                    problems.append(f"{figure}: {name} has {floor!r}, not a figure")
                if not want_number and floor != "n/a":
                    problems.append(f"{figure}: {name} has {floor!r}, not n/a")
            if not (NUMBER.match(value) or value.startswith(REASONS)):
                problems.append(f"{figure}: {program} has {value!r}")

    problems += counter_problems(rows)

    for p in problems:
        print("FAIL: " + p)
    if problems:
        return 1
    print("bench quick run: the table has every figure")
    return 0


if __name__ == "__main__":
    sys.exit(main())
