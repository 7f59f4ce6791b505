#!/usr/bin/env python3
"""How the picture a receiver gets relates to the screen's own clock, over several program
starts. A full-screen window (bench-code-window) shows the monotonic clock in milliseconds
and the number of its content frame, which changes on the screen's refresh (--content
refresh: each vblank on X11, each frame callback on Wayland, as vsynced content does) or 60
times a second on the monotonic clock (--content clock: content with a clock of its own);
orva-riradi-dezuro sends the 1920x1080 screen and bench-code-receiver decodes every picture
and reads both back. The tables' headings name the content.

latency: per start, capture-to-decoded latency p50/p95/p99 and the share of pictures later
    than one frame interval (private Xvfb).
smooth:  per path (x11: private Xvfb, portal: the headless Wayland rig), new pictures a second
    against what the capture offered up to the stream's rate (from the content frames it
    steps over), how often the content itself changed (on its own clock: a screen's refresh
    is not exactly 60 a second), repeats, and repeats followed by a skip (a picture sent
    twice, then one left out).
Both print the sender's CPU use (% of one core). Figures only, no pass or fail.

    sudo bench/sender/clock_bench.py [--bin build/bin] [--tools build/bin] [--what latency,smooth]
        [--fps 30,60] [--starts 4] [--seconds 8] [--paths x11,portal] [--desktop-fps 60]
        [--content refresh|clock]
Needs root for the portal path (the Wayland rig runs its compositor as a user of its own).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "capture"))
from stream_bench import cpu_seconds, free_port, home_env  # noqa: E402
from capture_cpu_bench import WaylandDesktop, X11Desktop, wait_for_line  # noqa: E402

WARM_UP_SECONDS = 2
CODE_MODULO = 1 << 24


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def run_start(desktop, bin_dir, tools, fps, seconds):
    """One program start: the receiver's records (decoded at, ms code, frame number) and CPU."""
    with tempfile.TemporaryDirectory() as home:
        base = home_env(home, [f"fps={fps}", "target=display:0"])
        base.pop("QT_QPA_PLATFORM", None)
        port = free_port()
        program = subprocess.Popen(
            [os.path.join(bin_dir, "orva-riradi-dezuro"), "--start", "--no-link", "--no-advertise", "--bind",
             "127.0.0.1", "--port", str(port)],
            env=desktop.client_env(base), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            seen = wait_for_line(program.stdout, desktop.ready_line, 30)
            if not any("listening on" in line for line in seen):
                wait_for_line(program.stdout, "listening on", 30)
            receiver = subprocess.Popen([os.path.join(tools, "bench-code-receiver"), str(port),
                                         str(WARM_UP_SECONDS + seconds)] + ([os.environ["CLOCK_BENCH_SAVE"]] if "CLOCK_BENCH_SAVE" in os.environ else []),
                                        stdout=subprocess.PIPE, text=True)
            time.sleep(WARM_UP_SECONDS)
            cpu_start, wall_start = cpu_seconds(program.pid), time.monotonic()
            out, _ = receiver.communicate(timeout=seconds + 30)
            cpu = 100 * (cpu_seconds(program.pid) - cpu_start) / (time.monotonic() - wall_start)
        finally:
            program.terminate()
            program.communicate(timeout=30)
    records = []
    for line in out.splitlines():
        decoded, ms, frame, _ = line.split()
        records.append((float(decoded), int(ms), int(frame)))
    first = records[0][0] if records else 0
    return [r for r in records if r[0] >= first + WARM_UP_SECONDS * 1000], cpu


def latencies(records):
    values = []
    for decoded, ms, _ in records:
        if ms < 0:
            continue
        values.append((decoded - ms) % CODE_MODULO if decoded >= ms else decoded - ms)
    return values


def smoothness(records, fps):
    """New pictures a second, the most the capture offered up to the stream's rate, repeats,
    and repeats followed by a skip. A capture slower than the content (a desktop that
    delivers 30 pictures a second of 60 changes) steps over content frames by itself: a
    skip is a step larger than its usual one, after a repeat."""
    frames = [frame for _, _, frame in records if frame >= 0]
    steps = [b - a for a, b in zip(frames, frames[1:])]
    moving = sorted(s for s in steps if s > 0)
    usual = max(moving[len(moving) // 2] if moving else 1, max(1, 60 // fps))
    new = sum(1 for s in steps if s > 0)
    repeats = sum(1 for s in steps if s == 0)
    repeat_skips = sum(1 for a, b in zip(steps, steps[1:]) if a == 0 and b > usual)
    span = (records[-1][0] - records[0][0]) / 1000 if len(records) > 1 else 1
    offered = min(fps, 60 / usual)
    # No capture offers more than the screen showed: a headless desktop's refresh runs a
    # little under its nominal 60, which "offered" does not see.
    timed = [(ms, frame) for _, ms, frame in records if ms >= 0 and frame >= 0]
    shown_span = ((timed[-1][0] - timed[0][0]) % CODE_MODULO) / 1000 if len(timed) > 1 else 0
    content = (timed[-1][1] - timed[0][1]) / shown_span if shown_span > 0 else float("nan")
    return new / span, offered, content, repeats, repeat_skips, len(steps)


def open_desktop(path, tools, desktop_fps, content):
    # The rig's screen-cast portal delivers at most this many pictures a second.
    os.environ["RIG_MAX_FPS"] = str(desktop_fps)
    desktop = WaylandDesktop() if path == "portal" else X11Desktop()
    with tempfile.TemporaryDirectory() as home:
        env = desktop.pattern_env(dict(os.environ, HOME=home))
    window = subprocess.Popen([os.path.join(tools, "bench-code-window"), "--content", content], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    wait_for_line(window.stdout, "code window: shown", 20)
    return desktop, window


def close_desktop(desktop, window):
    window.terminate()
    window.wait()
    desktop.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--tools", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--what", default="latency,smooth")
    parser.add_argument("--fps", default="30,60")
    parser.add_argument("--starts", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--paths", default="x11,portal")
    parser.add_argument("--desktop-fps", type=int, default=60, help="the most pictures a second the portal delivers")
    parser.add_argument("--content", choices=("refresh", "clock"), default="refresh",
                        help="what the content frame follows: the screen's refresh or the monotonic clock")
    args = parser.parse_args()
    what = args.what.split(",")
    rates = [int(v) for v in args.fps.split(",")]

    if "latency" in what:
        desktop, window = open_desktop("x11", args.tools, args.desktop_fps, args.content)
        try:
            print(f"{'latency':10}{'start':>6}{'pictures':>9}{'p50 ms':>8}{'p95 ms':>8}{'p99 ms':>8}"
                  f"{'> interval':>11}{'CPU %':>7}   content: {args.content}")
            for fps in rates:
                interval = 1000 / fps
                for start in range(args.starts):
                    records, cpu = run_start(desktop, args.bin, args.tools, fps, args.seconds)
                    values = latencies(records)
                    late = 100 * sum(1 for v in values if v > interval) / max(len(values), 1)
                    print(f"{f'x11 {fps}fps':10}{start + 1:>6}{len(values):>9}{percentile(values, .5):>8.1f}"
                          f"{percentile(values, .95):>8.1f}{percentile(values, .99):>8.1f}{late:>10.1f}%"
                          f"{cpu:>7.0f}", flush=True)
        finally:
            close_desktop(desktop, window)

    if "smooth" in what:
        print(f"{'smooth':14}{'start':>6}{'new/s':>7}{'offered':>8}{'share':>8}{'content/s':>10}{'repeats':>8}{'repeat+skip':>12}"
              f"{'pictures':>9}{'CPU %':>7}   content: {args.content}, desktop {args.desktop_fps} fps")
        for path in args.paths.split(","):
            desktop, window = open_desktop(path, args.tools, args.desktop_fps, args.content)
            try:
                for fps in rates:
                    for start in range(max(1, args.starts // 2)):
                        records, cpu = run_start(desktop, args.bin, args.tools, fps, args.seconds)
                        new_per_second, offered, content, repeats, repeat_skips, pictures = smoothness(records, fps)
                        share = 100 * new_per_second / offered
                        print(f"{f'{path} {fps}fps':14}{start + 1:>6}{new_per_second:>7.1f}{offered:>8.1f}{share:>7.1f}%"
                              f"{content:>10.2f}{repeats:>8}{repeat_skips:>12}{pictures:>9}{cpu:>7.0f}", flush=True)
            finally:
                close_desktop(desktop, window)
    return 0


if __name__ == "__main__":
    sys.exit(main())
