#!/usr/bin/env python3
"""Plays the serial front panel on one end of a pty pair.

Reads the program's records ("C", "T<row><20 chars>", "L<led>,<a>,<b>", "B",
"K", each ending in CR LF), keeps what the display and the LEDs show, and
answers commands on standard input, one line each, with one line. A thread
of its own reads the line all the time, as a real panel does: a harness
that read only while it answered would let the pty fill between commands,
and the program's records would then stall or be dropped.

  send <hex>                 write the bytes to the line    -> ok
  wait <row> <ms> <regex>    until the row matches          -> ok <row> | timeout <rows>
  mark                       start a new history (seen/leds) -> ok
  seen <row> <regex>         a row matched since the mark   -> yes | no
  leds                       LED records since the mark     -> leds a,b a,b ...
  reopen <ms>                close and open the device again (retried), blank rows,
                             new history -> ok | failed
  bytes                      bytes received so far          -> bytes <n>
  quit
"""
import os
import re
import select
import sys
import threading
import time
import tty


class Panel:
    def __init__(self, path):
        self.path = path
        self.fd = -1
        self.rows = [" " * 20] * 4
        self.history = []
        self.leds = []
        self.pending = b""
        self.received = 0
        # Guards the display model and the histories; notified on each record.
        self.changed = threading.Condition()

    def open(self, timeout_ms):
        end = time.monotonic() + timeout_ms / 1000
        while True:
            try:
                self.fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                tty.setraw(self.fd)
                return True
            except OSError:
                if time.monotonic() > end:
                    return False
                time.sleep(0.05)

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
        self.fd = -1
        self.pending = b""

    # Reads and applies what arrives for up to the given time; False once
    # the line is gone (hung up: the program's end or socat closed).
    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or self.fd < 0:
                return True
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return True
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return False
            if not data:
                return False
            with self.changed:
                self.received += len(data)
                self.pending += data
                while b"\r\n" in self.pending:
                    record, self.pending = self.pending.split(b"\r\n", 1)
                    self.apply(record.decode("latin-1"))
                self.changed.notify_all()

    def apply(self, record):
        if record == "C":
            self.rows = [" " * 20] * 4
        elif record.startswith("T") and len(record) == 22 and record[1] in "0123":
            row = int(record[1])
            self.rows[row] = record[2:]
            self.history.append((row, record[2:]))
        elif record.startswith("L"):
            self.leds.append(record[1:])


class Reader(threading.Thread):
    """Owns the reads of the panel's line; a reopen runs on this thread too."""

    def __init__(self, panel):
        super().__init__(daemon=True)
        self.panel = panel
        self.requests = threading.Condition()
        self.reopen_ms = None
        self.reopened = None
        self.stopping = False

    def run(self):
        while True:
            with self.requests:
                if self.stopping:
                    return
                ms = self.reopen_ms
            if ms is not None:
                # A panel plugged in again shows nothing until the program
                # draws it: rows kept from before would answer a wait at once.
                with self.panel.changed:
                    self.panel.close()
                    self.panel.rows = [" " * 20] * 4
                    self.panel.history, self.panel.leds = [], []
                ok = self.panel.open(ms)
                with self.requests:
                    self.reopen_ms, self.reopened = None, ok
                    self.requests.notify_all()
            elif not self.panel.pump(0.05):
                # A hung-up line reads at once: wait for the reopen instead.
                time.sleep(0.05)

    def reopen(self, ms):
        with self.requests:
            self.reopen_ms, self.reopened = ms, None
            while self.reopened is None:
                self.requests.wait()
            return self.reopened

    def stop(self):
        with self.requests:
            self.stopping = True
        self.join()


def answer(panel, reader, line):
    words = line.split(" ", 3)
    cmd = words[0].strip()
    if cmd == "send":
        os.write(panel.fd, bytes.fromhex(words[1].strip()))
        return "ok"
    if cmd == "wait":
        row, ms, pattern = int(words[1]), int(words[2]), re.compile(words[3].rstrip("\n"))
        end = time.monotonic() + ms / 1000
        with panel.changed:
            while not pattern.search(panel.rows[row]):
                left = end - time.monotonic()
                if left <= 0:
                    return "timeout " + "|".join(panel.rows)
                panel.changed.wait(left)
            return "ok " + panel.rows[row]
    if cmd == "mark":
        with panel.changed:
            panel.history, panel.leds = [], []
        return "ok"
    if cmd == "seen":
        parts = line.split(" ", 2)
        row, pattern = int(parts[1]), re.compile(parts[2].rstrip("\n"))
        with panel.changed:
            seen = any(r == row and pattern.search(t) for r, t in panel.history)
        return "yes" if seen else "no"
    if cmd == "leds":
        with panel.changed:
            return "leds " + " ".join(panel.leds)
    if cmd == "reopen":
        return "ok" if reader.reopen(int(words[1])) else "failed"
    if cmd == "bytes":
        with panel.changed:
            return "bytes %d" % panel.received
    return "unknown"


def main():
    panel = Panel(sys.argv[1])
    if not panel.open(5000):
        print("failed to open", flush=True)
        return 1
    reader = Reader(panel)
    reader.start()
    for line in sys.stdin:
        if line.split(" ", 1)[0].strip() == "quit":
            break
        print(answer(panel, reader, line), flush=True)
    reader.stop()
    panel.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
