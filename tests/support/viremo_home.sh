# A port that is free now and lies below the kernel's range for outgoing
# connections: a port the kernel hands out (bind to port 0) may be taken by
# any client connection of a test running beside this one before the
# program listens on it, and its start then fails.
free_listen_port() {
  python3 - <<'PY'
import random, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
top = low if low > 10000 else 65536  # a range set unusually low: any port
for _ in range(200):
    candidate = random.randrange(10000, top)
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
            s.bind(("::", candidate))
        print(candidate)
        break
    except OSError:
        pass
else:
    raise SystemExit("no free port from 10000 to %d" % top)
PY
}

# Sourced by scripts that run viremo outside the test main: a home of its own
# under DIR (HOME and the XDG folders) whose store gives the HTTP server a
# free port, so the run neither touches the user's files nor meets another
# program on the fixed port. Sets $port.
# usage: viremo_home DIR
viremo_home() {
  local dir=$1
  export HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state \
         XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache
  port=$(free_listen_port)
  mkdir -p "$XDG_CONFIG_HOME/Korvane"
  cat > "$XDG_CONFIG_HOME/Korvane/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<kvconfig version="1">
  <key name="HKX">
    <key name="NetServer">
      <dword name="Port">$port</dword>
    </key>
  </key>
</kvconfig>
XML
}

# Waits until the program PID answers URL with 200, trying ten times a second
# from one process (a curl started for each try cost more than the program's
# own start); fails when the program has ended or after LIMIT seconds.
# usage: wait_answer PID URL [LIMIT]
wait_answer() {
  python3 - "$1" "$2" "${3:-60}" <<'PY'
import http.client, os, sys, time, urllib.parse
pid, url, limit = int(sys.argv[1]), urllib.parse.urlsplit(sys.argv[2]), float(sys.argv[3])
target = (url.path or "/") + ("?" + url.query if url.query else "")
end = time.monotonic() + limit
while time.monotonic() < end:
    try:
        connection = http.client.HTTPConnection(url.hostname, url.port, timeout=5)
        connection.request("GET", target)
        if connection.getresponse().status == 200:
            sys.exit(0)
    except (OSError, http.client.HTTPException):
        pass
    finally:
        connection.close()
    try:
        os.kill(pid, 0)
    except OSError:
        sys.exit(1)
    time.sleep(0.1)
sys.exit(1)
PY
}
