#!/usr/bin/env python3
"""Fills orva-riradi-dezuro's connection table with receivers that subscribe to video and
read only a trickle, then measures what a new receiver gets: the time to its first picture
and its frame rate after that. One receiver that reads everything is there all the time and
must never be cut.

    bench/sender/slow_readers_bench.py [--bin build/bin] [--rate 8] [--addresses 8]
        [--per-address 32] [--ipv6] [--rounds 3] [--settle 8]

Slow readers come from 127.0.0.2 on (--addresses of them, --per-address each); a reader the
sender cuts comes straight back, as an attacker's would. With --ipv6 the run happens in a
network namespace of its own (root) whose loopback carries fd00:0:0:1::/64: every slow
reader then has an address of its own in that one /64, and the new and the keeping-up
receivers come from other /64s. With --crowded they come from the slow readers' own
addresses (the first two), so the new one can only take the place of one of its own group.
"""
import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HEADER = struct.Struct("<BBqHi")  # version, type, timestamp, metadata length, data length
VIDEO = 2
SUBSCRIBE_VIDEO = (lambda data: HEADER.pack(1, 1, 0, 0, len(data)) + data)(b'<OMTSubscribe Video="true" />')
SLOW_GROUP = "fd00:0:0:1::"
NEWCOMER_V6 = "fd00:0:0:2::1"
STEADY_V6 = "fd00:0:0:3::1"


class FrameCounter:
    def __init__(self):
        self.pending = bytearray()
        self.pictures = 0
        self.bytes = 0

    def feed(self, chunk):
        self.bytes += len(chunk)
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


def open_receiver(host, port, source=None, timeout=5):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_STREAM)
    if source:
        sock.bind((source, 0))
    sock.settimeout(timeout)
    sock.connect((host, port))
    sock.sendall(SUBSCRIBE_VIDEO)
    return sock


class SlowReaders:
    """Holds every reader open at once on one thread, each reading `rate` bytes a second."""

    def __init__(self, host, port, sources, per_source, rate):
        self.host, self.port, self.rate = host, port, rate
        self.sources = [s for s in sources for _ in range(per_source)]
        self.socks = [None] * len(self.sources)
        self.cut = 0
        self.open = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def connect(self, i):
        try:
            sock = open_receiver(self.host, self.port, self.sources[i], timeout=1)
            sock.setblocking(False)
            self.socks[i] = sock
        except OSError:
            self.socks[i] = None

    def run(self):
        for i in range(len(self.socks)):
            self.connect(i)
        tick = 0.05
        budget = max(1, int(self.rate * tick))
        while not self.stop.is_set():
            started = time.monotonic()
            for i, sock in enumerate(self.socks):
                if sock is None:
                    self.connect(i)
                    continue
                try:
                    if sock.recv(budget) == b"":
                        raise ConnectionResetError
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    sock.close()
                    self.cut += 1
                    self.connect(i)
            self.open = sum(1 for s in self.socks if s is not None)
            self.stop.wait(max(0.0, tick - (time.monotonic() - started)))
        for sock in self.socks:
            if sock:
                sock.close()


class SteadyReceiver:
    def __init__(self, host, port, source):
        self.counter = FrameCounter()
        self.cut_at = None
        self.sock = open_receiver(host, port, source)
        self.sock.settimeout(0.5)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop.is_set():
            try:
                chunk = self.sock.recv(1 << 20)
            except socket.timeout:
                continue
            except OSError:
                chunk = b""
            if not chunk:
                self.cut_at = time.monotonic()
                return
            self.counter.feed(chunk)


def newcomer(host, port, source, wait, watch):
    """Seconds to the first picture (None when none came within `wait`), and pictures a second
    over the `watch` seconds after it."""
    started = time.monotonic()
    counter = FrameCounter()
    try:
        sock = open_receiver(host, port, source, timeout=wait)
    except OSError:
        return None, 0.0
    first = None
    deadline = started + wait
    with sock:
        while True:
            now = time.monotonic()
            if first is None and now > deadline:
                return None, 0.0
            if first is not None and now > first + watch:
                break
            sock.settimeout(max(0.01, min(0.5, (deadline if first is None else first + watch) - now)))
            try:
                chunk = sock.recv(1 << 20)
            except socket.timeout:
                continue
            except OSError:
                chunk = b""
            if not chunk:
                # Cut: try again, as a mixer would, keeping the clock running.
                try:
                    sock.close()
                    sock = open_receiver(host, port, source, timeout=1)
                except OSError:
                    time.sleep(0.1)
                continue
            before = counter.pictures
            counter.feed(chunk)
            if first is None and counter.pictures > before:
                first = time.monotonic()
                counter.pictures = 0
    return first - started, counter.pictures / watch


def free_port(host):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family) as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


def set_up_namespace(addresses):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    wanted = [f"{SLOW_GROUP}{i + 1:x}" for i in range(addresses)] + [NEWCOMER_V6, STEADY_V6]
    for address in wanted:
        subprocess.run(["ip", "-6", "addr", "add", f"{address}/64", "dev", "lo", "nodad"], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--rate", type=float, default=8.0, help="KiB a second each slow reader reads")
    parser.add_argument("--addresses", type=int, default=8)
    parser.add_argument("--per-address", type=int, default=32)
    parser.add_argument("--ipv6", action="store_true")
    parser.add_argument("--crowded", action="store_true", help="new and keeping-up receivers among the slow ones")
    parser.add_argument("--rounds", type=int, default=3, help="new receivers, one after another")
    parser.add_argument("--settle", type=float, default=8.0, help="seconds the slow readers read before")
    parser.add_argument("--wait", type=float, default=20.0, help="seconds a new receiver waits for a picture")
    parser.add_argument("--watch", type=float, default=5.0, help="seconds its frame rate is measured over")
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()

    if options.ipv6 and not options.in_namespace:
        return subprocess.call(["unshare", "-n", sys.executable, os.path.abspath(__file__), "--in-namespace"]
                               + sys.argv[1:])
    if options.ipv6:
        set_up_namespace(options.addresses)
        host, bind = "::1", "::"
        slow_sources = [f"{SLOW_GROUP}{i + 1:x}" for i in range(options.addresses)]
        newcomer_source, steady_source = NEWCOMER_V6, STEADY_V6
    else:
        host, bind = "127.0.0.1", "127.0.0.1"
        slow_sources = [f"127.0.0.{i + 2}" for i in range(options.addresses)]
        newcomer_source, steady_source = "127.0.0.200", "127.0.0.201"
    if options.crowded:
        steady_source, newcomer_source = slow_sources[0], slow_sources[1 % len(slow_sources)]

    program = os.path.join(options.bin, "orva-riradi-dezuro")
    port = free_port(host)
    home = tempfile.mkdtemp(prefix="orva-slow-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=home)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    log = open(os.path.join(home, "sender.log"), "w")
    sender = subprocess.Popen([program, "--fake-capture", "--start", "--bind", bind, "--port", str(port),
                               "--no-advertise", "--no-link"], env=env, stdout=log, stderr=subprocess.STDOUT)
    readers = None
    steady = None
    try:
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection((host, port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or sender.poll() is not None:
                    print("the sender did not start; see", log.name, file=sys.stderr)
                    return 1
                time.sleep(0.1)
        steady = SteadyReceiver(host, port, steady_source)
        steady.thread.start()
        readers = SlowReaders(host, port, slow_sources, options.per_address, int(options.rate * 1024))
        readers.thread.start()
        began = time.monotonic()
        time.sleep(options.settle)
        stream = steady.counter.bytes / (time.monotonic() - began)
        print(f"{len(readers.sources)} slow readers at {options.rate:g} KiB/s from {options.addresses} "
              f"{'addresses in one IPv6 /64' if options.ipv6 else 'IPv4 addresses'}"
              f"{', the others among them' if options.crowded else ''}; stream "
              f"{stream / 1024:.0f} KiB/s; {readers.open} open, {readers.cut} cut while settling")
        results = []
        for round_ in range(options.rounds):
            first, fps = newcomer(host, port, newcomer_source, options.wait, options.watch)
            results.append({"round": round_ + 1, "firstPictureS": first, "fps": fps})
            shown = "none" if first is None else f"{first:.3f} s"
            print(f"  new receiver {round_ + 1}: first picture {shown}, then {fps:.1f} fps", flush=True)
        held = time.monotonic() - began
        kept = steady.cut_at is None
        print(f"  keeping-up receiver {'kept' if kept else 'CUT'} over {held:.0f} s "
              f"({steady.counter.pictures / held:.1f} fps); slow readers cut {readers.cut} times")
        print(json.dumps({"rate": options.rate, "ipv6": options.ipv6, "crowded": options.crowded, "rounds": results, "steadyKept": kept,
                          "steadySeconds": held, "slowCut": readers.cut, "streamKiBps": stream / 1024}))
        return 0
    finally:
        if readers:
            readers.stop.set()
            readers.thread.join()
        if steady:
            steady.stop.set()
            steady.thread.join()
        sender.terminate()
        try:
            sender.wait(10)
        except subprocess.TimeoutExpired:
            sender.kill()
        log.close()


if __name__ == "__main__":
    sys.exit(main())
