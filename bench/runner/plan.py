"""The plan of a run: how many runs of what, which subjects from which
binaries, and the overrides of their settings."""

import os
import re

from runner.measure import Subject, mixed_use_args
from runner.subjects import EXTENT_FROM, EXTENT_TO, FLOORS, INPROC_PROGRAMS, PROGRAMS

# -------------------------------------------------------------------- plans

PLANS = {
    "full": {
        "startup_runs": 20,
        "cold_runs": 20,
        "idle_runs": 5,
        "idle_ms": 10000,
        "after_runs": 20,
        "sweeps": 3,
        "steps": EXTENT_TO - EXTENT_FROM,
        "settle_ms": 500,
        "inproc_repetitions": 20,
    },
    "quick": {
        "startup_runs": 3,
        "cold_runs": 2,
        "idle_runs": 1,
        "idle_ms": 1000,
        "after_runs": 1,
        "sweeps": 1,
        "steps": 20,
        "settle_ms": 100,
        "inproc_repetitions": 3,
    },
}


def find_binary(build_dir, name):
    for guess in (os.path.join(build_dir, name, name), os.path.join(build_dir, "bin", name),
                  os.path.join(build_dir, name)):
        if os.path.isfile(guess) and os.access(guess, os.X_OK):
            return guess
    for dirpath, dirnames, filenames in os.walk(build_dir):
        dirnames[:] = [d for d in dirnames if d != "CMakeFiles" and not d.startswith(".")]
        if dirpath[len(build_dir):].count(os.sep) > 3:
            dirnames[:] = []
        if name in filenames:
            path = os.path.join(dirpath, name)
            if os.access(path, os.X_OK):
                return path
    return None


def apply_sets(sets):
    for item in sets:
        m = re.fullmatch(r"(\w+)\.(\w+)=(.*)", item)
        if not m:
            raise SystemExit(f"bench: --set wants NAME.KEY=VALUE, not {item!r}")
        name, key, value = m.groups()
        table = FLOORS if name in FLOORS else PROGRAMS
        if name not in table:
            raise SystemExit(f"bench: no subject called {name}")
        if table[name] is None:
            table[name] = dict(PROGRAMS["rowguide"])
        if key in ("pixels", "step_pixels", "mixed_use"):
            table[name][key] = [v for v in value.split(";") if v]
        elif key == "height":
            table[name][key] = int(value)
        elif key in ("shape", "click", "step", "step_label"):
            table[name][key] = value or None
        else:
            raise SystemExit(f"bench: unknown setting {key}")


class Plan:
    """What one run measures: the plan's name and counts, the probe, the
    floors and programs as Subjects, the in-process benchmark binaries, and
    the notes gathered while making it."""

    def __init__(self, name, counts, build, probe, floors, programs, inproc, notes):
        self.name = name
        self.counts = counts
        self.build = build
        self.probe = probe
        self.xl, self.qt, self.wf = floors
        self.programs = programs
        self.inproc = inproc
        self.notes = notes

    @property
    def quick(self):
        return self.name == "quick"

    def floors(self):
        return [self.xl, self.qt, self.wf]

    def everyone(self):
        return self.floors() + self.programs

    def measurable(self):
        return self.floors() + [p for p in self.programs if p.measurable()]


def make_plan(args):
    """The plan from bench/run's arguments; refuses what cannot be run."""
    name = "quick" if args.quick else "full"
    build = os.path.abspath(args.build_dir)
    apply_sets(args.set)
    for settings in list(FLOORS.values()) + list(PROGRAMS.values()):
        mixed_use_args((settings or {}).get("mixed_use") or [])  # refuses a malformed one before the run

    def tool(given, tool_name):
        path = given or os.path.join(build, "bench", tool_name)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            raise SystemExit(f"bench: {path} is missing; build first: cmake --build {build}")
        return os.path.abspath(path)

    probe = tool(args.probe, "bench_probe")
    floors = (Subject("xlib_floor", "Xlib floor", tool(args.xlib_floor, "xlib_floor"), FLOORS["xlib_floor"], True),
              Subject("qt_floor", "Qt floor", tool(args.qt_floor, "qt_floor"), FLOORS["qt_floor"], True),
              Subject("widgets_floor", "Widgets floor", tool(args.widgets_floor, "widgets_floor"),
                      FLOORS["widgets_floor"], True))

    given = {}
    for item in args.program:
        program, _, path = item.partition("=")
        if program not in PROGRAMS or not path:
            raise SystemExit(f"bench: --program wants NAME=PATH with NAME one of {', '.join(PROGRAMS)}")
        given[program] = os.path.abspath(path)
    notes = []
    programs = []
    for program in PROGRAMS:
        path = given.get(program) or find_binary(build, program)
        if path is None:
            continue
        programs.append(Subject(program, program, path, PROGRAMS[program], False))
        if PROGRAMS[program] is None:
            notes.append(f"{program}: built, but the probe has no settings for its window yet; sizes only.")
    if not programs:
        programs.append(Subject("rowguide", "rowguide", None, PROGRAMS["rowguide"], False))
        notes.append(f"rowguide: no binary in {build}; measured the floors only.")

    inproc = {}
    for item in args.inproc:
        program, _, path = item.partition("=")
        if program not in INPROC_PROGRAMS or not path:
            raise SystemExit(f"bench: --inproc wants NAME=PATH with NAME one of {', '.join(INPROC_PROGRAMS)}")
        inproc[program] = os.path.abspath(path)
    for program in INPROC_PROGRAMS:
        inproc.setdefault(program, find_binary(build, f"{program}_bench"))
    return Plan(name, PLANS[name], build, probe, floors, programs, inproc, notes)
