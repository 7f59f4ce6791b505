#!/usr/bin/env python3
"""Sends a private 1920x1080 Xvfb screen with orva-riradi-dezuro to one local omt-receive and
prints, per case, the pictures the receiver got per second, the sender's CPU use
(user+system seconds per wall second, in cores), the X server's, and the sender's encodes
per second. "changing" has a full-screen window animating at the stream's rate; "static"
shows an idle desktop. Also runs capture_grab_bench there (ms per 1080p grab).

    bench/capture/capture_bench.py [--bin build/bin] [--seconds 10] [--fps 30,60]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sender"))
from stream_bench import cpu_seconds, free_port, home_env, wait_for_line  # noqa: E402


class PrivateX:
    def __enter__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            self.display = ":" + reader.readline().strip()
        return self

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait()


def run_case(bin_dir, x, fps, changing, seconds):
    with tempfile.TemporaryDirectory() as home:
        env = dict(home_env(home, [f"fps={fps}", "target=display:0"]), DISPLAY=x.display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        animation = None
        if changing:
            animation = subprocess.Popen([os.path.join(bin_dir, "capture-animated-window"), str(fps),
                                          str(int(seconds) + 20)], env=env)
        port = free_port()
        program = subprocess.Popen(
            [os.path.join(bin_dir, "orva-riradi-dezuro"), "--start", "--no-link", "--no-advertise", "--bind",
             "127.0.0.1", "--port", str(port)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            wait_for_line(program.stdout, "listening on", 20)
            client = subprocess.Popen(
                [os.path.join(bin_dir, "omt-receive"), f"127.0.0.1:{port}", "--seconds", str(seconds + 3), "--json"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            time.sleep(3)  # let the receiver connect and the rate settle
            cpu_start, x_start, wall_start = cpu_seconds(program.pid), cpu_seconds(x.server.pid), time.monotonic()
            time.sleep(seconds)
            wall = time.monotonic() - wall_start
            cpu_used, x_used = cpu_seconds(program.pid) - cpu_start, cpu_seconds(x.server.pid) - x_start
            report = client.communicate(timeout=30)[0]
        finally:
            program.terminate()
            log, _ = program.communicate(timeout=30)
            if animation:
                animation.terminate()
                animation.wait()

    lines = [json.loads(line) for line in report.splitlines() if line.startswith("{")]
    periods = [line for line in lines if "fps" in line and "done" not in line][3:]
    encode = [float(m) for m in re.findall(r"encode ([0-9.]+) ms", log) if float(m) > 0]
    return {
        "delivered_fps": sum(p["fps"] for p in periods) / len(periods) if periods else 0.0,
        "sender_cores": cpu_used / wall,
        "x_cores": x_used / wall,
        "encode_ms": sum(encode) / len(encode) if encode else float("nan"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--fps", default="30,60")
    args = parser.parse_args()

    with PrivateX() as x:
        time.sleep(0.5)
        grab = subprocess.run([os.path.join(args.bin, "capture_grab_bench"), "--benchmark_filter=Grab1080p",
                               "--benchmark_min_time=2"], env=dict(os.environ, DISPLAY=x.display),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print("\n".join(grab.stdout.strip().splitlines()[-3:]))
        print(f"{'case':<20}{'fps at receiver':>16}{'sender CPU':>12}{'X server CPU':>14}{'encode ms':>11}")
        for fps in (int(v) for v in args.fps.split(",")):
            for changing in (True, False):
                r = run_case(args.bin, x, fps, changing, args.seconds)
                name = f"1080p{fps} {'changing' if changing else 'static'}"
                print(f"{name:<20}{r['delivered_fps']:>16.1f}{r['sender_cores']:>12.3f}{r['x_cores']:>14.3f}"
                      f"{r['encode_ms']:>11.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
