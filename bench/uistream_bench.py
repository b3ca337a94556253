#!/usr/bin/env python3
"""The UI stream of the running program into the simulated board's recording.

Usage: uistream_bench.py <viremo> <seconds>. For 1920x1080 at 30000/1001 and
1280x720 at 60000/1001 the program streams its default view to a playback
channel (kind 0) for the given time from the moment its window shows; the
recording is counted with ffprobe against the frames due in that time, the
drops the program logged are read back, and its CPU time is printed.
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

CASES = [(1, 0, 30000 / 1001, "1920x1080 29.97"), (0, 2, 60000 / 1001, "1280x720 59.94")]


def run_case(viremo, seconds, resolution, rate_index, rate, label):
    home = tempfile.mkdtemp(prefix="uistream-bench-")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.environ[name] = os.path.join(home, name.lower())
        os.makedirs(os.environ[name], exist_ok=True)
    recording = os.path.join(home, "stream.mp4")
    ziv = ctypes.CDLL(os.path.join(os.path.dirname(viremo), "..", "lib", "libzivereraz.so"))
    ziv.kvCFGValueString(ctypes.c_ssize_t(-1), b"HKX\\Simulator", b"PlaybackFile", recording.encode(), None, 1)
    ziv.kvCFGSave(ctypes.c_ssize_t(-1), None, 0)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "Korvane.conf"), "w") as f:
        f.write("[General]\nUIStreamEnabled=true\nUIStreamType=0\nUIStreamResolution=%d\n"
                "UIStreamFrameRate=%d\n" % (resolution, rate_index))
    program = subprocess.Popen([viremo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The stream starts with the main window: frames are due from then on.
    window, shown = [], time.monotonic()
    while not window and time.monotonic() - shown < 60:
        time.sleep(0.2)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid), "--name",
                                 "Viremo"], capture_output=True, text=True).stdout.split()
    shown = time.monotonic()
    time.sleep(seconds)
    streamed = time.monotonic() - shown
    with open("/proc/%d/stat" % program.pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    if window:
        subprocess.run([os.path.join(os.path.dirname(viremo), "wmdelete"), window[0]])
    try:
        program.wait(60)
    except subprocess.TimeoutExpired:
        program.kill()
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                          "stream=nb_read_frames,duration", "-of", "default=nw=1", recording],
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    frames = int(values.get("nb_read_frames", "0") or 0)
    due = streamed * rate
    # The capture logs its running drop count at most once a second.
    dropped = 0
    for folder, _, names in os.walk(home):
        for name in names:
            if name.endswith((".log", ".txt")):
                with open(os.path.join(folder, name), errors="replace") as f:
                    for line in f:
                        if "frames dropped so far" in line:
                            dropped = max(dropped, int(line.split("UI stream: ")[1].split()[0]))
    print("%s: %d frames recorded in %.1f s with the window shown, %.1f due (%.2f %%), %d dropped (logged); "
          "program CPU %.1f s" % (label, frames, streamed, due, 100.0 * frames / due if due else 0, dropped, cpu))


def main():
    viremo, seconds = sys.argv[1], float(sys.argv[2])
    for resolution, rate_index, rate, label in CASES:
        run_case(viremo, seconds, resolution, rate_index, rate, label)
    return 0


if __name__ == "__main__":
    sys.exit(main())
