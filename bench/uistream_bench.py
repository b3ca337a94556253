#!/usr/bin/env python3
"""The UI stream of the running program into the simulated board's recording.

Usage: uistream_bench.py <viremo> <seconds>. For 1920x1080 at 30000/1001 and
1280x720 at 60000/1001 the program streams its default view to a playback
channel (kind 0) for the given time after its window shows, and is then
closed as a user would (WM_DELETE_WINDOW), so that the recorder finishes
its file. ffprobe counts the recorded frames; the frames due are those of
the span from the stream's start to its close, which the program logs on
close with the GUI thread's time per grab, its drops, how many frames
repeat a grab because their tick came late and how often the window
repainted (no picture can be newer than the window's last repaint). The
CPU of the GUI thread, the stream's worker thread and the simulator's
encoder thread are read from /proc just before the close.
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import time

from threadcpu import thread_cpu

CASES = [(1, 0, 30000 / 1001, "1920x1080 at 30000/1001"), (0, 2, 60000 / 1001, "1280x720 at 60000/1001")]
# Targets: frames written of those due, and drops.
WRITTEN_TARGET = 99.5
# Waits for the window to show and for the program to end after the close.
SHOW_WAIT_S = 120
END_WAIT_S = 180
SUMMARY = re.compile(r"UI stream: (\d+) frames grabbed in ([\d.]+) s, (\d+) of them repeats while the GUI "
                     r"thread was late, GUI thread ([\d.]+) ms per grab \(longest ([\d.]+) ms\), (\d+) pictures "
                     r"dropped, the window repainted (\d+) times, its busiest GL panel (\d+) times")
WORKER = re.compile(r"UI stream worker: (\d+) pictures scaled, ([\d.]+) ms CPU each; (\d+) frames written, "
                    r"([\d.]+) ms CPU each")
DROPS = re.compile(r"UI stream: (\d+) pictures dropped so far")
# Names the recording in the simulator's store value.
STORE_WRITE = """
import ctypes, sys
ziv = ctypes.CDLL(sys.argv[1])
ziv.kvCFGValueString(ctypes.c_ssize_t(-1), b"HKX\\\\Simulator", b"PlaybackFile", sys.argv[2].encode(), None, 1)
ziv.kvCFGSave(ctypes.c_ssize_t(-1), None, 0)
"""


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def wait_for_main_window(program):
    """The program's main window once it shows (None after SHOW_WAIT_S or if the program ends)."""
    window, start = None, time.monotonic()
    while not window and time.monotonic() - start < SHOW_WAIT_S and program.poll() is None:
        time.sleep(0.2)
        window = main_window(program.pid)
    return window


def main_window(pid):
    """The program's visible window whose title starts with the product's name."""
    for window in tool("xdotool", "search", "--onlyvisible", "--pid", str(pid), ".*").split():
        if tool("xdotool", "getwindowname", window).startswith("Viremo"):
            return window
    return None


def recorded_frames(path):
    out = tool("ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
               "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path).strip()
    return int(out) if out.isdigit() else None


def read_log(home):
    """The capture's closing summary, the worker's cost and the largest logged drop count."""
    summary, worker, drops = None, None, 0
    for folder, _, names in os.walk(home):
        for name in names:
            if not name.endswith(".log"):
                continue
            with open(os.path.join(folder, name), errors="replace") as f:
                for line in f:
                    found = SUMMARY.search(line)
                    if found:
                        summary = found
                    found = WORKER.search(line)
                    if found:
                        worker = found
                    found = DROPS.search(line)
                    if found:
                        drops = max(drops, int(found.group(1)))
    return summary, worker, drops


def run_case(viremo, seconds, resolution, rate_index, rate, label):
    home = tempfile.mkdtemp(prefix="uistream-bench-")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.environ[name] = os.path.join(home, name.lower())
        os.makedirs(os.environ[name], exist_ok=True)
    recording = os.path.join(home, "stream.mp4")
    # The store library keeps the home it first saw: a process of its own per run.
    store = os.path.join(os.path.dirname(viremo), "..", "lib", "libzivereraz.so")
    subprocess.run([sys.executable, "-c", STORE_WRITE, store, recording], check=True)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "Korvane.conf"), "w") as f:
        f.write("[General]\nUIStreamEnabled=true\nUIStreamType=0\nUIStreamResolution=%d\n"
                "UIStreamFrameRate=%d\n" % (resolution, rate_index))
    print("%s, %.0f s:" % (label, seconds))
    program = subprocess.Popen([viremo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for_main_window(program)
    if not window:
        print("  FAILED: the main window did not show within %d s" % SHOW_WAIT_S)
        program.kill()
        program.wait()
        return False
    time.sleep(seconds)
    cpu = thread_cpu(program.pid)
    closed = time.monotonic()
    subprocess.run([os.path.join(os.path.dirname(viremo), "wmdelete"), window])
    try:
        program.wait(END_WAIT_S)
    except subprocess.TimeoutExpired:
        print("  FAILED: the program did not end within %d s of the close" % END_WAIT_S)
        program.kill()
        program.wait()
        return False
    print("  program ended %.1f s after the close (exit code %d)" % (time.monotonic() - closed, program.returncode))

    frames = recorded_frames(recording)
    summary, worker_cost, drops = read_log(home)
    if frames is None or not summary:
        print("  FAILED: %s" % ("ffprobe cannot read the recording" if frames is None else
                                "the program logged no stream summary"))
        return False
    grabbed, span, repeated, per_grab, longest, dropped, repaints, panel_paints = (
        int(summary.group(1)), float(summary.group(2)), int(summary.group(3)), float(summary.group(4)),
        float(summary.group(5)), int(summary.group(6)), int(summary.group(7)), int(summary.group(8)))
    dropped = max(dropped, drops)
    due = math.floor(span * rate) + 1
    written = 100.0 * frames / due
    period = 1000.0 / rate
    fresh = grabbed - repeated
    print("  frames recorded (ffprobe): %d of %d due in the %.1f s from the stream's start to its close: %.2f %% "
          "(target >= %.1f %%)" % (frames, due, span, written, WRITTEN_TARGET))
    print("  of the frames grabbed, %d (%.2f %%) repeat the previous grab because the GUI thread was late: "
          "%d fresh pictures" % (repeated, 100.0 * repeated / grabbed if grabbed else 0, fresh))
    print("  fresh pictures %.1f/s; the window repainted %.1f/s (%d), its GL panels drew anew %.1f/s (%d, the "
          "busiest panel): a picture is new only after the panels drew" % (
              fresh / span, repaints / span, repaints, panel_paints / span, panel_paints))
    print("  frames grabbed %d, lost between grab and file %d; pictures dropped from the full queue %d "
          "(target 0; their frames repeat the next picture)" % (grabbed, grabbed - frames, dropped))
    print("  GUI thread per grab: %.2f ms mean, %.2f ms longest (frame period %.2f ms): at most %.1f grabs/s"
          % (per_grab, longest, period, 1000.0 / per_grab if per_grab > 0 else 0))
    gui = cpu.pop("GUI", 0.0)
    worker = cpu.get("QUIStreamWorker", 0.0)
    print("  CPU over the run: GUI thread %.1f s, stream worker %.1f s (%.1f ms per frame), simulator's encoder "
          "%.1f s, whole program %.1f s" % (gui, worker, 1000.0 * worker / grabbed if grabbed else 0,
                                            cpu.get("felmarPlayback", 0.0), gui + sum(cpu.values())))
    if worker_cost:
        scale_ms, write_ms = float(worker_cost.group(2)), float(worker_cost.group(4))
        print("  stream worker CPU: %.2f ms per scale (%s pictures), %.2f ms per write (%s frames): at every "
              "frame fresh, %.0f %% of one core" % (scale_ms, worker_cost.group(1), write_ms, worker_cost.group(3),
                                                     (scale_ms + write_ms) * rate / 10.0))
    ok = written >= WRITTEN_TARGET and dropped == 0
    print("  %s" % ("PASS" if ok else "MISSED"))
    return ok


def main():
    viremo, seconds = sys.argv[1], float(sys.argv[2])
    for case in CASES:
        run_case(viremo, seconds, *case)
    # The figures are the result: a missed target does not stop the other benchmarks.
    return 0


if __name__ == "__main__":
    sys.exit(main())
