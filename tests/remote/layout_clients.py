#!/usr/bin/env python3
"""Clients that loop layout commands against the HTTP remote until killed.

Each client is a thread holding its own keep-alive connection and sending,
without pause, a scope choice for a panel and then a panel count, as a
remote page left open would. A connection the server drops (the program
closing, its request time over) is opened again; while nothing listens a
client waits a moment between tries instead of spinning. The file FIRST is
made at the first answer (any status), so that the caller can wait until the
load reaches the program; ended by SIGTERM, it prints how many commands were
answered.

usage: layout_clients.py PORT CLIENTS FIRST
"""
import os
import signal
import sys
import threading
import time

from keepalive_client import KeepAliveClient

answered = 0
count_lock = threading.Lock()


def client(port, first):
    global answered
    i = 0
    connection = KeepAliveClient(port, timeout=5)
    while True:
        targets = (
            "/korvanecmd?setscope=&x=%d&y=%d&key=vector" % (i % 3, i % 2),
            "/korvanecmd?setscopenumber=&key=%d" % (6 if i % 2 else 4),
        )
        for target in targets:
            if connection.get(target) is None:
                time.sleep(0.05)
                continue
            with count_lock:
                answered += 1
                if answered == 1:
                    open(first, "w").close()
        i += 1


def stop(*_):
    with count_lock:
        print("answered %d" % answered, flush=True)
    os._exit(0)


def main():
    port, clients, first = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    signal.signal(signal.SIGTERM, stop)
    for _ in range(clients):
        threading.Thread(target=client, args=(port, first), daemon=True).start()
    threading.Event().wait()


if __name__ == "__main__":
    main()
