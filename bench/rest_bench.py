#!/usr/bin/env python3
"""The program at rest and a key's way to the screen, under Xvfb.

Usage: rest_bench.py <viremo> <seconds>. Starts the program on its default
view (six panels) with the simulator's still bars and reads its CPU from
/proc over the given time: shown, then minimised. Then, shown again, presses
Alt+1 (the one-panel layout) and Alt+6 in turn and times each from the key
to the screen, read from the X server (XGetImage through ctypes).

The key goes to the window as a key event sent from here (as xdotool's
"key --window" sends it), so the time starts at the key itself, not before
a helper program's start. The screen is read in two thin bands across the
scope panels, a read of a fraction of a millisecond, so a picture is seen
within that much of its arrival. The key's time is that of the first
picture of the new layout: the bands as they look once the layout has
settled (a moving input moves little of them). The first picture changed
as a new layout changes it is printed beside: where the two differ, the
window showed something else first (a black panel).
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
KEY_SETTLE_S = 1.5
KEY_TRIES = 5
# The bands read: rows at these heights of the window, across its left four
# fifths (the scope panels; the meter column beside them moves on its own).
BAND_ROWS = (0.25, 0.75)
BAND_HEIGHT = 2
BAND_WIDTH = 0.8
# A pixel differs when a colour channel differs by more than this.
PIXEL_TOLERANCE = 24
# A new layout changes at least this share of the bands (the moving input's
# own pictures change a few per cent), and its settled picture matches at
# least this share of them.
CHANGED_SHARE = 0.25
SETTLED_SHARE = 0.9
MODIFIERS = {"shift": 1, "ctrl": 4, "alt": 8}
REST_TARGET = 1.0
MINIMISED_TARGET = 0.2
KEY_TARGET_MS = 100.0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("xkey", XKeyEvent), ("pad", ctypes.c_long * 24)]


class Screen:
    """Reads a window's pixels from the X server and sends it keys."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)

    def key(self, window, keys):
        """Sends keys ("alt+1": modifiers, then one key) to the window, press
        and release; returns the monotonic time of the press."""
        *mods, name = keys.split("+")
        event = XEvent()
        k = event.xkey
        k.display = self.display
        k.window = window
        k.root = self.x.XDefaultRootWindow(self.display)
        k.same_screen = 1
        k.state = sum(MODIFIERS[m] for m in mods)
        k.keycode = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        k.type = 2  # KeyPress
        sent = time.monotonic()
        self.x.XSendEvent(self.display, window, 1, 1, ctypes.byref(event))  # KeyPressMask
        self.x.XFlush(self.display)
        k.type = 3  # KeyRelease
        self.x.XSendEvent(self.display, window, 1, 2, ctypes.byref(event))  # KeyReleaseMask
        self.x.XFlush(self.display)
        return sent

    def grab(self, window, w, h, x=0, y=0):
        image = self.x.XGetImage(self.display, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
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


def bands(screen, window, w, h):
    """The bands' pixels (four bytes each), or None."""
    rows = []
    for at in BAND_ROWS:
        band = screen.grab(window, int(w * BAND_WIDTH), BAND_HEIGHT, 0, int(h * at))
        if band is None:
            return None
        rows.append(band)
    return b"".join(rows)


def share_differing(a, b):
    """The share of pixels of two band reads that differ beyond the tolerance."""
    if a == b:
        return 0.0
    differing = 0
    for i in range(0, len(a), 4):
        if a[i:i + 4] != b[i:i + 4] and max(abs(a[i + c] - b[i + c]) for c in range(3)) > PIXEL_TOLERANCE:
            differing += 1
    return differing / (len(a) // 4)


def gui_cpu_ms(pid):
    """CPU time of the program's GUI (main) thread in ms, to the nanosecond
    the scheduler counts."""
    with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
        return int(f.read().split()[0]) / 1e6


def key_to_screen(screen, window, keys, w, h, pid):
    """Milliseconds from the key to the new layout's first picture, to the
    first picture the new layout changed, and the CPU time the GUI thread
    took from the key to that first picture; None when the layout did not
    show within KEY_WAIT_S. Returns once the layout has settled."""
    wid = int(window)
    before = bands(screen, wid, w, h)
    seen = []
    changed = None
    cpu = gui_cpu_ms(pid)
    sent = screen.key(wid, keys)
    while time.monotonic() - sent < KEY_WAIT_S:
        now = bands(screen, wid, w, h)
        at = time.monotonic() - sent
        if now is None:
            continue
        if not seen or now != seen[-1][1]:
            seen.append((at, now, gui_cpu_ms(pid) - cpu))
            if changed is None and share_differing(before, now) >= CHANGED_SHARE:
                changed = at
        if changed is not None and at - changed > KEY_SETTLE_S / 2:
            break
        time.sleep(0.0005)
    if changed is None:
        return None
    time.sleep(max(0.0, KEY_SETTLE_S - (time.monotonic() - sent)))
    settled = bands(screen, wid, w, h)
    shown = next(((at, spent) for at, picture, spent in seen
                  if at >= changed and 1.0 - share_differing(picture, settled) >= SETTLED_SHARE), None)
    if shown is None:
        return None
    return 1000.0 * shown[0], 1000.0 * changed, shown[1]


def print_key_times(what, times, target):
    """The figures of key_to_screen's results."""
    shown = [t[0] for t in times]
    print("  %s: median %.0f ms, longest %.0f ms over %d keys (target <= %.0f ms); first changed picture median "
          "%.0f ms; GUI thread CPU from the key to the picture median %.1f ms"
          % (what, statistics.median(shown), max(shown), len(shown), target,
             statistics.median(t[1] for t in times), statistics.median(t[2] for t in times)))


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
                ms = key_to_screen(screen, window, keys, w, h, program.pid)
                if ms is not None:
                    times.append(ms)
                time.sleep(1.5)
        if times:
            print_key_times("Alt+1 / Alt+6 key to screen", times, KEY_TARGET_MS)
        else:
            print("  FAILED: no key changed the screen")
    finally:
        stop(program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
