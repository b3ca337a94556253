#!/usr/bin/env python3
"""Front-panel line load and key-to-display latency of the running program.

Usage: fpanel_bench.py <viremo> <seconds>. Runs in its own temporary home:
socat links a pty pair, the program drives one end, this script plays the
panel on the other, counts the bytes per second on the line and times each
key (alternately right and left) until row 0 shows its bracket moved. The
panel thread's CPU over the run is read from /proc.
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "remote"))
from panel_harness import Panel  # noqa: E402
from threadcpu import thread_cpu  # noqa: E402


def panel_thread_cpu(pid):
    """CPU seconds of the program's front-panel thread, or None."""
    cpu = [seconds for name, seconds in thread_cpu(pid).items() if name.startswith("fpanelScope")]
    return sum(cpu) if cpu else None


def main():
    viremo, seconds = sys.argv[1], float(sys.argv[2])
    home = tempfile.mkdtemp(prefix="fpanel-bench-")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.environ[name] = os.path.join(home, name.lower())
        os.makedirs(os.environ[name], exist_ok=True)
    lib = os.path.join(os.path.dirname(viremo), "..", "lib", "libzivereraz.so")
    ziv = ctypes.CDLL(lib)
    shared = ctypes.c_ssize_t(-1)
    one = ctypes.c_uint32(1)
    program_end, panel_end = os.path.join(home, "program"), os.path.join(home, "panel")
    ziv.kvCFGValueDword(shared, b"HKX\\Panel", b"Enabled", ctypes.byref(one), 1)
    ziv.kvCFGValueString(shared, b"HKX\\Panel", b"ComPortString", program_end.encode(), None, 1)
    ziv.kvCFGSave(shared, None, 0)
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,wait-slave,link=" + panel_end,
                              "pty,raw,echo=0,link=" + program_end])
    panel = Panel(panel_end)
    if not panel.open(5000):
        print("cannot open the panel's end")
        return 1
    program = subprocess.Popen([viremo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        end = time.monotonic() + 60
        while not panel.rows[3].endswith("DF      ") and time.monotonic() < end:
            panel.pump(0.1)
        start_bytes, start = panel.received, time.monotonic()
        start_cpu = panel_thread_cpu(program.pid)
        latencies = []
        key = 0x10
        while time.monotonic() - start < seconds:
            target = 6 if key == 0x10 else 0
            sent = time.monotonic()
            os.write(panel.fd, bytes([0x58, 0x03, 0, key, 0, 0, 0]))
            while panel.rows[0][target] != "<" and time.monotonic() - sent < 5:
                panel.pump(0.005)
            latencies.append((time.monotonic() - sent) * 1000)
            key = 0x08 if key == 0x10 else 0x10
            panel.pump(0.2)
        elapsed = time.monotonic() - start
        end_cpu = panel_thread_cpu(program.pid)
        latencies.sort()
        p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
        print("line bytes per second: %.0f (limit 1920 at 19200 baud)" % ((panel.received - start_bytes) / elapsed))
        print("keys: %d, key-to-display ms: median %.1f, p99 %.1f (limit 250)" %
              (len(latencies), latencies[len(latencies) // 2], p99))
        if start_cpu is not None and end_cpu is not None:
            print("panel thread CPU: %.1f %% of one core" % (100.0 * (end_cpu - start_cpu) / elapsed))
    finally:
        program.terminate()
        program.wait(20)
        socat.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
