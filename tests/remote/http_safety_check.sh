#!/usr/bin/env bash
# The HTTP remote against a real browser and looping clients, viremo on the
# simulated board in a temporary home:
# - a page of another site (headless chromium, this machine's name and the
#   other site both mapped to 127.0.0.1) cannot change the layout through
#   images, while the remote's own page shows each panel's real scope;
# - closing the window while clients loop layout commands exits 0, 10 of 10
#   (runs 1-5 and 6-10 as two halves);
# - 64 keep-alive clients from 8 addresses mixing layout commands on the
#   six-panel view, each layout rebuild made slower than the 2 s bound:
#   every reply within the bound (a 503 with its log line, never a late
#   200), none left unanswered, and panel counts carried by one rebuild;
# - closing while 16 slow reads of a 66 MB event file are in flight and 25
#   clients loop layout commands: the server stops within 2 s of its port's
#   close (its requests' threads stop) and the process ends within 2 s of
#   its close's start (less the time it waited for a core), in each of 3
#   runs, and the program exits 0.
# PART picks one ("browser", "closing1", "closing2", "layoutmix" or
# "closingreads"); they share nothing and run as tests side by side.
# usage: http_safety_check.sh VIREMO_BIN WMDELETE_BIN WORK_DIR PART
set -euo pipefail
viremo=$1 wmdelete=$2 work=$3 part=$4
case $part in
  browser | closing1 | closing2 | layoutmix | closingreads) ;;
  *) echo "unknown part: $part"; exit 2 ;;
esac
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi
command -v chromium >/dev/null || { echo "chromium is not installed (scripts/install-deps)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/../support/viremo_home.sh"
viremo_home "$work/home"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

start_viremo() {
  "$viremo" >"$work/viremo-$1.log" 2>&1 &
  pid=$!
  pids+=("$pid") # a failing check ends it too
  wait_answer "$pid" "http://127.0.0.1:$port/" 60 && return 0
  echo "viremo did not serve (run $1)"; cat "$work/viremo-$1.log"; exit 1
}
cmd() { curl -s -m 10 "http://127.0.0.1:$port/korvanecmd?$1"; }
# Asks the main window to close as a window manager does, again every 2 s
# until the program has ended (a close that arrives while the window is
# still starting is not seen); the program's exit status.
close_viremo() {
  local window status
  for _ in $(seq 60); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Viremo - ' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && "$wmdelete" "$window" >/dev/null 2>&1 || true
    for _ in $(seq 20); do
      kill -0 "$pid" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  status=0
  wait "$pid" || status=$?
  return "$status"
}
count() { cmd getscopenumber | sed -n 's/.*"value": \([0-9]*\).*/\1/p'; }
# A command sent until it is carried out (a GUI thread still starting may
# let it pass its 2 s with a 503).
retry() {
  for _ in $(seq 30); do
    [ "$(curl -s -m 10 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/korvanecmd?$1")" = 200 ] && return 0
    sleep 0.5
  done
  echo "not carried out: $1"; exit 1
}

# ---- another site's page, and the remote's own page -----------------------
browser_part() {
start_viremo browser
retry 'setscopenumber=&key=4'
for _ in $(seq 100); do [ "$(count)" = 4 ] && break; sleep 0.1; done
[ "$(count)" = 4 ] || { echo "the layout did not change to 4 panels"; exit 1; }
retry 'setscope=&x=1&y=0&key=vector'
retry 'setscope=&x=0&y=1&key=lumaqvector'
retry 'setscope=&x=1&y=1&key=colourcube'
cmd getscopetypes >"$work/scopetypes.json"
host=$(hostname)
site=$work/site
mkdir -p "$site"
cat >"$site/attack.html" <<HTML
<!DOCTYPE html><html><body>
<img src="http://$host:$port/korvanecmd?setscopenumber=&key=1">
<img src="http://$host:$port/korvanecmd?setscope=&x=1&y=0&key=picture">
<img src="http://$host:$port/korvanecmd?remoteinput&KeyDown=48,0,1">
</body></html>
HTML
siteport=$(free_listen_port)
python3 -m http.server "$siteport" --bind 127.0.0.1 --directory "$site" >"$work/site.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$siteport/attack.html" && break; sleep 0.1; done
browser=(chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium"
         --host-resolver-rules="MAP evil.example 127.0.0.1, MAP $host 127.0.0.1"
         --virtual-time-budget=5000 --window-size=1280,900)
"${browser[@]}" --dump-dom "http://evil.example:$siteport/attack.html" >"$work/attack.html" 2>"$work/chromium.log"
sleep 1
[ "$(count)" = 4 ] || { echo "another site's page changed the layout"; exit 1; }
shots=$(find "$HOME" -path '*Pictures*' -type f -newer "$site/attack.html" 2>/dev/null | wc -l)
[ "$shots" = 0 ] || { echo "another site's page started $shots frame grabs"; exit 1; }

# The remote's own page under this machine's name: each panel's choice is
# what the panel shows (1,0 holds the vector scope, 0,1 the Luma Q Vector,
# 1,1 the Colour Cube, 0,0 the picture), and the choices are the program's
# scope types as it lists them.
"${browser[@]}" --dump-dom "http://$host:$port/" >"$work/page.html" 2>>"$work/chromium.log"
python3 - "$work/page.html" "$work/scopetypes.json" <<'PY'
import json, re, sys
page = open(sys.argv[1]).read()
listed = [entry["name"] for entry in json.load(open(sys.argv[2]))["value"]]
def choice(panel):
    m = re.search(r'<select id="scope-%s">(.*?)</select>' % panel, page, re.S)
    if not m:
        sys.exit("no choice for panel %s" % panel)
    return m.group(1)
def shown(panel):
    return re.findall(r'<option value="([^"]+)" selected', choice(panel))
for panel, name in (("1-0", "vector"), ("0-1", "lumaqvector"), ("1-1", "colourcube")):
    if shown(panel) != [name]:
        sys.exit("panel %s shows %s, not %s" % (panel, shown(panel), name))
if len(shown("0-0")) != 1 or shown("0-0") == ["vector"]:
    sys.exit("panel 0,0 shows %s" % shown("0-0"))
offered = re.findall(r'<option value="([^"]+)"', choice("0-0"))
if offered != listed:
    sys.exit("the page offers %s, the program lists %s" % (offered, listed))
PY
status=0
close_viremo || status=$?
[ "$status" = 0 ] || { echo "viremo exited $status after the browser check"; exit 1; }
}

# ---- closing under load -------------------------------------------------------
# Eight clients in one process, each on its own keep-alive connection, loop
# layout commands without pause (a shell loop forking curl for each request
# spent more time starting curl than the program spent answering).
closing_runs() {
for run in $(seq "$1" "$2"); do
  start_viremo "close$run"
  python3 "$(dirname "$0")/layout_clients.py" "$port" 8 "$work/answered-$run" >"$work/clients-$run.txt" &
  clients=$!
  pids+=("$clients")
  sleep 2
  # The close comes once the load has reached the program: a GUI thread
  # still busy with its start may not have answered a command yet.
  for _ in $(seq 600); do [ -e "$work/answered-$run" ] && break; sleep 0.1; done
  [ -e "$work/answered-$run" ] || { echo "run $run: no layout command was answered"; exit 1; }
  status=0
  close_viremo || status=$?
  kill "$clients" 2>/dev/null || true
  wait "$clients" 2>/dev/null || true
  [ "$status" = 0 ] || { echo "run $run: viremo exited $status while clients looped"; tail -20 "$work/viremo-close$run.log"; exit 1; }
  echo "run $run: exit 0 ($(sed -n 's/^answered //p' "$work/clients-$run.txt") commands answered)"
done
}

# ---- the wait bound under a layout mix ------------------------------------------
# Each layout rebuild is made to take longer than the bound (the store's
# TestRebuildDelayMs), so that requests behind one must get their 503 with
# its log line at the bound, on any machine, and panel counts that arrive
# meanwhile must be carried by one rebuild.
kRebuildDelayMs=2500
layout_mix_part() {
sed -i "s|<dword name=\"Port\">|<dword name=\"TestRebuildDelayMs\">$kRebuildDelayMs</dword>&|" \
  "$XDG_CONFIG_HOME/Korvane/config.xml"
start_viremo mix
retry 'setscopenumber=&key=6'
for _ in $(seq 100); do [ "$(count)" = 6 ] && break; sleep 0.1; done
# (A GUI thread still starting may have let a command of the retry pass
# its bound, with its log line.)
before=$(grep -c 'HTTP command not answered' "$work/viremo-mix.log" || true)
result=$(python3 "$(dirname "$0")/layout_mix.py" "$port" 64 8 15)
echo "layout mix: $result"
logged=$(( $(grep -c 'HTTP command not answered' "$work/viremo-mix.log" || true) - before ))
# The GUI thread ends the rebuilds still queued (their commands carried):
# the first command runs behind every command of the mix, but a rebuild that
# one of those posted runs behind it; the second runs behind that rebuild.
retry 'setsetting=&x=0&y=0&key=brightness&value=50'
retry 'setsetting=&x=0&y=0&key=brightness&value=50'

carried=$(sed -n 's/.*one layout rebuild carried \([0-9]*\) panel-count commands.*/\1/p' "$work/viremo-mix.log" |
          sort -n | tail -1)
echo "most panel-count commands carried by one rebuild: ${carried:-none}"
python3 - "$result" "$logged" "${carried:-0}" <<'PY'
import sys
fields = sys.argv[1].split()
r = {fields[i]: float(fields[i + 1]) for i in range(0, len(fields), 2)}
logged, carried = int(sys.argv[2]), int(sys.argv[3])
problems = []
if r["requests"] < 64:
    problems.append("too few requests")
if r["unanswered"] or r["other"]:
    problems.append("%d unanswered, %d neither 200 nor 503" % (r["unanswered"], r["other"]))
# Requests wait behind rebuilds longer than the bound: they must be told.
if not r["busy"]:
    problems.append("no 503 although rebuilds took longer than the bound")
if not r["ok"]:
    problems.append("no command was carried out")
# The 2 s bound and a second for the clients' own scheduling.
if r["slowest"] > 3.0:
    problems.append("a reply after %.2f s" % r["slowest"])
if logged != r["busy"]:
    problems.append("%d replies 503 but %d log lines" % (r["busy"], logged))
if carried < 2:
    problems.append("no rebuild carried more than one panel-count command")
if problems:
    sys.exit("; ".join(problems))
PY
status=0
close_viremo || status=$?
[ "$status" = 0 ] || { echo "viremo exited $status after the layout mix"; exit 1; }
}

# ---- closing with event-file reads in flight ---------------------------------------
# Watches the close (asked just after it starts): "PORT END START", the
# wall-clock times at which the server's port closed, the process ended and
# the watch began. It makes the file READY once it watches (Python's start
# may take seconds on a loaded machine, longer than the close itself), and
# writes to SAMPLES, every 20 ms, "TIME WAITING": the seconds the program's
# main thread has stood in the run queue so far, waiting for a core while
# other programs ran (its schedstat).
# usage: closing_times READY SAMPLES
closing_times() {
  python3 - "$pid" "$port" "$1" "$2" <<'PY'
import socket, sys, time
pid, port = int(sys.argv[1]), int(sys.argv[2])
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
def waiting():
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[1]) / 1e9
    except (OSError, IndexError, ValueError):
        return None
closed = None
start = time.time()
end = time.monotonic() + 120
open(sys.argv[3], "w").close()
with open(sys.argv[4], "w") as samples:
    while alive() and time.monotonic() < end:
        if closed is None and not listening():
            closed = time.time()
        waited = waiting()
        if waited is not None:
            samples.write("%.3f %.6f\n" % (time.time(), waited))
        time.sleep(0.02)
ended = time.time()
print("%.3f %.3f %.3f" % (closed or ended, ended, start) if not alive() else "running")
PY
}
closing_reads_part() {
for run in 1 2 3; do
  start_viremo "reads$run"
  cmd geteventfiles >/dev/null # makes the web-server folder
  httpd=$(find "$HOME" -type d -name httpd | head -1)
  [ -n "$httpd" ] || { echo "no web-server folder"; exit 1; }
  mkdir -p "$httpd/events"
  python3 - "$httpd/events/big.csv" <<'PY'
import sys
row = "2026-01-01,10:00:00.000,00:00:00:00,Video,Black,3,1,picture black for 1 frame\n"
with open(sys.argv[1], "w") as f:
    f.write(row * (66 * 1000 * 1000 // len(row)))
PY
  for i in $(seq 16); do
    curl -s -m 300 -o /dev/null --limit-rate 200k --interface "127.0.0.$((40 + i))" \
      "http://127.0.0.1:$port/korvanecmd?geteventfile=big.csv" &
    pids+=($!)
  done
  python3 "$(dirname "$0")/layout_mix.py" "$port" 25 5 300 >/dev/null &
  clients=$!
  pids+=("$clients")
  sleep 3
  closing_times "$work/watching-reads$run" "$work/samples-reads$run.txt" >"$work/times-reads$run.txt" &
  watcher=$!
  for _ in $(seq 600); do [ -e "$work/watching-reads$run" ] && break; sleep 0.1; done
  status=0
  close_viremo || status=$?
  wait "$watcher" || true
  kill "$clients" 2>/dev/null || true
  [ "$status" = 0 ] || { echo "run $run: viremo exited $status"; tail -20 "$work/viremo-reads$run.log"; exit 1; }
  # The server's stop ends with its log line "Free <WebServer>": from the
  # port's close to it, the server waited for its requests' threads. The
  # close's start is the program's own line "Viremo closing"; from it, the
  # process must end within 2 s of its own time: the wall-clock time less
  # the time its main thread stood in the run queue for a core, which on a
  # small or loaded machine (two cores, other tests beside it) is the
  # other programs' time, not the close's. A wait for anything else (reads,
  # commands, threads) counts in full. Hung is over 20 s of wall-clock time.
  python3 - "$(cat "$work/times-reads$run.txt")" "$(grep -m1 'Free <WebServer>' "$work/viremo-reads$run.log")" \
    "$(grep -a -m1 'Viremo closing' "$work/viremo-reads$run.log")" "$work/samples-reads$run.txt" "$run" <<'PY'
import datetime, sys
times, freedLine, closingLine, samplesFile, run = sys.argv[1].split(), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
if times == ["running"] or not freedLine or not closingLine:
    sys.exit("run %s: the process did not end, or its server did not stop" % run)
port, ended, start = (float(t) for t in times)
def logged(line):
    return datetime.datetime.strptime(" ".join(line.split()[:2]), "%Y-%m-%d %H:%M:%S.%f").timestamp()
freed, closing = logged(freedLine), logged(closingLine)
samples = [tuple(float(v) for v in line.split()) for line in open(samplesFile) if line.strip()]
before = [w for t, w in samples if t <= closing]
if not before:
    sys.exit("run %s: no sample of the main thread before its close began" % run)
queued = samples[-1][1] - before[-1]
own = ended - closing - queued
print("run %s: the server stopped %.2f s after its port closed; the process ended %.2f s after its close began, "
      "%.2f s of it waiting for a core (%.2f s after the close was asked)"
      % (run, freed - port, ended - closing, queued, ended - start))
if freed - port > 2.0:
    sys.exit("run %s: the close was held up by the server's requests" % run)
if own > 2.0 or ended - closing > 20.0:
    sys.exit("run %s: the process ended %.2f s after its close began (%.2f s of its own)" % (run, ended - closing, own))
PY
done
}

case $part in
  layoutmix) layout_mix_part ;;
  closingreads) closing_reads_part ;;
  browser) browser_part ;;
  closing1) closing_runs 1 5 ;;
  closing2) closing_runs 6 10 ;;
esac
