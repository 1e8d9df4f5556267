"""The measuring: one probe run of one subject, the rounds in alternation, the
in-process benchmarks, the probe's self-check and the sizes of the binaries."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from runner import log
from runner.display import ColdFontCache, Display
from runner.subjects import (BLUE, DIVISIONS, FLOOR_SHAPE, INPROC_PROGRAMS, MIXED_USE_KINDS, YELLOW,
                              divide_use, divided_shape)

# ------------------------------------------------------------ measuring

class Subject:
    def __init__(self, key, title, binary, settings, is_floor):
        self.key = key
        self.title = title
        self.binary = binary
        self.settings = settings
        self.is_floor = is_floor
        self.samples = {k: [] for k in (
            "startup", "startup_cold", "rss", "hwm", "threads", "end_hwm",
            "idle_ticks", "idle_cpu", "idle_wakeups", "idle_focused", "mixed_ticks", "mixed_wakeups",
            "extent", "extent_cpu", "after_wakeups", "after_landing_wakeups", "after_quiet_us")}
        # What a sweep cost the program, per step, one sample per sweep: for
        # every sweep kind (extent, and extent_d2 ... at N divisions) its
        # user+system time, its page faults and its image requests.
        for kind in SWEEPS:
            for what in SWEEP_COSTS:
                self.samples[f"{kind}:{what}"] = []
        self.requests = {kind: {"put_image": 0, "shm_put_image": 0, "copy_area": 0, "steps": 0} for kind in SWEEPS}
        self.errors = {}
        self.fails_in_a_row = {}
        self.cold_rescans = []
        self.inproc = {}
        self.sizes = None
        self.after_never_quiet = 0  # runs in which the program was still busy a second after the nudge

    def measurable(self):
        return self.binary is not None and self.settings is not None

    def record_error(self, kind, msg):
        self.errors.setdefault(kind, msg)
        self.fails_in_a_row[kind] = self.fails_in_a_row.get(kind, 0) + 1

    def given_up(self, kind):
        return self.fails_in_a_row.get(kind, 0) >= 3 and not self.samples_for(kind)

    def samples_for(self, kind):
        return {"startup": self.samples["startup"], "cold": self.samples["startup_cold"],
                "idle": self.samples["idle_ticks"], "idle_focused": self.samples["idle_focused"],
                "idle_mixed": self.samples["mixed_ticks"], "extent": self.samples["extent"],
                "after": self.samples["after_wakeups"],
                **{kind: self.samples[f"{kind}:cpu"] for kind in SWEEPS if kind != "extent"}}.get(kind, [])

    def focus_click(self):
        return (self.settings or {}).get("idle_click")

    def mixed_use(self):
        return (self.settings or {}).get("mixed_use") or []

    def steps(self):
        return (self.settings or {}).get("step") is not None

    def divisions(self):
        return self.steps() and bool((self.settings or {}).get("divide"))

    def after_action(self):
        return (self.settings or {}).get("after")


# The sweeps: the extent from the window as it opens, and at each division
# count, set through the drop-down before the sweep.
SWEEPS = ("extent",) + tuple(f"extent_d{n}" for n in DIVISIONS)
SWEEP_COSTS = ("cpu", "faults", "images")


def sweep_divisions(kind):
    """N of a sweep at N divisions, None for the plain sweep."""
    return int(kind[len("extent_d"):]) if kind.startswith("extent_d") else None


def probe_args(subject, plan, kind):
    s = subject.settings
    args = ["run", "--height", str(s["height"]), "--settle-ms", str(plan["settle_ms"]),
            "--timeout-ms", "10000"]
    if s.get("shape"):
        args += ["--shape", s["shape"]]
    for p in s.get("pixels") or []:
        args += ["--pixel", p]
    if kind in ("idle", "idle_focused", "idle_mixed"):
        args += ["--idle-ms", str(plan["idle_ms"])]
    if kind == "idle_focused":
        args += ["--idle-click", s["idle_click"]]
    if kind == "idle_mixed":
        args += mixed_use_args(s["mixed_use"])
    if kind == "after":
        what_kind, _, what = s["after"].partition(" ")
        args += ["--after-" + what_kind, what.strip(), "--after-ms", str(AFTER_MS),
                 "--after-quiet-ms", str(AFTER_QUIET_MS)]
    if kind in SWEEPS:
        n = sweep_divisions(kind)
        if n:
            args += mixed_use_args(divide_use(s, n)) + ["--step-shape", divided_shape(s, n)]
        args += ["--steps", str(plan["steps"])]
        if s["step"] == "key":
            args += ["--key"]
        else:
            args += ["--click", s["click"]]
        for p in s.get("step_pixels") or []:
            args += ["--step-pixel", p]
        if s.get("step_label"):
            args += ["--step-label", s["step_label"]]
    return args


def mixed_use_args(actions):
    args = []
    for action in actions:
        kind, _, what = action.partition(" ")
        if kind not in MIXED_USE_KINDS or not what.strip():
            raise SystemExit(f"bench: a mixed use's action is \"click X,Y\" or \"key KEY\", not {action!r}")
        args += [MIXED_USE_KINDS[kind], what.strip()]
    return args


# The time counted after the nudge (or, for the floors, the key step), from
# the moment the program has gone quiet after it: every thread asleep and
# nothing at all for AFTER_QUIET_MS (see bench_probe's --after-quiet-ms).
AFTER_MS = 1000
AFTER_QUIET_MS = 10


# The probe running now, so that an interrupted bench can end it and the
# program it started.
RUNNING = {"probe": None}


def run_probe(probe, subject, plan, kind, env, logfile):
    args = [probe] + probe_args(subject, plan, kind) + ["--log", logfile, "--", subject.binary]
    # A mixed use takes its settling time after each action, and at most one
    # of them waits out the probe's timeout before it gives up.
    budget = 30 + (plan["idle_ms"] / 1000 if kind in ("idle", "idle_focused", "idle_mixed") else 0) + \
        (plan["steps"] * 2.5 if kind in SWEEPS else 0) + \
        (len(subject.mixed_use()) * (plan["settle_ms"] / 1000 + 0.5) + 10 if kind == "idle_mixed" else 0) + \
        (plan["settle_ms"] / 1000 + 2 * AFTER_MS / 1000 if kind == "after" else 0)
    # Its own session, so that the probe and the program it started can be
    # ended together if the probe hangs.
    proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)
    RUNNING["probe"] = proc
    try:
        out, err = proc.communicate(timeout=budget)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return {"error": f"probe did not finish in {budget:.0f} s"}
    finally:
        RUNNING["probe"] = None
    line = out.strip().splitlines()[-1] if out.strip() else ""
    try:
        return json.loads(line)
    except json.JSONDecodeError:
        return {"error": "probe said nothing usable: " + (err.strip() or out.strip())[:300]}


def measure(subject, kind, probe, plan, env, work, cold=None):
    if subject.given_up(kind):
        return
    logfile = os.path.join(work, f"{subject.key}.log")
    run_env = dict(env)
    if kind == "cold":
        cold.reset()
        run_env["FONTCONFIG_FILE"] = cold.conf
    r = run_probe(probe, subject, plan, "startup" if kind == "cold" else kind, run_env, logfile)
    if "error" in r:
        subject.record_error(kind, r["error"])
        return
    subject.fails_in_a_row[kind] = 0
    s = subject.samples
    if kind == "startup":
        s["startup"].append(r["startup_us"])
        s["rss"].append(r["rss_kb"])
        s["hwm"].append(r["hwm_kb"])
        s["threads"].append(r["threads"])
    elif kind == "cold":
        s["startup_cold"].append(r["startup_us"])
        subject.cold_rescans.append(cold.files_written())
    elif kind == "idle":
        s["idle_ticks"].append(r["idle_ticks"])
        s["idle_cpu"].append(r["idle_cpu_us"])
        s["idle_wakeups"].append(r["idle_wakeups"])
    elif kind == "idle_focused":
        s["idle_focused"].append(r["idle_wakeups"])
    elif kind == "idle_mixed":
        s["mixed_ticks"].append(r["idle_ticks"])
        s["mixed_wakeups"].append(r["idle_wakeups"])
    elif kind == "after":
        s["after_wakeups"].append(r["after_wakeups"])
        s["after_landing_wakeups"].append(r["after_landing_wakeups"])
        s["after_quiet_us"].append(r["after_quiet_us"])
        subject.after_never_quiet += 0 if r["after_quiet"] else 1
    elif kind == "extent":
        s["extent"].extend(r.get("steps_us", []))
        if r.get("steps_us") and "steps_cpu_us" in r:
            s["extent_cpu"].append(r["steps_cpu_us"] / len(r["steps_us"]))
        if "end_hwm_kb" in r:
            s["end_hwm"].append(r["end_hwm_kb"])
    if kind in SWEEPS:
        record_sweep_costs(subject, kind, r, plan["steps"])


def record_sweep_costs(subject, kind, r, steps):
    """One sample per whole sweep of what a step cost the program. A sweep cut
    short is an error of its kind and gives no sample."""
    if "step_error" in r:
        subject.record_error(kind, r["step_error"])
        return
    if len(r.get("steps_us", [])) != steps:
        subject.record_error(kind, f"{len(r.get('steps_us', []))} of {steps} steps reported")
        return
    s = subject.samples
    s[f"{kind}:cpu"].append(r["steps_user_system_us"] / steps)
    s[f"{kind}:faults"].append((r["steps_minor_faults"] + r["steps_major_faults"]) / steps)
    if "requests_error" in r:
        subject.record_error(kind, "image requests not counted: " + r["requests_error"])
        return
    s[f"{kind}:images"].append((r["steps_put_image"] + r["steps_shm_put_image"]) / steps)
    counted = subject.requests[kind]
    for what in ("put_image", "shm_put_image", "copy_area"):
        counted[what] += r["steps_" + what]
    counted["steps"] += steps


def run_inproc(binary, reps, env):
    """The in-process figures, from the programs' own Google Benchmark binary.

    Contract: benchmarks whose names contain "FormCreate", "ExtentChange" and
    "PaintedExtentStep";
    each repetition's real time is one sample."""
    try:
        r = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={reps}"],
                           env=env, capture_output=True, text=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as e:
        return {"error": str(e)}
    if r.returncode != 0:
        return {"error": f"exit status {r.returncode}: {r.stderr.strip()[:200]}"}
    try:
        data = json.loads(r.stdout)
    except json.JSONDecodeError:
        return {"error": "no JSON from the benchmark"}
    return inproc_figures(data)


def inproc_figures(data):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    found = {"form_create": [], "extent_inproc": [], "painted_step_inproc": []}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        us = b["real_time"] * scale.get(b.get("time_unit", "ns"), 1e-3)
        name = b.get("run_name", b.get("name", ""))
        if "FormCreate" in name:
            found["form_create"].append(us)
        elif "ExtentChange" in name:
            found["extent_inproc"].append(us)
        elif "PaintedExtentStep" in name:
            found["painted_step_inproc"].append(us)
    return found


# ------------------------------------------------------------- self-check

# Expectations the Xlib floor's window does not meet: the probe must refuse
# each of them, or it would date a start-up or a step too early.
WRONG_EXPECTATIONS = [
    ("lower line one row too high",
     ["--shape", "0,0,41,H 41,0,471,1 41,H-2,471,1", "--pixel", "0,0," + YELLOW]),
    ("strip one column too wide",
     ["--shape", "0,0,42,H 42,0,470,1 41,H-1,471,1", "--pixel", "0,0," + YELLOW]),
    ("wrong colour", ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + BLUE]),
    ("pixel outside the shape", ["--shape", FLOOR_SHAPE, "--pixel", "100,100," + YELLOW]),
    ("step that never paints blue",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--steps", "1", "--key",
      "--step-pixel", "41,H-1," + BLUE]),
    ("label that never changes",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--steps", "1", "--key",
      "--step-label", "0,0,10,10"]),
    # A key press grows the window and a click does nothing: a mixed use
    # that waits for anything else must give up, not go on.
    ("mixed use: a key press that moves the window",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--use-key", "space:moved"]),
    ("mixed use: a click that opens a window",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--use-click", "20,20:opened"]),
    ("mixed use: a click that changes the window",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--use-click", "20,20:changed"]),
    # The counted second starts when the action has landed: one that never
    # lands must end the run, not start the count.
    ("after: a key press that moves the window",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--after-key", "space:moved", "--after-ms", "100"]),
    # A divider line at half the height that the floor never draws.
    ("step to a shape with a divider line",
     ["--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--steps", "1", "--key",
      "--step-shape", FLOOR_SHAPE + " 41,H/2-1,471,1"]),
]


def probe_self_check(probe, binary, env, work):
    """Returns the wrong expectations the probe accepted."""
    accepted = []
    logfile = os.path.join(work, "self-check.log")
    for name, args in WRONG_EXPECTATIONS:
        cmd = [probe, "run", "--timeout-ms", "1500", "--step-timeout-ms", "500", "--settle-ms", "0",
               "--log", logfile] + args + ["--", binary]
        r = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=30)
        try:
            out = json.loads(r.stdout.strip().splitlines()[-1])
        except (IndexError, json.JSONDecodeError):
            accepted.append(f"{name}: probe said nothing usable")
            continue
        if "error" not in out and "step_error" not in out:
            accepted.append(f"{name}: accepted")
    return accepted


# The count after an action must not be blind to what an action leaves
# running: a click into the widgets floor's field starts the toolkit's
# blinking text cursor, whose blinks fall into the second after it. The
# floor's field is where the row guide's is.
BLINKING_FIELD = "10,22:changed"


def after_count_check(probe, binary, env, work):
    """Returns what is wrong with the count after the click into the widgets
    floor's field, or None."""
    cmd = [probe, "run", "--timeout-ms", "10000", "--settle-ms", "100", "--log", os.path.join(work, "after-check.log"),
           "--shape", FLOOR_SHAPE, "--pixel", "0,0," + YELLOW, "--after-click", BLINKING_FIELD,
           "--after-ms", str(AFTER_MS), "--after-quiet-ms", str(AFTER_QUIET_MS), "--", binary]
    r = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=30)
    try:
        out = json.loads(r.stdout.strip().splitlines()[-1])
    except (IndexError, json.JSONDecodeError):
        return "the probe said nothing usable"
    if "error" in out:
        return out["error"]
    if out["after_wakeups"] < 2:
        return (f"{out['after_wakeups']} wake-ups counted in the second after the click, "
                "where the blinking text cursor wakes the floor at least twice")
    return None


# ------------------------------------------------------------------ sizes

def sizes(binary, work):
    info = {"size": os.path.getsize(binary), "stripped": None, "needed": [], "all": [], "error": None}
    if shutil.which("strip"):
        out = os.path.join(work, "stripped.tmp")
        r = subprocess.run(["strip", "--strip-all", "-o", out, binary], capture_output=True)
        if r.returncode == 0:
            info["stripped"] = os.path.getsize(out)
            os.unlink(out)
    if shutil.which("readelf"):
        r = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True)
        info["needed"] = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)
    if shutil.which("ldd"):
        r = subprocess.run(["ldd", binary], capture_output=True, text=True)
        for line in r.stdout.splitlines():
            name = line.strip().split(" ")[0]
            if name and not name.startswith(("linux-vdso", "statically")):
                info["all"].append(name)
    return info


# ------------------------------------------------------------- the rounds

class Measured:
    """What a run leaves beside the subjects' samples: the session bus it
    ran with, the probe's self-check and how long it took."""

    def __init__(self, bus, self_check, after_check, elapsed):
        self.bus = bus
        self.self_check = self_check
        self.after_check = after_check
        self.elapsed = elapsed


def measure_all(plan, keep):
    """Measures every subject of the plan on a private display, in rounds in
    which each subject runs once, the first one rotating."""
    counts = plan.counts
    probe = plan.probe
    work = tempfile.mkdtemp(prefix="bench-")
    display = Display(work, probe)
    cleanup_done = False

    def cleanup():
        nonlocal cleanup_done
        if cleanup_done:
            return
        cleanup_done = True
        proc = RUNNING["probe"]
        if proc is not None and proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        display.stop()
        if keep:
            log(f"logs kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    def on_signal(signum, _frame):
        cleanup()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    started = time.monotonic()
    self_check = None
    after_check = None
    try:
        display.start()
        env = display.env()
        cold = ColdFontCache(work)
        subjects = plan.measurable()
        log(f"{plan.name} run on {display.name}: " + ", ".join(s.key for s in subjects))

        # One unrecorded run each, with a few extent steps, so that every
        # subject meets warm caches and a window manager that has already
        # handled a resize (its first one is slow, whoever asks).
        warm_up = dict(counts, steps=3)
        for s in subjects:
            run_probe(probe, s, warm_up, "extent" if s.steps() else "startup", env,
                      os.path.join(work, f"{s.key}.log"))

        def rounds(kind, count, among=None):
            among = among or subjects
            for i in range(count):
                order = among[i % len(among):] + among[:i % len(among)]
                for s in order:
                    measure(s, kind, probe, counts, env, work, cold)

        log(f"start-up, {counts['startup_runs']} runs each")
        rounds("startup", counts["startup_runs"])
        if cold.available:
            log(f"start-up with a cold font cache, {counts['cold_runs']} runs each")
            rounds("cold", counts["cold_runs"])
        else:
            plan.notes.append("no /etc/fonts/fonts.conf: the cold font cache figure was not taken.")
        log(f"idle, {counts['idle_runs']} x {counts['idle_ms'] / 1000:g} s each")
        rounds("idle", counts["idle_runs"])
        focusable = [s for s in subjects if s.focus_click()]
        if focusable:
            log(f"idle with a text field focused, {counts['idle_runs']} x {counts['idle_ms'] / 1000:g} s each")
            rounds("idle_focused", counts["idle_runs"], focusable)
        drivable = [s for s in subjects if s.mixed_use()]
        if drivable:
            log(f"idle after a mixed use, {counts['idle_runs']} x {counts['idle_ms'] / 1000:g} s each")
            rounds("idle_mixed", counts["idle_runs"], drivable)
        nudged = [s for s in subjects if s.after_action()]
        if nudged:
            log(f"wake-ups after a nudge (floors: a key step), {counts['after_runs']} x {AFTER_MS / 1000:g} s each")
            rounds("after", counts["after_runs"], nudged)
        log(f"extent change, {counts['sweeps']} x {counts['steps']} steps each")
        rounds("extent", counts["sweeps"], [s for s in subjects if s.steps()])
        divisible = [s for s in subjects if s.divisions()]
        for kind in SWEEPS[1:]:
            if divisible:
                log(f"extent change at {sweep_divisions(kind)} divisions, {counts['sweeps']} x {counts['steps']} "
                    "steps each")
                rounds(kind, counts["sweeps"], divisible)

        if plan.quick:
            accepted = probe_self_check(probe, plan.xl.binary, env, work)
            self_check = (f"probe self-check: {len(WRONG_EXPECTATIONS)} wrong expectations, "
                          + ("all refused" if not accepted else "ACCEPTED " + "; ".join(accepted)))
            wrong = after_count_check(probe, plan.wf.binary, env, work)
            after_check = ("after-count self-check: the widgets floor's blinking cursor "
                           + ("counted" if wrong is None else "MISSED: " + wrong))

        for p in plan.programs:
            if p.key not in INPROC_PROGRAMS or not p.binary:
                continue
            if plan.inproc[p.key]:
                log("in-process benchmark " + plan.inproc[p.key])
                p.inproc = run_inproc(plan.inproc[p.key], counts["inproc_repetitions"], env)
                if "error" in p.inproc:
                    plan.notes.append(f"{p.key}_bench failed: {p.inproc['error']}")
            else:
                plan.notes.append(f"no {p.key}_bench binary yet: its in-process figures are not taken.")
        for s in plan.everyone():
            if s.binary:
                s.sizes = sizes(s.binary, work)
    finally:
        cleanup()
    return Measured(display.bus_description(), self_check, after_check, time.monotonic() - started)
