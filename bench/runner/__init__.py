"""bench/run's parts: what it measures (subjects), how much (plan), the display
it measures on (display), the measuring (measure) and the table (report)."""

import os
import sys

BENCH_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_DIR = os.path.dirname(BENCH_DIR)


def log(msg):
    print("bench: " + msg, file=sys.stderr, flush=True)
