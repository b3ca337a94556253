#!/usr/bin/env python3
"""The program at rest and a layout key's way to the screen on the moving
input, under Xvfb.

Usage: panels_keys.py <viremo> <seconds> <still|moving>. Starts the program
on its default view (six panels). With "still" (the simulator's bars) it
reads the program's CPU over the given time: the program at rest. With
"moving" (a new picture every frame) it presses Alt+1 (the one-panel
layout) and Alt+6 in turn and times each Alt+1 from the key to the new
layout's picture on the screen (see rest_bench.key_to_screen): the user's
key while all six panels draw.
"""
import subprocess
import sys
import time

from rest_bench import KEY_TRIES, Screen, cores_over, key_to_screen, print_key_times, stop
from uistream_bench import SHOW_WAIT_S, tool, wait_for_main_window

REST_TARGET = 0.2
KEY_TARGET_MS = 60.0


def main():
    viremo, seconds, mode = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    program = subprocess.Popen([viremo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_main_window(program)
        if not window:
            print("  FAILED: the main window did not show within %d s" % SHOW_WAIT_S)
            return 0
        time.sleep(8)  # the splash goes, the panels settle
        if mode == "still":
            rest, threads = cores_over(program.pid, seconds)
            print("  program at rest (default view, still bars): %.2f cores (target <= %.1f)" % (rest, REST_TARGET))
            print("    by thread: %s" % threads)
            return 0
        geometry = dict(line.split("=") for line in tool("xdotool", "getwindowgeometry", "--shell",
                                                         window).split())
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        screen = Screen()
        times = []
        for _ in range(KEY_TRIES):
            ms = key_to_screen(screen, window, "alt+1", w, h, program.pid)
            if ms is not None:
                times.append(ms)
            time.sleep(1.5)
            key_to_screen(screen, window, "alt+6", w, h, program.pid)
            time.sleep(1.5)
        if times:
            print_key_times("Alt+1 key to screen, default view on the moving input", times, KEY_TARGET_MS)
        else:
            print("  FAILED: no Alt+1 changed the screen")
    finally:
        stop(program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
