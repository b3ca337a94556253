#!/usr/bin/env bash
# The HTTP remote against the running program on the simulated board, under
# Xvfb when there is no display, in a temporary home:
#  - getscopenumber at 16 keep-alive clients with wrk --latency;
#  - setting commands (they wait for the GUI thread) at 16 clients, on the
#    default view and on a one-picture view, each beside the bound the GUI
#    thread sets: how long its event loop leaves a lone command waiting, and
#    how busy the thread is;
#  - the one-picture setting commands again beside 16 clients fetching the
#    whole view's preview as fast as they can;
#  - 100,000 mixed requests from the checking client (16 threads), one in
#    50 waiting for the GUI thread;
#  - the program's RSS from when its start-up has settled, and its growth
#    over a repeat of the one-picture part;
#  - an allowed client's latency beside 600 slow-header sockets from a
#    refused peer (127.0.0.2) and 600 from an allowed one (127.0.0.3), and
#    beside 600 from 40 allowed addresses (127.0.4.1 to 40);
#  - RSS around a 63 MiB event file served as JSON, alone and four at once,
#    and beside 520 slow readers of it from 40 addresses (each taking 64 KiB
#    every 3 s for 70 s): RSS stays within the README's bound;
#  - the bytes and lines of log that a flood of accepted commands writes: 16
#    clients changing the panel count and a panel's type in turn for 10 s.
# With a baseline build folder (another version of the program, e.g. built
# in a worktree of its own: git worktree add --detach DIR COMMIT), the
# getscopenumber figure is taken on both programs in turn, ROUNDS times on
# each view, the one not measured stopped meanwhile so that its painting
# leaves the cores to the other: a comparison in one sitting, on a machine
# whose load comes and goes.
# usage: http.sh BUILD_DIR [BASELINE_BUILD_DIR]
# (scripts/bench http passes $HTTP_BASELINE as the baseline.)
set -euo pipefail
build=${1:?usage: http.sh BUILD_DIR [BASELINE_BUILD_DIR]}
baseline=${2:-${HTTP_BASELINE:-}}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
home=$(mktemp -d)
base_home=$(mktemp -d)
pid='' base_pid=''
stop() { [ -n "$1" ] && { kill -CONT "$1"; kill "$1"; wait "$1"; } 2>/dev/null || true; }
trap 'stop "$pid"; stop "$base_pid"; rm -rf "$home" "$base_home"' EXIT
source "$(dirname "$0")/../tests/support/viremo_home.sh"
ready() {
  for _ in $(seq 600); do
    curl -sf -o /dev/null "$1/korvanecmd?getscopenumber" && return 0
    sleep 0.1
  done
  return 1
}
if [ -n "$baseline" ]; then
  viremo_home "$base_home"
  "$baseline/bin/viremo" >/dev/null 2>&1 &
  base_pid=$!
  base_url="http://127.0.0.1:$port"
fi
viremo_home "$home"
# 127.0.0.2 stands for a refused peer, 127.0.0.3 for another allowed one.
sed -i 's|<dword name="Port">|<string name="AllowFrom">127.0.0.1,127.0.0.3,127.0.4.0/24,::1</string>\n      &|' \
  "$XDG_CONFIG_HOME/Korvane/config.xml"
"$build/bin/viremo" >/dev/null 2>&1 &
pid=$!
url="http://127.0.0.1:$port"
check() { "$build/bin/http_check" "$port" "$@"; }
ready "$url" || true
[ -z "$baseline" ] || ready "$base_url" || { echo "the baseline program does not answer"; exit 1; }

rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
# The program's RSS climbs by some 300 MB over its first 15 s or so (the
# views' software-GL buffers), without any request: the baseline waits
# until it has stopped climbing (under 4 MB over 5 s, 60 s at most).
settled=0 last=0
for second in $(seq 60); do
  now=$(rss)
  if [ $((now - last)) -lt 4096 ]; then settled=$((settled + 1)); else settled=0; fi
  last=$now
  [ "$settled" -ge 5 ] && break
  sleep 1
done
echo "start-up RSS: $((last / 1024)) MB after ${second} s"
# The first requests give each server thread its malloc arena: a warm-up
# before the baseline.
wrk -t4 -c16 -d2s "$url/korvanecmd?getscopenumber" >/dev/null
if [ -n "$baseline" ]; then
  wrk -t4 -c16 -d2s "$base_url/korvanecmd?getscopenumber" >/dev/null
  kill -STOP "$base_pid" # runs only for its own rounds
fi
check 2000 16 mixed >/dev/null || true
rss0=$(rss)
# RSS after each part, so that a growth can be placed.
rss_now() { echo "  (RSS $(( $(rss) / 1024 )) MB)"; }

# GUI thread time in clock ticks (the main thread's task id is the pid).
gui_ticks() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
# Sends COUNT requests of the checking client's MODE from THREADS threads,
# prints its last LINES lines and how busy the run kept the GUI thread, with
# the GUI thread's CPU per request.
# usage: gui_busy COUNT THREADS MODE LINES
gui_busy() {
  local ticks0 t0 ticks1 t1 cpu
  ticks0=$(gui_ticks) t0=$(date +%s%N)
  check "$1" "$2" "$3" | tail -"$4"
  ticks1=$(gui_ticks) t1=$(date +%s%N)
  cpu=$(( (ticks1 - ticks0) * 1000000000 / $(getconf CLK_TCK) ))
  echo "GUI thread busy: $(( cpu * 100 / (t1 - t0) )) % of the wall time, $(( cpu / 1000 / $1 )) us of its CPU per command"
}
# The bound the GUI thread puts on any setting figure, measured over a lone
# command at a time for a few seconds.
gui_bound() { gui_busy "$1" 1 probe 1; }

# getscopenumber at 16 keep-alive clients, with the cores the program's
# threads took meanwhile: on the default view the software-GL painting
# competes with the server for the cores, the bound under its figure.
status_load() {
  python3 "$(dirname "$0")/http_threads.py" "$pid" \
    wrk -t4 -c16 -d10s --latency "$url/korvanecmd?getscopenumber" | grep -E "Requests/sec|50%|99%|Non-2xx|errors|cores"
}

# Setting commands at 16 clients, and how busy they kept the GUI thread
# (beside its share under lone reads above: the difference is theirs).
settings() { gui_busy "$1" 16 setting 2; }

# "requests/s p99 CPU" of getscopenumber at 16 keep-alive clients on URL,
# CPU the program's microseconds of CPU per request (all its threads, ended
# ones included): steadier than the rates on a loaded machine.
# usage: rate URL PID
rate() {
  local ticks0 ticks1
  ticks0=$(awk '{print $14 + $15}' "/proc/$2/stat")
  wrk -t4 -c16 -d"${AB_SECONDS:-5}"s --latency "$1/korvanecmd?getscopenumber" >"$home/wrk.txt"
  ticks1=$(awk '{print $14 + $15}' "/proc/$2/stat")
  awk -v ticks=$((ticks1 - ticks0)) -v hz="$(getconf CLK_TCK)" '
    /Requests\/sec/ {rate = $2} $1 == "99%" {p99 = $2} / requests in / {count = $1}
    END {printf "%s %s %.1f\n", rate, p99, (count > 0 ? 1e6 * ticks / hz / count : 0)}' "$home/wrk.txt"
}
# This build and the baseline in turn, each measured while the other is
# stopped; the ratio is the median of the rounds'.
# usage: versus VIEW
versus() {
  [ -n "$baseline" ] || return 0
  echo "$1: getscopenumber at 16 keep-alive clients, this build and the baseline in turn (targets: p99 <= 5 ms, >= 90 % of the baseline's requests/s):"
  local ratios='' ours theirs
  for round in $(seq "${ROUNDS:-5}"); do
    ours=($(rate "$url" "$pid"))
    kill -STOP "$pid"; kill -CONT "$base_pid"
    theirs=($(rate "$base_url" "$base_pid"))
    kill -STOP "$base_pid"; kill -CONT "$pid"
    echo "  round $round: this build ${ours[0]} requests/s, p99 ${ours[1]}, ${ours[2]} us CPU a request;" \
         "baseline ${theirs[0]} requests/s, p99 ${theirs[1]}, ${theirs[2]} us CPU a request"
    ratios+="$(awk -v a="${ours[0]}" -v b="${theirs[0]}" 'BEGIN {printf "%.1f", (b > 0 ? 100 * a / b : 0)}') "
  done
  echo "  this build's requests/s in % of the baseline's, per round: $ratios(median $(tr ' ' '\n' <<<"$ratios" | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}') %)"
}

echo "getscopenumber, 16 keep-alive clients (targets: p99 <= 5 ms, >= 10,000 requests/s):"
status_load
versus "default view"
rss_now

echo "default view: the GUI thread's bound, then setting commands at 16 clients (previous, idle machine, the closed Scope Config window reloaded at each command: p50 12 ms, p99 41 ms, 880 us of GUI CPU per command; targets: p99 <= 50 ms, and <= 20 ms with six panels drawing every frame):"
gui_bound "${PROBES_DEFAULT:-30}"
settings "${SETTINGS_DEFAULT:-1000}"
rss_now

# One picture panel: a view whose paint fits, so that the figure shows the
# remote's own cost apart from software GL.
one_picture() {
  curl -sf -o /dev/null "$1/korvanecmd?setscopenumber=&key=1"
  curl -sf -o /dev/null "$1/korvanecmd?setscope=&x=0&y=0&key=picture"
}
one_picture "$url"
if [ -n "$baseline" ]; then
  kill -CONT "$base_pid"; one_picture "$base_url"; sleep 3; kill -STOP "$base_pid"
fi
sleep 3
versus "one picture panel"
stop "$base_pid"
base_pid=''
echo "one picture panel: getscopenumber again (software GL takes fewer cores from the server), the GUI thread's bound, then setting commands at 16 clients (previous, idle machine, the closed Scope Config window reloaded at each command: p50 14 ms, p99 48 to 52 ms, 1040 us of GUI CPU per command):"
status_load
gui_bound "${PROBES_PICTURE:-300}"
settings "${SETTINGS_PICTURE:-3000}"
rss_now

# Clients fetching the whole view's preview as fast as they can: the view is
# asked for a picture a few times a second whatever their number, the GUI
# thread only reading its panels back (a thread of its own composes and
# encodes it), so the setting commands beside them keep their figure.
echo "one picture panel: setting commands at 16 clients beside 16 clients fetching /preview?panel=0 as fast as they can (previous, idle machine, the closed Scope Config window reloaded at each command: p50 15 ms, p99 49 to 51 ms against 48 to 52 ms without them, 1020 us of GUI CPU per command; target: as without them):"
# (From another allowed address: one address holds 16 connections.)
python3 "$(dirname "$0")/http_previews.py" "$port" "/preview?panel=0" 16 600 127.0.0.3 >"$home/previews.txt" &
previews=$!
sleep 2
settings "${SETTINGS_PICTURE:-3000}"
kill -TERM "$previews"
wait "$previews" || true
echo "  preview clients meanwhile: $(cat "$home/previews.txt")"
rss_now

echo "checking run on the one-picture view (target: no error, no lost or crossed reply):"
status=0
check "${REQUESTS:-100000}" 16 mixed || status=$?
rss1=$(rss)
echo "RSS: $((rss0 / 1024)) MB after start-up and warm-up, $((rss1 / 1024)) MB after the run: $(((rss1 - rss0) / 1024)) MB more, the working set of both views' first settings among it"
# Growth is what a repeat of the same work adds: the view's settings and
# the checking run once more, now that every buffer they use exists.
settings "${SETTINGS_PICTURE:-3000}" >/dev/null
check "${REQUESTS:-100000}" 16 mixed >/dev/null || status=$?
rss2=$(rss)
echo "RSS growth over a repeat of the one-picture settings and the checking run: $(((rss2 - rss1) / 1024)) MB (target <= 16 MB)"

slow=${SLOW:-600}
python3 "$(dirname "$0")/http_slowheaders.py" "$port" "$((2 * slow))" "${SLOW_REQUESTS:-300}" 127.0.0.2 127.0.0.3
# Many allowed addresses together, each within its own share.
python3 "$(dirname "$0")/http_slowheaders.py" "$port" "$slow" "${SLOW_REQUESTS:-300}" $(seq -f '127.0.4.%g' 1 40)

# A 63 MiB event file in the event folder (the web-server folder's "events").
curl -s -o /dev/null "$url/korvanecmd?geteventfiles" # makes the web-server folder
httpd=$(find "$home" -type d -name httpd | head -1)
[ -n "$httpd" ] || { echo "no web-server folder"; exit 1; }
events=$httpd/events
mkdir -p "$events"
python3 - "$events/big.csv" <<'PY'
import sys
row = "2026-01-01,10:00:00.000,00:00:00:00,Video,Black,3,1,picture black for 1 frame\n"
with open(sys.argv[1], "w") as f:
    f.write("Date,Time,Timecode,Kind,Event,SubCode,Count,Text\n")
    f.write(row * (63 * 1024 * 1024 // len(row)))
PY
peak() { awk '/VmHWM/ {print $2}' "/proc/$pid/status"; }
echo 5 > "/proc/$pid/clear_refs" 2>/dev/null || true # resets the peak (VmHWM) where allowed
before=$(rss)
# The README's bound counts from here: the settled RSS before the first
# reader of an event file.
readers_base=$before
bytes=$(curl -s -m 120 -o /dev/null -w '%{size_download}' "$url/korvanecmd?geteventfile=big.csv")
sleep 1
echo "63 MiB event file as JSON: $((bytes / 1048576)) MiB reply; RSS $((before / 1024)) MB before, $(( $(rss) / 1024 )) MB after, peak $(( $(peak) / 1024 )) MB"
fetches=()
for _ in 1 2 3 4; do curl -s -m 300 -o /dev/null "$url/korvanecmd?geteventfile=big.csv" & fetches+=($!); done
wait_peak=0
alive() { for f in "${fetches[@]}"; do kill -0 "$f" 2>/dev/null && return 0; done; return 1; }
while alive; do
  now=$(rss); [ "$now" -gt "$wait_peak" ] && wait_peak=$now
  sleep 0.05
done
wait "${fetches[@]}"
sleep 1
echo "four at once: RSS peak $((wait_peak / 1024)) MB (sampled), $(( $(rss) / 1024 )) MB after (before: $((before / 1024)) MB)"

# Slow readers: at most 16 replies stream at once (503 beyond), and a reader
# that takes less than a MiB in 30 s is closed, so the RSS they add has a
# bound whatever they do.
before=$(rss)
python3 "$(dirname "$0")/http_slowreaders.py" "$port" "/korvanecmd?geteventfile=big.csv" \
  "${SLOW_READERS:-520}" "${SLOW_READ_SECONDS:-70}" 3 $(seq -f '127.0.4.%g' 1 40) >"$home/slowreaders.txt" &
readers=$!
wait_peak=0
while kill -0 "$readers" 2>/dev/null; do
  now=$(rss); [ "$now" -gt "$wait_peak" ] && wait_peak=$now
  sleep 0.2
done
wait "$readers" || status=$?
echo "slow readers: $(cat "$home/slowreaders.txt")"
sleep 5
echo "slow readers: RSS $((readers_base / 1024)) MB before the first reader, $((before / 1024)) MB before them, peak $((wait_peak / 1024)) MB (sampled): $(( (wait_peak - readers_base) / 1024 )) MB more (README's bound: 64 MB more; previous: 79 to 82 MB); $(( ( $(rss) - readers_base) / 1024 )) MB more 5 s after they left (previous: 40 to 45 MB)"
# The log a flood of accepted commands writes, counted until the bursts'
# intervals have ended (their counts are written then).
log_file="$XDG_STATE_HOME/Korvane/ZivorurEdiza.log"
# The run's log and the generation before it; either may be missing.
logs() { cat "$log_file" "$log_file.1" 2>/dev/null || true; }
log_bytes() { logs | wc -c; }
log_lines() { logs | wc -l; }
bytes0=$(log_bytes) lines0=$(log_lines)
requests=$(wrk -t4 -c16 -d10s -s "$(dirname "$0")/http_flood.lua" "$url" | awk '/requests in/ {print $1}')
sleep 11
bytes=$(( $(log_bytes) - bytes0 ))
echo "log written by a flood of accepted commands, 16 clients for 10 s ($requests requests): $bytes bytes, $(( $(log_lines) - lines0 )) lines, $(( bytes / (requests > 0 ? requests : 1) )) bytes a request (previous, a machine loaded some 50 times over its 8 cores: 79 requests, 6913 bytes, 104 lines, 87 bytes a request: each scope switch's debug line and texture traces, each rebuild's line)"
exit "$status"
