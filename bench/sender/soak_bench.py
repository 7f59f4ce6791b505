#!/usr/bin/env python3
"""Soaks orva-riradi-dezuro on loopback: one steady receiver, N receivers that keep
connecting and leaving, and the hostile clients the sender must shrug off, for M minutes.
Prints the sender's resident memory, open files, CPU use and the pictures per second the
steady receiver got, at the start, every interval and at the end.

    bench/sender/soak_bench.py [--bin build/bin] [--minutes 10] [--receivers 20] [--fps 30]

Hostile clients, all at once for the whole run:
  - a quality request followed by 80,000 attributes (about 800 KB), sent again every 2 s
  - 30 tally subscribers that never read, while two others flip the tally every 5 ms
  - 20 connections announcing a 10 MiB frame, sending half a MiB of it and holding it open
  - 100 connections that never say anything
  - bytes that are no frames
Each hostile connection the sender closes is opened again at once.
"""
import argparse
import os
import random
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
HEADER = struct.Struct("<BBqHi")  # version, type, timestamp, metadata length, data length
METADATA, VIDEO = 1, 2


def metadata_frame(text):
    data = text.encode() if isinstance(text, str) else text
    return HEADER.pack(1, METADATA, 0, 0, len(data)) + data


SUBSCRIBE_VIDEO = metadata_frame('<OMTSubscribe Video="true" />')
SUBSCRIBE_METADATA = metadata_frame('<OMTSubscribe Metadata="true" />')
TALLY = [metadata_frame('<OMTTally Preview="false" Program=="%s" />' % state) for state in ("true", "false")]
HUGE_QUALITY = metadata_frame('<OMTSettings Quality="High"' + "".join(' a%d="x"' % i for i in range(80000)) + " />")
BIG_FRAME_START = HEADER.pack(1, VIDEO, 0, 0, 10 * 1024 * 1024) + bytes(32) + b"v" * (512 * 1024)
GARBAGE = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def process_figures(pid):
    with open(f"/proc/{pid}/status") as status:
        rss_kb = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    return rss_kb / 1024.0, len(os.listdir(f"/proc/{pid}/fd")), cpu


def connect(port, receive_window=0):
    sock = socket.socket()
    if receive_window:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_window)
    sock.settimeout(5)
    sock.connect(("127.0.0.1", port))
    return sock


def send_quietly(sock, data):
    try:
        sock.sendall(data)
        return True
    except OSError:
        return False


class FrameCounter:
    """Reads a stream and counts its video frames."""

    def __init__(self):
        self.pending = bytearray()
        self.pictures = 0

    def feed(self, chunk):
        self.pending += chunk
        at = 0
        while len(self.pending) - at >= HEADER.size:
            _, kind, _, _, length = HEADER.unpack_from(self.pending, at)
            if len(self.pending) - at < HEADER.size + length:
                break
            if kind == VIDEO:
                self.pictures += 1
            at += HEADER.size + length
        del self.pending[:at]


class Soak:
    def __init__(self, port, stop):
        self.port = port
        self.stop = stop
        self.stop_steady = threading.Event()
        self.steady = FrameCounter()
        self.churned = 0
        self.reopened = 0
        self.lock = threading.Lock()

    def steady_receiver(self):
        sock = connect(self.port)
        sock.sendall(SUBSCRIBE_VIDEO)
        sock.settimeout(0.5)
        while not self.stop_steady.is_set():
            try:
                chunk = sock.recv(1 << 20)
            except socket.timeout:
                continue
            if not chunk:
                print("steady receiver was disconnected", file=sys.stderr)
                return
            self.steady.feed(chunk)

    def churning_receiver(self, seed):
        rng = random.Random(seed)
        while not self.stop.is_set():
            try:
                sock = connect(self.port)
                sock.sendall(SUBSCRIBE_VIDEO)
                sock.settimeout(0.2)
                leave = time.monotonic() + rng.uniform(0.5, 3.0)
                while time.monotonic() < leave and not self.stop.is_set():
                    try:
                        if not sock.recv(1 << 20):
                            break
                    except socket.timeout:
                        pass
                sock.close()
                with self.lock:
                    self.churned += 1
            except OSError:
                time.sleep(0.1)

    def hold(self, count, opening, refresh=None, receive_window=0, reads=True):
        """Keeps `count` hostile connections open, opening each again when the sender drops it.
        Connections that do not read are only checked for an error, never drained."""
        socks = [None] * count
        while not self.stop.is_set():
            for i in range(count):
                sock = socks[i]
                if sock is not None:
                    try:
                        sock.setblocking(False)
                        while reads:
                            if sock.recv(1 << 16) == b"":
                                raise ConnectionResetError
                        err = sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                        if err:
                            raise ConnectionResetError
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        sock.close()
                        sock = socks[i] = None
                        with self.lock:
                            self.reopened += 1
                if sock is None:
                    try:
                        sock = connect(self.port, receive_window)
                        send_quietly(sock, opening)
                        socks[i] = sock
                    except OSError:
                        pass
                elif refresh:
                    sock.setblocking(True)
                    sock.settimeout(1)
                    send_quietly(sock, refresh)
            self.stop.wait(2.0)
        for sock in socks:
            if sock:
                sock.close()

    def flipper(self):
        sock = connect(self.port)
        state = 0
        while not self.stop.is_set():
            if not send_quietly(sock, TALLY[state]):
                sock = connect(self.port)
            state ^= 1
            time.sleep(0.005)
        sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--receivers", type=int, default=20, help="receivers that keep connecting and leaving")
    parser.add_argument("--interval", type=float, default=60.0, help="seconds between progress lines")
    parser.add_argument("--window", type=float, default=5.0, help="seconds over which fps is measured")
    parser.add_argument("--no-hostile", action="store_true", help="receivers only, for comparison")
    options = parser.parse_args()

    program = os.path.join(options.bin, "orva-riradi-dezuro")
    port = free_port()
    home = tempfile.mkdtemp(prefix="orva-soak-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    log = open(os.path.join(home, "sender.log"), "w")
    sender = subprocess.Popen([program, "--fake-capture", "--start", "--bind", "127.0.0.1", "--port", str(port),
                               "--no-advertise", "--no-link"], env=env, stdout=log, stderr=subprocess.STDOUT)
    stop = threading.Event()
    soak = Soak(port, stop)
    try:
        deadline = time.monotonic() + 15
        while True:
            try:
                connect(port).close()
                break
            except OSError:
                if time.monotonic() > deadline or sender.poll() is not None:
                    print("the sender did not start; see", log.name, file=sys.stderr)
                    return 1
                time.sleep(0.1)

        threads = [threading.Thread(target=soak.steady_receiver)]
        threads[0].start()
        time.sleep(3)  # the steady receiver alone first: its rate without any load
        figures_quiet = measure(sender.pid, soak, options.window)
        threads += [threading.Thread(target=soak.churning_receiver, args=(i,)) for i in range(options.receivers)]
        if not options.no_hostile:
            threads += [
                threading.Thread(target=soak.hold, args=(1, HUGE_QUALITY, HUGE_QUALITY)),
                threading.Thread(target=soak.hold, args=(30, SUBSCRIBE_METADATA, None, 4096, False)),
                threading.Thread(target=soak.flipper),
                threading.Thread(target=soak.flipper),
                threading.Thread(target=soak.hold, args=(20, BIG_FRAME_START)),
                threading.Thread(target=soak.hold, args=(100, b"")),
                threading.Thread(target=soak.hold, args=(5, GARBAGE)),
            ]
        for thread in threads[1:]:
            thread.start()

        print(f"sender pid {sender.pid}, port {port}, {options.receivers} churning receivers"
              f"{'' if options.no_hostile else ' and the hostile clients'}, {options.minutes:g} min")
        print(f"{'t (s)':>7} {'RSS (MB)':>9} {'files':>6} {'CPU':>5} {'fps':>6} {'churned':>8} {'reopened':>9}")
        report(0.0, figures_quiet, soak, label="alone")
        started = time.monotonic()
        end = started + options.minutes * 60
        first = measure(sender.pid, soak, options.window)
        report(time.monotonic() - started, first, soak, label="start")
        while time.monotonic() < end - options.window:
            stop.wait(min(options.interval, max(0.0, end - options.window - time.monotonic())))
            if sender.poll() is not None:
                print("the sender ended during the soak; see", log.name, file=sys.stderr)
                return 1
            last = measure(sender.pid, soak, options.window)
            report(time.monotonic() - started, last, soak)
        stop.set()
        for thread in threads[1:]:
            thread.join()
        time.sleep(options.window)
        after = measure(sender.pid, soak, options.window)
        soak.stop_steady.set()
        threads[0].join()
        report(time.monotonic() - started, after, soak, label="after")
        print(f"end vs start: RSS {last[0] - first[0]:+.1f} MB, open files {last[1] - first[1]:+d}, "
              f"fps {last[3]:.1f} vs {first[3]:.1f} (alone {figures_quiet[3]:.1f}); after the clients left: "
              f"RSS {after[0]:.1f} MB, {after[1]} open files (alone: {figures_quiet[0]:.1f} MB, {figures_quiet[1]})")
        return 0
    finally:
        stop.set()
        soak.stop_steady.set()
        sender.terminate()
        try:
            sender.wait(10)
        except subprocess.TimeoutExpired:
            sender.kill()
        log.close()


def measure(pid, soak, window):
    """RSS, open files, CPU share and the steady receiver's fps over the next `window` seconds."""
    pictures = soak.steady.pictures
    _, _, cpu = process_figures(pid)
    time.sleep(window)
    rss, files, cpu_after = process_figures(pid)
    return rss, files, (cpu_after - cpu) / window, (soak.steady.pictures - pictures) / window


def report(t, figures, soak, label=""):
    rss, files, cpu, fps = figures
    print(f"{t:7.0f} {rss:9.1f} {files:6d} {cpu:5.2f} {fps:6.1f} {soak.churned:8d} {soak.reopened:9d} {label}",
          flush=True)


if __name__ == "__main__":
    sys.exit(main())
