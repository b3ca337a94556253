#!/usr/bin/env bash
# The HTTP remote against a real browser and looping clients, viremo on the
# simulated board in a temporary home:
# - a page of another site (headless chromium, this machine's name and the
#   other site both mapped to 127.0.0.1) cannot change the layout through
#   images, while the remote's own page shows each panel's real scope;
# - closing the window while clients loop layout commands exits 0, 10 of 10
#   (runs 1-5 and 6-10 as two halves);
# - closing while 16 slow reads of a 66 MB event file are in flight and 25
#   clients loop layout commands ends, in each of 3 runs: the server stops
#   (its requests' threads stop) and the program exits 0. How long the close
#   takes is bench/http_close.sh's figure; this only catches a hang.
# PART picks one ("browser", "closing1", "closing2" or "closingreads"); they
# share nothing and run as tests side by side.
# usage: http_safety_check.sh VIREMO_BIN WMDELETE_BIN WORK_DIR PART
set -euo pipefail
viremo=$1 wmdelete=$2 work=$3 part=$4
case $part in
  browser | closing1 | closing2 | closingreads) ;;
  *) echo "unknown part: $part"; exit 2 ;;
esac
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi
command -v chromium >/dev/null || { echo "chromium is not installed (scripts/install-deps)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/../support/viremo_home.sh"
source "$(dirname "$0")/../support/remote_load.sh"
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
# still starting is not seen); the program's exit status, or 124 when it
# has not ended after two minutes (a hang).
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
  if kill -0 "$pid" 2>/dev/null; then
    echo "viremo did not end within two minutes of its close"
    return 124
  fi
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

# ---- closing with event-file reads in flight ---------------------------------------
# close_viremo asks again every 2 s for two minutes: a close that has not
# ended by then is a hang.
closing_reads_part() {
for run in 1 2 3; do
  start_viremo "reads$run"
  remote_load "$port" || exit 1
  sleep 3
  status=0
  close_viremo || status=$?
  kill "$clients" 2>/dev/null || true
  [ "$status" = 0 ] || { echo "run $run: viremo exited $status"; tail -20 "$work/viremo-reads$run.log"; exit 1; }
  grep -q 'Free <WebServer>' "$work/viremo-reads$run.log" ||
    { echo "run $run: the server did not stop"; tail -20 "$work/viremo-reads$run.log"; exit 1; }
  echo "run $run: the program ended and exited 0"
done
}

case $part in
  closingreads) closing_reads_part ;;
  browser) browser_part ;;
  closing1) closing_runs 1 5 ;;
  closing2) closing_runs 6 10 ;;
esac
