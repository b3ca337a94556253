#!/usr/bin/env bash
# The HTTP remote against the running program on the simulated board, under
# Xvfb when there is no display, in a temporary home:
#  - getscopenumber at 16 keep-alive clients with wrk --latency;
#  - 100,000 mixed requests from the checking client (16 threads);
#  - the program's RSS before and after.
# usage: http.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: http.sh BUILD_DIR}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
source "$(dirname "$0")/../tests/support/viremo_home.sh"
viremo_home "$home"
"$build/bin/viremo" >/dev/null 2>&1 &
pid=$!
url="http://127.0.0.1:$port"
for _ in $(seq 200); do
  curl -sf -o /dev/null "$url/korvanecmd?getscopenumber" && break
  sleep 0.1
done
sleep 2
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
rss0=$(rss)
echo "getscopenumber, 16 keep-alive clients (targets: p99 <= 5 ms, >= 10,000 requests/s):"
wrk -t4 -c16 -d10s --latency "$url/korvanecmd?getscopenumber" | grep -E "Requests/sec|50%|99%|Non-2xx|errors"
# The RSS figure is printed whatever the check found.
check=0
"$build/bin/http_check" "$port" "${REQUESTS:-100000}" 16 || check=$?
rss1=$(rss)
echo "RSS: $((rss0 / 1024)) MB before, $((rss1 / 1024)) MB after, growth $(((rss1 - rss0) / 1024)) MB (target <= 16 MB)"
exit "$check"
