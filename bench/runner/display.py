"""The private display every subject is measured on: Xvfb, a session bus and
openbox; and the cold font cache."""

import os
import secrets
import select
import shutil
import signal
import struct
import subprocess
import time
import xml.etree.ElementTree as ET

# ------------------------------------------------------------ the display

class Display:
    """A private Xvfb with openbox on it, for the length of one bench run."""

    def __init__(self, work, probe):
        self.work = work
        self.probe = probe
        self.xvfb = None
        self.wm = None
        self.bus = None
        self.bus_address = None
        self.name = None
        self.auth = os.path.join(work, "Xauthority")

    def _write_cookie(self):
        # One MIT-MAGIC-COOKIE-1 for any display (FamilyWild), so that only
        # this run's clients can talk to the server.
        cookie = secrets.token_bytes(16)

        def field(b):
            return struct.pack(">H", len(b)) + b

        record = struct.pack(">H", 0xFFFF) + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1") + field(cookie)
        fd = os.open(self.auth, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(record)

    def start(self):
        for tool in ("Xvfb", "openbox"):
            if not shutil.which(tool):
                raise SystemExit(f"bench: {tool} is not installed (see bench/deps.txt)")
        self._write_cookie()
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-auth", self.auth, "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", "-noreset", "-br", "-s", "0"],
            pass_fds=(wfd,), stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(self.work, "xvfb.log"), "wb"), stderr=subprocess.STDOUT)
        os.close(wfd)
        got = b""
        deadline = time.monotonic() + 15
        while not got.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.xvfb.poll() is not None:
                os.close(rfd)
                raise SystemExit("bench: Xvfb did not start (see its log in the work directory)")
            ready, _, _ = select.select([rfd], [], [], left)
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    break
                got += chunk
        os.close(rfd)
        self.name = ":" + got.decode().strip()
        self._start_bus()

        rc = os.path.join(self.work, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        env = self.env(base_only=True)
        self.wm = subprocess.Popen(
            ["openbox", "--config-file", rc, "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(self.work, "openbox.log"), "wb"), stderr=subprocess.STDOUT)
        r = subprocess.run([self.probe, "wm-ready", "--timeout-ms", "15000"], env=env,
                           capture_output=True, text=True)
        if r.returncode != 0:
            raise SystemExit("bench: openbox did not take charge of the display: " + r.stderr.strip())

    def _start_bus(self):
        # The session bus every desktop session has. Without one a Qt program
        # on this display autolaunches its own through X, which outlives the run
        # and changes what start-up measures. Its own process group, so stop()
        # also ends what it activated.
        if not shutil.which("dbus-daemon"):
            raise SystemExit("bench: dbus-daemon is not installed (see bench/deps.txt)")
        rfd, wfd = os.pipe()
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:path=" + os.path.join(self.work, "bus"), f"--print-address={wfd}"],
            pass_fds=(wfd,), stdin=subprocess.DEVNULL, env=self.env(),
            stdout=open(os.path.join(self.work, "dbus.log"), "wb"), stderr=subprocess.STDOUT,
            start_new_session=True)
        os.close(wfd)
        got = b""
        deadline = time.monotonic() + 15
        while not got.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.bus.poll() is not None:
                break
            ready, _, _ = select.select([rfd], [], [], left)
            if ready:
                chunk = os.read(rfd, 256)
                if not chunk:
                    break
                got += chunk
        os.close(rfd)
        if not got.endswith(b"\n"):
            raise SystemExit("bench: dbus-daemon did not start (see its log in the work directory)")
        self.bus_address = got.decode().strip()

    def bus_description(self):
        version = "unknown"
        r = subprocess.run(["dbus-daemon", "--version"], capture_output=True, text=True)
        if r.returncode == 0 and r.stdout:
            version = r.stdout.split("\n", 1)[0].rsplit(" ", 1)[-1]
        return f"a private session bus (dbus-daemon {version}, started with the display)"

    def env(self, base_only=False):
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
        # The same small, fixed environment for every subject.
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "LANG": "C.UTF-8",
            "DISPLAY": self.name,
            "XAUTHORITY": self.auth,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            **({"DBUS_SESSION_BUS_ADDRESS": self.bus_address} if self.bus_address else {}),
        }

    def stop(self):
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.bus:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(self.bus.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.bus.wait(timeout=5)
                    break
                except subprocess.TimeoutExpired:
                    pass
            try:  # whatever the bus activated, also once the daemon itself is gone
                os.killpg(self.bus.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <theme><animateIconify>no</animateIconify></theme>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
"""


# ------------------------------------------------------- cold font cache

class ColdFontCache:
    """A fontconfig set-up like the system's but whose only cache directory is
    a private one emptied before every run, so fontconfig finds no cache at
    all (not the system's in /var/cache/fontconfig, not the user's) and has
    to scan the fonts again."""

    SYSTEM = "/etc/fonts/fonts.conf"

    def __init__(self, work):
        self.dir = os.path.join(work, "cold-fontconfig")
        self.cache = os.path.join(self.dir, "cache")
        self.conf = os.path.join(self.dir, "fonts.conf")
        self.available = os.path.exists(self.SYSTEM)
        if self.available:
            os.makedirs(self.dir, exist_ok=True)
            self._write()

    def _write(self):
        tree = ET.parse(self.SYSTEM)
        root = tree.getroot()
        base = os.path.dirname(self.SYSTEM)
        for el in list(root):
            if el.tag == "cachedir":
                root.remove(el)
            elif el.tag == "include" and el.text and not el.text.startswith(("/", "~")) \
                    and el.get("prefix") != "xdg":
                el.text = os.path.join(base, el.text.strip())
        cd = ET.SubElement(root, "cachedir")
        cd.text = self.cache
        tree.write(self.conf, encoding="unicode")

    def reset(self):
        shutil.rmtree(self.cache, ignore_errors=True)
        os.makedirs(self.cache)

    def files_written(self):
        try:
            return len(os.listdir(self.cache))
        except OSError:
            return 0
