# Sourced by scripts that close viremo under the HTTP remote's load (the
# e2e check and the close benchmark): makes a 66 MB event file in the
# program's event folder (under $HOME) and starts 16 slow reads of it (200
# KiB/s each, from 127.0.0.41 to .56) and 25 keep-alive clients looping
# layout commands, for minutes; their process ids are added to the array
# pids, the clients' also set in $clients.
# usage: remote_load PORT
remote_load() {
  local port=$1 httpd
  curl -s -o /dev/null "http://127.0.0.1:$port/korvanecmd?geteventfiles" # makes the web-server folder
  httpd=$(find "$HOME" -type d -name httpd | head -1)
  [ -n "$httpd" ] || { echo "no web-server folder"; return 1; }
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
  python3 "$(dirname "${BASH_SOURCE[0]}")/../remote/layout_mix.py" "$port" 25 5 300 >/dev/null &
  clients=$!
  pids+=("$clients")
}
