#!/usr/bin/env python3
"""Slow readers of an event file: READERS connections spread over the
ADDRESSES given, each asking for TARGET and then taking 64 KiB of the reply
every PAUSE seconds for SECONDS seconds (or until the server ends it).
Prints one line: "readers N streamed N refused N closed N other N" (streamed:
a 200 whose reply was still coming at the end, what the server had sent
before it closed the connection included; refused: 503; closed: the reply
ended early for the reader; other: anything else, a connection refused
included).

usage: http_slowreaders.py PORT TARGET READERS SECONDS PAUSE ADDRESS...
"""
import socket
import sys
import threading
import time

port, target = int(sys.argv[1]), sys.argv[2]
readers, seconds, pause = int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
addresses = sys.argv[6:]
counts = {"readers": 0, "streamed": 0, "refused": 0, "closed": 0, "other": 0}
lock = threading.Lock()
PIECE = 64 * 1024


def reader(n, end):
    outcome = "other"
    try:
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, PIECE)
        s.bind((addresses[n % len(addresses)], 0))
        s.settimeout(10)
        s.connect(("127.0.0.1", port))
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % target).encode())
        head = s.recv(PIECE)
        if head.startswith(b"HTTP/1.1 503"):
            outcome = "refused"
        elif head.startswith(b"HTTP/1.1 200"):
            outcome = "streamed"
            while time.monotonic() < end:
                time.sleep(pause)
                got = 0
                while got < PIECE:
                    data = s.recv(PIECE - got)
                    if not data:
                        break
                    got += len(data)
                if got < PIECE:
                    outcome = "closed"
                    break
        s.close()
    except OSError:
        outcome = "closed" if outcome == "streamed" else "other"
    with lock:
        counts["readers"] += 1
        counts[outcome] += 1


end = time.monotonic() + seconds
threads = [threading.Thread(target=reader, args=(n, end)) for n in range(readers)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(" ".join("%s %d" % item for item in counts.items()))
