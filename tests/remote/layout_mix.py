#!/usr/bin/env python3
"""Keep-alive clients from several loopback addresses mixing the commands
that change the layout (a setting, a scope choice, the panel count between
four and six) for SECONDS seconds, as many remote pages at once would. Each
request's latency and status are recorded; prints one line:
"requests N ok N busy N other N unanswered N slowest S" (busy: 503,
unanswered: no reply within 10 s, slowest in seconds).

usage: layout_mix.py PORT CLIENTS ADDRESSES SECONDS
(the clients are spread over 127.0.0.11 onwards, ADDRESSES of them)"""
import sys
import threading
import time

from keepalive_client import KeepAliveClient

port, clients, addresses, seconds = (int(a) for a in sys.argv[1:5])
lock = threading.Lock()
counts = {"requests": 0, "ok": 0, "busy": 0, "other": 0, "unanswered": 0}
slowest = 0.0


def client(n):
    global slowest
    connection = KeepAliveClient(port, source="127.0.0.%d" % (11 + n % addresses))
    end = time.monotonic() + seconds
    i = 0
    while time.monotonic() < end:
        i += 1
        column, row = (n + i) % 2, (n + i // 3) % 2
        target = (
            "/korvanecmd?setsetting=&x=%d&y=%d&key=brightness&value=%d" % (column, row, i % 100),
            "/korvanecmd?setscope=&x=%d&y=%d&key=%s" % (column, row, ("vector", "waveform", "histogram")[i % 3]),
            "/korvanecmd?setscopenumber=&key=%d" % (4 if (n + i) % 2 else 6),
        )[i % 3]
        begin = time.monotonic()
        status = connection.get(target)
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
    connection.close()


threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(" ".join("%s %d" % item for item in counts.items()) + " slowest %.2f" % slowest)
