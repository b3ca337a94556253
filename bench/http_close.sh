#!/usr/bin/env bash
# How long the program takes to close while the HTTP remote is busy: viremo
# on the simulated board in a temporary home (under Xvfb when there is no
# display), 16 slow reads of a 66 MB event file (200 KiB/s each, from 16
# addresses) and 25 keep-alive clients looping layout commands in flight;
# then the window system's close request (WM_DELETE_WINDOW, as a window
# manager sends it). Each round prints, in wall-clock time from the close
# request, when the server's port closed and when the process ended
# (target: the end within 2 s of the request, on an idle machine).
# usage: http_close.sh BUILD_DIR   (ROUNDS, default 3)
set -euo pipefail
build=${1:?usage: http_close.sh BUILD_DIR}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
source "$top/tests/support/viremo_home.sh"
source "$top/tests/support/remote_load.sh"

# Sends the close request to the main window (again every 2 s while the
# program runs, as the e2e tests do: a request that arrives while the window
# is busy starting is not seen), then watches: prints "PORT END REQUESTS",
# the seconds from the first request to the port's close and to the
# process's end, and the requests sent (or "running" after 60 s).
close_and_time() {
  python3 - "$1" "$2" "$build/bin/wmdelete" <<'PY'
import socket, subprocess, sys, time
pid, port, wmdelete = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def alive():
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False
def listening():
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False
def ask():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Viremo - "],
                           capture_output=True, text=True).stdout.split()
    for window in found[:1]:
        subprocess.run([wmdelete, window], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return bool(found)
while not ask():
    time.sleep(0.1)
asked = last = time.monotonic()
requests, closed = 1, None
while alive() and time.monotonic() - asked < 60:
    if closed is None and not listening():
        closed = time.monotonic() - asked
    if time.monotonic() - last >= 2:
        requests += ask()
        last = time.monotonic()
    time.sleep(0.005)
ended = time.monotonic() - asked
print("running" if alive() else "%.3f %.3f %d" % (closed if closed is not None else ended, ended, requests))
PY
}

for round in $(seq "${ROUNDS:-3}"); do
  viremo_home "$work/home$round"
  "$build/bin/viremo" >"$work/viremo$round.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_answer "$pid" "http://127.0.0.1:$port/" 60 || { echo "viremo did not serve"; exit 1; }
  remote_load "$port" || exit 1
  sleep 3
  times=($(close_and_time "$pid" "$port"))
  if [ "${times[0]}" = running ]; then
    echo "round $round: the process had not ended 60 s after the close request"
    exit 1
  fi
  wait "$pid" && status=0 || status=$?
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  pids=()
  echo "round $round: the server's port closed ${times[0]} s and the process ended ${times[1]} s after the close request ($((times[2])) sent), exit status $status (target: <= 2 s)"
done
