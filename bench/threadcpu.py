"""CPU seconds of a running program's threads, read from /proc."""
import os


def _cpu_seconds(stat):
    """User and system CPU seconds of a /proc .../stat line."""
    fields = stat.rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def threads(pid):
    """(name, CPU seconds) per living thread id; the main thread is named
    "GUI"."""
    found = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        name = "GUI" if tid == str(pid) else stat[stat.index("(") + 1:stat.rindex(")")]
        found[tid] = (name, _cpu_seconds(stat))
    return found


def process_cpu(pid):
    """CPU seconds of the whole program, threads that have ended included."""
    with open("/proc/%d/stat" % pid) as f:
        return _cpu_seconds(f.read())


def thread_cpu(pid):
    """CPU seconds per thread name (threads of one name added up)."""
    cpu = {}
    for name, seconds in threads(pid).values():
        cpu[name] = cpu.get(name, 0.0) + seconds
    return cpu
