#!/usr/bin/env python3
"""Slow-header load on the HTTP remote: SLOW sockets spread evenly over the
SOURCE addresses (refused or allowed peers), each trickling one header line
every 10 s, while a client of another address (127.0.0.1) sends REQUESTS
requests one at a time on new connections. Prints the client's latency
p50/p99/max and how many of its requests got no answer.
usage: http_slowheaders.py PORT SLOW REQUESTS SOURCE..."""
import socket
import sys
import threading
import time

port = int(sys.argv[1])
slow = int(sys.argv[2])
requests = int(sys.argv[3])
sources = sys.argv[4:]
stop = threading.Event()


def trickle(source, count):
    held = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(True)
        s.settimeout(2)
        try:
            s.bind((source, 0))
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            held.append(s)
        except OSError:
            s.close()
    line = 0
    while not stop.wait(10):
        line += 1
        for s in held:
            try:
                s.sendall(b"X-Slow%d: 1\r\n" % line)
            except OSError:
                pass
    for s in held:
        s.close()


threads = [threading.Thread(target=trickle, args=(a, slow // len(sources) + (i < slow % len(sources))))
           for i, a in enumerate(sources)]
for t in threads:
    t.start()
time.sleep(3)  # the slow sockets are in place
latencies, unanswered = [], 0
request = b"GET /korvanecmd?getscopenumber HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
for _ in range(requests):
    begin = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(request)
            reply = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
        if not reply.startswith(b"HTTP/1.1 200"):
            unanswered += 1
            continue
        latencies.append((time.perf_counter() - begin) * 1000)
    except OSError:
        unanswered += 1
    time.sleep(0.02)
stop.set()
for t in threads:
    t.join()
latencies.sort()
if latencies:
    p = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))]
    where = sources[0] if len(sources) == 1 else "%d addresses (%s to %s)" % (len(sources), sources[0], sources[-1])
    print("client of another address beside %d slow sockets from %s: "
          "p50 %.1f ms, p99 %.1f ms, max %.1f ms, %d of %d unanswered (target p99 <= 50 ms)"
          % (slow, where, p(0.5), p(0.99), latencies[-1], unanswered, requests))
else:
    print("allowed client: no answer at all (%d of %d)" % (unanswered, requests))
