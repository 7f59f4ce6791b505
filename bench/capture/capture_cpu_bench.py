#!/usr/bin/env python3
"""Sender CPU use at 1920x1080, 30 pictures a second, capturing a real screen: through the
desktop's screen-cast portal and PipeWire on a headless Wayland desktop (tests/rigs/wayland),
and through XCB on a private Xvfb, each with the screen changing (the pattern window's centre
square blinking 30 times a second) and standing still. One omt-receive takes the stream.

Prints per case: pictures the receiver got per second, the sender's CPU use (user+system
seconds per wall second, in % of one core), the desktop's own share (compositor, portal and
media server, or the X server), and how many pictures the sender encoded.

    sudo bench/capture/capture_cpu_bench.py [--bin build/bin] [--seconds 10] [--paths portal,x11]
Needs root (the Wayland rig runs its compositor as a user of its own).
"""
import argparse
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RIG_SCRIPTS = os.path.join(HERE, "..", "..", "tests", "rigs", "wayland")
sys.path.insert(0, os.path.join(HERE, "..", "sender"))
from stream_bench import cpu_seconds, free_port  # noqa: E402


def wait_for_line(stream, pattern, timeout):
    deadline = time.monotonic() + timeout
    lines = []
    while time.monotonic() < deadline:
        if not select.select([stream], [], [], max(0.0, deadline - time.monotonic()))[0]:
            break
        line = stream.readline()
        if not line:
            break
        lines.append(line)
        if pattern in line:
            return lines
    raise RuntimeError(f"no '{pattern}':\n" + "".join(lines))


class WaylandDesktop:
    """The test rig's headless sway with the screen-cast portal."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="orva-capture-bench-")
        self.env = dict(os.environ, RIG=self.dir)
        subprocess.run(["bash", os.path.join(RIG_SCRIPTS, "up.sh")], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        client = {}
        with open(os.path.join(self.dir, "rig.env")) as variables:
            for line in variables:
                key, _, value = line.strip().partition("=")
                client[key] = value
        self.client = client
        self.ready_line = "the desktop shares a 1920x1080 picture"

    def client_env(self, base):
        env = dict(base)
        env.pop("DISPLAY", None)
        env.update(self.client)
        return env

    def pattern_env(self, base):
        return dict(self.client_env(base), QT_QPA_PLATFORM="wayland")

    def desktop_pids(self):
        pids = []
        pid_dir = os.path.join(self.dir, "pids")
        for name in os.listdir(pid_dir):
            with open(os.path.join(pid_dir, name)) as f:
                pids.append(int(f.read().strip()))
        return pids

    def close(self):
        subprocess.run(["bash", os.path.join(RIG_SCRIPTS, "down.sh")], env=self.env, stdout=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


class X11Desktop:
    """A private Xvfb of 1920x1080 with jwm, which makes the pattern window full-screen."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                                        "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            self.display = ":" + display.readline().strip()
        self.manager = subprocess.Popen(["jwm"], env=dict(os.environ, DISPLAY=self.display),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)  # jwm has claimed the screen
        self.ready_line = "capturing the X11 screen"

    def client_env(self, base):
        env = dict(base, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
            env.pop(name, None)
        return env

    def pattern_env(self, base):
        return dict(self.client_env(base), QT_QPA_PLATFORM="xcb")

    def desktop_pids(self):
        return [self.server.pid, self.manager.pid]

    def close(self):
        for process in (self.manager, self.server):
            process.terminate()
            process.wait()


def run_case(bin_dir, path, blink_hz, seconds):
    desktop = WaylandDesktop() if path == "portal" else X11Desktop()
    pattern = program = None
    try:
        with tempfile.TemporaryDirectory() as home:
            base = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
            base.pop("QT_QPA_PLATFORM", None)
            pattern = subprocess.Popen([os.path.join(bin_dir, "orva-pattern-window"), "--blink", str(blink_hz)],
                                       env=desktop.pattern_env(base), stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True)
            wait_for_line(pattern.stdout, "pattern: shown", 20)
            port = free_port()
            program = subprocess.Popen(
                [os.path.join(bin_dir, "orva-riradi-dezuro"), "--start", "--no-link", "--no-advertise",
                 "--bind", "127.0.0.1", "--port", str(port)],
                env=desktop.client_env(base), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            wait_for_line(program.stdout, desktop.ready_line, 20)
            receiver = subprocess.Popen(
                [os.path.join(bin_dir, "omt-receive"), f"127.0.0.1:{port}", "--seconds", str(seconds + 3), "--json"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            time.sleep(2)  # connected and settled
            watched = [program.pid] + desktop.desktop_pids()
            before = [cpu_seconds(pid) for pid in watched]
            start = time.monotonic()
            time.sleep(seconds)
            wall = time.monotonic() - start
            after = [cpu_seconds(pid) for pid in watched]
            out, _ = receiver.communicate(timeout=seconds + 30)
            summary = json.loads(out.strip().splitlines()[-1])
            program.terminate()
            log, _ = program.communicate(timeout=20)
            encodes = [int(n) for n in re.findall(r"(\d+) encoded", log)]
            return {
                "path": path,
                "screen": "changing" if blink_hz else "still",
                "fps": summary.get("videoFrames", 0) / max(summary.get("seconds", 1), 1e-6),
                "sender": 100 * (after[0] - before[0]) / wall,
                "desktop": 100 * sum(a - b for a, b in zip(after[1:], before[1:])) / wall,
                "encoded": max(encodes) if encodes else -1,
                "received": summary.get("videoFrames", 0),
            }
    finally:
        for process in (program, pattern):
            if process and process.poll() is None:
                process.terminate()
                process.wait()
        desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--paths", default="portal,x11")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: the Wayland rig runs its compositor as a user of its own")
    print(f"{'path':8} {'screen':9} {'recv fps':>9} {'sender CPU':>11} {'desktop CPU':>12} {'encoded':>8} {'received':>9}")
    for path in args.paths.split(","):
        for blink_hz in (30, 0):
            r = run_case(args.bin, path, blink_hz, args.seconds)
            print(f"{r['path']:8} {r['screen']:9} {r['fps']:9.1f} {r['sender']:10.1f}% {r['desktop']:11.1f}% "
                  f"{r['encoded']:8d} {r['received']:9d}", flush=True)


if __name__ == "__main__":
    main()
