"""The report: every figure's cell for every subject, the table in plain text
and in Markdown, and what is written where."""

import datetime
import math
import os
import platform
import shutil
import statistics
import subprocess

from runner import BENCH_DIR, REPO_DIR, log
from runner.measure import AFTER_MS, AFTER_QUIET_MS, SWEEPS, sweep_divisions
from runner.subjects import DIVISIONS, INPROC_PROGRAMS

# A target against the floors is checked against each floor it names: the
# lambda gets the value and the floors' values (widgets, Qt) and answers for
# each, in the order the text names them.
TARGETS = {
    "startup": ("<= 1.05 x widgets floor, <= 1.25 x Qt floor",
                lambda v, w, q: (bool(w) and v / w <= 1.05, bool(q) and v / q <= 1.25)),
    "rss": ("<= 1.05 x widgets floor, <= 1.15 x Qt floor",
            lambda v, w, q: (bool(w) and v / w <= 1.05, bool(q) and v / q <= 1.15)),
    "idle_ticks": ("0", None),
    "idle_wakeups": ("<= 1 per 10 s", None),
    "idle_focused": ("<= 1 per 10 s", None),
    "mixed_ticks": ("0", None),
    "mixed_wakeups": ("<= 1 per 10 s", None),
    "extent_median": ("<= 1 ms", lambda v, w, q: (v <= 1000,)),
    "extent_p99": ("<= 4 ms", lambda v, w, q: (v <= 4000,)),
    "form_create": ("< 20 us", lambda v, w, q: (v < 20,)),
    "after_wakeups": ("<= 1", lambda v, w, q: (v <= 1,)),
    **{f"step_cpu_d{n}": ("<= 1.0 x Qt floor", lambda v, w, q: (bool(q) and v / q <= 1.0,)) for n in DIVISIONS},
    **{f"step_faults_d{n}": ("<= 10", lambda v, w, q: (v <= 10,)) for n in DIVISIONS},
}


# -------------------------------------------------------------- statistics

def median(xs):
    return statistics.median(xs) if xs else None


def percentile(xs, p):
    """Nearest-rank percentile."""
    if not xs:
        return None
    s = sorted(xs)
    k = max(1, math.ceil(p / 100.0 * len(s)))
    return s[k - 1]


# ------------------------------------------------------------------ table

def ms(us):
    return f"{us / 1000:.2f}" if us >= 10000 else f"{us / 1000:.3f}"


def spread(xs, fmt):
    if not xs:
        return None
    return f"{fmt(median(xs))} [{fmt(min(xs))}-{fmt(max(xs))}]"


def mib(kb):
    return f"{kb / 1024:.1f}"


def kib(b):
    return f"{b / 1024:.0f}"


def integer(v):
    return f"{v:g}"


def figure_rows(plan_name, plan):
    idle_s = plan["idle_ms"] // 1000
    return [
        # key, label, unit, how to get (value for table, number for ratio)
        ("startup", "Start-up, warm font cache", "ms",
         lambda s: (spread(s.samples["startup"], ms), median(s.samples["startup"]))),
        ("startup_cold", "Start-up, cold font cache", "ms",
         lambda s: (spread(s.samples["startup_cold"], ms), median(s.samples["startup_cold"]))),
        ("rss", "Resident memory once started", "MiB",
         lambda s: (spread(s.samples["rss"], mib), median(s.samples["rss"]))),
        ("hwm", "Peak resident memory at start-up", "MiB",
         lambda s: (spread(s.samples["hwm"], mib), median(s.samples["hwm"]))),
        ("end_hwm", "Peak resident memory after the extent sweep", "MiB",
         lambda s: (spread(s.samples["end_hwm"], mib), median(s.samples["end_hwm"]))),
        ("threads", "Threads once started", "",
         lambda s: (spread(s.samples["threads"], integer), median(s.samples["threads"]))),
        ("idle_ticks", f"Idle CPU ticks in {idle_s} s", "ticks",
         lambda s: (spread(s.samples["idle_ticks"], integer), max(s.samples["idle_ticks"] or [None]))),
        ("idle_cpu", f"Idle CPU time in {idle_s} s", "us",
         lambda s: (spread(s.samples["idle_cpu"], integer), median(s.samples["idle_cpu"]))),
        ("idle_wakeups", f"Idle wake-ups in {idle_s} s", "",
         lambda s: (spread(s.samples["idle_wakeups"], integer), max(s.samples["idle_wakeups"] or [None]))),
        ("idle_focused", f"Focused field, idle wake-ups in {idle_s} s", "",
         lambda s: (spread(s.samples["idle_focused"], integer), max(s.samples["idle_focused"] or [None]))),
        ("mixed_ticks", f"Idle after mixed use, CPU ticks in {idle_s} s", "ticks",
         lambda s: (spread(s.samples["mixed_ticks"], integer), max(s.samples["mixed_ticks"] or [None]))),
        ("mixed_wakeups", f"Idle after mixed use, wake-ups in {idle_s} s", "",
         lambda s: (spread(s.samples["mixed_wakeups"], integer), max(s.samples["mixed_wakeups"] or [None]))),
        ("extent_median", "Extent change, median [min-max]", "ms",
         lambda s: (f"{ms(median(s.samples['extent']))} [{ms(min(s.samples['extent']))}-"
                    f"{ms(max(s.samples['extent']))}]" if s.samples["extent"] else None,
                    median(s.samples["extent"]))),
        ("extent_p99", "Extent change, 99th percentile", "ms",
         lambda s: (ms(percentile(s.samples["extent"], 99)) if s.samples["extent"] else None,
                    percentile(s.samples["extent"], 99))),
        ("extent_cpu", "Extent change, the program's CPU time per step", "us",
         lambda s: (spread(s.samples["extent_cpu"], lambda v: f"{v:.0f}"), median(s.samples["extent_cpu"]))),
        ("after_wakeups", f"Wake-ups in the {AFTER_MS / 1000:g} s after a nudge (floors: after a key step)", "",
         lambda s: (spread(s.samples["after_wakeups"], integer), max(s.samples["after_wakeups"] or [None]))),
        # The same runs counted from the moment the server shows the move,
        # the program's own handling of it included: the count before the
        # quiet was waited for.
        ("after_landing", f"Wake-ups in the {AFTER_MS / 1000:g} s from the move on the server, "
                          "the nudge's own handling included", "",
         lambda s: (spread(s.samples["after_landing_wakeups"], integer),
                    max(s.samples["after_landing_wakeups"] or [None]))),
    ] + [row for n in DIVISIONS for row in sweep_cost_rows(n)] + [
        ("form_create", "FormCreate, in process", "us",
         lambda s: inproc_cell(s, "form_create")),
        ("extent_inproc", "Extent change, in process", "us",
         lambda s: inproc_cell(s, "extent_inproc")),
        ("painted_step_inproc", "Extent step shown and painted, in process (offscreen)", "us",
         lambda s: inproc_cell(s, "painted_step_inproc")),
        ("size", "Binary size", "KiB",
         lambda s: (kib(s.sizes["size"]), s.sizes["size"]) if s.sizes else (None, None)),
        ("stripped", "Stripped size", "KiB",
         lambda s: (kib(s.sizes["stripped"]), s.sizes["stripped"])
         if s.sizes and s.sizes["stripped"] is not None else (None, None)),
        ("libs", "Linked libraries, direct / all", "",
         lambda s: (f"{len(s.sizes['needed'])} / {len(s.sizes['all'])}", len(s.sizes["all"]))
         if s.sizes else (None, None)),
    ]


def sweep_kind(subject, n):
    """The sweep a subject's cost at N divisions comes from: the floors have
    no divisions, so theirs is their one sweep, beside every N."""
    return "extent" if subject.is_floor else f"extent_d{n}"


def sweep_cost_rows(n):
    def cost(what, fmt):
        return lambda s: (spread(s.samples[f"{sweep_kind(s, n)}:{what}"], fmt),
                          median(s.samples[f"{sweep_kind(s, n)}:{what}"]))
    one_place = lambda v: f"{v:.1f}"
    return [
        (f"step_cpu_d{n}", f"Extent step at {n} divisions, CPU time (user+system) per step", "us",
         cost("cpu", lambda v: f"{v:.0f}")),
        (f"step_faults_d{n}", f"Extent step at {n} divisions, page faults per step", "",
         cost("faults", one_place)),
        (f"step_images_d{n}", f"Extent step at {n} divisions, image requests (PutImage, ShmPutImage) per step", "",
         cost("images", one_place)),
    ]


def is_sweep_cost(key):
    return key.startswith(("step_cpu_d", "step_faults_d", "step_images_d"))


def inproc_cell(s, key):
    xs = s.inproc.get(key) or []
    if not xs:
        return None, None
    return spread(xs, lambda v: f"{v:.3g}"), median(xs)


def cell(subject, getter, key):
    if subject.binary is None:
        return "not built", None
    if key in ("form_create", "extent_inproc", "painted_step_inproc"):
        if subject.is_floor or subject.key not in INPROC_PROGRAMS:
            return "n/a", None  # the in-process benchmark is the extent guides'
        if not subject.inproc:
            return f"no {subject.key}_bench yet", None
        if "error" in subject.inproc:
            return "failed", None
    if key == "idle_focused" and subject.settings is not None and not subject.focus_click():
        return "n/a", None  # no text field to focus
    if key in ("mixed_ticks", "mixed_wakeups") and subject.settings is not None and not subject.mixed_use():
        # The Qt and Xlib floors have nothing to use; a program should have.
        return ("n/a" if subject.is_floor else "no mixed use set"), None
    if (key in ("extent_median", "extent_p99", "extent_cpu", "end_hwm") or is_sweep_cost(key)) \
            and subject.settings is not None and not subject.steps():
        return "n/a", None  # a window of fixed size
    if is_sweep_cost(key) and not subject.is_floor and subject.settings is not None and not subject.divisions():
        return "no division use set", None
    if key in ("after_wakeups", "after_landing") and subject.settings is not None and not subject.after_action():
        return "no nudge set", None
    if subject.settings is None and key not in ("size", "stripped", "libs"):
        return "no probe settings", None
    text, num = getter(subject)
    if text is None:
        return "failed", None
    return text, num


def met(key, value, widgets_value, qt_value, subject, plan):
    if key not in TARGETS or value is None:
        return "-"
    if key in ("idle_ticks", "mixed_ticks"):
        return "yes" if value == 0 else "no"
    if key in ("idle_wakeups", "idle_focused", "mixed_wakeups"):
        allowed = plan["idle_ms"] / 10000.0
        return "yes" if value <= max(1, allowed) else "no"
    return ", ".join("yes" if ok else "no" for ok in TARGETS[key][1](value, widgets_value, qt_value))


def build_table(programs, wf, qt, xl, plan_name, plan):
    header = ["Figure", "Unit", "Program", "Program value", "Widgets floor", "Qt floor", "Xlib floor",
              "/ widgets floor", "/ Qt floor", "Target", "Met"]
    rows = []
    for key, label, unit, getter in figure_rows(plan_name, plan):
        wf_text, wf_num = cell(wf, getter, key)
        qt_text, qt_num = cell(qt, getter, key)
        xl_text, _ = cell(xl, getter, key)
        for p in programs:
            p_text, p_num = cell(p, getter, key)
            ratios = [f"{p_num / floor:.2f}" if p_num is not None and floor else "-" for floor in (wf_num, qt_num)]
            if key in ("idle_ticks", "idle_wakeups", "idle_focused", "mixed_ticks", "mixed_wakeups", "idle_cpu",
                       "threads", "libs", "after_wakeups", "after_landing"):
                ratios = ["-", "-"]
            target = TARGETS.get(key, ("-",))[0]
            rows.append([label, unit, p.key, p_text, wf_text, qt_text, xl_text] + ratios +
                        [target, met(key, p_num, wf_num, qt_num, p, plan)])
    return header, rows


def plain_table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)).rstrip()
    return "\n".join([line(header), line(["-" * w for w in widths])] + [line(r) for r in rows])


def markdown_table(header, rows):
    esc = lambda c: str(c).replace("|", "\\|")
    out = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    out += ["| " + " | ".join(esc(c) for c in r) + " |" for r in rows]
    return "\n".join(out)


def tree_line():
    """The commit the repository is at, and whether its tree has changes."""
    if not shutil.which("git"):
        return "unknown"
    r = subprocess.run(["git", "-C", REPO_DIR, "describe", "--always", "--dirty"], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 and r.stdout.strip() else "unknown"


def machine_line():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    qt = "unknown"
    if shutil.which("dpkg-query"):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], capture_output=True, text=True)
        if r.returncode == 0 and r.stdout:
            qt = r.stdout
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    return (f"{os.cpu_count()} cores ({usable} usable), {cpu}; Linux {platform.release()}; "
            f"Qt {qt}; Xvfb 1920x1080x24 with openbox")


def update_readme(markdown_block, path):
    begin, end = "<!-- bench-results:begin -->", "<!-- bench-results:end -->"
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return False
    if begin not in text or end not in text:
        return False
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(path, "w") as f:
        f.write(head + begin + "\n" + markdown_block.strip() + "\n" + end + tail)
    return True


# ----------------------------------------------------------------- report

def cold_cache_notes(subjects):
    """What the cold runs did: whether cold differs from warm, and whether
    the subject used fontconfig at all."""
    notes = []
    for s in subjects:
        if not s.samples["startup_cold"]:
            continue
        rescanned = sum(1 for n in s.cold_rescans if n > 0)
        warm_runs, cold_runs = s.samples["startup"], s.samples["startup_cold"]
        warm, colder = median(warm_runs), median(cold_runs)
        # Different only when the two ranges do not even touch.
        apart = warm_runs and (min(cold_runs) > max(warm_runs) or max(cold_runs) < min(warm_runs))
        verdict = "differs" if apart else "no clear difference"
        notes.append(f"{s.key}: cold font cache {verdict} (median {ms(colder)} ms against {ms(warm)} ms); "
                     + (f"fontconfig rebuilt its cache in {rescanned} of {len(s.cold_rescans)} cold runs."
                        if rescanned else "it never wrote a fontconfig cache, so it does not use fontconfig."))
    return notes


def request_notes(subjects):
    """What the image requests of each sweep kind were, one by one: the
    table's row counts PutImage and ShmPutImage, not CopyArea."""
    notes = []
    for s in subjects:
        for kind in SWEEPS:
            counted = s.requests[kind]
            if not counted["steps"]:
                continue
            n = sweep_divisions(kind)
            per = {what: counted[what] / counted["steps"] for what in ("put_image", "shm_put_image", "copy_area")}
            notes.append(f"{s.key}, sweep {f'at {n} divisions' if n else 'as opened'}: per step "
                         f"{per['put_image']:.2f} PutImage, {per['shm_put_image']:.2f} ShmPutImage and "
                         f"{per['copy_area']:.2f} CopyArea requests ({counted['steps']} steps).")
    return notes


def quiet_notes(subjects):
    """How long each program took, after the move showed, to go quiet, where
    the counted second starts."""
    notes = []
    for s in subjects:
        waits = s.samples["after_quiet_us"]
        if not waits:
            continue
        never = (f"; in {s.after_never_quiet} of {len(waits)} runs it never went quiet, and the second was counted "
                 f"from {AFTER_MS / 1000:g} s after its effect" if s.after_never_quiet else "")
        notes.append(f"{s.key}, after the nudge (floors: the key step): every thread asleep, and then quiet for "
                     f"{AFTER_QUIET_MS} ms, from "
                     f"{spread(waits, ms)} ms after the server showed its effect{never}.")
    return notes


def headline(plan, date):
    """Three figures of the run for the project's README, with the way to
    the whole table."""
    program = next((p for p in plan.programs if p.key == "rowguide" and p.measurable()), None)
    if program is None:
        return [f"The latest table ({date}) is in [bench/RESULTS.md](bench/RESULTS.md)."]
    qt, wf = plan.qt, plan.wf

    def mid(subject, key, fmt):
        value = median(subject.samples[key])
        return fmt(value) if value is not None else "n/a"
    n = max(DIVISIONS)
    cpu_key = f"extent_d{n}:cpu"
    return [
        f"The row guide in the latest full run ({date}; medians, beside floors measured in the same run):",
        "",
        f"- start-up {mid(program, 'startup', ms)} ms, against the widgets floor's {mid(wf, 'startup', ms)} ms "
        f"and the Qt floor's {mid(qt, 'startup', ms)} ms;",
        f"- resident memory once started {mid(program, 'rss', mib)} MiB, against {mid(wf, 'rss', mib)} and "
        f"{mid(qt, 'rss', mib)} MiB;",
        f"- CPU time per extent step at {n} divisions {mid(program, cpu_key, lambda v: f'{v:.0f}')} us, against "
        f"the Qt floor's {mid(qt, 'extent:cpu', lambda v: f'{v:.0f}')} us for the same resize.",
        "",
        "Every figure, with its spread, its targets and the other programs: "
        "[bench/RESULTS.md](bench/RESULTS.md).",
    ]


def report(plan, measured, command, out, readme):
    """Prints the table, writes it as Markdown to `out` and, if asked, puts
    three figures of it into the project's README. Returns the exit status:
    1 if the instrument itself is not sound (a floor not measured, a wrong
    expectation accepted)."""
    counts = plan.counts
    notes = list(plan.notes)
    for s in plan.everyone():
        for kind, msg in s.errors.items():
            notes.append(f"{s.key}, {kind}: {msg}")
    notes += cold_cache_notes(plan.everyone())
    notes += request_notes(plan.everyone())
    notes += quiet_notes(plan.everyone())

    header, rows = build_table(plan.programs, plan.wf, plan.qt, plan.xl, plan.name, counts)
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    runs = (f"start-up {counts['startup_runs']} runs (cold {counts['cold_runs']}), idle {counts['idle_runs']} x "
            f"{counts['idle_ms'] / 1000:g} s, extent {counts['sweeps']} x {counts['steps']} steps per subject, "
            f"at {' and '.join(str(n) for n in DIVISIONS)} divisions the same again, the second after a nudge "
            f"{counts['after_runs']} x {AFTER_MS / 1000:g} s, subjects in alternation; values are median [min-max]")

    print(f"{'Quick run' if plan.quick else 'Bench'} {date}: {machine_line()}")
    print(f"Session bus: {measured.bus}")
    print(runs)
    print()
    print(plain_table(header, rows))
    if notes:
        print()
        for n in notes:
            print("note: " + n)
    if measured.self_check:
        print("\n" + measured.self_check)
    if measured.after_check:
        print(measured.after_check)
    print(f"\n({measured.elapsed:.0f} s)")

    md = [f"Command: `{command}`  ", f"Date: {date}  ", f"Tree: {tree_line()}  ",
          f"Machine: {machine_line()}  ", f"Session bus: {measured.bus}  ",
          f"Runs: {runs}" + (" (quick mode: figures not representative)" if plan.quick else ""), "",
          markdown_table(header, rows), ""]
    md += ["- " + n for n in notes]
    libs = []
    for s in plan.everyone():
        if s.sizes:
            libs.append(f"- {s.key} links {', '.join(s.sizes['needed']) or 'nothing'}"
                        f" ({len(s.sizes['all'])} libraries loaded in all)")
    if libs:
        md += ["", "What each binary links:", ""] + libs
    block = "\n".join(md) + "\n"

    with open(out, "w") as f:
        f.write("# Bench results\n\n" + block)
    log(f"wrote {out}")
    if readme:
        # The table lives in bench/RESULTS.md alone; the project's README
        # shows three figures of it and the way there.
        path = os.path.join(REPO_DIR, "README.md")
        lines = headline(plan, date)
        log("updated README.md" if update_readme("\n".join(lines), path) else "README.md has no results markers")

    # The floors and the probe are the instrument's own: if the floors cannot
    # be measured or the probe accepts what it should not, it is broken.
    broken = [f"{s.key}: {k}" for s in plan.floors() for k in s.errors]
    if measured.self_check and "ACCEPTED" in measured.self_check:
        broken.append(measured.self_check)
    if measured.after_check and "MISSED" in measured.after_check:
        broken.append(measured.after_check)
    if broken:
        log("the instrument is not sound: " + "; ".join(broken))
        return 1
    return 0
