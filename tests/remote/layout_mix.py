#!/usr/bin/env python3
"""Keep-alive clients from several loopback addresses mixing the commands
that change the layout (a setting, a scope choice, the panel count) for
SECONDS seconds, as many remote pages at once would. Each request's
latency and status are recorded; prints one line:
"requests N ok N busy N other N unanswered N slowest S" (busy: 503,
unanswered: no reply within 10 s, slowest in seconds).

usage: layout_mix.py PORT CLIENTS ADDRESSES SECONDS
(the clients are spread over 127.0.0.11 onwards, ADDRESSES of them)"""
import http.client
import sys
import threading
import time

port, clients, addresses, seconds = (int(a) for a in sys.argv[1:5])
lock = threading.Lock()
counts = {"requests": 0, "ok": 0, "busy": 0, "other": 0, "unanswered": 0}
slowest = 0.0


class SourceConnection(http.client.HTTPConnection):
    def __init__(self, source):
        super().__init__("127.0.0.1", port, timeout=10, source_address=(source, 0))


def client(n):
    global slowest
    source = "127.0.0.%d" % (11 + n % addresses)
    end = time.monotonic() + seconds
    connection = None
    i = 0
    while time.monotonic() < end:
        i += 1
        column, row = (n + i) % 3, (n + i // 3) % 2
        target = (
            "/korvanecmd?setsetting=&x=%d&y=%d&key=brightness&value=%d" % (column, row, i % 100),
            "/korvanecmd?setscope=&x=%d&y=%d&key=%s" % (column, row, ("vector", "waveform", "histogram")[i % 3]),
            "/korvanecmd?setscopenumber=&key=6",
        )[i % 3]
        begin = time.monotonic()
        status = None
        try:
            if connection is None:
                connection = SourceConnection(source)
            connection.request("GET", target)
            response = connection.getresponse()
            response.read()
            status = response.status
            if response.will_close:
                connection.close()
                connection = None
        except (OSError, http.client.HTTPException):
            if connection is not None:
                connection.close()
            connection = None
        took = time.monotonic() - begin
        with lock:
            counts["requests"] += 1
            if status is None:
                counts["unanswered"] += 1
            elif status == 200:
                counts["ok"] += 1
            elif status == 503:
                counts["busy"] += 1
            else:
                counts["other"] += 1
            if status is not None:
                slowest = max(slowest, took)


threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(" ".join("%s %d" % item for item in counts.items()) + " slowest %.2f" % slowest)
