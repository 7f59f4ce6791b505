#!/usr/bin/env python3
"""The Wayland capture through desktop changes, on the headless rig (tests/rigs/wayland): the
program sends the screen (or a region) of a blinking pattern window, the desktop changes under
it, and after each change an OMT receiver takes 1.5 s of pictures. Printed per change: the
picture size the receiver got, whether it was live (the program encoded new pictures while
the receiver watched: a still is sent again without encoding) and whole (the corner colours of
the pattern at the picture's corners), and the note the program's status line carried. Then
the recovery time after PipeWire restarts (as the program logs it, and from the restart on).
Figures only, no pass or fail.

    sudo bench/capture/portal_follow_bench.py [--bin build/bin] [--restarts 4]
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sender"))
from stream_bench import free_port, home_env  # noqa: E402
from capture_cpu_bench import RIG_SCRIPTS, WaylandDesktop  # noqa: E402

CORNERS = {"top left": (255, 0, 0), "top right": (0, 255, 0), "bottom left": (0, 0, 255),
           "bottom right": (255, 255, 255)}


class Program:
    def __init__(self, bin_dir, desktop, home, settings):
        env = desktop.client_env(home_env(home, settings))
        self.port = free_port()
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "orva-riradi-dezuro"), "--lang", "en", "--start", "--no-link", "--no-advertise",
             "--bind", "127.0.0.1", "--port", str(self.port), "--quit-after", "300"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.log = ""

    def read(self):
        while True:
            try:
                chunk = os.read(self.process.stdout.fileno(), 65536)
            except BlockingIOError:
                return self.log
            if not chunk:
                return self.log
            self.log += chunk.decode("utf-8", "replace")

    def wait_for(self, text, timeout=20, after=0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.read()[after:]:
                return time.monotonic()
            time.sleep(0.02)
        raise RuntimeError(f"no '{text}' in:\n{self.log[after:]}")

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def status_lines(log):
    return [line for line in log.splitlines() if re.search(r": (not )?sending, receivers", line)]


def receive(bin_dir, program, png):
    before = len(program.read())
    subprocess.run([os.path.join(bin_dir, "omt-receive"), f"127.0.0.1:{program.port}", "--seconds", "1.5", "--save",
                    png], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    time.sleep(0.8)  # the status line of the receiver leaving
    lines = status_lines(program.read()[before:])
    encoded = [int(m.group(1)) for m in (re.search(r"(\d+) encoded", line) for line in lines) if m]
    live = len(encoded) >= 2 and encoded[-1] - encoded[0] >= 3
    note = ""
    for line in lines:
        m = re.search(r"\d+ encoded, (.*)$", line)
        if m:
            note = m.group(1)
    return live, note


def read_png(path):
    """Width, height and a pixel(x, y) -> (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
            assert depth == 8
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, lambda x, y: tuple(rows[y][x * channels:x * channels + 3])


def picture_facts(png):
    if not os.path.exists(png):
        return "none", False
    w, h, pixel = read_png(png)
    at = {"top left": (20, 20), "top right": (w - 21, 20), "bottom left": (20, h - 21),
          "bottom right": (w - 21, h - 21)}
    whole = all(max(abs(a - b) for a, b in zip(pixel(*at[k]), CORNERS[k])) <= 8 for k in CORNERS)
    return f"{w}x{h}", whole


def sway_mode(desktop, size):
    subprocess.run(["swaymsg", "output", "HEADLESS-1", "mode", size], env=desktop.client_env(os.environ),
                   check=True, stdout=subprocess.DEVNULL)


def restart_pipewire(desktop):
    subprocess.run(["bash", os.path.join(RIG_SCRIPTS, "restart.sh"), "pipewire"], env=desktop.env, check=True,
                   stdout=subprocess.DEVNULL)


def row(change, bin_dir, program, png, region_check=False):
    if os.path.exists(png):
        os.remove(png)
    live, note = receive(bin_dir, program, png)
    size, whole = picture_facts(png)
    shape = "whole" if whole else ("cut" if region_check else "not whole")
    print(f"| {change} | {size} | {'live' if live else 'still'} | {shape} | {note or '—'} |", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--restarts", type=int, default=4)
    args = parser.parse_args()

    desktop = WaylandDesktop()
    pattern = subprocess.Popen([os.path.join(args.bin, "orva-pattern-window"), "--blink", "10"],
                               env=desktop.pattern_env(os.environ), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    try:
        with tempfile.TemporaryDirectory() as home:
            png = os.path.join(home, "frame.png")
            print("| change | receiver got | live/still | whole | note |\n|---|---|---|---|---|")
            program = Program(args.bin, desktop, home, [])
            program.wait_for(desktop.ready_line)
            row("start (1920x1080)", args.bin, program, png)
            for size in ("1280x720", "2560x1440", "1600x900", "1920x1080"):
                mark = len(program.read())
                sway_mode(desktop, size)
                program.wait_for(f"picture is now {size}", after=mark)
                row(f"mode {size}", args.bin, program, png)
            recoveries = []
            for _ in range(args.restarts):
                mark = len(program.read())
                start = time.monotonic()
                restart_pipewire(desktop)
                back = program.wait_for("the screen-cast stream is back after", after=mark)
                logged = re.search(r"is back after ([\d.]+) s", program.log[mark:]).group(1)
                recoveries.append((float(logged), back - start))
            row("PipeWire restarted", args.bin, program, png)
            mark = len(program.read())
            sway_mode(desktop, "1280x720")
            program.wait_for("picture is now 1280x720", after=mark)
            row("then mode 1280x720", args.bin, program, png)
            sway_mode(desktop, "1920x1080")
            program.close()
        for region in ("region:0:1000,500,400,300", "region:0:1500,800,300,200"):
            with tempfile.TemporaryDirectory() as home:
                png = os.path.join(home, "frame.png")
                program = Program(args.bin, desktop, home, [f"target=\"{region}\""])
                program.wait_for(desktop.ready_line)
                row(f"{region} at 1920x1080", args.bin, program, png, True)
                mark = len(program.read())
                sway_mode(desktop, "1280x720")
                program.wait_for("picture is now 1280x720", after=mark)
                time.sleep(0.5)
                row(f"{region}, mode 1280x720", args.bin, program, png, True)
                sway_mode(desktop, "1920x1080")
                program.wait_for("picture is now 1920x1080", after=mark)
                time.sleep(0.5)
                row(f"{region}, back to 1920x1080", args.bin, program, png, True)
                program.close()
        print("\nPipeWire restart: back after (program's log) / from the restart's start, seconds")
        for logged, wall in recoveries:
            print(f"  {logged:.1f} / {wall:.2f}")
    finally:
        pattern.terminate()
        pattern.wait(5)
        desktop.close()


if __name__ == "__main__":
    main()
