"""Runs a load command against the running program and prints, after its own
output, how many cores the program's thread groups took meanwhile: the HTTP
server's pool, the GUI thread, the software-GL threads that paint the views,
the simulated board's scope engine (hardware on a real board) and the rest.
The server's latency figure can only be as good as the cores the painting
and the simulated board leave it.
usage: http_threads.py PID COMMAND..."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from threadcpu import thread_cpu  # noqa: E402

GROUPS = (("server", "MHD-"), ("GUI", "GUI"), ("software GL", "llvmpipe"),
          ("board's scope engine", "felmarScopes"))


def grouped(cpu):
    sums = {name: 0.0 for name, _ in GROUPS}
    sums["other"] = 0.0
    for thread, seconds in cpu.items():
        name = next((n for n, prefix in GROUPS if thread.startswith(prefix)), "other")
        sums[name] += seconds
    return sums


def main():
    pid = int(sys.argv[1])
    before, t0 = grouped(thread_cpu(pid)), time.monotonic()
    status = subprocess.call(sys.argv[2:])
    after, t1 = grouped(thread_cpu(pid)), time.monotonic()
    wall = t1 - t0
    shares = ", ".join("%s %.2f" % (name, (after[name] - before[name]) / wall) for name in after)
    print("cores taken by the program meanwhile: %s (of %d cores this run may use, the load client included)"
          % (shares, len(os.sched_getaffinity(0))), flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
