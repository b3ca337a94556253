#!/usr/bin/env python3
"""Preview clients: CLIENTS keep-alive connections from ADDRESS, each asking
for TARGET again as soon as its reply has come, until SIGTERM (or SECONDS
at most).
Prints one line: "previews N (N a second), pictures N, other N" (pictures:
200 replies with a body; other: anything but 200 or 204).

usage: http_previews.py PORT TARGET CLIENTS SECONDS ADDRESS
"""
import http.client
import signal
import socket
import sys
import threading
import time

port, target = int(sys.argv[1]), sys.argv[2]
clients, seconds, address = int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
counts = {"previews": 0, "pictures": 0, "other": 0}
lock = threading.Lock()
stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *_: stop.set())


class Connection(http.client.HTTPConnection):
    def connect(self):
        self.sock = socket.create_connection((self.host, self.port), timeout=10, source_address=(address, 0))


def client():
    connection = Connection("127.0.0.1", port)
    while not stop.is_set():
        try:
            connection.request("GET", target)
            reply = connection.getresponse()
            body = reply.read()
            outcome = "pictures" if reply.status == 200 and body else None
            if reply.status not in (200, 204):
                outcome = "other"
        except (OSError, http.client.HTTPException):
            connection.close()
            outcome = "other"
        with lock:
            counts["previews"] += 1
            if outcome:
                counts[outcome] += 1


start = time.monotonic()
threads = [threading.Thread(target=client) for _ in range(clients)]
for t in threads:
    t.start()
stop.wait(seconds)
stop.set()
for t in threads:
    t.join()
elapsed = time.monotonic() - start
print("previews %d (%d a second), pictures %d, other %d"
      % (counts["previews"], counts["previews"] / elapsed, counts["pictures"], counts["other"]))
