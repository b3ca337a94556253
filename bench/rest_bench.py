#!/usr/bin/env python3
"""The program at rest and a key's way to the screen, under Xvfb.

Usage: rest_bench.py <viremo> <seconds>. Starts the program on its default
view (six panels) with the simulator's still bars and reads its CPU from
/proc over the given time: shown, then minimised. Then, shown again, presses
Alt+1 (the one-panel layout) and Alt+6 in turn and times each from the key
to the first changed pixel of the scope view, read from the X server
(XGetImage through ctypes).
"""
import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import time

from threadcpu import thread_cpu
from uistream_bench import SHOW_WAIT_S, tool, wait_for_main_window

KEY_WAIT_S = 5.0
KEY_TRIES = 5
REST_TARGET = 1.0
MINIMISED_TARGET = 0.2
KEY_TARGET_MS = 100.0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads a window's pixels from the X server."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)

    def grab(self, window, w, h):
        image = self.x.XGetImage(self.display, window, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        im = image.contents
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        # XDestroyImage is a macro: free through the image's own function table is
        # not reachable from here, so the data and the record go with free().
        libc = ctypes.CDLL(None)
        libc.free(im.data)
        libc.free(image)
        return data


def cores_over(pid, seconds):
    """Cores in use over the time (CPU seconds per second), and the threads
    that took at least 0.01 core, busiest first."""
    before, start = thread_cpu(pid), time.monotonic()
    time.sleep(seconds)
    after = thread_cpu(pid)
    wall = time.monotonic() - start
    per = {name: (cpu - before.get(name, 0.0)) / wall for name, cpu in after.items()}
    busy = sorted(((c, n) for n, c in per.items() if c >= 0.01), reverse=True)
    return sum(per.values()), ", ".join("%s %.2f" % (n, c) for c, n in busy)


def key_to_screen(screen, window, keys, w, h):
    """Milliseconds from the key to the first changed pixel, or None."""
    wid = int(window)
    before = screen.grab(wid, w, h)
    sent = time.monotonic()
    subprocess.run(["xdotool", "key", "--window", window, keys])
    while time.monotonic() - sent < KEY_WAIT_S:
        now = screen.grab(wid, w, h)
        if now is not None and now != before:
            return 1000.0 * (time.monotonic() - sent)
    return None


def stop(program):
    """Ends the program, killing it if it has not ended within 30 s."""
    program.terminate()
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        program.kill()


def main():
    viremo, seconds = sys.argv[1], float(sys.argv[2])
    program = subprocess.Popen([viremo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_main_window(program)
        if not window:
            print("  FAILED: the main window did not show within %d s" % SHOW_WAIT_S)
            return 0
        time.sleep(8)  # the splash goes, the panels settle
        rest, threads = cores_over(program.pid, seconds)
        print("  default view, still bars: %.2f cores (target <= %.1f)" % (rest, REST_TARGET))
        print("    by thread: %s" % threads)
        # Xvfb has no window manager to iconify a window: unmapping it is
        # what a minimise does to the program.
        subprocess.run(["xdotool", "windowunmap", "--sync", window])
        time.sleep(2)
        low, threads = cores_over(program.pid, seconds)
        print("  minimised: %.2f cores (target <= %.1f)" % (low, MINIMISED_TARGET))
        print("    by thread: %s" % threads)
        subprocess.run(["xdotool", "windowmap", "--sync", window])
        time.sleep(3)
        geometry = dict(line.split("=") for line in tool("xdotool", "getwindowgeometry", "--shell",
                                                         window).split())
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        screen = Screen()
        times = []
        for _ in range(KEY_TRIES):
            for keys in ("alt+1", "alt+6"):
                ms = key_to_screen(screen, window, keys, w, h)
                if ms is not None:
                    times.append(ms)
                time.sleep(1.5)
        if times:
            print("  Alt+1 / Alt+6 key to screen: median %.0f ms, longest %.0f ms over %d keys (target <= %.0f ms)"
                  % (statistics.median(times), max(times), len(times), KEY_TARGET_MS))
        else:
            print("  FAILED: no key changed the screen")
    finally:
        stop(program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
