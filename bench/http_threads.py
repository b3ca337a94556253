"""Runs a load command against the running program and prints, after its own
output, how many cores the program's thread groups took meanwhile: the HTTP
server's threads, the GUI thread, the software-GL threads that paint the
views, the simulated board's scope engine (hardware on a real board) and the
rest. The server's latency figure can only be as good as the cores the
painting and the simulated board leave it.
The server runs a thread per connection, and a connection's thread ends with
it, before the load command has returned: the threads are sampled while the
command runs, and what threads took between their last sample and their end
is shown apart ("ended").
usage: http_threads.py PID COMMAND..."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from threadcpu import process_cpu, threads  # noqa: E402

# The library's connection threads are "MHD-connection", its listener
# "MHD-listen", its request deadline's watcher "http-deadline".
GROUPS = (("server", ("MHD-", "http-")), ("GUI", ("GUI",)), ("software GL", ("llvmpipe",)),
          ("board's scope engine", ("felmarScopes",)))
SAMPLE_SECONDS = 0.1


def group(name):
    return next((g for g, prefixes in GROUPS if name.startswith(prefixes)), "other")


def main():
    pid = int(sys.argv[1])
    first = threads(pid)  # tid: (name, seconds) when the command starts
    last = dict(first)
    total0, t0 = process_cpu(pid), time.monotonic()
    command = subprocess.Popen(sys.argv[2:])
    while command.poll() is None:
        time.sleep(SAMPLE_SECONDS)
        last.update(threads(pid))
    status = command.wait()
    last.update(threads(pid))
    total1, t1 = process_cpu(pid), time.monotonic()
    wall = t1 - t0
    sums = {name: 0.0 for name, _ in GROUPS}
    sums["other"] = 0.0
    for tid, (name, seconds) in last.items():
        before = first.get(tid)
        same = before is not None and before[0] == name and before[1] <= seconds  # not a reused id
        sums[group(name)] += seconds - (before[1] if same else 0.0)
    sums["ended"] = max(0.0, (total1 - total0) - sum(sums.values()))
    shares = ", ".join("%s %.2f" % (name, seconds / wall) for name, seconds in sums.items())
    print("cores taken by the program meanwhile: %s (of %d cores this run may use, the load client included)"
          % (shares, len(os.sched_getaffinity(0))), flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
