#!/usr/bin/env python3
"""Sends the 1920x1080 test card with orva-riradi-dezuro to local omt-receive instances and
prints, per case, the pictures each receiver got per second, the data rate, the sender's CPU
use (user+system seconds per wall second) and its encode time per picture.

    bench/sender/stream_bench.py [--bin build/bin] [--seconds 10] [--fps 30,60] [--receivers 1,4,8]
"""
import argparse
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def wait_for_line(stream, pattern, timeout):
    deadline = time.monotonic() + timeout
    lines = []
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            break
        lines.append(line)
        if pattern in line:
            return lines
    raise RuntimeError("program did not start:\n" + "".join(lines))


def home_env(home, settings):
    """The environment of a program run with `home` as its home, its settings file holding only
    `settings` (lines of the General group)."""
    config = os.path.join(home, "config", "ORVA")
    os.makedirs(config)
    with open(os.path.join(config, "RiradiDezuro.conf"), "w") as conf:
        conf.write("[General]\n" + "".join(f"{line}\n" for line in settings))
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))


def run_case(bin_dir, fps, receivers, seconds):
    with tempfile.TemporaryDirectory() as home:
        env = home_env(home, [f"fps={fps}"])
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        port = free_port()
        program = subprocess.Popen(
            [os.path.join(bin_dir, "orva-riradi-dezuro"), "--fake-capture", "--start", "--no-link",
             "--no-advertise", "--bind", "127.0.0.1", "--port", str(port)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            wait_for_line(program.stdout, "listening on", 20)
            clients = [subprocess.Popen(
                [os.path.join(bin_dir, "omt-receive"), f"127.0.0.1:{port}", "--seconds", str(seconds + 2), "--json"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True) for _ in range(receivers)]
            time.sleep(2)  # let every receiver connect and the rate settle
            cpu_start, wall_start = cpu_seconds(program.pid), time.monotonic()
            time.sleep(seconds)
            cpu_used, wall = cpu_seconds(program.pid) - cpu_start, time.monotonic() - wall_start
            reports = [client.communicate(timeout=30)[0] for client in clients]
        finally:
            program.terminate()
            log, _ = program.communicate(timeout=30)

    fps_per_receiver, mbps_total = [], 0.0
    for report in reports:
        lines = [json.loads(line) for line in report.splitlines() if line.startswith("{")]
        periods = [line for line in lines if "fps" in line][2:]  # skip the warm-up seconds
        if not periods:
            fps_per_receiver.append(0.0)
            continue
        fps_per_receiver.append(sum(p["fps"] for p in periods) / len(periods))
        mbps_total += sum(p["mbps"] for p in periods) / len(periods)
    encode = [float(m) for m in re.findall(r"encode ([0-9.]+) ms", log) if float(m) > 0]
    return {
        "fps": fps,
        "receivers": receivers,
        "delivered_fps_min": min(fps_per_receiver),
        "delivered_fps_mean": sum(fps_per_receiver) / len(fps_per_receiver),
        "mbps_per_receiver": mbps_total / receivers,
        "cpu_cores": cpu_used / wall,
        "encode_ms": sum(encode) / len(encode) if encode else float("nan"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--fps", default="30,60")
    parser.add_argument("--receivers", default="1,4,8")
    args = parser.parse_args()

    print(f"{'case':<14}{'fps/receiver (min/mean)':>26}{'Mb/s/receiver':>15}{'sender CPU':>12}{'encode ms':>11}")
    for fps in (int(v) for v in args.fps.split(",")):
        for receivers in (int(v) for v in args.receivers.split(",")):
            r = run_case(args.bin, fps, receivers, args.seconds)
            print(f"{'1080p%d x%d' % (fps, receivers):<14}"
                  f"{r['delivered_fps_min']:>17.1f} / {r['delivered_fps_mean']:<6.1f}"
                  f"{r['mbps_per_receiver']:>15.2f}{r['cpu_cores']:>12.2f}{r['encode_ms']:>11.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
